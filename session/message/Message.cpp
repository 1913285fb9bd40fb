/*
 * Each setter assigns its field and then hands the value to the base class's writeProperty, and
 * the overrides read, write, remove and readUnder carry stored values to and from the message
 * database. Before a write or removal of a property that the kept look at a chat's newest messages
 * depends on, the registry is told to drop that look for the chat in _with. A sequence number also
 * maintains a per-chat index entry, which is built from _with, so the chat has to be set before
 * the number. The attachment record is created only when it differs from the empty one. The
 * timestamp counters and the table of shared names belong to the whole process, not to one
 * message.
 */
#include "session/message/Message.h"

#include "core/logs.h"
#include "protocol/JidNames.h"
#include "protocol/XmppUtils.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/message/Attachment.h"
#include "session/peer/User.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "storage/dbkeys.h"
#include "storage/localdb.h"

#include <QMetaEnum>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <atomic>

namespace Xmpp {

namespace {

// A number without an enumerator, such as one loaded from storage, gives an empty text, because
// valueToKey returns null for it.
template <typename Enum>
QString enumName(Enum value) {
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(value)));
}

QString truth(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Relaxed order is enough for both counters: they are only compared with an earlier reading of
// themselves and publish no other data.
std::atomic<quint64> gTimestampChanges{0};
std::atomic<quint64> gTimestampWrites{0};

// Both arguments are filled in by one arg call, so a uid that itself contains "%2" is not expanded
// again, as it could be with two chained calls.
QString messageKey(const QString &uid, const QString &name) {
    return QString::fromLatin1(Local::DB::Key::MessageGenericKey).arg(uid, name);
}

// One text for every message's key pattern, shared rather than made for each message.
const QString &messageKeyPattern() {
    static const QString pattern = QString::fromLatin1(Local::DB::Key::MessageGenericKey);
    return pattern;
}

// The names of a message's parties as one text per name for every message: a large history
// names the same few thousand parties tens of thousands of times. Bounded, past which a name
// keeps a text of its own.
QString sharedName(const QString &name) {
    constexpr int kSharedNamesMax = 200000;
    if (name.isEmpty()) return name;
    static QMutex mutex;
    static QSet<QString> names;
    QMutexLocker lock(&mutex);
    // The returned copy is made while the lock is still held, so an insert from another thread
    // cannot move the entry during the copy. On the first sighting the caller's own text becomes
    // the shared one. Nothing is removed from the set.
    const auto found = names.constFind(name);
    if (found != names.cend()) return *found;
    if (names.size() < kSharedNamesMax) names.insert(name);
    return name;
}

const Attachment &emptyAttachment() {
    static const Attachment empty;
    return empty;
}

} // namespace

Message::Message(const QString &uid) : PersistentObject(messageKeyPattern()), _uniqueId(uid) {}

Message::~Message() = default;

// Uid "a1" in chat "bob" gives "a1§bob", and wireUidOf turns that back into "a1".
QString Message::chatKey(const QString &uid, const QString &chat) {
    return uid + kChatKeyMark + chat;
}

// The cut is at the first mark, so a mark inside the chat part does no harm. A key that begins
// with the mark gives an empty uid.
QString Message::wireUidOf(const QString &key) {
    const int mark = key.indexOf(kChatKeyMark);
    return mark < 0 ? key : key.left(mark);
}

bool Message::isWireUid(const QString &uid) {
    return !uid.isEmpty() && !uid.contains(kChatKeyMark);
}

bool Message::load() {
    if (!PersistentObject::load()) return false;
    _requestedStatusTimestamp = 0;
    return true;
}

// Looks at another key than load() does, which goes by "content". As each property is written on
// its own, a true result here does not promise that load() succeeds.
bool Message::cached(const QString &uid) {
    return Local::DB::messageValueForKey(messageKey(uid, QStringLiteral("timestamp")), false)
        .isValid();
}

QVariant Message::valueByIDAndValueName(const QString &uid, const QString &valueName, bool cache) {
    return Local::DB::messageValueForKey(messageKey(uid, valueName), cache);
}

QVariant Message::read(const QString &key) { return Local::DB::messageValueForKey(key, false); }

bool Message::readUnder(const QString &prefix, const QStringList &names,
                        QHash<QString, QVariant> &values) {
    // True says that the lookup was made, not that it found a value.
    values = Local::DB::messageValuesUnderPrefix(prefix, names);
    return true;
}

namespace {

// Whether the stored value under the key is one the sign-in's look at a chat's newest held
// messages reads (Messages::HeldLook): then the look kept for the message's chat goes first.
bool readByHeldLook(const QString &key) {
    // The property name is what follows the last colon, so colons inside the uid do not matter:
    // "message:u1:readState" gives "readState". An index key such as "message:peer:bob:5" gives
    // "5" and matches nothing.
    const int colon = key.lastIndexOf(QLatin1Char(':'));
    const QStringView name = QStringView(key).mid(colon + 1);
    // This list has to match what the look reads. A name missing here would let a kept look live
    // on with an outdated value.
    for (const char *read : {"content", "readState", "with", "type", "dir", "seqNo", "prev"})
        if (name == QLatin1String(read)) return true;
    return false;
}

} // namespace

// The chat reported is _with as it stands at this moment. Setters assign before they write, so a
// change of chat arrives here with the new name, and setWith has to report the old one itself.
bool Message::write(const QString &key, const QVariant &value) {
    if (readByHeldLook(key)) messageData()->heldChanged(_with);
    return Local::DB::setMessageValueForKey(key, value);
}

bool Message::remove(const QString &key) {
    if (readByHeldLook(key)) messageData()->heldChanged(_with);
    return Local::DB::removeMessageKey(key);
}

void Message::setContent(const QString &content) {
    _content = content;
    writeProperty("content", content);
}

// The enum's number is what gets stored, here and in the other enum setters, so renumbering an
// enumerator would change the meaning of messages already stored.
void Message::setState(MessageStatus state) {
    _state = state;
    writeProperty("state", int(state));
}

void Message::setReadState(ReadStatus state) {
    _readState = state;
    writeProperty("readState", int(state));
}

void Message::setWith(const QString &with) {
    // Moved to another chat: the chat it leaves no longer holds it as it was.
    if (autoSave() && !_with.isEmpty() && _with != with) messageData()->heldChanged(_with);
    _with = sharedName(with);
    writeProperty("with", with);
}

void Message::setSrc(const QString &src) {
    _src = sharedName(src);
    writeProperty("src", src);
}

void Message::setTimestamp(const QString &timestamp) {
    // Both tests need the old value, so they come before the assignment. On a new object "100"
    // counts as a write only; a following "200" counts as a write and a change; "200" again counts
    // as neither. A timestamp assigned by load() is counted in the same way.
    if (!_timestamp.isEmpty() && timestamp != _timestamp)
        gTimestampChanges.fetch_add(1, std::memory_order_relaxed);
    if (timestamp != _timestamp) gTimestampWrites.fetch_add(1, std::memory_order_relaxed);
    _timestamp = timestamp;
    writeProperty("timestamp", timestamp);
}

void Message::setType(ChatMessageType type) {
    _type = type;
    writeProperty("type", int(type));
}

void Message::setDir(MessageDir dir) {
    _dir = dir;
    writeProperty("dir", int(dir));
}

void Message::setChatType(ChatType type) {
    _chatType = type;
    writeProperty("chatType", int(type));
}

void Message::setSecurity(bool on) {
    _security = on;
    writeProperty("security", on);
}

void Message::setBurnType(MessageBurnType type) {
    _burnType = type;
    writeProperty("burnType", int(type));
}

// The result may be the empty record shared by all messages. Such a reference does not follow a
// later editAttachment(), which gives the message a record of its own.
const Attachment &Message::attachmentRecord() const {
    return _attachment ? *_attachment : emptyAttachment();
}

Attachment &Message::editAttachment() {
    if (!_attachment) _attachment = std::make_unique<Attachment>();
    return *_attachment;
}

void Message::keepAttachment(const Attachment &attachment) {
    // An existing record is overwritten even by an empty one, so an attachment can be cleared.
    // Only a message that has no record yet skips the empty one and stays without an allocation.
    if (_attachment || attachment != emptyAttachment()) editAttachment() = attachment;
}

Attachment Message::attachment() const { return attachmentRecord(); }

void Message::setAttachment(const Attachment &attachment) {
    keepAttachment(attachment);
    writeAttachment();
}

QString Message::storedAttachment() const { return attachmentRecord().dumpToLocal(); }

void Message::setStoredAttachment(const QString &json) {
    // Malformed text gives the default record.
    Attachment loaded;
    loaded.loadFromLocal(json);
    keepAttachment(loaded);
    // load() comes through here too; the write is then refused, and only the record is filled.
    writeAttachment();
}

void Message::writeAttachment() { writeProperty("attachment", attachmentRecord().dumpToLocal()); }

void Message::setAttachmentArticleInfo(const QString &title, const QString &url,
                                       const QString &desc, const QString &imgUrl) {
    // The record is edited in place, so its other data, such as a quoted message, stays. The four
    // fields cost one write of the whole record.
    Attachment &record = editAttachment();
    record.setArticleTitle(title);
    record.setArticleUrl(url);
    record.setArticleDesc(desc);
    record.setArticleImgUrl(imgUrl);
    writeAttachment();
}

void Message::setReplyInfo(const QString &content, ChatMessageType type, const QString &src,
                           const QString &uid, const QString &encryptHead) {
    Attachment &record = editAttachment();
    record.setReplyMsgBody(content);
    record.setReplyMsgType(type);
    record.setReplyMsgSrc(src);
    record.setReplyMsgUid(uid);
    record.setReplyMsgEncryptHead(encryptHead);
    writeAttachment();
}

void Message::quote(const Message &quoted) {
    const Attachment &quotedAttachment = quoted.attachmentRecord();
    setReplyState(true);
    // Only audio, image, video and file messages are quoted by their attachment; a card, for
    // example, is quoted by its content. The sender is kept as a bare JID built with the server's
    // domain, not as the plain name.
    setReplyInfo(quoted.hasAttchment() ? quotedAttachment.dumpToBody() : quoted.content(),
                 quoted.type(), Utils::nameToBareJid(quoted.src(), server().xmppDomain),
                 quoted.wireUid(), quotedAttachment.encryptHead());
}

void Message::setAttention(bool on) {
    _attention = on;
    writeProperty("attention", on);
}

void Message::setAttentioner(const QString &attentioner) {
    _attentioner = attentioner;
    writeProperty("attentioner", attentioner);
}

void Message::setAtNames(const QStringList &names) {
    _atNames = names;
    writeProperty("atNames", names);
}

void Message::setSourceDevice(const QString &device) {
    _sourceDevice = device;
    writeProperty("sourceDevice", device);
}

void Message::setWithDevice(const QString &device) {
    _withDevice = device;
    writeProperty("withDevice", device);
}

void Message::setLink(QString &field, const char *name, const QString &uid) {
    // A link to itself would make a walk along the chain circle forever. An empty uid passes the
    // guard on a message that has a uid, and so clears a link that was set.
    if (uid == _uniqueId || uid == field) return;
    field = uid;
    writeProperty(name, uid);
}

void Message::setPrev(const QString &uid) { setLink(_prev, "prev", uid); }
void Message::setNext(const QString &uid) { setLink(_next, "next", uid); }
void Message::setPrevFrom(const QString &uid) { setLink(_prevFrom, "prevFrom", uid); }
void Message::setNextFrom(const QString &uid) { setLink(_nextFrom, "nextFrom", uid); }
void Message::setPrevAttention(const QString &uid) {
    setLink(_prevAttention, "prevAttention", uid);
}
void Message::setNextAttention(const QString &uid) {
    setLink(_nextAttention, "nextAttention", uid);
}
void Message::setPrevUnread(const QString &uid) { setLink(_prevUnread, "prevUnread", uid); }
void Message::setNextUnread(const QString &uid) { setLink(_nextUnread, "nextUnread", uid); }

void Message::setSeqNo(int n) {
    _seqNo = n;
    // writeProperty refuses an empty uid and a load in progress; the index follows it.
    if (!writeProperty("seqNo", n) || n <= 0) return;
    // The key contains the present chat, so a later setWith does not move the entry.
    const QString key =
        QString::fromLatin1(Local::DB::Key::MessageSeqnoKey).arg(_with, QString::number(n));
    // The index names one message per number: another message of the chat that holds this
    // very number keeps it (a key left behind by a message numbered again is free).
    const QString holder = Local::DB::messageValueForKey(key).toString();
    // Say the entry for number 7 in chat "bob" names u1. If u1 is stored with number 7 and chat
    // "bob", it keeps the entry. If u1 has since been given number 8, the entry is stale and is
    // overwritten below.
    if (!holder.isEmpty() && holder != _uniqueId && holdsNumber(holder, _with, n)) {
        LOG_W(QStringLiteral("message %1 of %2: number %3 is another message's, its index "
                             "stays")
                  .arg(_uniqueId, _with)
                  .arg(n));
        return;
    }
    write(key, _uniqueId);
}

bool Message::holdsNumber(const QString &uid, const QString &chat, int n) {
    // Compares the stored values, not those of a live object. A uid with nothing stored reads as
    // number 0 and so cannot hold a number above 0.
    return valueByIDAndValueName(uid, QStringLiteral("seqNo"), false).toInt() == n &&
           valueByIDAndValueName(uid, QStringLiteral("with"), false).toString() == chat;
}

void Message::setStorage(const QString &storage) {
    _storage = storage;
    writeProperty("storage", storage);
}

void Message::setReplyState(bool on) {
    _replyInfo = on;
    writeProperty("replyInfo", on);
}

void Message::setTopIsRead(bool on) {
    if (on == _topIsRead) return;
    _topIsRead = on;
    writeProperty("topIsRead", on);
}

void Message::setMediaIsRead(bool on) {
    if (on == _mediaIsRead) return;
    _mediaIsRead = on;
    writeProperty("mediaIsRead", on);
}

void Message::setUnreadable(bool on) {
    if (on == _unreadable) return;
    _unreadable = on;
    writeProperty("unreadable", on);
}

bool Message::remoteDestroyAsked() const {
    if (_remoteDestroyAsked) return true;
    if (src() != selfName() || !Peer::checkNameIsUser(with())) return false;
    Peers *peers = peerData();
    const User *user = peers ? peers->user(with()) : nullptr;
    const quint64 upTo = user ? user->remoteDestroyAskedUpTo() : 0;
    // With a request up to 1000, messages stamped 900 and 1000 are covered and 1001 is not. An
    // upTo of 0 means no request for the whole chat.
    return upTo > 0 && timestampUint() <= upTo;
}

void Message::setRemoteDestroyAsked(bool on) {
    // Compares the message's own flag, not the getter, which may be true through the chat's
    // request alone. Clearing the flag does not lift that request.
    if (on == _remoteDestroyAsked) return;
    _remoteDestroyAsked = on;
    writeProperty("remoteDestroyAsked", on);
}

bool Message::AT() const { return !_atNames.isEmpty() && _atNames.contains(selfName()); }

// The direction has to be set first. A new object is Recv and Unread (1), so Sent (2) is refused
// until the direction is Send. A sent message at peerRead (4) refuses peerReceived (3), and an
// equal state is accepted both ways.
bool Message::canUpdateReadState(ReadStatus status) const {
    if (_dir == Recv) return int(status) <= int(_readState);
    return int(status) >= int(_readState);
}

bool Message::hasAttchment() const {
    return _type == Audio || _type == Image || _type == Video || _type == File;
}

bool Message::isMediaMessage() const {
    switch (_type) {
    case Audio:
    case Image:
    case Video:
    case File:
    case Card:
    case GroupVote:
    case GroupReview:
    case ChannelArticle:
    case Share: return true;
    // A text counts as media once its attachment carries an article title, that is, a link
    // preview.
    case Text: return !attachmentRecord().articleTitle().isEmpty();
    default: return false;
    }
}

// Empty, negative, overflowing or non-numeric text gives 0, so in the comparison operators such a
// message ranks before any with a real time.
quint64 Message::timestampUint() const {
    bool ok = false;
    const quint64 value = _timestamp.toULongLong(&ok);
    return ok ? value : 0;
}

quint64 Message::timestampChanges() { return gTimestampChanges.load(std::memory_order_relaxed); }

quint64 Message::timestampWrites() { return gTimestampWrites.load(std::memory_order_relaxed); }

QString Message::toString() const {
    // A new message "u1" starts as "Message: uniqueId u1, state Success, readState Unread, with ,
    // src ": empty fields keep their label.
    const std::pair<const char *, QString> fields[] = {
        {"Message: uniqueId ", _uniqueId},
        {", state ", enumName(_state)},
        {", readState ", enumName(_readState)},
        {", with ", _with},
        {", src ", _src},
        {", timestamp ", _timestamp},
        {", type ", enumName(_type)},
        {", dir ", enumName(_dir)},
        {", chatType ", enumName(_chatType)},
        {", security ", truth(_security)},
        {", burnType ", enumName(_burnType)},
        {", attention ", truth(_attention)},
        {", attentioner ", _attentioner},
        {", atNames ", Utils::stringByList(_atNames)},
        {", sourceDevice ", _sourceDevice},
        {", withDevice ", _withDevice},
        {", seqno ", QString::number(_seqNo)},
        {", prev ", _prev},
        {", next ", _next},
        {", prevFrom", _prevFrom},
        {", nextFrom ", _nextFrom},
        {", _prevAttention ", _prevAttention},
        {", nextAttention ", _nextAttention},
        {", prevUnread ", _prevUnread},
        {", nextUnread ", _nextUnread},
        {", _storage ", _storage},
        {", _topIsRead:", truth(_topIsRead)},
        {", reply:", truth(_replyInfo)},
        {", _mediaIsRead:", truth(_mediaIsRead)},
        {", unreadable:", truth(_unreadable)},
    };
    QString text;
    for (const auto &field : fields) text += QLatin1String(field.first) + field.second;
    return text;
}

} // namespace Xmpp
