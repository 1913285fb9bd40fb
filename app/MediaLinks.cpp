#include "app/MediaLinks.h"

#include "app/ItemRegistry.h"
#include "app/LinkTargets.h"
#include "app/MediaRegistries.h"
#include "app/OpenWith.h"
#include "app/appaccessors.h"
#include "app/savefilename.h"
#include "app/structs.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/audio.h"
#include "ui/boxes/ConfirmBox.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace {

// Documents this large go straight to their application: probing them for animation frames
// would read them on the user-interface thread.
constexpr qint64 kAnimationProbeLimit = 100 * 1024 * 1024;

#define TESSALY_LINK_TYPE(Class)                                                                   \
    const QLatin1String &Class::type() const {                                                     \
        static const QLatin1String name(#Class);                                                   \
        return name;                                                                               \
    }

// The platform's opening of files, unless another opener took its place.
void openFile(const QString &path, bool openWith = false) { App::openReceivedFile(path, openWith); }

bool showOpenWithMenu(int x, int y, const QString &path) {
    return App::showReceivedOpenWithMenu(x, y, path);
}

void showInFolder(const QString &path) { App::showReceivedInFolder(path); }

// The Open-With menu at the mouse, or the system's chooser when no menu can be shown.
void openFileWith(const QString &path) {
    const QPoint at = QCursor::pos();
    if (!showOpenWithMenu(at.x(), at.y(), path)) openFile(path, true);
}

void markRead(VideoData *video) {
    if (App::MainContentTargets *content = App::mainContentTargets()) content->videoMarkRead(video);
}
void markRead(AudioData *audio) {
    if (App::MainContentTargets *content = App::mainContentTargets()) content->audioMarkRead(audio);
}
void markRead(DocumentData *document) {
    if (App::MainContentTargets *content = App::mainContentTargets()) {
        content->documentMarkRead(document);
    }
}

// What the save dialog is given for a kind of record. `copy` is the path of the local copy,
// empty when there is none.
struct SaveValues {
    QString title, filter, prefix, name;
};

SaveValues valuesOf(const VideoData *, const QString &copy) {
    return {lang(lng_save_video), QStringLiteral("MP4 Video (*.mp4);;") + cFileFilterAll(),
            QStringLiteral("video"),
            copy.isEmpty() ? QStringLiteral(".mp4") : QFileInfo(copy).fileName()};
}

SaveValues valuesOf(const AudioData *audio, const QString &copy) {
    const bool mp3 = audio->mime == QLatin1String("audio/mp3");
    const QString extension = mp3 ? QStringLiteral(".mp3") : QStringLiteral(".aac");
    return {lang(lng_save_audio),
            (mp3 ? QStringLiteral("MP3 Audio (*.mp3);;") : QStringLiteral("AAC Audio (*.aac);;")) +
                cFileFilterAll(),
            QStringLiteral("audio"), copy.isEmpty() ? extension : QFileInfo(copy).fileName()};
}

// A document keeps its own name (not its copy's); without one, the extension of its type.
SaveValues valuesOf(const DocumentData *document, const QString &) {
    return {lang(lng_save_file), App::documentSaveFilter(document->mime), QStringLiteral("doc"),
            App::documentSaveName(document->name, document->mime)};
}

VideoData *findRegistered(const VideoData *, const QString &id) { return App::findVideo(id); }
AudioData *findRegistered(const AudioData *, const QString &id) { return App::findAudio(id); }
DocumentData *findRegistered(const DocumentData *, const QString &id) {
    return App::findDocument(id);
}

// A record held across a modal step (the save dialog, the box about the file's extension),
// meanwhile a reload of the session's data may delete every record: it is found again by
// its id afterwards, and the record registered then is the one to act on. Without one, the
// record given is still good only when no clear ran (the registries never held it).
template <typename Record>
class HeldRecord {
public:
    explicit HeldRecord(Record *record)
        : _record(record), _id(record->id), _clears(App::mediaRegistriesClears()) {}

    // The record to act on, or null when it went away (or is only a placeholder now).
    Record *get() const {
        Record *now = findRegistered(_record, _id);
        if (!now && App::mediaRegistriesClears() == _clears) now = _record;
        if (!now || !now->date) {
            LOG_W(QStringLiteral("media %1 went away while its file was chosen").arg(_id));
            return nullptr;
        }
        return now;
    }

private:
    Record *_record; // never read through once the registries may have been cleared
    QString _id;
    quint64 _clears;
};

// No local copy: the user picks a file, and the record downloads into it to be opened (or
// played) when it arrives. A cancelled dialog changes nothing.
template <typename Record>
void downloadForOpening(Record *given) {
    const HeldRecord<Record> held(given);
    const SaveValues values = valuesOf(given, QString());
    const QString file =
        App::saveFileName(values.title, values.filter, values.prefix, values.name, false, QDir());
    if (file.isEmpty()) return;
    Record *record = held.get();
    if (!record) return;
    record->openOnSave = 1;
    record->openOnSaveMsgUid = record->id;
    record->save(file);
}

bool sameFile(const QString &a, const QString &b) {
    const auto resolved = [](const QString &path) {
        const QFileInfo info(path);
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    };
    return resolved(a) == resolved(b);
}

// The chosen name disagrees with the suggested one when the suggestion has an extension the
// choice does not end with (both tests case-sensitive, the second a plain ends-with).
bool suffixDisagrees(const QString &suggested, const QString &chosen) {
    const QString suffix = QFileInfo(chosen).suffix();
    return suggested.contains(QLatin1Char('.')) &&
           (suffix.isEmpty() || !suggested.endsWith(suffix));
}

template <typename Record>
void finishSave(Record *record, bool savingAs, const QString &file) {
    if (savingAs) record->cancel(false);
    record->save(file);
}

template <typename Record>
void saveRecord(Record *given, bool savingAs, bool marksRead) {
    if (!given || !given->date) return;
    if (marksRead) markRead(given);
    const QString path = given->already(true);
    if (!path.isEmpty() && !savingAs) {
        openFileWith(path);
        return;
    }
    const HeldRecord<Record> held(given);
    const SaveValues values = valuesOf(given, path);
    const QDir dir = path.isEmpty() ? QDir() : QFileInfo(path).absoluteDir();
    const QString file =
        App::saveFileName(values.title, values.filter, values.prefix, values.name, savingAs, dir);
    if (file.isEmpty()) return;
    // Saving onto the record's own copy would cancel it and download over it: a failed
    // download would lose the only copy. The file is already there.
    if (!path.isEmpty() && sameFile(file, path)) return;
    Record *record = held.get();
    if (!record) return;

    if (savingAs && suffixDisagrees(values.name, file)) {
        TWindow *window = App::wnd();
        if (!window) return;
        const auto confirmed = [held, savingAs, file](const QMap<QString, QString> &) {
            if (Record *now = held.get()) finishSave(now, savingAs, file);
        };
        const auto cancelled = [](const QMap<QString, QString> &) {};
        window->showLayer(new ConfirmBox(lang(lng_file_save_as_suffix_info), confirmed, cancelled,
                                         QString(), st::defaultBoxButton, QString(),
                                         st::cancelBoxButton),
                          false, false, false);
        return;
    }
    finishSave(record, savingAs, file);
}

} // namespace

TESSALY_LINK_TYPE(PhotoLink)
TESSALY_LINK_TYPE(VideoLink)
TESSALY_LINK_TYPE(VideoOpenLink)
TESSALY_LINK_TYPE(VideoSaveLink)
TESSALY_LINK_TYPE(VideoCancelLink)
TESSALY_LINK_TYPE(AudioLink)
TESSALY_LINK_TYPE(AudioOpenLink)
TESSALY_LINK_TYPE(AudioSaveLink)
TESSALY_LINK_TYPE(AudioCancelLink)
TESSALY_LINK_TYPE(DocumentLink)
TESSALY_LINK_TYPE(DocumentOpenLink)
TESSALY_LINK_TYPE(DocumentSaveLink)
TESSALY_LINK_TYPE(DocumentCancelLink)
TESSALY_LINK_TYPE(DocumentOpenInFolderLink)
TESSALY_LINK_TYPE(DocumentSaveAsLink)
#undef TESSALY_LINK_TYPE

// ---- Photos ----

void PhotoLink::onClick(Qt::MouseButton button) const {
    if (button != Qt::LeftButton || !_photo || !_photo->date) return;
    TWindow *window = App::wnd();
    if (!window) return;
    if (_peer) {
        window->showPhoto(_photo, _peer);
        return;
    }
    window->showPhoto(_photo, App::histItemById(_photo->id));
}

// ---- Videos ----

void VideoOpenLink::onClick(Qt::MouseButton button) const {
    VideoData *data = video();
    if (button != Qt::LeftButton || !data || !data->date) return;
    markRead(data);
    const QString path = data->already(true);
    if (!path.isEmpty()) {
        openFile(path);
    } else if (data->status == MediaFileReady) {
        downloadForOpening(data);
    }
}

void VideoSaveLink::onClick(Qt::MouseButton button) const {
    if (button == Qt::LeftButton) doSave(video(), false);
}

void VideoSaveLink::doSave(VideoData *video, bool savingAs) { saveRecord(video, savingAs, true); }

void VideoCancelLink::onClick(Qt::MouseButton button) const {
    VideoData *data = video();
    if (button == Qt::LeftButton && data && data->date) data->cancel(false);
}

// ---- Voice messages and audio files ----

void AudioOpenLink::onClick(Qt::MouseButton button) const {
    AudioData *data = audio();
    if (button != Qt::LeftButton || !data || !data->date) return;
    const QString path = data->already(true);
    const bool playable = !path.isEmpty() || !data->data().isEmpty();
    if (!playable) {
        if (data->status == MediaFileReady) downloadForOpening(data);
        return;
    }
    AudioPlayer *player = audioPlayer();
    if (!player) {
        // No sound device: the clip is a file to open, as a document without a player is.
        if (path.isEmpty()) return;
        openFile(path);
        markRead(data);
        return;
    }
    AudioMsgUid current;
    AudioPlayerState state = AudioPlayerState::Stopped;
    player->currentState(&current, &state, nullptr, nullptr, nullptr);
    if (current.msgUuid == data->id && isActiveState(state)) {
        player->pauseresume(OverviewVoiceMessages, false);
        return;
    }
    player->play(AudioMsgUid(data, data->id), 0);
    markRead(data);
}

void AudioSaveLink::onClick(Qt::MouseButton button) const {
    if (button == Qt::LeftButton) doSave(audio(), false);
}

void AudioSaveLink::doSave(AudioData *audio, bool savingAs) { saveRecord(audio, savingAs, false); }

void AudioCancelLink::onClick(Qt::MouseButton button) const {
    AudioData *data = audio();
    if (button == Qt::LeftButton && data && data->date) data->cancel(false);
}

// ---- Documents ----

void DocumentOpenLink::onClick(Qt::MouseButton button) const {
    if (button == Qt::LeftButton) doOpen(document());
}

void DocumentOpenLink::doOpen(DocumentData *document) {
    if (!document || !document->date) return;
    markRead(document);
    AudioPlayer *player = audioPlayer();
    const bool music = document->song() && !document->id.isEmpty() && player;
    const QString path = document->already(true);
    const bool available = !path.isEmpty() || (!document->data.isEmpty() && music);
    if (!available) {
        if (document->status == MediaFileReady || document->status == MediaFileFailed) {
            downloadForOpening(document);
        }
        return;
    }
    if (music) {
        SongMsgUid current;
        AudioPlayerState state = AudioPlayerState::Stopped;
        player->currentState(&current, &state, nullptr, nullptr, nullptr);
        if (current.msgUuid == document->id && isActiveState(state)) {
            player->pauseresume(OverviewFiles, false);
            return;
        }
        const SongMsgUid song(document, document->id);
        player->play(song, 0);
        if (App::MainContentTargets *content = App::mainContentTargets()) {
            content->documentPlayProgress(song);
        }
        return;
    }
    if (document->size < kAnimationProbeLimit) {
        QImageReader reader(path);
        App::LinkItems *items = App::linkItems();
        if (reader.canRead() && reader.supportsAnimation() && reader.imageCount() > 1 && items &&
            !App::hoveredLinkItem().isEmpty()) {
            if (HistoryItem *item = App::histItemById(document->id)) items->startGif(item, path);
            return;
        }
    }
    openFile(path);
}

void DocumentSaveLink::onClick(Qt::MouseButton button) const {
    if (button == Qt::LeftButton) doSave(document(), false);
}

void DocumentSaveLink::doSave(DocumentData *document, bool savingAs) {
    saveRecord(document, savingAs, true);
}

void DocumentCancelLink::onClick(Qt::MouseButton button) const {
    DocumentData *data = document();
    if (button == Qt::LeftButton && data && data->date) data->cancel(false);
}

void DocumentOpenInFolderLink::onClick(Qt::MouseButton button) const {
    DocumentData *data = document();
    if (button != Qt::LeftButton || !data || !data->date) return;
    showInFolder(data->already(true));
}

void DocumentSaveAsLink::onClick(Qt::MouseButton button) const {
    DocumentData *data = document();
    if (button == Qt::LeftButton && data && data->date) DocumentSaveLink::doSave(data, true);
}
