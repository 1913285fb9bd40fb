/*
 * Builds and runs the strip at the top of the main window: its buttons, name text, unread badge
 * and dimming overlay. State changes go through updateBackButton, which picks the visible buttons,
 * then showUpdateBtn, which settles the right-hand group, and then layout, which gives every child
 * its place. Visibility has to be settled before layout runs, because layout reads the hidden
 * flags to divide the width. The badge takes a separate path: updateCounter renders it into a
 * pixmap, and paintEvent only draws that pixmap. Clicks on a menu button and on its entry in the
 * More menu share one slot table.
 */
#include "app/title.h"

#include "app/AppMedia.h"
#include "app/HistoryRegistry.h"
#include "app/WindowBoxes.h"
#include "app/appaccessors.h"
#include "app/application.h"
#include "app/sysbuttons.h"
#include "app/window.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/popupmenu.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QtMath>

#include <cmath>
#include <utility>

namespace {

// These three switches are read from the server's information on every call and not cached, so the
// next layout follows a change without further work.
bool tokenPlatform() { return Xmpp::server().functionInfo.hasToken(); }
bool topArticleSwitch() { return Xmpp::server().functionInfo.topArticle; }
bool workspaceSwitch() { return Xmpp::server().functionInfo.workspace; }

// Whether a changed interface scale waits for a restart.
bool scaleWaitsForRestart() { return cEvalScale(cConfigScale()) != cEvalScale(cRealScale()); }

} // namespace

TitleCounts titleHistoryCounts() {
    TitleCounts counts;
    if (const App::HistoryRegistry *histories = App::historyRegistry()) {
        counts.unreadFull = histories->unreadFull();
        counts.unreadMuted = histories->unreadMuted();
        counts.callRinging = histories->callRinging();
    }
    return counts;
}

// From 1000 on the text always has four characters, so the badge stops growing: 999 stays "999",
// 1005 becomes "..05" and 1234 becomes "..34". The zero padding keeps 1005 from reading as "..5".
QString titleBadgeText(int count) {
    if (count >= 1000) return QStringLiteral("..%1").arg(count % 100, 2, 10, QLatin1Char('0'));
    return QString::number(count);
}

// The result is in picture pixels, not layout units: a retina display gets 32 at the default
// scale, and badgeRect divides by the retina factor to get the size on screen.
int titleBadgeSide() {
    switch (cScale()) {
    case dbisOneAndQuarter: return 20;
    case dbisOneAndHalf: return 24;
    case dbisTwo: return 32;
    default: break;
    }
    return cRetina() ? 32 : 16;
}

// Draws with metrics chosen by side and text length. For side 16 and count 42 the text has two
// characters, so column 1 applies: font 11, padding 2, radius 7. The box is as wide as the text
// plus twice the padding and sits against the bottom right corner; the rest stays transparent.
QImage titleBadgeImage(int side, int count, const style::Color &bg) {
    struct Row {
        int side;
        int font[3], padding[3], radius[3];
    };
    static const Row rows[] = {
        {16, {11, 11, 8}, {5, 2, 1}, {8, 7, 3}},
        {20, {14, 13, 10}, {6, 2, 1}, {10, 9, 5}},
        {24, {17, 16, 12}, {7, 3, 1}, {12, 11, 6}},
        {32, {22, 20, 16}, {9, 4, 2}, {16, 14, 8}},
    };
    // A side that matches no row falls back to the last one, so the picture is then 32 pixels wide
    // whatever was asked for.
    const Row *row = &rows[3];
    for (const Row &candidate : rows) {
        if (candidate.side == side) row = &candidate;
    }
    const int s = row->side;
    QImage result(s, s, QImage::Format_ARGB32);
    result.fill(st::transparent->color);

    const QString text = titleBadgeText(count);
    const int n = text.size();
    // The columns stand for one character, two characters, and three or more; the four-character
    // form of large counts shares the last column with three digits.
    const int column = n <= 1 ? 0 : (n == 2 ? 1 : 2);
    const style::Font font(row->font[column], 0, 0);
    const int w = font->width(text), h = font->height;
    const int p = row->padding[column], r = row->radius[column];
    {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(bg->brush);
        painter.drawRoundedRect(QRect(s - w - 2 * p, s - h, w + 2 * p, h), r, r);
        painter.setFont(font->qfont);
        painter.setPen(st::counterColor->pen);
        // drawText takes the baseline as its y, so the font's ascent is added to the top of the
        // box.
        painter.drawText(s - w - p, s - h + font->ascent, text);
    }
    return result;
}

TitleHider::TitleHider(TitleWidget *parent) : QWidget(parent), _title(parent) {}

void TitleHider::setLevel(double level) {
    _level = level;
    update();
}

void TitleHider::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // The whole strip: the overlay takes every press on it (each closes the chooser), and a
    // strip dimmed only right of the chat-list column cut the menu row's buttons in two.
    p.setOpacity(_level * st::layerAlpha);
    p.fillRect(rect(), st::layerBg->brush);
}

// Emits the title bar's own signal, the same one the cancel button is connected to, so both ways
// of leaving the chooser end in one place. The event stays accepted for other mouse buttons too,
// so no press reaches the bar below and starts a window drag.
void TitleHider::mousePressEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) emit _title->hiderClicked();
}

TitleWidget::TitleWidget(QWidget *parent, TWindow *window)
    : TitleBar(parent),
      _window(window),
      _back(new MaskedButton(this, st::titleBackButton, lang(lng_menu_back))),
      _orvo(new ImageButton(this, App::titleBarIcon())),
      _cancel(new FlatButton(this, lang(lng_cancel), st::titleTextButton)),
      _lock(new LockBtn(this, window)),
      _update(new UpdateBtn(this, window, lang(lng_menu_update))),
      _inform(new InformBtn(this, window, lang(lng_menu_inform))),
      _minimize(new MinimizeBtn(this, window)),
      _maximize(new MaximizeBtn(this, window)),
      _restore(new RestoreBtn(this, window)),
      _close(new CloseBtn(this, window)),
      _nameText(1) {
    // This table, the object names below and _menuSlots are all indexed by the Menu enum. A new
    // entry must go into the same position in each, or a button gets another one's text or action.
    const LangKey menuTexts[MenuCount] = {
        lng_menu_settings,     lng_menu_contacts,    lng_menu_groups,
        lng_channel_box_title, lng_bot_box_title,    lng_top_article_title_button,
        lng_menu_discovery,    lng_menu_public_peer, lng_menu_workspace,
        lng_menu_about,
    };
    const char *menuNames[MenuCount] = {"settings",  "contacts",    "groups",    "channels",
                                        "bots",      "topArticles", "discovery", "publicPeer",
                                        "workspace", "about"};
    for (int i = 0; i < MenuCount; ++i) {
        _menu.push_back(new FlatButton(this, lang(menuTexts[i]), st::titleTextButton));
        _menu.back()->setObjectName(QLatin1String(menuNames[i]));
    }
    _more = new FlatButton(this, lang(lng_menu_more), st::titleTextButton);
    _more->setObjectName(QStringLiteral("more"));
    _more->hide();
    // Only the height matters here. layout computes the position and width each time but carries
    // this height over, so it has to be set before the first layout.
    _nameRect = QRect(0, 0, 0, st::titleTextUnchangedButton.font->height);

    setGeometry(0, 0, parent ? parent->width() : 0, int(st::titleHeight));
    // Qt no longer clears the background for this widget, so paintEvent must fill the whole strip
    // itself before it draws anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);

    _lock->hide();
    _update->hide();
    _inform->hide();
    _cancel->hide();
    _back->hide();
    _menu[MenuDiscovery]->show();
    applyMenuRules(true);
    updateMaximizeButtons();
    // The filter reports the window's state changes, which may come from outside the bar, so the
    // maximise and restore buttons stay in step with them.
    if (_window) _window->installEventFilter(this);

    if (appUpdatingState() == 2 || cHasPasscode()) showUpdateBtn();

    connect(_back, &Button::clicked, this, &TitleWidget::onBack);
    connect(_orvo, &Button::clicked, this, &TitleWidget::onOrvoClicked);
    connect(_cancel, &Button::clicked, this, &TitleWidget::hiderClicked);
    // Kept as a member because onMore connects the entries of its menu to the same slots.
    _menuSlots = {
        &TitleWidget::onSettings,  &TitleWidget::onContacts,   &TitleWidget::onGroups,
        &TitleWidget::onChannels,  &TitleWidget::onBots,       &TitleWidget::onChannelTopArticle,
        &TitleWidget::onDiscovery, &TitleWidget::onPublicPeer, &TitleWidget::onWorkspace,
        &TitleWidget::onAbout,
    };
    for (int i = 0; i < MenuCount; ++i) connect(_menu[i], &Button::clicked, this, _menuSlots[i]);
    connect(_more, &Button::clicked, this, &TitleWidget::onMore);
    connect(_inform, &Button::clicked, this, &TitleWidget::onInformClicked);
    if (Application *app = Application::app()) {
        connect(app, &Application::updateReady, this, &TitleWidget::showUpdateBtn);
        connect(app, &Application::changedTestMode, this, &TitleWidget::onChangedTestMode);
    }
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::peersContactsUpdated, this,
                &TitleWidget::onContactsUpdated);
        connect(manager, &Xmpp::XmppManager::peersGroupsUpdated, this,
                &TitleWidget::onContactsUpdated);
        connect(manager, &Xmpp::XmppManager::groupDestroyed, this,
                &TitleWidget::checkApplicationInfo);
        connect(manager, &Xmpp::XmppManager::verifyPasscodeWhenFirstLogin, this,
                &TitleWidget::onVerifyPasscode);
        connect(manager, &Xmpp::XmppManager::allSyncFetched, this, &TitleWidget::onLogin);
        connect(manager, &Xmpp::XmppManager::peersSelfUpdated, this, &TitleWidget::onSelfUpdate);
        connect(manager, &Xmpp::XmppManager::logoutSucceed, this, &TitleWidget::onLogout);
        connect(manager, &Xmpp::XmppManager::serverDiscoverSucceed, this,
                &TitleWidget::serverDiscoverSucceed);
        connect(manager, &Xmpp::XmppManager::serverDiscoverFailed, this,
                &TitleWidget::serverDiscoverFailed);
        connect(manager, &Xmpp::XmppManager::serverSupportWorkspaceChange, this,
                &TitleWidget::serverSupportWorkspaceChange);
    }
    layout();
}

TitleWidget::~TitleWidget() {
    // A window of its own: it would outlive the bar it opens buttons of.
    if (_moreMenu) _moreMenu->hideMenu(true);
    delete std::exchange(_hider, nullptr);
    if (_window) _window->removeEventFilter(this);
}

// Without main content, as before sign-in, this counts as not choosing.
bool TitleWidget::choosing() const {
    MainScreen *main = App::main();
    return main && main->selectingPeer();
}

// Resets the row to its unfolded state. With false every button is hidden and nothing stays
// folded, which is what makes menuRowShown return false and the name disappear.
void TitleWidget::applyMenuRules(bool shown) {
    // The next layout folds what does not fit again.
    _folded.clear();
    _more->hide();
    for (int i = 0; i < MenuCount; ++i) {
        bool visible = shown;
        if (i == MenuChannels || i == MenuBots) visible = shown && !tokenPlatform();
        if (i == MenuTopArticles) visible = shown && topArticleSwitch();
        if (i == MenuWorkspace) visible = shown && workspaceSwitch();
        _menu[i]->setVisible(visible);
    }
}

// The order of the cases is their priority: the lock screen wins over the chooser, the chooser in
// narrow mode over the back button, and wide mode never shows back or cancel here. The menu row is
// on only in wide mode or when narrow mode has nothing else to show.
void TitleWidget::updateBackButton() {
    const bool locked = App::passcoded();
    const bool wide = cWideMode();
    if (locked) {
        _cancel->hide();
        _back->hide();
        applyMenuRules(false);
    } else if (!wide && choosing()) {
        _cancel->show();
        _back->hide();
        applyMenuRules(false);
    } else if (wide) {
        _cancel->hide();
        _back->hide();
        applyMenuRules(true);
    } else if (_window && _window->needBackButton()) {
        _cancel->hide();
        _back->show();
        applyMenuRules(false);
    } else {
        _cancel->hide();
        _back->hide();
        applyMenuRules(true);
    }
    _lock->setSysBtnStyle(locked ? st::sysUnlock : st::sysLock);
    // Has to follow applyMenuRules, whose result it reads. layout computes it again once folding
    // is known.
    _showName = menuRowShown();
    showUpdateBtn();
    update();
}

void TitleWidget::relayout() {
    layout();
    update();
}

// The badge is refreshed on entering narrow mode because updateCounter does nothing in wide mode,
// so the stored picture may be out of date.
void TitleWidget::updateWideMode() {
    updateBackButton();
    if (!cWideMode()) updateCounter();
    if (_hider) _hider->setVisible(cWideMode());
}

// For example, 2 requests and 1 group give the general text, 0 and 3 the group text, and 0 and 0
// an empty string, which the callers take as the sign to hide the button.
QString TitleWidget::informText(int subscriptions, int groups) {
    if (subscriptions > 0 && groups > 0) return lang(lng_menu_inform);
    if (subscriptions > 0) return lang(lng_menu_inform_user);
    if (groups > 0) return lang(lng_menu_inform_group);
    return QString();
}

QString TitleWidget::currentInformText() const {
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) return QString();
    return informText(manager->userSubscriptionsCount(), manager->groupApprovalRecords().size());
}

// The update button has precedence over the inform button. It also appears, with the restart text,
// when only a changed interface scale is waiting; the upgrade box is offered only for a ready
// update.
void TitleWidget::showUpdateBtn() {
    if (!cWideMode() && choosing()) {
        _cancel->show();
        _lock->hide();
        _update->hide();
        _inform->hide();
        _showName = false;
        return;
    }
    _lock->setVisible(cHasPasscode());
    const bool ready = appUpdatingState() == 2;
    // Once no update is ready the mark is cleared, so a later one gets its own offer.
    if (!ready) _upgradeOffered = false;
    if (ready || scaleWaitsForRestart()) {
        _update->setText(lang(ready ? lng_menu_update : lng_menu_restart));
        _update->show();
        _inform->hide();
        anim::start(this);
        if (ready) offerUpgrade();
    } else {
        _update->hide();
        const QString text = currentInformText();
        if (text.isEmpty()) {
            _inform->hide();
            if (MainScreen *main = App::main()) main->stopInform();
            anim::stop(this);
        } else {
            _inform->setText(text);
            _inform->show();
            anim::start(this);
        }
    }
    layout();
    update();
}

void TitleWidget::offerUpgrade() {
    // Once per ready update: this runs on every chat switch, and a new box would throw away
    // the one the user has open.
    if (_upgradeOffered) return;
    // Not over the sign-in steps: the box would take the keys of the account or password
    // being typed there. The update button blinks meanwhile, and the main content's start
    // runs this again.
    if (!App::main()) return;
    _upgradeOffered = true;
    // The box may still be open when the title bar and its button are gone. The guarded pointer
    // turns null then, and the callback does nothing.
    QPointer<UpdateBtn> button = _update;
    windowBoxes()->showUpgrade(appReleaseNotes(), [button] {
        if (button) button->onClick();
    });
}

// Refreshes the inform button alone; the lock, the update button and the start and stop of the
// blinking belong to showUpdateBtn.
void TitleWidget::checkApplicationInfo() {
    const QString text = currentInformText();
    if (text.isEmpty()) {
        _inform->hide();
        return;
    }
    _inform->setText(text);
    _inform->show();
    // Shown without a layout it would stay where it was last put, possibly over the menu row.
    layout();
    update();
}

// A repaint is enough, since paintEvent reads the mode each time and no child changes its place.
void TitleWidget::onChangedTestMode() { update(); }

void TitleWidget::onContactsUpdated() { update(); }

// The level starts at 0, reaches 1 after one blink duration and is back at 0 after two. The sine
// turns negative after that, and the absolute value keeps the level between 0 and 1. Every step
// returns true; showUpdateBtn calls anim::stop when there is nothing left to announce.
bool TitleWidget::animStep(double ms) {
    const double level = std::fabs(std::sin(ms / st::updateBlinkDuration * M_PI / 2));
    if (!_update->isHidden()) _update->setOverLevel(level);
    if (!_inform->isHidden()) _inform->setOverLevel(level);
    return true;
}

// Exactly one of the two buttons is left unhidden, and placeWindowButtons relies on that to choose
// which one takes the middle place. Without a window the state counts as not maximised.
void TitleWidget::updateMaximizeButtons() {
    const bool maximized = _window && (_window->windowState() & Qt::WindowMaximized);
    _maximize->setVisible(!maximized);
    _restore->setVisible(maximized);
}

// Works from the right edge inwards. With a width of 800 and buttons 40 wide, close stands at 760,
// maximise or restore at 720 and minimise at 680, and 680 is returned.
int TitleWidget::placeWindowButtons() {
    int x = width();
    SysPictureBtn *const buttons[] = {
        _close, _maximize->isHidden() ? static_cast<SysPictureBtn *>(_restore) : _maximize,
        _minimize};
    for (SysPictureBtn *button : buttons) {
        x -= button->width();
        button->move(x, (height() - button->height()) / 2);
    }
    return x;
}

// Divides the width from both ends. With the window buttons starting at 680 and a delta of 10, x
// is 670; an update button 80 wide goes to 590 and a lock 30 wide to 560, so the name must end at
// 555, half a delta before the lock.
void TitleWidget::layout() {
    // The window's own buttons stand at the right end; everything else keeps to their left.
    const int delta = int(st::sysBtnDelta);
    const int right = placeWindowButtons();
    int x = right - delta;
    // isHidden tells whether a child itself was hidden. isVisible would be false for all of them
    // until the window is on screen, and the first layout would then come out wrong.
    const bool lock = !_lock->isHidden(), upd = !_update->isHidden(), inf = !_inform->isHidden();
    // A lock standing alone moves x itself, so the cancel button placed from x further down also
    // keeps clear of it.
    if (!upd && !inf && lock) {
        x -= _lock->width();
        _lock->move(x, 0);
    }
    // The name must not run under the update or inform button and the lock beside it.
    int groupLeft = x;
    if (upd) {
        _update->move(x - _update->width(), 0);
        groupLeft = _update->x();
        if (lock) {
            _lock->move(x - _update->width() - _lock->width(), 0);
            groupLeft = _lock->x();
        }
    }
    if (inf) {
        _inform->move(x - _inform->width(), 0);
        groupLeft = qMin(groupLeft, _inform->x());
        if (lock) {
            _lock->move(x - _inform->width() - _lock->width(), 0);
            groupLeft = qMin(groupLeft, _lock->x());
        }
    }
    _cancel->move(x - _cancel->width(), 0);
    const int nameRight = groupLeft - delta / 2;

    _orvo->move(st::titleIconPos);
    const int menuOffset = int(st::titleMenuOffset);
    _menu[MenuSettings]->move(menuOffset, 0);
    _back->move(menuOffset, 0);
    const int backRight = upd ? _update->x() : (inf ? _inform->x() : right);
    // The back button is stretched over the free strip, so a click anywhere between the menu
    // offset and its right end goes back.
    _back->resize(backRight - menuOffset, _back->height());

    FlatButton *about = _menu[MenuAbout];
    int nameLeft = about->x() + about->width();
    // The row is rebuilt from scratch on each layout, so a wider window gets its buttons back.
    // _folded must be empty before placeMenuRow runs, since that method takes a non-empty list as
    // the sign that folding has begun.
    if (_back->isHidden() && _cancel->isHidden() && !App::passcoded()) {
        // Buttons folded into More before come back, and fold again if they still do not fit.
        for (int index : std::exchange(_folded, {})) _menu[index]->show();
        _menu[MenuContacts]->show();
        _menu[MenuGroups]->show();
        // The server's switches are applied again here, so a plain relayout is enough after they
        // change.
        _menu[MenuChannels]->setVisible(!tokenPlatform());
        _menu[MenuBots]->setVisible(!tokenPlatform());
        _menu[MenuTopArticles]->setVisible(topArticleSwitch());
        _menu[MenuPublicPeer]->show();
        _menu[MenuWorkspace]->setVisible(workspaceSwitch());
        if (!about->isHidden()) nameLeft = placeMenuRow(nameRight);
    } else {
        for (int i : {MenuContacts, MenuGroups, MenuChannels, MenuBots, MenuTopArticles,
                      MenuPublicPeer, MenuWorkspace})
            _menu[i]->hide();
        _folded.clear();
        _more->hide();
        nameLeft = about->x() + about->width();
    }

    // The name takes what is left between the end of the menu row and the right-hand group,
    // centred vertically.
    _nameRect = QRect(nameLeft, (height() - _nameRect.height()) / 2, nameRight - nameLeft,
                      _nameRect.height());
    _showName = menuRowShown();
    if (_hider) _hider->resize(size());
}

// Take an offset of 40, three buttons of 100, a More button of 50, a name room of 90 and a limit
// of 400. The row would need 430, so it does not fit, and the buttons may reach 400 - 90 - 50 =
// 260. Two end at 140 and 240, the third would end at 340 and folds. More goes to 240, 290 is
// returned, and the name has 110 left.
int TitleWidget::placeMenuRow(int limit) {
    QVector<int> shown;
    int natural = 0;
    for (int i = 0; i < MenuCount; ++i) {
        if (_menu[i]->isHidden()) continue;
        shown.push_back(i);
        natural += _menu[i]->width();
    }
    // The name keeps room for its start at least: without it the row would hide who is signed
    // in.
    const int nameRoom = qMin(_nameWidth, 3 * int(st::titleHeight));
    int x = int(st::titleMenuOffset);
    const bool fits = x + natural + nameRoom <= limit;
    // The More button's width is set aside only when something must fold; otherwise a row that
    // just fits would lose its last button to it.
    const int room = fits ? limit : limit - nameRoom - _more->width();
    for (int index : shown) {
        FlatButton *button = _menu[index];
        // After the first button that does not fit, all later ones fold as well, even a narrower
        // one that would still have room. So the menu continues the row in its order.
        if (!fits && (!_folded.isEmpty() || x + button->width() > room)) {
            button->hide();
            _folded.push_back(index);
            continue;
        }
        button->move(x, 0);
        x += button->width();
    }
    _more->setVisible(!_folded.isEmpty());
    if (_folded.isEmpty()) {
        // With every button back in the row, an open menu would only repeat them.
        if (_moreMenu) _moreMenu->hideMenu(true);
        return x;
    }
    _more->move(x, 0);
    return x + _more->width();
}

// A folded About button is hidden, so its own flag does not tell a folded row from one that is
// switched off; the list has to be asked too.
bool TitleWidget::menuRowShown() const {
    return !_menu[MenuAbout]->isHidden() || _folded.contains(MenuAbout);
}

QVector<FlatButton *> TitleWidget::foldedButtons() const {
    QVector<FlatButton *> result;
    for (int index : _folded) result.push_back(_menu[index]);
    return result;
}

void TitleWidget::onMore() {
    // A second click while the menu is open does nothing. The guarded pointer becomes null when
    // the menu is deleted, and the next click can open a new one.
    if (_moreMenu || _folded.isEmpty()) return;
    auto *menu = new PopupMenu(st::defaultPopupMenu);
    for (int index : _folded) {
        // The menu is the parent of its actions, so they are deleted with it.
        auto *action = new QAction(_menu[index]->text(), menu);
        connect(action, &QAction::triggered, this, _menuSlots[index]);
        menu->addAction(action);
    }
    _moreMenu = menu;
    menu->popup(_more->mapToGlobal(QPoint(0, _more->height())));
}

void TitleWidget::resizeEvent(QResizeEvent *) { layout(); }

void TitleWidget::setNameText(const QString &text) {
    _nameText.setText(st::titleTextUnchangedButton.font, text);
    // placeMenuRow reserves room by this width, so a new name can change which buttons fold; that
    // is why layout follows.
    _nameWidth = _nameText.maxWidth();
    layout();
    update();
}

QRect TitleWidget::iconRect() const {
    return QRect(st::titleIconPos, QSize(st::titleIconImg.pxWidth(), st::titleIconImg.pxHeight()));
}

// Converts picture pixels into layout units: a 32 pixel badge with a factor of 2 covers 16 by 16.
// On an icon 24 wide at x 6 it starts at 6 + 24 - 16 = 14.
QRect TitleWidget::badgeRect() const {
    const QRect icon = iconRect();
    const int factor = cIntRetinaFactor();
    const QSize size(_badge.width() / factor, _badge.height() / factor);
    return QRect(icon.x() + icon.width() - size.width(), icon.y() + icon.height() - size.height(),
                 size.width(), size.height());
}

void TitleWidget::updateCounter() {
    if (cWideMode()) return;
    const TitleCounts counts = titleHistoryCounts();
    // A ringing call counts as one more item, and so does each pending request: 5 unread messages,
    // a call and 2 requests give 8.
    int count = counts.unreadFull + (counts.callRinging ? 1 : 0);
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        count += manager->userSubscriptionsCount() + manager->groupApprovalRecordsCount();
    // The muted colour is used only when muted messages make up the whole count. With 5 unread,
    // all muted, 5 >= 5 holds; a ringing call raises the count to 6 and brings the normal colour
    // back.
    const style::Color &bg = (counts.unreadMuted >= count) ? st::counterMuteBG : st::counterBG;
    if (count <= 0) {
        if (!_badge.isNull()) {
            _badge = QPixmap();
            update(iconRect());
        }
        return;
    }
    _badge = QPixmap::fromImage(titleBadgeImage(titleBadgeSide(), count, bg), Qt::ColorOnly);
    // Without the ratio Qt would draw the picture at its full pixel size, too large on a retina
    // display and out of line with badgeRect.
    _badge.setDevicePixelRatio(cRetinaFactor());
    update(iconRect());
}

// The overlay exists only while the level is not 0: the first other value creates it, and later
// ones only change its strength. Repeating the current value does nothing.
void TitleWidget::setHideLevel(double level) {
    if (level == _hideLevel) return;
    _hideLevel = level;
    if (level == 0) {
        // The member is cleared first, so a layout before the deferred deletion no longer touches
        // the old overlay. The deletion is deferred because this call can come from the overlay's
        // own press handler, which must still return.
        if (_hider) std::exchange(_hider, nullptr)->deleteLater();
        return;
    }
    if (!_hider) {
        _hider = new TitleHider(this);
        // The overlay needs its size here because layout only resizes one that already exists. It
        // also has to be shown explicitly, as Qt leaves a child added to a visible parent hidden.
        _hider->setGeometry(0, 0, width(), height());
        _hider->setVisible(cWideMode());
    }
    _hider->setLevel(level);
}

void TitleWidget::paintEvent(QPaintEvent *) {
    Painter p(this);
    p.fillRect(0, 0, width(), int(st::titleHeight),
               (cSecurityMode() ? st::titleSecBG : st::titleBG)->brush);
    if (cTestMode()) p.fillRect(0, 0, width(), 5, Qt::blue);
    const style::flatButton &text = st::titleTextButton;
    // The cancel button's visibility doubles as the sign that the prompt is due, so the two cannot
    // disagree.
    if (!_cancel->isHidden()) {
        p.setFont(text.font);
        p.setPen(text.textColor);
        p.drawText(int(st::titleMenuOffset - text.width / 2), int(text.textTop) + text.font->ascent,
                   lang(lng_forward_choose));
    }
    // The mode is checked here as well because a badge made in narrow mode stays stored after a
    // switch to wide mode.
    if (!cWideMode() && !_badge.isNull() && App::main())
        p.drawPixmap(badgeRect().topLeft(), _badge);
    if (_showName) {
        const style::flatButton &name = st::titleTextUnchangedButton;
        p.setFont(name.font);
        p.setPen(name.textColor->color);
        _nameText.drawElided(p, _nameRect.left(), _nameRect.top(), _nameRect.width(), 1,
                             Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void TitleWidget::mousePressEvent(QMouseEvent *e) {
    if ((e->buttons() & Qt::LeftButton) && _window) _window->wStartDrag(e);
    // Accepted even without a window, so the press does not travel on to the parent widget.
    e->accept();
}

void TitleWidget::mouseDoubleClickEvent(QMouseEvent *) {
    if (!_window) return;
    // The exclusive or flips the maximised bit and leaves the other state bits as they are. The
    // buttons are not touched here; the resulting state change reaches eventFilter, which swaps
    // them.
    _window->setWindowState(_window->windowState() ^ Qt::WindowMaximized);
}

void TitleWidget::keyPressEvent(QKeyEvent *e) { e->accept(); }

// Only observes: the event goes on to the base class, whose answer decides whether the window
// still receives it. The buttons are swapped before layout, which needs to know which one is
// shown.
bool TitleWidget::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _window && event->type() == QEvent::WindowStateChange) {
        updateMaximizeButtons();
        layout();
    }
    return TitleBar::eventFilter(watched, event);
}
