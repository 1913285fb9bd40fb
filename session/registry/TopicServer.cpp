/*
 * Turns message text into topic ids and keeps two views of them: an ordered id list, written back
 * whenever it changes, and a map of loaded topics. An owner has to be set before a topic can be
 * added, since the list's key is built from it. Public methods take the mutex themselves, while
 * the private helpers expect it to be held.
 */
#include "session/registry/TopicServer.h"

#include "core/logs.h"
#include "session/registry/Topic.h"
#include "storage/dbkeys.h"
#include "storage/localdb.h"

#include <QMutexLocker>

TopicServer *TopicServer::shareInstance() {
    static TopicServer *instance = [] {
        auto *server = new TopicServer();
        server->init();
        return server;
    }();
    return instance;
}

TopicServer::~TopicServer() = default;

// Reads the owner without locking, so callers must hold the mutex.
QString TopicServer::listKey() const {
    return QString::fromLatin1(Local::DB::Key::TopicListKey).arg(_owner);
}

void TopicServer::setOwner(const QString &owner) {
    QString current;
    {
        // The lock is taken in short blocks because clear() and loadLocal() lock the same
        // non-recursive mutex; holding it across them would deadlock.
        QMutexLocker locker(&_mutex);
        current = _owner;
    }
    // Setting the same owner again keeps the loaded topics and only rereads the order.
    if (current != owner) clear();
    {
        QMutexLocker locker(&_mutex);
        _owner = owner;
    }
    loadLocal();
    QMutexLocker locker(&_mutex);
    debugDumpLocked();
}

void TopicServer::loadLocal() {
    QMutexLocker locker(&_mutex);
    if (_owner.isEmpty()) return;
    _ordered = Local::DB::messageValueForKey(listKey()).toStringList();
}

void TopicServer::clear() {
    QMutexLocker locker(&_mutex);
    _owner.clear();
    _ordered.clear();
    _topics.clear();
}

QString TopicServer::checkAndAddValidTopic(const QString &text, bool toFront) {
    return addTopic(Xmpp::Topic::getTopic(text), toFront);
}

QString TopicServer::addTopic(const QString &subject, bool toFront) {
    if (subject.isEmpty()) return QString();
    const QString id = Xmpp::Topic::idOf(subject);
    QMutexLocker locker(&_mutex);
    if (_owner.isEmpty()) return QString();
    // A record that loads keeps its stored subject; only when load() fails is the subject set,
    // which also writes it.
    if (!_topics.contains(id)) {
        auto topic = QSharedPointer<Xmpp::Topic>::create(id);
        if (!topic->load()) topic->setSubject(subject);
        _topics.insert(id, topic);
    }
    // With the order b, a, c, moving a to the front gives a, b, c. Removing before prepending
    // keeps each id single, and a topic already in front causes no write.
    if (toFront) {
        if (_ordered.isEmpty() || _ordered.first() != id) {
            _ordered.removeAll(id);
            _ordered.prepend(id);
            saveOrderedTopicListToDB();
        }
    } else if (!_ordered.contains(id)) {
        _ordered.append(id);
        saveOrderedTopicListToDB();
    }
    debugDumpLocked();
    return id;
}

QSharedPointer<Xmpp::Topic> TopicServer::topic(const QString &topicId) {
    if (topicId.isEmpty()) return {};
    QMutexLocker locker(&_mutex);
    const auto it = _topics.constFind(topicId);
    if (it != _topics.constEnd()) return *it;
    auto topic = QSharedPointer<Xmpp::Topic>::create(topicId);
    // A topic that does not load is not put in the map: addTopic would find it there and never set
    // its subject.
    if (!topic->load()) return {};
    _topics.insert(topicId, topic);
    return topic;
}

QStringList TopicServer::orderedTopics() const {
    QMutexLocker locker(&_mutex);
    return _ordered;
}

// The owner stays bound, as the list's key still needs it and later topics start a new order.
void TopicServer::destoryAllTopic() {
    QMutexLocker locker(&_mutex);
    for (const auto &topic : qAsConst(_topics)) topic->destroy();
    _topics.clear();
    _ordered.clear();
    removeOrderedTopicListFromDB();
}

void TopicServer::saveOrderedTopicListToDB() {
    // A failed write keeps the order in memory; the next change stores it again.
    (void)Local::DB::setMessageValueForKey(listKey(), _ordered);
}

void TopicServer::removeOrderedTopicListFromDB() { (void)Local::DB::removeMessageKey(listKey()); }

void TopicServer::printOrderedTopicList() const {
    QMutexLocker locker(&_mutex);
    printOrderedLocked();
}

void TopicServer::printAllTopicInfo() const {
    QMutexLocker locker(&_mutex);
    printTopicsLocked();
}

void TopicServer::debugDumpLocked() const { printOrderedLocked(); }

// Subjects are message text: the debug log gets ids and counts only.
void TopicServer::printOrderedLocked() const {
    LOG_D(
        QStringLiteral("topics: %1 in order, %2 loaded").arg(_ordered.size()).arg(_topics.size()));
}

// Runs with the mutex held and prints in id order, which is the map's order and not the order of
// use.
void TopicServer::printTopicsLocked() const {
    for (const auto &topic : _topics)
        LOG_D(
            QStringLiteral("topic %1: last message %2").arg(topic->topicID(), topic->lastMsgUid()));
}
