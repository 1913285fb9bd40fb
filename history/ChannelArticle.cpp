#include "history/ChannelArticle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <climits>
#include <cmath>

namespace {

QString stringOf(const QJsonObject &object, const char *key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// The server dates articles in milliseconds: any whole number of the signed 64-bit range
// (exact up to 2^53, as JSON numbers are); a fraction or a number outside the range is none.
qint64 updateTimeOf(const QJsonObject &object) {
    const QJsonValue value = object.value(QLatin1String("update_time"));
    if (!value.isDouble()) return 0;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number) return 0;
    // -2^63 is a double exactly; 2^63 is the first double above the range.
    constexpr double kLimit = 9223372036854775808.0;
    if (number < -kLimit || number >= kLimit) return 0;
    return qint64(number);
}

// JSON string escaping as the article opener and the browser helper read it: the quote, the
// backslash and the control characters escaped, everything else written as it is, but for a
// lone surrogate (a JSON text may carry one escaped), which as UTF-8 would turn into another
// character: it stays escaped.
void appendString(QString &out, const QString &text) {
    out += QLatin1Char('"');
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate()) {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            continue;
        }
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20) {
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                out += c;
            }
        }
    }
    out += QLatin1Char('"');
}

void appendKey(QString &out, const char *key) {
    if (out.size() > 2) out += QLatin1Char(',');
    appendString(out, QLatin1String(key));
    out += QLatin1Char(':');
}

} // namespace

QVector<ChannelArticleFields> readChannelArticles(const QString &content) {
    QVector<ChannelArticleFields> result;
    const QJsonDocument document = QJsonDocument::fromJson(content.toUtf8());
    if (!document.isArray()) return result;
    const QJsonArray array = document.array();
    result.reserve(array.size());
    for (const QJsonValue &element : array) {
        const QJsonObject object = element.toObject(); // not an object: no keys
        ChannelArticleFields fields;
        fields.articleId = stringOf(object, "article_id");
        fields.channelId = stringOf(object, "channel_inner_id");
        fields.title = stringOf(object, "title");
        fields.digest = stringOf(object, "digest");
        fields.imgKey = stringOf(object, "title_img_key");
        fields.channelName = stringOf(object, "channel_name");
        fields.updateTime = updateTimeOf(object);
        const auto allow = object.constFind(QLatin1String("allow_forwarding"));
        if (allow != object.constEnd()) {
            fields.hasAllowForwarding = true;
            fields.allowForwarding = allow->isBool() && allow->toBool();
        }
        result.append(fields);
    }
    return result;
}

QString writeChannelArticle(const ChannelArticleFields &fields,
                            ChannelArticleForwardKey forwardKey) {
    QString out = QStringLiteral("[{");
    if (forwardKey == ChannelArticleForwardKey::Always || fields.hasAllowForwarding) {
        appendKey(out, "allow_forwarding");
        out += fields.allowForwarding ? QLatin1String("true") : QLatin1String("false");
    }
    appendKey(out, "article_id");
    appendString(out, fields.articleId);
    appendKey(out, "channel_inner_id");
    appendString(out, fields.channelId);
    appendKey(out, "channel_name");
    appendString(out, fields.channelName);
    appendKey(out, "digest");
    appendString(out, fields.digest);
    appendKey(out, "title");
    appendString(out, fields.title);
    appendKey(out, "title_img_key");
    appendString(out, fields.imgKey);
    appendKey(out, "update_time");
    out += QString::number(fields.updateTime);
    out += QLatin1String("}]");
    return out;
}

ChannelArticleCrop channelArticleCrop(const QSize &picture, const QSize &box) {
    ChannelArticleCrop crop;
    if (picture.width() <= 0 || picture.height() <= 0 || box.isEmpty()) return crop;
    const qint64 pw = picture.width(), ph = picture.height();
    const qint64 bw = box.width(), bh = box.height();
    // Scaled to the box's width; when that leaves it lower than the box, scaled to the box's
    // height instead. Both from the picture's own sides: scaling an already rounded height
    // would stretch a wide picture, and a very wide one would round to no height at all.
    qint64 iw = bw, ih = bw * ph / pw;
    if (bh * pw > bw * ph) {
        iw = bh * pw / ph;
        ih = bh;
    }
    // Never a side of 0: a scaled picture of no height cannot be drawn from.
    crop.scaled = QSize(int(qBound<qint64>(1, iw, INT_MAX)), int(qBound<qint64>(1, ih, INT_MAX)));
    // The middle of the scaled picture: what is cut off goes equally from both sides.
    crop.source = QRect(int((crop.scaled.width() - bw) / 2), int((crop.scaled.height() - bh) / 2),
                        int(bw), int(bh));
    return crop;
}

ChannelArticle::ChannelArticle(const QString &articleId) { _fields.articleId = articleId; }

ChannelArticle::~ChannelArticle() = default;

void ChannelArticle::setImg(const QString &key) {
    _fields.imgKey = key;
    // No cover: nothing to download (an empty key is no object of the store) and no picture.
    if (key.isEmpty()) {
        _ownImg.reset();
        _img = ImagePtr();
        return;
    }
    _img = ImagePtr(_fields.articleId, key, 0, false, QString(), 0, 0);
    _ownImg.reset(_img.get());
}

QString ChannelArticle::toContent() const { return writeChannelArticle(_fields); }
