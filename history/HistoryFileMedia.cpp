/*
 * Lays out, paints and hit-tests a file message in one of two shapes: the bubble row, or the bare
 * frame of a picture while gifOf() finds a player for the item. These methods ask for the shape
 * anew, but _maxw, _minh and _height are kept, so initDimensions() and then resize() must run
 * again after the shape changes. For the row, draw() and getState() must take the same steps: the
 * save button placed at the full width, then the width narrowed to the bubble, then the parts
 * inside it.
 */
#include "history/HistoryFileMedia.h"

#include "app/AppCorners.h"
#include "app/MediaLinks.h"
#include "app/MediaRegistries.h"
#include "app/structs.h"
#include "core/settings.h"
#include "files/OrvoCloudFileDownloader.h"
#include "history/HistoryMediaHooks.h"
#include "lang/lang.h"
#include "lang/mediatexts.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/audio.h"
#include "session/message/Attachment.h"
#include "session/message/Message.h"
#include "ui/images/animatedgif.h"
#include "ui/style/style_auto.h"
#include "ui/text/textlinks.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/twidget.h"

using namespace HistoryMediaParts;

namespace {

// The title comes first: title "A" by "B" gives "A – B", and "A" without a performer gives "A –
// Unknown Track". Without a title the result is the performer alone, which may be empty.
QString songName(const SongInfo &song) {
    if (song.title.isEmpty()) return song.performer;
    const QString performer =
        song.performer.isEmpty() ? QStringLiteral("Unknown Track") : song.performer;
    return song.title + QString::fromUtf8(" \xe2\x80\x93 ") + performer;
}

// The link row of a file on disk: "Show in Folder" and "Save As...", right to left before the
// message's info line (time and marks), on the row's baseline. Drawing and hit testing share
// it, so that a click lands on the link it is drawn over.
struct DocLinkRow {
    int openDirX = 0, openDirWidth = 0;
    int saveAsX = 0, saveAsWidth = 0;
    int top = 0, baseline = 0;
};

// The width is that of the bubble, without the save button and its gap. Positions are counted back
// from the right edge, so a longer info line pushes both links to the left.
DocLinkRow docLinkRow(const HistoryItem *parent, int width, int height) {
    const style::Font &font = st::msgDateFont;
    DocLinkRow row;
    row.saveAsWidth = font->width(lang(lng_msg_doc_save_as));
    row.openDirWidth = font->width(lang(lng_msg_doc_open_dir));
    row.saveAsX = width - st::msgPadding.right() - st::msgDateDelta.x() - parent->infoWidth() -
                  row.saveAsWidth;
    row.openDirX = row.saveAsX - (row.openDirWidth + int(st::msgDocLinkskip));
    row.top = height - st::msgPadding.bottom() + st::msgDateDelta.y() - font->height;
    row.baseline = row.top + font->ascent;
    return row;
}

// The bubble width that holds the link row whole: the bubble's left padding, both links and
// the info line after them.
int docLinkRowWidth(const HistoryItem *parent) {
    // At width 0 openDirX is negative, and its size is the room needed from the left end of the
    // row to the bubble's right edge. If that room is 200 and the left padding 10, openDirX is
    // -200 and the result is 210.
    const DocLinkRow row = docLinkRow(parent, 0, 0);
    return st::msgPadding.left() - row.openDirX;
}

} // namespace

// The message must not be null and is read only here; what the media keeps is the record that
// App::feedDocument() returns for it.
HistoryDocument::HistoryDocument(const Xmpp::Message *message)
    : HistoryDocument(App::feedDocument(message->uniqueId(), message->attachment(),
                                        message->security(), message->timestampUint())) {}

// The five links are made once and handed out by getState() as the same pointers. draw() relies on
// that when it compares them with the link under the pointer.
HistoryDocument::HistoryDocument(DocumentData *document)
    : HistoryMedia(0),
      _data(document),
      _openl(new DocumentOpenLink(document)),
      _savel(new DocumentSaveLink(document)),
      _cancell(new DocumentCancelLink(document)),
      _openInFolderl(new DocumentOpenInFolderLink(document)),
      _saveAsl(new DocumentSaveAsLink(document)) {
    const SongInfo *song = _data->song();
    // A song with neither title nor performer is shown under the record's own name.
    _name = (song && (!song->title.isEmpty() || !song->performer.isEmpty())) ? songName(*song)
                                                                             : _data->name;
    // An empty name draws nothing but keeps the room of one.
    const QString measured = _name.isEmpty() ? QStringLiteral("Document") : _name;
    _namew = int(st::mediaFont->width(measured) + st::mediaNameSkip);
    _size =
        song ? formatDurationAndSizeText(song->duration, _data->size) : formatSizeText(_data->size);
    // A provisional height without reply, sender header or link row; initDimensions() replaces it
    // once the parent item is known.
    _minh = _height = st::mediaPadding.top() + int(st::mediaThumbSize) + st::mediaPadding.bottom();
    (void)mediaSaveButtonWidths();
    if (!_data->thumb->loaded()) _data->thumb->load(false, true);
    _thumbw = HistoryMediaParts::thumbWidth(_data->thumb);
}

QString HistoryDocument::inDialogsText(const QString &fromName, bool out, bool group) const {
    return dialogLastText(fromName, lang(lng_in_dlg_file_sent), lang(lng_in_dlg_file_recv), out,
                          group);
}

QString HistoryDocument::inHistoryText() const {
    QString text = QStringLiteral("[ ") + QString(lang(lng_in_dlg_file));
    if (!_name.isEmpty()) text += QStringLiteral(": ") + _name;
    return text + QStringLiteral(" ]");
}

// Null stands for the bubble row, so a null parent or a player not ready yet falls back to it.
// Since the frame sizes passed on are above zero, the divisions in gifSize() and gifHeightAt() are
// well defined.
AnimatedGif *HistoryDocument::gifOf(const HistoryItem *parent) {
    AnimatedGif *gif = parent ? historyMediaHooks()->gifFor(parent) : nullptr;
    // A player without a frame size has nothing to lay out.
    return (gif && gif->width() > 0 && gif->height() > 0) ? gif : nullptr;
}

// Converts frame pixels to layout units: at a factor of 2 a frame of 401 by 1 becomes 200 by 1,
// the height held at 1 instead of dropping to 0.
QSize HistoryDocument::gifSize(const AnimatedGif *gif) {
    const int factor = qMax(cIntRetinaFactor(), 1);
    return QSize(qMax(gif->width() / factor, 1), qMax(gif->height() / factor, 1));
}

// Keeps the proportions: 640 by 360 at width 320 gives 180. The product is taken in 64 bits so
// that large frames can't overflow an int.
int HistoryDocument::gifHeightAt(const QSize &gif, int width) {
    return qMax(int(qint64(width) * gif.height() / gif.width()), 1);
}

void HistoryDocument::initDimensions(const HistoryItem *parent) {
    if (AnimatedGif *gif = gifOf(parent)) {
        const QSize size = gifSize(gif);
        _maxw = size.width();
        _minh = size.height();
    } else {
        _maxw = int(st::mediaMaxWidth);
        const int tleft =
            st::mediaPadding.left() + int(st::mediaThumbSize) + st::mediaPadding.right();
        // The name gets its full width plus the icon column and the right padding; draw() shortens
        // it only when resize() had to settle for less.
        _maxw = qMax(_maxw, _namew + tleft + st::mediaPadding.right());
        // The links of a file on disk stay inside the bubble, left of the time: a narrow
        // bubble would push "Show in Folder" out over its left edge.
        if (parent) _maxw = qMax(_maxw, docLinkRowWidth(parent));
        // Added last, because draw() and getState() take the same amount off again before they
        // place the bubble's contents. Added before the qMax() steps, it could be swallowed by a
        // long name and leave the bubble too narrow.
        if (!outgoing(parent)) _maxw += int(st::mediaSaveDelta) + mediaSaveButtonWidths().button;
        // The left padding serves as the vertical one too, matching draw(), which puts the
        // thumbnail that far below the top.
        _minh = st::msgPadding.left() + int(st::mediaThumbSize) + st::msgPadding.left();
        _minh += senderHeaderHeight(parent);
        _minh += int(st::msgDocLinkHeight);
    }
    if (parent && parent->isReply()) _minh += parent->getReplyHeight();
    _height = _minh;
}

int HistoryDocument::resize(int width, const HistoryItem *parent) {
    setW(qMin(width, _maxw));
    if (AnimatedGif *gif = gifOf(parent)) {
        const QSize size = gifSize(gif);
        // A picture has a second limit besides _maxw. With a limit of 320, a picture of 640 by 360
        // offered 500 ends up 320 wide and 180 high; one narrower than the limit keeps its own
        // height.
        setW(qMin(W(), int(st::maxMediaSize)));
        _height = W() < size.width() ? gifHeightAt(size, W()) : size.height();
    } else {
        // The row does not wrap, so its height is the same at any width.
        _height = _minh;
    }
    return _height;
}

// A negative width means the current one. The kept height answers for that width; for a picture at
// another width the height is worked out without changing the media.
int HistoryDocument::countHeight(const HistoryItem *parent, int width) const {
    if (width < 0) width = W();
    width = qMin(width, _maxw);
    if (AnimatedGif *gif = gifOf(parent)) {
        return width == W() ? _height : gifHeightAt(gifSize(gif), width);
    }
    return _height;
}

// The left and top edges belong to the media, the right and bottom ones don't: at width 100, x =
// 99 hits and x = 100 misses.
bool HistoryDocument::hasPoint(int x, int y, const HistoryItem *parent, int width) const {
    if (width < 0) width = W();
    width = qMin(width, _maxw);
    return x >= 0 && y >= 0 && x < width && y < countHeight(parent, width);
}

bool HistoryDocument::uploading() const { return _data->status == MediaFileUploading; }

void HistoryDocument::regItem(HistoryItem *item) { App::regDocumentItem(_data, item); }

void HistoryDocument::unregItem(HistoryItem *item) { App::unregDocumentItem(_data, item); }

// Messages of another type are ignored. The result of the feed is not taken over: _data stays the
// record the media was built with, and the name and size texts made in the constructor stay too.
void HistoryDocument::updateFrom(const Xmpp::Message *message) {
    if (!message || message->type() != Xmpp::Message::File) return;
    App::feedDocument(message->uniqueId(), message->attachment(), message->security(),
                      message->timestampUint());
}

bool HistoryDocument::hasReplyPreview() const { return !_data->thumb->isNull(); }

ImagePtr HistoryDocument::replyPreview() { return _data->makeReplyPreview(); }

bool HistoryDocument::songDocument() const { return _data->song() != nullptr; }

// The first state that applies wins: failure, upload, a song whose data is at hand, download, then
// the plain size. songPlayable is true only for the song case, and draw() picks the play icon by
// it.
QString HistoryDocument::statusText(const HistoryItem *parent, bool &songPlayable) const {
    songPlayable = false;
    const qint64 size = _data->size;
    if (_data->status == MediaFileFailed) return lang(lng_attach_failed);
    if (_data->status == MediaFileUploading) return _upload.get(_data->uploadOffset, size);
    const SongInfo *song = _data->song();
    // The song's data may be a file on disk or bytes still in memory; either is enough.
    if (song && (!_data->already(false).isEmpty() || !_data->data.isEmpty())) {
        songPlayable = true;
        SongMsgUid playing;
        AudioPlayerState state = AudioPlayerState::Stopped;
        qint64 position = 0, duration = 0;
        int frequency = 0;
        if (AudioPlayer *player = audioPlayer()) {
            player->currentState(&playing, &state, &position, &duration, &frequency);
        }
        // The message id is compared, not the file, so the same song in another message shows just
        // its length. With no player the state is still Stopped and this branch is skipped.
        if (parent && playing.msgUuid == parent->uuid() && !isStoppedState(state) &&
            state != AudioPlayerState::Finishing) {
            // A player that reports no sample rate is read at 48 kHz.
            if (frequency <= 0) frequency = 48000;
            // Position and duration are sample counts: 480000 at 48000 per second is 10 seconds.
            return formatDurationText(position / frequency) + QStringLiteral(" / ") +
                   formatDurationText(duration / frequency);
        }
        return formatDurationText(song->duration);
    }
    if (_data->loader) return _download.get(_data->loader->currentOffset(), size);
    return _size;
}

void HistoryDocument::drawGif(Painter &p, AnimatedGif *gif, bool selected, int width) const {
    const QSize size = gifSize(gif);
    int w = size.width(), h = size.height();
    if (width < w) {
        w = width;
        // Uses the same rule as countHeight(), so the painted frame and the clickable area have
        // the same height.
        h = (width == W()) ? _height : gifHeightAt(size, width);
    }
    App::roundShadow(p, 0, 0, w, h, selected ? st::msgInSelectShadow : st::msgInShadow,
                     selected ? App::InSelectShadowOnlyCorners : App::InShadowOnlyCorners);
    const int factor = qMax(cIntRetinaFactor(), 1);
    // The frame is asked for in device pixels, hence the factor that gifSize() divided out.
    p.drawPixmap(0, 0, gif->current(w * factor, h * factor, true));
    if (selected) {
        if (const style::textStyle *style = textstyleCurrent()) {
            App::roundRect(p, 0, 0, w, h, style->selectOverlayColor, App::SelectOverlayCorners);
        }
    }
}

void HistoryDocument::draw(Painter &p, const HistoryItem *parent, bool selected, int width) const {
    if (width < 0) width = W();
    if (width < 1 || !parent) return;
    if (AnimatedGif *gif = gifOf(parent)) {
        drawGif(p, gif, selected, width);
        return;
    }
    const bool out = outgoing(parent);
    const bool onDisk = !_data->already(false).isEmpty();
    const bool downloading = _data->loader != nullptr;
    // The media's own box: the message around it adds its margins, which are not the bubble's.
    const int height = _height;
    int top = senderHeaderHeight(parent);
    width = qMin(width, _maxw);

    if (!out) {
        // Placed from the full width and before the reply height is added to top. getState()
        // computes the rectangle at the same point, so the click area covers the painted button.
        const QRect button = saveButtonRect(width, top, height);
        drawSaveButton(p, button, downloading ? _cancell : _savel, selected,
                       saveButtonText(downloading, onDisk));
        // From here on width is the bubble's, and everything below is placed inside it.
        width -= mediaSaveButtonWidths().button + int(st::mediaSaveDelta);
    }

    drawBubble(p, parent, selected, width, height);
    drawSenderHeader(p, parent, st::msgPadding.left(), width);
    if (parent->isReply()) {
        parent->drawReply(p, parent, 0, st::msgPadding.top(), width);
        top += parent->getReplyHeight();
    }

    bool songPlayable = false;
    const QString status = statusText(parent, songPlayable);
    const int thumbSide = int(st::mediaThumbSize);
    if (_data->song()) {
        const style::sprite &icon = songPlayable
                                        ? (out ? st::mediaPlayOutImg : st::mediaPlayInImg)
                                        : (out ? st::mediaMusicOutImg : st::mediaMusicInImg);
        p.drawSpriteLeft(st::msgPadding.left(), top + st::mediaPadding.top(), width, icon);
    } else {
        const int x = st::msgPadding.left(), y = top + st::msgPadding.left();
        const Image *thumb = _data->thumb.get();
        bool drawn = false;
        if (_thumbw) {
            if (!thumb->loaded()) {
                // The load is only requested here; this paint goes on with the generic icon, as it
                // does when there is no thumbnail width or no usable image data.
                thumb->load(false, true);
            } else if (!thumb->savedData().isEmpty() && thumb->originWidth() > 0 &&
                       thumb->originHeight() > 0) {
                p.drawPixmap(x, y, thumb->pixSingle(_thumbw, 0, thumbSide, thumbSide));
                drawn = true;
            }
        }
        if (!drawn) p.drawSpriteLeft(x, y, width, out ? st::mediaDocOutImg : st::mediaDocInImg);
    }
    if (selected) drawThumbSelection(p, st::msgPadding.left(), top + st::msgPadding.left());

    const int tleft = st::msgPadding.left() + thumbSide + st::mediaPadding.right();
    // An empty name has the room of "Document" in _namew, yet _name itself is drawn, so nothing
    // appears.
    const int available = width - tleft - st::mediaPadding.right();
    p.setFont(st::mediaFont);
    p.setPen(st::black);
    const QString name = available < _namew ? st::mediaFont->elided(_name, available) : _name;
    p.drawText(tleft, top + st::msgPadding.left() + int(st::mediaNameTop) + st::mediaFont->ascent,
               name);

    p.setPen(selected ? (out ? st::mediaOutSelectColor : st::mediaInSelectColor)
                      : (out ? st::mediaOutColor : st::mediaInColor));
    p.drawText(tleft,
               top + st::msgPadding.left() + thumbSide - int(st::mediaDetailsShift) -
                   st::mediaFont->descent,
               status);

    // The separator and its strip are there even before the file is on disk, which keeps the
    // height from changing when a download ends.
    const int linkRowTop = height - int(st::msgDocLinkHeight);
    p.setPen(st::boxScrollShadowBg);
    p.drawLine(0, linkRowTop, width, linkRowTop);

    if (onDisk) {
        p.setPen(!out ? st::msgDocLinkcolor
                      : (selected ? st::msgOutSelectDateColor : st::msgOutDateColor));
        const style::Font &font = st::msgDateFont;
        const DocLinkRow row = docLinkRow(parent, width, height);
        // Pointer identity decides the underline: a link is underlined while it is the very link
        // getState() gave out for the pointer.
        p.setFont(textlnkOver() == _saveAsl ? font->underline()->qfont : font->qfont);
        p.drawText(row.saveAsX, row.baseline, lang(lng_msg_doc_save_as));
        p.setFont(textlnkOver() == _openInFolderl ? font->underline()->qfont : font->qfont);
        p.drawText(row.openDirX, row.baseline, lang(lng_msg_doc_open_dir));
    }

    p.setFont(st::msgDateFont);
    p.setPen(selected ? (out ? st::msgOutSelectDateColor : st::msgInSelectDateColor)
                      : (out ? st::msgOutDateColor : st::msgInDateColor));
    parent->drawInfo(p, width, height, selected, InfoDisplayInBubble, false);
}

void HistoryDocument::getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                               const HistoryItem *parent, int width) const {
    if (width < 0) width = W();
    if (width < 1 || !parent) return;
    width = qMin(width, _maxw);
    // The whole picture opens the document. A miss clears the link here, while in the row a miss
    // leaves link unset by this method.
    if (gifOf(parent)) {
        const int height = countHeight(parent, width);
        if (x >= 0 && y >= 0 && x < width && y < height) {
            link = _openl;
        } else {
            link.clear();
        }
        return;
    }
    const bool out = outgoing(parent);
    const bool downloading = _data->loader != nullptr;
    const int height = _height;
    int top = senderHeaderHeight(parent);
    if (!out) {
        // Tested first and against the full width, since the button lies outside the bubble. It
        // offers cancel while a loader exists and save otherwise, as it is drawn.
        if (saveButtonRect(width, top, height).contains(x, y)) {
            link = downloading ? _cancell : _savel;
            return;
        }
        width -= mediaSaveButtonWidths().button + int(st::mediaSaveDelta);
    }
    if (senderHeaderHit(link, parent, x, y, st::mediaPadding.left(), width)) return;
    if (parent->isReply()) top += st::msgPadding.top() + parent->getReplyHeight();

    // The body ends where the link strip begins. During a download a hit still ends the search but
    // gives no link, so the file can't be opened half loaded from here.
    if (x >= 0 && x < width && y >= top && y < height - int(st::msgDocLinkHeight)) {
        if (!downloading) {
            link = _openl;
            if (parent->pointInTime(width, height, x, y, InfoDisplayInBubble)) {
                state = HistoryInDateCursorState;
            }
        }
        return;
    }
    // The two links answer only when draw() shows them, with the file on disk, and not while a
    // loader is running.
    if (downloading || _data->already(false).isEmpty()) return;
    const DocLinkRow row = docLinkRow(parent, width, height);
    if (y < row.top || y >= height) return;
    // Each range excludes its right end, and the gap between the links hits neither: with saveAsX
    // 100 and a width of 50, x from 100 to 149 is "Save As...".
    if (x >= row.saveAsX && x < row.saveAsX + row.saveAsWidth) {
        link = _saveAsl;
        state = HistoryInDateCursorState;
    } else if (x >= row.openDirX && x < row.openDirX + row.openDirWidth) {
        link = _openInFolderl;
        state = HistoryInDateCursorState;
    }
}
