#include "app/AudioPlayerRecords.h"

#include "app/MediaLinks.h"
#include "app/structs.h"
#include "files/OrvoCloudFileDownloader.h"

namespace App {

QString AudioPlayerRecords::voiceFilePath(AudioData *audio) {
    return audio ? audio->already(true) : QString();
}

QByteArray AudioPlayerRecords::voiceBytes(AudioData *audio) {
    return audio ? audio->data() : QByteArray();
}

QString AudioPlayerRecords::songFilePath(DocumentData *song) {
    return song ? song->already(true) : QString();
}

QByteArray AudioPlayerRecords::songBytes(DocumentData *song) {
    return song ? song->data : QByteArray();
}

bool AudioPlayerRecords::songDownloading(DocumentData *song) { return song && song->loader; }

void AudioPlayerRecords::openSong(DocumentData *song) {
    if (song) DocumentOpenLink::doOpen(song);
}

void AudioPlayerRecords::clearSongOpenOnSave(DocumentData *song) {
    if (!song) return;
    song->openOnSave = 0;
    song->openOnSaveMsgUid.clear();
}

void AudioPlayerRecords::startSongDownload(DocumentData *song) {
    if (song && song->loader) song->loader->start(true, true);
}

} // namespace App
