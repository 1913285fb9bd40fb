/*
 * Shows a voice message as a bubble whose status line is worked out afresh at each paint from a
 * clip record that this object points to but does not delete. The record's state picks the text
 * and the icon: failure and upload come first, then playback, then a running download, then the
 * plain size. Painting also has a side effect, since it can start the download of a small clip.
 * initDimensions has to run before painting and hit tests, because these rely on the _maxw and
 * _height it sets.
 */
#include "history/HistoryVoiceMedia.h"

#include "app/MediaLinks.h"
#include "app/MediaRegistries.h"
#include "app/structs.h"
#include "lang/lang.h"
#include "lang/mediatexts.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/audio.h"
#include "session/message/Attachment.h"
#include "session/message/Message.h"
#include "storage/localstorage.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

using namespace HistoryMediaParts;

// The message is first turned into a clip record, then the other constructor does the rest, so
// both ways of building share one setup.
HistoryAudio::HistoryAudio(const Xmpp::Message *message)
    : HistoryAudio(App::feedAudio(message->uniqueId(), message->attachment(), message->security(),
                                  message->timestampUint(), QString())) {}

// audio must not be null, as its duration and size are read below. The pointer is only kept, so
// the record has to outlive this object.
HistoryAudio::HistoryAudio(AudioData *audio)
    : HistoryMedia(0),
      _data(audio),
      _openl(new AudioOpenLink(audio)),
      _savel(new AudioSaveLink(audio)),
      _cancell(new AudioCancelLink(audio)) {
    // Formatted once, because statusText may return it at each paint while the clip waits to be
    // fetched.
    _size = formatDurationAndSizeText(_data->duration, qint64(_data->size()));
    (void)mediaSaveButtonWidths();
}

QString HistoryAudio::inDialogsText(const QString &fromName, bool out, bool group) const {
    return dialogLastText(fromName, lang(lng_in_dlg_audio_sent), lang(lng_in_dlg_audio_recv), out,
                          group);
}

QString HistoryAudio::inHistoryText() const {
    return QStringLiteral("[ ") + QString(lang(lng_in_dlg_audio)) + QStringLiteral(" ]");
}

// A negative width stands for W(). The right and bottom edges lie outside: with a width of 250, x
// = 249 hits and x = 250 does not.
bool HistoryAudio::hasPoint(int x, int y, const HistoryItem *parent, int width) const {
    Q_UNUSED(parent);
    if (width < 0) width = W();
    width = qMin(width, _maxw);
    return x >= 0 && y >= 0 && x < width && y < _height;
}

void HistoryAudio::initDimensions(const HistoryItem *parent) {
    // No save button: incoming clips get no extra room.
    _maxw = int(st::mediaMaxWidth);
    // The left padding is used above and below the thumb too. draw places the icon with the same
    // value, so the two have to change together.
    _minh = st::msgPadding.left() + int(st::mediaThumbSize) + st::msgPadding.left();
    _minh += senderHeaderHeight(parent);
    // draw moves the icon and texts down by this same reply height, so without it a reply's
    // content would run past the bubble's bottom.
    if (parent && parent->isReply()) _minh += parent->getReplyHeight();
    _height = _minh;
}

bool HistoryAudio::uploading() const { return _data->status == MediaFileUploading; }

// unregItem takes out the same pair of record and item, so _data must stay the same between the
// two calls.
void HistoryAudio::regItem(HistoryItem *item) { App::regAudioItem(_data, item); }

void HistoryAudio::unregItem(HistoryItem *item) { App::unregAudioItem(_data, item); }

void HistoryAudio::updateFrom(const Xmpp::Message *message) {
    if (!message || message->type() != Xmpp::Message::Audio) return;
    // Only the feeding matters here: the returned record is ignored and _data stays as it was set
    // at construction.
    App::feedAudio(message->uniqueId(), message->attachment(), message->security(),
                   message->timestampUint(), QString());
    // The location is stored only when the clip's bytes are in memory; an empty clip leaves local
    // storage alone.
    if (!_data->data().isEmpty()) Local::writeFileLocation(message->uniqueId(), _data->location);
}

// draw asks this at each paint. Without the checks for a running loader and a failed status,
// repaints would ask for the same download again and again.
bool HistoryAudio::shouldAutoFetch(AudioData *audio) {
    if (!audio || audio->loader || audio->status == MediaFileFailed) return false;
    if (!audio->already(false).isEmpty() || !audio->data().isEmpty()) return false;
    // The limit itself is excluded: 1048575 bytes are fetched, 1048576 wait for a click.
    return qint64(audio->size()) < kAutoFetchBelow;
}

QString HistoryAudio::playStatus(AudioData *audio, const QString &uid, bool out,
                                 const style::sprite *&icon) {
    AudioMsgUid playing;
    // These defaults hold when there is no player, so the clip then counts as stopped and shows
    // its duration.
    AudioPlayerState state = AudioPlayerState::Stopped;
    qint64 position = 0, duration = 0;
    int frequency = 0;
    if (AudioPlayer *player = audioPlayer()) {
        player->currentState(&playing, &state, &position, &duration, &frequency);
    }
    // Play is the starting choice and is kept by a paused track, which shows its position but not
    // the pause icon.
    icon = out ? &st::mediaPlayOutImg : &st::mediaPlayInImg;
    // A finishing track is treated like a stopped one, so the line falls back to the plain
    // duration. An empty uid matches no track.
    if (!uid.isEmpty() && playing.msgUuid == uid && !isStoppedState(state) &&
        state != AudioPlayerState::Finishing) {
        if (state == AudioPlayerState::Starting || state == AudioPlayerState::Playing ||
            state == AudioPlayerState::Resuming) {
            icon = out ? &st::mediaPauseOutImg : &st::mediaPauseInImg;
        }
        // A player that reports no sample rate is read at 48 kHz.
        if (frequency <= 0) frequency = 48000;
        // The position counts samples, so dividing by the rate gives seconds: 480000 samples at
        // 48000 Hz are 10 seconds.
        return formatDurationText(position / frequency) + QStringLiteral(" / ") +
               formatDurationText(audio->duration);
    }
    return formatDurationText(audio->duration);
}

QString HistoryAudio::statusText(const HistoryItem *parent, const style::sprite *&icon) const {
    const bool out = outgoing(parent);
    // The clip icon stays in every case below except the playable one, where playStatus replaces
    // it.
    icon = out ? &st::mediaAudioOutImg : &st::mediaAudioInImg;
    if (_data->status == MediaFileFailed) return lang(lng_attach_failed);
    if (_data->status == MediaFileUploading) {
        return _upload.get(_data->uploadOffset, qint64(_data->size()));
    }
    if (!_data->already(false).isEmpty() || !_data->data().isEmpty()) {
        // Without a parent the uid is empty, so the clip cannot be taken for the current track.
        return playStatus(_data, parent ? parent->uuid() : QString(), out, icon);
    }
    // The running download reports nothing but its end: the ready part stays 0.
    if (_data->loader) return _download.get(0, qint64(_data->size()));
    return _size;
}

void HistoryAudio::draw(Painter &p, const HistoryItem *parent, bool selected, int width) const {
    if (width < 0) width = W();
    if (width < 1 || !parent) return;
    const bool out = outgoing(parent);
    // Asked before statusText, so that this paint reads the status after the fetch was requested.
    if (shouldAutoFetch(_data)) _data->save(QString());
    const int height = _height;
    int top = senderHeaderHeight(parent);
    width = qMin(width, _maxw);

    drawBubble(p, parent, selected, width, height);
    drawSenderHeader(p, parent, st::msgPadding.left(), width);

    // Dereferenced below without a check: statusText sets it before its first return.
    const style::sprite *icon = nullptr;
    const QString status = statusText(parent, icon);
    if (parent->isReply()) {
        parent->drawReply(p, parent, 0, st::msgPadding.top(), width);
        top += parent->getReplyHeight();
    }
    p.drawSpriteLeft(st::msgPadding.left(), top + st::msgPadding.left(), width, *icon);
    if (selected) drawThumbSelection(p, st::msgPadding.left(), top + st::msgPadding.left());

    const int thumbSide = int(st::mediaThumbSize);
    const int tleft = st::msgPadding.left() + thumbSide + st::mediaPadding.right();
    const int available = width - tleft - st::mediaPadding.right();
    p.setFont(st::mediaFont);
    p.setPen(st::black);
    // drawText takes a baseline, so the ascent is added to put the top of the text at
    // mediaNameTop.
    p.drawText(tleft, top + st::msgPadding.left() + int(st::mediaNameTop) + st::mediaFont->ascent,
               lang(lng_media_audio));

    p.setPen(selected ? (out ? st::mediaOutSelectColor : st::mediaInSelectColor)
                      : (out ? st::mediaOutColor : st::mediaInColor));
    // Measured upwards from the thumb's bottom edge. Taking off the descent leaves
    // mediaDetailsShift pixels free under the lowest letters.
    const int statusBaseline = top + st::msgPadding.left() + thumbSide -
                               int(st::mediaDetailsShift) - st::mediaFont->descent;
    p.drawText(tleft, statusBaseline, status);
    drawUnreadDot(p, parent, selected, tleft, statusBaseline, status, available);

    p.setFont(st::msgDateFont);
    p.setPen(selected ? (out ? st::msgOutSelectDateColor : st::msgInSelectDateColor)
                      : (out ? st::msgOutDateColor : st::msgInDateColor));
    parent->drawInfo(p, width, height, selected, InfoDisplayInBubble, false);
}

void HistoryAudio::getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                            const HistoryItem *parent, int width) const {
    if (width < 0) width = W();
    if (width <= 0 || !parent) return;
    int top = senderHeaderHeight(parent);
    width = qMin(width, _maxw);
    // The sender's header comes first: a hit there sets its own link and the clip's link is not
    // considered.
    if (senderHeaderHit(link, parent, x, y, st::mediaPadding.left(), width)) return;
    // Moves the clickable area below the quoted message, so a click on the quote does not open the
    // clip.
    if (parent->isReply()) top += st::msgPadding.top() + parent->getReplyHeight();
    if (x >= 0 && x < width && y >= top && y < _height) {
        // While the clip downloads, the bubble gives neither the open link nor the date cursor.
        if (_data->loader) return;
        link = _openl;
        if (parent->pointInTime(width, _height, x, y, InfoDisplayInBubble)) {
            state = HistoryInDateCursorState;
        }
    }
}
