/*
 * Shows the public users and public groups in two scroll areas, one visible at a time, under a
 * common filter field. The base class wires scrolling, keys and the delayed search; its subclasses
 * decide what a chosen record does. publicPeerScanBox opens the profile and closes, while
 * publicUserSelectBox collects names and then creates a group or invites to one. Subclass
 * constructors call init() themselves, once their own members are built. A creation finishes
 * later, in onGroupCreated(), matched by its request id.
 */
#include "boxes/PublicPeerBox.h"

#include "app/appaccessors.h"
#include "app/application.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "main/mainwidget.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QKeyEvent>
#include <QPointer>

#include <utility>

namespace {

// Null means the default opener below; openProfile() picks between them at the time of each call.
publicPeerBox::ProfileOpener discoveryProfileOpener = nullptr;

void discoveryOpenInMainContent(Xmpp::Peer *peer) {
    // Does nothing when the main widget is absent or of another type, as qobject_cast then gives
    // null.
    if (auto *content = qobject_cast<MainWidget *>(App::main()))
        content->showPeerProfile(peer, false, -1, false);
}

} // namespace

TwoTagItemListBox::TwoTagItemListBox(const style::flatScroll &scroll, int width)
    : TwoTagScrollableBox(scroll, width) {
    setMaxHeight(int(st::boxMaxListHeight));
}

// ---- the base ----

publicPeerBox::ProfileOpener publicPeerBox::setProfileOpener(ProfileOpener opener) {
    // Hands back the previous opener, so a caller can restore it afterwards.
    return std::exchange(discoveryProfileOpener, opener);
}

void publicPeerBox::openProfile(Xmpp::Peer *peer) {
    if (peer) (discoveryProfileOpener ? discoveryProfileOpener : discoveryOpenInMainContent)(peer);
}

publicPeerBox::publicPeerBox()
    : TwoTagItemListBox(st::dlgScroll, int(st::boxWideWidth)),
      _userList(new publicUserBoxInner(publicPeerBoxInner::PeerTypeUser, this)),
      _groupList(new publicGroupBoxInner(publicPeerBoxInner::PeerTypeGroup, this)),
      _filter(new InputField(this, st::boxSearchField, lang(lng_public_user_filter))),
      _filterCancel(new IconedButton(this, st::boxSearchCancel)),
      _filterShadow(new ScrollableBoxShadow(this)) {}

void publicPeerBox::init() {
    // The space kept above the lists holds the title, the filter field and whatever a subclass
    // adds through topOffset().
    const int topSkip = int(st::boxTitleHeight) + _filter->height() + topOffset();
    const int bottomSkip = int(st::boxScrollSkip) + bottomOffset();
    TwoTagScrollableBox::init(_userList, _groupList, bottomSkip, topSkip);
    // Direct connections run in the order they are made, so on a scroll the list updates its
    // selection and handles the scroll before the box's own slot runs.
    connect(areaA(), &ScrollArea::scrolled, _userList, &publicPeerBoxInner::updateSel);
    connect(areaA(), &ScrollArea::scrolled, _userList, &publicPeerBoxInner::onAreaScrolled);
    connect(areaA(), &ScrollArea::scrolled, this, &publicPeerBox::onAScroll);
    connect(areaB(), &ScrollArea::scrolled, _groupList, &publicPeerBoxInner::updateSel);
    connect(areaB(), &ScrollArea::scrolled, _groupList, &publicPeerBoxInner::onAreaScrolled);
    connect(areaB(), &ScrollArea::scrolled, this, &publicPeerBox::onBScroll);
    connect(_filter, &InputField::changed, this, &publicPeerBox::onFilterUpdate);
    connect(_filterCancel, &IconedButton::clicked, this, &publicPeerBox::onFilterCancel);
    connect(&_timer, &QTimer::timeout, this, &publicPeerBox::onAutoSearchByPeername);
    _filterCancel->setAttribute(Qt::WA_OpaquePaintEvent);
    _filterCancel->hide();
    // Each start() restarts the timer, so a row of quick edits leads to one search after the last
    // of them.
    _timer.setSingleShot(true);
    prepare();
}

// No separate flag records which list is shown: the hidden state of the areas is the only source,
// and the title, the filter and changeInner() all go by it.
bool publicPeerBox::showsUsers() const { return !areaA()->isHidden(); }

void publicPeerBox::changeInner() {
    if (areaA()->isHidden()) {
        areaB()->hide();
        areaA()->show();
        _filter->setPlaceholder(lang(lng_public_user_filter));
    } else {
        areaA()->hide();
        areaB()->show();
        _filter->setPlaceholder(lang(lng_public_group_filter));
    }
    update();
}

// Repaints only the title strip, enough when just the counter has changed.
void publicPeerBox::updateTitle() { update(0, 0, width(), int(st::boxTitleHeight)); }

// Goes to the people list only; the list of groups has no use for it here.
void publicPeerBox::setGroup(Xmpp::Group *group) {
    _userList->setGroup(group);
    _userList->update();
}

void publicPeerBox::onFilterUpdate() {
    if (_filter->getLastText().isEmpty()) {
        _filterCancel->hide();
        // A delay of 0 still goes through the event loop, so the full list returns almost at once
        // but not inside this handler. Other texts wait for kSearchDelay.
        _timer.start(0);
    } else {
        _filterCancel->show();
        _timer.start(kSearchDelay);
    }
}

void publicPeerBox::onFilterCancel() { _filter->setText(QString()); }

void publicPeerBox::onAutoSearchByPeername() {
    // Trimmed here but not in onFilterUpdate(): a text of blanks shows the cancel button and waits
    // the full delay, then filters by an empty string.
    const QString text = _filter->getLastText().trimmed();
    if (!areaA()->isHidden()) {
        _userList->updateFilter(text);
    } else if (!areaB()->isHidden()) {
        _groupList->updateFilter(text);
    }
}

void publicPeerBox::keyPressEvent(QKeyEvent *e) {
    if (_filter->hasFocus()) {
        switch (e->key()) {
        case Qt::Key_Return:
        // Enter is swallowed while the filter has the focus, so the base class does not get to act
        // on it.
        case Qt::Key_Enter: return;
        // The keys move in the people list whichever area is shown.
        case Qt::Key_Down: _userList->selectSkip(1); return;
        case Qt::Key_Up: _userList->selectSkip(-1); return;
        case Qt::Key_PageDown: _userList->selectSkipPage(areaA()->height(), 1); return;
        case Qt::Key_PageUp: _userList->selectSkipPage(areaA()->height(), -1); return;
        default: break;
        }
    }
    AbstractBox::keyPressEvent(e);
}

void publicPeerBox::resizeEvent(QResizeEvent *e) {
    TwoTagScrollableBox::resizeEvent(e);
    const int top = int(st::boxTitleHeight);
    _filter->setGeometry(0, top, width(), _filter->height());
    _filterCancel->move(width() - _filterCancel->width(), top);
    _userList->resize(width(), _userList->height());
    _groupList->resize(width(), _groupList->height());
    _filterShadow->setGeometry(0, top + _filter->height(), width(), int(st::lineWidth));
}

void publicPeerBox::hideAll() {
    _filter->hide();
    _filterCancel->hide();
    _filterShadow->hide();
    TwoTagScrollableBox::hideAll();
}

void publicPeerBox::showAll() {
    _filterShadow->show();
    _filter->show();
    // The cancel button comes back only if there is text to clear; showing it without this test
    // would undo what onFilterUpdate() decided.
    _filterCancel->setVisible(!_filter->getLastText().isEmpty());
    TwoTagScrollableBox::showAll();
}

void publicPeerBox::showDone() { _filter->setFocus(); }

// ---- the discovery box ----

publicPeerScanBox::publicPeerScanBox() { init(); }

QString publicPeerScanBox::titleText() const {
    return showsUsers() ? lang(lng_discover_interesting_person_title)
                        : lang(lng_discover_interesting_group_title);
}

QString publicPeerScanBox::titleCounter() const {
    // The casts give both branches the common base type, which the conditional operator needs.
    const publicPeerBoxInner *list = showsUsers() ? static_cast<publicPeerBoxInner *>(_userList)
                                                  : static_cast<publicPeerBoxInner *>(_groupList);
    return lng_public_peer_current_and_all(lt_current_index,
                                           QString::number(list->currentLastIndex()),
                                           lt_total_members, QString::number(list->allCount()));
}

void publicPeerScanBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, titleText(), titleCounter());
}

// Uses the registry's peer if there is one and otherwise registers one built from the record, so
// the profile page is given a peer that does not depend on this box.
void publicPeerScanBox::choosePeer(publicPeerBoxInner::PublicPeerData *record) {
    if (!record) return;
    Xmpp::Peers *peers = Xmpp::peerData();
    Xmpp::Peer *peer = peers->peer(record->name);
    if (peer) {
        // Only fills a gap: an id the peer already has is not overwritten.
        if (!validString(peer->orvoId())) peer->setOrvoId(record->orvoId);
    } else {
        // The registry keeps the copy, so it outlives the profile page it is handed to.
        std::unique_ptr<Xmpp::Peer> built(record->parseToPeer());
        // peer takes the pointer the registry returns, not built, which is destroyed at the end of
        // this branch. If the record is neither a user nor a group, peer stays null and nothing
        // opens.
        if (Xmpp::User *user = built->asUser()) {
            peer = peers->addUser(user, false);
        } else if (Xmpp::Group *group = built->asGroup()) {
            peer = peers->addGroup(group, false);
        }
    }
    if (!peer) return;
    // This case is only logged; the profile is opened all the same.
    if (peer->isGroup() && !record->selfMember) {
        LOG_W(QStringLiteral("publicPeerScanBox::choosePeer. filter correct group member.%1")
                  .arg(peer->name()));
    }
    openProfile(peer);
    onClose();
}

// ---- picking public people for a group ----

publicUserSelectBox::publicUserSelectBox(PublicUserSelectBoxType type)
    : _type(type),
      _confirm(new BoxButton(
          this, type == CreateGroup ? lang(lng_create_group_create) : lang(lng_participant_invite),
          st::defaultBoxButton)),
      _back(new BoxButton(this, lang(lng_create_group_back), st::cancelBoxButton)),
      _bottomOffset(_confirm->height() + st::boxButtonPadding.bottom() +
                    st::boxButtonPadding.top() - int(st::boxScrollSkip)),
      _buttonShadow(new ScrollableBoxShadow(this)) {
    // _bottomOffset is computed in the initialiser list, so it is ready before init() asks for the
    // offsets. boxScrollSkip was taken off it because init() adds that skip itself. The button
    // positions below read height(), so they have to follow this call.
    init();
    const int buttonTop = height() - st::boxButtonPadding.bottom() / 2 - _confirm->height();
    _confirm->moveToRight(st::boxButtonPadding.right(), buttonTop, width());
    _back->moveToRight(st::boxButtonPadding.right() + _confirm->width() +
                           st::boxButtonPadding.left(),
                       buttonTop, width());
    connect(_confirm, &BoxButton::clicked, this, &publicUserSelectBox::onCreate);
    connect(_back, &BoxButton::clicked, this, &AbstractBox::onClose);
    _buttonShadow->setGeometry(0,
                               height() - st::boxButtonPadding.bottom() - _confirm->height() -
                                   st::boxButtonPadding.top() - int(st::lineWidth),
                               width(), int(st::lineWidth));
    // This box picks people only, and its title counter reads _userList without asking which area
    // is shown.
    _userList->setChangeInnerEnable(false);
}

// The own user and the names in _kept are the ones that must not lose their check.
bool publicUserSelectBox::shouldKeepChecked(const QString &name) {
    return name == Xmpp::selfName() || _kept.contains(name);
}

QString publicUserSelectBox::titleCounter() const {
    return lng_public_peer_select_and_current_and_all(
        lt_selected_number, QString::number(selectedNumber()), lt_current_index,
        QString::number(_userList->currentLastIndex()), lt_total_members,
        QString::number(_userList->allCount()));
}

void publicUserSelectBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, lang(lng_discover_interesting_person), titleCounter());
}

void publicUserSelectBox::choosePeer(publicPeerBoxInner::PublicPeerData *record) {
    if (!record) return;
    record->selected = !record->selected;
    if (record->kept) return;
    if (record->selected) {
        // The test keeps each name in _new once, in the order of ticking. Names of kept records do
        // not get in here, since they already count through _kept.
        if (!_new.contains(record->name)) _new.append(record->name);
    } else {
        _new.removeAll(record->name);
    }
    updateTitle();
}

void publicUserSelectBox::onCreate() {
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (_type == CreateGroup) {
        // A request still waiting for its answer blocks a second click, which would otherwise
        // create the group twice.
        if (validString(_createRequest) || !manager) return;
        // Connected before the request goes out, so its answer cannot be missed. The unique
        // connection matters on a retry after a failure: a second one would deliver each answer
        // twice.
        connect(manager, &Xmpp::XmppManager::groupCreated, this,
                &publicUserSelectBox::onGroupCreated, Qt::UniqueConnection);
        QStringList members = _kept + _new;
        // Neither the kept nor the new names are relied on to include the own user, so it is added
        // for the creation.
        members << Xmpp::selfName();
        // The id is kept to recognise the answer; until that comes the box stays open, which is
        // why this branch returns without hiding the layer.
        _createRequest =
            manager->createGroup(_creationName, members, _creationSubject, QString(), false);
        return;
    }
    const QStringList members = _kept + _new;
    // An invitation needs at least one name, kept or new; otherwise the filter field is marked and
    // nothing is sent.
    if (members.isEmpty()) {
        _filter->setFocus();
        _filter->showError();
        return;
    }
    Xmpp::Peer *peer = Xmpp::peerData()->peer(_creationName);
    // An unknown name or one that is not a group gives null here; then nothing is sent and only
    // the layer closes.
    if (Xmpp::Group *group = peer && peer->isGroup() ? peer->asGroup() : nullptr) {
        QStringList invited;
        // People already in the group are left out: with members {a, b, c} and a in the group,
        // only {b, c} are invited. If nobody is left, no request is made, but the group's history
        // still opens.
        for (const QString &name : members)
            if (!group->containsMember(name)) invited << name;
        if (manager && !invited.isEmpty()) manager->inviteMembersToGroup(_creationName, invited);
        if (auto *content = qobject_cast<MainWidget *>(App::main()))
            content->showPeerHistory(_creationName, QString(), false);
    }
    // Unlike a creation, an invitation closes the layer at once, without waiting for a result.
    Ui::hideLayer(false);
}

void publicUserSelectBox::onGroupCreated(QString requestId, Xmpp::XmppResult result, QString) {
    // The signal can also carry answers to requests made elsewhere. The first test keeps a box
    // with nothing pending from matching an answer whose id is empty.
    if (!validString(_createRequest) || requestId != _createRequest) return;
    // Cleared for success and failure alike; as long as it is set, onCreate() ignores the button.
    _createRequest.clear();
    if (result != Xmpp::XmppResultSuccess) {
        _filter->setFocus();
        _filter->showError();
        update();
        Ui::showLayer(
            new InformBox(lang(lng_create_group_fail_dialog), QString(), st::defaultBoxButton));
        return;
    }
    // Copied before the layer is hidden: closing may destroy this box, and nothing below reads its
    // members any more.
    const QString name = _creationName;
    const QImage photo = _creationPhoto;
    Ui::hideLayer(false);
    // A null image means there is no photo to set. The upload waits until here because it needs a
    // group that exists.
    if (!photo.isNull()) {
        if (Application *application = Application::app())
            application->uploadProfilePhoto(photo, name);
    }
}
