/*
 * Hands out one shared record per id for photos, videos, voice clips, documents, plain files and
 * web page cards, creating it on first request. A record first asked for by id alone is a
 * placeholder with date 0; the feed functions turn a message's attachment into values and pass
 * them to the set functions, which fill that same object, so pointers taken earlier see the data.
 * The tables own their records until clearMediaRegistries() deletes them, plain files excepted.
 * Separate tables note which history items show a record, and a size check makes records forget
 * their images when the image cache has grown too far.
 */
#include "app/MediaRegistries.h"

#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/message/Attachment.h"
#include "session/message/Message.h"
#include "storage/localstorage.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <memory>
#include <vector>

namespace App {
namespace {

// Photos that may stay in lastPhotosList; with 50 listed, adding another makes the oldest forget
// its images.
constexpr int kLastPhotosLimit = 50;
// Growth over the last baseline that checkImageCacheSize() tolerates, 67108864 bytes.
constexpr qint64 kImageCacheSlack = 64LL * 1024 * 1024;

// These hashes hold raw owning pointers: taking an entry out without deleting it or handing it on
// loses the record.
QHash<QString, PhotoData *> photosData;
QHash<QString, VideoData *> videosData;
QHash<QString, AudioData *> audiosData;
QHash<QString, DocumentData *> documentsData;
// Never cleared: plain-file records live until the process ends.
std::map<QString, std::unique_ptr<NormalFileData>> normalFilesData;
QHash<QString, WebPageData *> webPagesData;
// How many times clearMediaRegistries() ran.
quint64 registryClears = 0;
// Records moved to an id that another record holds: still ours, freed with the tables.
std::vector<std::unique_ptr<VideoData>> retiredVideos;
std::vector<std::unique_ptr<WebPageData>> retiredWebPages;

// Ordered from least to most recently set, without duplicates. It owns nothing; photosData does.
QList<PhotoData *> lastPhotosList;

// Keyed by the record's address, so these must be emptied whenever the records are deleted.
VideoItems videoItemsData;
AudioItems audioItemsData;
DocumentItems documentItemsData;
WebPageItems webPageItemsData;

// The baseline: the cache size at the last resetImageCacheBaseline(), in bytes.
int32 measuredImageCacheSize = 0;
ImageCacheMeasure cacheMeasure;

qint64 measureCache() { return cacheMeasure ? cacheMeasure() : imageCacheSize(); }

// Path of a local copy noted in local storage under this key. The feed functions take an empty
// result as "no copy" and build a cloud image instead.
QString storedPath(const QString &key) { return Local::readFileLocation(key, true).fname; }

template <typename Record>
void deleteAll(QHash<QString, Record *> &table) {
    // Until clear() runs the table still holds pointers already deleted, so nothing that a
    // record's destructor runs may look records up here.
    for (Record *record : qAsConst(table)) delete record;
    table.clear();
}

// A card is completed when it had no address and one comes, or when it is pending and a
// different, known pending value comes.
bool completes(const WebPageData *card, const QString &url, int32 pending) {
    // With an address already set, a card pending 100 is completed by 0 or -1, but not by 100
    // again or by -2. A card whose pending is 0 and that has an address is final.
    return (card->url.isEmpty() && !url.isEmpty()) ||
           (card->pending != 0 && card->pending != pending && pending >= -1);
}

// Overwrites all of these fields, empty values included, so call it only after completes() agreed.
// The card's thumb is left as it was.
void complete(WebPageData *card, const QString &type, const QString &url, const QString &appIcon,
              const QString &appName, const QString &title, const QString &description,
              PhotoData *photo, int32 pending) {
    card->type = toWebPageType(type);
    card->url = url;
    card->appIcon = appIcon;
    card->appName = appName;
    card->title = title;
    card->description = description;
    card->photo = photo;
    card->pending = pending;
}

} // namespace

PhotoData *photo(const QString &id) {
    // A reference into the hash: operator[] inserts a null pointer for an unknown id, and the next
    // line replaces it. A lookup that must not create anything goes through the find functions
    // instead.
    PhotoData *&record = photosData[id];
    if (!record) record = new PhotoData(id, 0, ImagePtr(), ImagePtr(), ImagePtr());
    return record;
}

// Creates the record, or fills it in place if it is a placeholder and a date comes; a dated record
// keeps its images and date. Either way the photo becomes the most recent one in lastPhotosList.
PhotoData *photoSet(const QString &id, uint64 date, const ImagePtr &thumb, const ImagePtr &medium,
                    const ImagePtr &full) {
    PhotoData *&record = photosData[id];
    if (!record) {
        record = new PhotoData(id, date, thumb, medium, full);
    } else if (!record->date && date) {
        record->date = date;
        record->thumb = thumb;
        record->medium = medium;
        record->full = full;
    }
    PhotoData *result = record;
    const int at = lastPhotosList.indexOf(result);
    if (at >= 0) {
        // Taken out here and appended below, so a photo set again moves to the end instead of
        // being listed twice.
        lastPhotosList.removeAt(at);
    } else if (lastPhotosList.size() >= kLastPhotosLimit) {
        // Only the images are forgotten: the evicted record stays in photosData and pointers to it
        // remain valid. One leaves and one enters, so the list stays at 50.
        lastPhotosList.takeFirst()->forget();
    }
    lastPhotosList.append(result);
    return result;
}

PhotoData *feedPhoto(const QString &id, const Xmpp::Attachment &attachment, bool security,
                     uint64 time) {
    // A record that would keep its images (every item of one message feeds it again) gets no
    // new ones: a cloud image belongs to the record holding it, and one made here only to be
    // dropped would never be freed.
    if (PhotoData *known = photosData.value(id); known && !(!known->date && time))
        return photoSet(id, time, known->thumb, known->medium, known->full);
    // Reached only for an unknown id, or for a placeholder that now gets a date. The full image
    // and the thumbnail are looked up separately, so one may come from disk while the other is a
    // cloud image.
    const QString fullPath = storedPath(id);
    const QString thumbPath = storedPath(id + QStringLiteral("thumb"));
    const int w = attachment.width() ? attachment.width() : convertScale(180);
    const int h = attachment.height() ? attachment.height() : convertScale(320);
    const QString head = attachment.encryptHead();
    const ImagePtr full = fullPath.isEmpty()
                              ? ImagePtr(id, attachment.sourceKey(), int(attachment.sourceSize()),
                                         security, head, w, h)
                              : ImagePtr(fullPath);
    const ImagePtr thumb =
        thumbPath.isEmpty()
            ? ImagePtr(id, attachment.thumbKey(), int(attachment.thumbSize()), security, head, w, h)
            : ImagePtr(thumbPath);
    // The thumbnail also serves as the medium image.
    return photoSet(id, time, thumb, thumb, full);
}

VideoData *video(const QString &id) {
    VideoData *&record = videosData[id];
    if (!record) record = new VideoData(id, QString(), 0, 0, 0, 0, ImagePtr(), false, QString(), 0);
    return record;
}

// Registers a video under id, optionally moving the existing record `convert` to that id. Use the
// returned record and not `convert`: when another record already holds the id, that one wins and
// is returned.
VideoData *videoSet(const QString &id, const QString &key, VideoData *convert, bool security,
                    const QString &encryptHead, uint64 date, int32 duration, int32 width,
                    int32 height, const ImagePtr &thumb, int32 size) {
    const auto fill = [&](VideoData *record) {
        record->date = date;
        record->duration = duration;
        record->width = width;
        record->height = height;
        record->thumb = thumb;
        record->size = size;
        record->cloudKey = MediaCloudKey(id, key);
    };
    if (convert) {
        if (convert->id != id) {
            // Must come before the id changes, since the old id is the key. The entry is erased
            // only if it really is this record; another record registered under the old id stays.
            const auto old = videosData.constFind(convert->id);
            if (old != videosData.cend() && old.value() == convert) videosData.erase(old);
            convert->id = id;
            convert->status = MediaFileReady;
        }
        // Only a placeholder is filled; a record that already has a date keeps its values through
        // the move.
        if (!convert->date && date) {
            fill(convert);
            convert->security = security;
            convert->encryptHead = encryptHead;
        }
    }
    const auto found = videosData.constFind(id);
    // For example, "a" converted to "b" with "b" free is inserted here under "b". With "b" taken,
    // the code below retires it, and pointers to it hold until clearMediaRegistries().
    if (found == videosData.cend()) {
        VideoData *record = convert ? convert
                                    : new VideoData(id, key, date, duration, width, height, thumb,
                                                    security, encryptHead, size);
        videosData.insert(id, record);
        return record;
    }
    VideoData *record = found.value();
    if (record != convert) {
        if (!record->date && date) fill(record);
        // The converted record lost its id to the registered one: keep it until the clearing.
        if (convert) retiredVideos.emplace_back(convert);
    }
    return record;
}

VideoData *feedVideo(QString id, const Xmpp::Attachment &attachment, bool security, uint64 time) {
    const int w = attachment.width() ? attachment.width() : convertScale(320);
    const int h = attachment.height() ? attachment.height() : convertScale(320);
    const QString thumbPath = storedPath(id + QStringLiteral("thumb"));
    // A cloud thumbnail is asked for at half the video's size: 640 by 480 gives 320 by 240. The
    // record itself gets the attachment's own width and height, so an unknown size stays 0 there.
    const ImagePtr thumb = thumbPath.isEmpty()
                               ? ImagePtr(id, attachment.thumbKey(), int(attachment.thumbSize()),
                                          security, attachment.encryptHead(), w / 2, h / 2)
                               : ImagePtr(thumbPath);
    return videoSet(id, attachment.sourceKey(), nullptr, security, attachment.encryptHead(), time,
                    attachment.audioLength(), attachment.width(), attachment.height(), thumb,
                    int32(attachment.sourceSize()));
}

// The message's unique id becomes the record's id. A timestamp that is not a number converts to 0,
// which leaves a new record a placeholder.
VideoData *feedVideo(const Xmpp::Message *message, VideoData *) {
    if (!message) return nullptr;
    return feedVideo(message->uniqueId(), message->attachment(), message->security(),
                     message->timestamp().toULongLong());
}

// Unlike video(), audio() and document(), these return null for an unknown id and insert nothing.
// HeldRecord in MediaLinks.cpp relies on that to notice that a record went away.
VideoData *findVideo(const QString &id) { return videosData.value(id); }
AudioData *findAudio(const QString &id) { return audiosData.value(id); }
DocumentData *findDocument(const QString &id) { return documentsData.value(id); }
// Comparing two readings tells whether record pointers taken at the first one may have been
// deleted since.
quint64 mediaRegistriesClears() { return registryClears; }

AudioData *audio(const QString &id) {
    AudioData *&record = audiosData[id];
    if (!record) record = new AudioData(id);
    return record;
}

AudioData *audioSet(const QString &id, const QString &key, bool security, QString encryptHead,
                    uint64 date, const QString &mime, int32 duration, int32 size) {
    AudioData *&record = audiosData[id];
    if (!record) {
        // A negative size is raised to 0 first; cast directly, -1 would become
        // 18446744073709551615.
        record = new AudioData(id, key, date, uint64(qMax(size, 0)), security, encryptHead,
                               duration, mime);
        return record;
    }
    // A dated clip is updated again whenever a different nonzero date comes, whereas photos,
    // videos and documents take a date only as placeholders.
    if (!date || date == record->date) return record;
    record->cloudKey = MediaCloudKey(id, key);
    record->security = security;
    record->date = date;
    record->mime = mime;
    record->duration = duration;
    record->setSize(uint64(qMax(size, 0)));
    return record;
}

AudioData *feedAudio(const QString &id, const Xmpp::Attachment &attachment, bool security,
                     uint64 time, QString mime) {
    return audioSet(id, attachment.sourceKey(), security, attachment.encryptHead(), time, mime,
                    attachment.audioLength(), int32(attachment.sourceSize()));
}

DocumentData *document(const QString &id) {
    DocumentData *&record = documentsData[id];
    if (!record) {
        record = new DocumentData(id, QString(), QString(), 0, QString(), ImagePtr(), false,
                                  QString(), 0);
    }
    return record;
}

// A new id creates the record and a placeholder is filled once a date comes. Otherwise only the
// thumbnail may change, and one larger dimension is enough: 100 by 100 replaces 90 by 160.
DocumentData *documentSet(const QString &id, const QString &name, const QString &key, bool security,
                          QString encryptHead, uint64 date, const ImagePtr &thumb, int32 size) {
    DocumentData *&record = documentsData[id];
    if (!record) {
        record =
            new DocumentData(id, name, key, date, QString(), thumb, security, encryptHead, size);
    } else if (!record->date && date) {
        record->date = date;
        record->name = name;
        record->thumb = thumb;
        record->size = size;
        record->cloudKey = MediaCloudKey(id, key);
        record->security = security;
        record->encryptHead = encryptHead;
    } else if (!thumb->isNull() &&
               (record->thumb->isNull() || record->thumb->width() < thumb->width() ||
                record->thumb->height() < thumb->height())) {
        // A present thumbnail at least as wide and as high as the given one stays.
        record->thumb = thumb;
    }
    return record;
}

DocumentData *feedDocument(const QString &id, const Xmpp::Attachment &attachment, bool security,
                           uint64 time) {
    const QString thumbPath = storedPath(id + QStringLiteral("thumb"));
    const int w = attachment.width() ? attachment.width() : convertScale(320);
    const int h = attachment.height() ? attachment.height() : convertScale(320);
    // The part after the last slash: "a/b/c.pdf" gives "c.pdf", and an address without a slash is
    // taken whole. An empty address still splits into one empty part, so last() has an element to
    // return.
    const QString name = attachment.sourceUrl().split(QLatin1Char('/')).last();
    // Stays a default image when there is neither a local thumbnail nor a thumbnail key.
    ImagePtr thumb;
    if (!thumbPath.isEmpty()) {
        thumb = ImagePtr(thumbPath);
    } else if (!attachment.thumbKey().isEmpty()) {
        thumb = ImagePtr(id, attachment.thumbKey(), int(attachment.thumbSize()), security,
                         attachment.encryptHead(), w, h);
    }
    return documentSet(id, name, attachment.sourceKey(), security, attachment.encryptHead(), time,
                       thumb, int32(attachment.sourceSize()));
}

NormalFileData *normalFileData(const QString &id) {
    // The map keeps ownership; callers get a plain pointer that they must not delete.
    std::unique_ptr<NormalFileData> &record = normalFilesData[id];
    if (!record) record = std::make_unique<NormalFileData>(id, QString(), QString(), 0, false, 0);
    return record.get();
}

WebPageData *webPage(const QString &id) {
    WebPageData *&record = webPagesData[id];
    if (!record) {
        // The placeholder card has no address and pending -1, so webPageSet() completes it as soon
        // as an address or another accepted pending value comes.
        record = new WebPageData(id, WebPageArticle, QString(), QString(), QString(), QString(),
                                 QString(), QString(), -1);
    }
    return record;
}

// Follows the same scheme as videoSet(): `convert` moves to the new id unless another card holds
// it, in which case that card is returned and `convert` is retired. Whether fields are written is
// decided by completes(), not by a date.
WebPageData *webPageSet(const QString &id, WebPageData *convert, const QString &type,
                        const QString &url, const QString &appIcon, const QString &appName,
                        const QString &title, const QString &description, PhotoData *photo,
                        DocumentData *, int32, const QString &thumb, int32 pending) {
    const auto completeIfDue = [&](WebPageData *card) {
        if (completes(card, url, pending)) {
            complete(card, type, url, appIcon, appName, title, description, photo, pending);
        }
    };
    if (convert) {
        if (convert->id != id) {
            const auto old = webPagesData.constFind(convert->id);
            if (old != webPagesData.cend() && old.value() == convert) webPagesData.erase(old);
            convert->id = id;
        }
        // Done before the lookup, so a converted card is up to date by the time it is inserted or
        // found.
        completeIfDue(convert);
    }
    const auto found = webPagesData.constFind(id);
    if (found == webPagesData.cend()) {
        WebPageData *card = convert;
        if (!card) {
            // Pending values below -1 are raised to -1, so -5 is stored as -1.
            card = new WebPageData(id, toWebPageType(type), url, appIcon, appName, title,
                                   description, thumb, qMax(pending, -1));
            card->photo = photo;
        }
        webPagesData.insert(id, card);
        return card;
    }
    WebPageData *card = found.value();
    if (card != convert) {
        completeIfDue(card);
        if (convert) retiredWebPages.emplace_back(convert);
    }
    return card;
}

// The new card is not entered in webPagesData, so clearing does not reach it until webPageSet()
// receives it as `convert`. Text that is not a JSON object leaves all the values empty rather than
// failing.
WebPageData *feedWebPage(const QString &id, const QString &shareText) {
    const QJsonObject share = QJsonDocument::fromJson(shareText.toUtf8()).object();
    const auto value = [&share](const char *key) {
        return share.value(QLatin1String(key)).toString().trimmed();
    };
    return new WebPageData(id, WebPageProfile, value("ov_share_web_url"),
                           value("ov_share_app_icon"), value("ov_share_app_name"),
                           value("ov_share_web_title"), value("ov_share_web_des"),
                           value("ov_share_web_thumb"), -1);
}

WebPageData *feedWebPage(const QString &id, const Xmpp::Attachment &attachment) {
    return new WebPageData(id, WebPageProfile, attachment.articleUrl(), attachment.articleImgUrl(),
                           parseArticleSite(attachment.articleUrl()), attachment.articleTitle(),
                           attachment.articleDesc(), QString(), -1);
}

// Exact, case-sensitive match; anything else, the empty string included, is an article.
WebPageType toWebPageType(const QString &type) {
    if (type == QLatin1String("photo")) return WebPagePhoto;
    if (type == QLatin1String("video")) return WebPageVideo;
    if (type == QLatin1String("profile")) return WebPageProfile;
    return WebPageArticle;
}

// Looks for the word anywhere in the address, and the first match wins: an address containing both
// words counts as "weixin".
QString parseArticleSite(QString url) {
    if (url.contains(QLatin1String("weixin"))) return lang(lng_msg_article_site_wechat);
    if (url.contains(QLatin1String("sina"))) return lang(lng_msg_article_site_sina);
    return lang(lng_msg_article_site_unknow);
}

// Returned by value, so a photoSet() while the caller walks its list does not disturb it.
QList<PhotoData *> lastPhotos() { return lastPhotosList; }

// The records stay registered and pointers to them stay valid; each photo, video and document is
// only told to forget.
void forgetMedia() {
    LOG_I(QStringLiteral("forget media"));
    lastPhotosList.clear();
    for (PhotoData *record : qAsConst(photosData)) record->forget();
    for (VideoData *record : qAsConst(videosData)) record->forget();
    for (DocumentData *record : qAsConst(documentsData)) record->forget();
}

// The inner container serves as a set: registering the same pair twice leaves one entry. Removing
// the last item leaves the record's key with an empty set.
void regVideoItem(VideoData *data, HistoryItem *item) { videoItemsData[data].insert(item, true); }
void unregVideoItem(VideoData *data, HistoryItem *item) { videoItemsData[data].remove(item); }
// The live table, not a copy: it changes with later registrations and is emptied by
// clearMediaRegistries().
VideoItems *videoItems() { return &videoItemsData; }
void regAudioItem(AudioData *data, HistoryItem *item) { audioItemsData[data].insert(item, true); }
void unregAudioItem(AudioData *data, HistoryItem *item) { audioItemsData[data].remove(item); }
AudioItems *audioItems() { return &audioItemsData; }
void regDocumentItem(DocumentData *data, HistoryItem *item) {
    documentItemsData[data].insert(item, true);
}
void unregDocumentItem(DocumentData *data, HistoryItem *item) {
    documentItemsData[data].remove(item);
}
DocumentItems *documentItems() { return &documentItemsData; }
void regWebPageItem(WebPageData *data, HistoryItem *item) {
    webPageItemsData[data].insert(item, true);
}
void unregWebPageItem(WebPageData *data, HistoryItem *item) { webPageItemsData[data].remove(item); }
WebPageItems *webPageItems() { return &webPageItemsData; }

// Deletes the records of all tables but the plain files. `keep` may be null; otherwise it must
// still be alive, as its id is read. If it is returned it is no longer registered, and the caller
// has to hold or delete it.
AudioData *clearMediaRegistries(AudioData *keep) {
    ++registryClears;
    deleteAll(photosData);
    deleteAll(videosData);
    retiredVideos.clear();
    // Compared by address, since another record may be registered under the same id. It has to
    // leave the table before deleteAll(), which would delete it.
    if (keep && audiosData.value(keep->id) == keep) {
        audiosData.remove(keep->id);
    } else {
        keep = nullptr;
    }
    deleteAll(audiosData);
    deleteAll(documentsData);
    deleteAll(webPagesData);
    retiredWebPages.clear();
    // The keys now point at deleted records, so the item tables and the recent photos go too.
    videoItemsData.clear();
    audioItemsData.clear();
    documentItemsData.clear();
    webPageItemsData.clear();
    lastPhotosList.clear();
    resetGlobalNotifySettings();
    return keep;
}

void checkImageCacheSize() {
    const qint64 now = measureCache();
    // With a baseline of 100 MiB nothing happens up to and including 164 MiB; one byte more makes
    // the media forget their images.
    if (now <= qint64(measuredImageCacheSize) + kImageCacheSlack) return;
    LOG_I(QStringLiteral("image cache size %1").arg(now));
    forgetMedia();
    // Measured after the forgetting. With the old baseline, a cache that stayed above the limit
    // would trigger it again on each check.
    resetImageCacheBaseline();
}

void resetImageCacheBaseline() {
    // Clamped to fit the field: a cache of 3 GiB is stored as 2147483647 instead of wrapping to a
    // negative number.
    measuredImageCacheSize = int32(qBound<qint64>(0, measureCache(), INT32_MAX));
}

// Returns the previous measure so that the caller can put it back; an empty one brings back
// imageCacheSize(). The baseline is not measured anew here, so call resetImageCacheBaseline() if
// the new measure counts from another level.
ImageCacheMeasure setImageCacheMeasure(ImageCacheMeasure measure) {
    ImageCacheMeasure before = std::move(cacheMeasure);
    cacheMeasure = std::move(measure);
    return before;
}

} // namespace App
