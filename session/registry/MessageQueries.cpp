// The read operations of the message registry: chat-list dialogs, local session states,
// history pages, search, topic pages and export, attention pages, unread ids and status
// windows. They run on background threads; each holds the cache mutex while it walks, so
// no chain changes under it.

#include "session/registry/Messages.h"

#include "core/logs.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "session/message/Attachment.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "session/registry/Topic.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutexLocker>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace Xmpp {
namespace {

// The joined groups, subscribed channels and bots that are registered, in that order.
void appendOtherChats(Peers *peers, QStringList &names) {
    for (const QString &n : peers->joinedGroups())
        if (Group *g = peers->group(n)) names.append(g->name());
    for (const QString &n : peers->subsribedChannels())
        if (peers->channel(n)) names.append(n);
    for (const QString &n : peers->subsribedBots())
        if (peers->bot(n)) names.append(n);
}

// The chats of the chat list: all own lists in security mode, else the assistant alone.
QStringList dialogNames(Peers *peers, bool securityMode) {
    QStringList names;
    if (!securityMode) {
        names.append(customerServer());
        return names;
    }
    for (const QString &n : peers->contacts())
        if (User *u = peers->user(n)) names.append(u->name());
    appendOtherChats(peers, names);
    return names;
}

// The own account, registered as a friend when the registry lacks it.
QString ownAccount(Peers *peers) {
    const QString self = selfName();
    if (self.isEmpty()) return QString();
    if (!peers->user(self)) {
        User user(self);
        user.setAutoSave(false);
        user.setType(User::Friend);
        user.setAutoSave(true);
        peers->addUser(&user, true);
    }
    return self;
}

} // namespace

QMap<QString, Dialog *> Messages::lastDialogs(bool securityMode, bool) {
    Peers *peers = peerData();
    QStringList names = dialogNames(peers, securityMode);
    // Before the walk: registering the own account is announced to the user interface.
    const QString self = ownAccount(peers);
    if (!self.isEmpty()) names.append(self);
    return walkDialogs(securityMode, names, self);
}

QList<QStringList> Messages::dialogPages(bool securityMode, int firstPage, int pageSize) {
    if (!securityMode) return {};
    Peers *peers = peerData();
    // The names as dialogNames gives them, but a contact is not looked up: one whose user
    // is not stored is left out by the walk of its page instead.
    QStringList names = peers->contacts();
    appendOtherChats(peers, names);
    const QString self = ownAccount(peers);
    if (!self.isEmpty()) names.append(self);
    names.removeDuplicates();
    if (names.size() <= firstPage) return {};

    // Each chat's place as its row takes it (History::setPosInDialogsDate): the pinned order
    // in the top bits, then the last message's second; the own chat always on top.
    struct Place {
        quint64 key;
        int index;
    };
    std::vector<Place> placed;
    placed.reserve(size_t(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        if (name == self) {
            placed.push_back({~quint64(0), i});
            continue;
        }
        QString uid;
        if (Peer::checkNameIsUser(name)) {
            uid = peers->storedLastMessage(name);
        } else if (Peer *peer = peers->peer(name)) {
            uid = peer->lastMessage();
        }
        quint64 time = 0;
        if (uid.isEmpty() || !storedTime(uid, &time)) continue;
        const quint64 top = quint64(quint16(peers->getDialogTopOrder(name)));
        placed.push_back({(top << 48) | (qMin<quint64>(time / 1000, 0xFFFFFFFFu) << 16), i});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Place &a, const Place &b) { return a.key > b.key; });
    // Rows of equal places keep the order in which they are added: a place shared across
    // the first page's end stays whole within it, so every later row comes strictly below.
    size_t end = qMin(placed.size(), size_t(qMax(firstPage, 1)));
    while (end > 0 && end < placed.size() && placed[end].key == placed[end - 1].key) ++end;
    QList<QStringList> pages;
    QStringList page;
    for (size_t i = 0; i < end; ++i) {
        page.append(names.at(placed[i].index));
    }
    pages.append(page);
    // A chat without a stored last message has no row: its contact is read with the others
    // that are no chat.
    QStringList rest;
    for (size_t i = end; i < placed.size(); ++i) rest.append(names.at(placed[i].index));
    // From the last name on, as the walk's map hands its entries to the chat list.
    std::sort(rest.begin(), rest.end(), [](const QString &a, const QString &b) { return b < a; });
    for (int i = 0; i < rest.size(); i += qMax(pageSize, 1)) pages.append(rest.mid(i, pageSize));
    return pages;
}

QMap<QString, Dialog *> Messages::lastDialogsOf(bool securityMode, const QStringList &names) {
    Peers *peers = peerData();
    const QString self = ownAccount(peers);
    QStringList users;
    for (const QString &name : names)
        if (Peer::checkNameIsUser(name)) users.append(name);
    (void)peers->loadStoredUsers(users, users.size());
    return walkDialogs(securityMode, names, self);
}

QMap<QString, Dialog *> Messages::walkDialogs(bool securityMode, const QStringList &names,
                                              const QString &self) {
    QElapsedTimer timer;
    timer.start();
    Peers *peers = peerData();
    // An organisation's chats: their last messages are read from storage on two threads
    // first, which the walk then finds in the cache. Only in security mode, where the walk
    // takes each chat's last message as it is.
    if (securityMode) {
        QStringList last;
        last.reserve(names.size());
        for (const QString &name : qAsConst(names))
            if (Peer *peer = peers->peer(name)) last.append(peer->lastMessage());
        prefetch(last);
    }
    QMutexLocker walking(&_cacheMutex);
    QMap<QString, Dialog *> dialogs;
    for (const QString &name : qAsConst(names)) {
        Peer *peer = peers->peer(name);
        if (!peer || dialogs.contains(name)) continue;
        auto dialog = std::make_unique<Dialog>();
        dialog->peer = name;
        dialog->unreadCount = peer->unreadNumber();
        dialog->firstUnread = peer->firstUnreadMessage();
        QSet<QString> seen;
        QString uid = peer->lastMessage();
        while (!uid.isEmpty() && !seen.contains(uid)) {
            seen.insert(uid);
            if (!securityMode && messageSecurityByID(uid)) {
                uid = messagePreByID(uid);
                continue;
            }
            if (Message *m = message(uid)) {
                dialog->lastMessage = uid;
                dialog->time = m->timestampUint();
            }
            break;
        }
        if (dialog->lastMessage.isEmpty() && !(securityMode && name == self)) continue;
        dialogs.insert(name, dialog.release());
    }
    LOG_I(QStringLiteral("load dialogs %1 on %2").arg(dialogs.size()).arg(timer.elapsed()));
    return dialogs;
}

QList<LocalServerSession *> Messages::lastLocalSessions() {
    Peers *peers = peerData();
    // The chats dialogNames lists, but a contact is looked up only when it has a last message
    // (every other one is passed over below): at a cold start most of ten thousand contacts
    // are still being read in the background, and none of those without one holds a session.
    QStringList names;
    const QString own = selfName();
    for (const QString &n : peers->contacts()) {
        if (n != own && peers->storedLastMessage(n).isEmpty()) continue;
        if (User *u = peers->user(n)) names.append(u->name());
    }
    appendOtherChats(peers, names);
    const QString self = ownAccount(peers);
    if (!self.isEmpty() && !names.contains(self)) names.append(self);
    QMutexLocker walking(&_cacheMutex);
    QList<LocalServerSession *> sessions;
    for (const QString &name : qAsConst(names)) {
        Peer *peer = peers->peer(name);
        if (!peer) continue;
        int last = 0;
        if (!peer->lastMessage().isEmpty()) {
            if (Message *m = latestMessageIncludeSeqNo(peer->lastMessage(), true))
                last = m->seqNo();
        }
        if (last < 1 && !peer->isSelf()) continue;
        auto *session = new LocalServerSession(name);
        session->setUnreadCount(peer->unreadNumber());
        session->setFirstSeqNo(peer->firstSeqNo());
        session->setLastSeqNo(last);
        sessions.append(session);
    }
    return sessions;
}

QVector<QString> Messages::loadMessages(const QString &peerName, const QString &fromUid, int offset,
                                        int count, bool securityMode) {
    QMutexLocker walking(&_cacheMutex);
    QVector<QString> page;
    if (fromUid.isEmpty()) {
        LOG_W(QStringLiteral("loadMessages, emtpy uuid"));
        return page;
    }
    // A page is one chat's: a key that names another chat's message now (a tip an earlier
    // version kept under a uid, moved aside for the message of that uid) starts none, and no
    // link leads the walk into another chat's history.
    const auto ofChat = [&](const Message *m) { return m && m->with() == peerName; };
    Message *anchor = message(fromUid);
    if (!anchor) {
        LOG_W(QStringLiteral("loadMessages, no message %1").arg(fromUid));
        return page;
    }
    if (!ofChat(anchor)) {
        LOG_W(QStringLiteral("loadMessages, message %1 is not of chat %2").arg(fromUid, peerName));
        return page;
    }
    for (int step = 0; step < qAbs(offset); ++step) {
        Message *next = message(offset < 0 ? anchor->next() : anchor->prev());
        if (!ofChat(next)) break;
        anchor = next;
    }
    const Group *group = peerData()->group(peerName);
    const bool hideTips = group && group->hiddenFromSelf();
    QSet<QString> seen;
    Message *m = anchor;
    int counted = 0;
    while (ofChat(m) && counted < count && !seen.contains(m->uniqueId())) {
        seen.insert(m->uniqueId());
        const bool passOver =
            (m->security() && !securityMode) || (hideTips && m->type() == Message::Tips);
        if (!passOver) {
            page.append(m->uniqueId());
            ++counted;
        }
        if (m->prev().isEmpty()) break;
        m = message(m->prev());
    }
    return page;
}

void Messages::invalidSearchedCache() {
    QMutexLocker locker(&_mapMutex);
    _searched.clear();
    _searchedValid = false;
}

void Messages::loadSearchedCache() {
    QMutexLocker locker(&_mapMutex);
    // Read before the times are: a timestamp written meanwhile makes the next search re-sort.
    const quint64 timestamps = Message::timestampWrites();
    if (_searchedValid && _searchedAdditions == _additions && _searchedTimestamps == timestamps)
        return;
    // Each time is parsed once, not at every comparison; the stable sort keeps equal times in
    // the map's uid order, so pages asked one after the other see one order.
    std::vector<std::pair<quint64, Message *>> keyed;
    keyed.reserve(size_t(_cache.size()));
    for (Message *m : qAsConst(_cache)) keyed.emplace_back(m->timestampUint(), m);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    _searched.clear();
    _searched.reserve(int(keyed.size()));
    for (const auto &entry : keyed) _searched.append(entry.second);
    _searchedValid = true;
    _searchedAdditions = _additions;
    _searchedTimestamps = timestamps;
}

namespace {

bool isAscii(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// Whether the lowered text holds the key (lowered already). Lowering maps each character on
// its own, and over ASCII one to one: a window of ASCII characters that lowers to the key is
// found in the lowered text too, so an ASCII key is looked for in place, and only a text with
// other characters (whose lowering may be longer, or ASCII) is lowered as a whole.
bool loweredContains(const QString &text, const QString &key, bool asciiKey) {
    if (!asciiKey || key.isEmpty()) return text.toLower().contains(key);
    const QChar *t = text.constData();
    const QChar *k = key.constData();
    const int n = text.size();
    const int m = key.size();
    const auto lower = [](ushort c) { return ushort(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    for (int i = 0; i < n; ++i) {
        const ushort c = t[i].unicode();
        if (c >= 0x80) return text.toLower().contains(key);
        if (lower(c) != k[0].unicode() || i + m > n) continue;
        int j = 1;
        while (j < m && t[i + j].unicode() < 0x80 && lower(t[i + j].unicode()) == k[j].unicode())
            ++j;
        if (j == m) return true;
    }
    return false;
}

} // namespace

// What one search has learnt about a chat and its senders: whether a message of the pair
// may be shown, and whether the sender's name (or nick in a group) holds the key. Each is
// asked of the peer registry once per search, not once per message.
struct Messages::SearchNames {
    QString key;
    bool asciiKey = false;
    struct Sender {
        qint8 valid = -1; // unknown until asked
        qint8 named = -1;
    };
    struct Chat {
        int chatType = -1;
        bool group = false;
        QHash<QString, Sender> senders;
    };
    QHash<QString, Chat> chats;

    explicit SearchNames(const QString &rawKey)
        : key(rawKey.toLower().trimmed()), asciiKey(isAscii(key)) {}

    // The pair's entry, made on first sight; null for a message of another chat type than the
    // chat's first one (asked directly then).
    Sender *sender(Peers *peers, const QString &with, const QString &src, int chatType) {
        auto chat = chats.find(with);
        if (chat == chats.end()) {
            Chat made;
            made.chatType = chatType;
            Peer *peer = peers->peer(with);
            made.group = peer && peer->isGroup();
            chat = chats.insert(with, made);
        }
        if (chat->chatType != chatType) return nullptr;
        return &chat->senders[src];
    }
    bool named(Peers *peers, const QString &with, const QString &src, bool group) const {
        Peer *peer = peers->peer(src);
        if (peer && loweredContains(peer->displayName(), key, asciiKey)) return true;
        return group && loweredContains(peers->groupMemberNick(with, src), key, asciiKey);
    }
};

bool Messages::messageFiltered(Message *m, const QString &rawKey) {
    SearchNames names(rawKey);
    return messageFiltered(m, names);
}

bool Messages::messageFiltered(Message *m, SearchNames &names) {
    if (!m) return false;
    Peers *peers = peerData();
    const QString &with = m->with();
    const QString &src = m->src();
    if (SearchNames::Sender *sender = names.sender(peers, with, src, int(m->chatType()))) {
        if (sender->named < 0) {
            sender->named = names.named(peers, with, src, names.chats.value(with).group);
        }
        if (sender->named) return true;
    } else {
        Peer *chat = peers->peer(with);
        if (names.named(peers, with, src, chat && chat->isGroup())) return true;
    }
    // The content of a message that could not be read is its encrypted body: nothing to find.
    if (m->type() == Message::File) {
        const QString text = m->attachment().sourceFileName();
        return !text.isEmpty() && loweredContains(text, names.key, names.asciiKey);
    }
    if (m->isMediaMessage() || m->unreadable()) return false;
    const QString &text = m->content();
    return !text.isEmpty() && loweredContains(text, names.key, names.asciiKey);
}

QVector<Message *> Messages::searchMessages(const QString &key, const QString &peerName,
                                            const QString &fromUid, int count, int &total,
                                            bool securityMode) {
    loadSearchedCache();
    QMutexLocker walking(&_cacheMutex);
    QVector<Message *> found;
    SearchNames names(key);
    Peers *peers = peerData();
    const auto validPeer = [&](Message *m) {
        const QString &with = m->with();
        const QString &src = m->src();
        const int chatType = int(m->chatType());
        SearchNames::Sender *sender = names.sender(peers, with, src, chatType);
        if (!sender) return peers->hasValidPeer(with, src, chatType);
        if (sender->valid < 0) sender->valid = peers->hasValidPeer(with, src, chatType);
        return sender->valid > 0;
    };
    const auto candidate = [&](Message *m) {
        return !(m->security() && !securityMode) && m->burnType() != Message::BurnShould &&
               validPeer(m);
    };
    // Accepts a match; false when the page is full and a later page was asked for.
    const auto take = [&](Message *m) {
        ++total;
        if (found.size() < count) found.append(m);
        else if (!fromUid.isEmpty()) return false;
        return true;
    };
    if (!peerName.isEmpty()) {
        Peer *peer = peers->peer(peerName);
        if (!peer) return found;
        QString uid = peer->lastMessage();
        if (!fromUid.isEmpty()) {
            if (Message *from = message(fromUid)) uid = from->prev();
        }
        QSet<QString> seen;
        while (!uid.isEmpty() && uid != fromUid && !seen.contains(uid)) {
            seen.insert(uid);
            Message *m = message(uid);
            if (!m) break;
            if (candidate(m) && messageFiltered(m, names) && !take(m)) break;
            uid = m->prev();
        }
    } else {
        QVector<Message *> snapshot;
        {
            QMutexLocker locker(&_mapMutex);
            snapshot = _searched;
        }
        // A later page starts after the message the last one ended with.
        int start = 0;
        if (!fromUid.isEmpty()) {
            for (int i = 0; i < snapshot.size(); ++i)
                if (snapshot.at(i)->uniqueId() == fromUid) start = i + 1;
        }
        // The messages lie scattered in memory, in no order of time: each is asked for a few
        // steps ahead, so that its loads overlap the work on the ones before it.
        constexpr int kAhead = 8;
        for (int i = start; i < snapshot.size(); ++i) {
            if (i + kAhead < snapshot.size()) __builtin_prefetch(snapshot.at(i + kAhead));
            Message *m = snapshot.at(i);
            if (!candidate(m)) continue;
            if (m->isMediaMessage() && m->type() != Message::File) continue;
            if (messageFiltered(m, names) && !take(m)) break;
        }
    }
    // A message removed meanwhile by another thread is never handed out.
    QMutexLocker locker(&_mapMutex);
    found.erase(
        std::remove_if(found.begin(), found.end(),
                       [this](Message *m) { return _cache.value(m->uniqueId(), nullptr) != m; }),
        found.end());
    return found;
}

QVector<QString> Messages::loadTopicMessages(const QString &topic, const QString &fromUid,
                                             int count) {
    QMutexLocker walking(&_cacheMutex);
    QVector<QString> page;
    if (fromUid.isEmpty()) {
        LOG_W(QStringLiteral("loadTopicMessages, empty uuid"));
        return page;
    }
    QSet<QString> seen;
    QString uid = fromUid;
    int remaining = count;
    while (remaining > 0 && !uid.isEmpty() && !seen.contains(uid)) {
        seen.insert(uid);
        Message *m = message(uid);
        if (!m) break;
        if (m->type() == Message::Text && Topic::getTopic(m->content()) == topic) {
            page.append(uid);
            --remaining;
        }
        uid = messagePreByID(uid);
    }
    return page;
}

QString Messages::exportTopicHistory(const QString &peerName, const QString &topic,
                                     const QString &path) {
    QMutexLocker walking(&_cacheMutex);
    // The topic is a hashtag of the messages: its size only.
    LOG_I(QStringLiteral("start export %1's topic (%2 characters) history to %3")
              .arg(peerName)
              .arg(topic.size())
              .arg(path));
    Peers *peers = peerData();
    Peer *peer = peers->peer(peerName);
    if (!peer) {
        LOG_I(QStringLiteral("export failed, peer not exist"));
        return QString();
    }
    if (topic.isEmpty()) {
        LOG_I(QStringLiteral("export failed, topic is empty"));
        return QString();
    }
    // Decrypted history goes to the path the user picked and nowhere else.
    QFile file(path);
    if (path.isEmpty() ||
        !file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        LOG_I(QStringLiteral("export failed, file cant write"));
        return QString();
    }
    QVector<QString> uids;
    for (const QString &uid : historyUids(peer)) {
        Message *m = message(uid);
        if (m && m->type() == Message::Text && Topic::getTopic(m->content()) == topic)
            uids.prepend(uid);
    }
    const QString timeLabel = lang(lng_group_export_history_time);
    for (const QString &uid : qAsConst(uids)) {
        Message *m = message(uid);
        User *sender = m ? peers->user(m->src()) : nullptr;
        if (!sender) continue;
        const QString when = QDateTime::fromMSecsSinceEpoch(qint64(m->timestampUint()))
                                 .toLocalTime()
                                 .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
        const QString record = sender->displayName() + QStringLiteral(": ") + m->content() +
                               QStringLiteral("\r\n") + timeLabel + QStringLiteral(": ") + when +
                               QStringLiteral("\r\n\r\n");
        file.write(record.toUtf8());
        file.flush();
    }
    file.close();
    return path;
}

QVector<QString> Messages::historyOldestFirst(const QString &peerName) {
    QMutexLocker walking(&_cacheMutex);
    Peer *peer = peerData()->peer(peerName);
    if (!peer) return {};
    QVector<QString> uids = historyUids(peer);
    std::reverse(uids.begin(), uids.end());
    return uids;
}

QString Messages::latestAttentionMsgIncludeSeqNo(const QString &uid, bool backward) {
    QMutexLocker walking(&_cacheMutex);
    Message *m = message(uid);
    QSet<Message *> seen;
    while (m && m->seqNo() <= 0 && !seen.contains(m)) {
        seen.insert(m);
        m = message(backward ? m->prevAttention() : m->nextAttention());
    }
    return m && m->seqNo() > 0 ? m->uniqueId() : QString();
}

QStringList Messages::loadGroupAttentionMsg(const QString &groupName, const QString &fromUid,
                                            int count) {
    QStringList page;
    QMutexLocker walking(&_cacheMutex);
    Group *group = count > 0 ? peerData()->group(groupName) : nullptr;
    if (!group) return page;
    Message *m = message(fromUid.isEmpty() ? group->lastAttention() : fromUid);
    QSet<Message *> seen;
    while (m && page.size() < count && !seen.contains(m)) {
        seen.insert(m);
        if (m->attention()) page.append(m->uniqueId());
        m = message(m->prevAttention());
    }
    return page;
}

QStringList Messages::unreadMessageIds(const QString &peerName, quint64 upTo) {
    QMutexLocker walking(&_cacheMutex);
    QStringList ids;
    Peer *peer = peerData()->peer(peerName);
    if (!peer || peer->firstUnreadMessage().isEmpty()) return ids;
    if (peer->lastMessage().isEmpty()) {
        peer->setFirstUnreadMessage(QString());
        return ids;
    }
    Message *last = message(peer->lastMessage());
    if (!last) {
        peer->setFirstUnreadMessage(QString());
        peer->setLastMessage(QString());
        return ids;
    }
    const quint64 limit = upTo ? upTo : last->timestampUint();
    Message *m = message(peer->firstUnreadMessage());
    QSet<Message *> seen;
    while (m && m->timestampUint() <= limit && !seen.contains(m)) {
        seen.insert(m);
        if (m->unread()) {
            LOG_I(QStringLiteral("unread msg:%1").arg(m->uniqueId()));
            ids.append(m->uniqueId());
        }
        m = message(m->nextUnread());
    }
    return ids;
}

Message *Messages::statusWindow(const QString &fromUid, const QString &toUid, quint64 since,
                                bool newer) {
    QMutexLocker walking(&_cacheMutex);
    Message *m = message(fromUid);
    QSet<Message *> seen;
    while (m && !seen.contains(m)) {
        seen.insert(m);
        if (m->seqNo() > 0 && m->requestedStatusTimestamp() <= since) return m;
        if (m->uniqueId() == toUid) return nullptr;
        m = message(newer ? m->next() : m->prev());
    }
    return nullptr;
}

Message *Messages::findUnRequestStatusBefore(const QString &, const QString &fromUid,
                                             const QString &toUid, quint64 since) {
    return statusWindow(fromUid, toUid, since, true);
}

Message *Messages::findUnRequestStatusAfter(const QString &, const QString &fromUid,
                                            const QString &toUid, quint64 since) {
    return statusWindow(fromUid, toUid, since, false);
}

} // namespace Xmpp
