/*
 * Wraps OpenAL's default playback device and keeps an atomic pointer to a replacement, so that
 * looking the device up and swapping it need no lock.
 */
#include "media/audio/AudioOutputDevice.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include <atomic>

namespace {

AudioOutputDevice defaultDevice;
std::atomic<AudioOutputDevice *> installed{nullptr};

} // namespace

ALCdevice *AudioOutputDevice::open() { return alcOpenDevice(nullptr); }

QVector<ALCint> AudioOutputDevice::contextAttributes() const { return {}; }

void AudioOutputDevice::pause(ALCdevice *device) { alcDevicePauseSOFT(device); }

void AudioOutputDevice::resume(ALCdevice *device) { alcDeviceResumeSOFT(device); }

AudioOutputDevice *audioOutputDevice() {
    AudioOutputDevice *device = installed.load();
    return device ? device : &defaultDevice;
}

// Ownership stays with the caller; the result is null when the default device was in use.
AudioOutputDevice *setAudioOutputDevice(AudioOutputDevice *device) {
    return installed.exchange(device);
}
