/*
 * Keeps the player factory behind a mutex and falls back to the threaded player when none is
 * installed.
 */
#include "media/audio/AudioPlayer.h"

#include "media/audio/ThreadedAudioPlayer.h"

#include <QMutex>

namespace {

QMutex playerFactoryMutex;
AudioPlayerFactory playerFactory;

} // namespace

AudioPlayer::~AudioPlayer() = default;

AudioPlayerFactory setAudioPlayerFactory(AudioPlayerFactory next) {
    QMutexLocker lock(&playerFactoryMutex);
    // After the swap `next` holds the old factory, which may be empty.
    std::swap(playerFactory, next);
    return next;
}

AudioPlayerFactory audioPlayerFactory() {
    QMutexLocker lock(&playerFactoryMutex);
    if (playerFactory) return playerFactory;
    return [] { return std::unique_ptr<AudioPlayer>(new ThreadedAudioPlayer()); };
}
