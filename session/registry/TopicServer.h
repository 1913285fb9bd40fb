#pragma once

// The hashtag topics of the signed-in account: the topic ids in order of use (most recent
// first), stored in the message database under "topic:list:owner:<owner>", and the topic
// records, loaded on first use. Sending, live receiving and pulled history move a topic
// to the front; taking a stored message into the cache only appends a topic the order
// lacks, so loading old history never reorders.
//
// One non-recursive mutex guards the owner, the order and the map; database work runs
// under it (the registry mutex before the database mutex). Topic subjects are message
// text: they reach the debug channel in debug builds only and never the log.

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

namespace Xmpp {
class Topic;
}

class TopicServer : public QObject {
    Q_OBJECT

public:
    // The process-wide registry, created on first use (exactly once) and never destroyed.
    static TopicServer *shareInstance();

    TopicServer() = default;
    ~TopicServer() override;

    void init() {}

    // Binds the registry to an account (node name): another owner clears the memory first;
    // the order is then reloaded from the database. An empty owner unbinds.
    void setOwner(const QString &owner);
    // The order stored for the owner replaces the one in memory.
    void loadLocal();
    // Forgets the owner, the order and the topics; the database is untouched.
    void clear();

    // Records the topic a text begins with; its id, or empty when there is none or the
    // registry is unbound.
    QString checkAndAddValidTopic(const QString &text, bool toFront);
    // Records a topic by subject (a new one stores its subject); toFront moves it to the
    // front, otherwise it is appended when missing. Its id, or empty.
    QString addTopic(const QString &subject, bool toFront);
    // A stored topic, or null.
    QSharedPointer<Xmpp::Topic> topic(const QString &topicId);
    QStringList orderedTopics() const;

    // Removes the stored records of the topics in memory and the stored order.
    void destoryAllTopic();

    void printOrderedTopicList() const;
    void printAllTopicInfo() const;

private:
    void saveOrderedTopicListToDB();
    void removeOrderedTopicListFromDB();
    QString listKey() const;
    void debugDumpLocked() const;
    void printOrderedLocked() const;
    void printTopicsLocked() const;

    mutable QMutex _mutex;
    QString _owner;
    QStringList _ordered;
    QMap<QString, QSharedPointer<Xmpp::Topic>> _topics;
};
