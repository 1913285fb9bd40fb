#include "session/registry/GroupTopManager.h"

#include "core/logs.h"
#include "protocol/payloadMessageSync.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/message/ReceivedVerdict.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/registry/SessionTraffic.h"
#include "session/sync/StanzaMessages.h"
#include "storage/dbkeys.h"
#include "storage/localdb.h"

#include <QDateTime>
#include <QDomDocument>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>

#include <limits>
#include <memory>

namespace {

constexpr int kConfirmed = 9;

QString lastTopKey(const QString &group) {
    return QString::fromLatin1(Local::DB::Key::GroupLastTopMsgKey).arg(group);
}

Xmpp::Message *lookUp(const QString &uid) { return Xmpp::messageData()->message(uid); }

} // namespace

GroupTopManager *GroupTopManager::shareInstance() {
    static GroupTopManager *instance = new GroupTopManager();
    return instance;
}

void GroupTopManager::init(Xmpp::XmppManager *manager) {
    if (!manager) return;
    using Xmpp::XmppManager;
    connect(manager, &XmppManager::getGroupTopMsgsFailed, this,
            &GroupTopManager::onGroupTopMsgsFailed, Qt::UniqueConnection);
    connect(manager, &XmppManager::getGroupTopMsgsReceived, this,
            &GroupTopManager::onGroupTopMsgsReceived, Qt::UniqueConnection);
    // A live message that mentions or quotes the user, or asks for attention, is pinned as
    // it arrives; pulled history comes through the pages instead.
    connect(manager, &XmppManager::onlineNewMessageReceived, this,
            &GroupTopManager::onNewMessageReceived, Qt::UniqueConnection);
    connect(manager, &XmppManager::groupTopConfirmed, this, &GroupTopManager::onGroupTopConfirmed,
            Qt::UniqueConnection);
}

qint64 GroupTopManager::now() const {
    return _clock ? _clock() : QDateTime::currentMSecsSinceEpoch();
}

QString GroupTopManager::lastOf(const QString &groupname) const {
    const auto it = _lists.constFind(groupname);
    return it == _lists.constEnd() || it->isEmpty() ? QString() : it->last();
}

void GroupTopManager::writeIfChanged(const QString &groupname, const QString &before,
                                     const QString &after) {
    if (before != after) _writeLocalLastTop(groupname, after);
}

QString GroupTopManager::_readLocalLastTop(const QString &groupname) const {
    return Local::DB::valueForKey(lastTopKey(groupname), false).toString();
}

void GroupTopManager::_writeLocalLastTop(const QString &groupname, const QString &uuid) {
    (void)Local::DB::setValueForKey(lastTopKey(groupname), uuid);
}

void GroupTopManager::schedulePreload(const QString &groupname, const QString &from) {
    QPointer<GroupTopManager> guard(this);
    auto run = [guard, groupname, from] {
        if (guard) guard->preloadTopMsg(groupname, from);
    };
    if (_defer) _defer(run);
    else QTimer::singleShot(1, this, run);
}

void GroupTopManager::preloadTopMsg(QString groupname, QString startMsgID) {
    if (groupname.isEmpty()) return;
    Xmpp::Message *start = lookUp(startMsgID);
    if (!start || start->with() != groupname) return;
    QMutexLocker locker(&_mutex);
    requestPageBelow(groupname, start->seqNo());
}

void GroupTopManager::preloadTopMsgsBelow(const QString &groupname, quint64 below) {
    if (groupname.isEmpty() || below == 0 || below > quint64(std::numeric_limits<int>::max()))
        return;
    QMutexLocker locker(&_mutex);
    requestPageBelow(groupname, int(below));
}

void GroupTopManager::requestPageBelow(const QString &groupname, int seqNo) {
    QSharedPointer<RequestState> &state = _states[groupname];
    if (!state) state = QSharedPointer<RequestState>::create();
    if (state->noMore || state->failed) return;
    if (state->inRequest && now() - state->requestTime < kRequestWindowMs) return;
    sendPageRequest(groupname, *state, seqNo);
}

void GroupTopManager::sendPageRequest(const QString &groupname, RequestState &state, int seqNo) {
    Xmpp::SessionTraffic *traffic = Xmpp::sessionTraffic();
    const QString id =
        traffic ? traffic->fetchGroupTopMsgs(groupname, seqNo, 2 * PreloadStep) : QString();
    state.requestId = id;
    if (id.isEmpty()) return;
    state.requestTime = now();
    state.inRequest = true;
    _requests.insert(id, groupname);
}

void GroupTopManager::onGroupTopMsgsFailed(QString id) {
    QMutexLocker locker(&_mutex);
    const auto it = _requests.find(id);
    if (it == _requests.end()) return;
    const QString group = *it;
    _requests.erase(it);
    if (const auto state = _states.value(group)) {
        state->inRequest = false;
        state->requestId.clear();
        state->requestTime = 0;
        state->failed = true;
    }
}

void GroupTopManager::onGroupTopMsgsReceived(QString id, QByteArray content) {
    QString group, before, after;
    {
        QMutexLocker locker(&_mutex);
        if (id.isEmpty() || !_requests.contains(id)) return;
        group = _requests.value(id);
    }
    const wire::GroupUnconfirmedTopMessageGetResponse answer =
        protobuf::messageSync::groupUnconfirmedTopMessageGetResponseFrom(content);
    // A copy of an entry's uid held here (in the group or another chat) is settled before
    // the page is read, by the service's numbers and times as a pull settles it: settling
    // takes the registry's locks, which take this one after theirs, so never inside it.
    if (answer.has_result() && answer.result().return_code() == 0) {
        for (const wire::IMMessage &entry : answer.msgs()) {
            if (entry.has_istop() && !entry.istop()) continue;
            QDomDocument document;
            if (!document.setContent(QString::fromStdString(entry.content()), true)) continue;
            QDomElement stanza = document.documentElement();
            if (Xmpp::takeServiceEntry(stanza, Xmpp::serviceEntryOf(entry)))
                Xmpp::settleListedCopies(stanza, group);
        }
    }
    {
        QMutexLocker locker(&_mutex);
        if (!_requests.contains(id)) return;
        group = _requests.take(id);
        const auto state = _states.value(group);
        if (!state || state->requestId != id) return;
        if (!answer.has_result()) {
            LOG_W(QStringLiteral("group top msgs get Result failed !res.has_result()"));
            return;
        }
        if (answer.result().return_code() != 0) {
            LOG_W(QStringLiteral("group top msgs get Result failed. result:%1")
                      .arg(answer.result().return_code()));
            return;
        }
        _lists[group];
        before = lastOf(group);
        bool pinned = false;
        quint64 lowest = 0;
        for (const wire::IMMessage &entry : answer.msgs()) {
            if (lowest == 0 || entry.seqno() < lowest) lowest = entry.seqno();
            if (entry.has_istop() && !entry.istop()) continue;
            QDomDocument document;
            if (!document.setContent(QString::fromStdString(entry.content()), true)) continue;
            QDomElement stanza = document.documentElement();
            const Xmpp::ServiceEntry listed = Xmpp::serviceEntryOf(entry);
            if (!Xmpp::takeServiceEntry(stanza, listed)) continue;
            // The entry names a message of this group by the uid the message carries (its
            // sender wrote it, as the stanza's id): a message of another chat is never
            // pinned here. One the registry does not hold is stored from the stanza; the
            // object built here is only for this entry.
            Xmpp::SessionTraffic *traffic = Xmpp::sessionTraffic();
            bool made = false;
            Xmpp::Message *m =
                traffic ? traffic->storeMessageFromStanza(document.documentElement(), group, &made,
                                                          listed.marker, listed.markPlace)
                        : nullptr;
            std::unique_ptr<Xmpp::Message> built(made ? m : nullptr);
            if (!m) continue;
            if (int(entry.status()) == kConfirmed) m->setTopIsRead(true);
            // Pinned as the live road pins: only a message that concerns the user by what was
            // judged of it (a mark its sender might give, a mention, a quote of the user's),
            // whatever the page calls it.
            if (m->topIsRead() || !Xmpp::concernsUser(*m)) continue;
            pinned |= _addGroupTopMsg(group, m->uniqueId());
        }
        state->noMore = answer.msgs_size() < 2 * PreloadStep;
        // A full page that gave an empty bar nothing: the next older page at once, since an
        // empty bar names no message to ask below; a few pages at most.
        if (pinned || !_lists.value(group).isEmpty()) {
            state->emptyPages = 0;
        } else if (!state->noMore && ++state->emptyPages < kMaxEmptyPages && lowest > 1 &&
                   lowest <= quint64(std::numeric_limits<int>::max())) {
            sendPageRequest(group, *state, int(lowest));
        }
        after = lastOf(group);
    }
    writeIfChanged(group, before, after);
    emit groupTopRequested(group);
}

bool GroupTopManager::_addGroupTopMsg(const QString &groupname, const QString &uuid) {
    if (groupname.isEmpty() || uuid.isEmpty()) return false;
    Xmpp::Message *m = lookUp(uuid);
    if (!m || m->with() != groupname) return false;
    QStringList &list = _lists[groupname];
    // Once: a page may give again what the list holds (the stored entry restored at sign-in,
    // the message the session list named).
    if (list.contains(uuid)) return false;
    int at = 0;
    for (; at < list.size(); ++at) {
        const Xmpp::Message *other = lookUp(list.at(at));
        if (other && other->timestampUint() > m->timestampUint()) break;
    }
    list.insert(at, uuid);
    return true;
}

bool GroupTopManager::receiveGroupTopMsg(const QString &groupname, const QString &uuid) {
    return pinInTimeOrder(groupname, uuid, false);
}

bool GroupTopManager::receiveListedTopMsg(const QString &groupname, const QString &uuid) {
    if (!pinInTimeOrder(groupname, uuid, true)) return false;
    emit groupTopRequested(groupname);
    return true;
}

bool GroupTopManager::pinInTimeOrder(const QString &groupname, const QString &uuid,
                                     bool unlessHeld) {
    if (groupname.isEmpty() || uuid.isEmpty()) return false;
    Xmpp::Message *m = lookUp(uuid);
    if (!m || m->with() != groupname) return false;
    QString before, after;
    {
        QMutexLocker locker(&_mutex);
        if (unlessHeld && _lists.value(groupname).contains(uuid)) return false;
        before = lastOf(groupname);
        QStringList &list = _lists[groupname];
        int at = list.size() - 1;
        for (; at >= 0; --at) {
            const Xmpp::Message *other = lookUp(list.at(at));
            if (other && other->timestampUint() <= m->timestampUint()) break;
        }
        list.insert(at + 1, uuid);
        after = lastOf(groupname);
    }
    writeIfChanged(groupname, before, after);
    return true;
}

void GroupTopManager::onNewMessageReceived(Xmpp::Message *message) {
    if (!message || !Xmpp::concernsUser(*message) || message->topIsRead()) return;
    if (receiveGroupTopMsg(message->with(), message->uniqueId()))
        emit groupTopRequested(message->with());
}

bool GroupTopManager::removeGroupTopMsg(const QString &groupname, const QString &uuid) {
    if (groupname.isEmpty()) return false;
    QString before, after;
    {
        QMutexLocker locker(&_mutex);
        const auto it = _lists.find(groupname);
        if (it == _lists.end()) return false;
        before = lastOf(groupname);
        it->removeAll(uuid);
        after = lastOf(groupname);
    }
    writeIfChanged(groupname, before, after);
    return true;
}

void GroupTopManager::onAttentionJudgedAgain(const QString &groupname, const QString &uuid) {
    const Xmpp::Message *m = lookUp(uuid);
    if (!m || m->with() != groupname) return;
    // A mark that stands again goes back on the bar where it stood, unless it was seen.
    if (Xmpp::concernsUser(*m)) {
        if (!m->topIsRead()) (void)receiveListedTopMsg(groupname, uuid);
        return;
    }
    QString before, after;
    {
        QMutexLocker locker(&_mutex);
        const auto it = _lists.find(groupname);
        if (it == _lists.end() || !it->contains(uuid)) return;
        before = lastOf(groupname);
        it->removeAll(uuid);
        after = lastOf(groupname);
        QSharedPointer<RequestState> &state = _states[groupname];
        if (!state) state = QSharedPointer<RequestState>::create();
        if (after.isEmpty() && !state->noMore && !state->failed && m->seqNo() > 1)
            sendPageRequest(groupname, *state, m->seqNo());
    }
    writeIfChanged(groupname, before, after);
    emit groupTopRequested(groupname);
}

void GroupTopManager::onGroupTopConfirmed(QString groupname) {
    if (groupname.isEmpty()) return;
    QString before, after;
    bool removed = false;
    {
        QMutexLocker locker(&_mutex);
        const auto it = _lists.find(groupname);
        if (it == _lists.end() || it->isEmpty()) return;
        before = lastOf(groupname);
        const QStringList copy = *it;
        for (const QString &uid : copy) {
            const Xmpp::Message *m = lookUp(uid);
            if (!m || m->topIsRead()) removed |= it->removeAll(uid) > 0;
        }
        after = lastOf(groupname);
    }
    writeIfChanged(groupname, before, after);
    if (removed) emit groupTopRequested(groupname);
}

void GroupTopManager::onMsgAttentionChanged(QString groupname, QString uuid) {
    Xmpp::Message *m = lookUp(uuid);
    if (!m || m->dir() != Xmpp::Message::Recv) return;
    QString before;
    {
        QMutexLocker locker(&_mutex);
        _lists[groupname];
        before = lastOf(groupname);
        if (m->attention()) _addGroupTopMsg(groupname, uuid);
    }
    if (!m->attention()) removeGroupTopMsg(groupname, uuid);
    QString after;
    {
        QMutexLocker locker(&_mutex);
        after = lastOf(groupname);
    }
    writeIfChanged(groupname, before, after);
}

QString GroupTopManager::getGroupTopMsgs(const QString &groupname) {
    if (groupname.isEmpty()) return QString();
    QString first, last;
    bool preload = false;
    {
        QMutexLocker locker(&_mutex);
        const auto it = _lists.find(groupname);
        if (it == _lists.end()) return QString();
        while (!it->isEmpty() && it->last().isEmpty()) it->removeLast();
        if (it->isEmpty()) return QString();
        preload = it->size() < PreloadStep;
        first = it->first();
        last = it->last();
    }
    if (preload) schedulePreload(groupname, first);
    return last;
}

QStringList GroupTopManager::getGroupTopMsgs(const QString &groupname, const QString &fromUid,
                                             int count) {
    QStringList result;
    if (groupname.isEmpty()) return result;
    QStringList list;
    {
        QMutexLocker locker(&_mutex);
        const auto it = _lists.constFind(groupname);
        if (it == _lists.constEnd()) return result;
        list = *it;
    }
    int at = fromUid.isEmpty() ? list.size() - 1 : list.indexOf(fromUid);
    if (at < 0) return result;
    for (int step = 0; step < count && at >= 0; ++step, --at)
        if (!list.at(at).isEmpty()) result.append(list.at(at));
    if (!list.isEmpty() && at < PreloadStep) schedulePreload(groupname, list.first());
    return result;
}

void GroupTopManager::setLastTopMsg(const QString &groupname, const QString &uuid, bool write) {
    if (groupname.isEmpty()) return;
    {
        QMutexLocker locker(&_mutex);
        _states.remove(groupname);
        _lists.insert(groupname, QStringList{uuid});
    }
    if (write) _writeLocalLastTop(groupname, uuid);
}

void GroupTopManager::_loadLocal() {
    for (const QString &group : Xmpp::peerData()->joinedGroups()) {
        const QString uid = _readLocalLastTop(group);
        if (uid.isEmpty()) continue;
        // Held to what pins it live: a message of the group, unseen, that concerns the user
        // by what was judged of it when it was stored (a mark refused then is not there), so
        // that nothing a page pinned before is restored that the live road would not pin.
        const Xmpp::Message *m = lookUp(uid);
        if (!m || m->with() != group || m->topIsRead() || !Xmpp::concernsUser(*m)) {
            LOG_I(QStringLiteral("group %1: the stored pinned message is not restored").arg(group));
            _writeLocalLastTop(group, QString());
            continue;
        }
        setLastTopMsg(group, uid, false);
    }
}

void GroupTopManager::clearAll() {
    {
        QMutexLocker locker(&_mutex);
        _states.clear();
        _lists.clear();
    }
    _loadLocal();
}

void GroupTopManager::reset() {
    QMutexLocker locker(&_mutex);
    _states.clear();
    _lists.clear();
    _requests.clear();
}
