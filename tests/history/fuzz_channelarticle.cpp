// libFuzzer target (built only with clang) for the articles of a channel-article message: any
// text as the message content. Every article read is written as its open link's one-article
// array (with the forwarding key always, and only as read) and read back to the same fields;
// a content that is no JSON array reads as none. The first bytes also give a picture and a
// box, whose crop covers the box from inside the picture as scaled.

#include "history/ChannelArticle.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>

#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool sameArticle(const ChannelArticleFields &a, const ChannelArticleFields &b) {
    return a.articleId == b.articleId && a.channelId == b.channelId && a.title == b.title &&
           a.digest == b.digest && a.imgKey == b.imgKey && a.channelName == b.channelName &&
           a.updateTime == b.updateTime && a.allowForwarding == b.allowForwarding;
}

void checkCrop(const uint8_t *data) {
    int32_t sides[4];
    std::memcpy(sides, data, sizeof sides);
    const QSize picture(sides[0], sides[1]), box(sides[2] & 0xffff, sides[3] & 0xffff);
    const ChannelArticleCrop crop = channelArticleCrop(picture, box);
    if (picture.width() <= 0 || picture.height() <= 0 || box.isEmpty()) {
        if (!crop.isEmpty()) std::abort();
        return;
    }
    if (crop.scaled.width() < 1 || crop.scaled.height() < 1) std::abort();
    // The scaled picture covers the box: one side equals it, the other is at least as long
    // (a side past the int range is held at its end); the part painted is the box's size,
    // inside the picture, as far from one edge as from the other (give or take a pixel).
    if (crop.scaled.width() != box.width() && crop.scaled.height() != box.height()) std::abort();
    if (crop.scaled.width() < box.width() || crop.scaled.height() < box.height()) std::abort();
    if (crop.source.size() != box) std::abort();
    if (!QRect(QPoint(0, 0), crop.scaled).contains(crop.source)) std::abort();
    const qint64 left = crop.source.left(),
                 right = qint64(crop.scaled.width()) - crop.source.left() - box.width();
    const qint64 top = crop.source.top(),
                 bottom = qint64(crop.scaled.height()) - crop.source.top() - box.height();
    if (right - left > 1 || right < left || bottom - top > 1 || bottom < top) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size >= 16) checkCrop(data);
    const QString content = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    // Qt 5's JSON parser leaks on a key given twice with objects as values, before any code
    // of ours: the leak check leaves the readings out.
    __lsan_disable();
    const QVector<ChannelArticleFields> articles = readChannelArticles(content);
    const bool array = QJsonDocument::fromJson(content.toUtf8()).isArray();
    __lsan_enable();
    if (!array && !articles.isEmpty()) std::abort();
    for (const ChannelArticleFields &article : articles) {
        const QString link = writeChannelArticle(article);
        __lsan_disable();
        const QVector<ChannelArticleFields> back = readChannelArticles(link);
        __lsan_enable();
        if (back.size() != 1 || !back.first().hasAllowForwarding ||
            !sameArticle(back.first(), article)) {
            std::abort();
        }
        if (writeChannelArticle(back.first()) != link) std::abort();
        // Written with the forwarding key only as it was read, it reads back the same too.
        __lsan_disable();
        const QVector<ChannelArticleFields> asRead =
            readChannelArticles(writeChannelArticle(article, ChannelArticleForwardKey::AsRead));
        __lsan_enable();
        if (asRead.size() != 1 || asRead.first().hasAllowForwarding != article.hasAllowForwarding ||
            !sameArticle(asRead.first(), article)) {
            std::abort();
        }
    }
    return 0;
}
