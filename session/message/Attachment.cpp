/*
 * Turns an attachment record into compact JSON and back, in a form for the peers and a fuller one
 * for the local database. Loading resolves every field by itself through the small readers below,
 * so a missing or mistyped value costs that field alone and the load still succeeds. Dumping goes
 * the other way: a default record gets a cached text, any other is written afresh, with address
 * fields cut down for the peers. The number setters refuse what the fields cannot hold, so a value
 * set through them reaches the JSON unchanged.
 */
#include "session/message/Attachment.h"

#include "core/logs.h"
#include "protocol/xmppHeader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace Xmpp {

namespace Key = Constants::Attachment::Key;

namespace {

// Both limits are exactly representable as a double, so the range test in exactInteger has no
// rounding at its edges.
constexpr qint64 kInt32Min = std::numeric_limits<qint32>::min();
constexpr qint64 kInt32Max = std::numeric_limits<qint32>::max();

// A missing key, a null, a number or an object all read as a null text; nothing is converted to a
// string.
QString readText(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

// A JSON number that is an exact integer within signed 32 bits, as it stands.
bool exactInteger(const QJsonValue &value, qint64 *result) {
    if (!value.isDouble()) return false;
    const double number = value.toDouble();
    // The range is tested before the cast, because converting a double that the integer type
    // cannot hold is undefined. 3.5 fails the first test and 2147483648 the last; on failure the
    // result stays untouched.
    if (number != std::trunc(number) || number < double(kInt32Min) || number > double(kInt32Max))
        return false;
    *result = qint64(number);
    return true;
}

// A number field: a decimal string or an exact integer. Whatever the field's width cannot
// hold reads as 0 rather than as the wrapped-around remainder.
template <typename Field>
Field readInteger(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    qint64 number = 0;
    if (value.isString()) {
        bool ok = false;
        // The whole string must be a decimal number: "12abc", "0x10" and an empty string fail and
        // read as 0.
        number = value.toString().toLongLong(&ok, 10);
        if (!ok) return 0;
    } else if (!exactInteger(value, &number)) {
        return 0;
    }
    // The comparison runs in 64 bits, before any narrowing. For a 16-bit field "40000" gives 0,
    // where a plain cast would give -25536.
    const bool fits =
        number >= std::numeric_limits<Field>::min() && number <= std::numeric_limits<Field>::max();
    return fits ? Field(number) : Field(0);
}

// Accepts a JSON boolean as well as the word for true as a string, compared exactly. Anything
// else, a number such as 1 included, reads as false.
bool readAntiShot(const QJsonObject &object) {
    const QJsonValue value = object.value(Key::AntiShot);
    if (value.isBool()) return value.toBool();
    return value.isString() && value.toString() == Constants::Common::Value::xTrue;
}

// Without a "/" lastIndexOf gives -1, so mid(0) returns the whole text; a path ending in "/" gives
// an empty one. A "\" is not treated as a separator here, which lets sourceFileName see it and
// refuse the name.
QString lastSegment(const QString &path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// What an address field carries to the peers. A web address (http or https with a host)
// travels as it stands; anything else may name a place on this machine (a file being sent,
// its thumbnail, a file: URL) and travels as its file name only: the text after its last
// "/" or "\".
QString outgoingAddress(const QString &value) {
    static const QRegularExpression web(QStringLiteral("^https?://[^/\\\\]"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (web.match(value).hasMatch()) return value;
    // The later of the two separators wins, so "C:\pics/a.png" gives "a.png". With neither present
    // cut is -1 and the value is kept whole.
    const int cut = qMax(value.lastIndexOf(QLatin1Char('/')), value.lastIndexOf(QLatin1Char('\\')));
    return value.mid(cut + 1);
}

// Stores a number the field's width can hold; refuses any other.
template <typename Field>
bool setChecked(qint64 value, Field *field, const char *name) {
    if (value < std::numeric_limits<Field>::min() || value > std::numeric_limits<Field>::max()) {
        LOG_E(QStringLiteral("[Attachment] %1 %2 does not fit the attachment record; refused")
                  .arg(QLatin1String(name))
                  .arg(value));
        return false;
    }
    *field = Field(value);
    return true;
}

} // namespace

// _dumpToJson relies on this comparison to recognise an empty record. A new field must be added
// here too, or a record with nothing but that field set would be dumped as the empty text and lose
// it.
bool Attachment::operator==(const Attachment &o) const {
    return m_sourceUrl == o.m_sourceUrl && m_thumbUrl == o.m_thumbUrl &&
           m_originUrl == o.m_originUrl && m_sourceKey == o.m_sourceKey &&
           m_thumbKey == o.m_thumbKey && m_originKey == o.m_originKey && m_width == o.m_width &&
           m_height == o.m_height && m_audioLength == o.m_audioLength &&
           m_sourceSize == o.m_sourceSize && m_thumbSize == o.m_thumbSize &&
           m_originSize == o.m_originSize && m_antiShot == o.m_antiShot &&
           m_originTextLen == o.m_originTextLen && m_noShotEffect == o.m_noShotEffect &&
           m_mimeType == o.m_mimeType && m_articleTitle == o.m_articleTitle &&
           m_articleImgUrl == o.m_articleImgUrl && m_articleDesc == o.m_articleDesc &&
           m_articleUrl == o.m_articleUrl && m_replyMsgContent == o.m_replyMsgContent &&
           m_replyMsgType == o.m_replyMsgType && m_replyMsgSrc == o.m_replyMsgSrc &&
           m_replyMsgUid == o.m_replyMsgUid && m_replyMsgEncryptHead == o.m_replyMsgEncryptHead &&
           m_encryptHead == o.m_encryptHead;
}

bool Attachment::_loadFromJson(const QString &json, bool local) {
    // Text that does not parse, or whose top level is an array, yields an empty object, so the
    // reads below all fall back to their defaults.
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    m_sourceUrl = readText(o, Key::SourceUrl);
    m_thumbUrl = readText(o, Key::ThumbUrl);
    m_originUrl = readText(o, Key::OriginUrl);
    m_sourceKey = readText(o, Key::SourceKey);
    m_thumbKey = readText(o, Key::ThumbKey);
    m_originKey = readText(o, Key::OriginKey);
    m_width = readInteger<qint16>(o, Key::Width);
    m_height = readInteger<qint16>(o, Key::Height);
    m_audioLength = readInteger<qint16>(o, Key::AudioLength);
    m_sourceSize = readInteger<qint32>(o, Key::SourceSize);
    m_thumbSize = readInteger<qint32>(o, Key::ThumbSize);
    m_originSize = readInteger<qint32>(o, Key::OriginSize);
    m_antiShot = readAntiShot(o);
    m_originTextLen = readInteger<qint16>(o, Key::OriginTextLen);
    m_noShotEffect = readText(o, Key::NoShotEffect);
    m_mimeType = readText(o, Key::MIMEType);
    m_articleTitle = readText(o, Key::ArticleTitle);
    m_articleImgUrl = readText(o, Key::ArticleImgUrl);
    m_articleDesc = readText(o, Key::ArticleDesc);
    m_articleUrl = readText(o, Key::ArticleUrl);
    m_replyMsgContent = readText(o, Key::ReplyMsgContent);
    // Unlike the other numbers, the quoted type is accepted as a JSON number only: a string such
    // as "5" gives 0, as does a value outside 16 bits.
    qint64 type = 0;
    const bool typeFits = exactInteger(o.value(Key::ReplayMsgType), &type) &&
                          type >= std::numeric_limits<qint16>::min() &&
                          type <= std::numeric_limits<qint16>::max();
    m_replyMsgType = typeFits ? qint16(type) : qint16(0);
    m_replyMsgSrc = readText(o, Key::ReplayMsgSrc);
    m_replyMsgUid = readText(o, Key::ReplayMsgUid);
    m_replyMsgEncryptHead = readText(o, Key::ReplayMsgEncryptHead);
    // ChatMessage::parse stores the head found during decryption before it loads the body, so a
    // body load must not touch this field.
    if (local) m_encryptHead = readText(o, Key::EncryptHead);
    return true;
}

QString Attachment::_dumpToJson(bool local) const {
    // Most messages carry no attachment: the text of an empty one is made once per form.
    static const Attachment empty;
    if (*this == empty) {
        // These call writeJson directly: going through _dumpToJson would re-enter the
        // initialisation of these very statics.
        static const QString emptyBody = empty.writeJson(false);
        static const QString emptyLocal = empty.writeJson(true);
        return local ? emptyLocal : emptyBody;
    }
    return writeJson(local);
}

QString Attachment::writeJson(bool local) const {
    QJsonObject o;
    // A local path stays on this machine: peers get the file name of every address field.
    const auto address = [local](const QString &value) {
        return local ? value : outgoingAddress(value);
    };
    // The insertion order does not matter, since QJsonObject keeps its keys sorted.
    o.insert(Key::SourceUrl, address(m_sourceUrl));
    o.insert(Key::ThumbUrl, address(m_thumbUrl));
    o.insert(Key::OriginUrl, address(m_originUrl));
    o.insert(Key::SourceKey, m_sourceKey);
    o.insert(Key::ThumbKey, m_thumbKey);
    o.insert(Key::OriginKey, m_originKey);
    o.insert(Key::Width, int(m_width));
    o.insert(Key::Height, int(m_height));
    o.insert(Key::AudioLength, int(m_audioLength));
    o.insert(Key::SourceSize, int(m_sourceSize));
    o.insert(Key::ThumbSize, int(m_thumbSize));
    o.insert(Key::OriginSize, int(m_originSize));
    o.insert(Key::AntiShot, m_antiShot);
    o.insert(Key::OriginTextLen, int(m_originTextLen));
    o.insert(Key::NoShotEffect, m_noShotEffect);
    o.insert(Key::MIMEType, m_mimeType);
    o.insert(Key::ArticleTitle, m_articleTitle);
    o.insert(Key::ArticleImgUrl, address(m_articleImgUrl));
    o.insert(Key::ArticleDesc, m_articleDesc);
    o.insert(Key::ArticleUrl, address(m_articleUrl));
    o.insert(Key::ReplyMsgContent, m_replyMsgContent);
    o.insert(Key::ReplayMsgType, int(m_replyMsgType));
    o.insert(Key::ReplayMsgSrc, m_replyMsgSrc);
    // Peers know the quoted message by its wire uid, never by the key it is kept under here.
    o.insert(Key::ReplayMsgUid, local ? m_replyMsgUid : Message::wireUidOf(m_replyMsgUid));
    // The two hash entries repeat the file and thumbnail keys. Loading does not read them back, so
    // the key entries alone decide what a loaded record holds.
    o.insert(Key::SourceHash, m_sourceKey);
    o.insert(Key::ThumbHash, m_thumbKey);
    // The body form becomes the message body sent to peers, so both encryption heads are left out
    // of it.
    if (local) {
        o.insert(Key::ReplayMsgEncryptHead, m_replyMsgEncryptHead);
        o.insert(Key::EncryptHead, m_encryptHead);
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString Attachment::sourceFileName() const {
    const QString name = lastSegment(m_sourceUrl);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('\\')) || name.contains(QChar(0))) {
        // An empty address simply means there is no file, so it is not worth a warning. The
        // refused name itself is kept out of the log.
        if (!m_sourceUrl.isEmpty())
            LOG_W(
                QStringLiteral("[Attachment] refused a received file name that is no plain name"));
        return QString();
    }
    return name;
}

// The template takes the limits from the member it is given, so changing a field's type changes
// the check with it: a width of 40000 is refused, while a file size of 40000 fits its 32 bits.
bool Attachment::setWidth(qint64 width) { return setChecked(width, &m_width, "width"); }
bool Attachment::setHeight(qint64 height) { return setChecked(height, &m_height, "height"); }
bool Attachment::setAudioLength(qint64 seconds) {
    return setChecked(seconds, &m_audioLength, "play length");
}
bool Attachment::setOriginTextLen(qint64 length) {
    return setChecked(length, &m_originTextLen, "text length");
}
bool Attachment::setSourceSize(qint64 bytes) {
    return setChecked(bytes, &m_sourceSize, "file size");
}
bool Attachment::setThumbSize(qint64 bytes) {
    return setChecked(bytes, &m_thumbSize, "thumbnail size");
}
bool Attachment::setOriginSize(qint64 bytes) {
    return setChecked(bytes, &m_originSize, "full-size file size");
}

// ChatMessage::replyType maps the same words back to types, so a new word needs an entry in both.
// The stored number may come straight from received JSON and match no enumerator; the default
// branch covers that.
QString Attachment::getReplyMsgType() const {
    namespace V = Constants::Message::Value;
    switch (m_replyMsgType) {
    case Message::Audio: return V::MsgTypeAudio;
    case Message::Image: return V::MsgTypeImage;
    case Message::Video: return V::MsgTypeVideo;
    case Message::File: return V::MsgTypeFile;
    case Message::Card: return V::MsgTypeCard;
    case Message::GroupVote: return V::MsgTypeGroupVote;
    case Message::GroupReview: return V::MsgTypeGroupReview;
    case Message::ChannelArticle: return V::MsgTypeChannelArticle;
    case Message::Share: return V::MsgTypeShare;
    default: return V::MsgTypeText;
    }
}

} // namespace Xmpp
