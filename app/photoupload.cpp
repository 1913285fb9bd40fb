/*
 * Turns a picture for a user or a group into an upload and, later, into a server update. Starting
 * an upload writes two JPEG files, records the change under the peer and hands both files to the
 * uploader. The uploader's report comes back through a zero timer on the context object and ends
 * in the step that builds the download addresses. The per-peer map ties the two halves together:
 * the last step sends nothing unless the peer's entry is still there.
 */
#include "app/photoupload.h"

#include "core/appfiles.h"
#include "core/logs.h"
#include "core/settings.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/FileUploader.h"
#include "protocol/XmppResultHandler.h"
#include "session/login/XmppManager.h"
#include "session/message/ClientIdentity.h"
#include "session/peer/Peer.h"
#include "storage/localpaths.h"

#include <QDateTime>
#include <QDir>
#include <QTimer>
#include <QUuid>

PhotoUpload::PhotoUpload(QObject *context) : _context(context) {}

QImage PhotoUpload::thumbnail(const QImage &full) {
    if (full.width() <= kThumbnailSide && full.height() <= kThumbnailSide) return full;
    // A picture of 1600 x 1200 becomes 320 x 240: the longer side meets the limit and the shape is
    // kept.
    return full.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio,
                       Qt::SmoothTransformation);
}

QString PhotoUpload::photoFolder() {
    QString folder = Local::userPath();
    if (folder.isEmpty()) folder = cWorkingDir() + QStringLiteral("cache/");
    // Callers append a bare file name to the result, so it has to end in a slash.
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

void PhotoUpload::uploadProfilePhoto(const QImage &image, const QString &peer) {
    const QImage full = image;
    const QImage thumb = thumbnail(full);
    const QString folder = photoFolder();
    // A cache folder that is not there yet would make both writes, and so the upload, fail.
    QDir().mkpath(folder);

    // The time in milliseconds is part of the hashed text, so that successive pictures of one peer
    // get different names.
    const QString fullName = App::correctNewFilename(
        folder,
        App::toMD5(
            QStringLiteral("%1_full_%2.jpg").arg(peer).arg(QDateTime::currentMSecsSinceEpoch())));
    const QString thumbName = App::correctNewFilename(folder, fullName + QStringLiteral("thumb"));
    // A write that fails shows as a failed upload of that file.
    (void)full.save(folder + fullName, "JPG");
    (void)thumb.save(folder + thumbName, "JPG");

    // Registered before the upload starts, because a finished upload changes nothing for a peer
    // without an entry.
    regPhotoUpdate(peer, thumbName, fullName);

    QString unique = Xmpp::clientMsgUniqueId();
    if (unique.isEmpty()) unique = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString task = App::toMD5(unique);
    // Position matters in both lists: the full picture is first and the thumbnail second, and the
    // report's list is read back in that order.
    const QStringList ids = {task, task + QStringLiteral("avatarThumb")};
    const QStringList paths = {folder + fullName, folder + thumbName};
    LOG_I(QStringLiteral("ready to upload avatar with task id %1").arg(task));

    FileUploader *uploader = App::uploader();
    if (!uploader) {
        LOG_W(QStringLiteral("upload avatar failed with task id %1: no uploader").arg(task));
        return;
    }
    // The report may come after this object is gone; the QPointer then reads as null, where a
    // captured this would dangle.
    const QPointer<PhotoUpload> self(this);
    uploader->uploadAvatar(
        peer, ids, paths,
        [self, peer](bool ok, QStringList done, QMap<QString, QString> keys,
                     QMap<QString, qint64> sizes) {
            const QString first = done.value(0);
            if (!ok) {
                LOG_W(QStringLiteral("upload avatar failed with task id %1").arg(first));
                return;
            }
            LOG_I(QStringLiteral("upload avatar result succ with task id %1").arg(first));
            if (!self || !self->_context) return;
            const QString second = done.value(1);
            const QString fullKey = keys.value(first);
            const QString thumbKey = keys.value(second);
            const qulonglong total = qulonglong(sizes.value(first) + sizes.value(second));
            // Out of the uploader's report, and only while the application object lives.
            QTimer::singleShot(0, self->_context, [self, peer, fullKey, thumbKey, total] {
                // Checked again, as the object may be destroyed between posting the timer and its
                // run.
                if (self) self->photoUpdated(peer, fullKey, thumbKey, total);
            });
        },
        [](QString, quint64) {});
}

void PhotoUpload::regPhotoUpdate(const QString &peer, const QString &thumbName,
                                 const QString &fullName) {
    _pending.insert(peer, qMakePair(thumbName, fullName));
}

void PhotoUpload::cancelPhotoUpdate(const QString &peer) { _pending.remove(peer); }

void PhotoUpload::photoUpdated(const QString &peer, const QString &fullKey, const QString &thumbKey,
                               qulonglong totalSize) {
    Q_UNUSED(totalSize);
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager || !Xmpp::connected()) return;
    if (!_pending.contains(peer)) return;
    cloudFile::CloudFileTransmitterFactory *factory = cloudFile::cloudFileTransmitterFactory();
    // The peer only picks the kind of update: a user name leads to setAvatar, which is given no
    // peer. For a name that is neither user nor group nothing is sent, yet the entry is still
    // removed below.
    if (Xmpp::Peer::checkNameIsUser(peer)) {
        // The thumbnail's address first: it fills the thumbnail field, the full picture
        // the original.
        manager->setAvatar(factory->downloadUrlFromKey(thumbKey),
                           factory->downloadUrlFromKey(fullKey));
    } else if (Xmpp::Peer::checkNameIsGroup(peer)) {
        manager->updateGroupPhoto(peer, factory->downloadUrlFromKey(fullKey),
                                  Xmpp::XmppCallBack::noCallback());
    }
    cancelPhotoUpdate(peer);
}
