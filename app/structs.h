#pragma once

// The media records that messages carry: photos, videos, voice messages and audio files,
// documents, plain cloud files and web-page cards. A record says what the file is, how the
// cloud store names it, whether it is encrypted, where its upload or download stands and
// where its downloaded copy lies (a FileLocation kept by local storage under the record's
// id, so that a copy downloaded in one run is found in the next).
//
// Video, audio, document and plain-file records download their file on request (save), and
// own the running downloader until cancel or finish takes it; a downloader is always deleted
// later from the event loop, never on the spot, since cancel and finish often run inside a
// slot that the downloader's own signal invoked.
//
// Records belong to the user-interface thread and take no locks; RingAudioData() may be
// called from any thread.

#include "core/types.h"
#include "storage/filelocation.h"
#include "ui/images/images.h"

#include <QByteArray>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class AudioFileDownloder;
class NormalCloudFileLoader;
class OrvoCloudFileDownloader;

// Where an upload or download of a record stands.
enum MediaFileStatus : int32 {
    MediaFileFailed = -1,
    MediaFileUploading = 0,
    MediaFileReady = 1,
};

// What the records pass to the cloud downloaders (any non-zero kind loads from the store).
constexpr uint32 LocationTypeVideo = 0x3d0364ecU;
constexpr uint32 LocationTypeDocument = 0x4e45abe9U;

typedef QPair<QString, QString> MediaCloudKey;

// The common part of audio records.
class BaseFileData {
public:
    BaseFileData(const QString &id, const QString &key, uint64 date, uint64 size, bool security,
                 const QString &encryptHead);
    BaseFileData(const BaseFileData &) = delete;
    BaseFileData &operator=(const BaseFileData &) = delete;
    virtual ~BaseFileData();

    uint64 size() const { return _size; }
    void setSize(uint64 bytes) { _size = bytes; }

    QString id;
    uint64 date = 0; // milliseconds since the epoch; 0 marks a placeholder
    bool security = false;
    QString encryptHead; // never logged
    MediaCloudKey cloudKey;
    FileLocation location;

private:
    uint64 _size = 0;
};

class AudioData : public BaseFileData {
public:
    AudioData(const QString &id, const QString &key, uint64 date, uint64 size, bool security,
              const QString &encryptHead, int32 duration, const QString &mime);
    // A placeholder: no key, date 0, nothing else.
    explicit AudioData(const QString &id);
    ~AudioData() override;

    // The path of the local copy; with check, a changed or vanished copy is replaced by what
    // storage holds under the id (read with checking).
    QString already(bool check = false);
    // Starts a download into path; an empty path makes a free digest-named file in the
    // user's folder (else the working folder's "cache/").
    void save(QString path = QString());
    // Stops the running download and empties the location; beforeDownload keeps the
    // pending open request.
    void cancel(bool beforeDownload = false);
    // After the success signal: records and stores the saved file and reads its bytes.
    void finish();
    void forget() {}

    QByteArray data() const { return _data; }
    void setData(const QByteArray &bytes) { _data = bytes; }

    QString toString() const;

    QString mime;
    int32 duration = 0;
    int32 status = MediaFileReady;
    int32 uploadOffset = 0;
    int32 downloadOffset = 0;
    int32 openOnSave = 0;
    QString openOnSaveMsgUid;
    AudioFileDownloder *loader = nullptr;

private:
    QByteArray _data;
};

// The built-in ring sound, one record for the run, built on the first call.
AudioData *RingAudioData();

class PhotoData {
public:
    PhotoData(const QString &id, uint64 date, const ImagePtr &thumb, const ImagePtr &medium,
              const ImagePtr &full);
    PhotoData(const PhotoData &) = delete;
    PhotoData &operator=(const PhotoData &) = delete;
    ~PhotoData();

    // Drops the decoded pixels of the four images, keeping the handles.
    void forget();
    // The reply-bar preview, made from the thumbnail on the first call that finds it loaded.
    ImagePtr makeReplyPreview();

    QString id;
    uint64 date = 0;
    ImagePtr thumb, replyPreview, medium, full;

private:
    std::unique_ptr<Image> _ownPreview;
};

class VideoData {
public:
    VideoData(const QString &id, const QString &key, uint64 date, int32 duration, int32 width,
              int32 height, const ImagePtr &thumb, bool security, const QString &encryptHead,
              int32 size);
    VideoData(const VideoData &) = delete;
    VideoData &operator=(const VideoData &) = delete;
    ~VideoData();

    void forget();
    QString already(bool check = false);
    void save(const QString &toFile);
    void cancel(bool beforeDownload = false);
    void finish();

    QString id;
    uint64 date = 0;
    int32 duration = 0;
    int32 width = 0, height = 0;
    ImagePtr thumb, replyPreview; // the history item builds the preview
    int32 size = 0;
    bool security = false;
    QString encryptHead;
    int32 status = MediaFileReady;
    int32 uploadOffset = 0;
    int32 openOnSave = 0;
    QString openOnSaveMsgUid;
    OrvoCloudFileDownloader *loader = nullptr;
    MediaCloudKey cloudKey;
    FileLocation location;
};

struct SongInfo {
    int32 duration = 0;
    QString title, performer;
};

class DocumentData {
public:
    DocumentData(const QString &id, const QString &name, const QString &key, uint64 date,
                 const QString &mime, const ImagePtr &thumb, bool security,
                 const QString &encryptHead, int32 size);
    DocumentData(const DocumentData &) = delete;
    DocumentData &operator=(const DocumentData &) = delete;
    ~DocumentData();

    void forget();
    ImagePtr makeReplyPreview();
    QString already(bool check = false);
    // Deletes a file at toFile first (unless it is the record's own copy: then nothing is
    // done at all) and starts the download into it.
    void save(const QString &toFile);
    void cancel(bool beforeDownload = false);
    void finish();

    // The song information when the document is a song (kind 2), else null.
    SongInfo *song() const { return kind == 2 ? songInfo.get() : nullptr; }

    QString id;
    int32 kind = 0;
    uint64 date = 0;
    QString name, mime;
    ImagePtr thumb, replyPreview;
    int32 size = 0;
    bool security = false;
    QString encryptHead;
    int32 status = MediaFileReady;
    int32 uploadOffset = 0;
    int32 openOnSave = 0;
    QString openOnSaveMsgUid;
    OrvoCloudFileDownloader *loader = nullptr;
    MediaCloudKey cloudKey;
    FileLocation location;
    QByteArray data;
    std::unique_ptr<SongInfo> songInfo;

private:
    std::unique_ptr<Image> _ownPreview;
};

// A plain cloud file: a web download, an attachment of a poll or a review.
class NormalFileData {
public:
    NormalFileData(const QString &id, const QString &name, const QString &key, uint64 date,
                   bool security, int32 size);
    NormalFileData(const NormalFileData &) = delete;
    NormalFileData &operator=(const NormalFileData &) = delete;
    ~NormalFileData();

    QString already(bool check = false, bool checkStored = false);
    // wire receives the new loader before it starts, to connect its signals.
    void save(const QString &toFile, const std::function<void(NormalCloudFileLoader *)> &wire);
    void cancel(bool beforeDownload = false);
    void finish();

    QString id, name;
    uint64 date = 0;
    int32 size = 0;
    bool security = false;
    int32 status = MediaFileReady;
    NormalCloudFileLoader *loader = nullptr;
    MediaCloudKey cloudKey; // the callers put the download address second
    FileLocation location;
};

enum WebPageType : int32 {
    WebPagePhoto = 0,
    WebPageVideo = 1,
    WebPageProfile = 2,
    WebPageArticle = 3,
};

class WebPageData {
public:
    WebPageData(const QString &id, WebPageType type, const QString &url, const QString &appIcon,
                const QString &appName, const QString &title, const QString &description,
                const QString &thumb, int32 pending);

    QString id;
    WebPageType type = WebPageArticle;
    QString url, appIcon, appName, title, description;
    PhotoData *photo = nullptr; // not owned; the registry sets it
    QString thumb;
    int32 pending = 0; // 0: the card is complete
};

struct NotifySettings {
    int32 value = 0;
    QByteArray text = "default";
    bool flag = true;
    int32 extra = 1;
};

extern NotifySettings globalNotifyAll, globalNotifyUsers, globalNotifyChats;
extern NotifySettings *globalNotifyAllPtr, *globalNotifyUsersPtr, *globalNotifyChatsPtr;
// The three pointers back to null, as the media registries' clearing at logout does.
void resetGlobalNotifySettings();
