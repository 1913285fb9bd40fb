/*
 * Carries media records through their life: finding a local copy, downloading one, cancelling and
 * taking over the result. A record looks up its stored location by id when built (photos have
 * none, and a plain file needs a key). save() clears the old downloader and location through
 * cancel(true), then creates a downloader, keeps it in the record and starts it; finish() turns
 * the downloaded file into the new location. Video and document records share template helpers for
 * this, while audio also stores its location and reads the bytes itself. Photo and document reply
 * previews come from one helper that makes nothing until the thumbnail has loaded.
 */
#include "app/structs.h"

#include "app/MediaDownloadReceiver.h"
#include "core/appfiles.h"
#include "core/settings.h"
#include "files/AudioFileDownloder.h"
#include "files/NormalCloudFileLoader.h"
#include "files/OrvoCloudFileDownloader.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"
#include "ui/style/style_auto.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

// The ring record's id, also the first half of its cloud key and the prefix of the second half.
const QString kRingId = QStringLiteral("9998fd51-dd6b-454f-8b6b-fb3bf0748fb8");

// canonicalFilePath() resolves links and dot segments but gives an empty string for a path that
// does not exist. The plain absolute path then stands in, so a missing file can still be compared
// by name.
QString absolutePath(const QString &path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// Whether target names the record's own, still unchanged, local copy: saving onto it must
// neither delete it nor download over it (a failed download would lose the only copy).
bool isOwnCopy(const FileLocation &location, const QString &target) {
    // An empty target never matches, so a save without a path goes on to download. A location that
    // fails its check does not match either, and the file is then downloaded again.
    return !target.isEmpty() && location.check() &&
           absolutePath(location.fname) == absolutePath(target);
}

FileLocation storedLocation(const QString &id, bool check = true) {
    return Local::readFileLocation(id, check);
}

// The downloader stops and goes to the event loop for deletion; never deleted on the spot,
// since the caller may be a slot of its own signal.
template <typename Loader>
void dropLoader(Loader *&field) {
    // The field is null before cancel() runs, so a slot reached from cancel() finds no loader in
    // the record and cannot drop it a second time.
    Loader *loader = std::exchange(field, nullptr);
    if (!loader) return;
    loader->cancel();
    loader->deleteLater();
}

// The smaller side of the preview equals the reply bar's height.
QPixmap replyPreviewPixmap(const ImagePtr &thumb) {
    // The lower bound of 1 keeps the division valid for a thumbnail without a size. With a bar
    // height of 30, a 200x100 thumbnail gives a 60x30 preview, while a 100x200 one takes the other
    // branch and is asked for at width 30. The product is 64-bit so that a large width cannot
    // overflow it.
    const int w = qMax(thumb->width(), 1), h = qMax(thumb->height(), 1);
    const int barHeight = st::msgReplyBarSize.height();
    if (w > h) return thumb->pix(int(qint64(w) * barHeight / h), barHeight);
    return thumb->pix(barHeight);
}

// The preview of a photo or document thumbnail, made once it is loaded; a thumbnail without
// a real size gives none when requireOrigin is set.
ImagePtr makePreview(const ImagePtr &thumb, ImagePtr &preview, std::unique_ptr<Image> &owned,
                     bool requireOrigin) {
    // A preview made earlier is returned as it is, so repeated calls do no new scaling.
    if (!preview->isNull() || thumb->isNull()) return preview;
    if (!thumb->loaded()) {
        // Asks for the thumbnail and returns the still null preview. Nothing waits here, so a
        // caller that wants the preview has to call again later.
        thumb->load(false, true);
        return preview;
    }
    if (requireOrigin && (thumb->originHeight() <= 0 || thumb->originWidth() <= 0)) {
        return preview;
    }
    preview = ImagePtr(replyPreviewPixmap(thumb), "PNG");
    // The record's unique_ptr owns the image behind the handle, so handles returned from here must
    // not be used once the record is gone.
    owned.reset(preview.get());
    return preview;
}

// What video and document records share: the local copy, and their downloads through an
// OrvoCloudFileDownloader reporting to the main content.
template <typename Record>
QString alreadyOf(Record &record, bool check) {
    // Without check the remembered path is returned even if its file has changed or vanished. With
    // it, a failed check replaces the whole location, and the path is empty when storage holds no
    // usable copy.
    if (check && !record.location.check()) record.location = storedLocation(record.id);
    return record.location.fname;
}

// Stops the download and forgets the local copy; no file is deleted here. The request to open the
// file after saving survives only with beforeDownload, because save() calls this on the way to the
// very download that the request waits for.
template <typename Record>
void cancelOrvo(Record &record, bool beforeDownload) {
    dropLoader(record.loader);
    record.location = FileLocation();
    if (beforeDownload) return;
    record.openOnSave = 0;
    record.openOnSaveMsgUid.clear();
}

// Creates, connects and starts the downloader for a record whose old one has already been dropped;
// a loader still in the field would be overwritten and lost.
template <typename Record>
void startOrvo(Record &record, const QString &toFile, LocationType type, bool video) {
    auto *started =
        new OrvoCloudFileDownloader(record.cloudKey.first, record.cloudKey.second, record.size,
                                    record.security, record.encryptHead, type, toFile, true);
    // The field is set before start(), so a slot that runs during start() already finds this
    // loader in the record.
    record.loader = started;
    // Without a receiver the download still runs, but its progress and failure are connected to
    // nothing here.
    if (App::MediaDownloadReceiver *receiver = App::mediaDownloadReceiver()) {
        using R = App::MediaDownloadReceiver;
        QObject::connect(started, &OrvoCloudFileDownloader::progress, receiver,
                         video ? &R::videoLoadProgress : &R::documentLoadProgress);
        QObject::connect(started, &OrvoCloudFileDownloader::failed, receiver,
                         video ? &R::videoLoadFailed : &R::documentLoadFailed);
    }
    started->start(false, true);
}

// Takes the downloader away; true with the downloader's result in it when it had finished.
// A load still running would report into a deleted object: it is stopped first.
template <typename Loader>
Loader *takeFinished(Loader *&field) {
    // deleteLater() only queues the deletion, so a returned loader can still be read. Callers must
    // copy what they need from it before control goes back to the event loop.
    Loader *done = std::exchange(field, nullptr);
    if (!done) return nullptr;
    done->deleteLater();
    if (done->done()) return done;
    done->cancel();
    return nullptr;
}

} // namespace

// ---- Audio ----

BaseFileData::BaseFileData(const QString &id, const QString &key, uint64 date, uint64 size,
                           bool security, const QString &encryptHead)
    : id(id),
      date(date),
      security(security),
      encryptHead(encryptHead),
      cloudKey(id, key),
      location(storedLocation(id)),
      _size(size) {}

BaseFileData::~BaseFileData() = default;

AudioData::AudioData(const QString &id, const QString &key, uint64 date, uint64 size, bool security,
                     const QString &encryptHead, int32 duration, const QString &mime)
    : BaseFileData(id, key, date, size, security, encryptHead), mime(mime), duration(duration) {}

// Even a placeholder has its id as the first half of the cloud key, and the base constructor looks
// up a stored copy for it.
AudioData::AudioData(const QString &id)
    : AudioData(id, QString(), 0, 0, false, QString(), 0, QString()) {}

AudioData::~AudioData() { dropLoader(loader); }

QString AudioData::already(bool check) { return alreadyOf(*this, check); }

void AudioData::save(QString path) {
    if (isOwnCopy(location, path)) return;
    // This has to follow the own-copy test, since it empties the location that the test compares
    // with.
    cancel(true);
    status = MediaFileReady;
    if (path.isEmpty()) {
        QString folder = Local::userPath();
        if (folder.isEmpty()) folder = cWorkingDir() + QStringLiteral("cache/");
        QDir().mkpath(folder);
        // The millisecond clock makes the digest differ from one save to the next. Folder and name
        // are simply joined, so the folder must end with a slash.
        const QString name =
            App::toMD5(QStringLiteral("audio_%1").arg(QDateTime::currentMSecsSinceEpoch()));
        path = folder + App::correctNewFilename(folder, name);
    }
    auto *started = new AudioFileDownloder(cloudKey.first, cloudKey.second, path, security,
                                           encryptHead, size());
    loader = started;
    if (App::MediaDownloadReceiver *receiver = App::mediaDownloadReceiver()) {
        using R = App::MediaDownloadReceiver;
        QObject::connect(started, &AudioFileDownloder::audioDownloadSucceed, receiver,
                         &R::onAudioDownloadSucceed);
        QObject::connect(started, &AudioFileDownloder::audioDownloadProgress, receiver,
                         &R::onAudioDownloadProgress);
        QObject::connect(started, &AudioFileDownloder::audioDownloadFailed, receiver,
                         &R::onAudioDownloadFailed);
    }
    // Before the start: a download that ends at once sets the offset itself in finish().
    downloadOffset = 0;
    started->start();
}

// With beforeDownload the offset is left alone as well, which is why save() sets it to 0 itself.
void AudioData::cancel(bool beforeDownload) {
    dropLoader(loader);
    location = FileLocation();
    if (beforeDownload) return;
    openOnSave = 0;
    openOnSaveMsgUid.clear();
    downloadOffset = 0;
}

// Expects a loader that has succeeded: unlike takeFinished(), it does not ask whether the download
// is done. Without a loader it changes nothing, so a second call is harmless.
void AudioData::finish() {
    if (!loader) return;
    const QString path = loader->SavedPath();
    location = FileLocation(StorageFileUnknown, path);
    Local::writeFileLocation(id, location);
    // Old bytes go first, so if the saved file cannot be opened the record holds no data rather
    // than that of an earlier download.
    _data.clear();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // The offset ends at the full file size, so a 5000-byte file leaves it at 5000.
        downloadOffset = int32(file.size());
        _data = file.readAll();
    }
    std::exchange(loader, nullptr)->deleteLater();
}

QString AudioData::toString() const {
    // The helper takes a signed 64-bit value, so the unsigned date is formatted directly instead
    // of passing through it.
    const auto n = [](qint64 v) { return QString::number(v); };
    return QStringLiteral("id: ") + id + QStringLiteral(", date:") + QString::number(date) +
           QStringLiteral(", security:") + n(security ? 1 : 0) + QStringLiteral(", cloudKey(") +
           cloudKey.first + QStringLiteral(", ") + cloudKey.second +
           QStringLiteral("), location(") + location.fname + QStringLiteral(", ") +
           QString::number(location.type) + QStringLiteral(", ") + n(location.size) +
           QStringLiteral("), mime: ") + mime + QStringLiteral(", duration:") + n(duration) +
           QStringLiteral(", status:") + n(status) + QStringLiteral(", uploadOffset:") +
           n(uploadOffset) + QStringLiteral(", openOnSave:") + n(openOnSave) +
           QStringLiteral(", openOnSaveMsgUid:") + openOnSaveMsgUid;
}

// The record is never deleted; callers share the pointer and must not delete it either.
AudioData *RingAudioData() {
    // Built once even when calls race: a function-local static is initialised exactly once.
    static AudioData *const ring = [] {
        auto *record = new AudioData(kRingId);
        // A non-zero date keeps the record from looking like a placeholder.
        record->date = uint64(QDateTime::currentMSecsSinceEpoch());
        record->openOnSaveMsgUid = record->id;
        record->cloudKey =
            MediaCloudKey(kRingId, kRingId + QStringLiteral("_:/audio/art/ring.mp3"));
        // Discards whatever location the constructor found in storage under this id, since the
        // sound is served from the bytes in memory.
        record->location = FileLocation();
        record->duration = 1;
        QFile resource(QStringLiteral(":/audio/art/ring.mp3"));
        if (resource.exists()) {
            if (resource.open(QIODevice::ReadOnly)) record->setData(resource.readAll());
            // The size follows the bytes actually read, so it is 0 if the resource exists but
            // cannot be opened.
            record->setSize(uint64(record->data().size()));
        }
        return record;
    }();
    return ring;
}

// ---- Photos ----

PhotoData::PhotoData(const QString &id, uint64 date, const ImagePtr &thumb, const ImagePtr &medium,
                     const ImagePtr &full)
    : id(id), date(date), thumb(thumb), medium(medium), full(full) {}

PhotoData::~PhotoData() = default;

void PhotoData::forget() {
    thumb->forget();
    replyPreview->forget();
    medium->forget();
    full->forget();
}

// A photo accepts a loaded thumbnail whose original size is unknown; a document does not.
ImagePtr PhotoData::makeReplyPreview() {
    return makePreview(thumb, replyPreview, _ownPreview, false);
}

// ---- Videos ----

VideoData::VideoData(const QString &id, const QString &key, uint64 date, int32 duration,
                     int32 width, int32 height, const ImagePtr &thumb, bool security,
                     const QString &encryptHead, int32 size)
    : id(id),
      date(date),
      duration(duration),
      width(width),
      height(height),
      thumb(thumb),
      size(size),
      security(security),
      encryptHead(encryptHead),
      cloudKey(id, key),
      location(storedLocation(id)) {}

// Deleting the record in the middle of a download cancels it, so the loader does not go on working
// for a record that is gone.
VideoData::~VideoData() { dropLoader(loader); }

void VideoData::forget() {
    thumb->forget();
    replyPreview->forget();
}

QString VideoData::already(bool check) { return alreadyOf(*this, check); }

void VideoData::save(const QString &toFile) {
    if (isOwnCopy(location, toFile)) return;
    cancel(true);
    status = MediaFileReady;
    startOrvo(*this, toFile, LocationTypeVideo, true);
}

void VideoData::cancel(bool beforeDownload) { cancelOrvo(*this, beforeDownload); }

// A loader that has not finished is stopped and the location stays as it was; without a loader
// nothing happens.
void VideoData::finish() {
    if (OrvoCloudFileDownloader *done = takeFinished(loader)) {
        location = FileLocation(StorageFileUnknown, done->fileName());
    }
}

// ---- Documents ----

DocumentData::DocumentData(const QString &id, const QString &name, const QString &key, uint64 date,
                           const QString &mime, const ImagePtr &thumb, bool security,
                           const QString &encryptHead, int32 size)
    : id(id),
      date(date),
      name(name),
      mime(mime),
      thumb(thumb),
      size(size),
      security(security),
      encryptHead(encryptHead),
      cloudKey(id, key),
      location(storedLocation(id)) {}

DocumentData::~DocumentData() { dropLoader(loader); }

void DocumentData::forget() {
    thumb->forget();
    replyPreview->forget();
}

ImagePtr DocumentData::makeReplyPreview() {
    return makePreview(thumb, replyPreview, _ownPreview, true);
}

QString DocumentData::already(bool check) { return alreadyOf(*this, check); }

void DocumentData::save(const QString &toFile) {
    if (isOwnCopy(location, toFile)) return;
    // The earlier downloader is stopped before the file at toFile is removed, in case both concern
    // the same path.
    cancel(true);
    status = MediaFileReady;
    // The isFile() test keeps a directory of that name from being touched.
    if (!toFile.isEmpty() && QFileInfo(toFile).isFile()) QFile::remove(toFile);
    startOrvo(*this, toFile, LocationTypeDocument, false);
}

void DocumentData::cancel(bool beforeDownload) { cancelOrvo(*this, beforeDownload); }

void DocumentData::finish() {
    if (OrvoCloudFileDownloader *done = takeFinished(loader)) {
        location = FileLocation(StorageFileUnknown, done->fileName());
        // Documents also keep the downloader's bytes. They are copied here because the loader is
        // already queued for deletion.
        data = done->bytes();
    }
}

// ---- Plain files ----

NormalFileData::NormalFileData(const QString &id, const QString &name, const QString &key,
                               uint64 date, bool security, int32 size)
    : id(id), name(name), date(date), size(size), security(security), cloudKey(id, key) {
    // Without a key there is no lookup, and the location stays empty.
    if (!key.isEmpty()) already(true, true);
}

NormalFileData::~NormalFileData() { dropLoader(loader); }

// checkStored is handed on to storage. At its default of false the stored location is taken
// without storage's check, so the returned path does not prove that the file exists.
QString NormalFileData::already(bool check, bool checkStored) {
    if (check && !location.check()) location = storedLocation(id, checkStored);
    return location.fname;
}

void NormalFileData::save(const QString &toFile,
                          const std::function<void(NormalCloudFileLoader *)> &wire) {
    cancel(true);
    status = MediaFileReady;
    auto *started =
        new NormalCloudFileLoader(cloudKey.first, cloudKey.second, toFile, LocationTypeDocument);
    // Stored before wire and start() run, so a slot called during either can already use finish()
    // or cancel(). Deletion is deferred, so started stays valid even then.
    loader = started;
    if (wire) wire(started);
    started->start(false, true);
}

// The flag makes no difference, since a plain file keeps no request to open it after saving.
void NormalFileData::cancel(bool) {
    dropLoader(loader);
    location = FileLocation();
}

void NormalFileData::finish() {
    if (NormalCloudFileLoader *done = takeFinished(loader)) {
        location = FileLocation(StorageFileUnknown, done->filePath());
    }
}

// ---- Cards and notification settings ----

WebPageData::WebPageData(const QString &id, WebPageType type, const QString &url,
                         const QString &appIcon, const QString &appName, const QString &title,
                         const QString &description, const QString &thumb, int32 pending)
    : id(id),
      type(type),
      url(url),
      appIcon(appIcon),
      appName(appName),
      title(title),
      description(description),
      thumb(thumb),
      pending(pending) {}

NotifySettings globalNotifyAll, globalNotifyUsers, globalNotifyChats;
NotifySettings *globalNotifyAllPtr = nullptr, *globalNotifyUsersPtr = nullptr,
               *globalNotifyChatsPtr = nullptr;

// Only the pointers are cleared; the three settings objects keep their values.
void resetGlobalNotifySettings() {
    globalNotifyAllPtr = globalNotifyUsersPtr = globalNotifyChatsPtr = nullptr;
}
