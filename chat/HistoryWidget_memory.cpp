// Media messages made of bytes in memory: pictures (pasted, dropped, captured, or decoded from a
// photo file) and recorded voice clips. The bytes go to new files of the cache folder on the
// screen's cache queue first; the message is built, stored and shown only when the queue
// reports the files back. Raw file content from the composer is cached the same way, then sent
// as a file.

#include "chat/HistoryWidget.h"

#include "app/MediaRegistries.h"
#include "chat/AttachmentMessage.h"
#include "chat/AttachmentRules.h"
#include "core/logs.h"
#include "core/settings.h"
#include "files/DataTasks.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "session/message/ClientIdentity.h"
#include "session/peer/Peer.h"
#include "storage/localstorage.h"

#include <QPointer>

namespace {

// The quote of a message from memory: the one reply uid that is set; none when both or
// neither are.
QString memoryQuote(const QString &given, const QString &composer) {
    if (validString(given) == validString(composer)) return QString();
    return validString(given) ? given : composer;
}

} // namespace

QString HistoryWidget::uploadPhotoContent(const QImage &full, const QImage &thumbnail,
                                          bool attention, QString replyTo, QString peerName) {
    Xmpp::Peer *peer = attachTarget(peerName);
    if (!peer) return QString();
    if (full.isNull() || thumbnail.isNull()) {
        LOG_E(QStringLiteral("uploadPhotoContent failed, full or thumb is null"));
        return QString();
    }
    raiseWindow();
    if (!cSecurityMode() && !peer->isCustomerServer()) {
        showAttachBox(lang(lng_attach_photo_not_support_out_of_security), false);
        return QString();
    }
    attention = attentionFor(peer, attention);
    QByteArray fullBytes, thumbBytes;
    QString error;
    // An empty cache file is never uploaded as a picture.
    if (!Attach::encodeJpeg(full, &fullBytes, &error) ||
        !Attach::encodeJpeg(thumbnail, &thumbBytes, &error)) {
        LOG_E(QStringLiteral("picture not encoded: %1").arg(error));
        return QString();
    }
    MemoryEntry entry;
    entry.uid = Xmpp::clientMsgUniqueId();
    entry.peerName = peer->name();
    entry.prefix = Attach::cloudPrefix(peer);
    entry.security = Attach::mediaSecurity(peer);
    entry.attention = attention;
    entry.replyTo = replyTo;
    entry.composerReply = _replyToUid;
    entry.thumbSize = thumbnail.size();
    QPointer<HistoryWidget> screen(this);
    _fileCacheQueue.addTask(new FilesCacheTask(
        {fullBytes, thumbBytes},
        [screen, entry](QList<QString> paths, QList<QString> names, QList<qint64> sizes) {
            if (screen) screen->photoCached(entry, paths, names, sizes);
        }));
    return entry.uid;
}

void HistoryWidget::photoCached(const MemoryEntry &entry, const QList<QString> &paths,
                                const QList<QString> &names, const QList<qint64> &sizes) {
    if (paths.size() < 2 || names.size() < 2 || sizes.size() < 2) return;
    const QString key = entry.prefix + names[0], thumbKey = entry.prefix + names[1];
    Local::writeFileLocation(entry.uid, FileLocation(StorageFileUnknown, paths[0]));
    Local::writeFileLocation(entry.uid + QLatin1String("thumb"),
                             FileLocation(StorageFileUnknown, paths[1]));
    Xmpp::Attachment attachment;
    attachment.setSourceUrl(paths[0]);
    attachment.setSourceKey(key);
    (void)attachment.setSourceSize(sizes[0]);
    attachment.setThumbUrl(paths[1]);
    attachment.setThumbKey(thumbKey);
    (void)attachment.setThumbSize(sizes[1]);
    (void)attachment.setWidth(entry.thumbSize.width());
    (void)attachment.setHeight(entry.thumbSize.height());
    if (!Attach::fillEncryptHead(entry.peerName, key, attachment)) return;
    (void)App::feedPhoto(entry.uid, attachment, entry.security, uint64(unixtimeMs()));
    Xmpp::Message *message = Attach::buildMessage(Xmpp::Message::Image, entry.uid, entry.peerName,
                                                  attachment, entry.attention);
    if (!message) return;
    Attach::quoteMessage(message, memoryQuote(entry.replyTo, entry.composerReply));
    storeAndUpload(message, UploadKind::PhotoContent, true);
}

void HistoryWidget::audioCached(const MemoryEntry &entry, const QString &path, const QString &name,
                                qint64 size) {
    LOG_D(QStringLiteral("FileCacheTask: %1").arg(path));
    if (!validString(path) || size == 0) return;
    const QString key = entry.prefix + name;
    Local::writeFileLocation(entry.uid, FileLocation(StorageFileUnknown, path));
    Xmpp::Attachment attachment;
    attachment.setSourceUrl(path);
    attachment.setSourceKey(key);
    (void)attachment.setSourceSize(size);
    (void)attachment.setAudioLength(entry.duration);
    if (!Attach::fillEncryptHead(entry.peerName, path, attachment)) return;
    AudioData *audio =
        App::feedAudio(entry.uid, attachment, entry.security, uint64(unixtimeMs()), QString());
    audio->status = MediaFileUploading;
    // The clip plays from memory without reading its file.
    audio->setData(entry.voice);
    audio->uploadOffset = 0;
    Xmpp::Message *message = Attach::buildMessage(Xmpp::Message::Audio, entry.uid, entry.peerName,
                                                  attachment, entry.attention);
    if (!message) return;
    Attach::quoteMessage(message, memoryQuote(entry.replyTo, entry.composerReply));
    // The recorder's completion cancelled the composer's reply when it handed the clip over.
    storeAndUpload(message, UploadKind::AudioContent, false);
}

void HistoryWidget::uploadFileContent(const QByteArray &content, PrepareMediaType type) {
    if (!_history) return;
    raiseWindow();
    QPointer<HistoryWidget> screen(this);
    _fileCacheQueue.addTask(new FileCacheTask(content, [screen, type](QString path, QString,
                                                                      qint64) {
        if (!screen) return;
        if (type == PrepareMediaPhoto) {
            screen->uploadPhotoPath(path, QString(), QString());
        } else if (type == PrepareMediaDocument) {
            (void)screen->uploadDocumentPath(path, screen->isInAttention(), QString(), QString());
        }
    }));
}
