#pragma once

// The audio player's side of the media records: a voice clip plays from its downloaded file
// (the location refreshed from local storage when the file changed) or from the bytes its
// download or recording left in memory; a song alike. A song without either is opened as a
// click on it does, which asks where to save it and starts its download; the player then
// drops the open-when-saved request and starts the download itself.
//
// User-interface thread only, as the records are.

#include "media/audio/AudioPlayerMedia.h"

namespace App {

class AudioPlayerRecords : public AudioPlayerMedia {
public:
    QString voiceFilePath(AudioData *audio) override;
    QByteArray voiceBytes(AudioData *audio) override;
    QString songFilePath(DocumentData *song) override;
    QByteArray songBytes(DocumentData *song) override;

    bool songDownloading(DocumentData *song) override;
    void openSong(DocumentData *song) override;
    void clearSongOpenOnSave(DocumentData *song) override;
    void startSongDownload(DocumentData *song) override;
};

} // namespace App
