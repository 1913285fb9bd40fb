#include "history/PinnerMediaViews.h"

#include "app/AppResources.h"
#include "app/LinkTargets.h"
#include "app/MediaLinks.h"
#include "app/savefilename.h"
#include "app/structs.h"
#include "core/settings.h"
#include "files/OrvoCloudFileDownloader.h"
#include "history/HistoryFileMedia.h"
#include "history/HistoryItem.h"
#include "history/HistoryVideoMedia.h"
#include "history/HistoryVoiceMedia.h"
#include "lang/lang.h"
#include "lang/mediatexts.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/audio.h"
#include "session/message/Message.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/flatbutton.h"

#include <QDir>
#include <QLabel>

namespace {

// A sprite cell as a picture of its logical size.
QPixmap spriteCell(const style::sprite &cell) {
    const QPixmap &sheet = App::sprite();
    QPixmap result =
        sheet.isNull() ? QPixmap(cell.pxSize() * cIntRetinaFactor()) : sheet.copy(cell);
    if (sheet.isNull()) result.fill(Qt::transparent);
    result.setDevicePixelRatio(cRetinaFactor());
    return result;
}

LinkButton *hiddenButton(QWidget *parent, LangKey key) {
    auto *button = new LinkButton(parent, lang(key), st::btnDefLink);
    button->hide();
    return button;
}

void clickLink(const TextLinkPtr &link) {
    if (link) link->onClick(Qt::LeftButton);
}

// The gap between the line and the buttons under it.
int buttonsSkip() { return convertScale(5); }

} // namespace

namespace Pinner {

void mediaStatus(int status, qint64 uploadOffset, qint64 size, qint64 downloaded, QString *text,
                 qint64 *remembered) {
    if (status == MediaFileFailed) {
        *text = lang(lng_attach_failed);
        *remembered = 0;
        return;
    }
    const qint64 number =
        status == MediaFileUploading ? uploadOffset : (downloaded >= 0 ? downloaded : size);
    if (!text->isEmpty() && number == *remembered) return;
    *remembered = number;
    *text = (status == MediaFileUploading || downloaded >= 0) ? formatDownloadText(number, size)
                                                              : formatSizeText(size);
}

} // namespace Pinner

// ---- the file and video views' common part

PinnerWidgetInnerCloudFile::PinnerWidgetInnerCloudFile(QWidget *parent, const QString &uid,
                                                       int width)
    : PinnerWidgetInnerBase(parent, uid),
      _name(new QLabel(this)),
      _status(new QLabel(this)),
      _line(new PlainShadow(this, st::shadowColor)),
      _download(hiddenButton(this, lng_media_download)),
      _cancel(hiddenButton(this, lng_media_cancel)),
      _open(hiddenButton(this, lng_media_open_with)) {
    _contentWidth = width;
    Pinner::styleLabel(_name, st::black);
    Pinner::styleLabel(_status, st::mediaInColor);
    connect(_download, &Button::clicked, this, &PinnerWidgetInnerCloudFile::onDownload);
    connect(_cancel, &Button::clicked, this, &PinnerWidgetInnerCloudFile::onCancelDownload);
    connect(_open, &Button::clicked, this, &PinnerWidgetInnerCloudFile::onOpen);
}

void PinnerWidgetInnerCloudFile::placeLine(int x, int y) {
    _line->setGeometry(x, y, 0, st::lineWidth);
    _download->move(x, _line->y() + _line->height() + buttonsSkip());
    _cancel->move(_download->pos());
    _open->move(_download->pos());
}

void PinnerWidgetInnerCloudFile::showState(int status, qint64 uploadOffset, qint64 size,
                                           qint64 downloaded, bool here,
                                           std::initializer_list<LinkButton *> openers) {
    const bool downloading = downloaded >= 0;
    Pinner::mediaStatus(status, uploadOffset, size, downloaded, &_statusText, &_remembered);
    Pinner::setLabelText(_status, _statusText);
    _line->resize(_name->x() + qMax(_name->width(), _status->width()), _line->height());
    _cancel->setVisible(downloading);
    _open->setVisible(!downloading && here);
    for (LinkButton *opener : openers) opener->setVisible(!downloading && here);
    _download->setVisible(!downloading && !here);
}

void PinnerWidgetInnerCloudFile::fitToButtons() {
    resize(_contentWidth, _download->y() + _download->height());
}

void PinnerWidgetInnerCloudFile::onDownload() { clickLink(_savel); }
void PinnerWidgetInnerCloudFile::onCancelDownload() { clickLink(_cancell); }
void PinnerWidgetInnerCloudFile::onOpen() { clickLink(_openl); }

// ---- file

PinnerWidgetInnerFile::PinnerWidgetInnerFile(QWidget *parent, const QString &uid, int width)
    : PinnerWidgetInnerCloudFile(parent, uid, width),
      _icon(new QLabel(this)),
      _openInDir(hiddenButton(this, lng_msg_doc_open_dir)),
      _saveAs(hiddenButton(this, lng_msg_doc_save_as)) {
    const auto &padding = st::mediaPadding;
    _icon->setPixmap(spriteCell(st::mediaDocInImg));
    _icon->resize(st::mediaDocInImg.pxSize());
    _icon->move(0, 0);
    _name->move(_icon->x() + _icon->width() + padding.right(), _icon->y() + padding.top());
    _status->move(_name->x(), _icon->y() + _icon->height() - _status->height() - padding.bottom());
    placeLine(_icon->x(), _icon->y() + _icon->height() + padding.top());
    _openInDir->move(_open->x() + _open->width() + st::msgDocLinkskip, _open->y());
    _saveAs->move(_openInDir->x() + _openInDir->width() + st::msgDocLinkskip, _open->y());
    connect(_openInDir, &Button::clicked, this, &PinnerWidgetInnerFile::onOpenInDir);
    connect(_saveAs, &Button::clicked, this, &PinnerWidgetInnerFile::onSaveAs);
}

bool PinnerWidgetInnerFile::setMsgUid(const QString &uid) {
    Loaded loaded;
    if (!loadCommon(uid, true, &loaded)) return false;
    auto *media = dynamic_cast<HistoryDocument *>(loaded.item->getMedia());
    if (!media || !media->document()) return false;
    _item = loaded.item;
    _document = media->document();
    _savel = TextLinkPtr(new DocumentSaveLink(_document));
    _cancell = TextLinkPtr(new DocumentCancelLink(_document));
    _openl = TextLinkPtr(new DocumentOpenLink(_document));
    _openInDirl = TextLinkPtr(new DocumentOpenInFolderLink(_document));
    _saveAsl = TextLinkPtr(new DocumentSaveAsLink(_document));
    setTitleFor(loaded);
    updateMsg();
    fitToButtons();
    return true;
}

void PinnerWidgetInnerFile::updateMsg() {
    if (!_document) return;
    Pinner::setLabelText(_name, _document->name);
    showState(_document->status, _document->uploadOffset, _document->size,
              _document->loader ? qint64(_document->loader->currentOffset()) : -1,
              !_document->already(false).isEmpty(), {_openInDir, _saveAs});
}

void PinnerWidgetInnerFile::onOpenInDir() { clickLink(_openInDirl); }
void PinnerWidgetInnerFile::onSaveAs() { clickLink(_saveAsl); }

// ---- voice message

PinnerWidgetInnerAudio::PinnerWidgetInnerAudio(QWidget *parent, const QString &uid, int width)
    : PinnerWidgetInnerBase(parent, uid),
      _play(new ImageButton(this)),
      _name(new QLabel(this)),
      _status(new QLabel(this)) {
    _contentWidth = width;
    Pinner::styleLabel(_name, st::black);
    Pinner::styleLabel(_status, st::mediaInColor);
    const auto &padding = st::mediaPadding;
    setPlayIcon(false);
    _play->move(0, 0);
    connect(_play, &Button::clicked, this, &PinnerWidgetInnerAudio::onPlayOrPause);
    Pinner::setLabelText(_name, lang(lng_media_audio));
    _name->move(_play->x() + _play->width() + padding.right(), _play->y() + padding.top());
    _status->move(_name->x(), _play->y() + _play->height() - _status->height() - padding.bottom());
}

void PinnerWidgetInnerAudio::setPlayIcon(bool pause) {
    _pauseShown = pause;
    const style::sprite &cell = pause ? st::mediaPauseInImg : st::mediaPlayInImg;
    _play->setImage(spriteCell(cell));
    _play->resize(cell.pxSize());
}

bool PinnerWidgetInnerAudio::setMsgUid(const QString &uid) {
    Loaded loaded;
    if (!loadCommon(uid, true, &loaded)) return false;
    auto *media = dynamic_cast<HistoryAudio *>(loaded.item->getMedia());
    if (!media || !media->audio()) return false;
    _item = loaded.item;
    _audio = media->audio();
    setTitleFor(loaded);
    updateMsg();
    resize(_contentWidth, _play->y() + _play->height());
    return true;
}

bool PinnerWidgetInnerAudio::playsThis(const QString &messageUid, int state) const {
    return (state & kAudioPlayerStoppedMask) == 0 && state != int(AudioPlayerState::Finishing) &&
           _item && _item->message() && messageUid == _item->message()->uniqueId();
}

void PinnerWidgetInnerAudio::updateMsg() {
    if (!_audio) return;
    const bool downloaded = !_audio->already(false).isEmpty();
    const bool inMemory = !_audio->data().isEmpty();
    AudioMsgUid current;
    AudioPlayerState state = AudioPlayerState::Stopped;
    qint64 position = 0, duration = 0;
    int frequency = 0;
    if (AudioPlayer *player = audioPlayer()) {
        player->currentState(&current, &state, &position, &duration, &frequency);
    }
    const auto byNumber = [this](qint64 number, const QString &text) {
        if (!_statusText.isEmpty() && number == _remembered) return;
        _remembered = number;
        _statusText = text;
    };
    if (_audio->status == MediaFileFailed) {
        _statusText = lang(lng_attach_failed);
        _remembered = 0;
    } else if (_audio->status == MediaFileUploading) {
        byNumber(_audio->uploadOffset, formatDownloadText(_audio->uploadOffset, _audio->size()));
    } else if (downloaded || inMemory) {
        if (current.audio == _audio && playsThis(current.msgUuid, int(state))) {
            _remembered = 0;
            const qint64 f = frequency ? frequency : 48000;
            _statusText = formatDurationText(position / f) + QStringLiteral(" / ") +
                          formatDurationText(duration / f);
            setPlayIcon(state == AudioPlayerState::Starting || state == AudioPlayerState::Playing ||
                        state == AudioPlayerState::Resuming);
        } else {
            byNumber(_audio->duration, formatDurationText(_audio->duration));
            setPlayIcon(false);
        }
        _play->update();
    } else if (_audio->loader) {
        byNumber(_audio->downloadOffset,
                 formatDownloadText(_audio->downloadOffset, _audio->size()));
    } else {
        byNumber(_audio->duration, formatDurationText(_audio->duration));
    }
    Pinner::setLabelText(_status, _statusText);
}

void PinnerWidgetInnerAudio::onPlayOrPause() {
    if (!_item || !_audio) return;
    const QString path = _audio->already(true);
    AudioPlayer *player = audioPlayer();
    const bool playable = !path.isEmpty() || (!_audio->data().isEmpty() && player);
    App::MainContentTargets *content = App::mainContentTargets();
    if (playable && player) {
        AudioMsgUid current;
        AudioPlayerState state = AudioPlayerState::Stopped;
        player->currentState(&current, &state, nullptr, nullptr, nullptr);
        if (current.audio == _audio && current.msgUuid == _item->uuid() &&
            (int(state) & kAudioPlayerStoppedMask) == 0 && state != AudioPlayerState::Finishing) {
            player->pauseresume(OverviewVoiceMessages, false);
        } else {
            player->play(AudioMsgUid(_audio, _item->uuid()), 0);
            if (content) content->audioMarkRead(_audio);
        }
        return;
    }
    if (playable) {
        App::openReceivedFile(path, false);
        if (content) content->audioMarkRead(_audio);
        return;
    }
    if (_audio->status != MediaFileReady) return;
    const bool mp3 = _audio->mime == QLatin1String("audio/mp3");
    const QString filter =
        (mp3 ? QStringLiteral("MP3 Audio (*.mp3);;") : QStringLiteral("AAC Audio (*.aac);;")) +
        cFileFilterAll();
    const QString chosen =
        App::saveFileName(lang(lng_save_audio), filter, QStringLiteral("audio"),
                          mp3 ? QStringLiteral(".mp3") : QStringLiteral(".aac"), false, QDir());
    if (chosen.isEmpty()) return;
    _audio->openOnSave = 1;
    _audio->openOnSaveMsgUid = _item->uuid();
    _audio->save(chosen);
}

// ---- video

PinnerWidgetInnerVideo::PinnerWidgetInnerVideo(QWidget *parent, const QString &uid, int width)
    : PinnerWidgetInnerCloudFile(parent, uid, width) {
    const auto &padding = st::mediaPadding;
    const int side = st::mediaThumbSize;
    Pinner::setLabelText(_name, lang(lng_media_video));
    _name->move(side + padding.right(), padding.top());
    _status->move(_name->x(), side - _status->height() - padding.bottom());
    placeLine(0, side + padding.top());
    Pinner::repaintOnImageLoaded(this);
}

bool PinnerWidgetInnerVideo::setMsgUid(const QString &uid) {
    Loaded loaded;
    if (!loadCommon(uid, true, &loaded)) return false;
    auto *media = dynamic_cast<HistoryVideo *>(loaded.item->getMedia());
    if (!media || !media->video()) return false;
    _item = loaded.item;
    _video = media->video();
    _savel = TextLinkPtr(new VideoSaveLink(_video));
    _cancell = TextLinkPtr(new VideoCancelLink(_video));
    _openl = TextLinkPtr(new VideoOpenLink(_video));
    setTitleFor(loaded);
    _video->thumb->load();
    updateMsg();
    fitToButtons();
    return true;
}

void PinnerWidgetInnerVideo::updateMsg() {
    if (!_video) return;
    showState(_video->status, _video->uploadOffset, _video->size,
              _video->loader ? qint64(_video->loader->currentOffset()) : -1,
              !_video->already(false).isEmpty());
}

void PinnerWidgetInnerVideo::paintEvent(QPaintEvent *) {
    if (!_video) return;
    Painter p(this);
    const int side = st::mediaThumbSize;
    if (_video->thumb->loaded()) {
        p.drawPixmap(0, 0, _video->thumb->pixSingle(side, 0, side, side));
    } else {
        p.drawSprite(QPoint(0, 0), st::mediaDocInImg);
    }
}
