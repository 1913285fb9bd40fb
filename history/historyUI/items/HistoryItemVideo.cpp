/*
 * Ties a video attachment to its record in the media registry and paints the record's current
 * state. setAttachment obtains the record and builds the save and open links on it. Progress and
 * failure are read from the record when the status line is built, so the item keeps no copy of
 * them. The record may be null, and the methods check for that before using it.
 */
#include "history/historyUI/items/HistoryItemVideo.h"

#include "app/MediaLinks.h"
#include "app/MediaRegistries.h"
#include "app/structs.h"
#include "history/historyUI/HistoryUtils.h"
#include "lang/lang.h"
#include "ui/style/style_auto.h"

#include <QPainter>

HistoryItemVideo::HistoryItemVideo(QString key, QObject *parent)
    : HistoryItemMediaBase(std::move(key), parent) {}

HistoryItemVideo::~HistoryItemVideo() = default;

void HistoryItemVideo::setAttachment(Xmpp::Attachment attachment) {
    _attachment = std::move(attachment);
    // The key, the security flag and the timestamp are read here, so they must be set before the
    // attachment.
    _video = App::feedVideo(key(), _attachment, isSecurity(), timestamp());
    _saveLink = std::make_unique<VideoSaveLink>(_video);
    _openLink = std::make_unique<VideoOpenLink>(_video);
    _sizeText = HistoryUtils::formatSizeText(_video ? _video->size : 0);
    if (_video) _video->thumb->load(false, true);
    updateInfoWidth();
}

bool HistoryItemVideo::downloading() const { return _video && _video->loader; }

QString HistoryItemVideo::localFile(bool check) {
    return _video ? _video->already(check) : QString();
}

void HistoryItemVideo::cancelDownload() {
    if (_video) _video->cancel(false);
}

QString HistoryItemVideo::openText() const { return lang(lng_context_open_video); }

QString HistoryItemVideo::saveText() const { return lang(lng_context_save_video); }

QString HistoryItemVideo::statusText() {
    if (!_video) return _sizeText;
    // A running loader is tested before the status, so a new download hides an earlier failure.
    if (downloading()) return _downloadText.get(0, _video->size);
    if (_video->status == MediaFileFailed) return lang(lng_attach_failed);
    if (_video->status == MediaFileUploading) {
        return _uploadText.get(_video->uploadOffset, _video->size);
    }
    return _sizeText;
}

void HistoryItemVideo::paint(QPainter *painter, const PaintOption &option) {
    QRect rect;
    paintBubbleFrame(painter, option, &rect);
    paintName(painter, &rect);
    paintReply(painter, &rect);
    const int left = placeRow(rect);
    if (_video) paintThumb(painter, left, rect.y(), _video->thumb);
    const int textLeft = left + int(st::mediaThumbSize) + st::mediaPadding.right();
    // QRect::right() is x + width - 1, hence the added 1: a rectangle at 10 with width 200 ends at
    // 210.
    const int room = rect.right() + 1 - textLeft - st::mediaPadding.right();
    paintRowTexts(painter, textLeft, rect.y(), room, lang(lng_media_video), statusText(),
                  statusColor());
    paintSideButton(painter, option);
    finishBubbleFrame(painter, option);
}

bool HistoryItemVideo::mouseClick(QPoint pos) {
    if (HistoryItemMessageBase::mouseClick(pos)) return true;
    if (!_video) return false;
    if (onButton(pos)) {
        if (downloading()) {
            _video->cancel(false);
        } else {
            _saveLink->onClick(Qt::LeftButton);
        }
        return true;
    }
    if (onRow(pos)) {
        // A click on the row during a download is still consumed, but opens nothing.
        if (!downloading()) _openLink->onClick(Qt::LeftButton);
        return true;
    }
    return false;
}
