/*
 * Cuts the subject out of a message text, derives the topic's id from it and keeps the topic's
 * strings. Every setter goes through one helper that compares, assigns and writes, and the storage
 * overrides send those writes to the message database.
 */
#include "session/registry/Topic.h"

#include "storage/dbkeys.h"
#include "storage/localdb.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace Xmpp {

Topic::Topic(const QString &topicId)
    : PersistentObject(QLatin1String(Local::DB::Key::TopicGenericKey)), _topicId(topicId) {}

Topic::~Topic() = default;

QString Topic::getTopic(const QString &text) {
    // "#news today" matches as "#news ", which leaves "news" once the "#" and the blank are cut;
    // "#news" alone gives an empty string, as a blank must follow the subject.
    static const QRegularExpression re(QStringLiteral("^#\\S{1,%1}\\s").arg(kMaxSubject));
    const QRegularExpressionMatch match = re.match(text);
    if (!match.hasMatch()) return QString();
    return match.captured(0).mid(1).trimmed();
}

bool Topic::checkIsPureTopic(const QString &text) {
    static const QRegularExpression re(
        QStringLiteral("\\A(?:^#|\\s+)\\S{1,%1}\\s+\\z").arg(kMaxSubject));
    return re.match(text).hasMatch();
}

QString Topic::idOf(const QString &subject) {
    return QString::fromLatin1(
        QCryptographicHash::hash(subject.toUtf8(), QCryptographicHash::Md5).toHex());
}

void Topic::store(QString &member, const QString &v, const char *property) {
    if (member == v) return;
    member = v;
    writeProperty(property, v);
}

void Topic::setSubject(const QString &v) { store(_subject, v, "subject"); }
void Topic::setLastMsgUid(const QString &v) { store(_lastMsgUid, v, "lastMsgUid"); }
void Topic::setLastWith(const QString &v) { store(_lastWith, v, "lastWith"); }

QString Topic::toString() const {
    // One arg call with all four values replaces in a single pass, so a "%3" inside a subject is
    // printed as it stands.
    return QStringLiteral("topicID:%1, subject:%2, lastMsgUid:%3, firstWith:%4")
        .arg(_topicId, _subject, _lastMsgUid, _lastWith);
}

QVariant Topic::read(const QString &key) { return Local::DB::messageValueForKey(key); }

bool Topic::write(const QString &key, const QVariant &value) {
    return Local::DB::setMessageValueForKey(key, value);
}

bool Topic::remove(const QString &key) { return Local::DB::removeMessageKey(key); }

} // namespace Xmpp
