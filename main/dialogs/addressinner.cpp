#include "main/dialogs/addressinner.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/types.h"
#include "lang/lang.h"
#include "protocol/XmppResultHandler.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/flatbutton.h"

#include <QPaintEvent>

namespace {

// Clicks closer than this to the last double click are its tail, not a new choice.
constexpr qint64 kDoubleClickGuardMs = 300;

// A search asks for every match at once.
constexpr quint64 kSearchCount = 1000;

const AddressInner::Key kRoot(0, QString());

AddressInner::Key departmentKey(quint64 id) { return AddressInner::Key(id, QString()); }
AddressInner::Key personKey(const QString &name) { return AddressInner::Key(0, name); }

} // namespace

// The status line ("Searching...", "Loading", "No result", "Finished") over the list, right
// below its last row, so it shows also while rows are present.
class AddressStatus : public TWidget {
public:
    explicit AddressStatus(QWidget *parent) : TWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setText(const QString &text) {
        if (text == _text) return;
        _text = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        Painter p(this);
        p.fillRect(rect(), st::white->brush);
        p.setFont(st::noContactsFont);
        p.setPen(st::noContactsColor);
        p.drawText(rect(), Qt::AlignCenter, _text);
    }

private:
    QString _text;
};

AddressInner::AddressInner(QWidget *parent)
    : AddressPage(parent),
      _list(new ListView(this, this, this)),
      _spreadAll(
          new LinkButton(this, lang(lng_department_contacts_header_spread), st::boxInnerLink)),
      _foldAll(new LinkButton(this, lang(lng_department_contacts_header_fold), st::boxInnerLink)),
      _refresh(
          new LinkButton(this, lang(lng_department_contacts_header_refresh), st::boxInnerLink)),
      _shadow(new PlainShadow(this, st::shadowColor)),
      _status(new AddressStatus(this)) {
    _lastDoubleClick = qint64(getms(false));
    // While the search results are listed the list is rebuilt on the way back.
    _show.setListView(_list, [this] { return !searchMode(); });
    _show.setPeerLookup([this](const QString &name) { return ownPeer(name); });

    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::queryDepartmentPublicUserResult, this,
                &AddressInner::onQueryDepartmentPublicUserResult);
        connect(manager, &Xmpp::XmppManager::publicUserQueryReceived, this,
                &AddressInner::onPublicPeerQueryReceived);
        connect(manager, &Xmpp::XmppManager::publicUsersSearchReceived, this,
                &AddressInner::onPublicUsersSearchReceived);
        connect(manager, &Xmpp::XmppManager::directoryQueryFailed, this,
                &AddressInner::onDirectoryQueryFailed);
    }
    _autoSearch.setSingleShot(true);
    _autoSearch.setInterval(_autoSearchInterval);
    connect(&_autoSearch, &QTimer::timeout, this, &AddressInner::onAutoSearchPeer);
    connect(_refresh, &LinkButton::clicked, this, &AddressInner::onRefresh);
    if (TWindow *window = App::wnd()) {
        connect(window, &TWindow::imageLoaded, this, [this] {
            update();
            _list->update();
        });
    }
    _spreadAll->hide();
    _foldAll->hide();
    _refresh->hide();
}

AddressInner::~AddressInner() {
    qDeleteAll(_searchNodes);
    qDeleteAll(_peers);
}

AddressInner::Key AddressInner::tipsKey(quint64 departmentId) {
    return OrganizationShowList::tipsKey(departmentId);
}

void AddressInner::keepPeer(Xmpp::Peer *peer) {
    if (!peer || peer->name().isEmpty() || _peers.contains(peer->name())) return;
    if (Xmpp::User *user = peer->asUser()) {
        auto *copy = new Xmpp::User(user->name());
        copy->setAutoSave(false);
        copy->parse(user);
        _peers.insert(copy->name(), copy);
    } else if (Xmpp::Group *group = peer->asGroup()) {
        auto *copy = new Xmpp::Group(group->name());
        copy->setAutoSave(false);
        copy->parse(group);
        copy->setMemberCount(group->memberCount());
        _peers.insert(copy->name(), copy);
    }
}

int AddressInner::headerHeight() const { return searchMode() ? 0 : int(st::dialogSwitcherHeight); }

int AddressInner::rowCount() const {
    return searchMode() ? _searchResults.size() : _show.shownCount();
}

OrganizationInnerNode *AddressInner::rowNode(int index) const {
    if (index < 0 || index >= rowCount()) return nullptr;
    return searchMode() ? _searchNodes.value(_searchResults.at(index)) : _show.shownNode(index);
}

// ---- loading ----

void AddressInner::readyToShow() {
    if (!_rootLoad) return;
    _spreadAll->hide();
    _foldAll->hide();
    if (!searchMode()) _refresh->show();
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!_departmentsRequestId.isEmpty()) return; // the first page follows its answer
    // Nothing else may have asked for the departments yet: without them the tree would hold
    // nobody who belongs to one.
    if (!_departmentsAsked && manager &&
        DepartmentManager::shareInstance()->departments().isEmpty()) {
        _departmentsAsked = true;
        _departmentsRequestId = manager->queryDepartmentPublicUser(0, 0, 1, QString());
        if (!_departmentsRequestId.isEmpty()) {
            updateStatus();
            return;
        }
    }
    _rootRequestId = manager ? manager->queryPublicUser(0, _pageSize, QString()) : QString();
    if (!_rootRequestId.isEmpty()) {
        _rootLoad = false;
        _rootReceived = 0;
        _show.requests().insert(0, _rootRequestId);
    }
    updateStatus();
}

void AddressInner::onPublicPeerQueryReceived(QString id, QVector<Xmpp::Peer *> *peers,
                                             quint64 total, QString filter) {
    if (!peers) return;
    if (filter.isEmpty()) {
        QVector<Xmpp::User *> users;
        for (Xmpp::Peer *peer : *peers) {
            if (peer && peer->isUser()) users.append(peer->asUser());
        }
        onQueryDepartmentPublicUserResult(true, 0, users, total, filter, id);
    } else {
        onPublicPeerSearchReceived(id, Xmpp::XmppResultSuccess, *peers);
    }
}

void AddressInner::onQueryDepartmentPublicUserResult(bool flag, quint64 departmentid,
                                                     const QVector<Xmpp::User *> &users, quint64,
                                                     QString, QString info) {
    if (!_departmentsRequestId.isEmpty() && info == _departmentsRequestId) {
        departmentsAnswered();
        return;
    }
    const auto pending = _show.requests().constFind(departmentid);
    if (pending == _show.requests().cend() || pending.value() != info) return;
    _show.requests().remove(departmentid);
    if (!flag) {
        failed(departmentid, info);
        return;
    }
    if (info == _rootRequestId) {
        init();
        _rootRequestId.clear();
    }
    DepartmentManager *departments = DepartmentManager::shareInstance();
    for (Xmpp::User *user : users) {
        if (!user || user->name().isEmpty()) continue;
        const QString name = user->name();
        keepPeer(user);
        if (Xmpp::User *own = _peers.value(name) ? _peers.value(name)->asUser() : nullptr)
            own->setDepartment(departments->departmentNameByID(own->departmentID()));
        if (_show.contains(personKey(name))) continue;
        auto *node =
            new OrganizationInnerPeer(name, [this](const QString &n) { return ownPeer(n); });
        if (!_show.addNewUser(node)) delete node;
    }
    if (departmentid == 0) _rootReceived += users.size();

    if (OrganizationInnerOrgnization *dep = department(departmentid)) {
        const bool more = quint32(users.size()) >= _pageSize;
        dep->setHasCloudMember(more);
        // A page that answers "Load more" always ends its "Loading" row, also when the
        // department's loaded count stays below a page (people placed elsewhere).
        const bool hadTips = _show.contains(tipsKey(departmentid));
        if (more || loadedCount(departmentid) >= int(_pageSize) || hadTips) {
            _show.addTips(new OrganizationInnerTips(
                departmentid, more ? lang(lng_public_load_more) : lang(lng_public_load_finished)));
        }
    }
    updateStatus();
}

void AddressInner::departmentsAnswered() {
    // A refused or lost list leaves the directory as it was: the people come all the same.
    _departmentsRequestId.clear();
    readyToShow();
}

void AddressInner::onDirectoryQueryFailed(QString id) {
    if (id.isEmpty()) return;
    if (id == _departmentsRequestId) {
        departmentsAnswered();
        return;
    }
    if (id == _searchRequestId) {
        // The search is over without results: the band reads "No result".
        _searchRequestId.clear();
        updateStatus();
        return;
    }
    for (auto it = _show.requests().cbegin(); it != _show.requests().cend(); ++it) {
        if (it.value() == id) {
            const quint64 departmentId = it.key();
            _show.requests().remove(departmentId);
            failed(departmentId, id);
            return;
        }
    }
}

void AddressInner::failed(quint64 departmentId, const QString &id) {
    LOG_W(QStringLiteral("query dialog address failed! %1, %2").arg(departmentId).arg(id));
    if (!id.isEmpty() && id == _rootRequestId) {
        // The next slide-in or Refresh asks again; asking at once would repeat a refused
        // request as fast as the server refuses it.
        _rootRequestId.clear();
        _rootLoad = true;
    } else {
        endWait(departmentId);
    }
    updateStatus();
}

void AddressInner::endWait(quint64 departmentId) {
    OrganizationInnerOrgnization *dep = department(departmentId);
    if (!dep) return;
    dep->setHasCloudMember(true);
    // A "Loading" row goes back to "Load more"; a first page is asked again on the next spread.
    if (_show.contains(tipsKey(departmentId)))
        _show.addTips(new OrganizationInnerTips(departmentId, lang(lng_public_load_more)));
}

int AddressInner::loadedCount(quint64 departmentId) const {
    if (departmentId == 0) return _rootReceived;
    OrganizationInnerOrgnization *dep = department(departmentId);
    return dep ? dep->loadedUserCount() : 0;
}

void AddressInner::init() {
    const QVector<DepartmentInfo> all = DepartmentManager::shareInstance()->departments();
    for (const DepartmentInfo &info : all) {
        if (_show.contains(departmentKey(info.id))) continue;
        auto *node =
            new OrganizationInnerOrgnization(info.parentId, info.id, info.name, info.memberCount);
        if (!_show.addNewOrganization(node)) delete node;
    }
    _show.showTopLevel();
    if (!searchMode()) _list->init();
    _list->move(0, int(st::dialogSwitcherHeight));
}

// ---- fold and spread ----

void AddressInner::toggleDepartment(quint64 id) {
    if (_show.toggle(id)) updateStatus();
}

void AddressInner::execSpreadChildren(quint64 id) {
    for (const Key &child : _show.tree().children(departmentKey(id))) {
        OrganizationInnerOrgnization *sub =
            child.second.isEmpty() && child.first ? department(child.first) : nullptr;
        if (!sub) continue;
        if (!sub->isSpread()) {
            _show.spreadNodeByID(child.first);
            sub->setIsSpread(true);
        }
        execSpreadChildren(child.first);
    }
}

void AddressInner::onSpreadAll() {
    _spreadAll->hide();
    _foldAll->hide();
    execSpreadChildren(0);
    updateStatus();
}

void AddressInner::onFoldAll() {
    _spreadAll->hide();
    _foldAll->hide();
    for (const Key &child : _show.tree().children(kRoot)) {
        OrganizationInnerOrgnization *sub =
            child.second.isEmpty() && child.first ? department(child.first) : nullptr;
        if (sub && sub->isSpread()) {
            _show.gatherNodeByID(child.first);
            sub->setIsSpread(false);
        }
    }
    updateStatus();
}

void AddressInner::loadMore(quint64 departmentId) {
    OrganizationInnerOrgnization *dep = department(departmentId);
    if (!dep || !dep->hasCloudMember() || _show.requests().contains(departmentId)) return;
    dep->setHasCloudMember(false);
    const quint64 start = quint64(loadedCount(departmentId));
    Xmpp::XmppManager *manager = Xmpp::manager();
    QString request;
    if (manager) {
        request = departmentId == 0 ? manager->queryPublicUser(start, _pageSize, QString())
                                    : manager->queryDepartmentPublicUser(departmentId, start,
                                                                         _pageSize, QString());
    }
    if (request.isEmpty()) {
        dep->setHasCloudMember(true); // not sent: "Load more" stays
        return;
    }
    _show.requests().insert(departmentId, request);
    _show.addTips(new OrganizationInnerTips(departmentId, lang(lng_public_load_excute)));
    updateStatus();
}

// ---- search ----

void AddressInner::clearFilterResult() {
    _searchRequestId.clear();
    _searchResults.clear();
    if (searchMode()) _list->init();
    _list->update();
    updateStatus();
}

void AddressInner::updateFilter(const QString &text) {
    if (text == _filter) return;
    const bool wasEmpty = _filter.isEmpty();
    _filter = text;
    if (wasEmpty && !text.isEmpty()) clearFilterResult();
    if (!text.isEmpty()) {
        _autoSearch.start(_autoSearchInterval);
    } else {
        _autoSearch.stop();
        _list->init();
    }
    if (wasEmpty != text.isEmpty()) layoutHeader();
    updateStatus();
    update();
}

void AddressInner::onAutoSearchPeer() {
    _autoSearch.stop(); // also when asked directly: the search starts now
    clearFilterResult();
    if (_filter.isEmpty()) return;
    Xmpp::XmppManager *manager = Xmpp::manager();
    _searchRequestId = manager ? manager->queryPublicUser(0, kSearchCount, _filter) : QString();
    updateStatus();
    update();
}

void AddressInner::onPublicUsersSearchReceived(QString id, Xmpp::XmppResult result,
                                               QVector<QSharedPointer<Xmpp::Peer>> peers) {
    if (id.isEmpty() || id != _searchRequestId) return;
    QVector<Xmpp::Peer *> raw;
    for (const auto &peer : peers) raw.append(peer.data());
    onPublicPeerSearchReceived(id, result, raw);
}

void AddressInner::onPublicPeerSearchReceived(QString id, Xmpp::XmppResult result,
                                              QVector<Xmpp::Peer *> peers) {
    if (id.isEmpty() || id != _searchRequestId) return;
    _searchRequestId.clear();
    if (result != Xmpp::XmppResultSuccess) {
        updateStatus();
        return;
    }
    const QStringList previous = _searchResults;
    _searchResults.clear();
    for (Xmpp::Peer *peer : peers) {
        if (!peer || peer->name().isEmpty() || _searchResults.contains(peer->name())) continue;
        const QString name = peer->name();
        keepPeer(peer);
        Xmpp::Peer *own = ownPeer(name);
        if (!own) continue;
        if (!_searchNodes.contains(name)) {
            if (own->isUser()) {
                _searchNodes.insert(name, new OrganizationInnerPeer(name, [this](const QString &n) {
                                        return ownPeer(n);
                                    }));
            } else {
                _searchNodes.insert(name,
                                    new OrganizationInnerGroup(name, [this](const QString &n) {
                                        Xmpp::Peer *p = ownPeer(n);
                                        return p ? p->asGroup() : nullptr;
                                    }));
            }
        }
        _searchResults.append(name);
    }
    // What the new results dropped is freed, unless the tree shows it.
    for (const QString &name : previous) {
        if (_searchResults.contains(name)) continue;
        delete _searchNodes.take(name);
        if (!_show.contains(personKey(name))) delete _peers.take(name);
    }
    if (searchMode()) _list->init();
    updateStatus();
}

// ---- refresh ----

void AddressInner::onRefresh() {
    _spreadAll->hide();
    _foldAll->hide();
    _show.clear();
    qDeleteAll(_searchNodes);
    _searchNodes.clear();
    qDeleteAll(_peers);
    _peers.clear();
    _rootRequestId.clear();
    _departmentsRequestId.clear();
    _departmentsAsked = false;
    _rootReceived = 0;
    _chosenPeerName.clear();
    _rootLoad = true;
    _searchResults.clear();
    _filter.clear();
    _searchRequestId.clear();
    _autoSearch.stop();
    _list->init();
    _list->update();
    layoutHeader();
    readyToShow();
}

// ---- painting and the list ----

QString AddressInner::statusText() const {
    if (searchMode()) {
        if (!_searchResults.isEmpty()) return QString();
        return (!_searchRequestId.isEmpty() || _autoSearch.isActive())
                   ? lang(lng_public_load_excute)
                   : lang(lng_public_load_empty);
    }
    if (!_rootRequestId.isEmpty() || !_departmentsRequestId.isEmpty() ||
        !_show.requests().isEmpty())
        return lang(lng_channel_filtering);
    if (_show.shownCount() <= 1) return lang(lng_public_load_finished);
    return QString();
}

void AddressInner::updateStatus() {
    const QString text = statusText();
    _status->setText(text);
    const int top = headerHeight();
    const int band = int(st::noContactsHeight);
    const int rowsHeight = rowCount() * int(st::publicPeerBoxPeerHeight);
    const int y = top + qMax(0, qMin(rowsHeight, height() - top - band));
    _status->setGeometry(0, y, width(), band);
    _status->setVisible(!text.isEmpty());
    _status->raise();
}

void AddressInner::paintEvent(QPaintEvent *e) {
    Painter p(this);
    p.fillRect(e->rect(), st::white->brush);
}

void AddressInner::layoutHeader() {
    const int w = width();
    if (searchMode()) {
        for (LinkButton *link : {_spreadAll, _foldAll, _refresh}) {
            if (link->isVisible()) link->hide();
        }
    } else {
        const int left = int(st::publicPeerBoxPeerMarginLeft);
        const int switcher = int(st::dialogSwitcherHeight);
        _spreadAll->move(left, (switcher - _spreadAll->height()) / 2);
        _foldAll->move(left, (switcher - _foldAll->height()) / 2);
        _refresh->move(w - left - _refresh->width(), (switcher - _refresh->height()) / 2);
        // Back from the search the loaded directory keeps its Refresh.
        if (!_rootLoad || !_rootRequestId.isEmpty()) _refresh->show();
    }
    const int header = headerHeight();
    const int line = int(st::lineWidth);
    _shadow->setGeometry(0, header - line, w, line);
    _shadow->setVisible(header > 0);
    _list->setGeometry(0, header, w, qMax(0, height() - header));
    updateStatus();
}

void AddressInner::resizeEvent(QResizeEvent *) { layoutHeader(); }

int AddressInner::listViewCount(ListView *) { return rowCount(); }

void AddressInner::refreashDimensionByWidth(ListView *list, int index, int) {
    if (ListViewRow *row = list->rowByIndex(index))
        row->setHeight(int(st::publicPeerBoxPeerHeight));
}

void AddressInner::paintItem(Painter &p, ListView *list, int index, int paintType) {
    ListViewRow *row = list->rowByIndex(index);
    if (!row) return;
    const QPoint mouse = list->mousePos();
    OrganizationInnerNode *node = rowNode(index);
    if (!node) return;
    const bool hovered = (paintType & PaintHover) != 0;
    const QRect fill(0, 1, row->width(), row->height() - 1);
    if (hovered && node->showHover()) p.fillRect(fill, st::dlgHoverBG->brush);
    bool selected = false;
    switch (node->nodeType()) {
    case OrganizationInnerNode::Person:
        selected = static_cast<OrganizationInnerPeer *>(node)->peerName() == _chosenPeerName;
        break;
    case OrganizationInnerNode::GroupKind:
        selected = static_cast<OrganizationInnerGroup *>(node)->groupName() == _chosenPeerName;
        break;
    case OrganizationInnerNode::Tips: {
        OrganizationInnerOrgnization *dep =
            department(static_cast<OrganizationInnerTips *>(node)->organizationID());
        if (!dep) return;
        if (hovered && dep->hasCloudMember()) p.fillRect(fill, st::contactsBgOver->brush);
        p.setFont(st::noContactsFont);
        p.setPen(st::noContactsColor);
        break;
    }
    default: break;
    }
    p.save();
    const int left = int(st::publicPeerBoxPeerMarginLeft) +
                     int(st::publicPeerBoxPeerDeepSkip) * qMax(0, node->deep());
    node->paint(p, left, mouse, row, selected, st::dlgActBG->color, searchMode());
    p.restore();
}

void AddressInner::decorateCursorByItemIndex(ListView *, int index, MouseEventType,
                                             Qt::CursorShape &cursor) {
    OrganizationInnerNode *node = rowNode(index);
    if (!node) return;
    if (searchMode()) {
        cursor = Qt::PointingHandCursor;
        return;
    }
    switch (node->nodeType()) {
    case OrganizationInnerNode::Department:
    case OrganizationInnerNode::Person: cursor = Qt::PointingHandCursor; break;
    case OrganizationInnerNode::Tips: {
        OrganizationInnerOrgnization *dep =
            department(static_cast<OrganizationInnerTips *>(node)->organizationID());
        if (dep && dep->hasCloudMember()) cursor = Qt::PointingHandCursor;
        break;
    }
    default: break;
    }
}

Xmpp::Peer *AddressInner::resolveClicked(const QString &name, const char *groupWarning) {
    Xmpp::Peer *own = ownPeer(name);
    Xmpp::Peer *peer = Xmpp::peerData()->peer(name);
    if (!peer && own) {
        // Registered without announcement so the column finds it by name.
        if (Xmpp::User *user = own->asUser()) {
            peer = Xmpp::peerData()->addUser(user, false);
        } else if (Xmpp::Group *group = own->asGroup()) {
            peer = Xmpp::peerData()->addGroup(group, false);
        }
    }
    if (!peer) return nullptr;
    if (peer->orvoId().isEmpty() && own) peer->setOrvoId(own->orvoId());
    if (Xmpp::Group *group = peer->asGroup()) {
        if (!group->containsMember(Xmpp::selfName()))
            LOG_W(QString::fromLatin1(groupWarning).arg(group->name()));
    }
    return peer;
}

void AddressInner::mouseEventItemIndex(ListView *list, int index, MouseEventType type) {
    if (type != MouseClick && type != MouseDoubleClick) return;
    OrganizationInnerNode *node = rowNode(index);
    if (!node) return;
    const qint64 now = qint64(getms(false));
    if (now - _lastDoubleClick < kDoubleClickGuardMs) return;
    const bool click = type == MouseClick;
    QString name;
    if (searchMode()) {
        name = _searchResults.at(index);
        Xmpp::Peer *peer = resolveClicked(
            name, click ? "AddressInner::mouseEventItemIndex MouseEventTypeClick. correct group "
                          "member.%1"
                        : "AddressInner::mouseEventItemIndex MouseEventTypeDoubleClick.correct "
                          "group member.%1");
        if (!peer) return;
        name = peer->name();
    } else {
        switch (node->nodeType()) {
        case OrganizationInnerNode::Person: {
            name = static_cast<OrganizationInnerPeer *>(node)->peerName();
            if (!resolveClicked(name, click ? "AddressInner::mouseEventItemIndex "
                                              "organizationPeerInnerNodeTypePeer. group member.%1"
                                            : "AddressInner::mouseEventItemIndex "
                                              "MouseEventTypeDoubleClick. group member.%1"))
                return;
            break;
        }
        case OrganizationInnerNode::Tips:
            if (click) loadMore(static_cast<OrganizationInnerTips *>(node)->organizationID());
            return;
        case OrganizationInnerNode::Department:
            if (click)
                toggleDepartment(static_cast<OrganizationInnerOrgnization *>(node)->selfID());
            return;
        default: return;
        }
    }
    if (click) {
        _chosenPeerName = name;
        list->update();
        emit choose(name);
    } else {
        _lastDoubleClick = now;
        emit doubleSelect(name);
    }
}
