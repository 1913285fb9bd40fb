// Media messages made of local files: a photo (decoded and handed on as pictures), a document,
// a picture sent as a document with its thumbnail (the photo-document) and a video with its
// preview. Each is checked in a fixed order, refused with a box (file problems also with a log
// line), or built with its cloud names, local file locations, attachment and end-to-end head,
// stored, shown at once in progress, and uploaded or parked until its peer's key bundle is
// known.

#include "chat/HistoryWidget.h"

#include "app/MediaRegistries.h"
#include "chat/AttachmentMessage.h"
#include "chat/AttachmentRules.h"
#include "chat/ChatScreenHost.h"
#include "core/imagereader.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/ClientIdentity.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QLatin1String kThumbId("thumb");

// The log line of a message parked for its peer's key bundle; none for a document.
QString parkedLine(HistoryWidget::UploadKind kind, const QString &uid) {
    switch (kind) {
    case HistoryWidget::UploadKind::PhotoContent:
        return QStringLiteral("send photo without key bundle %1").arg(uid);
    case HistoryWidget::UploadKind::AudioContent:
        return QStringLiteral("send audio without key bundle %1").arg(uid);
    case HistoryWidget::UploadKind::Video:
        return QStringLiteral("send video without key bundle %1").arg(uid);
    case HistoryWidget::UploadKind::PhotoDocument:
        return QStringLiteral("send document without key bundle %1").arg(uid);
    case HistoryWidget::UploadKind::Document: break;
    }
    return QString();
}

// The folder of thumbnails: the user's own, else "cache/" of the working directory.
QString thumbnailFolder() {
    const QString user = Local::userPath();
    return QDir(user.isEmpty() ? cWorkingDir() + QStringLiteral("cache/") : user).absolutePath();
}

// Writes the thumbnail as JPEG into a new file of the thumbnail folder; its path, or empty
// (logged) when it could not be written.
QString writeThumbnail(const QImage &thumbnail, const QString &path) {
    QByteArray bytes;
    QString error;
    if (!Attach::encodeJpeg(thumbnail, &bytes, &error)) {
        LOG_E(QStringLiteral("thumbnail of %1 not encoded: %2").arg(path, error));
        return QString();
    }
    const QString folder = thumbnailFolder();
    if (!QDir().mkpath(folder)) {
        LOG_E(QStringLiteral("thumbnail folder %1 cannot be made").arg(folder));
        return QString();
    }
    const QString name = Attach::freeThumbnailName(folder, Xmpp::selfName(), unixtimeMs());
    const QString thumbPath = folder + QLatin1Char('/') + name;
    QFile file(thumbPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        LOG_E(QStringLiteral("thumbnail %1 not written: %2").arg(thumbPath, file.errorString()));
        file.close();
        QFile::remove(thumbPath);
        return QString();
    }
    file.close();
    return thumbPath;
}

} // namespace

void HistoryWidget::uploadPhotoPath(const QString &path, QString replyTo, QString peerName) {
    if (!attachTarget(peerName)) return;
    const QFileInfo info(path);
    // A directory, or anything that is no regular file (reading a FIFO would wait for ever).
    if (!info.isFile() || info.size() > Attach::kPictureLimit) return;
    const Attach::PreparedPhoto photo = Attach::preparePhoto(path);
    if (photo.animated) {
        (void)uploadDocumentPath(path, isInAttention(), QString(), peerName);
        return;
    }
    (void)uploadPhotoContent(photo.full, photo.thumbnail, isInAttention(), replyTo, peerName);
}

QString HistoryWidget::uploadDocumentPath(const QString &path, bool attention, QString replyTo,
                                          QString peerName) {
    return enterFile(FileEntry::Document, path, QImage(), attention, replyTo, peerName);
}

QString HistoryWidget::uploadPhotoDocumentPath(const QString &path, const QImage &thumbnail,
                                               bool attention, QString replyTo, QString peerName) {
    return enterFile(FileEntry::PhotoDocument, path, thumbnail, attention, replyTo, peerName);
}

QString HistoryWidget::uploadVideoPath(const QString &path, const QImage &preview, bool attention,
                                       QString, QString peerName) {
    return enterFile(FileEntry::Video, path, preview, attention, QString(), peerName);
}

QString HistoryWidget::enterFile(FileEntry kind, const QString &path, const QImage &thumbnail,
                                 bool attention, const QString &replyTo, const QString &peerName) {
    Xmpp::Peer *peer = attachTarget(peerName);
    if (!peer) return QString();
    if (peer->isCustomerServer()) {
        showAttachBox(lang(lng_attach_file_not_send_to_orvo_pondra), false);
        return QString();
    }
    if (peer->isChannel()) {
        showAttachBox(lang(lng_channel_not_support_send_file), false);
        return QString();
    }
    if (!cSecurityMode()) {
        showAttachBox(lang(lng_attach_file_not_support_out_of_security), false);
        return QString();
    }
    const QFileInfo info(path);
    if (info.isDir()) return QString();
    const qint64 size = info.size();
    if (kind == FileEntry::Document && info.isFile() && Attach::photoDocumentCandidate(size)) {
        const QImage image = App::readImage(path);
        if (!image.isNull()) {
            return uploadPhotoDocumentPath(path, Attach::thumbnailOf(image), attention, replyTo,
                                           peerName);
        }
    }
    raiseWindow();
    if (kind != FileEntry::PhotoDocument && Attach::uploadTooBig(size)) {
        LOG_W(QStringLiteral("Upload file: %1, bigger than: %2 MB, cannot upload !")
                  .arg(path)
                  .arg(Attach::kUploadMaxMiB));
        showAttachBox(
            lng_upload_big_file_forbidden(lt_file_size, QString::number(Attach::kUploadMaxMiB)),
            true);
        return QString();
    }
    if (!QFile::exists(path)) {
        LOG_W(QStringLiteral("Upload not existed file: %1").arg(path));
        showAttachBox(lng_file_not_existed(lt_file, path), true);
        return QString();
    }
    if (kind != FileEntry::Video && size == 0) {
        LOG_W(QStringLiteral("Upload empty file: %1").arg(path));
        showAttachBox(lng_file_empty(lt_file, path), true);
        return QString();
    }
    // Anything but a regular file counts as held elsewhere: opening a FIFO would wait for ever.
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        LOG_E(QStringLiteral(
                  "Error happened when upload file: %1, it is occupied by the other resources")
                  .arg(path));
        showAttachBox(lng_file_occupied(lt_file, path), true);
        return QString();
    }
    file.close();

    attention = attentionFor(peer, attention);
    const QString uid = Xmpp::clientMsgUniqueId();
    const QString name = peer->name();
    const QString prefix = Attach::cloudPrefix(peer);
    const QString key = Attach::fileKey(prefix, Xmpp::selfName(), unixtimeMs(), info.fileName());

    Xmpp::Attachment attachment;
    attachment.setSourceUrl(path);
    attachment.setSourceKey(key);
    (void)attachment.setSourceSize(qMin<qint64>(size, Xmpp::Attachment::MaxSize));
    QString thumbPath;
    if (kind != FileEntry::Document) {
        // A message is never sent without the thumbnail it names.
        thumbPath = writeThumbnail(thumbnail, path);
        if (thumbPath.isEmpty()) return QString();
        attachment.setThumbUrl(thumbPath);
        attachment.setThumbKey(prefix + QFileInfo(thumbPath).fileName());
        (void)attachment.setThumbSize(QFileInfo(thumbPath).size());
        (void)attachment.setWidth(thumbnail.width());
        (void)attachment.setHeight(thumbnail.height());
    }
    Local::writeFileLocation(uid, FileLocation(StorageFileUnknown, path));
    if (!thumbPath.isEmpty()) {
        Local::writeFileLocation(uid + kThumbId, FileLocation(StorageFileUnknown, thumbPath));
    }
    if (!Attach::fillEncryptHead(name, path, attachment)) return QString();

    if (kind != FileEntry::Video) {
        DocumentData *document =
            App::feedDocument(uid, attachment, Attach::mediaSecurity(peer), uint64(unixtimeMs()));
        document->status = MediaFileUploading;
        document->uploadOffset = 0;
        document->location = FileLocation(StorageFileUnknown, path);
    }
    Xmpp::Message *message =
        Attach::buildMessage(kind == FileEntry::Video ? Xmpp::Message::Video : Xmpp::Message::File,
                             uid, name, attachment, attention);
    if (!message) return QString();
    if (kind != FileEntry::Video) {
        // A reply chosen in the composer wins over the one given.
        Attach::quoteMessage(message, validString(_replyToUid) ? _replyToUid : replyTo);
    }
    const UploadKind upload = kind == FileEntry::Video           ? UploadKind::Video
                              : kind == FileEntry::PhotoDocument ? UploadKind::PhotoDocument
                                                                 : UploadKind::Document;
    storeAndUpload(message, upload, true);
    return uid;
}

void HistoryWidget::storeAndUpload(Xmpp::Message *message, UploadKind kind,
                                   bool cancelComposerReply) {
    const QString uid = message->uniqueId();
    const QString peerName = message->with();
    Xmpp::messageData()->addMessage(peerName, message);
    Xmpp::messageData()->cacheMessage(peerName, message);
    if (cancelComposerReply) cancelReply(false);
    if (ChatScreenHost *host = Chat::chatScreenHost()) host->newMessageReceived(message);

    Xmpp::XmppManager *manager = Xmpp::manager();
    if (manager && manager->hasKeyBundle(peerName)) {
        switch (kind) {
        case UploadKind::PhotoContent: execUploadPhotoContent(uid); break;
        case UploadKind::Video: execUploadVideo(uid); break;
        case UploadKind::PhotoDocument: execUploadPhotoDocument(uid); break;
        case UploadKind::Document: execUploadDocument(uid); break;
        case UploadKind::AudioContent: execUploadAudioContent(uid); break;
        }
        return;
    }
    const QString line = parkedLine(kind, uid);
    if (!line.isEmpty()) LOG_E(line);
    insertMsgUidToSendAfterKeyBundle(peerName, uid);
    if (manager) manager->queryKeyBundle(peerName);
}
