// What is dragged onto the chat and dropped there, and what is pasted into the composer: the
// classification of dragged data, the two drop areas (documents; photos), the restrictions of
// voice-only and muted groups, and pictures in memory sent as photos.

#include "chat/HistoryWidget.h"

#include "chat/AttachmentRules.h"
#include "core/imagereader.h"
#include "core/settings.h"
#include "history/HistoryDragFormats.h"
#include "history/HistoryRights.h"
#include "lang/lang.h"
#include "platform/platform.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/FileSendPreviewBox.h"
#include "ui/boxes/PhotoSendPreviewBox.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

namespace {

const QLatin1String kUriListFormat("text/uri-list");
// A message link dragged out of the message list.
const QLatin1String kMessageLinkFormat(HistoryDrag::kForwardPressedLink);
// A file-reference URL of the system's file manager, which names no path itself.
const QLatin1String kFileReferencePrefix("/.file/id=");

QString localPathOf(const QUrl &url) {
    QString path = url.toLocalFile();
    if (path.startsWith(kFileReferencePrefix)) path = psConvertFileUrl(path);
    return path;
}

bool hasPictureExtension(const QString &name) {
    for (const QString &extension : cImgExtensions()) {
        if (name.endsWith(extension, Qt::CaseInsensitive)) return true;
    }
    return false;
}

QImage imageOfData(const QMimeData *data) {
    return data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
}

} // namespace

int HistoryWidget::getDragState(const QMimeData *data) const {
    if (!data || data->hasFormat(kMessageLinkFormat)) return 0;
    if (data->hasImage()) return 3;
    if (!data->hasFormat(kUriListFormat)) return 0;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty()) return 0;
    bool allPictures = true;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile()) return 0;
        const QFileInfo info(localPathOf(url));
        if (info.isDir()) return 0;
        const quint64 size = quint64(info.size());
        if (size >= Attach::kDropFileLimit) return 0;
        if (size >= quint64(Attach::kPictureLimit) || !hasPictureExtension(info.fileName())) {
            allPictures = false;
        }
    }
    return allPictures ? 2 : 1;
}

QStringList HistoryWidget::getMediasFromMime(const QMimeData *data) const {
    if (!data || !data->hasFormat(kUriListFormat)) return {};
    QStringList paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile()) return {};
        const QString path = localPathOf(url);
        // Larger files are left out without notice; folders stay.
        if (quint64(QFileInfo(path).size()) < Attach::kDropFileLimit) paths << path;
    }
    return paths;
}

bool HistoryWidget::dropRestricted() const {
    const Xmpp::Group *group = _peer && _peer->isGroup() ? _peer->asGroup() : nullptr;
    if (!group) return false;
    if (group->voiceState()) return true;
    return !HistoryRights::maySendInGroup(group, isInAttention());
}

void HistoryWidget::dragEnterEvent(QDragEnterEvent *e) {
    if (!_history) return;
    _dragState = getDragState(e->mimeData());
    if (_dragState && dropRestricted()) _dragState = 0;
    updateDragAreas();
    if (_dragState) {
        // The areas over the screen take the drop itself.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
    }
}

void HistoryWidget::dragLeaveEvent(QDragLeaveEvent *) {
    if (_dragState || !_documentDrop.isHidden() || !_photoDrop.isHidden()) {
        _dragState = 0;
        updateDragAreas();
    }
}

void HistoryWidget::dropEvent(QDropEvent *e) {
    _dragState = 0;
    updateDragAreas();
    e->acceptProposedAction();
}

void HistoryWidget::updateDragAreas() {
    _field.setFieldAcceptDrops(!_dragState);
    switch (_dragState) {
    case 1:
        _documentDrop.setText(lang(lng_drag_files_here), lang(lng_drag_to_send_files));
        _documentDrop.otherEnter();
        _photoDrop.fastHide();
        break;
    case 2:
        _documentDrop.setText(lang(lng_drag_images_here), lang(lng_drag_to_send_no_compression));
        _documentDrop.otherEnter();
        _photoDrop.setText(lang(lng_drag_photos_here), lang(lng_drag_to_send_quick));
        _photoDrop.otherEnter();
        break;
    case 3:
        _documentDrop.fastHide();
        _photoDrop.setText(lang(lng_drag_images_here), lang(lng_drag_to_send_quick));
        _photoDrop.otherEnter();
        break;
    default:
        _documentDrop.otherLeave();
        _photoDrop.otherLeave();
        break;
    }
    resizeEvent(nullptr);
}

void HistoryWidget::onDocumentDrop(DroppedMimeData data) {
    if (!_history) return;
    const QStringList files = getMediasFromMime(data);
    if (!files.isEmpty()) uploadFiles(files, PrepareMediaDocument);
}

void HistoryWidget::onPhotoDrop(DroppedMimeData data) {
    if (!_history) return;
    const QStringList files = getMediasFromMime(data);
    if (!files.isEmpty()) {
        uploadFiles(files, PrepareMediaPhoto);
        return;
    }
    const QImage image = imageOfData(data);
    if (!image.isNull()) uploadImage(image, data->text(), false, QString());
}

void HistoryWidget::onFilesDrop(const QMimeData *data) {
    if (!_history || !data || dropRestricted()) return;
    const QStringList files = getMediasFromMime(data);
    if (files.isEmpty()) {
        const QImage image = imageOfData(data);
        if (!image.isNull()) uploadImage(image, data->text(), false, QString());
    } else if (files.size() == 1 && !QFileInfo(files.front()).isDir()) {
        uploadFilePath(files.front(), PrepareMediaDocument, QString(), QString());
    } else {
        uploadFiles(files, PrepareMediaDocument);
    }
}

void HistoryWidget::uploadImage(const QImage &image, const QString &, bool, QString replyTo) {
    if (!_peer) return;
    raiseWindow();
    (void)uploadPhotoContent(Attach::fullImageOf(image), Attach::thumbnailOf(image),
                             isInAttention(), replyTo, QString());
}

void HistoryWidget::onFieldUploadImage(const QImage &image, PrepareMediaType, const QString &text,
                                       bool flag) {
    QPointer<HistoryWidget> screen(this);
    Ui::replaceLayer(new PhotoSendPreviewBox(
        image,
        [screen, text, flag](const QImage &chosen) {
            if (screen) screen->uploadImage(chosen, text, flag, QString());
        },
        [] {}));
}

void HistoryWidget::onFieldUploadFile(const QString &path, PrepareMediaType, bool flag) {
    QPointer<HistoryWidget> screen(this);
    bool animated = false;
    // Only a regular file is decoded (reading a FIFO would wait for a writer).
    const QImage image =
        QFileInfo(path).isFile() ? App::readImage(path, nullptr, true, &animated) : QImage();
    if (animated || image.width() < 1 || image.height() < 1) {
        Ui::replaceLayer(new FileSendPreviewBox(
            path,
            [screen](const QString &chosen) {
                if (screen) {
                    screen->uploadFilePath(chosen, PrepareMediaDocument, QString(), QString());
                }
            },
            [] {}));
        return;
    }
    Ui::replaceLayer(new PhotoSendPreviewBox(
        image,
        [screen, flag](const QImage &chosen) {
            if (screen) screen->uploadImage(chosen, QString(), flag, QString());
        },
        [] {}));
}
