/*
 * Builds the profile page of a single user, who is a contact, a contact on a customer server or a
 * stranger, and answers its buttons. Data takes one path: reloadData() copies the user's fields
 * into members, resizeEvent() places the widgets and measures the texts, showAll() decides what is
 * visible and sets the height, and paintEvent() draws titles and texts into the gaps left between
 * the widgets. Placing must come before the height, because countMinHeight() reads widget
 * positions. Signals from the manager lead back into the same path. The user is looked up by name
 * on each use, so the page copes with one that cannot be found.
 */
#include "main/profile/profileuserinner.h"

#include "app/AppResources.h"
#include "app/GenderIcon.h"
#include "app/ItemRegistry.h"
#include "app/MediaLinks.h"
#include "app/MediaRegistries.h"
#include "app/appaccessors.h"
#include "app/apputils.h"
#include "app/structs.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "main/dialogs/dialogswidget.h"
#include "main/mainpages.h"
#include "main/mainshell.h"
#include "main/mainwidget.h"
#include "main/profile/profilewidget.h"
#include "protocol/DeploymentSettings.h"
#include "protocol/JidNames.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/peer/User.h"
#include "session/registry/NetworkMonitoring.h"
#include "session/registry/Peers.h"
#include "ui/boxes/LayeredWidget.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"
#include "ui/widgets/popupmenu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QUrl>

namespace {

// The guide page's path on the deployment's host, when the server names none.
const char kUserGuidePath[] = "/guide/tessaly-pc.html";

// The space resizeEvent() and countMinHeight() reserve above each block, where paintEvent() draws
// the block's title. Layout, height and painting have to agree on it, or the drawn texts drift
// away from the placed widgets.
int userHeaderSkip() { return int(st::profileHeaderSkip); }
int userLittleSkip() { return int(st::setLittleSkip); }

// A label "sales" is shown as "<sales>". Measuring in resizeEvent() and drawing in paintEvent()
// both go through here, so the width that decides the wrapping is the width drawn.
QString labelText(const QString &label) { return QStringLiteral("<%1>").arg(label); }

// The contact information's rows: a caption and its value, each row only where the contact
// has a value, as every other empty field of the page is left out.
QVector<QPair<QString, QString>> contactInfoRows(const QString &phone, const QString &location) {
    // The layout and the height use only the number of these rows, while the painting uses their
    // texts. Taking all three from one function keeps the reserved space equal to the drawn one.
    QVector<QPair<QString, QString>> rows;
    if (!phone.isEmpty()) rows.append({lang(lng_settings_phone_number), phone});
    if (!location.isEmpty()) rows.append({lang(lng_settings_region), location});
    return rows;
}

// The height of the contact information below its header: its rows, a small skip between
// two.
int contactInfoHeight(int rows) {
    // With a font height of 15 and a skip of 10, two rows take 2 * 15 + 10 = 40 and one row takes
    // 15. Without the test, no rows would give minus one skip.
    return rows > 0 ? rows * st::linkFont->height + (rows - 1) * userLittleSkip() : 0;
}

} // namespace

// A null peer is accepted and hands the base an empty name; user() then finds nobody and the page
// stays without data. `fromSubscription` marks a page opened for an incoming request: it turns the
// add button into an accept button and lets the ignore button show.
ProfileUserInner::ProfileUserInner(ProfileWidget *profile, ScrollArea *scroll, Xmpp::Peer *peer,
                                   bool fromSubscription)
    : ProfileInnerBase(profile, scroll, peer ? peer->name() : QString()),
      _fromSubscription(fromSubscription),
      _send(new FlatButton(this, lang(lng_profile_send_message), st::btnShareContact)),
      _share(new FlatButton(this, lang(lng_profile_share_contact), st::btnShareContact)),
      _add(new FlatButton(this,
                          lang(fromSubscription ? lng_profile_accept_user_subscription
                                                : lng_profile_add_to_contacts),
                          st::btnShareContact)),
      _ignore(
          new FlatButton(this, lang(lng_profile_ignore_user_subscription), st::btnShareContact)),
      _guide(new FlatButton(this, lang(lng_profile_play_tessaly), st::btnShareContact)),
      _video(new FlatButton(this, lang(lng_profile_video_call), st::btnShareContact)),
      _aliasLink(new LinkButton(this, lang(lng_profile_set_alias), st::btnDefLink)),
      _signatureText(int(st::wndMinWidth) - st::profilePadding.left() - st::profilePadding.right()),
      _notificationsBox(
          new FlatCheckbox(this, lang(lng_profile_enable_notifications), false, st::cbDefFlat)),
      _screenshotBox(
          new FlatCheckbox(this, lang(lng_settings_screenshot_punish), false, st::cbDefFlat)),
      _searchLink(new LinkButton(this, lang(lng_profile_search_messages), st::btnDefLink)),
      _clearLink(new LinkButton(this, lang(lng_profile_clear_history), st::btnDefLink)) {
    setNotificationsSwitch(_notificationsBox);
    Xmpp::Peers *peers = Xmpp::peerData();
    // A user the registry does not know yet is added first, because everything below finds the
    // user by name. Without this, user() would return null for such a stranger and resizeEvent()
    // would leave before placing anything.
    if (peer && !peers->user(peerName()) && peer->isUser()) peers->addUser(peer->asUser(), true);

    // Needs the widgets above, whose texts and ticks it sets, and has to run before `_isContact`
    // is read further down.
    reloadData();

    if (TWindow *window = App::wnd()) {
        // reloadData() only starts loading the photo; this repaints the page once an image has
        // arrived. With `this` as the context, the connection ends with the page.
        connect(window, &TWindow::imageLoaded, this, [this] { update(); });
    }
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (manager) {
        connect(manager, &Xmpp::XmppManager::newPeerAdded, this,
                &ProfileUserInner::onNewContactAdded);
        connect(manager, &Xmpp::XmppManager::peersUserUpdated, this,
                &ProfileUserInner::onUserUpdated);
        connect(manager, &Xmpp::XmppManager::usersSearched, this,
                &ProfileUserInner::onUsersSearched);
        connect(manager, &Xmpp::XmppManager::setUserAliasResult, this,
                &ProfileUserInner::onSetUserAliasResult);
        connect(manager, &Xmpp::XmppManager::serverParamAutoAddFriendChange, this,
                &ProfileUserInner::onServerParamAutoAddFriendChange);
    }
    if (MainWidget *main = content()) {
        if (auto *dialogs = qobject_cast<DialogsWidget *>(main->dialogsWidget())) {
            // A request from the dialogs list takes the same way as a click on the send button,
            // even while that button is hidden; onSendMessage() therefore checks the state itself.
            connect(dialogs, &DialogsWidget::notifyProfileToSendMessage, this,
                    &ProfileUserInner::onSendMessage);
        }
    }
    connect(_send, &FlatButton::clicked, this, &ProfileUserInner::onSendMessage);
    connect(_share, &FlatButton::clicked, this, &ProfileUserInner::onShareContact);
    connect(_video, &FlatButton::clicked, this, &ProfileUserInner::onStartVideo);
    connect(_add, &FlatButton::clicked, this, &ProfileUserInner::onAddToContacts);
    connect(_ignore, &FlatButton::clicked, this, &ProfileUserInner::onIgnoreContact);
    connect(_guide, &FlatButton::clicked, this, &ProfileUserInner::onPlayTessaly);
    connect(_aliasLink, &LinkButton::clicked, this, &ProfileUserInner::onAlias);

    // Both halves of the row shrink their font alike, to what the wider text needs.
    const QString sample =
        _send->textWidth() > _share->textWidth() ? _send->text() : _share->text();
    _send->setAutoFontSize(int(st::profileMinBtnPadding), sample);
    _share->setAutoFontSize(int(st::profileMinBtnPadding), sample);

    connect(_notificationsBox, &FlatCheckbox::clicked, this,
            &ProfileUserInner::onEnableNotifications);
    connect(_screenshotBox, &FlatCheckbox::clicked, this, &ProfileUserInner::onScreenshotPunish);
    connect(_searchLink, &LinkButton::clicked, this, &ProfileUserInner::onSearchInPeer);
    connect(_clearLink, &LinkButton::clicked, this, &ProfileUserInner::onClearHistory);

    App::setContextItem(QString());
    connect(NetworkMonitoring::shareInstance(), &NetworkMonitoring::internetStateChange, this,
            &ProfileUserInner::onInternetStateChange);

    // Only a stranger is looked up on the server. The answer reaches onUsersSearched(), connected
    // above, before the request goes out, so that it cannot be missed.
    if (!_isContact && manager && !peerName().isEmpty()) manager->searchUsers(peerName());

    // Lays out by hand, as showAll() computes the height from the positions set here. The null
    // event skips the height adjustment at the end of resizeEvent(), which showAll() makes anyway.
    resizeEvent(nullptr);
    showAll();
}

// The menu is created without a parent, so nothing else deletes it with the page. deleteLater()
// leaves a menu that is still handling an event intact until control is back in the event loop.
ProfileUserInner::~ProfileUserInner() {
    if (_menu) _menu->deleteLater();
}

Xmpp::Peer *ProfileUserInner::peer() const { return user(); }

// Null for an empty name and for a name the registry does not hold. The pointer is fetched anew on
// each call and not kept in a member; callers have to test it.
Xmpp::User *ProfileUserInner::user() const {
    return peerName().isEmpty() ? nullptr : Xmpp::peerData()->user(peerName());
}

// Both server flags are required. showAll() shows the video button by this answer and
// resizeEvent() splits the row into thirds or halves by it, so the two must keep asking the same
// question.
bool ProfileUserInner::videoMeetings() const {
    const Xmpp::ServerFunctionInfo &info = Xmpp::server().functionInfo;
    return info.videoMcu && info.openMcu;
}

// Gives the caption, a colon and the alias when there is one; a null user or an empty alias gives
// the invitation to set one.
QString ProfileUserInner::aliasText(const Xmpp::User *shown) const {
    if (shown && !shown->alias().isEmpty()) {
        return QString(lang(lng_profile_alias)) + QStringLiteral(": ") + shown->alias();
    }
    return lang(lng_profile_set_alias);
}

// An address named by the server wins. If it is malformed, not https or without a host, the result
// is empty: the deployment's own page stands in only when the server names none. onPlayTessaly()
// opens nothing on an empty result.
QString ProfileUserInner::guideAddress() {
    const QString fromServer = Xmpp::server().productInfo.desktopHowToUseUrl;
    if (!fromServer.isEmpty()) {
        // Strict mode refuses a malformed address where the default mode would try to repair it.
        // QUrl gives the scheme in lower case, so "HTTPS" passes the comparison too.
        const QUrl url(fromServer, QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()) {
            return fromServer;
        }
        LOG_W(QStringLiteral("the server's guide address is no https address, not opened"));
        return QString();
    }
    const QUrl base(Xmpp::DeploymentSettings::namespaceBase(), QUrl::StrictMode);
    if (!base.isValid() || base.scheme() != QLatin1String("https") || base.host().isEmpty()) {
        return QString();
    }
    // Only scheme, host and port are taken over. A base with port 8443 and a path of its own
    // yields the same host and port with the guide's path; its path, query and user part are
    // dropped. port() is -1 when the base names none, and then none is set.
    QUrl guide;
    guide.setScheme(base.scheme());
    guide.setHost(base.host());
    if (base.port() > 0) guide.setPort(base.port());
    guide.setPath(QLatin1String(kUserGuidePath));
    return guide.toString();
}

// Refreshes the members and the widgets' texts but neither moves nor resizes anything. A caller
// has to lay out afterwards, through refresh() or, in the constructor, through resizeEvent() and
// showAll().
void ProfileUserInner::reloadData() {
    Xmpp::Peers *peers = Xmpp::peerData();
    _isContact = !peerName().isEmpty() && peers->isContact(peerName());
    Xmpp::User *shown = user();
    if (shown) {
        _nameWithDuty = shown->dispalyRealNameWithDuty();
        // The phone number is derived from the account name, not stored with the user. It is
        // filled in only for a contact who shows it, on a server without the token function;
        // otherwise it stays empty, which removes both its row and its entry in the context menu.
        const bool phoneShown = _isContact && shown->showPhone() == Xmpp::Peer::On &&
                                !Xmpp::server().functionInfo.hasToken();
        _phone = phoneShown ? Xmpp::Utils::nameToPhone(peerName()) : QString();
        _orvoIdLine = shown->orvoId().isEmpty() ? QString(lang(lng_profile_no_orvoid))
                                                : QString(QStringLiteral("@") + shown->orvoId());
        _location = shown->location();
        _signature = shown->remark();
        _labels = shown->labels();
        _aliasLink->setText(aliasText(shown));
        if (Xmpp::PeerImage *photo = shown->photo()) photo->load();
        // Checked while the chat's messages are pushed: ticking "Notifications" turns them on.
        _notificationsBox->setChecked(shown->pushState());
        _screenshotBox->setChecked(shown->screenshotPunish() == Xmpp::Peer::On);
        PhotoData *record = App::photo(peerName());
        if (record) {
            // The widening comes before the multiplication: 1,700,000,000 times 1000 is
            // 1,700,000,000,000, far beyond 32 bits.
            record->date = uint64(unixtime()) * 1000;
            setPhotoLink(TextLinkPtr(new PhotoLink(record, shown)));
        } else {
            setPhotoLink(TextLinkPtr());
        }
    } else {
        // Without a user, every text is emptied so that nothing read earlier stays on the page.
        // Empty texts also make the layout and the painting leave out their sections.
        _nameWithDuty.clear();
        _phone.clear();
        _orvoIdLine.clear();
        _location.clear();
        _signature.clear();
        _labels.clear();
        _aliasLink->setText(lang(lng_profile_set_alias));
        _notificationsBox->setChecked(true);
        _screenshotBox->setChecked(false);
        setPhotoLink(TextLinkPtr());
    }
    _name.setText(st::profileNameFont, _nameWithDuty, _textNameOptions);
    _signatureText.setText(st::linkFont, _signature, _historyBotNoMonoOptions);
}

// Chooses among four states: a contact on a customer server (send and guide), any other contact
// (send, share, switches, perhaps video), a stranger while the server adds contacts by itself
// (send and share), and a stranger who must be asked (add, perhaps ignore). It relies on
// `_isContact` from the last reloadData() and on the positions from the last resizeEvent().
void ProfileUserInner::showAll() {
    Xmpp::User *shown = user();
    const bool customer = shown && shown->isCustomerServer();
    if (shown && _isContact) {
        _send->show();
        if (customer) {
            _share->hide();
            _notificationsBox->hide();
            _screenshotBox->hide();
            _aliasLink->hide();
            _video->hide();
            // The guide is a web page, so its button shows only while there is internet;
            // onInternetStateChange() keeps this up to date between calls.
            _guide->setVisible(NetworkMonitoring::shareInstance()->internetAvailable());
        } else {
            _share->show();
            _notificationsBox->show();
            _screenshotBox->show();
            _aliasLink->show();
            _guide->hide();
            _video->setVisible(videoMeetings());
        }
        _add->hide();
        _ignore->hide();
    } else {
        _guide->hide();
        _aliasLink->hide();
        _notificationsBox->hide();
        _screenshotBox->hide();
        _video->hide();
        // When the server adds contacts by itself, sending a message is enough to become one, see
        // onSendMessage(). No add button is needed then, and ignore is hidden even on a page
        // opened from a request.
        if (Xmpp::server().dynamicFunctionInfo.autoAddFriend) {
            _add->hide();
            _ignore->hide();
            _send->show();
            _share->show();
        } else {
            _ignore->setVisible(_fromSubscription);
            _add->show();
            _send->hide();
            _share->hide();
        }
    }

    // Decided anew on every call: a stranger who became a contact on this page gets a switch
    // that works.
    const bool linksShown = _isContact && !customer;
    _searchLink->setVisible(linksShown);
    _clearLink->setVisible(linksShown);
    // paintEvent() looks at whether this link is hidden to decide where the ID line goes.
    if (!linksShown) _aliasLink->hide();
    _notificationsBox->setDisabled(!linksShown);
    // The contact's own setting: shown, never changed from here.
    _screenshotBox->setDisabled(true);

    // The width stays the same, so the resize event this causes does not set the height a second
    // time.
    resize(width(), countMinHeight() + heightReserve());
}

void ProfileUserInner::hideAll() {
    _video->hide();
    _add->hide();
    _ignore->hide();
    _guide->hide();
    _send->hide();
    _share->hide();
    _notificationsBox->hide();
    _screenshotBox->hide();
    _notificationsBox->setDisabled(true);
    _screenshotBox->setDisabled(true);
}

// Values start at a fixed offset from the captions' left edge, 30 pixels further right in language
// 0, so both rows line up whatever the length of their captions.
int ProfileUserInner::valueColumnLeft() const {
    return columnLeft() + int(st::setContactInfoLeft) + (cLang() == 0 ? 30 : 0);
}

// Walks down the page with a running `y`. The same blocks, in the same order and with the same
// skips, are walked again by paintEvent() and, for a stranger, summed by countMinHeight(); a block
// added here has to be added there. `e` is null when the constructor calls it.
void ProfileUserInner::resizeEvent(QResizeEvent *e) {
    Xmpp::User *shown = user();
    updateColumn();
    if (!shown) return;
    const int left = columnLeft(), width = contentWidth();
    const int top = st::profilePadding.top();
    const int photo = int(st::profilePhotoSize);
    const int skip = int(st::profileButtonSkip);
    // The right button is placed from the right edge, so rounding lands in the gap: a width of 401
    // with a skip of 10 gives halves of 195 and a gap of 11.
    const int half = (width - skip) / 2;

    // The header: the alias link under the name, at the photo's bottom when the name is short.
    _name.setText(st::profileNameFont, _nameWithDuty, _textNameOptions);
    const int nameHeight = _name.countHeight(nameLeft());
    int y = top;
    if (_isContact) {
        // Take a top of 20, a photo of 100, a link height of 15 and a header top of 10. A name 30
        // high puts the link at max(105, 55) = 105, level with the photo's bottom; a name 110 high
        // pushes it down to 135, and the header then ends at 150 instead of 120.
        const int linkTop = qMax(top + photo - _aliasLink->height(),
                                 top + nameHeight + int(st::profileHeaderTop) / 2);
        _aliasLink->move(nameLeft(), linkTop);
        y = top + qMax(_aliasLink->y() + _aliasLink->height() - top, photo);
    } else {
        y = top + qMax(nameHeight, photo);
    }

    // The button row.
    y += int(st::profileButtonTop);
    // Captures `y` by value, so it holds the top of the button row as it is at this point; it has
    // to be defined after the skip above.
    auto place = [y](FlatButton *button, int x, int w) {
        button->setGeometry(x, y, w, button->height());
    };
    if (_isContact) {
        if (shown->isCustomerServer()) {
            place(_send, left, half);
            place(_guide, left + width - half, half);
        } else if (videoMeetings()) {
            // A width of 400 with a skip of 10 gives thirds of 126: the buttons start 0, 136 and
            // 274 from the left, and the remainder widens the second gap to 12.
            const int third = (width - 2 * skip) / 3;
            place(_send, left, third);
            place(_video, left + third + skip, third);
            place(_share, left + width - third, third);
        } else {
            place(_send, left, half);
            place(_share, left + width - half, half);
        }
    } else if (Xmpp::server().dynamicFunctionInfo.autoAddFriend) {
        place(_send, left, half);
        place(_share, left + width - half, half);
    } else {
        place(_add, left, half);
        if (_fromSubscription) place(_ignore, left + width - half, half);
    }
    y += _share->height();

    // The labels, wrapped into rows.
    _labelX.clear();
    _labelY.clear();
    if (!_labels.isEmpty()) {
        y += userHeaderSkip();
        const int lineHeight = st::linkFont->height;
        int x = left;
        for (const QString &label : _labels) {
            const int w = App::stringWidthByFont(labelText(label), st::linkFont);
            // With a width of 200, labels 90 wide and a spacing of 10, the second label starts at
            // 100 and ends at 190, so it fits; the third would start at 200 and moves to the next
            // row.
            if (x + w > left + width) {
                y += lineHeight + userLittleSkip();
                x = left;
            }
            _labelX.append(x);
            _labelY.append(y);
            x += w + int(st::labelSpacing);
        }
        y += lineHeight;
    }

    // The signature.
    if (_signature.isEmpty()) {
        _signatureTop = 0;
        _signatureHeight = 0;
    } else {
        y += userHeaderSkip();
        _signatureTop = y;
        // The constructor could only assume the window's minimum width; the text is built again
        // for the real column, and the height measured here is what paintEvent() and
        // countMinHeight() use.
        _signatureText = Text(width);
        _signatureText.setText(st::linkFont, _signature, _historyBotNoMonoOptions);
        _signatureHeight = _signatureText.countHeight(width);
        y += _signatureHeight;
    }

    // The contact information.
    if (const int rows = contactInfoRows(_phone, _location).size()) {
        // Nothing is placed here: the rows are drawn by paintEvent(), and this only keeps their
        // space free.
        y += userHeaderSkip() + contactInfoHeight(rows);
    }

    // The switches.
    y += userHeaderSkip();
    // The switches are moved even while hidden. For a contact their space counts through the
    // position of `_clearLink`; for a stranger countMinHeight() leaves them out.
    _notificationsBox->move(left, y);
    y += _notificationsBox->height() + userLittleSkip();
    _screenshotBox->move(left, y);
    y += _screenshotBox->height();

    // The actions.
    if (_isContact) {
        // The clear link has to stay the lowest widget, since countMinHeight() takes its bottom
        // edge as the end of a contact's page.
        y += userHeaderSkip();
        _searchLink->move(left, y);
        y += _searchLink->height() + userLittleSkip();
        _clearLink->move(left, y);
    }

    // A new width wraps the texts anew: the height follows (a change of height alone lays
    // out the same).
    if (e && e->oldSize().width() != e->size().width()) {
        resize(this->width(), countMinHeight() + heightReserve());
    }
}

// Valid only after resizeEvent(), since it reads positions instead of computing them. For a
// stranger whose button ends at 200, with a header skip of 40 and a signature 30 high, it gives
// 200 + 40 + 40 + 30 = 310.
int ProfileUserInner::countMinHeight() {
    if (_isContact) return _clearLink->y() + _clearLink->height() + userHeaderSkip();
    // Takes the button that resizeEvent() placed under the same server setting; the other one may
    // still stand where an earlier layout, or none, put it.
    FlatButton *last = Xmpp::server().dynamicFunctionInfo.autoAddFriend ? _send : _add;
    int result = last->y() + last->height() + userHeaderSkip();
    if (const int rows = contactInfoRows(_phone, _location).size()) {
        result += userHeaderSkip() + contactInfoHeight(rows);
    }
    if (!_signature.isEmpty()) result += userHeaderSkip() + _signatureHeight;
    return result;
}

// Draws only texts, titles and icons; buttons, links and switches paint themselves. It changes no
// position, so data that alters a height needs a layout first and not just update().
void ProfileUserInner::paintEvent(QPaintEvent *e) {
    if (paintCovered(e)) return;
    Painter p(this);
    p.setClipRect(e->rect());
    // Emptied on each paint, so the list describes the latest painting only.
    _paintedSections.clear();

    Xmpp::User *shown = user();
    const int left = columnLeft(), width = contentWidth();
    const int top = st::profilePadding.top();
    const int photo = int(st::profilePhotoSize);
    const style::Font &font = st::linkFont;
    auto section = [this, &p](int &y, const QString &title) {
        _paintedSections.append({title, y});
        paintSectionHeader(p, y, title);
    };

    paintHeader(p, _name);

    // The gender and the security-key kind beside the name.
    const int nameEnd = nameLeft() + qMin(nameLeft(), _name.maxWidth());
    // Icons for high-density screens hold twice the pixels: one 32 wide is drawn 16 wide.
    const double retina = cRetina() ? 2. : 1.;
    const QPixmap *gender = shown ? App::genderIcon(shown->gender()) : nullptr;
    auto drawIcon = [&](const QPixmap *icon, int x) {
        if (!icon || icon->isNull()) return;
        const int w = int(icon->width() / retina), h = int(icon->height() / retina);
        p.drawPixmap(QRect(x, top + _name.minHeight() - h, w, h), *icon);
    };
    drawIcon(gender, nameEnd + 10);
    if (shown && _isContact) {
        // Stays null for any other kind, and drawIcon() passes over a null icon.
        const QPixmap *key = nullptr;
        if (shown->orvo() == Xmpp::User::Dorsk) {
            key = App::dorskProfileIcon();
        } else if (shown->orvo() == Xmpp::User::Velsk) {
            key = App::velskProfileIcon();
        }
        // The width of one fixed gender icon is left free whichever gender icon was drawn, if any,
        // so the key icon keeps the same distance from the name.
        const int manWidth = int(App::sexManIcon()->width() / retina);
        drawIcon(key, nameEnd + convertScale(10) + manWidth + convertScale(10));
    }

    // The Orvo ID line.
    p.setFont(font->qfont);
    p.setPen(st::gray->pen);
    if (shown && !shown->isCustomerServer()) {
        // Beside the alias link when that is shown, otherwise under the name at the photo's
        // bottom, at the height the link would have there.
        if (!_aliasLink->isHidden()) {
            p.drawText(_aliasLink->x() + _aliasLink->width() + 10, _aliasLink->y() + font->ascent,
                       _orvoIdLine);
        } else {
            p.drawText(nameLeft(), top + photo - _aliasLink->height() + font->ascent, _orvoIdLine);
        }
    }
    if (!shown) return;

    int y = _share->y() + _share->height();

    if (!_labels.isEmpty()) {
        section(y, lang(lng_profile_label_section));
        p.setFont(font->qfont);
        p.setPen(st::gray->pen);
        int lastY = y;
        // The second bound matters when reloadData() has brought more labels than the last layout
        // placed: at() must not reach past the positions.
        for (int i = 0; i < _labels.size() && i < _labelX.size(); ++i) {
            p.drawText(_labelX.at(i), _labelY.at(i) + font->ascent, labelText(_labels.at(i)));
            lastY = _labelY.at(i);
        }
        y = qMax(y, lastY) + font->height;
    }

    if (!_signature.isEmpty()) {
        section(y, lang(lng_profile_signature_section));
        p.setPen(st::gray->pen);
        _signatureText.draw(p, left, y, width);
        y += _signatureHeight;
    }

    const QVector<QPair<QString, QString>> info = contactInfoRows(_phone, _location);
    if (!info.isEmpty()) {
        section(y, lang(lng_profile_info));
        p.setFont(font->qfont);
        p.setPen(st::gray->pen);
        const int values = valueColumnLeft(), top = y;
        for (const QPair<QString, QString> &row : info) {
            p.drawText(left, y + font->ascent, row.first);
            p.drawText(values, y + font->ascent, row.second);
            y += font->height + userLittleSkip();
        }
        // The loop adds a skip after the last row too. With rows of 15 and a skip of 10, two rows
        // end at top + 50; this sets `y` back to top + 40, the height the layout reserved.
        y = top + contactInfoHeight(info.size());
    }

    if (_isContact && !shown->isCustomerServer()) {
        section(y, lang(lng_profile_settings_section));
        // Steps over the two switches by the same sum as in resizeEvent(), so that the next title
        // lands just above the links.
        y += _notificationsBox->height() + userLittleSkip() + _screenshotBox->height();
        section(y, lang(lng_profile_actions_section));
    }
}

void ProfileUserInner::contextMenuEvent(QContextMenuEvent *e) {
    // Forgetting the old menu at once matters: its deletion comes later, and its destroyed signal
    // must not clear the pointers of the menu opened below.
    if (_menu) {
        _menu->deleteLater();
        _menu = nullptr;
        _menuObject = nullptr;
    }
    Xmpp::User *shown = user();
    const QString display = shown ? shown->displayName() : QString();
    if (_phone.isEmpty() && display.isEmpty()) return;
    const int photo = int(st::profilePhotoSize), phoneLeft = int(st::profilePhoneLeft);
    // The header's part to the right of the photo, as high as the photo: with a content width of
    // 400, a photo of 100 and an offset of 20, it is 280 wide. A click elsewhere opens no menu.
    const QRect area(columnLeft() + photo + phoneLeft, st::profilePadding.top(),
                     contentWidth() - photo - phoneLeft, photo);
    if (!area.contains(e->pos())) return;
    _menu = new PopupMenu(st::defaultPopupMenu);
    _menuObject = _menu;
    if (!_phone.isEmpty()) {
        // These slots are connected by name, so renaming one still compiles and fails only at run
        // time.
        _menu->addAction(lang(lng_profile_copy_phone), this, SLOT(onCopyPhone()));
    }
    if (!display.isEmpty()) {
        _menu->addAction(lang(lng_context_copy_mention), this, SLOT(onCopyUsername()));
    }
    connect(_menuObject, &QObject::destroyed, this, &ProfileUserInner::onMenuDestroy);
    _menu->popup(e->globalPos());
    e->accept();
}

void ProfileUserInner::onMenuDestroy(QObject *object) {
    // By the time destroyed is emitted, only the QObject part of the menu is left. The pointer is
    // therefore compared as a QObject and never used as a menu.
    if (object != _menuObject) return;
    _menu = nullptr;
    _menuObject = nullptr;
}

void ProfileUserInner::onCopyPhone() { QApplication::clipboard()->setText(_phone); }

void ProfileUserInner::onCopyUsername() {
    Xmpp::User *shown = user();
    if (shown) QApplication::clipboard()->setText(shown->displayName());
}

// ---- the actions of this page ----

void ProfileUserInner::goBack() {
    if (ProfileWidget *frame = profile()) frame->topBarClick();
}

// A contact's chat opens at the first unread message. For a stranger the request goes out only if
// the server adds contacts by itself; otherwise nothing happens.
void ProfileUserInner::onSendMessage() {
    Xmpp::User *shown = user();
    if (!shown) return;
    if (_isContact) {
        if (MainWidget *main = content()) {
            main->showPeerHistory(peerName(), shown->firstUnreadMessage(), false);
        }
        return;
    }
    if (!Xmpp::server().dynamicFunctionInfo.autoAddFriend) return;
    // The chat opens once the server has added the contact (newPeerAdded).
    _openChatWhenAdded = true;
    if (Xmpp::XmppManager *manager = Xmpp::manager()) manager->autoSubscribeUser(peerName());
}

// The signal names whichever contact was added, so others are passed over. If a message was
// waiting for this contact, the chat opens and the page is left as it is; otherwise the page turns
// from a stranger's into a contact's, which needs the data read before the layout.
void ProfileUserInner::onNewContactAdded(QString name) {
    if (name != peerName()) return;
    if (_openChatWhenAdded) {
        _openChatWhenAdded = false;
        if (MainWidget *main = content()) main->showPeerHistory(name, QString(), false);
        return;
    }
    reloadData();
    refresh();
    if (MainWidget *main = content()) main->topBar()->showAll();
}

// Accepting a request leaves the page at once, without waiting for the server. Asking a stranger
// goes through a box, and the page is left only when that box closes; if no box can be made, the
// page stays.
void ProfileUserInner::onAddToContacts() {
    if (peerName().isEmpty()) return;
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (_fromSubscription) {
        if (manager) manager->acceptUserSubscription(peerName(), QString(), true);
        goBack();
        return;
    }
    Xmpp::User *shown = user();
    if (!shown) return;
    MainFeatureBoxes *boxes = mainFeatureBoxes();
    LayeredWidget *box = boxes ? boxes->createSubscribeUserBox(shown) : nullptr;
    if (!box) {
        LOG_W(QStringLiteral("the contact request box is not built yet: no request to %1")
                  .arg(peerName()));
        return;
    }
    connect(box, &LayeredWidget::closed, this, [this] { goBack(); });
    mainShell()->showLayer(box, false, false);
}

void ProfileUserInner::onIgnoreContact() {
    if (peerName().isEmpty() || !_fromSubscription) return;
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        manager->rejectUserSubscription(peerName(), QString());
    }
    goBack();
}

// Only opens the box with the present alias. The changed one comes back through
// onSetUserAliasResult().
void ProfileUserInner::onAlias() {
    Xmpp::User *shown = user();
    if (!shown || !_isContact) return;
    MainFeatureBoxes *boxes = mainFeatureBoxes();
    LayeredWidget *box =
        boxes ? boxes->createSetUserAliasBox(shown->name(), shown->alias()) : nullptr;
    if (!box) {
        LOG_W(QStringLiteral("the alias box is not built yet: the alias of %1 stays")
                  .arg(peerName()));
        return;
    }
    mainShell()->showLayer(box, false, false);
}

// The text is read from the user's record and not from the answer, whose other arguments are
// ignored. The refresh is needed because the ID line is drawn right after the link, whose width
// changes with its text.
void ProfileUserInner::onSetUserAliasResult(bool, QString username, QString) {
    if (username != peerName()) return;
    Xmpp::User *shown = user();
    if (!shown) return;
    _aliasLink->setText(aliasText(shown));
    refresh();
}

void ProfileUserInner::onStartVideo() {
    Xmpp::Peer *found = Xmpp::peerData()->peer(peerName());
    MainWidget *main = content();
    if (found && main) main->onVoipConfSelect(true, found);
}

void ProfileUserInner::onScreenshotPunish() {
    if (_screenshotBox->getState() & Button::FlagDisabled) return;
    Xmpp::User *shown = user();
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (shown && manager) {
        manager->setScreenshotPunish(peerName(), shown->screenshotPunish() != Xmpp::Peer::On);
    }
}

void ProfileUserInner::onPlayTessaly() {
    // Asked again at the click, as the connection may have gone since the button was last shown.
    if (!NetworkMonitoring::shareInstance()->internetAvailable()) return;
    const QString address = guideAddress();
    MainWidget *main = content();
    if (address.isEmpty() || !main) return;
    main->openUrl(address, false);
}

// Repeats the condition of showAll(), so the button cannot appear for a stranger or an ordinary
// contact. The state is taken from the monitor, not from the argument.
void ProfileUserInner::onInternetStateChange(bool) {
    Xmpp::User *shown = user();
    const bool customer = shown && shown->isCustomerServer() && _isContact;
    _guide->setVisible(customer && NetworkMonitoring::shareInstance()->internetAvailable());
}

// The setting only decides which buttons a stranger's page has, so a contact's page need not
// change. No user data is read again, just the layout and the visibility.
void ProfileUserInner::onServerParamAutoAddFriendChange(bool) {
    if (_isContact) return;
    refresh();
}

void ProfileUserInner::onUserUpdated(Xmpp::User *updated) {
    if (!updated || updated->name() != peerName()) return;
    reloadData();
    refresh();
}

// The found peers are not used directly: reloadData() asks the registry again by name. A failed or
// empty search leaves the page as it was.
void ProfileUserInner::onUsersSearched(QString, Xmpp::XmppResult result,
                                       QVector<Xmpp::Peer *> peers) {
    if (result != Xmpp::XmppResultSuccess || peers.isEmpty()) return;
    reloadData();
    refresh();
}
