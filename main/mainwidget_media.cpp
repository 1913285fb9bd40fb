// Where media downloads and playback report: each progress, completion or failure of a video,
// voice clip or document download repaints every item that shows the record and finishes what
// the user asked for when it started (open the file, play it, or let the user pick the
// application); a clip or song the player could not decode is offered for saving; a failed
// download shows a box with a retry; refused cloud uploads show their notices.

#include "main/mainwidget.h"

#include "app/ItemRegistry.h"
#include "app/LinkTargets.h"
#include "app/MediaDownloadReceiver.h"
#include "app/MediaRegistries.h"
#include "app/appaccessors.h"
#include "app/savefilename.h"
#include "app/structs.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "files/AudioFileDownloder.h"
#include "files/OrvoCloudFileDownloader.h"
#include "history/History.h"
#include "history/HistoryItem.h"
#include "lang/lang.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/audio.h"
#include "session/registry/Messages.h"
#include "storage/localstorage.h"
#include "ui/boxes/ConfirmBox.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QImageReader>

namespace {

// Documents this large open by their flag at once: probing them for animation frames would
// read them on the user-interface thread.
constexpr qint64 kAnimationProbeLimit = 100 * 1024 * 1024;

// The downloads' reports reach the content through this receiver while it lives.
class ContentDownloadReceiver : public App::MediaDownloadReceiver {
public:
    explicit ContentDownloadReceiver(MainWidget *content) : _content(content) {}
    void videoLoadProgress(OrvoCloudFileDownloader *loader) override {
        _content->videoLoadProgress(loader);
    }
    void videoLoadFailed(OrvoCloudFileDownloader *loader, bool started,
                         CloudFileResult result) override {
        _content->videoLoadFailed(loader, started, result);
    }
    void documentLoadProgress(OrvoCloudFileDownloader *loader) override {
        _content->documentLoadProgress(loader);
    }
    void documentLoadFailed(OrvoCloudFileDownloader *loader, bool started,
                            CloudFileResult result) override {
        _content->documentLoadFailed(loader, started, result);
    }
    void onAudioDownloadSucceed(QString id) override { _content->onAudioDownloadSucceed(id); }
    void onAudioDownloadProgress(QString id, qulonglong received, qulonglong total) override {
        _content->onAudioDownloadProgress(id, received, total);
    }
    void onAudioDownloadFailed(QString id) override { _content->onAudioDownloadFailed(id); }

private:
    MainWidget *_content;
};

// Received files open through the registered opener or the platform's, which never runs one:
// a file that could run as a program is revealed in its folder instead.
void openFile(const QString &path, bool openWith) { App::openReceivedFile(path, openWith); }

// A finished file by its open-on-save flag: positive its default application, negative the
// Open-With menu at the mouse (the chooser when no menu came up or nothing was chosen).
void openByFlag(const QString &path, int32 openOnSave) {
    if (openOnSave > 0) {
        openFile(path, false);
    } else if (openOnSave < 0) {
        const QPoint at = QCursor::pos();
        if (!App::showReceivedOpenWithMenu(at.x(), at.y(), path)) openFile(path, true);
    }
}

template <typename Record>
void repaintItems(MainWidget *content, const QHash<Record *, App::HistoryItemsMap> *items,
                  Record *record) {
    const auto found = items->constFind(record);
    if (found == items->cend()) return;
    for (auto i = found->cbegin(), e = found->cend(); i != e; ++i) {
        History *history = i.key()->history();
        if (history) content->msgUpdated(history->peerName(), i.key());
    }
}

// Writes the bytes to the chosen file whole; the file's path, or empty when nothing was
// chosen or the write fell short.
QString saveBytes(const QByteArray &bytes, const QString &title, const QString &filter,
                  const QString &prefix, const QString &name) {
    const QString chosen = App::saveFileName(title, filter, prefix, name, false, QDir());
    if (chosen.isEmpty()) return QString();
    QFile file(chosen);
    if (!file.open(QIODevice::WriteOnly)) return QString();
    // The bytes leave the file's buffer only on the flush: a full disk shows there.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        LOG_W(QStringLiteral("the saved copy of %1 bytes fell short").arg(bytes.size()));
        return QString();
    }
    file.close();
    return chosen;
}

template <typename Record>
void rememberSaved(Record *record, const QString &path) {
    record->cloudKey = MediaCloudKey(record->id, path);
    record->location = FileLocation(StorageFileUnknown, path);
    Local::writeFileLocation(record->id, record->location);
}

} // namespace

void MainWidget::connectMedia() {
    _mediaReceiver = std::make_unique<ContentDownloadReceiver>(this);
    _previousMediaReceiver = App::setMediaDownloadReceiver(_mediaReceiver.get());
}

void MainWidget::disconnectMedia() {
    if (App::mediaDownloadReceiver() == _mediaReceiver.get()) {
        App::setMediaDownloadReceiver(_previousMediaReceiver);
    }
}

void MainWidget::videoLoadProgress(OrvoCloudFileDownloader *loader) {
    VideoData *video = App::video(loader->objId());
    if (video->loader && video->loader->done()) {
        video->finish();
        const QString path = video->already(false);
        if (!path.isEmpty() && video->openOnSave) openByFlag(path, video->openOnSave);
    }
    repaintItems(this, App::videoItems(), video);
}

void MainWidget::documentLoadProgress(OrvoCloudFileDownloader *loader) {
    DocumentData *document = App::document(loader->objId());
    if (document->loader && document->loader->done()) {
        document->finish();
        const QString path = document->already(false);
        const int32 flag = document->openOnSave;
        Xmpp::Message *message = Xmpp::messageData()->message(document->id);
        HistoryItem *item = (flag && validString(document->openOnSaveMsgUid) && message)
                                ? App::histItemById(message->with(), document->id)
                                : nullptr;
        AudioPlayer *player = audioPlayer();
        const bool playMusic = document->song() && player && flag && item;
        if ((!path.isEmpty() || (!document->data.isEmpty() && playMusic)) && flag) {
            if (playMusic) {
                SongMsgUid current;
                AudioPlayerState state = AudioPlayerState::Stopped;
                player->currentState(&current, &state, nullptr, nullptr, nullptr);
                if (current.msgUuid == item->uuid() && isActiveState(state)) {
                    player->pauseresume(OverviewFiles, false);
                } else {
                    const SongMsgUid song(document, item->uuid());
                    player->play(song, 0);
                    documentPlayProgress(song);
                }
            } else if (flag < 0 || document->size >= kAnimationProbeLimit) {
                openByFlag(path, flag);
            } else {
                QImageReader reader(path);
                App::LinkItems *items = App::linkItems();
                if (reader.canRead() && reader.supportsAnimation() && reader.imageCount() > 1 &&
                    item && items) {
                    items->startGif(item, path);
                } else {
                    openFile(path, false);
                }
            }
        }
    }
    repaintItems(this, App::documentItems(), document);
}

void MainWidget::onAudioDownloadSucceed(QString id) {
    AudioData *audio = App::audio(id);
    audio->finish();
    const QString path = audio->already(false);
    AudioPlayer *player = audioPlayer();
    const bool play = audio->openOnSave > 0 && validString(audio->openOnSaveMsgUid) && player;
    if ((!path.isEmpty() && audio->openOnSave) || (!audio->data().isEmpty() && play)) {
        if (play) {
            AudioMsgUid current;
            AudioPlayerState state = AudioPlayerState::Stopped;
            player->currentState(&current, &state, nullptr, nullptr, nullptr);
            if (current.msgUuid == audio->openOnSaveMsgUid && isActiveState(state)) {
                player->pauseresume(OverviewVoiceMessages, false);
            } else {
                player->play(AudioMsgUid(audio, audio->openOnSaveMsgUid), 0);
                audioMarkRead(audio);
            }
        } else {
            openByFlag(path, audio->openOnSave);
            audioMarkRead(audio);
        }
    }
    repaintItems(this, App::audioItems(), audio);
}

void MainWidget::onAudioDownloadProgress(QString id, quint64 loaded, quint64) {
    AudioData *audio = App::audio(id);
    audio->downloadOffset = int32(loaded);
    repaintItems(this, App::audioItems(), audio);
}

void MainWidget::onAudioDownloadFailed(QString id) {
    AudioData *audio = App::audio(id);
    audio->status = MediaFileFailed;
    repaintItems(this, App::audioItems(), audio);
}

void MainWidget::loadFailed(OrvoCloudFileDownloader *loader, bool, CloudFileResult result,
                            const char *retrySlot) {
    _retryId = loader->objId();
    _retryFileName = loader->fileName();
    ConfirmBox *box = nullptr;
    if (result == CloudFileLocalFileFailed) {
        box = new ConfirmBox(lang(lng_download_path_failed), lang(lng_download_path_settings));
        connect(box, &ConfirmBox::confirmed, this, [] { App::showSettings(); });
    } else {
        box = new ConfirmBox(lang(lng_download_finish_failed));
        connect(box, SIGNAL(confirmed()), this, retrySlot);
    }
    if (TWindow *window = App::wnd()) {
        window->showLayer(box);
    } else {
        box->deleteLater();
    }
}

void MainWidget::videoLoadFailed(OrvoCloudFileDownloader *loader, bool started,
                                 CloudFileResult result) {
    const QString id = loader->objId();
    loadFailed(loader, started, result, SLOT(videoLoadRetry()));
    VideoData *video = App::video(id);
    video->finish();
    video->status = MediaFileFailed;
}

void MainWidget::documentLoadFailed(OrvoCloudFileDownloader *loader, bool started,
                                    CloudFileResult result) {
    const QString id = loader->objId();
    loadFailed(loader, started, result, SLOT(documentLoadRetry()));
    DocumentData *document = App::document(id);
    document->finish();
    document->status = MediaFileFailed;
}

void MainWidget::videoLoadRetry() {
    if (TWindow *window = App::wnd()) window->hideLayer(false);
    App::video(_retryId)->save(_retryFileName);
}

void MainWidget::documentLoadRetry() {
    if (TWindow *window = App::wnd()) window->hideLayer(false);
    App::document(_retryId)->save(_retryFileName);
}

void MainWidget::audioLoadRetry() {
    if (TWindow *window = App::wnd()) window->hideLayer(false);
    App::audio(_retryId)->save(_retryFileName);
}

void MainWidget::audioPlayProgress(const AudioMsgUid &audioId) {
    AudioData *audio = audioId.audio;
    if (!audio) return;
    AudioPlayer *player = audioPlayer();
    AudioMsgUid current;
    AudioPlayerState state = AudioPlayerState::Stopped;
    if (player) player->currentState(&current, &state, nullptr, nullptr, nullptr);
    if (player && current == audioId && state == AudioPlayerState::StoppedAtStart) {
        player->clearStoppedAtStart(audioId);
        QString path = audio->already(true);
        if (path.isEmpty() && !audio->data().isEmpty()) {
            const bool mp3 = audio->mime == QLatin1String("audio/mp3");
            const QString filter = (mp3 ? QStringLiteral("MP3 Audio (*.mp3);;")
                                        : QStringLiteral("OGG Opus Audio (*.ogg);;")) +
                                   cFileFilterAll();
            path = saveBytes(audio->data(), lang(lng_save_audio), filter, QStringLiteral("audio"),
                             mp3 ? QStringLiteral(".mp3") : QStringLiteral(".ogg"));
            if (!path.isEmpty()) rememberSaved(audio, path);
        }
        if (!path.isEmpty()) openFile(path, false);
    }
    // The ring is no message: looking its id up would read the store for nothing, once for
    // every message that rang.
    if (audio == RingAudioData()) return;
    if (Xmpp::Message *message = Xmpp::messageData()->message(audio->id)) {
        if (HistoryItem *item = App::histItemById(message->with(), audio->id)) {
            msgUpdated(message->with(), item);
        }
        emit updateMsgAudioPlayStatus(message->with(), message->uniqueId());
    }
}

void MainWidget::documentPlayProgress(const SongMsgUid &songId) {
    DocumentData *document = songId.song;
    if (!document) return;
    AudioPlayer *player = audioPlayer();
    SongMsgUid current;
    AudioPlayerState state = AudioPlayerState::Stopped;
    if (player) player->currentState(&current, &state, nullptr, nullptr, nullptr);
    if (player && current == songId && state == AudioPlayerState::StoppedAtStart) {
        player->clearStoppedAtStart(songId);
        QString path = document->already(true);
        if (path.isEmpty() && !document->data.isEmpty()) {
            // A peer's name is cleaned by the save naming before it is proposed.
            const QString name = App::documentSaveName(document->name, document->mime);
            const QString filter = App::documentSaveFilter(document->mime);
            path =
                saveBytes(document->data, lang(lng_save_file), filter, QStringLiteral("doc"), name);
            if (!path.isEmpty()) rememberSaved(document, path);
        }
        if (!path.isEmpty()) openFile(path, false);
    }
    if (Xmpp::Message *message = Xmpp::messageData()->message(document->id)) {
        if (HistoryItem *item = App::histItemById(message->with(), document->id)) {
            msgUpdated(message->with(), item);
        }
    }
}

void MainWidget::onSeaweedCloudDiskFull() {
    if (TWindow *window = App::wnd()) {
        window->showLayer(new InformBox(lang(lng_lack_of_orvo_cloud_capacity)));
    }
}

void MainWidget::onSeaweedUploadFileError(QString) {
    if (TWindow *window = App::wnd()) {
        window->showLayer(new InformBox(lang(lng_lack_of_single_cloud_capacity)));
    }
}

void MainWidget::onSeaweedGroupUploadFileError(QString) {
    if (TWindow *window = App::wnd()) {
        window->showLayer(new InformBox(lang(lng_lack_of_group_cloud_capacity)));
    }
}

void MainWidget::onGroupVoteExportFeedback(QString path) {
    // The exported file is offered to a chat at once, over the window brought forward.
    raise();
    hiderLayer(new HistoryHider(this, QStringList{path}));
    if (TWindow *window = App::wnd()) window->activate();
}
