#include "boxes/WindowDialogs.h"

#include "app/ShellBoxes.h"
#include "boxes/AboutBox.h"
#include "boxes/UpgradeBox.h"
#include "ui/boxes/BoxLayer.h"

#include <utility>

WindowDialogs::WindowDialogs()
    : _previousBoxes(setWindowBoxes(this)), _previousAbout(setAboutBoxMaker(&aboutBox)) {}

WindowDialogs::~WindowDialogs() {
    setAboutBoxMaker(_previousAbout);
    setWindowBoxes(_previousBoxes);
}

LayeredWidget *WindowDialogs::aboutBox() { return new AboutBox(); }

void WindowDialogs::showInform(const QString &text, std::function<void()> closed) {
    shellBoxes()->showInform(text, std::move(closed));
}

void WindowDialogs::showForceUpgrade() {
    Ui::showLayer(new ForceUpgradeBox(QString()), false, true);
}

void WindowDialogs::showUpgrade(const QString &releaseNotes, std::function<void()> upgrade) {
    Ui::showLayer(new UpgradeBox(std::move(upgrade), releaseNotes));
}

void WindowDialogs::showConfirm(const QString &text, const QString &confirmText,
                                std::function<void()> confirmed) {
    shellBoxes()->showConfirm(text, confirmText, std::move(confirmed));
}

QWidget *WindowDialogs::showPasswordBox(std::function<void()> closed) {
    return shellBoxes()->showPasswordBox(std::move(closed));
}

QWidget *WindowDialogs::showCodeBox(std::function<void()> closed) {
    return shellBoxes()->showCodeBox(std::move(closed));
}
