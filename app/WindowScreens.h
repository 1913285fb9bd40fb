#pragma once

// The parts of the main window that layers above the shell provide: the title bar, the
// sign-in steps, the main content of a signed-in session, the settings page and the lock
// screen. The window asks the registered provider for a new part whenever it changes
// screens, giving the widget that holds the screens (below the window's menu bar) as parent.
// Until a provider is registered, the shell's own parts (PlaceholderScreens) are used: the
// title bar and the lock screen, and placeholders of the sign-in steps and the main content;
// there is no settings page then.
//
// The window never deletes a screen inside its own call chain: it hides it, hands it to
// deferred deletion and forgets it. A screen destroyed by other means tells the window from
// its destructor, and the window forgets it when it is the current one.
//
// User-interface thread only.

#include "ui/widgets/twidget.h"

#include <QPixmap>

class HistoryItem;
class TWindow;

namespace Xmpp {
class Peer;
}

// What every content screen offers the window.
class WindowScreen : public TWidget {
    Q_OBJECT

public:
    explicit WindowScreen(QWidget *parent) : TWidget(parent) {}

    // Slides in over `bgAnimCache`, a picture of the screen it replaces (backwards with
    // `back`), and ends shown.
    virtual void animShow(const QPixmap &bgAnimCache, bool back) = 0;
    // Ends a running slide at once.
    virtual void stopAnimation() = 0;
    // Takes the keyboard focus where the screen wants it.
    virtual void setInnerFocus() { setFocus(); }
};

// The sign-in steps (IntroWidget).
class IntroScreen : public WindowScreen {
    Q_OBJECT

public:
    explicit IntroScreen(QWidget *parent) : WindowScreen(parent) {}
    ~IntroScreen() override;

    // Moves on to the next step (a stored account skips the first).
    virtual void onIntroNext() = 0;
};

// The content of a signed-in session (MainWidget).
class MainScreen : public WindowScreen {
    Q_OBJECT

public:
    explicit MainScreen(QWidget *parent) : WindowScreen(parent) {}
    ~MainScreen() override;

    // Wires the content to the session manager; once, right after creation.
    virtual void initConnection() = 0;
    // Shows the content without a slide and focuses it.
    virtual void activate() = 0;
    // Starts the content of a session that is already connected.
    virtual void start() = 0;
    // Clears every panel and list (data reload and logout).
    virtual void destroyData() = 0;
    // Repaints the chat list.
    virtual void repaintDialogs() = 0;

    // What the window's activity, focus and frame ask of the content.
    // The window's activity was read again: the presence check (with the automatic lock's).
    virtual void updateOnline(bool gotOtherOffline) = 0;
    // The window was hidden and is shown again.
    virtual void windowShown() = 0;
    // A chat is shown that counts as being read; marking it read.
    virtual bool historyIsActive() const = 0;
    virtual void historyWasRead() = 0;
    // The content counts the user as idle; input came, which ends that.
    virtual bool isIdle() const = 0;
    virtual void checkIdleFinish() = 0;
    // Whether a floating panel of the content covers the rectangle (global coordinates).
    virtual bool contentOverlapped(const QRect &globalRect) const = 0;
    // The window crossed the wide-mode width (cWideMode()).
    virtual void updateWideMode() = 0;

    // What the title bar asks of the content. A content without a target chooser, chat-list
    // column or notice timer keeps these answers.
    // Whether a target chooser (forwarding or sharing) is open.
    virtual bool selectingPeer() const { return false; }
    // The width of the chat-list column.
    virtual int dlgsWidth() const { return 0; }
    // Stops the notice of pending requests and refreshes the window's counters.
    virtual void stopInform() {}
    // Whether the chat list is still being loaded from the store (the security-mode switch
    // waits for it).
    virtual bool dialogsLoading() const { return false; }
    // Opens the separate window of the channels' top articles, or the workspace window, or
    // raises the open one.
    virtual void showTopArticle() = 0;
    virtual void showWorkspace() = 0;

    // What links in texts ask of the content.
    virtual void sendBotCommand(const QString &command, const QString &bot) = 0;
    virtual void insertBotCommand(const QString &command) = 0;
    virtual void openPeerByName(const QString &name, bool profile, const QString &text) = 0;
    virtual void joinGroupByHash(const QString &hash) = 0;
    virtual void openLocalUrl(const QString &url) = 0;
    // Opens the chat of a peer at a message (an empty id: at its end); `back` when returning.
    virtual void showPeerHistory(const QString &peer, const QString &msgId, bool back) = 0;
    // Opens the panel of pending friend requests and group join applications (the notice
    // box, showInform) as the window's layer and stops the notice timer.
    virtual void showUserOrGroupRequest() = 0;
    // A user (by name) who is not a contact, or a group the account is not in, was asked for
    // from outside (a second instance): the content asks the user before it adds the friend or
    // applies to the group. A content without questions does nothing.
    virtual void askChatFromOutside(const QString &userName, const QString &group) {
        Q_UNUSED(userName);
        Q_UNUSED(group);
    }

    // What the item registry tells the content. An item took the place of another under its
    // uuid: the chat list, the chat screen and the animation player follow it. An item left
    // its history: they forget it, and with `overview` the shared-media overview too.
    virtual void itemReplaced(HistoryItem *, HistoryItem *) {}
    virtual void itemRemoved(HistoryItem *, bool) {}

signals:
    // A peer's display must be refreshed (App::emitPeerUpdated).
    void peerUpdated(Xmpp::Peer *peer);
    // Security mode was switched (App::securityModeOper).
    void securityModeChange();

    // The uploads of media messages, relayed by the chat screen's upload callbacks: the
    // message's files got their cloud keys (the size of both files for a file with its
    // thumbnail), one of them failed, or the main file moved on.
    void photoReady(const QString &uid, const QString &key, const QString &thumbKey, quint64 size);
    void photoFailed(const QString &uid);
    void photoProgress(const QString &uid);
    void videoReady(const QString &uid, const QString &key, const QString &thumbKey, quint64 size);
    void videoFailed(const QString &uid);
    void videoProgress(const QString &uid);
    void documentReady(const QString &uid, const QString &key, const QString &thumbKey,
                       quint64 size);
    void documentFailed(const QString &uid);
    void documentProgress(const QString &uid);
    void audioReady(const QString &uid, const QString &key, quint64 size);
    void audioFailed(const QString &uid);
    void audioProgress(const QString &uid);
};

// The settings page (SettingsWidget).
class SettingsScreen : public WindowScreen {
    Q_OBJECT

public:
    explicit SettingsScreen(QWidget *parent) : WindowScreen(parent) {}
    ~SettingsScreen() override;

    // The window crossed the wide-mode width (cWideMode()).
    virtual void updateWideMode() = 0;
};

// The lock screen (PasscodeWidget): how it is left is its own matter.
class PasscodeScreen : public WindowScreen {
    Q_OBJECT

public:
    explicit PasscodeScreen(QWidget *parent) : WindowScreen(parent) {}
    ~PasscodeScreen() override;

    // Submits the entered passcode as Enter would (the title bar's lock button).
    virtual void onSubmit() = 0;
};

// The title bar (TitleWidget): the strip above every screen, st::titleHeight high. A press
// on its free area starts dragging the window (TWindow::wStartDrag); the moves it does not
// use go on to the window.
class TitleBar : public TWidget {
    Q_OBJECT

public:
    explicit TitleBar(QWidget *parent) : TWidget(parent) {}

    // Recomputes which buttons show for the current screens.
    virtual void updateBackButton() = 0;
    // Lays the bar out again for its current width.
    virtual void relayout() = 0;
    // The window crossed the wide-mode width (cWideMode()).
    virtual void updateWideMode() = 0;
    // The unread count, pending requests or the call state changed (its narrow-mode badge).
    virtual void updateCounter() = 0;

public slots:
    // The security-mode switch (the main content's shortcut, the chat list's entries).
    virtual void onOrvoClicked() = 0;
    // The menu bar's About, Contacts and Groups entries.
    virtual void onAbout() = 0;
    virtual void onContacts() = 0;
    virtual void onGroups() = 0;
};

class WindowScreens {
public:
    virtual ~WindowScreens();

    virtual TitleBar *createTitle(QWidget *parent) = 0;
    virtual IntroScreen *createIntro(QWidget *parent) = 0;
    virtual MainScreen *createMain(QWidget *parent) = 0;
    // Null when the program has no settings page, or no lock screen.
    virtual SettingsScreen *createSettings(QWidget *parent) = 0;
    virtual PasscodeScreen *createPasscode(QWidget *parent) = 0;
};

// The registered provider, else the shell's placeholders. Not owned; the setter returns the
// provider it replaces (null for the placeholders) and null restores the placeholders.
WindowScreens *windowScreens();
WindowScreens *setWindowScreens(WindowScreens *screens);
