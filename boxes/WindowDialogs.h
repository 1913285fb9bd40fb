#pragma once

// The dialogs of this layer that the shell opens through its narrow interfaces: the About and
// passcode boxes of the title bar's navigation, the window's group boxes (the first step of a
// new group or channel, GroupInfoBox, and the public people picked for a new group or an
// invitation, publicUserSelectBox), and the upgrade and credential boxes of the window's session
// wiring (UpgradeBox, not held; ForceUpgradeBox, loginPasswordBox and loginCodeVerifyBox, held).
// The information and confirmation boxes stay the shell's own. The program makes one at start: it
// registers itself for its lifetime and restores what was there before when it goes.
//
// User-interface thread only.

#include "app/WindowBoxes.h"
#include "app/title.h"
#include "app/window.h"

class WindowDialogs : public WindowBoxes, public TWindow::GroupBoxes {
public:
    WindowDialogs();
    ~WindowDialogs() override;
    WindowDialogs(const WindowDialogs &) = delete;
    WindowDialogs &operator=(const WindowDialogs &) = delete;

    // A new About box, not yet shown.
    static LayeredWidget *aboutBox();
    // A new passcode box, not yet shown, that runs `authed` once the passcode is accepted.
    static LayeredWidget *passcodeBox(std::function<void()> authed);

    void showInform(const QString &text, std::function<void()> closed) override;
    void showForceUpgrade() override;
    void showUpgrade(const QString &releaseNotes, std::function<void()> upgrade) override;
    void showConfirm(const QString &text, const QString &confirmText,
                     std::function<void()> confirmed) override;
    QWidget *showPasswordBox(std::function<void()> closed) override;
    QWidget *showCodeBox(std::function<void()> closed) override;

    LayeredWidget *newGroupBox() override;
    LayeredWidget *newChannelBox() override;
    LayeredWidget *createByPublicUserBox(const QStringList &members, const QString &name,
                                         const QString &subject, const QImage &photo) override;
    LayeredWidget *invitePublicUserBox(const QStringList &members, const QString &name,
                                       Xmpp::Group *group) override;

private:
    WindowBoxes *_previousBoxes = nullptr;
    AboutBoxMaker _previousAbout = nullptr;
    PasscodeBoxMaker _previousPasscode = nullptr;
    TWindow::GroupBoxes *_previousGroupBoxes = nullptr;
};
