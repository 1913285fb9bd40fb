#pragma once

// The shell's own stand-ins for the boxes of the session wiring until the small dialogs
// exist: the information, confirmation and forced-upgrade boxes as the toolkit's plain
// message boxes, modal to the main window, with their texts shown as plain text. There are
// no credential boxes: the window then returns to the sign-in screen, which asks again. The
// forced-upgrade box only says that a newer version is needed (it cannot download one); its
// line is not in the language table: it goes when the real box comes. The new-version box
// shows its tip with the release notes below it, and OK and Cancel.

#include "app/WindowBoxes.h"

class PlaceholderBoxes : public WindowBoxes {
public:
    void showInform(const QString &text, std::function<void()> closed) override;
    void showForceUpgrade() override;
    void showUpgrade(const QString &releaseNotes, std::function<void()> upgrade) override;
    void showConfirm(const QString &text, const QString &confirmText,
                     std::function<void()> confirmed) override;
    QWidget *showPasswordBox(std::function<void()> closed) override;
    QWidget *showCodeBox(std::function<void()> closed) override;
};
