#pragma once

// Where the voice recorder reads its samples: 16-bit mono at 48000 Hz. The process reads
// OpenAL's default capture device; a test hands out a scripted signal instead.

#include <QByteArray>

#include <functional>
#include <memory>

class AudioCaptureDevice {
public:
    static constexpr int kRate = 48000;
    static constexpr int kBufferSamples = 9600;

    virtual ~AudioCaptureDevice() = default;

    // The name of the default capture device; empty when there is none.
    virtual QByteArray defaultName() = 0;
    // Opens the named device for 48000 Hz mono 16-bit with a buffer of 9600 samples.
    [[nodiscard]] virtual bool open(const QByteArray &name) = 0;
    virtual bool isOpen() const = 0;
    // Starts capturing; false (logged) when the device reports an error.
    [[nodiscard]] virtual bool start() = 0;
    // Samples ready to be read; -1 (logged) when the device reports an error.
    virtual int available() = 0;
    // Reads `samples` samples into `into`; false (logged) when the device reports an error.
    [[nodiscard]] virtual bool read(char *into, int samples) = 0;
    // Stops capturing; the samples captured so far stay readable.
    virtual void stop() = 0;
    virtual void close() = 0;
};

using AudioCaptureDeviceFactory = std::function<std::unique_ptr<AudioCaptureDevice>()>;

// OpenAL's capture device.
std::unique_ptr<AudioCaptureDevice> openAlCaptureDevice();
