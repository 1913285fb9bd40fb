#pragma once

// The main window: exactly one content screen under the title bar (the sign-in steps, the
// main content, the settings page or the lock screen), the title bar, and the modal layer
// over them; the photo viewer beside it as a window of its own. The application object makes
// it, drives its start (init, setupMain or setupIntro, firstShow, updateIsActive) and reaches
// it through App::wnd().
//
// The screens and the title bar come from the registered WindowScreens provider and are
// children of the window's body (its central widget, below the menu bar): the title bar at
// the top, st::titleHeight high, every screen under it. A screen is never deleted inside its
// own call chain: it is hidden, handed to deferred deletion and forgotten at once; so is a
// layer host once it has faded out, and a hidden photo viewer that a new one replaces.
//
// The window's code is split by area: window.cpp the screens, window_layer.cpp the modal
// layer (BackgroundWidget), window_viewer.cpp the photo viewer, window_focus.cpp focus and
// covered content, window_activity.cpp activity, window_eventfilter.cpp the event filter of
// the whole application, window_frame.cpp dragging, resizing and the wide mode,
// window_tray.cpp the tray and the counter, window_notify.cpp desktop notifications.
//
// Everything runs on the user-interface thread.

#include "app/PsMainWindow.h"
#include "core/types.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>

#include <memory>

class BackgroundWidget;
class History;
class ConnectingWidget;
class HistoryItem;
class IntroScreen;
class LayeredWidget;
class MainScreen;
class MediaViewWindow;
class PasscodeScreen;
class PhotoData;
class SettingsScreen;
class TitleBar;
class WindowScreen;

namespace Xmpp {
class Group;
class Peer;
} // namespace Xmpp

namespace Local {
class ClearManager;
}

// The session manager's codes of a refused login and of a stream error (XmppManager.h).
enum XmppAuthFailCode : qint32;
enum XmppStreamError : qint32;
// The kinds of desktop notification (PlatformNotify.h).
enum MacNotifyType : int;

class TWindow : public PsMainWindow {
    Q_OBJECT

public:
    explicit TWindow(QWidget *parent = nullptr);
    ~TWindow() override;

    // Start-up: the title bar, the icon and the placement; then, after a screen was set up,
    // the tray menu, the tray and the first show with the menu bar.
    void init();
    void firstShow();

    // The sign-in steps (moved on by one step with `next`), unless they already show alone.
    void setupIntro(bool animated, bool next);
    // A new main content; a connected session starts at once, otherwise the login starts.
    void setupMain(bool animated);
    // Locks the window with the lock screen (nothing when the program has none).
    void setupPasscode(bool animated);
    // Unlocks: the lock screen goes and the screen it covered slides back in.
    void clearPasscode();
    // Removes every content screen and closes the modal layer.
    void clearWidgets();
    // The banner over the layer over the title bar.
    void fixOrder();

    // Called by the screens' destructors: the window forgets the current one.
    void noIntro(IntroScreen *widget);
    void noMain(MainScreen *widget);
    void noSettings(SettingsScreen *widget);
    void noPasscode(PasscodeScreen *widget);

    IntroScreen *introWidget() const { return _intro; }
    MainScreen *mainWidget() const { return _main; }
    SettingsScreen *settingsWidget() const { return _settings; }
    PasscodeScreen *passcodeWidget() const { return _passcode; }
    TitleBar *getTitle() const { return _title; }
    // The widget that holds the title bar and the screens.
    QWidget *body() const { return _body; }

    // A picture of the current content screen (settings, sign-in, main, lock), for a slide.
    QPixmap grabInner();

    // The modal layer. Every box of the program opens here, and the layer owns it from then
    // on. showLayer: a new layer with `box`, in place of any other, which goes at once; it
    // fades in unless `forceFast` or a layer was up. `hold`: Escape and presses beside the
    // box leave the layer open (boxes that must be answered). `noShadow`: no box shadow.
    void showLayer(LayeredWidget *box, bool forceFast = false, bool hold = false,
                   bool noShadow = false);
    // `box` on top of the current layer (the current box waits below it and comes back when
    // it closes); a new layer as showLayer when none is up.
    void replaceLayer(LayeredWidget *box, bool forceFast = false, bool hold = false,
                      bool noShadow = false);
    // `box` queued under the current layer's boxes: it shows when every box above it has
    // closed; a new layer as showLayer when none is up.
    void showLayerLast(LayeredWidget *box);
    // Gives one box of the layer back to the caller (see BackgroundWidget::takeAwayInner).
    void takeAwayLayer(LayeredWidget *box);
    // Closes the layer with its fade, or with `fast` at once; hides the photo viewer too.
    void hideLayer(bool fast = false);
    // Closes the current box of the layer; true when the layer fades out (or none is up).
    bool hideInnerLayer();
    bool layerShown() const { return _layerBg != nullptr; }
    BackgroundWidget *layerHost() const { return _layerBg; }
    // From the layer host: its fade-out has ended or its box was destroyed; its destructor.
    void layerFinishedHide(BackgroundWidget *host);
    void noBox(BackgroundWidget *host);

    // The photo viewer, a window of its own, made on the first photo. A visible viewer is
    // reused, a hidden one replaced by a new one. Nothing with a missing photo, peer or item,
    // or an item outside any history.
    void showPhoto(PhotoData *photo, Xmpp::Peer *peer);
    void showPhoto(PhotoData *photo, HistoryItem *item);
    void showSingleMsgPhoto(PhotoData *photo);
    // The current viewer, or null.
    MediaViewWindow *mediaView() const;

    // Activity: with `cached` the state stored when the activity timer last fired; else
    // whether the window is the active one, visible and not minimised.
    bool isActive(bool cached = true) const;
    // The activity timer's pending timeout in ms; 0 when it does not run.
    int activityTimeout() const;
    // Un-minimises, shows and activates the window; a window that was hidden tells the main
    // content it is shown again.
    void activate();
    // The window is active and the main content shows a chat that counts as read, with no
    // settings page over it.
    bool historyIsActive() const;
    // A press that activated the window (the lists ignore it): marked, and cleared 200 ms
    // later.
    void inactivePress(bool inactive);
    bool inactivePress() const { return _inactivePress; }
    // Whether the main content's overlays or the layer's box cover the rectangle (global),
    // or the widget's region or painted rectangle: painting under them can be skipped.
    bool contentOverlapped(const QRect &globalRect) const;
    bool contentOverlapped(QWidget *widget, const QRegion &region) const;
    bool contentOverlapped(QWidget *widget, QPaintEvent *event) const;

    // The title bar starts dragging the window on a press on its free area.
    void wStartDrag(QMouseEvent *event);
    bool dragging() const { return _dragging; }
    // The settings page is open: the title bar shows its back button.
    bool needBackButton() const { return _settings != nullptr; }
    // Hides the window to the tray when there is one (never while quitting); true when hidden.
    bool minimizeToTray();
    // Hides the window to the tray instead of closing; false while quitting or without a tray.
    bool hideWindowNoQuit();

    // Automatic lock after cAutoLock() seconds without input, while a passcode is set.
    uint64 lockDueTime() const { return _shouldLockAt; }

    // Clearing of local data: task 1 the temporary download folder, 0xFFFF everything.
    // 0 while a clearing that covers the download folder runs, 1 when the folder exists, 2
    // when it does not.
    int tempDirState();
    void tempDirDelete(int task);

    // A second instance handed over files: bring the main content forward (not while locked).
    void sendPaths();

    // Hides the photo viewer when it is shown.
    void hideMediaview();

    // App::quit() tells the window.
    void quit();

    // ---- desktop notifications (window_notify.cpp) ----
    // A message notification with the caller's line (sender and what was sent, never the
    // message's text) and the message's unique id; nothing while quitting or with desktop
    // notifications off.
    void notifyMsg(const QString &text, const QString &msgUid);
    // A notification of a friend request, a group join request or a call; the same rules.
    void notifyTips(const QString &text);
    // Notifications the program would draw itself: there are none, so nothing to clear.
    void notifyClear(History *history = nullptr);
    // A notification of this run was clicked: the window comes up at once; 500 ms later a
    // message's chat opens at the message (when the message and its peer are known), or the
    // pending requests (when there are any).
    void notifyClicked(MacNotifyType type, const QString &msgUid);
    // The requests panel of the main content, when there are pending requests.
    void showUserOrGroupRequest();

    // ---- the session (windowsession.cpp) ----
    // The ten connections to the session manager that the window follows from setupMain to
    // logout; connecting again never doubles one.
    void connectXmppSignals();
    void disconnectXmppSignals();
    // The credential boxes, each shown once while it is open.
    void setupPasswordBox();
    void setupVerificationCode();
    // The signed-in account's databases (its bare JID, the head key of its own pair); false,
    // with one log line, when it has no key yet or they did not open.
    [[nodiscard]] bool openAccountDatabases();
    // The login succeeded: the account's databases, the main content started.
    void setupSucceed();
    // The connecting banner with the text, or none.
    void showConnecting(const QString &text);
    void hideConnecting();
    ConnectingWidget *connectingWidget() const { return _connecting; }
    // The window's part of logging out (App::logOut() calls it first): the credential boxes
    // forgotten, the photo viewer dropped, the session manager no longer followed, the
    // browser helper's link closed.
    void logout();
    // How the window closes the link to the browser helper (a layer above) at logout; the
    // program entry sets it. Returns the closer it replaces.
    using BrowserHelperLinkCloser = void (*)();
    static BrowserHelperLinkCloser setBrowserHelperLinkCloser(BrowserHelperLinkCloser closer);
    // The boxes that start a group or a channel, made by a layer above the shell, which
    // registers them at start; each call makes a new box, not yet shown. Without them (the
    // default) the slots below open nothing.
    class GroupBoxes {
    public:
        virtual ~GroupBoxes();
        // GroupInfoBox of the new-group kind, with no type choice before it and no group.
        virtual LayeredWidget *newGroupBox() = 0;
        // The same of the channel kind.
        virtual LayeredWidget *newChannelBox() = 0;
        // publicUserSelectBox of the creating kind: the names chosen before (kept ticked),
        // the new group's name, subject and photo (null: none).
        virtual LayeredWidget *createByPublicUserBox(const QStringList &members,
                                                     const QString &name, const QString &subject,
                                                     const QImage &photo) = 0;
        // Of the inviting kind: the names chosen before, the group's name and the group, whose
        // members show highlighted.
        virtual LayeredWidget *invitePublicUserBox(const QStringList &members, const QString &name,
                                                   Xmpp::Group *group) = 0;
    };
    // Returns the boxes it replaces.
    static GroupBoxes *setGroupBoxes(GroupBoxes *boxes);
    static GroupBoxes *groupBoxes();

protected:
    // Sees every event of the application (installed by init): user activity, activation,
    // links and files opened from the system, the window's state and placement. Consumes
    // none.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

public slots:
    // The first step of a new group or channel, and the public people to pick for a new group
    // or to invite into one: a hidden window comes back from the tray first; with a main
    // content the box takes the layer's current box's place (which comes back when it
    // closes), or is a new layer when none is up; without one nothing opens.
    void onShowNewGroup();
    void onShowNewChannel();
    void onShowGroupCreateByPublicUser(QStringList members, QString name, QString subject,
                                       const QImage &photo);
    void onShowGroupInvitePublicUser(QStringList members, QString name, Xmpp::Group *group);
    void showSettings();
    void hideSettings(bool fast = false);
    void checkAutoLock();
    // The focus to the layer's box, the lock screen, the settings page or the main content.
    void setInnerFocus();
    void layerHidden();
    // With a timeout, (re)starts the activity timer; without, reads the activity now and
    // lets the main content check its presence.
    void updateIsActive(int timeout = 0);
    void stateChanged(Qt::WindowState state);
    void checkHistoryActivation();
    void onInactiveTimer();
    void updateWideMode();
    // ---- the tray and the counter (window_tray.cpp) ----
    // The window title, the tray icon and its blinking from the unread counter.
    void updateCounter();
    // Brings the window up (a context press does nothing).
    void showFromTray(QSystemTrayIcon::ActivationReason reason = QSystemTrayIcon::Unknown);
    // A press on the tray icon: the menu while the window is active, else the window.
    void toggleTray(QSystemTrayIcon::ActivationReason reason = QSystemTrayIcon::Unknown);
    // The menu's first entry (minimise while active, else open) and the notifications switch.
    void updateTrayMenu(bool force = false);
    // The tray icon's tooltip from the signed-in account; nothing while quitting.
    void updateTrayToolTips();
    void toggleDisplayNotifyFromTray();
    void logoutFromTray();
    void quitFromTray();
    // When there is a tray, desktop notifications are on and not quitting: notifyTips.
    void showTrayTips(const QString &text);
    void onLogout();
    void updateGlobalMenu();
    void onClearFinished(int task, void *manager);
    void onClearFailed(int task, void *manager);

    // ---- the session (windowsession.cpp) ----
    // The login of the stored account (or of the command line's access token).
    void setupXmpp();
    void onDiscoveryFaild();
    // A credential box closed.
    void onXmppSetupSucceed();
    void onXmppSetupFailed(XmppAuthFailCode code, QString info);
    void onXmppStreamError(XmppStreamError code, QString info);
    // The banner follows the connection state.
    void updateStatus();
    void onOrvoConnectStateChanged();
    void onSelfUpdate();
    // The three exits from a session, each confirmed first (the ...Sure slots do it).
    void onLogoutSure();
    void onSyncData();
    void onSyncDataSure();
    void onLogoutAndQuit();
    void onLogoutAndQuitSure();

signals:
    // The size of the screens' area under the title bar.
    void resized(const QSize &size);
    void tempDirCleared(int task);
    void tempDirClearFailed(int task);
    void imageLoaded();

private:
    class Registrations;

    // The group boxes' first steps: back from the tray; false without a main content.
    bool groupBoxStarts();
    // Shows a group box on the layer (nothing, with a log line, when the program has none).
    void showGroupBox(LayeredWidget *box, const char *what);
    // Puts a new screen below the title bar at the body's size.
    void placeScreen(WindowScreen *screen);
    void layoutBody();
    // Closes the layer only (hideLayer also hides the photo viewer).
    void closeLayer(bool fast);
    // The body's size changed: wide mode, layout, resized().
    void bodyResized();
    // The viewer for a new photo: the visible one, or a new one (a hidden one goes).
    MediaViewWindow *viewerForPhoto();
    // After the viewer was handed a photo: brought forward with the focus.
    void viewerShown(MediaViewWindow *viewer);
    // Hides a screen and hands it to deferred deletion.
    static void dropScreen(QWidget *screen);
    // The session's held box with a text, whose closing ends the session.
    void showSessionEndBox(const QString &text);
    // Asks first, then runs the slot.
    void confirmThen(const QString &text, const QString &confirmText, void (TWindow::*sure)());
    // The banner at the bottom left, wide enough for its text.
    void placeConnecting();

    QWidget *_body = nullptr;
    TitleBar *_title = nullptr;
    PasscodeScreen *_passcode = nullptr;
    IntroScreen *_intro = nullptr;
    MainScreen *_main = nullptr;
    SettingsScreen *_settings = nullptr;

    BackgroundWidget *_layerBg = nullptr;

    QTimer _isActiveTimer;
    bool _isActive = false;

    bool _dragging = false;
    QPoint _dragStart;

    bool _inactivePress = false;
    QTimer _inactiveTimer;

    Local::ClearManager *_clearManager = nullptr;

    SingleTimer _autoLockTimer;
    uint64 _shouldLockAt = 0;

    QPointer<MediaViewWindow> _mediaView;

    ConnectingWidget *_connecting = nullptr;
    QPointer<QWidget> _codeBox;
    QPointer<QWidget> _passwordBox;
    // The server ended the session for another login: no banner until the user logged out.
    bool _streamConflict = false;
    QList<QMetaObject::Connection> _xmppConnections;

    std::unique_ptr<Registrations> _registrations;
};
