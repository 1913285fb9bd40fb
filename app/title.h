#pragma once

// The title bar (TitleWidget): the strip across the top of the main window, st::titleHeight
// high. From left to right: the application icon (the security-mode switch), the menu row of
// text buttons (or, in narrow mode, the back button while the settings page is open, or the
// prompt "Choose recipient..." with a cancel button while a target is chosen), the signed-in
// user's name, the lock, update and inform buttons, and the window's own minimise, maximise
// (or restore) and close buttons. In narrow mode it draws the unread badge on the icon. It
// paints itself in the title colour, or the security colour in security mode, with a blue
// strip along the top in test mode. A press on its free area drags the window, a double-click
// maximises or restores it, and key presses end here. While a target is chosen in wide mode,
// the overlay (TitleHider) darkens all of it.
//
// The icon switches security mode (title_security.cpp): it asks for confirmation, or for the
// security key's passcode, and switches through App::securityModeOper. The menu row opens
// the settings page, the feature boxes and windows, the inform button the pending requests
// (title_navigation.cpp); the boxes of layers above the shell come from the navigation
// (TitleNavigation), provided from above; until it is, the shell's placeholder answers. The
// name strip shows the own nickname from the full synchronisation after login to logout.
//
// User-interface thread only.

#include "app/WindowScreens.h"
#include "ui/animation/animation.h"
#include "ui/style/style_core.h"
#include "ui/text/text.h"
#include "ui/widgets/popupmenu.h"

#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <functional>

class CloseBtn;
class FlatButton;
class ImageButton;
class InformBtn;
class LayeredWidget;
class LockBtn;
class MaskedButton;
class MaximizeBtn;
class MinimizeBtn;
class RestoreBtn;
class TWindow;
class TitleWidget;
class UpdateBtn;

// What the title bar opens that layers above the shell make: the feature boxes of its menu
// row, the about box and the security key's passcode box. Each call makes a new box, not yet
// shown, which the title bar shows on the main window's layer (the layer owns it from then
// on); null when the program has no such box.
class TitleNavigation {
public:
    virtual ~TitleNavigation();

    // OrganizationContactBox: the organisation's contacts, `width` wide.
    virtual LayeredWidget *contactsBox(int width) = 0;
    // SimpleFoldListBox: the named groups (the user's own), folded by who created them;
    // `peerType` 1 (groups).
    virtual LayeredWidget *groupsBox(const QStringList &groups, int peerType) = 0;
    // ChannelBox and BotBox: the subscribed channels, the subscribed bots.
    virtual LayeredWidget *channelsBox(int width) = 0;
    virtual LayeredWidget *botsBox(int width) = 0;
    // publicPeerScanBox: the discovery of public users and groups.
    virtual LayeredWidget *discoveryBox() = 0;
    // OrganizationPublicPeerBox: the organisation's public people by department, and its
    // public groups, `width` wide.
    virtual LayeredWidget *publicPeerBox(int width) = 0;
    // AboutBox.
    virtual LayeredWidget *aboutBox() = 0;
    // PasscodeBox: asks for the security key's passcode and checks it itself, throttling bad
    // tries; the typed passcode goes to the check only and is never logged or kept. When one
    // is accepted it refreshes the title bar's right-hand group (showUpdateBtn), closes and
    // runs `authed` (passcodeAuthed()).
    virtual LayeredWidget *passcodeBox(std::function<void()> authed) = 0;
};

// The registered navigation, else the shell's placeholder. Not owned; the setter returns the
// navigation it replaces (null for the placeholder) and null restores the placeholder.
TitleNavigation *titleNavigation();
TitleNavigation *setTitleNavigation(TitleNavigation *navigation);
// The About box of the layers above the shell (AboutBox), which the placeholder navigation
// opens once it is registered: the program registers it at start, before any navigation. Null
// (the default) keeps the placeholder's own box with the program's name and version. The
// setter returns the maker it replaces.
using AboutBoxMaker = LayeredWidget *(*)();
AboutBoxMaker setAboutBoxMaker(AboutBoxMaker maker);
// The same for the security key's passcode box (PasscodeBox, as passcodeBox() above); without
// one the placeholder has none.
using PasscodeBoxMaker = LayeredWidget *(*)(std::function<void()> authed);
PasscodeBoxMaker setPasscodeBoxMaker(PasscodeBoxMaker maker);

// What the badge counts, from the registry of histories (subsystem of the chat history):
// unread messages of every chat, of muted chats, and whether an incoming call rings. Zero and
// false while no registry is registered.
struct TitleCounts {
    int unreadFull = 0;
    int unreadMuted = 0;
    bool callRinging = false;
};
TitleCounts titleHistoryCounts();

// The overlay that darkens the title bar while a target is chosen.
class TitleHider : public QWidget {
    Q_OBJECT

public:
    explicit TitleHider(TitleWidget *parent);

    void setLevel(double level);
    double level() const { return _level; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    TitleWidget *_title;
    double _level = 0.;
};

class TitleWidget : public TitleBar, public Animated {
    Q_OBJECT

public:
    // A child of `parent` (the window's body), as wide as it.
    TitleWidget(QWidget *parent, TWindow *window);
    ~TitleWidget() override;

    // Which buttons show for the lock screen, the mode, the target chooser and the settings
    // page; then the right-hand group and a repaint.
    void updateBackButton() override;
    void relayout() override;
    // updateBackButton; in narrow mode the badge; an existing overlay shows in wide mode only.
    void updateWideMode() override;
    // The narrow-mode badge.
    void updateCounter() override;

    // The overlay's level (0 to 1), driven by the target chooser's fade; 0 removes it.
    void setHideLevel(double level);
    double hideLevel() const { return _hideLevel; }
    TitleHider *hider() const { return _hider; }

    // The name strip's text (set after login, cleared at logout), laid out again.
    void setNameText(const QString &text);
    const Text &nameText() const { return _nameText; }
    bool showsName() const { return _showName; }
    QRect nameRect() const { return _nameRect; }

    // The narrow-mode badge, null while none is shown.
    const QPixmap &badge() const { return _badge; }
    // Where the badge is drawn: its bottom-right corner on the icon's.
    QRect badgeRect() const;

    UpdateBtn *updateButton() const { return _update; }
    InformBtn *informButton() const { return _inform; }
    LockBtn *lockButton() const { return _lock; }
    MaskedButton *backButton() const { return _back; }
    FlatButton *cancelButton() const { return _cancel; }
    ImageButton *orvoButton() const { return _orvo; }
    // Settings, contacts, groups, channels, bots, top articles, discovery, public directory,
    // workspace, about; each named so (objectName "settings", ..., "topArticles", ...,
    // "publicPeer", ...).
    const QVector<FlatButton *> &menuButtons() const { return _menu; }
    // Where the window is too narrow for the whole row, the buttons that do not fit leave it,
    // from its end, for the menu of this button at its end ("More"); the name keeps room.
    FlatButton *moreButton() const { return _more; }
    // The menu buttons in that menu, in row order.
    QVector<FlatButton *> foldedButtons() const;
    // The menu while it is open, else null.
    PopupMenu *moreMenu() const { return _moreMenu; }
    MinimizeBtn *minimizeButton() const { return _minimize; }
    MaximizeBtn *maximizeButton() const { return _maximize; }
    RestoreBtn *restoreButton() const { return _restore; }
    CloseBtn *closeButton() const { return _close; }

    // The text of the inform button for s pending friend requests and g groups with waiting
    // join applications; empty when there are none.
    static QString informText(int subscriptions, int groups);

    // One blink step: the update and inform buttons pulse with |sin(ms / duration × π/2)|.
    bool animStep(double ms) override;

public slots:
    // The right-hand group: lock, update (with the new-version box once per ready update) or
    // inform, laid out again.
    void showUpdateBtn();
    // The inform button follows the pending requests, in place, laid out again when shown.
    void checkApplicationInfo();
    void onChangedTestMode();
    void onContactsUpdated();

    // The security-mode switch: a click on the icon (also the main content's shortcut and the
    // chat list's entries), an accepted passcode, and the session manager's request to check
    // the passcode at the first login.
    void onOrvoClicked() override;
    void orvoAuthed();
    void onVerifyPasscode();

    // The menu row and the inform button.
    void onBack();
    void onSettings();
    void onContacts() override;
    void onGroups() override;
    void onChannels();
    void onBots();
    void onChannelTopArticle();
    void onDiscovery();
    // The organisation directory: shown from the tray when hidden, nothing while signed out.
    void onPublicPeer();
    void onWorkspace();
    void onAbout() override;
    void onInformClicked();
    // Opens the menu of the buttons folded out of the row.
    void onMore();

    // The session's events: the name strip after the full synchronisation, after a change of
    // the own profile and at logout; a new layout after server discovery; the workspace
    // button's text.
    void onLogin();
    void onSelfUpdate();
    void onLogout();
    void serverDiscoverSucceed();
    void serverDiscoverFailed();
    void serverSupportWorkspaceChange(bool on);

signals:
    void hiderClicked();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    // The window's state picks the maximise or the restore button.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum Menu {
        MenuSettings,
        MenuContacts,
        MenuGroups,
        MenuChannels,
        MenuBots,
        MenuTopArticles,
        MenuDiscovery,
        MenuPublicPeer,
        MenuWorkspace,
        MenuAbout,
        MenuCount,
    };

    // Positions every child for the current width and visibilities.
    void layout();
    // The shown menu buttons one after the other from the menu offset; those that would pass
    // `limit` (keeping the name's room) fold into the More menu. Returns the row's end.
    int placeMenuRow(int limit);
    // The menu row shows (About in it, or folded into More): the name strip shows with it.
    bool menuRowShown() const;
    // A target chooser is open in the main content.
    bool choosing() const;
    // The menu buttons' visibility by their rules: channels and bots off on a token
    // platform, top articles and workspace by the server's switches.
    void applyMenuRules(bool shown);
    void updateMaximizeButtons();
    // Puts the window's own buttons at the right end; their left edge.
    int placeWindowButtons();
    QRect iconRect() const;
    QString currentInformText() const;
    // The new-version box, once per ready update.
    void offerUpgrade();
    // Shows a new box as the main window's layer (not held, with its shadow); without a
    // window or a box, nothing (a box is then deleted).
    static void showBox(LayeredWidget *box);
    // The security key's passcode box; an accepted passcode runs orvoAuthed.
    void showPasscodeBox();
    // The navigation's common steps: a hidden main window comes back; false when nobody is
    // signed in.
    static bool commonSteps();

    TWindow *_window;
    double _hideLevel = 0.;
    TitleHider *_hider = nullptr;

    MaskedButton *_back;
    ImageButton *_orvo;
    FlatButton *_cancel;
    QVector<FlatButton *> _menu;
    QVector<void (TitleWidget::*)()> _menuSlots;
    FlatButton *_more;
    QVector<int> _folded; // indexes into _menu, in row order
    QPointer<PopupMenu> _moreMenu;
    LockBtn *_lock;
    UpdateBtn *_update;
    InformBtn *_inform;
    MinimizeBtn *_minimize;
    MaximizeBtn *_maximize;
    RestoreBtn *_restore;
    CloseBtn *_close;

    bool _showName = false;
    QRect _nameRect;
    Text _nameText;
    int _nameWidth = 0;

    QPixmap _badge;
    // The new-version box was offered for the update that is ready now.
    bool _upgradeOffered = false;
};

// The badge alone (TWindow::iconWithCounter with a negative size): a `side` × `side` picture
// (16, 20, 24, else 32) with the count, or ".." and its last two digits from 1000 on, in a
// rounded rectangle of `bg` at the bottom right.
QImage titleBadgeImage(int side, int count, const style::Color &bg);
// The badge's text: the count, or ".." and the count modulo 100 in two digits from 1000 on.
QString titleBadgeText(int count);
// The badge's side for the display and the interface scale.
int titleBadgeSide();
