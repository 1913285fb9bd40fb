#pragma once

#include <QString>

#include "session/message/Message.h"

namespace Xmpp {

// Everything of a message besides its text: cloud keys and addresses of the file, its
// thumbnail and full-size version, sizes, picture dimensions, play length, the
// anti-screenshot marks, the MIME type, the preview of an article or web page and the
// quoted message. A plain value type with two compact JSON forms:
//
//   body form   (dumpToBody / loadFromBody)    travels as the body of a media message;
//   local form  (dumpToLocal / loadFromLocal)  is kept in the message database: the body
//                                              form plus the two encryption heads.
//
// Both forms always hold every key, in ascending order. Reading never fails: text that is
// no JSON object resets the record to the defaults (the body form leaves the file's
// encryption head as it was).
class Attachment {
public:
    // Widths of the record's number fields, as the peers expect them.
    static constexpr qint64 MaxSize = 0x7fffffff;
    static constexpr int MaxDimension = 0x7fff;

    Attachment() = default;

    bool operator==(const Attachment &other) const;
    bool operator!=(const Attachment &other) const { return !(*this == other); }

    bool loadFromBody(const QString &json) { return _loadFromJson(json, false); }
    bool loadFromLocal(const QString &json) { return _loadFromJson(json, true); }
    QString dumpToBody() const { return _dumpToJson(false); }
    QString dumpToLocal() const { return _dumpToJson(true); }

    bool _loadFromJson(const QString &json, bool local);
    QString _dumpToJson(bool local) const;

    // Address of the file. The sending side keeps the local path of the file here (and of
    // its thumbnail in the thumbnail address before the upload). The body form carries every
    // address field (file, thumbnail, full-size file, preview image and page) as its file
    // name, the text after its last "/" or "\"; only a web address (http or https with a
    // host) travels as it stands.
    QString sourceUrl() const { return m_sourceUrl; }
    void setSourceUrl(const QString &url) { m_sourceUrl = url; }
    // The last "/" segment of the address as a name to store a received file under, or an
    // empty text when that segment cannot safely name a file ("", ".", "..", or holding a
    // "\" or a NUL).
    QString sourceFileName() const;

    QString thumbUrl() const { return m_thumbUrl; }
    void setThumbUrl(const QString &url) { m_thumbUrl = url; }
    QString originUrl() const { return m_originUrl; }
    void setOriginUrl(const QString &url) { m_originUrl = url; }
    QString sourceKey() const { return m_sourceKey; }
    void setSourceKey(const QString &key) { m_sourceKey = key; }
    QString thumbKey() const { return m_thumbKey; }
    void setThumbKey(const QString &key) { m_thumbKey = key; }
    QString originKey() const { return m_originKey; }
    void setOriginKey(const QString &key) { m_originKey = key; }

    // The number setters refuse (false, logged, field unchanged) a value that the record's
    // 16 or 32 bits cannot hold: such a file cannot be described to the peers.
    int width() const { return m_width; }
    [[nodiscard]] bool setWidth(qint64 width);
    int height() const { return m_height; }
    [[nodiscard]] bool setHeight(qint64 height);
    int audioLength() const { return m_audioLength; }
    [[nodiscard]] bool setAudioLength(qint64 seconds);
    qint64 sourceSize() const { return m_sourceSize; }
    [[nodiscard]] bool setSourceSize(qint64 bytes);
    qint64 thumbSize() const { return m_thumbSize; }
    [[nodiscard]] bool setThumbSize(qint64 bytes);
    qint64 originSize() const { return m_originSize; }
    [[nodiscard]] bool setOriginSize(qint64 bytes);
    int originTextLen() const { return m_originTextLen; }
    [[nodiscard]] bool setOriginTextLen(qint64 length);

    bool antiShot() const { return m_antiShot; }
    void setAntiShot(bool antiShot) { m_antiShot = antiShot; }
    QString noShotEffect() const { return m_noShotEffect; }
    void setNoShotEffect(const QString &effect) { m_noShotEffect = effect; }
    QString mimeType() const { return m_mimeType; }
    void setMimeType(const QString &type) { m_mimeType = type; }

    QString articleTitle() const { return m_articleTitle; }
    void setArticleTitle(const QString &title) { m_articleTitle = title; }
    QString articleImgUrl() const { return m_articleImgUrl; }
    void setArticleImgUrl(const QString &url) { m_articleImgUrl = url; }
    QString articleDesc() const { return m_articleDesc; }
    void setArticleDesc(const QString &desc) { m_articleDesc = desc; }
    QString articleUrl() const { return m_articleUrl; }
    void setArticleUrl(const QString &url) { m_articleUrl = url; }

    // The quoted message.
    QString getReplyMsgBody() const { return m_replyMsgContent; }
    void setReplyMsgBody(const QString &content) { m_replyMsgContent = content; }
    Message::ChatMessageType replyMsgType() const {
        return Message::ChatMessageType(m_replyMsgType);
    }
    void setReplyMsgType(Message::ChatMessageType type) { m_replyMsgType = qint16(type); }
    // The wire word of the quoted message's type; "text" for every type without a word.
    QString getReplyMsgType() const;
    QString getReplyMsgSrc() const { return m_replyMsgSrc; }
    void setReplyMsgSrc(const QString &src) { m_replyMsgSrc = src; }
    QString getReplyMsgUid() const { return m_replyMsgUid; }
    void setReplyMsgUid(const QString &uid) { m_replyMsgUid = uid; }
    QString replyMsgEncryptHead() const { return m_replyMsgEncryptHead; }
    void setReplyMsgEncryptHead(const QString &head) { m_replyMsgEncryptHead = head; }

    // Encryption head of this message's file; kept in the local form only.
    QString encryptHead() const { return m_encryptHead; }
    void setEncryptHead(const QString &head) { m_encryptHead = head; }

private:
    QString writeJson(bool local) const;
    QString m_sourceUrl;
    QString m_thumbUrl;
    QString m_originUrl;
    QString m_sourceKey;
    QString m_thumbKey;
    QString m_originKey;
    qint16 m_width = 0;
    qint16 m_height = 0;
    qint16 m_audioLength = 0;
    qint32 m_sourceSize = 0;
    qint32 m_thumbSize = 0;
    qint32 m_originSize = 0;
    bool m_antiShot = false;
    qint16 m_originTextLen = 0;
    QString m_noShotEffect;
    QString m_mimeType;
    QString m_articleTitle;
    QString m_articleImgUrl;
    QString m_articleDesc;
    QString m_articleUrl;
    QString m_replyMsgContent;
    qint16 m_replyMsgType = Message::Unknown;
    QString m_replyMsgSrc;
    QString m_replyMsgUid;
    QString m_replyMsgEncryptHead;
    QString m_encryptHead;
};

} // namespace Xmpp
