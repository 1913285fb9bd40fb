/*
 * Builds the chat column's widgets and connects them to the list, the host and the XMPP manager,
 * then switches between the chat list and the address page. A load runs as a chain of queued
 * tasks: the first result, then the remaining pages, then stored peers in batches, with
 * continueLoad starting each next step. The page and peer results are accepted only while their
 * task id equals _loadTaskId, so clearing that id makes late ones stale. Which view is in front is
 * not stored separately: addressShown reads it from the hidden state of _inner. Geometry, painting
 * and keys all follow from that and from the state of the list.
 */
#include "main/dialogs/dialogswidget.h"

#include "app/AppResources.h"
#include "app/ItemRegistry.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/apputils.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "files/DataTaskServices.h"
#include "files/DataTasks.h"
#include "history/History.h"
#include "lang/lang.h"
#include "main/dialogs/addressinner.h"
#include "main/dialogs/addresspage.h"
#include "main/dialogs/dialogshost.h"
#include "main/dialogs/dialogsinner.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"
#include "session/peer/User.h"
#include "session/registry/Dialog.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/sync/UserSettings.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/inputs/flatinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSet>

#include <utility>

namespace {

constexpr int kSwitchSlideMs = 100;
// The security-mode buttons' distance from the column's right and bottom edges.
constexpr int kSecurityMargin = 10;

// The slot is a function-local static, so the default maker exists from the first call on,
// whichever code asks first. It may also hold an empty function: the constructor tests for that
// and then runs without an address page.
AddressPageMaker &makerSlot() {
    static AddressPageMaker maker = [](QWidget *parent) -> AddressPage * {
        return new AddressInner(parent);
    };
    return maker;
}

// The manager is looked up at each call and not captured, so requests stored in the slot before a
// manager exists work once there is one. Without a manager the result is an empty string and
// nothing is sent.
QString viaManager(const std::function<QString(Xmpp::XmppManager *)> &send) {
    Xmpp::XmppManager *manager = Xmpp::manager();
    return manager ? send(manager) : QString();
}

DialogsSearchRequests managerRequests() {
    DialogsSearchRequests r;
    r.users = [](const QString &q) {
        return viaManager([&](Xmpp::XmppManager *m) { return m->searchPublicUsers(q); });
    };
    r.groups = [](const QString &q) {
        return viaManager([&](Xmpp::XmppManager *m) { return m->searchPublicGroups(q); });
    };
    r.channels = [](const QString &q, bool exact) {
        return viaManager([&](Xmpp::XmppManager *m) { return m->searchChannelByKey(q, exact); });
    };
    r.bots = [](const QString &q, bool exact) {
        return viaManager([&](Xmpp::XmppManager *m) { return m->searchBotByKey(q, exact); });
    };
    return r;
}

DialogsSearchRequests &requestsSlot() {
    static DialogsSearchRequests requests = managerRequests();
    return requests;
}

QPixmap icon(const QPixmap *pixmap) { return pixmap ? *pixmap : QPixmap(); }

// Read from the settings at each call, so a changed setting counts at the next click on the tab or
// the next update of the own account.
bool publicSwitchOn() { return Xmpp::userSettings(Xmpp::userSettingsName()).publicSwitch; }

// The stored last messages of the chats, the newest chat first. With `skipShownNewer`, a
// chat whose history already shows a message as new as its stored one is left out: a
// message reached it while its page was read, and the stored one is older and already
// linked before it.
QVector<Xmpp::Message *> storedLastMessages(const QMap<QString, Xmpp::Dialog *> &dialogs,
                                            bool skipShownNewer) {
    QVector<Xmpp::Message *> last;
    Xmpp::Messages *messages = Xmpp::messageData();
    if (!messages) return last;
    for (auto i = dialogs.cend(); i != dialogs.cbegin();) {
        --i;
        if (!i.value()) continue;
        // Chats without a dialog record, or whose last message is not found in the message
        // registry, give no entry, so the result can be shorter than the map.
        Xmpp::Message *m = messages->message(i.value()->lastMessage);
        if (!m) continue;
        if (skipShownNewer) {
            if (History *shown = App::historyLoaded(i.key())) {
                const HistoryItem *item = shown->getLastMsg();
                // Equal times count as already shown. With a stored message at 5000 ms, a history
                // ending at 5000 or 6000 is skipped, and one ending at 4000 gets the stored
                // message. A history that is not loaded or has no last message does not skip its
                // chat.
                if (item && item->date().toMSecsSinceEpoch() >= qint64(m->timestampUint()))
                    continue;
            }
        }
        last.append(m);
    }
    return last;
}

} // namespace

const AddressPageMaker &addressPageMaker() { return makerSlot(); }

// Returns the maker that was in place, so a caller can put it back later. Only columns built after
// the call use the new one, since the constructor reads the slot once.
AddressPageMaker setAddressPageMaker(AddressPageMaker maker) {
    AddressPageMaker before = std::move(makerSlot());
    makerSlot() = std::move(maker);
    return before;
}

const DialogsSearchRequests &dialogsSearchRequests() { return requestsSlot(); }

// A caller may fill in just the requests it wants to replace: each of the four left empty is taken
// from the defaults, not from the set in place before. The earlier set is returned for restoring.
DialogsSearchRequests setDialogsSearchRequests(DialogsSearchRequests requests) {
    const DialogsSearchRequests defaults = managerRequests();
    if (!requests.users) requests.users = defaults.users;
    if (!requests.groups) requests.groups = defaults.groups;
    if (!requests.channels) requests.channels = defaults.channels;
    if (!requests.bots) requests.bots = defaults.bots;
    DialogsSearchRequests before = std::move(requestsSlot());
    requestsSlot() = std::move(requests);
    return before;
}

DialogsWidget::DialogsWidget(QWidget *parent, DialogsHost *host)
    : MainDialogs(parent),
      _host(host),
      _filter(new FlatInput(this, st::dlgFilter, lang(lng_dlg_filter))),
      _cancelSearch(new IconedButton(this, st::btnCancelSearch)),
      _scroll(new ScrollArea(this, st::dlgScroll, true)),
      _inner(new DialogsInner(_scroll, host)),
      _securityOn(new ImageButton(this, icon(App::mainOrvoIcon()))),
      _securityOff(new ImageButton(this, icon(App::mainOrvoSecurityIcon()))),
      _dialogSwitch(new ImageButton(this, icon(App::switcherDialogIcon()))),
      _addressSwitch(new ImageButton(this, icon(App::switcherAddressIcon()))),
      _switcherShadow(new PlainShadow(this, st::shadowColor)),
      _a_show(animFunc(this, &DialogsWidget::animStep_show)),
      _queue(this, 0) {
    _scroll->setWidget(_inner);
    _scroll->setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    // The tests that drive the program find the two picture tabs by name.
    _dialogSwitch->setObjectName(QStringLiteral("chatsTab"));
    _addressSwitch->setObjectName(QStringLiteral("directoryTab"));
    _chooseByDragTimer.setSingleShot(true);
    connect(&_chooseByDragTimer, &QTimer::timeout, this, &DialogsWidget::onChooseByDrag);
    if (const AddressPageMaker &make = addressPageMaker()) _address = make(this);
    if (_address) _address->hide();

    connect(_inner, &DialogsInner::mustScrollTo, _scroll,
            [this](int top, int bottom) { _scroll->scrollToY(top, bottom); });
    connect(_inner, &DialogsInner::dialogMoved, this, &DialogsWidget::onDialogMoved);
    connect(_inner, &DialogsInner::searchMessages, this, &DialogsWidget::onNeedSearchMessages);
    connect(_inner, &DialogsInner::searchResultChosen, this, &DialogsWidget::onCancel);
    connect(_inner, &DialogsInner::cancelSearchInPeer, this, &DialogsWidget::onCancelSearchInPeer);
    connect(_scroll, &ScrollArea::geometryChanged, _inner, &DialogsInner::onParentGeometryChanged);
    connect(_scroll, &ScrollArea::scrolled, _inner, [this] { _inner->onUpdateSelected(); });
    connect(_scroll, &ScrollArea::scrolled, this, &DialogsWidget::onListScroll);
    connect(_filter, &FlatInput::cancelled, this, &DialogsWidget::onCancel);
    connect(_filter, &FlatInput::changed, this, [this] { onFilterUpdate(false); });
    // Connected by signal name because the host hands over a plain QObject. The names are matched
    // at run time, so renaming dialogsUpdated or onListScroll still compiles but breaks this
    // connection.
    if (QObject *source = host ? host->dialogsSignals() : nullptr)
        connect(source, SIGNAL(dialogsUpdated()), this, SLOT(onListScroll()));
    connect(_cancelSearch, &IconedButton::clicked, this, [this] { onCancelSearch(); });
    // These connections are made once, to the manager that exists while the column is built.
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::peersContactsFetched, this,
                &DialogsWidget::loadContacts);
        connect(manager, &Xmpp::XmppManager::peersGroupsFetched, this, &DialogsWidget::loadGroups);
        connect(manager, &Xmpp::XmppManager::peersUserAdded, this,
                [this](Xmpp::User *user) { queueAddedUser(user); });
        connect(manager, &Xmpp::XmppManager::peersSelfUpdated, this,
                &DialogsWidget::onPeerSelfUpdated);
        connect(manager, &Xmpp::XmppManager::publicUsersSearchReceived, this,
                &DialogsWidget::onPeersSearched);
        connect(manager, &Xmpp::XmppManager::publicGroupsSearchReceived, this,
                &DialogsWidget::onGroupsSearched);
        connect(manager, &Xmpp::XmppManager::searchChannelResult, this,
                &DialogsWidget::onSearchChannelResult);
        connect(manager, &Xmpp::XmppManager::searchBotResult, this,
                &DialogsWidget::onSearchBotResult);
    }
    _searchTimer.setSingleShot(true);
    connect(&_searchTimer, &QTimer::timeout, this, [this] { onSearchMessages(false); });
    connect(_dialogSwitch, &ImageButton::clicked, this, &DialogsWidget::switchToDialog);
    connect(_addressSwitch, &ImageButton::clicked, this, &DialogsWidget::switchToAddress);
    if (_address) {
        connect(_address, &AddressPage::choose, this, &DialogsWidget::addressChoose);
        connect(_address, &AddressPage::doubleSelect, this, &DialogsWidget::addressDoubleSelect);
    }

    // Both switch the mode through the title bar, which asks its own confirmations.
    for (ImageButton *button : {_securityOn, _securityOff}) {
        connect(button, &ImageButton::clicked, this, [] {
            if (TWindow *window = App::wnd())
                if (TitleBar *title = window->getTitle()) title->onOrvoClicked();
        });
    }
    // With any other kind of parent the cast gives null and no connection is made; the buttons
    // then follow the other callers of updateSecurityButtons.
    if (auto *screen = qobject_cast<MainScreen *>(parent))
        connect(screen, &MainScreen::securityModeChange, this,
                &DialogsWidget::updateSecurityButtons);

    _filter->move(st::dlgPaddingHor, st::dlgFilterPadding);
    _filter->setFocusPolicy(Qt::StrongFocus);
    _filter->customUpDown(true);
    _scroll->raise();
    _securityOn->raise();
    _securityOff->raise();
    updateSecurityButtons();
    _cancelSearch->hide();
    _cancelSearch->move(width() - _cancelSearch->width() - st::dlgPaddingHor, 0);
    _dialogSwitch->show();
    _addressSwitch->show();
    // Comes last because it goes through clearFilterText into onFilterUpdate, which needs the
    // children and connections set up above. The address page is still hidden here, so no slide
    // starts.
    switchToDialog();
}

DialogsWidget::~DialogsWidget() {
    // A result finishing while the members go must not reach them.
    revokeCallbacks();
    // The scroll area lets go of its content when it goes: the list is the column's. First:
    // hiding the list ends a hover of the pointer, which repaints the hovered row.
    _scroll->takeWidget();
    // At quit the histories are freed before the window: the rows must not reach back into
    // them when the list goes.
    if (App::quiting()) _inner->dialogsList().clear();
    delete _inner;
}

// ---- layout

void DialogsWidget::resizeEvent(QResizeEvent *) {
    const int w = width();
    _filter->setGeometry(st::dlgPaddingHor, st::dlgFilterPadding, w - 2 * st::dlgPaddingHor,
                         _filter->height());
    const int bottom = _filter->y() + _filter->height();
    _cancelSearch->move(w - _cancelSearch->width() - st::dlgPaddingHor, _filter->y());
    // The free width is split into three equal gaps. With a column of 300 and two tabs of 60, x is
    // 60: the left tab starts at 60, the right one at 300 - 60 - 60 = 180, and 60 is left between
    // them.
    const int x = (w - _dialogSwitch->width() - _addressSwitch->width()) / 3;
    _dialogSwitch->move(x, bottom + int((st::dialogSwitcherHeight - _dialogSwitch->height()) / 2.));
    _addressSwitch->move(w - x - _addressSwitch->width(),
                         bottom + int((st::dialogSwitcherHeight - _addressSwitch->height()) / 2.));
    _switcherShadow->setGeometry(0, bottom + st::dialogSwitcherHeight - st::lineWidth, w,
                                 st::lineWidth);
    // Plain means that nothing is being searched, so the list starts below the strip with the
    // tabs. Otherwise it moves up to just under the filter field. The address page has no list
    // state to ask, so the text of the field decides there.
    const bool plain = addressShown() ? _filter->getLastText().isEmpty()
                                      : _inner->state() == DialogsInner::ChatsState;
    placeScroll(plain ? int(st::dialogSwitcherHeight) : int(st::dlgFilterPadding));
    const QSize button = _securityOn->size();
    // Both buttons get the same corner, measured by the size of the first, because
    // updateSecurityButtons shows at most one of them.
    for (ImageButton *security : {_securityOn, _securityOff})
        security->move(w - button.width() - kSecurityMargin,
                       height() - button.height() - kSecurityMargin);
    updateListBottomSkip();
}

// At most one button is shown: _securityOff while security mode is on, _securityOn while it is
// off. Both stay hidden when the server does not support plain mode or the user's settings hide
// the switch.
void DialogsWidget::updateSecurityButtons() {
    bool on = false, off = false;
    if (Xmpp::server().dynamicFunctionInfo.supportPlainMode &&
        !Xmpp::userSettings(Xmpp::userSettingsName()).security.secModeSwitchHidden) {
        off = cSecurityMode();
        on = !off;
    }
    _securityOn->setVisible(on);
    _securityOff->setVisible(off);
    updateListBottomSkip();
}

void DialogsWidget::updateListBottomSkip() {
    // Scrolled to the end, the last row's date shows above the button in the corner.
    const bool floating = !_securityOn->isHidden() || !_securityOff->isHidden();
    // The skip is the button and its margin less the padding already left under the list by
    // placeScroll. With a button 40 high and a padding of 5 that is 40 + 10 - 5 = 45. A padding
    // larger than button and margin would make it negative, so it is cut at 0.
    const int skip = _securityOn->height() + kSecurityMargin - int(st::dlgPaddingVer);
    _inner->setBottomSkip(floating ? qMax(skip, 0) : 0);
}

// The address page gets the same geometry even while hidden, so both views always cover the same
// area after a layout. onListScroll follows because a new height or position changes which rows
// are in view.
void DialogsWidget::placeScroll(int gap) {
    const int top = _filter->y() + _filter->height() + gap;
    _scroll->setGeometry(0, top, width(), height() - top - st::dlgPaddingVer);
    onListScroll();
    if (_address) _address->setGeometry(_scroll->geometry());
}

void DialogsWidget::setSwitcherShown(bool shown) {
    _dialogSwitch->setVisible(shown);
    _addressSwitch->setVisible(shown);
    _switcherShadow->setVisible(shown);
}

// isHidden reports the explicit hide, not whether the window is on screen, so this holds before
// the column is first shown. It turns true only when the slide to the address page has finished;
// until then keys still go to the chat list. animShow hides _scroll but not _inner, so the answer
// survives that animation.
bool DialogsWidget::addressShown() const { return _inner->isHidden(); }

// ---- the chat-list load

bool DialogsWidget::dialogsLoading() const { return _loadTaskId && !_loadTask.isNull(); }

void DialogsWidget::loadDialogs(bool firstLoad) {
    LOG_I(QStringLiteral("load all dialogs: %1").arg(firstLoad ? 1 : 0));
    if (dialogsLoading()) {
        LOG_I(QStringLiteral("already in dialog loading."));
        return;
    }
    // A load the queue dropped without delivering is over: its id goes with it, so the
    // column is never stuck refusing loads.
    startLoadTask(QSharedPointer<Task>(
        new DialogLoadTask(firstLoad, resultCallback(&DialogsWidget::dialogsReceived))));
}

void DialogsWidget::startLoadTask(const QSharedPointer<Task> &task) {
    _loadTask = task;
    _loadTaskId = _queue.addTask(task);
}

// Starts at most one task per call and is called again from each result. With two pages left the
// order is page, page, then peer batches until one reports that no more follow, and only then is
// the load marked as over. Pages go first, so chats are listed before the stored contacts are
// read.
void DialogsWidget::continueLoad() {
    if (!_loadPages.isEmpty()) {
        startLoadTask(QSharedPointer<Task>(new DialogPageTask(
            _loadPages.takeFirst(), resultCallback(&DialogsWidget::dialogsPageReceived))));
        return;
    }
    if (_loadPeersLeft) {
        // A few hundred at a time, so that a message search queued meanwhile runs between.
        constexpr int kPeersAtOnce = 500;
        // This callback is not made by resultCallback, so it checks for itself that the column
        // still exists when the batch is done.
        QPointer<DialogsWidget> guard(this);
        startLoadTask(
            QSharedPointer<Task>(new StoredPeersTask(kPeersAtOnce, [guard](bool more, TaskId task) {
                if (guard) guard->storedPeersLoaded(more, task);
            })));
        return;
    }
    // The id and the task are cleared before loadContacts, which puts itself off while a load is
    // reading peers. The flag is reset in the same step, so contacts put off several times during
    // one load are listed once.
    _loadTaskId = nullptr;
    _loadTask.clear();
    if (std::exchange(_contactsAfterLoad, false)) loadContacts();
}

// A null or outdated id belongs to a load that was dropped. It must not continue the chain, or two
// chains would run side by side and share _loadPages.
void DialogsWidget::storedPeersLoaded(bool more, void *task) {
    if (!task || task != _loadTaskId) return;
    _loadPeersLeft = more;
    if (!more) LOG_I(QStringLiteral("stored contacts loaded."));
    continueLoad();
}

void DialogsWidget::dialogsPageReceived(QMap<QString, Xmpp::Dialog *> dialogs, void *task) {
    if (task && task == _loadTaskId) {
        const QVector<Xmpp::Message *> last = storedLastMessages(dialogs, true);
        // The messages of the page go in between hold and release. The unread counts come next and
        // the rows last, so the list receives the page when its histories already carry their last
        // message and count. An early return between the two calls would leave the refresh held.
        _inner->holdRefresh();
        if (Histories *all = App::histories())
            for (Xmpp::Message *m : last) all->addNewMessage(m, NewMessageLast);
        _inner->releaseRefresh();
        unreadCountsReceived(dialogs);
        _inner->dialogsReceived(dialogs);
        onListScroll();
        continueLoad();
    }
    // Reached for an outdated page too: the Dialog objects belong to this call, and they end here
    // whether the page was used or not. A pointer to one of them kept past this point would
    // dangle.
    if (DataTaskServices *services = dataTaskServices()) services->freeDialogs(dialogs);
    else qDeleteAll(dialogs);
}

void DialogsWidget::dialogsReceived(QMap<QString, Xmpp::Dialog *> dialogs, void *task) {
    LOG_I(QStringLiteral("recv dialogs from local."));
    cSetDialogsReceived(true);
    // Unlike a later page, the first result adds its last messages whatever its task id is; the id
    // decides only about counts, rows and the rest of the load. Nothing is skipped for being older
    // than what a history shows.
    const QVector<Xmpp::Message *> last = storedLastMessages(dialogs, false);
    _inner->holdRefresh();
    if (Histories *all = App::histories())
        for (Xmpp::Message *m : last) all->addNewMessage(m, NewMessageLast);
    const QString self = Xmpp::selfName();
    if (!self.isEmpty() && dialogs.contains(self)) {
        if (History *own = App::history(self)) {
            // A position whose top sixteen bits are all ones is left as it is. With any other
            // position the account's own chat is dated now. This happens only when the result
            // contains a dialog under the own name.
            if ((own->getPosInDialogs() >> 48) != 0xFFFFu)
                own->setPosInDialogsDate(QDateTime::currentDateTime(), false);
        }
    }
    _inner->releaseRefresh();
    if (task && task == _loadTaskId) {
        unreadCountsReceived(dialogs);
        _inner->dialogsReceived(dialogs);
        onListScroll();
        // A large account's other chats and contacts follow, read in the background.
        auto *load = dynamic_cast<DialogLoadTask *>(_loadTask.toStrongRef().data());
        _loadPages = load ? load->takePages() : QList<QStringList>();
        // Stored peers are read in the background only when there are more pages to read. When the
        // first result was everything, both are empty and continueLoad ends the load at once.
        _loadPeersLeft = !_loadPages.isEmpty();
        continueLoad();
    }
    if (DataTaskServices *services = dataTaskServices()) services->freeDialogs(dialogs);
    else qDeleteAll(dialogs);
}

void DialogsWidget::unreadCountsReceived(const QMap<QString, Xmpp::Dialog *> &dialogs) {
    Xmpp::Messages *messages = Xmpp::messageData();
    for (auto i = dialogs.cbegin(); i != dialogs.cend(); ++i) {
        const Xmpp::Dialog *d = i.value();
        if (!d) continue;
        History *history = App::historyLoaded(i.key());
        if (!history) continue;
        // A stored count never lowers the one in the history. If the history has 5 and storage 3,
        // the chat is skipped, read time included; with 5 or 7 in storage both are set.
        if (d->unreadCount < quint32(history->getUnreadCount())) continue;
        history->setUnreadCount(int(d->unreadCount), false);
        // Only the message's time is needed: read alone, not the whole message from storage.
        quint64 time = 0;
        // The first unread message gives the time, and the last message stands in when that one
        // has no stored time. If neither is found, the time stays 0.
        if (messages && !messages->storedTime(d->firstUnread, &time))
            messages->storedTime(d->lastMessage, &time);
        history->setBoxReadBefore(qint64(time));
    }
    // Once after the loop, since the counter covers the whole window and not a single chat.
    if (TWindow *window = App::wnd()) window->updateCounter();
}

// ---- contacts and groups

void DialogsWidget::loadContacts() {
    if (Xmpp::server().functionInfo.hasToken())
        _filter->setPlaceholder(lang(lng_dlg_except_channel_filter));
    Xmpp::Peers *peers = Xmpp::peerData();
    const QStringList names = peers->contacts();
    // Set before the listing may be put off below, so code waiting for the flag need not wait for
    // the background load. An account without contacts gets it in onContactsFetched instead.
    if (!names.isEmpty()) cSetContactsReceived(true);
    // While this column's load still reads the stored contacts in the background (ten
    // thousand at a cold start), they are listed once it is done: read here one by one on
    // the window's thread, they would hold up the sign-in's next steps, which wait for this.
    if (_loadPeersLeft && dialogsLoading()) {
        _contactsAfterLoad = true;
        return;
    }
    _contactsAfterLoad = false;
    QVector<Xmpp::Peer *> users;
    // Names without a user record are left out, so fewer peers than names may be passed on.
    for (const QString &name : names)
        if (Xmpp::User *user = peers->user(name)) users.append(user);
    onContactsFetched(users);
}

void DialogsWidget::onContactsFetched(const QVector<Xmpp::Peer *> &peers) {
    LOG_I(QStringLiteral("all contact peers fetched: %1").arg(peers.size()));
    // The rows are in place before the signal goes out, so its receivers can already find them.
    // The flag is set for an empty list as well: it says that the answer has come, not that there
    // are contacts.
    _inner->multiPeersReceived(peers);
    emit contactsReceived();
    cSetContactsReceived(true);
}

void DialogsWidget::loadGroups() {
    Xmpp::Peers *peers = Xmpp::peerData();
    const QStringList names = peers->joinedGroups();
    if (!names.isEmpty()) cSetGroupsReceived(true);
    QVector<Xmpp::Peer *> groups;
    for (const QString &name : names)
        if (Xmpp::Group *group = peers->group(name)) groups.append(group);
    onGroupsFetched(groups);
}

void DialogsWidget::onGroupsFetched(const QVector<Xmpp::Peer *> &peers) {
    LOG_I(QStringLiteral("all group peers fetched: %1").arg(peers.size()));
    _inner->multiPeersReceived(peers);
    emit groupsReceived();
    cSetGroupsReceived(true);
}

void DialogsWidget::queueAddedUser(Xmpp::User *user) {
    // An account's friends arrive one by one, ten thousand at a first sign-in: they are
    // listed together once the event loop comes round, each list sorted once.
    if (!user) return;
    _addedUsers.append(user->name());
    // Only the first name of a batch posts the call. Three users arriving in a row make the list
    // 1, 2 and 3 long, and one call lists all three. Names are kept instead of pointers and looked
    // up again when the call runs.
    if (_addedUsers.size() > 1) return;
    QPointer<DialogsWidget> guard(this);
    QMetaObject::invokeMethod(
        this,
        [guard] {
            if (guard) guard->listAddedUsers();
        },
        Qt::QueuedConnection);
}

void DialogsWidget::listAddedUsers() {
    // The list is emptied before anything else, so a user added while this batch is being listed
    // is the first of a new batch and posts its own call.
    const QStringList names = std::exchange(_addedUsers, QStringList());
    Xmpp::Peers *peers = Xmpp::peerData();
    QVector<Xmpp::Peer *> contacts;
    QSet<QString> seen;
    for (const QString &name : names) {
        // A user announced twice is listed once, and one who is no longer a contact by now is not
        // listed at all.
        if (seen.contains(name) || !peers->isContact(name)) continue;
        seen.insert(name);
        if (Xmpp::User *user = peers->user(name)) contacts.append(user);
    }
    if (contacts.isEmpty()) return;
    _inner->multiPeersReceived(contacts);
    emit contactsReceived();
}

// Anything that is not a user goes to the list unconditionally, while a user must be a contact.
// Updates of strangers, such as people found by a search, therefore add no row.
void DialogsWidget::onPeerUpdated(Xmpp::Peer *peer) {
    if (!peer) return;
    if (!peer->isUser()) {
        _inner->peerReceived(peer);
        emit groupsReceived();
    } else if (Xmpp::peerData()->isContact(peer->name())) {
        _inner->peerReceived(peer);
        emit contactsReceived();
    }
}

void DialogsWidget::onPeerSelfUpdated() {
    if (!publicSwitchOn()) switchToDialog();
    updateSecurityButtons();
    update();
}

// ---- relays

void DialogsWidget::createDialog(History *history) { _inner->createDialog(history); }
void DialogsWidget::dlgUpdated(DialogRow *row) { _inner->dlgUpdated(row); }
void DialogsWidget::dlgUpdatedByUid(History *history, const QString &uid) {
    _inner->dlgUpdatedByUid(history, uid);
}
void DialogsWidget::itemRemoved(HistoryItem *item) { _inner->itemRemoved(item); }
void DialogsWidget::itemReplaced(HistoryItem *oldItem, HistoryItem *newItem) {
    _inner->itemReplaced(oldItem, newItem);
}
void DialogsWidget::previewsChanged() { _inner->previewsChanged(); }
void DialogsWidget::scrollToPeer(const QString &peerName, const QString &msgUid) {
    _inner->scrollToPeer(peerName, msgUid);
}

void DialogsWidget::peerBefore(const Xmpp::Peer *inPeer, const QString &inMsgUid,
                               Xmpp::Peer *&outPeer, QString &outMsgUid) const {
    // The address book has no order of chats: no neighbour, and the caller sees none.
    outPeer = nullptr;
    outMsgUid.clear();
    if (!addressShown()) _inner->peerBefore(inPeer, inMsgUid, outPeer, outMsgUid);
}

void DialogsWidget::peerAfter(const Xmpp::Peer *inPeer, const QString &inMsgUid,
                              Xmpp::Peer *&outPeer, QString &outMsgUid) const {
    outPeer = nullptr;
    outMsgUid.clear();
    if (!addressShown()) _inner->peerAfter(inPeer, inMsgUid, outPeer, outMsgUid);
}

DialogsIndexed &DialogsWidget::contactsList() { return _inner->contactsList(); }
DialogsIndexed &DialogsWidget::groupsList() { return _inner->groupsList(); }
DialogsIndexed &DialogsWidget::dialogsList() { return _inner->dialogsList(); }

void DialogsWidget::clearFilterText() {
    _filter->setText(QString());
    _filter->updatePlaceholder();
    // Run directly, so callers such as removeDialog continue with the update for the emptied field
    // already done.
    onFilterUpdate(false);
}

void DialogsWidget::removeDialog(Xmpp::Peer *peer) {
    clearFilterText();
    _inner->removeDialog(peer);
}

void DialogsWidget::removePeer(Xmpp::Peer *peer) {
    clearFilterText();
    _inner->removePeer(peer);
}

// The contacts come first: with no load running they are listed at once. If a load is still
// reading peers, loadContacts puts itself off until its end and loadDialogs starts no second one.
void DialogsWidget::reloadLists() {
    loadContacts();
    loadGroups();
    loadDialogs(false);
}

bool DialogsWidget::addNewContact(const QString &userName, bool scrollTo) {
    clearFilterText();
    const int position = _inner->addNewContact(Xmpp::peerData()->user(userName), true);
    // False does not always mean failure: without scrollTo the contact is added and false is
    // returned all the same. A position of at least kNoChatRow but below 0 counts as success with
    // no place to scroll to.
    if (position < DialogsInner::kNoChatRow || !scrollTo) return false;
    _inner->refresh(false);
    if (position >= 0) _scroll->scrollToY(position);
    return true;
}

void DialogsWidget::dialogsToUp() {
    if (_filter->getLastText().trimmed().isEmpty()) _scroll->scrollToY(0);
}

void DialogsWidget::destroyData() {
    onCancelSearch();
    // A load still reading in the background stops here, before the registries it fills
    // are emptied; stopping waits for the page being read.
    if (dialogsLoading() || !_loadPages.isEmpty()) _queue.stop();
    _loadPages.clear();
    _loadPeersLeft = false;
    _contactsAfterLoad = false;
    // With the id cleared, a page or peer batch still on its way no longer matches, and cannot
    // refill the lists emptied below.
    _loadTaskId = nullptr;
    _loadTask.clear();
    _inner->destroyData();
}

void DialogsWidget::activate() { _inner->activate(); }

// ---- mode switch

QString DialogsWidget::filterPlaceholder() const {
    return lang(Xmpp::server().functionInfo.hasToken() ? lng_dlg_except_channel_filter
                                                       : lng_dlg_filter);
}

void DialogsWidget::switchToDialog() {
    _dialogSwitch->setImage(icon(App::switcherDialogSelectIcon()));
    _addressSwitch->setImage(icon(App::switcherAddressIcon()));
    _scroll->show();
    _inner->show();
    clearFilterText();
    _filter->setPlaceholder(filterPlaceholder());
    if (_address) {
        if (!_address->isHidden()) {
            // The page moves right by the width of the list, from x 0 to 300 in a column 300 wide,
            // and uncovers the list, which was shown above before the slide began. The animation
            // belongs to the page and deletes itself when it stops.
            auto *slide = new QPropertyAnimation(_address, "leftPos", _address);
            slide->setDuration(kSwitchSlideMs);
            slide->setStartValue(_scroll->x());
            slide->setEndValue(_scroll->x() + _scroll->width());
            AddressPage *address = _address;
            connect(slide, &QPropertyAnimation::finished, address, [this, address] {
                if (!_inner->isHidden()) address->hide();
            });
            slide->start(QAbstractAnimation::DeleteWhenStopped);
        }
        _address->readyToHide();
        _address->clearFilterResult();
    }
    update();
}

void DialogsWidget::switchToAddress() {
    // With the public switch off nothing in the column changes: only the information box appears,
    // and the tab pictures stay as they are.
    if (!publicSwitchOn()) {
        if (TWindow *window = App::wnd())
            window->showLayer(new InformBox(lang(lng_discovery_about)));
        return;
    }
    if (!_address) {
        LOG_I(QStringLiteral("no address book to switch to."));
        return;
    }
    _dialogSwitch->setImage(icon(App::switcherDialogIcon()));
    _addressSwitch->setImage(icon(App::switcherAddressSelectIcon()));
    _filter->setText(QString());
    _filter->updatePlaceholder();
    _filter->setPlaceholder(lang(lng_public_user_filter));
    _address->setGeometry(_scroll->geometry());
    _address->raise();
    _address->show();
    auto *slide = new QPropertyAnimation(_address, "leftPos", _address);
    slide->setDuration(kSwitchSlideMs);
    slide->setStartValue(_scroll->x() + _scroll->width());
    slide->setEndValue(_scroll->x());
    AddressPage *address = _address;
    connect(slide, &QPropertyAnimation::finished, address, [this, address] {
        if (address->isHidden()) return;
        address->readyToShow();
        // Hidden only at the end, so the list stays visible beside the page while it slides in.
        // Hiding _inner is also what makes addressShown true.
        _scroll->hide();
        _inner->hide();
    });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    update();
}

void DialogsWidget::addressChoose(QString name) {
    if (name.isEmpty()) return;
    Xmpp::Peer *peer = Xmpp::peerData()->peer(name);
    if (!peer) return;
    // While the host is selecting a peer, a contact is offered to that selection. Someone who is
    // not a contact gets the profile even then.
    if (_host && _host->selectingPeer(false) && Xmpp::peerData()->isContact(name)) {
        emit offerPeer(name);
    } else if (_host) {
        _host->showPeerProfile(peer, false, -1, false);
    }
}

void DialogsWidget::addressDoubleSelect(QString name) {
    if (name.isEmpty() || !Xmpp::peerData()->peer(name)) return;
    if (Xmpp::peerData()->isContact(name)) {
        if (_host) _host->choosePeer(name, QString());
    } else if (Xmpp::server().dynamicFunctionInfo.autoAddFriend) {
        emit notifyProfileToSendMessage();
    } else {
        // Someone who is neither a contact nor added automatically cannot be written to from here,
        // so the address page and the typed search stay as they were.
        return;
    }
    onCancelSearch();
    switchToDialog();
}

// ---- keys and painting

void DialogsWidget::keyPressEvent(QKeyEvent *e) {
    // Ignored keys travel on to the parent widget. The address page takes no row keys from the
    // column, and Escape is left to others in both views.
    if (addressShown() || e->key() == Qt::Key_Escape) {
        e->ignore();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // True means that a selected row was opened. Otherwise the first row is selected and
        // opened, but only when the rows are final: filtered rows also need results and a
        // completed search.
        if (_inner->choosePeer()) return;
        const DialogsInner::State state = _inner->state();
        if (state == DialogsInner::ChatsState || state == DialogsInner::FoundState ||
            (state == DialogsInner::FilterState && _inner->hasFilteredResults() && searchFull())) {
            _inner->selectSkip(1);
            _inner->choosePeer();
        } else {
            // The rows of what is typed are not all there yet: the search runs now, and its
            // answer opens the first of them.
            onSearchMessages(false);
            // Remembered only if the search really started a task. The query itself is kept and
            // not a mere flag, so an answer can be told apart from that of another text.
            if (_searchTaskId) _chooseWhenFound = _searchQuery;
        }
        return;
    }
    case Qt::Key_Down:
    case Qt::Key_Up:
        // The mouse gives up the selection before it moves, so the keys continue from the list's
        // own selected row.
        _inner->setMouseSel(false, false);
        _inner->selectSkip(e->key() == Qt::Key_Down ? 1 : -1);
        return;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        _inner->setMouseSel(false, false);
        _inner->selectSkipPage(_scroll->height(), e->key() == Qt::Key_PageDown ? 1 : -1);
        return;
    default: e->ignore();
    }
}

void DialogsWidget::paintEvent(QPaintEvent *e) {
    if (TWindow *window = App::wnd())
        if (window->contentOverlapped(this, e)) return;
    QPainter p(this);
    const QRect r = e->rect();
    if (r != rect()) p.setClipRect(r);
    if (_a_show.animating()) {
        const int under = _underPos.current(), over = _overPos.current();
        const int h = height();
        const double strength = _shadowStrength.current();
        const double retina = cRetinaFactor();
        if (over > 0) {
            // The old picture is cut to the part left of the new one. In a column 300 wide with
            // under at -45 and over at 150, points 45 to 195 of the picture fill 0 to 150. The
            // source rectangle is in device pixels, so a factor of 2 makes that 90 to 390.
            p.drawPixmap(QRect(0, 0, over, h), _cacheUnder,
                         QRect(int(-under * retina), 0, int(over * retina), int(h * retina)));
            p.setOpacity(strength * st::slideFadeOut);
            p.fillRect(0, 0, over, h, st::black->brush);
            p.setOpacity(1);
        }
        p.drawPixmap(over, 0, _cacheOver);
        p.setOpacity(strength);
        const int sw = st::slideShadow.pxWidth();
        p.drawPixmap(QRect(over - sw, 0, sw, h), App::sprite(), st::slideShadow);
        return;
    }
    QWidget *shown = !_scroll->isHidden()                  ? static_cast<QWidget *>(_scroll)
                     : (_address && !_address->isHidden()) ? static_cast<QWidget *>(_address)
                                                           : nullptr;
    if (!shown) {
        p.fillRect(r, st::white->brush);
        return;
    }
    const QRect above(0, 0, width(), shown->y());
    if (above.intersects(r)) p.fillRect(above.intersected(r), st::white->brush);
    // A list shorter than its scroll area leaves a blank strip, which is filled here. With the
    // area at y 80 and 500 high but only 200 of rows, white starts at 280.
    const int bottomTop = shown->y() + (shown == _scroll ? qMin(_scroll->height(), _inner->height())
                                                         : shown->height());
    const QRect below(0, bottomTop, width(), height() - bottomTop);
    if (below.intersects(r)) p.fillRect(below.intersected(r), st::white->brush);
}

// ---- the slide in

void DialogsWidget::animShow(const QPixmap &bgAnimCache) {
    _cacheOver = bgAnimCache;
    _a_show.stop();
    // The order matters: the animation is stopped first, because paintEvent would otherwise draw a
    // frame of the slide into the grab, and the children are hidden only afterwards, so that the
    // picture contains them.
    _cacheUnder = myGrab(this);
    _scroll->hide();
    _filter->hide();
    _cancelSearch->hide();
    _underPos = anim::ivalue(-int(std::floor(st::slideShift * width())), 0);
    _overPos = anim::ivalue(0, width());
    _shadowStrength = anim::fvalue(1, 0);
    _a_show.start();
    show();
}

bool DialogsWidget::animStep_show(double ms) {
    const double dt = ms / st::slideDuration;
    bool running = true;
    // Progress is the elapsed time over the duration: 50 ms of 200 gives 0.25. From 1 on the
    // values jump to their ends and the pictures are released. As the animation is already
    // stopped, the update below paints the column the normal way.
    if (dt >= 1) {
        _a_show.stop();
        running = false;
        _underPos.finish();
        _overPos.finish();
        _shadowStrength.finish();
        _cacheUnder = _cacheOver = QPixmap();
        _scroll->show();
        _filter->show();
        onFilterUpdate(true);
        activate();
    } else {
        _underPos.update(dt, st::slideFunction);
        _overPos.update(dt, st::slideFunction);
        _shadowStrength.update(dt, st::slideFunction);
    }
    update();
    return running;
}
