/*
 * Decodes a clip with FFmpeg into PCM that OpenAL accepts. open() builds a chain of custom I/O
 * over the file or the bytes, demuxer, decoder and, when the decoded format cannot be played
 * directly, a converter to 16-bit stereo. readMore() then moves the chain on by at most one frame
 * or foreign packet a call, and appendFrame() copies or converts what came out. At the end of
 * input the decoder is drained first and the converter after it, so the tail of the sound is kept.
 * An open() that fails midway leaves its pieces to the destructor.
 */
#include "media/audio/FFMpegLoader.h"

#include "core/logs.h"
#include "media/audio/ffmpegio.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr int kLoaderIoBufferSize = 4096;
// These reach alBufferData() as the buffer format, so they must equal OpenAL's own AL_FORMAT
// values.
constexpr qint32 kMono8 = 0x1100;
constexpr qint32 kMono16 = 0x1101;
constexpr qint32 kStereo8 = 0x1102;
constexpr qint32 kStereo16 = 0x1103;

// Other rates are resampled to 48000 Hz by the converter.
bool isPlayableRate(int rate) { return rate == 44100 || rate == 48000; }

} // namespace

FFMpegLoader::FFMpegLoader(const QString &filePath, const QByteArray &bytes)
    : AudioPlayerLoader(filePath, bytes),
      packet(av_packet_alloc()),
      decodedFrame(av_frame_alloc()) {}

FFMpegLoader::~FFMpegLoader() {
    // The FFmpeg free functions used here accept null pointers, so a chain that was only partly
    // built is released the same way.
    avcodec_free_context(&decoderContext);
    swr_free(&converter);
    if (convertBuffer) {
        // The samples go first, then the array of plane pointers that leads to them.
        av_freep(&convertBuffer[0]);
        av_freep(&convertBuffer);
    }
    // The demuxer leaves a custom I/O context alone, so it goes after the input.
    if (inputOpened) avformat_close_input(&formatContext);
    avformat_free_context(formatContext);
    formatContext = nullptr;
    if (ioContext) {
        // FFmpeg may have replaced the buffer it was given: free the one it holds now.
        av_freep(&ioContext->buffer);
        avio_context_free(&ioContext);
    }
    av_channel_layout_uninit(&inputLayout);
    av_packet_free(&packet);
    av_frame_free(&decodedFrame);
}

void FFMpegLoader::logError(const char *what, int error) const {
    LOG_E(QStringLiteral("Audio Error: Unable to %1 for file '%2', data size '%3', error %4, %5")
              .arg(QLatin1String(what))
              .arg(filePath)
              .arg(bytes.size())
              .arg(error)
              .arg(ffmpegErrorText(error)));
}

bool FFMpegLoader::open(qint64 position) {
    if (!openFile()) return false;
    if (!packet || !decodedFrame) return false;

    uint8_t *ioBuffer = static_cast<uint8_t *>(av_malloc(kLoaderIoBufferSize));
    if (!ioBuffer) return false;
    const bool inMemory = !bytes.isEmpty();
    ioContext =
        avio_alloc_context(ioBuffer, kLoaderIoBufferSize, 0, this,
                           inMemory ? &FFMpegLoader::readMemory : &FFMpegLoader::readFile, nullptr,
                           inMemory ? &FFMpegLoader::seekMemory : &FFMpegLoader::seekFile);
    // The I/O context takes over the buffer only when it is created, so on this path the buffer is
    // freed by hand.
    if (!ioContext) {
        av_free(ioBuffer);
        return false;
    }

    formatContext = avformat_alloc_context();
    if (!formatContext) {
        LOG_E(QStringLiteral("Audio Error: Unable to avformat_alloc_context for file '%1', data "
                             "size '%2'")
                  .arg(filePath)
                  .arg(bytes.size()));
        return false;
    }
    // With pb set beforehand, avformat_open_input() reads through the callbacks and needs no URL.
    formatContext->pb = ioContext;

    int res = avformat_open_input(&formatContext, nullptr, nullptr, nullptr);
    if (res < 0) {
        // The format context is freed by the failed open; the I/O context stays ours.
        formatContext = nullptr;
        logError("avformat_open_input", res);
        return false;
    }
    inputOpened = true;

    if ((res = avformat_find_stream_info(formatContext, nullptr)) < 0) {
        logError("avformat_find_stream_info", res);
        return false;
    }
    res = av_find_best_stream(formatContext, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (res < 0) {
        logError("av_find_best_stream", res);
        return false;
    }
    streamIndex = res;
    AVStream *stream = formatContext->streams[streamIndex];

    decoderContext = avcodec_alloc_context3(decoder);
    if (!decoderContext) {
        logError("avcodec_open2", AVERROR(ENOMEM));
        return false;
    }
    if ((res = avcodec_parameters_to_context(decoderContext, stream->codecpar)) < 0) {
        logError("avcodec_open2", res);
        return false;
    }
    // Lets the decoder interpret packet timestamps, which count in the stream's units.
    decoderContext->pkt_timebase = stream->time_base;
    if ((res = avcodec_open2(decoderContext, decoder, nullptr)) < 0) {
        logError("avcodec_open2", res);
        return false;
    }

    sampleRate = decoderContext->sample_rate;
    // inputRate keeps the stream's own rate, while sampleRate becomes the output rate if a
    // converter is set up.
    inputRate = sampleRate;
    inputSampleFormat = decoderContext->sample_fmt;
    inputChannels = decoderContext->ch_layout.nb_channels;
    if (sampleRate <= 0 || inputChannels <= 0) {
        logError("avcodec_open2", AVERROR_INVALIDDATA);
        return false;
    }
    // An unset layout (a mono WAV has none) is the default one of its channel count.
    if (decoderContext->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&inputLayout, inputChannels);
    } else if ((res = av_channel_layout_copy(&inputLayout, &decoderContext->ch_layout)) < 0) {
        logError("avcodec_open2", res);
        return false;
    }

    const AVRational timeBase = stream->time_base;
    // The stream's duration counts in its time base: 2500 units of 1/1000 s at 44100 Hz are 2500 *
    // 44100 / 1000 = 110250 samples. The container's duration, in microseconds, is the fallback.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && timeBase.den > 0) {
        lengthSamples = av_rescale_rnd(stream->duration, qint64(sampleRate) * timeBase.num,
                                       timeBase.den, AV_ROUND_DOWN);
    } else if (formatContext->duration != AV_NOPTS_VALUE && formatContext->duration > 0) {
        lengthSamples =
            av_rescale_rnd(formatContext->duration, sampleRate, AV_TIME_BASE, AV_ROUND_DOWN);
    }

    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    const AVSampleFormat sampleFormat = AVSampleFormat(inputSampleFormat);
    // Bytes of one sample across all channels; -1 means that no direct format fits and a converter
    // is needed.
    frameBytes = -1;
    if (!av_channel_layout_compare(&inputLayout, &mono)) {
        // With a single channel the planar and packed layouts hold the same bytes, so both can be
        // copied as they are.
        if (sampleFormat == AV_SAMPLE_FMT_U8 || sampleFormat == AV_SAMPLE_FMT_U8P) {
            alFormat = kMono8;
            frameBytes = 1;
        } else if (sampleFormat == AV_SAMPLE_FMT_S16 || sampleFormat == AV_SAMPLE_FMT_S16P) {
            alFormat = kMono16;
            frameBytes = 2;
        }
    } else if (!av_channel_layout_compare(&inputLayout, &stereo)) {
        // Only packed stereo qualifies. Planar stereo keeps the channels in separate planes, and
        // OpenAL wants them interleaved, so it goes to the converter.
        if (sampleFormat == AV_SAMPLE_FMT_U8) {
            alFormat = kStereo8;
            frameBytes = 2;
        } else if (sampleFormat == AV_SAMPLE_FMT_S16) {
            alFormat = kStereo16;
            frameBytes = 4;
        }
    }
    if (!isPlayableRate(sampleRate)) frameBytes = -1;

    if (frameBytes == -1) {
        // A playable rate is kept even when only the sample format needs converting: 44100 Hz
        // float stays at 44100, while 22050 or 96000 Hz becomes 48000.
        outputRate = isPlayableRate(sampleRate) ? sampleRate : 48000;
        res = swr_alloc_set_opts2(&converter, &stereo, AV_SAMPLE_FMT_S16, outputRate, &inputLayout,
                                  sampleFormat, inputRate, 0, nullptr);
        if (res < 0 || !converter) {
            LOG_E(QStringLiteral("Audio Error: Unable to swr_alloc for file '%1', data size '%2'")
                      .arg(filePath)
                      .arg(bytes.size()));
            return false;
        }
        if ((res = swr_init(converter)) < 0) {
            logError("swr_init", res);
            return false;
        }
        // Two channels of 2 bytes. From here the rate, length and format describe the converted
        // output, which is what the slot's counters are kept in.
        frameBytes = 4;
        sampleRate = outputRate;
        lengthSamples = av_rescale_rnd(lengthSamples, outputRate, inputRate, AV_ROUND_UP);
        alFormat = kStereo16;
        // A first guess for 1024 input samples, which appendFrame() enlarges when needed: from
        // 22050 to 48000 Hz it is 1024 * 48000 / 22050, rounded up to 2230.
        convertCapacity =
            int(av_rescale_rnd(kLoaderIoBufferSize / 4, outputRate, inputRate, AV_ROUND_UP));
        res = av_samples_alloc_array_and_samples(&convertBuffer, nullptr, 2, convertCapacity,
                                                 AV_SAMPLE_FMT_S16, 0);
        if (res < 0) {
            logError("av_samples_alloc", res);
            return false;
        }
    }

    if (position) {
        // The position is in output samples and sampleRate is the output rate by now, so their
        // quotient is in seconds. Position 96000 at 48000 Hz with a time base of 1/1000 gives
        // timestamp 2000.
        const qint64 timestamp =
            av_rescale(position, timeBase.den, qint64(sampleRate) * timeBase.num);
        // The first attempt may land on any frame, the second only on a key frame. Failure of both
        // does not fail open().
        if (av_seek_frame(formatContext, streamIndex, timestamp, AVSEEK_FLAG_ANY) < 0) {
            // Read on from wherever the demuxer stands.
            (void)av_seek_frame(formatContext, streamIndex, timestamp, 0);
        }
    }
    return true;
}

// Grows the conversion buffer without keeping its contents, since appendFrame() and
// drainConverter() copy each result out at once. The pointer is tested too, because a failed
// allocation leaves it null while the old capacity remains.
bool FFMpegLoader::ensureConvertCapacity(int samples) {
    if (samples <= convertCapacity && convertBuffer[0]) return true;
    av_freep(&convertBuffer[0]);
    const int res = av_samples_alloc(convertBuffer, nullptr, 2, samples, AV_SAMPLE_FMT_S16, 1);
    if (res < 0) {
        logError("av_samples_alloc", res);
        return false;
    }
    convertCapacity = samples;
    return true;
}

// Returns 1 for a frame delivered, 0 for a frame skipped and -1 when conversion fails, matching
// the results of readMore().
int FFMpegLoader::appendFrame(QByteArray &result, qint64 &samplesAdded) {
    AVFrame *frame = decodedFrame;
    // A stream that changes its shape midway would be read with the wrong sizes.
    if (frame->format != inputSampleFormat || frame->ch_layout.nb_channels != inputChannels ||
        frame->sample_rate != inputRate) {
        return 0;
    }
    if (converter) {
        // The converter may hold samples from earlier frames, so they count as input too. From
        // 22050 to 48000 Hz, 16 held and 1152 new samples need 1168 * 48000 / 22050, rounded up to
        // 2543.
        const qint64 needed =
            av_rescale_rnd(swr_get_delay(converter, inputRate) + frame->nb_samples, outputRate,
                           inputRate, AV_ROUND_UP);
        if (needed > convertCapacity && !ensureConvertCapacity(int(needed))) return -1;
        const int converted =
            swr_convert(converter, convertBuffer, convertCapacity,
                        const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
        if (converted < 0) {
            logError("swr_convert", converted);
            return -1;
        }
        result.append(reinterpret_cast<const char *>(convertBuffer[0]), converted * frameBytes);
        samplesAdded += converted;
        return 1;
    }
    // In the direct formats the first plane holds all the channels.
    result.append(reinterpret_cast<const char *>(frame->extended_data[0]),
                  frame->nb_samples * frameBytes);
    samplesAdded += frame->nb_samples;
    return 1;
}

// A null input makes swr_convert() hand out what it still holds, one buffer at a time, until
// nothing comes. False means that nothing was added, and readMore() then reports the end at once.
bool FFMpegLoader::drainConverter(QByteArray &result, qint64 &samplesAdded) {
    if (!converter || !convertBuffer || !convertBuffer[0]) return false;
    bool any = false;
    for (;;) {
        const int converted = swr_convert(converter, convertBuffer, convertCapacity, nullptr, 0);
        if (converted <= 0) break;
        result.append(reinterpret_cast<const char *>(convertBuffer[0]), converted * frameBytes);
        samplesAdded += converted;
        any = true;
    }
    return any;
}

int FFMpegLoader::readMore(QByteArray &result, qint64 &samplesAdded) {
    if (finished || !decoderContext) return -1;
    // The decoder is always asked for a frame before it gets a packet. A packet is sent only after
    // it answered EAGAIN, so it has room for one.
    for (;;) {
        av_frame_unref(decodedFrame);
        int res = avcodec_receive_frame(decoderContext, decodedFrame);
        if (res == 0) {
            const int appended = appendFrame(result, samplesAdded);
            av_frame_unref(decodedFrame);
            return appended;
        }
        if (res == AVERROR_EOF) {
            // Decoder drained: what the converter holds is the tail of the sound.
            finished = true;
            return drainConverter(result, samplesAdded) ? 1 : -1;
        }
        if (res != AVERROR(EAGAIN)) {
            logError("avcodec_decode_audio4()", res);
            // Corrupt data costs only the damaged part: 0 tells the caller to go on. Other errors
            // end the clip.
            if (res == AVERROR_INVALIDDATA) return 0;
            finished = true;
            return -1;
        }
        // No more input will come, so a decoder still asking for some is finished; without this
        // the loop would read past the end again.
        if (draining) {
            finished = true;
            return drainConverter(result, samplesAdded) ? 1 : -1;
        }

        res = av_read_frame(formatContext, packet);
        if (res < 0) {
            if (res != AVERROR_EOF) {
                LOG_E(QStringLiteral("Audio Error: Unable to av_read_frame() file '%1', data size "
                                     "'%2', error %3, %4")
                          .arg(filePath)
                          .arg(bytes.size())
                          .arg(res)
                          .arg(ffmpegErrorText(res)));
            }
            // Whatever the decoder still holds is delivered before the end.
            draining = true;
            // A null packet switches the decoder to draining. The loop then collects the remaining
            // frames until AVERROR_EOF ends it.
            if (avcodec_send_packet(decoderContext, nullptr) < 0) {
                finished = true;
                return drainConverter(result, samplesAdded) ? 1 : -1;
            }
            continue;
        }
        if (packet->stream_index != streamIndex) {
            av_packet_unref(packet);
            // Returning here rather than looping lets loadData() check between packets whether the
            // clip is still current.
            return 1;
        }
        res = avcodec_send_packet(decoderContext, packet);
        // The decoder keeps its own reference to the data, so the packet can be reused at once.
        av_packet_unref(packet);
        if (res < 0) {
            logError("avcodec_decode_audio4()", res);
            if (res == AVERROR_INVALIDDATA) return 0;
            finished = true;
            return -1;
        }
    }
}

int FFMpegLoader::readFile(void *opaque, uint8_t *buffer, int size) {
    auto *loader = static_cast<FFMpegLoader *>(opaque);
    const qint64 read = loader->file.read(reinterpret_cast<char *>(buffer), size);
    if (read < 0) return AVERROR(EIO);
    // QFile reports the end as 0 bytes, but FFmpeg expects AVERROR_EOF for it.
    return read == 0 ? AVERROR_EOF : int(read);
}

int64_t FFMpegLoader::seekFile(void *opaque, int64_t offset, int whence) {
    auto *loader = static_cast<FFMpegLoader *>(opaque);
    const int64_t target =
        ffmpegSeekTarget(offset, whence, loader->file.pos(), loader->file.size());
    if (target < 0 || !loader->file.seek(target)) return -1;
    return loader->file.pos();
}

int FFMpegLoader::readMemory(void *opaque, uint8_t *buffer, int size) {
    auto *loader = static_cast<FFMpegLoader *>(opaque);
    const int available = loader->bytes.size() - loader->readOffset;
    // The last read is cut to what is left: 10000 bytes read in steps of 4096 give 4096, 4096 and
    // 1808, then AVERROR_EOF.
    const int count = qMin(available, size);
    if (count <= 0) return AVERROR_EOF;
    memcpy(buffer, loader->bytes.constData() + loader->readOffset, size_t(count));
    loader->readOffset += count;
    return count;
}

int64_t FFMpegLoader::seekMemory(void *opaque, int64_t offset, int whence) {
    auto *loader = static_cast<FFMpegLoader *>(opaque);
    const int64_t target =
        ffmpegSeekTarget(offset, whence, loader->readOffset, loader->bytes.size());
    // A target equal to the size is allowed; the next read there reports the end.
    if (target < 0 || target > loader->bytes.size()) return -1;
    loader->readOffset = qint32(target);
    return target;
}
