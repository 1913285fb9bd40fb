#include "history/HistoryVideoMedia.h"

#include "app/MediaLinks.h"
#include "app/MediaRegistries.h"
#include "app/structs.h"
#include "files/OrvoCloudFileDownloader.h"
#include "lang/lang.h"
#include "lang/mediatexts.h"
#include "session/message/Attachment.h"
#include "session/message/Message.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

#include <QBuffer>

using namespace HistoryMediaParts;

HistoryVideo::HistoryVideo(const Xmpp::Message *message, const QString &caption, HistoryItem *item)
    : HistoryVideo(App::feedVideo(message)) {
    Q_UNUSED(item);
    _caption.setText(st::msgFont, caption, _defaultOptions);
}

HistoryVideo::HistoryVideo(VideoData *video)
    : HistoryMedia(0),
      _data(video),
      _openl(new VideoOpenLink(video)),
      _savel(new VideoSaveLink(video)),
      _cancell(new VideoCancelLink(video)),
      _caption(0x7FFFFF) {
    _size = formatSizeText(_data->size);
    (void)mediaSaveButtonWidths();
    _data->thumb->load(false, true);
    _thumbw = HistoryMediaParts::thumbWidth(_data->thumb);
}

QString HistoryVideo::inDialogsText(const QString &fromName, bool out, bool group) const {
    return dialogLastText(fromName, lang(lng_in_dlg_video_sent), lang(lng_in_dlg_video_recv), out,
                          group);
}

QString HistoryVideo::inHistoryText() const {
    return QStringLiteral("[ ") + QString(lang(lng_in_dlg_video)) + QStringLiteral(" ]");
}

bool HistoryVideo::hasPoint(int x, int y, const HistoryItem *parent, int width) const {
    Q_UNUSED(parent);
    if (width < 0) width = W();
    width = qMin(width, _maxw);
    return x >= 0 && y >= 0 && x < width && y < _height;
}

int HistoryVideo::countHeight(const HistoryItem *parent, int width) const {
    Q_UNUSED(parent);
    Q_UNUSED(width);
    return _height;
}

void HistoryVideo::initDimensions(const HistoryItem *parent) {
    _maxw = int(st::mediaMaxWidth);
    if (!outgoing(parent)) _maxw += int(st::mediaSaveDelta) + mediaSaveButtonWidths().button;
    _minh = 2 * st::mediaPadding.top() + int(st::mediaThumbSize) + st::msgPadding.left();
    _minh += senderHeaderHeight(parent);
    if (parent && parent->isReply()) _minh += parent->getReplyHeight();
    _height = _minh;
}

bool HistoryVideo::uploading() const { return _data->status == MediaFileUploading; }

void HistoryVideo::regItem(HistoryItem *item) { App::regVideoItem(_data, item); }

void HistoryVideo::unregItem(HistoryItem *item) { App::unregVideoItem(_data, item); }

bool HistoryVideo::hasReplyPreview() const { return !_data->thumb->isNull(); }

ImagePtr HistoryVideo::replyPreview() {
    if (_data->replyPreview->isNull() && !_data->thumb->isNull()) {
        if (!_data->thumb->loaded()) {
            _data->thumb->load(false, true);
            return _data->replyPreview;
        }
        const int w = qMax(_data->thumb->width(), 1), h = qMax(_data->thumb->height(), 1);
        const int side = st::msgReplyBarSize.height();
        const QPixmap scaled =
            h < w ? _data->thumb->pixNoCache(w * side / h, side, ImagePixSmoothScale)
                  : _data->thumb->pixNoCache(side, qMax(side * h / w, 1), ImagePixSmoothScale);
        if (!scaled.isNull()) _data->replyPreview = ImagePtr(scaled, "PNG");
    }
    return _data->replyPreview;
}

QString HistoryVideo::statusText() const {
    if (_data->loader) return _download.get(_data->loader->currentOffset(), _data->size);
    if (_data->status == MediaFileFailed) return lang(lng_attach_failed);
    if (_data->status == MediaFileUploading) return _upload.get(_data->uploadOffset, _data->size);
    return _size;
}

void HistoryVideo::draw(Painter &p, const HistoryItem *parent, bool selected, int width) const {
    if (width < 0) width = W();
    if (width < 1 || !parent) return;
    const bool out = outgoing(parent);
    const bool downloading = _data->loader != nullptr;
    const int height = _height;
    int top = senderHeaderHeight(parent);
    _data->thumb->load(false, true);
    width = qMin(width, _maxw);

    if (!out) {
        const bool onDisk = !_data->already(false).isEmpty();
        drawSaveButton(p, saveButtonRect(width, top, height), downloading ? _cancell : _savel,
                       selected, saveButtonText(downloading, onDisk));
        width -= mediaSaveButtonWidths().button + int(st::mediaSaveDelta);
    }
    drawBubble(p, parent, selected, width, height);
    drawSenderHeader(p, parent, st::msgPadding.left(), width);
    if (parent->isReply()) {
        parent->drawReply(p, parent, 0, st::msgPadding.top(), width);
        top += parent->getReplyHeight();
    }

    const int thumbSide = int(st::mediaThumbSize);
    const Image *thumb = _data->thumb.get();
    if (_thumbw && thumb->loaded() && thumb->originWidth() >= 1 && thumb->originHeight() >= 1) {
        p.drawPixmap(st::msgPadding.left(), top + st::msgPadding.left(),
                     thumb->pixSingle(_thumbw, 0, thumbSide, thumbSide));
    } else {
        if (!thumb->loaded()) thumb->load(false, true);
        p.drawSpriteLeft(st::msgPadding.left(), top + st::mediaPadding.top(), width,
                         out ? st::mediaDocOutImg : st::mediaDocInImg);
    }
    if (selected) drawThumbSelection(p, st::msgPadding.left(), top + st::mediaPadding.top());

    const int tleft = st::msgPadding.left() + thumbSide + st::mediaPadding.right();
    const int available = width - tleft - st::mediaPadding.right();
    p.setFont(st::mediaFont);
    p.setPen(st::black);
    p.drawText(tleft, top + st::mediaPadding.top() + int(st::mediaNameTop) + st::mediaFont->ascent,
               lang(lng_media_video));

    const QString status = statusText();
    p.setPen(selected ? (out ? st::mediaOutSelectColor : st::mediaInSelectColor)
                      : (out ? st::mediaOutColor : st::mediaInColor));
    const int statusBaseline = top + st::mediaPadding.top() + thumbSide -
                               int(st::mediaDetailsShift) - st::mediaFont->descent;
    p.drawText(tleft, statusBaseline, status);

    drawUnreadDot(p, parent, selected, tleft, statusBaseline, status, available);

    p.setFont(st::msgDateFont);
    parent->drawInfo(p, width, height, selected, InfoDisplayInBubble, false);
}

void HistoryVideo::getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                            const HistoryItem *parent, int width) const {
    if (width < 0) width = W();
    if (width < 1 || !parent) return;
    const bool downloading = _data->loader != nullptr;
    int top = senderHeaderHeight(parent);
    width = qMin(width, _maxw);
    if (!outgoing(parent)) {
        if (saveButtonRect(width, top, _height).contains(x, y)) {
            link = downloading ? _cancell : _savel;
            return;
        }
        width -= mediaSaveButtonWidths().button + int(st::mediaSaveDelta);
    }
    if (senderHeaderHit(link, parent, x, y, st::mediaPadding.left(), width)) return;
    if (parent->isReply()) top += st::msgPadding.top() + parent->getReplyHeight();
    if (parent->pointInTime(width, _height, x, y, InfoDisplayInBubble)) {
        state = HistoryInDateCursorState;
    }
    const int thumbTop = top + st::mediaPadding.top();
    if (x >= st::mediaPadding.left() && x < width - st::mediaPadding.right() && y >= thumbTop &&
        y < thumbTop + int(st::mediaThumbSize) && !downloading) {
        link = _openl;
    }
}
