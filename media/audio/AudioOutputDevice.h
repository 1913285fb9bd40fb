#pragma once

// How the audio set-up reaches its playback device. The process opens OpenAL's default
// device; a test installs its own, for example a loopback device whose samples it renders.

#include <AL/alc.h>

#include <QVector>

class AudioOutputDevice {
public:
    virtual ~AudioOutputDevice() = default;

    // The playback device, or null when there is none.
    virtual ALCdevice *open();
    // Attributes the device needs in its context besides the set-up's own (a loopback
    // device needs its sample format), as key/value pairs without the closing 0.
    virtual QVector<ALCint> contextAttributes() const;
    // Pauses the device while nothing sounds, and resumes it.
    virtual void pause(ALCdevice *device);
    virtual void resume(ALCdevice *device);
};

// The device in use; never null (the default device when nothing is installed).
AudioOutputDevice *audioOutputDevice();
// Installs `device` (nullptr: the default one again) and returns the one it replaces.
AudioOutputDevice *setAudioOutputDevice(AudioOutputDevice *device);
