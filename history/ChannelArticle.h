#pragma once

// The articles a channel publishes, as a channel-article message carries them: a JSON array of
// objects in the message content. One reader and one writer of that JSON for every place that
// shows or hands on an article (the article cards, the pinned bar, the context actions), and
// the record a card keeps of one article with its title picture.
//
// Reading never fails: anything that is not an array of objects reads as fewer articles or
// as empty fields. User-interface thread only (the record's picture).

#include "ui/images/images.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

#include <memory>

// One article as the JSON gives it.
struct ChannelArticleFields {
    QString articleId;
    QString channelId;
    QString title;
    QString digest;
    QString imgKey;
    QString channelName;
    // Milliseconds: a whole number in the signed 64-bit range, else 0.
    qint64 updateTime = 0;
    // Whether the object had the "allow_forwarding" key at all.
    bool hasAllowForwarding = false;
    // Only JSON true allows; an absent key allows too.
    bool allowForwarding = true;
};

// The articles of a message content in order; none for text that is not a JSON array. An
// element that is not an object reads as an article of empty fields.
QVector<ChannelArticleFields> readChannelArticles(const QString &content);

// The one-article array an article's open link carries: compact, keys in ascending order,
// non-ASCII text as it stands. Every key is written, "allow_forwarding" too unless `asRead`
// asks for it only when the article was read with it (hasAllowForwarding).
enum class ChannelArticleForwardKey { Always, AsRead };
QString writeChannelArticle(const ChannelArticleFields &fields,
                            ChannelArticleForwardKey forwardKey = ChannelArticleForwardKey::Always);

// The scaled size of a picture and the part of it painted so that it covers a box: scaled to
// the box's width, enlarged further when it is then lower than the box, its middle shown and
// what overflows cut off equally on both sides. Empty (nothing to paint) for a picture or a
// box without area.
struct ChannelArticleCrop {
    QSize scaled;
    QRect source;
    bool isEmpty() const { return scaled.isEmpty(); }
};
ChannelArticleCrop channelArticleCrop(const QSize &picture, const QSize &box);

// One article a card shows. Owns its title picture.
class ChannelArticle {
public:
    explicit ChannelArticle(const QString &articleId);
    ~ChannelArticle();
    ChannelArticle(const ChannelArticle &) = delete;
    ChannelArticle &operator=(const ChannelArticle &) = delete;

    QString articleID() const { return _fields.articleId; }
    QString title() const { return _fields.title; }
    QString digest() const { return _fields.digest; }
    QString channelID() const { return _fields.channelId; }
    QString channelName() const { return _fields.channelName; }
    QString imgKey() const { return _fields.imgKey; }
    qint64 updateTime() const { return _fields.updateTime; }
    bool allowForwarding() const { return _fields.allowForwarding; }
    ImagePtr img() const { return _img; }
    // Whether the article has a cover picture: a card of one without leaves its place out.
    bool hasImg() const { return !_fields.imgKey.isEmpty(); }

    void setTitle(const QString &title) { _fields.title = title; }
    void setDigest(const QString &digest) { _fields.digest = digest; }
    // The picture becomes the cloud image (article id, key), read from the local cache when
    // it is there, else downloaded; nothing is started here.
    void setImg(const QString &key);
    void setChannelID(const QString &id) { _fields.channelId = id; }
    void setChannelName(const QString &name) { _fields.channelName = name; }
    void setUpdateTime(qint64 time) { _fields.updateTime = time; }
    void setAllowForwarding(bool allow) { _fields.allowForwarding = allow; }

    // writeChannelArticle of this record.
    QString toContent() const;

private:
    ChannelArticleFields _fields;
    std::unique_ptr<Image> _ownImg;
    ImagePtr _img;
};
