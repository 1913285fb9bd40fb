/*
 * Shows a voice attachment as a media row whose icon and status follow the state of an AudioData
 * record. setAttachment obtains the record and builds the link that clicks go through. Each paint
 * reads the state afresh through statusText, so progress and playback need just a repaint to show.
 * The record is held by plain pointer and is not deleted here.
 */
#include "history/historyUI/items/HistoryItemAudio.h"

#include "app/AppCorners.h"
#include "app/AppResources.h"
#include "app/MediaLinks.h"
#include "app/MediaRegistries.h"
#include "app/structs.h"
#include "history/HistoryVoiceMedia.h"
#include "history/historyUI/HistoryUtils.h"
#include "lang/lang.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"

#include <QPainter>

HistoryItemAudio::HistoryItemAudio(QString key, QObject *parent)
    : HistoryItemMediaBase(std::move(key), parent) {}

HistoryItemAudio::~HistoryItemAudio() = default;

void HistoryItemAudio::setAttachment(Xmpp::Attachment attachment) {
    _attachment = std::move(attachment);
    // The key, security flag and timestamp are read now, so they have to be set on the item before
    // its attachment.
    _audio = App::feedAudio(key(), _attachment, isSecurity(), timestamp(), QString());
    _openLink = std::make_unique<AudioOpenLink>(_audio);
    _sizeText =
        _audio ? HistoryUtils::formatDurationAndSizeText(_audio->duration, qint64(_audio->size()))
               : QString();
    updateInfoWidth();
}

bool HistoryItemAudio::downloading() const { return _audio && _audio->loader; }

QString HistoryItemAudio::localFile(bool check) {
    return _audio ? _audio->already(check) : QString();
}

void HistoryItemAudio::cancelDownload() {
    if (_audio) _audio->cancel(false);
}

QString HistoryItemAudio::openText() const { return lang(lng_context_open_audio); }

QString HistoryItemAudio::saveText() const { return lang(lng_context_save_audio); }

// The order of the checks decides what shows: failure, then upload, then playback once a file or
// its bytes are at hand, then download, and otherwise duration and size. The icon is set first, so
// each return leaves it valid; playStatus also receives it and may replace it.
QString HistoryItemAudio::statusText(const style::sprite *&icon) {
    icon = _out ? &st::mediaAudioOutImg : &st::mediaAudioInImg;
    if (!_audio) return _sizeText;
    if (_audio->status == MediaFileFailed) return lang(lng_attach_failed);
    if (_audio->status == MediaFileUploading) {
        return _uploadText.get(_audio->uploadOffset, qint64(_audio->size()));
    }
    if (!_audio->already(false).isEmpty() || !_audio->data().isEmpty()) {
        return HistoryAudio::playStatus(_audio, key(), _out, icon);
    }
    if (_audio->loader) return _downloadText.get(0, qint64(_audio->size()));
    return _sizeText;
}

void HistoryItemAudio::paint(QPainter *painter, const PaintOption &option) {
    QRect rect;
    paintBubbleFrame(painter, option, &rect);
    paintName(painter, &rect);
    paintReply(painter, &rect);
    // Small clips come by themselves, once, never again over a failed one.
    if (HistoryAudio::shouldAutoFetch(_audio)) _audio->save(QString());
    const style::sprite *icon = nullptr;
    // Read after the automatic fetch, so this paint shows the state that the fetch left.
    const QString status = statusText(icon);
    const int left = placeRow(rect);
    const int side = int(st::mediaThumbSize);
    painter->drawPixmap(QPoint(left, rect.y()), App::sprite(), QRect(*icon));
    if (_selected) {
        App::roundRect(painter, left, rect.y(), side, side, textstyleCurrent()->selectOverlayColor,
                       App::SelectOverlayCorners);
    }
    const int textLeft = left + side + st::mediaPadding.right();
    // QRect::right() is the last pixel inside, hence the + 1. For a row from 0 to 299 with left
    // 10, side 50 and padding 8, the text starts at 68 and has 300 - 68 - 8 = 224 pixels.
    const int room = rect.right() + 1 - textLeft - st::mediaPadding.right();
    paintRowTexts(painter, textLeft, rect.y(), room, lang(lng_media_audio), status,
                  _selected ? st::mediaInSelectColor : st::mediaInColor);
    // An empty rectangle contains no point, so no position counts as being on a button.
    _buttonRect = QRect();
    finishBubbleFrame(painter, option);
}

bool HistoryItemAudio::mouseClick(QPoint pos) {
    if (HistoryItemMessageBase::mouseClick(pos)) return true;
    if (!_audio || !onRow(pos)) return false;
    // A click during a download does nothing but still counts as handled. The link needs no null
    // check, as setAttachment creates it together with the record.
    if (!downloading()) _openLink->onClick(Qt::LeftButton);
    return true;
}
