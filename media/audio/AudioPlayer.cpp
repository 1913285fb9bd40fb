#include "media/audio/AudioPlayer.h"

#include <QMutex>

namespace {

QMutex factoryMutex;
AudioPlayerFactory factory;

} // namespace

AudioPlayer::~AudioPlayer() = default;

AudioPlayerFactory setAudioPlayerFactory(AudioPlayerFactory next) {
    QMutexLocker lock(&factoryMutex);
    std::swap(factory, next);
    return next;
}

AudioPlayerFactory audioPlayerFactory() {
    QMutexLocker lock(&factoryMutex);
    return factory;
}
