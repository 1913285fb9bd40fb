/*
 * Builds the information, upgrade and confirmation boxes from one helper that makes a message box
 * for the main window, then adds buttons and callbacks and opens it. Opening returns at once, so
 * an answer reaches the caller only through its callback, later, from the event loop. The two
 * credential requests make no box and return null without calling their callback.
 */
#include "app/PlaceholderBoxes.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "lang/lang.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

// A message box over the main window that deletes itself once it is answered.
QMessageBox *placeholderBox(const QString &text) {
    auto *box = new QMessageBox(App::wnd());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(lang(lng_app_title));
    // The texts may come from the server: never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    return box;
}

// The callback hangs on the box's finished signal, not on the button, so it runs whether the user
// clicks OK, presses Escape or closes the box.
void placeholderHeld(const QString &text, std::function<void()> closed) {
    QMessageBox *box = placeholderBox(text);
    QPushButton *ok = box->addButton(lang(lng_box_ok), QMessageBox::AcceptRole);
    box->setEscapeButton(ok);
    if (closed) QObject::connect(box, &QDialog::finished, box, [closed] { closed(); });
    box->open();
}

} // namespace

void PlaceholderBoxes::showInform(const QString &text, std::function<void()> closed) {
    placeholderHeld(text, std::move(closed));
}

void PlaceholderBoxes::showForceUpgrade() {
    placeholderHeld(QStringLiteral("This version of Tessaly can no longer sign in: a newer "
                                   "version must be installed."),
                    nullptr);
}

void PlaceholderBoxes::showUpgrade(const QString &releaseNotes, std::function<void()> upgrade) {
    QMessageBox *box = placeholderBox(lang(lng_version_upgrade_tips));
    if (!releaseNotes.isEmpty()) box->setInformativeText(releaseNotes);
    QPushButton *ok = box->addButton(lang(lng_box_ok), QMessageBox::AcceptRole);
    QPushButton *cancel = box->addButton(lang(lng_cancel), QMessageBox::RejectRole);
    box->setDefaultButton(ok);
    // Escape and closing the box count as Cancel, so the upgrade callback, tied to the click on OK
    // alone, does not run.
    box->setEscapeButton(cancel);
    QObject::connect(ok, &QPushButton::clicked, box, [upgrade] {
        if (upgrade) upgrade();
    });
    box->open();
}

void PlaceholderBoxes::showConfirm(const QString &text, const QString &confirmText,
                                   std::function<void()> confirmed) {
    QMessageBox *box = placeholderBox(text);
    QPushButton *confirm = box->addButton(confirmText, QMessageBox::AcceptRole);
    QPushButton *cancel = box->addButton(lang(lng_cancel), QMessageBox::RejectRole);
    // Cancel is the default here, unlike in the upgrade box, so pressing Enter as the box opens
    // declines.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QObject::connect(confirm, &QPushButton::clicked, box, [confirmed] {
        if (confirmed) confirmed();
    });
    box->open();
}

QWidget *PlaceholderBoxes::showPasswordBox(std::function<void()>) { return nullptr; }

QWidget *PlaceholderBoxes::showCodeBox(std::function<void()>) { return nullptr; }
