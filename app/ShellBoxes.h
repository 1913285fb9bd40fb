#pragma once

// The shell's own boxes of the session wiring, used until a provider registers others (the
// program's are boxes/WindowDialogs.h, which keeps the first two): the information box
// (InformBox, held) and the confirmation (ConfirmBox) on the main window's modal layer. The
// shell has no upgrade box of its own: a plain message box, modal to the main window, says that
// a newer version is needed (it cannot download one); its line is not in the language table,
// since the program shows its own box. The shell has no credential boxes: the window then
// returns to the sign-in screen, which asks again. The tips box of the window layer is the
// plain TipsMessageBox.

#include "app/WindowBoxes.h"
#include "app/WindowLayer.h"

class ShellBoxes : public WindowBoxes, public WindowLayer {
public:
    void showInform(const QString &text, std::function<void()> closed) override;
    void showForceUpgrade() override;
    // Without the program's new-version box: a confirmation with the tip, the release notes
    // below it, and OK.
    void showUpgrade(const QString &releaseNotes, std::function<void()> upgrade) override;
    void showConfirm(const QString &text, const QString &confirmText,
                     std::function<void()> confirmed) override;
    QWidget *showPasswordBox(std::function<void()> closed) override;
    QWidget *showCodeBox(std::function<void()> closed) override;
    // The title, and below it the text when there is one.
    void showTipsBox(const QString &title, const QString &text) override;
};

// The one set of the shell's boxes, behind windowBoxes() and windowLayer().
ShellBoxes *shellBoxes();
