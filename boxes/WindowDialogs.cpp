#include "boxes/WindowDialogs.h"

#include "app/ShellBoxes.h"
#include "boxes/AboutBox.h"
#include "boxes/GroupInfoBox.h"
#include "boxes/PasscodeBox.h"
#include "boxes/PublicPeerBox.h"
#include "boxes/ReloginBoxes.h"
#include "boxes/UpgradeBox.h"
#include "ui/boxes/BoxLayer.h"

#include <memory>
#include <utility>

namespace {

// Shown held; `closed` runs at the box's first closed() only (a key pressed again while it
// fades out emits it again).
QWidget *showHeld(AbstractBox *box, std::function<void()> closed) {
    if (closed) {
        auto once = std::make_shared<std::function<void()>>(std::move(closed));
        QObject::connect(box, &LayeredWidget::closed, box, [once] {
            if (const std::function<void()> call = std::exchange(*once, nullptr)) call();
        });
    }
    Ui::showLayer(box, false, true);
    return box;
}

} // namespace

WindowDialogs::WindowDialogs()
    : _previousBoxes(setWindowBoxes(this)),
      _previousAbout(setAboutBoxMaker(&aboutBox)),
      _previousPasscode(setPasscodeBoxMaker(&passcodeBox)),
      _previousGroupBoxes(TWindow::setGroupBoxes(this)) {}

WindowDialogs::~WindowDialogs() {
    TWindow::setGroupBoxes(_previousGroupBoxes);
    setPasscodeBoxMaker(_previousPasscode);
    setAboutBoxMaker(_previousAbout);
    setWindowBoxes(_previousBoxes);
}

LayeredWidget *WindowDialogs::aboutBox() { return new AboutBox(); }

LayeredWidget *WindowDialogs::passcodeBox(std::function<void()> authed) {
    auto *box = new PasscodeBox();
    if (authed) QObject::connect(box, &PasscodeBox::passcodeAuthed, box, std::move(authed));
    return box;
}

LayeredWidget *WindowDialogs::newGroupBox() { return newGroupInfoBox(); }

LayeredWidget *WindowDialogs::newChannelBox() {
    return new GroupInfoBox(CreatingNewChannel, false, nullptr);
}

LayeredWidget *WindowDialogs::createByPublicUserBox(const QStringList &members, const QString &name,
                                                    const QString &subject, const QImage &photo) {
    auto *box = new publicUserSelectBox(publicUserSelectBox::CreateGroup);
    box->setSelected(members);
    box->setCreationName(name);
    box->setCreationSubject(subject);
    box->setCreationPhoto(photo);
    return box;
}

LayeredWidget *WindowDialogs::invitePublicUserBox(const QStringList &members, const QString &name,
                                                  Xmpp::Group *group) {
    auto *box = new publicUserSelectBox(publicUserSelectBox::InviteToGroup);
    box->setSelected(members);
    box->setCreationName(name);
    box->setGroup(group);
    return box;
}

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
    return showHeld(new loginPasswordBox(), std::move(closed));
}

QWidget *WindowDialogs::showCodeBox(std::function<void()> closed) {
    return showHeld(new loginCodeVerifyBox(), std::move(closed));
}
