#pragma once

// The FFmpeg decoder of voice clips and songs. Mono or stereo unsigned 8-bit or signed
// 16-bit sound at 44100 or 48000 Hz is handed out as it is; everything else is converted to
// stereo signed 16-bit at 48000 Hz (44100 Hz kept).

#include "media/audio/AudioPlayerLoader.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <cstdint>

struct AVIOContext;
struct AVFormatContext;
struct AVCodec;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

class FFMpegLoader : public AudioPlayerLoader {
public:
    FFMpegLoader(const QString &filePath, const QByteArray &bytes);
    ~FFMpegLoader() override;

    [[nodiscard]] bool open(qint64 position = 0) override;
    qint64 duration() override { return lengthSamples; }
    qint32 frequency() override { return sampleRate; }
    qint32 format() override { return alFormat; }
    int readMore(QByteArray &result, qint64 &samplesAdded) override;

    // The custom I/O callbacks; the opaque pointer is the loader. Public for the tests.
    static int readFile(void *opaque, uint8_t *buffer, int size);
    static int64_t seekFile(void *opaque, int64_t offset, int whence);
    static int readMemory(void *opaque, uint8_t *buffer, int size);
    static int64_t seekMemory(void *opaque, int64_t offset, int whence);

private:
    // Appends the decoded frame; the readMore() result for it.
    int appendFrame(QByteArray &result, qint64 &samplesAdded);
    // Appends what the converter still holds at the end; true when anything came.
    bool drainConverter(QByteArray &result, qint64 &samplesAdded);
    bool ensureConvertCapacity(int samples);
    void logError(const char *what, int error) const;

    qint32 sampleRate = 48000;
    qint32 alFormat = 0x1103;
    qint32 frameBytes = 4;
    qint32 inputRate = 48000;
    qint32 outputRate = 48000;
    qint32 convertCapacity = 1024;
    uint8_t **convertBuffer = nullptr;
    qint64 lengthSamples = 0;
    AVIOContext *ioContext = nullptr;
    AVFormatContext *formatContext = nullptr;
    const AVCodec *decoder = nullptr;
    AVCodecContext *decoderContext = nullptr;
    AVPacket *packet = nullptr;
    qint32 streamIndex = 0;
    qint32 inputSampleFormat = 0;
    qint32 inputChannels = 0;
    AVChannelLayout inputLayout = {};
    AVFrame *decodedFrame = nullptr;
    SwrContext *converter = nullptr;
    bool inputOpened = false;
    bool draining = false;
    bool finished = false;
};
