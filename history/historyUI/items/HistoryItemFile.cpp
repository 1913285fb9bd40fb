#include "history/historyUI/items/HistoryItemFile.h"

#include "app/MediaLinks.h"
#include "app/MediaRegistries.h"
#include "app/structs.h"
#include "files/OrvoCloudFileDownloader.h"
#include "history/historyUI/HistoryUtils.h"
#include "lang/lang.h"
#include "session/peer/Peer.h"
#include "ui/style/style_auto.h"

#include <QPainter>

HistoryItemFile::HistoryItemFile(QString key, QObject *parent)
    : HistoryItemMediaBase(std::move(key), parent) {}

HistoryItemFile::~HistoryItemFile() = default;

void HistoryItemFile::setAttachment(Xmpp::Attachment attachment) {
    _attachment = std::move(attachment);
    _document = App::feedDocument(key(), _attachment, isSecurity(), timestamp());
    _name = _document ? _document->name : QString();
    if (_name.isEmpty()) _name = lang(lng_attention_file_no_name);
    _sizeText = HistoryUtils::formatSizeText(_document ? _document->size : 0);
    _openLink = std::make_unique<DocumentOpenLink>(_document);
    _saveLink = std::make_unique<DocumentSaveLink>(_document);
    _openInFolderLink = std::make_unique<DocumentOpenInFolderLink>(_document);
    _saveAsLink = std::make_unique<DocumentSaveAsLink>(_document);
    if (_document) _document->thumb->load(false, true);
    updateInfoWidth();
}

bool HistoryItemFile::downloading() const { return _document && _document->loader; }

QString HistoryItemFile::localFile(bool check) {
    return _document ? _document->already(check) : QString();
}

void HistoryItemFile::cancelDownload() {
    if (_document) _document->cancel(false);
}

QString HistoryItemFile::openText() const { return lang(lng_context_open_file); }

QString HistoryItemFile::saveText() const { return lang(lng_context_save_file); }

QString HistoryItemFile::statusText() {
    if (!_document) return _sizeText;
    if (_document->status == MediaFileFailed) return lang(lng_attach_failed);
    if (_document->status == MediaFileUploading) {
        return _uploadText.get(_document->uploadOffset, _document->size);
    }
    if (_document->loader) {
        return _downloadText.get(_document->loader->currentOffset(), _document->size);
    }
    return _sizeText;
}

void HistoryItemFile::updateBubbleWidth() {
    int room = _width - st::msgMargin.left() - st::msgMargin.right();
    if (Xmpp::Peer::checkNameIsGroup(_with) && !_out) room -= st::msgPhotoSize + st::msgPhotoSkip;
    if (_out) room -= st::msgReceiptDelta + st::msgReceiptWidth + st::msgReceiptPadding;
    _nameWidth = st::mediaFont->width(_name);
    int w =
        qMax(int(st::mediaThumbSize) + int(st::mediaNameSkip) + _nameWidth, int(st::mediaMaxWidth));
    w = qMax(0, qMin(w, room));
    _bubbleSize.setWidth(st::msgPadding.left() + w + st::msgPadding.right());
}

void HistoryItemFile::updateBubbleHeight() {
    _bubbleSize.setHeight(headerHeight() + int(st::mediaThumbSize) + int(st::msgDocLinkHeight) +
                          st::msgPadding.top() + st::msgPadding.bottom());
}

void HistoryItemFile::paint(QPainter *painter, const PaintOption &option) {
    QRect rect;
    paintBubbleFrame(painter, option, &rect);
    paintName(painter, &rect);
    paintReply(painter, &rect);
    const int left = rect.x() + st::msgPadding.left();
    if (_document) paintThumb(painter, left, rect.y(), _document->thumb);
    const int textLeft = left + int(st::mediaThumbSize) + int(st::mediaNameSkip);
    const int nameRoom = rect.right() + 1 - textLeft - st::mediaPadding.right();
    painter->setFont(st::mediaFont->qfont);
    painter->setPen(st::black->pen);
    const QString shown =
        nameRoom < _nameWidth ? st::mediaFont->elided(_name, qMax(0, nameRoom)) : _name;
    painter->drawText(textLeft, rect.y() + st::mediaFont->ascent, shown);
    painter->setPen(statusColor()->pen);
    painter->drawText(textLeft,
                      rect.y() + int(st::mediaThumbSize) - int(st::mediaDetailsShift) -
                          st::mediaFont->descent,
                      statusText());
    const int bottom = rect.bottom() + 1;
    const int linkTop = bottom - int(st::msgDocLinkHeight);
    _rowRect = QRect(left, rect.y(), rect.width() - st::msgPadding.left() - st::msgPadding.right(),
                     linkTop - rect.y());
    painter->setPen(st::boxScrollShadowBg->pen);
    painter->drawLine(rect.x(), linkTop, rect.right(), linkTop);
    if (_document && !_document->already(false).isEmpty()) {
        if (_out) {
            painter->setPen((_selected ? st::msgOutSelectDateColor : st::msgOutDateColor)->pen);
        } else {
            painter->setPen(st::msgDocLinkcolor->pen);
        }
        const style::Font &font = st::msgDateFont;
        QFont hover = font->qfont;
        hover.setUnderline(true);
        // On the baseline of the info line's time, as paintInfo places it.
        const int y = rect.bottom() + st::msgDateDelta.y() + font->ascent -
                      st::msgPadding.bottom() - font->height;
        const QString saveAs = lang(lng_msg_doc_save_as), openDir = lang(lng_msg_doc_open_dir);
        const int saveWidth = font->width(saveAs), dirWidth = font->width(openDir);
        int x = rect.right() + 1 - st::msgPadding.right() - st::msgDateDelta.x() - _infoWidth -
                saveWidth;
        _saveAsRect = QRect(x, y - font->ascent, saveWidth, font->height);
        painter->setFont(_saveAsRect.contains(option.cursorPos) ? hover : font->qfont);
        painter->drawText(x, y, saveAs);
        x -= dirWidth + int(st::msgDocLinkskip);
        _showInFolderRect = QRect(x, y - font->ascent, dirWidth, font->height);
        painter->setFont(_showInFolderRect.contains(option.cursorPos) ? hover : font->qfont);
        painter->drawText(x, y, openDir);
    }
    paintSideButton(painter, option);
    finishBubbleFrame(painter, option);
}

bool HistoryItemFile::mouseShape(QPoint pos, Qt::CursorShape &shape) {
    if (HistoryItemMediaBase::mouseShape(pos, shape)) return true;
    if (!on(_showInFolderRect, pos) && !on(_saveAsRect, pos)) return false;
    shape = Qt::PointingHandCursor;
    return true;
}

bool HistoryItemFile::mouseClick(QPoint pos) {
    if (HistoryItemMessageBase::mouseClick(pos)) return true;
    if (!_document) return false;
    if (onButton(pos)) {
        if (downloading()) {
            _document->cancel(false);
        } else {
            _saveLink->onClick(Qt::LeftButton);
        }
        return true;
    }
    if (onRow(pos)) {
        if (!downloading()) _openLink->onClick(Qt::LeftButton);
        return true;
    }
    if (on(_showInFolderRect, pos)) {
        if (!_document->already(false).isEmpty()) _openInFolderLink->onClick(Qt::LeftButton);
        return true;
    }
    if (on(_saveAsRect, pos)) {
        if (!_document->already(false).isEmpty()) _saveAsLink->onClick(Qt::LeftButton);
        return true;
    }
    return false;
}
