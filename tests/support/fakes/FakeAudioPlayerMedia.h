#pragma once

// The media records as the audio player reads them: a test gives each voice clip or song a
// file or bytes, marks downloads as running, and reads what the player asked of the song's
// download road. The records themselves are only addresses here: clip(n) and song(n) name
// them, and nothing reads through them.

#include "media/audio/AudioPlayerMedia.h"
#include "media/audio/audio.h"
#include "support/fakes/ScopedInstall.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QStringList>
#include <QThread>

namespace TestSupport {

// Whether the player's lock can be taken within a second. Its worker threads hold it only
// briefly; when the calling thread itself holds it, this fails (it is meant for callbacks that
// must run after the lock was released).
inline bool audioPlayerLockIsFree() {
    const QDeadlineTimer deadline(1000);
    while (!deadline.hasExpired()) {
        if (audioPlayerMutex().try_lock()) {
            audioPlayerMutex().unlock();
            return true;
        }
        QThread::msleep(1);
    }
    return false;
}

class FakeAudioPlayerMedia : public AudioPlayerMedia {
public:
    struct Record {
        QString filePath;
        QByteArray bytes;
        bool downloading = false;
    };

    static AudioData *clip(int n) { return reinterpret_cast<AudioData *>(quintptr(0x1000 + n)); }
    static DocumentData *song(int n) {
        return reinterpret_cast<DocumentData *>(quintptr(0x2000 + n));
    }

    void setVoice(AudioData *audio, const QString &filePath, const QByteArray &bytes = {}) {
        _records[audio] = Record{filePath, bytes, false};
    }
    void setSong(DocumentData *document, const QString &filePath, const QByteArray &bytes = {}) {
        _records[document] = Record{filePath, bytes, false};
    }
    void setDownloading(DocumentData *document, bool downloading) {
        _records[document].downloading = downloading;
    }
    // Opening a song that is not downloaded starts its download, as the click on it does.
    bool openStartsDownload = true;

    QString voiceFilePath(AudioData *audio) override { return _records.value(audio).filePath; }
    QByteArray voiceBytes(AudioData *audio) override { return _records.value(audio).bytes; }
    QString songFilePath(DocumentData *song) override { return _records.value(song).filePath; }
    QByteArray songBytes(DocumentData *song) override { return _records.value(song).bytes; }
    bool songDownloading(DocumentData *song) override { return _records.value(song).downloading; }
    void openSong(DocumentData *song) override {
        calls << QStringLiteral("open");
        // The save dialog runs its own event loop: the player's lock must be free.
        if (!audioPlayerLockIsFree()) calls << QStringLiteral("open under the player's lock");
        if (openStartsDownload) _records[song].downloading = true;
    }
    void clearSongOpenOnSave(DocumentData *) override { calls << QStringLiteral("clear"); }
    void startSongDownload(DocumentData *) override { calls << QStringLiteral("start"); }

    QStringList calls;

private:
    QHash<const void *, Record> _records;
};

using ScopedAudioPlayerMedia = ScopedInstall<AudioPlayerMedia, &setAudioPlayerMedia>;

} // namespace TestSupport
