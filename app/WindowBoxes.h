#pragma once

// The boxes that the main window's session wiring shows (the small dialogs, built above the
// shell): the registered provider makes each one and shows it on the window's modal layer.
// A held box (information, forced upgrade, the two credential boxes) closes only by its
// button or by Escape, never by a click outside it. Until a provider is registered the
// shell's own boxes (ShellBoxes) show the information and confirmation boxes on the layer and
// the upgrade box as a plain message box; there are no credential boxes then.
//
// User-interface thread only.

#include <QString>

#include <functional>

class QWidget;

class WindowBoxes {
public:
    virtual ~WindowBoxes();

    // A held information box with the default button (InformBox); `closed` runs once, when it
    // closes.
    virtual void showInform(const QString &text, std::function<void()> closed) = 0;
    // The held box that makes the user install a newer version (ForceUpgradeBox).
    virtual void showForceUpgrade() = 0;
    // The new-version box (UpgradeBox) with the release notes of the last update check; its
    // confirm button runs `upgrade` (a click on the title bar's update button) and closes it.
    virtual void showUpgrade(const QString &releaseNotes, std::function<void()> upgrade) = 0;
    // A confirmation that is not held (ConfirmBox) with its confirm button's text and the
    // default cancel button; `confirmed` runs when the confirm button is pressed.
    virtual void showConfirm(const QString &text, const QString &confirmText,
                             std::function<void()> confirmed) = 0;
    // The held credential boxes (loginPasswordBox, loginCodeVerifyBox): each asks for the
    // password, or the code sent to the user's phone, logs in by itself and offers to log out.
    // The box, alive until it closes; `closed` runs once, when it closes. Null when the
    // program has no such box.
    virtual QWidget *showPasswordBox(std::function<void()> closed) = 0;
    virtual QWidget *showCodeBox(std::function<void()> closed) = 0;
};

// The registered provider, else the shell's own boxes. Not owned; the setter returns the
// provider it replaces (null for the shell's) and null restores the shell's.
WindowBoxes *windowBoxes();
WindowBoxes *setWindowBoxes(WindowBoxes *boxes);
