#include "app/ShellBoxes.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "lang/lang.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/boxes/TipsMessageBox.h"

#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace {

// Shows the box on the main window's layer; without a window it is deleted (logged).
void showOnLayer(LayeredWidget *box, bool hold) {
    if (TWindow *window = App::wnd()) {
        window->showLayer(box, false, hold);
    } else {
        LOG_W(QStringLiteral("Box Error: no main window to show a box on"));
        delete box;
    }
}

// `callback` once, at the first of the box's closed() signals (a key pressed again while the
// box fades out must not repeat it).
void onFirstClose(LayeredWidget *box, std::function<void()> callback) {
    if (!callback) return;
    auto once = std::make_shared<std::function<void()>>(std::move(callback));
    QObject::connect(box, &LayeredWidget::closed, box, [once] {
        if (!*once) return;
        const std::function<void()> call = std::exchange(*once, nullptr);
        call();
    });
}

} // namespace

void ShellBoxes::showInform(const QString &text, std::function<void()> closed) {
    auto *box = new InformBox(text);
    onFirstClose(box, std::move(closed));
    showOnLayer(box, true);
}

void ShellBoxes::showForceUpgrade() {
    auto *box = new QMessageBox(App::wnd());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(lang(lng_app_title));
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("This version of Tessaly can no longer sign in: a newer "
                                "version must be installed."));
    box->setEscapeButton(box->addButton(lang(lng_box_ok), QMessageBox::AcceptRole));
    box->open();
}

void ShellBoxes::showConfirm(const QString &text, const QString &confirmText,
                             std::function<void()> confirmed) {
    auto *box = new ConfirmBox(
        text,
        [confirmed](const QMap<QString, QString> &) {
            if (confirmed) confirmed();
        },
        nullptr, confirmText);
    showOnLayer(box, false);
}

void ShellBoxes::showUpgrade(const QString &releaseNotes, std::function<void()> upgrade) {
    const QString tip = lang(lng_version_upgrade_tips);
    showConfirm(releaseNotes.isEmpty() ? tip : tip + QStringLiteral("\n\n") + releaseNotes,
                lang(lng_box_ok), std::move(upgrade));
}

QWidget *ShellBoxes::showPasswordBox(std::function<void()>) { return nullptr; }

QWidget *ShellBoxes::showCodeBox(std::function<void()>) { return nullptr; }

void ShellBoxes::showTipsBox(const QString &title, const QString &text) {
    showOnLayer(
        new TipsMessageBox(text.isEmpty() ? title : title + QStringLiteral("\n\n") + text, false),
        false);
}

ShellBoxes *shellBoxes() {
    static ShellBoxes shell;
    return &shell;
}
