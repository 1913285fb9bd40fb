#pragma once

// A hashtag topic: a text message that begins with "#", a subject of 1 to 100
// non-whitespace characters and a whitespace character belongs to the topic of that
// subject. A topic is stored in the message database under "topic:<id>:<property>", its
// id the MD5 hex of the subject (so subjects differing in letter case are two topics).

#include "storage/persistentobject.h"

namespace Xmpp {

class Topic : public PersistentObject {
    Q_OBJECT
    Q_PROPERTY(QString topicID READ topicID)
    Q_PROPERTY(QString subject READ subject WRITE setSubject)
    Q_PROPERTY(QString lastMsgUid READ lastMsgUid WRITE setLastMsgUid)
    Q_PROPERTY(QString lastWith READ lastWith WRITE setLastWith)

public:
    // The longest subject.
    static constexpr int kMaxSubject = 100;

    explicit Topic(const QString &topicId);
    ~Topic() override;

    // The subject of the topic the text begins with; empty when none.
    static QString getTopic(const QString &text);
    // True when the whole text is "#" or blanks, one word of 1 to 100 characters, and blanks.
    static bool checkIsPureTopic(const QString &text);
    // The id of a subject: 32 lower-case hex digits of its MD5.
    static QString idOf(const QString &subject);

    QString topicID() const { return _topicId; }
    QString subject() const { return _subject; }
    QString lastMsgUid() const { return _lastMsgUid; }
    QString lastWith() const { return _lastWith; }
    // Each stores a changed value at once (while auto-save is on); the same value writes
    // nothing.
    void setSubject(const QString &v);
    void setLastMsgUid(const QString &v);
    void setLastWith(const QString &v);

    QString toString() const;

protected:
    // The message database, without its read cache.
    QVariant read(const QString &key) override;
    bool write(const QString &key, const QVariant &value) override;
    bool remove(const QString &key) override;

private:
    void store(QString &member, const QString &v, const char *property);

    QString _topicId;
    QString _subject;
    QString _lastMsgUid;
    QString _lastWith;
};

} // namespace Xmpp
