/*
 * Wraps one OpenAL capture handle: open replaces it, start, available and read use it and then
 * check for a device error, and close clears it so that a repeated close does nothing.
 */
#include "media/audio/AudioCaptureDevice.h"

#include "media/audio/audio.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace {

class OpenAlCaptureDevice final : public AudioCaptureDevice {
public:
    ~OpenAlCaptureDevice() override { close(); }

    QByteArray defaultName() override {
        const ALCchar *name = alcGetString(nullptr, ALC_CAPTURE_DEFAULT_DEVICE_SPECIFIER);
        return name ? QByteArray(name) : QByteArray();
    }

    bool open(const QByteArray &name) override {
        // Reopening the same object must not leak the handle held so far.
        close();
        // An empty name passes null, which makes OpenAL open its default capture device.
        _device = alcCaptureOpenDevice(name.isEmpty() ? nullptr : name.constData(), kRate,
                                       AL_FORMAT_MONO16, kBufferSamples);
        return _device != nullptr;
    }

    bool isOpen() const override { return _device != nullptr; }

    bool start() override {
        alcCaptureStart(_device);
        return _checkCaptureError(_device);
    }

    int available() override {
        ALCint samples = 0;
        alcGetIntegerv(_device, ALC_CAPTURE_SAMPLES, 1, &samples);
        // -1 keeps an error apart from an empty buffer, which gives 0.
        return _checkCaptureError(_device) ? samples : -1;
    }

    bool read(char *into, int samples) override {
        alcCaptureSamples(_device, into, samples);
        return _checkCaptureError(_device);
    }

    void stop() override {
        if (_device) alcCaptureStop(_device);
    }

    void close() override {
        if (!_device) return;
        alcCaptureCloseDevice(_device);
        _device = nullptr;
    }

private:
    ALCdevice *_device = nullptr;
};

} // namespace

std::unique_ptr<AudioCaptureDevice> openAlCaptureDevice() {
    return std::make_unique<OpenAlCaptureDevice>();
}
