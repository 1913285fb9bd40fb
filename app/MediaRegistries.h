#pragma once

// The process-wide tables that hold one record for every photo, video, audio clip, document,
// plain cloud file and web-page card the chat views show, so that every item, link, viewer
// and progress report speaking of the same media shares one record. Records are found by id
// (for message media the message's unique id), made empty on first lookup, completed in place
// by the setters and the feeders (from a message's attachment), and deleted only when the
// registries are cleared. The 50 photos set last keep their decoded pictures; the image cache
// check makes every record forget its pictures when the cache has grown too much.
//
// User-interface thread only.

#include "app/structs.h"

#include <QHash>
#include <QMap>
#include <QString>

#include <functional>

class HistoryItem;

namespace Xmpp {
class Attachment;
class Message;
} // namespace Xmpp

namespace App {

PhotoData *photo(const QString &id);
PhotoData *photoSet(const QString &id, uint64 date, const ImagePtr &thumb, const ImagePtr &medium,
                    const ImagePtr &full);
PhotoData *feedPhoto(const QString &id, const Xmpp::Attachment &attachment, bool security,
                     uint64 time);

VideoData *video(const QString &id);
// convert: a record to move to id (and complete), or null. When id belongs to another record,
// convert stays owned by the registries, outside the tables, and the registered one returns.
VideoData *videoSet(const QString &id, const QString &key, VideoData *convert, bool security,
                    const QString &encryptHead, uint64 date, int32 duration, int32 width,
                    int32 height, const ImagePtr &thumb, int32 size);
VideoData *feedVideo(QString id, const Xmpp::Attachment &attachment, bool security, uint64 time);
// The video of a stored message: its attachment, uuid, security flag and time (ms).
VideoData *feedVideo(const Xmpp::Message *message, VideoData *unused = nullptr);

AudioData *audio(const QString &id);
AudioData *audioSet(const QString &id, const QString &key, bool security, QString encryptHead,
                    uint64 date, const QString &mime, int32 duration, int32 size);
AudioData *feedAudio(const QString &id, const Xmpp::Attachment &attachment, bool security,
                     uint64 time, QString mime);

DocumentData *document(const QString &id);
DocumentData *documentSet(const QString &id, const QString &name, const QString &key, bool security,
                          QString encryptHead, uint64 date, const ImagePtr &thumb, int32 size);
DocumentData *feedDocument(const QString &id, const Xmpp::Attachment &attachment, bool security,
                           uint64 time);

NormalFileData *normalFileData(const QString &id);

WebPageData *webPage(const QString &id);
WebPageData *webPageSet(const QString &id, WebPageData *convert, const QString &type,
                        const QString &url, const QString &appIcon, const QString &appName,
                        const QString &title, const QString &description, PhotoData *photo,
                        DocumentData *document, int32 unused, const QString &thumb, int32 pending);
// New cards, not registered: the caller owns them.
WebPageData *feedWebPage(const QString &id, const QString &shareText);
WebPageData *feedWebPage(const QString &id, const Xmpp::Attachment &attachment);
WebPageType toWebPageType(const QString &type);
QString parseArticleSite(QString url);

// The photos of the recent list, oldest first (at most 50).
QList<PhotoData *> lastPhotos();

// Every photo, video and document forgets its decoded pictures; the recent list empties.
void forgetMedia();

// The record registered under the id, or null; these make nothing.
VideoData *findVideo(const QString &id);
AudioData *findAudio(const QString &id);
DocumentData *findDocument(const QString &id);
// How many times the registries were cleared (every record deleted): a record pointer held
// across a wait that may clear them is good only while this stays the same.
quint64 mediaRegistriesClears();

// Which history items show a record.
typedef QMap<HistoryItem *, bool> HistoryItemsMap;
typedef QHash<VideoData *, HistoryItemsMap> VideoItems;
typedef QHash<AudioData *, HistoryItemsMap> AudioItems;
typedef QHash<DocumentData *, HistoryItemsMap> DocumentItems;
typedef QHash<WebPageData *, HistoryItemsMap> WebPageItems;
void regVideoItem(VideoData *data, HistoryItem *item);
void unregVideoItem(VideoData *data, HistoryItem *item);
VideoItems *videoItems();
void regAudioItem(AudioData *data, HistoryItem *item);
void unregAudioItem(AudioData *data, HistoryItem *item);
AudioItems *audioItems();
void regDocumentItem(DocumentData *data, HistoryItem *item);
void unregDocumentItem(DocumentData *data, HistoryItem *item);
DocumentItems *documentItems();
void regWebPageItem(WebPageData *data, HistoryItem *item);
void unregWebPageItem(WebPageData *data, HistoryItem *item);
WebPageItems *webPageItems();

// The media share of clearing the registries (logout, data reload): deletes every photo,
// video, audio, document and web-page record, empties the item maps and the recent list, and
// resets the notification settings pointers. Plain-file records stay. `keep`, the clip the
// player holds, is spared when registered: it is returned and passes to the caller; null
// otherwise.
[[nodiscard]] AudioData *clearMediaRegistries(AudioData *keep = nullptr);

// Forgets every record's pictures when the measured cache exceeds the baseline by more than
// 64 MiB, then takes a new baseline.
void checkImageCacheSize();
// The baseline taken now (at start and at shutdown of the media).
void resetImageCacheBaseline();
// What measures the cache (imageCacheSize() unless replaced); returns the one replaced.
using ImageCacheMeasure = std::function<qint64()>;
ImageCacheMeasure setImageCacheMeasure(ImageCacheMeasure measure);

} // namespace App
