#pragma once

// What the audio player reads of the media records: a voice clip's and a song's local file
// and in-memory bytes, and the song's download road. The records, their downloads and the
// save dialog live in the media registries above this layer, which install their side at
// start. Called on the user-interface thread only; the save dialog (`openSong`) is never
// called with the player's lock held.

#include "media/audio/audioplayertypes.h"

#include <QByteArray>
#include <QString>

class AudioPlayerMedia {
public:
    virtual ~AudioPlayerMedia() = default;

    // The clip's downloaded file, re-read from local storage when the cached location is no
    // longer valid; empty when not downloaded.
    virtual QString voiceFilePath(AudioData *audio) = 0;
    // The clip's bytes held in memory (a copy); empty when none.
    virtual QByteArray voiceBytes(AudioData *audio) = 0;
    virtual QString songFilePath(DocumentData *song) = 0;
    virtual QByteArray songBytes(DocumentData *song) = 0;

    // Whether the document has a download running.
    virtual bool songDownloading(DocumentData *song) = 0;
    // Opens the document as a click on it does: a document not downloaded asks where to save
    // it (a modal dialog) and gets a download.
    virtual void openSong(DocumentData *song) = 0;
    // Forgets that the document is to be opened when its download ends.
    virtual void clearSongOpenOnSave(DocumentData *song) = 0;
    // Starts the document's download.
    virtual void startSongDownload(DocumentData *song) = 0;
};

// The installed records side, or null (then no clip has a file or bytes).
AudioPlayerMedia *audioPlayerMedia();
// Installs `media` and returns the one it replaces.
AudioPlayerMedia *setAudioPlayerMedia(AudioPlayerMedia *media);
