/*
 * Holds the process-wide pointer to the media records; the atomic exchange hands the previous one
 * back, and nothing is deleted.
 */
#include "media/audio/AudioPlayerMedia.h"

#include <atomic>

namespace {

std::atomic<AudioPlayerMedia *> installedPlayerMedia{nullptr};

} // namespace

AudioPlayerMedia *audioPlayerMedia() { return installedPlayerMedia.load(); }

AudioPlayerMedia *setAudioPlayerMedia(AudioPlayerMedia *media) {
    return installedPlayerMedia.exchange(media);
}
