/*
 * Records from a polled capture device and encodes into an MP4 held in memory, all on the worker
 * thread. onStart builds the device, muxer, encoder and resampler; the timer then has poll append
 * samples to _captured, report the level and pass whole frames to writeFrame, which shapes,
 * converts and encodes them. poll holds back the last 0.3 s, because onStop has to fade out an end
 * that is not known earlier. An active timer means a recording is in progress. A stop and a
 * failure while recording both go through release, which leaves a fresh state for the next start.
 */
#include "media/audio/AudioCaptureInner.h"

#include "core/logs.h"
#include "media/audio/ffmpegio.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <QThread>

#include <cmath>

namespace {

constexpr int kIoBufferSize = 4096;
constexpr int kRate = AudioCaptureDevice::kRate;
constexpr int kSilentSamples = 19200; // 0.4 s muted at the start
constexpr int kFadeSamples = 14400;   // 0.3 s fade-in after it, and fade-out at the end
constexpr int kFadeInEnd = kSilentSamples + kFadeSamples;
constexpr int kUpdateSamples = 4800;   // a level report at most every 0.1 s
// Silence, fade-in and fade-out take 19200 + 14400 + 14400 = 48000 samples, so from this length on
// the fade-out cannot overlap the fade-in.
constexpr int kMinimumSamples = kRate; // shorter recordings give no result
constexpr int kMiB = 1024 * 1024;
constexpr int kPollMs = 50;
constexpr int kVariableFrameSize = 10000;
constexpr int kBitRate = 44100;

QString withError(const char *text, int error) {
    return QString::fromLatin1(text).arg(error).arg(ffmpegErrorText(error));
}

// Rounds to the nearest value: 1000 with 7200 / 14400 gives 500. The numerator must lie between 0
// and the denominator for the result to stay within 16 bits.
qint16 scaled(qint16 sample, qint64 numerator, qint64 denominator) {
    return qint16(std::lround(double(sample) * double(numerator) / double(denominator)));
}

} // namespace

// State of one recording, replaced as a whole by release. FFmpeg calls the three static functions
// with this object as `opaque`; they treat `output` as a file and `outputPosition` as its cursor,
// so the object must outlive ioContext.
struct AudioCapturePrivate {
    uint8_t *ioBuffer = nullptr;
    AVIOContext *ioContext = nullptr;
    AVFormatContext *fmtContext = nullptr;
    AVStream *stream = nullptr;
    const AVCodec *codec = nullptr;
    AVCodecContext *codecContext = nullptr;
    bool opened = false;
    int frameSize = 0;
    int convertedSamples = 0;
    int convertedCapacity = 0;
    int convertedBytes = 0;
    // Input samples already passed through writeFrame. Between polls this is also the position of
    // the first sample of _captured within the whole recording.
    int encodedSamples = 0;
    uint8_t **convertedPlanes = nullptr;
    SwrContext *swrContext = nullptr;
    int lastUpdate = 0;
    qint64 levelSum = 0;
    QByteArray output;
    int outputPosition = 0;

    static int readPacket(void *opaque, uint8_t *buffer, int size) {
        auto *d = static_cast<AudioCapturePrivate *>(opaque);
        const int count = qMin(d->output.size() - d->outputPosition, size);
        // FFmpeg expects AVERROR_EOF, not 0, from a read callback that has nothing left.
        if (count <= 0) return AVERROR_EOF;
        memcpy(buffer, d->output.constData() + d->outputPosition, size_t(count));
        d->outputPosition += count;
        return count;
    }

    static int writePacket(void *opaque, uint8_t *buffer, int size) {
        auto *d = static_cast<AudioCapturePrivate *>(opaque);
        if (size <= 0) return 0;
        // The MP4 muxer seeks back to fill in sizes, so a write may fall inside bytes already
        // there; the output grows only when a write passes its end. At position 90 of 100 bytes,
        // writing 20 resizes it to 110.
        if (d->outputPosition + size > d->output.size()) d->output.resize(d->outputPosition + size);
        memcpy(d->output.data() + d->outputPosition, buffer, size_t(size));
        d->outputPosition += size;
        return size;
    }

    static int64_t seek(void *opaque, int64_t offset, int whence) {
        auto *d = static_cast<AudioCapturePrivate *>(opaque);
        const int64_t target =
            ffmpegSeekTarget(offset, whence, d->outputPosition, d->output.size());
        if (target < 0 || target > std::numeric_limits<int>::max()) return -1;
        d->outputPosition = int(target);
        return target;
    }
};

AudioCaptureInner::AudioCaptureInner(QThread *thread, AudioCaptureDeviceFactory deviceFactory)
    : _deviceFactory(std::move(deviceFactory)),
      d(std::make_unique<AudioCapturePrivate>()),
      _timer(this) {
    // The timer has this object as its parent and so moves along with it. That is needed because a
    // QTimer can be started and stopped only on the thread it lives in.
    moveToThread(thread);
    _timer.setInterval(kPollMs);
    connect(&_timer, &QTimer::timeout, this, &AudioCaptureInner::onTimeout);
}

AudioCaptureInner::~AudioCaptureInner() {
    onStop(false);
    release();
}

void AudioCaptureInner::onInit() {}

void AudioCaptureInner::onStart() {
    // A second start while recording would drop the running encoder and its device.
    if (_timer.isActive()) return;
    _device = _deviceFactory ? _deviceFactory() : nullptr;
    const QByteArray name = _device ? _device->defaultName() : QByteArray();
    LOG_I(QStringLiteral("Audio Info: Capture device name '%1'").arg(QString::fromUtf8(name)));
    if (!_device || !_device->open(name)) {
        LOG_W(QStringLiteral("Audio Error: capture device not present!"));
        _device.reset();
        emit error();
        return;
    }
    if (!_device->start()) {
        _device->close();
        _device.reset();
        emit error();
        return;
    }

    d->ioBuffer = static_cast<uint8_t *>(av_malloc(kIoBufferSize));
    if (d->ioBuffer) {
        d->ioContext = avio_alloc_context(
            d->ioBuffer, kIoBufferSize, 1, d.get(), &AudioCapturePrivate::readPacket,
            &AudioCapturePrivate::writePacket, &AudioCapturePrivate::seek);
    }
    if (!d->ioContext) return failStart();

    const AVOutputFormat *format = nullptr;
    void *iterator = nullptr;
    while (const AVOutputFormat *next = av_muxer_iterate(&iterator)) {
        LOG_I(QStringLiteral("av out format registered %1  codec %2")
                  .arg(QString::fromLatin1(next->name))
                  .arg(int(next->audio_codec)));
        if (!strcmp(next->name, "mp4")) {
            format = next;
            break;
        }
    }
    if (!format) {
        LOG_W(QStringLiteral("Audio Error: Unable to find opus AVOutputFormat for capture"));
        return failStart();
    }

    int res = avformat_alloc_output_context2(&d->fmtContext, format, nullptr, nullptr);
    if (res < 0 || !d->fmtContext) {
        LOG_W(withError("Audio Error: Unable to avformat_alloc_output_context2 for capture, "
                        "error %1, %2",
                        res));
        return failStart();
    }
    d->fmtContext->pb = d->ioContext;
    // Marks `pb` as the caller's, so FFmpeg leaves closing it to release.
    d->fmtContext->flags |= AVFMT_FLAG_CUSTOM_IO;
    d->opened = true;

    d->codec = avcodec_find_encoder(format->audio_codec);
    if (!d->codec) {
        LOG_E(QStringLiteral("Audio Error: Unable to avcodec_find_encoder for capture"));
        return failStart();
    }
    LOG_I(QStringLiteral("av muxer %1, encoder %2")
              .arg(QString::fromLatin1(format->name))
              .arg(QString::fromLatin1(d->codec->name)));

    d->stream = avformat_new_stream(d->fmtContext, d->codec);
    if (!d->stream) {
        LOG_E(QStringLiteral("Audio Error: Unable to avformat_new_stream for capture"));
        return failStart();
    }
    d->stream->id = int(d->fmtContext->nb_streams) - 1;

    d->codecContext = avcodec_alloc_context3(d->codec);
    if (!d->codecContext) {
        LOG_E(withError("Audio Error: Unable to avcodec_open2 for capture, error %1, %2",
                        AVERROR(ENOMEM)));
        return failStart();
    }
    AVCodecContext *c = d->codecContext;
    c->codec_id = format->audio_codec;
    c->codec_type = AVMEDIA_TYPE_AUDIO;
    // The encoder takes its own sample format; the resampler feeds it.
    c->sample_fmt = (d->codec->sample_fmts && d->codec->sample_fmts[0] != AV_SAMPLE_FMT_NONE)
                        ? d->codec->sample_fmts[0]
                        : AV_SAMPLE_FMT_S16;
    c->bit_rate = kBitRate;
    const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    av_channel_layout_copy(&c->ch_layout, &mono);
    c->sample_rate = kRate;
    c->time_base = AVRational{1, kRate};
    // A muxer with this flag wants the encoder's setup data in the file header, not in the
    // packets. The encoder reads its flag in avcodec_open2, so it has to be set before that call.
    if (d->fmtContext->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    if ((res = avcodec_open2(c, d->codec, nullptr)) < 0) {
        LOG_E(withError("Audio Error: Unable to avcodec_open2 for capture, error %1, %2", res));
        return failStart();
    }
    if ((res = avcodec_parameters_from_context(d->stream->codecpar, c)) < 0) {
        LOG_E(withError("Audio Error: Unable to avcodec_open2 for capture, error %1, %2", res));
        return failStart();
    }
    // Only a hint: avformat_write_header may choose another time base for the stream, which is why
    // encode rescales each packet's timestamps.
    d->stream->time_base = c->time_base;

    d->frameSize = (d->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) ? kVariableFrameSize
                                                                               : c->frame_size;
    // An encoder without a fixed frame size may report 0, and a frame of 0 bytes would keep the
    // loop in poll from ending.
    if (d->frameSize <= 0) d->frameSize = kVariableFrameSize;

    // A failed allocation is a failed start, never the end of the process.
    res = swr_alloc_set_opts2(&d->swrContext, &c->ch_layout, c->sample_fmt, c->sample_rate,
                              &c->ch_layout, AV_SAMPLE_FMT_S16, c->sample_rate, 0, nullptr);
    if (res < 0 || !d->swrContext) {
        LOG_E(QStringLiteral("Audio Error: Could not allocate resampler context"));
        return failStart();
    }
    if ((res = swr_init(d->swrContext)) < 0) {
        LOG_E(withError("Audio Error: Unable to swr_init for capture, error %1, %2", res));
        return failStart();
    }

    d->convertedCapacity = d->frameSize;
    res = av_samples_alloc_array_and_samples(&d->convertedPlanes, nullptr, c->ch_layout.nb_channels,
                                             d->convertedCapacity, c->sample_fmt, 0);
    if (res < 0) {
        LOG_E(withError("Audio Error: Unable to av_samples_alloc_array_and_samples for capture, "
                        "error %1, %2",
                        res));
        return failStart();
    }
    d->convertedBytes = av_samples_get_buffer_size(nullptr, c->ch_layout.nb_channels,
                                                   d->convertedCapacity, c->sample_fmt, 0);

    if ((res = avformat_write_header(d->fmtContext, nullptr)) < 0) {
        LOG_E(withError("Audio Error: Unable to avformat_write_header for capture, error %1, %2",
                        res));
        return failStart();
    }

    // Started only after each step has succeeded: onStop and a second onStart take the active
    // timer as a running recording, so a failed start must not leave it on.
    _timer.start();
    _captured.clear();
    _captured.reserve(kMiB);
    LOG_I(QStringLiteral("Audio Capture: started!"));
}

void AudioCaptureInner::failStart() {
    release();
    emit error();
}

// Works on a half-built state too, since the FFmpeg free functions used here accept null pointers;
// failStart can therefore call it after any step.
void AudioCaptureInner::release() {
    if (_device) {
        _device->stop();
        _device->close();
        _device.reset();
    }
    avcodec_free_context(&d->codecContext);
    if (d->convertedPlanes) {
        // One block holds the samples of all planes and starts at the first pointer; the pointer
        // array is a separate allocation.
        av_freep(&d->convertedPlanes[0]);
        av_freep(&d->convertedPlanes);
    }
    swr_free(&d->swrContext);
    if (d->ioContext) {
        // FFmpeg may have replaced the buffer it was given, so the one to free is the context's
        // own. ioBuffer is freed directly only when no context took it over.
        av_freep(&d->ioContext->buffer);
        avio_context_free(&d->ioContext);
    } else {
        av_freep(&d->ioBuffer);
    }
    avformat_free_context(d->fmtContext);
    // Comes after ioContext is freed, because that context holds a pointer to the old object.
    d = std::make_unique<AudioCapturePrivate>();
}

// Ends a recording from within poll. With the timer stopped, a later onStop returns at once, so
// after such an error no `done` follows.
void AudioCaptureInner::stopWithError() {
    _timer.stop();
    _captured.clear();
    release();
    emit error();
}

void AudioCaptureInner::onTimeout() { poll(); }

bool AudioCaptureInner::poll() {
    if (!_device) {
        _timer.stop();
        return false;
    }
    const int samples = _device->available();
    if (samples < 0) {
        stopWithError();
        return false;
    }
    if (samples < 1) {
        LOG_W(QStringLiteral("Audio Capture: no samples to capture."));
        return true;
    }

    const int oldBytes = _captured.size();
    const int newBytes = oldBytes + samples * 2;
    // Capacity grows in whole MiB steps: going from 1048000 to 1052800 bytes crosses the first
    // boundary and reserves 2 MiB, so polls between two boundaries need not reallocate.
    if (newBytes / kMiB != oldBytes / kMiB) _captured.reserve((newBytes / kMiB + 1) * kMiB);
    _captured.resize(newBytes);
    if (!_device->read(_captured.data() + oldBytes, samples)) {
        stopWithError();
        return false;
    }

    const auto *values = reinterpret_cast<const qint16 *>(_captured.constData());
    const int before = oldBytes / 2;
    for (int j = before; j < newBytes / 2; ++j) {
        // Position in the whole recording: frames already encoded have left _captured but are
        // counted in encodedSamples, so the sum stays right.
        const qint64 index = qint64(d->encodedSamples) + j;
        const qint64 magnitude = qAbs(qint64(values[j]));
        // These samples are still raw, so the level applies the silence and fade-in that
        // writeFrame will apply later. Position 26400 counts half: (26400 - 19200) / 14400.
        if (index <= kSilentSamples) continue;
        if (index < kFadeInEnd) {
            d->levelSum += std::llround(double(magnitude) * double(index - kSilentSamples) /
                                        double(kFadeSamples));
        } else {
            d->levelSum += magnitude;
        }
    }
    const int total = d->encodedSamples + newBytes / 2;
    // If each poll brings 2400 samples, two give 4800, which is not yet more than kUpdateSamples;
    // the third reports the average over 7200.
    if (total - d->lastUpdate > kUpdateSamples) {
        emit update(qint16(d->levelSum / (total - d->lastUpdate)), total);
        d->lastUpdate = total;
        d->levelSum = 0;
    }

    const int frameBytes = d->frameSize * d->codecContext->ch_layout.nb_channels * 2;
    int offset = 0;
    // Keeps at least 14400 samples back for the fade-out in onStop. With frames of 1024 samples,
    // or 2048 bytes, one goes out once 2048 + 28800 = 30848 bytes are held.
    while (_captured.size() >= offset + frameBytes + kFadeSamples * 2) {
        if (!writeFrame(offset, frameBytes)) {
            stopWithError();
            return false;
        }
        offset += frameBytes;
    }
    if (offset > 0) _captured.remove(0, offset);
    return true;
}

// Shapes one frame in place, converts it to the encoder's sample format and encodes it. The bytes
// from `offset` on must hold the full frame. encodedSamples advances only on success, so it still
// counts just the samples that were accepted.
bool AudioCaptureInner::writeFrame(int offset, int bytes) {
    auto *samples = reinterpret_cast<qint16 *>(_captured.data() + offset);
    const int count = bytes / 2;
    for (int j = 0; j < count && d->encodedSamples + j < kFadeInEnd; ++j) {
        const int index = d->encodedSamples + j;
        samples[j] =
            (index < kSilentSamples) ? 0 : scaled(samples[j], index - kSilentSamples, kFadeSamples);
    }

    AVCodecContext *c = d->codecContext;
    // Samples waiting in the resampler may come out with this frame, so they are added to the room
    // needed. Both rates are the same, so the rescaling itself changes nothing.
    const int needed =
        int(av_rescale_rnd(swr_get_delay(d->swrContext, c->sample_rate) + d->frameSize,
                           c->sample_rate, c->sample_rate, AV_ROUND_UP));
    if (needed > d->convertedCapacity) {
        av_freep(&d->convertedPlanes[0]);
        const int res = av_samples_alloc(d->convertedPlanes, nullptr, c->ch_layout.nb_channels,
                                         needed, c->sample_fmt, 0);
        if (res < 0) {
            LOG_E(withError("Audio Error: Unable to av_samples_alloc for capture, error %1, %2",
                            res));
            return false;
        }
        d->convertedCapacity = needed;
        d->convertedBytes =
            av_samples_get_buffer_size(nullptr, c->ch_layout.nb_channels, needed, c->sample_fmt, 0);
    }

    const uint8_t *input = reinterpret_cast<const uint8_t *>(samples);
    const int converted =
        swr_convert(d->swrContext, d->convertedPlanes, d->convertedCapacity, &input, count);
    if (converted < 0) {
        LOG_E(withError("Audio Error: Unable to swr_convert for capture, error %1, %2", converted));
        return false;
    }
    d->convertedSamples = converted;

    AVFrame *frame = av_frame_alloc();
    if (!frame) return false;
    frame->nb_samples = converted;
    frame->format = c->sample_fmt;
    frame->sample_rate = c->sample_rate;
    av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
    // The encoder's time base is 1/48000 s, so the sample position serves as the timestamp.
    frame->pts = d->encodedSamples;
    int res = av_frame_get_buffer(frame, 0);
    if (res >= 0) {
        // Planar formats keep one plane per channel; packed ones interleave the channels in a
        // single plane, whose size then covers them all.
        const int planes = av_sample_fmt_is_planar(c->sample_fmt) ? c->ch_layout.nb_channels : 1;
        const int planeBytes =
            converted * av_get_bytes_per_sample(c->sample_fmt) *
            (av_sample_fmt_is_planar(c->sample_fmt) ? 1 : c->ch_layout.nb_channels);
        for (int p = 0; p < planes; ++p)
            memcpy(frame->data[p], d->convertedPlanes[p], size_t(planeBytes));
    }
    const bool ok = res >= 0 && encode(frame);
    if (res < 0) {
        LOG_E(withError("Audio Error: Unable to avcodec_encode_audio2 for capture, error %1, %2",
                        res));
    }
    av_frame_free(&frame);
    if (!ok) return false;
    d->encodedSamples += count;
    return true;
}

// Sends one frame and writes the packets that are ready, which may be none or several because the
// encoder can hold frames back. Null starts the final flush, after which the encoder takes no more
// frames.
bool AudioCaptureInner::encode(AVFrame *frame) {
    int res = avcodec_send_frame(d->codecContext, frame);
    if (res < 0 && !(frame == nullptr && res == AVERROR_EOF)) {
        LOG_E(withError("Audio Error: Unable to avcodec_encode_audio2 for capture, error %1, %2",
                        res));
        return false;
    }
    AVPacket *packet = av_packet_alloc();
    if (!packet) return false;
    bool ok = true;
    while ((res = avcodec_receive_packet(d->codecContext, packet)) >= 0) {
        packet->stream_index = d->stream->index;
        av_packet_rescale_ts(packet, d->codecContext->time_base, d->stream->time_base);
        res = av_interleaved_write_frame(d->fmtContext, packet);
        if (res < 0) {
            LOG_E(withError("Audio Error: Unable to av_interleaved_write_frame for capture, error "
                            "%1, %2",
                            res));
            ok = false;
            break;
        }
    }
    // EAGAIN means that the encoder wants more input, AVERROR_EOF that the flush is complete; both
    // are normal ends of the loop.
    if (ok && res != AVERROR(EAGAIN) && res != AVERROR_EOF) {
        LOG_E(withError("Audio Error: Unable to avcodec_encode_audio2 for capture, error %1, %2",
                        res));
        ok = false;
    }
    av_packet_free(&packet);
    return ok;
}

// Does nothing unless a recording is running, so a stop after a failed start emits no `done`, even
// with needResult.
void AudioCaptureInner::onStop(bool needResult) {
    if (!_timer.isActive()) return;
    _timer.stop();

    if (_device) {
        _device->stop();
        // The samples still in the device belong to the recording.
        if (!poll()) return;
    }

    // A frame that fails here is logged; the rest of the recording is still written.
    bool failed = false;
    if (!_captured.isEmpty()) {
        const int count = _captured.size() / 2;
        // The second test keeps the fade loop below from reaching back before the buffer. Setting
        // encodedSamples to 0 marks the recording as having no result: the flush is skipped and
        // `result` stays empty.
        if (d->encodedSamples + count < kMinimumSamples || count < kFadeSamples) {
            d->encodedSamples = 0;
            d->output.clear();
            d->outputPosition = 0;
        } else {
            auto *samples = reinterpret_cast<qint16 *>(_captured.data());
            // k counts back from the end: the last sample is multiplied by 0, the one 7200 before
            // it by 0.5.
            for (int k = 0; k < kFadeSamples; ++k) {
                qint16 &sample = samples[count - 1 - k];
                sample = scaled(sample, k, kFadeSamples);
            }
            const int frameBytes = d->frameSize * d->codecContext->ch_layout.nb_channels * 2;
            // Rounds up to whole frames, as writeFrame needs: with frames of 2048 bytes, 100000
            // bytes become 49 * 2048 = 100352, and 352 zero bytes are appended.
            const int padded = ((_captured.size() + frameBytes - 1) / frameBytes) * frameBytes;
            _captured.append(QByteArray(padded - _captured.size(), char(0)));
            for (int offset = 0; offset < _captured.size(); offset += frameBytes) {
                if (!writeFrame(offset, frameBytes)) failed = true;
            }
        }
    }

    LOG_I(QStringLiteral("Audio Capture: stopping (need result: %1), size: %2, samples: %3")
              .arg(needResult ? 1 : 0)
              .arg(d->output.size())
              .arg(d->encodedSamples));
    _captured.clear();

    QByteArray result;
    qint32 samples = 0;
    if (_device) {
        // Frames the encoder still holds are written before the trailer closes the file.
        if (d->encodedSamples > 0 && !encode(nullptr)) failed = true;
        // Has to come before `output` is taken as the result, since the muxer completes the file
        // here through writePacket and seek.
        const int res = av_write_trailer(d->fmtContext);
        if (res < 0) {
            LOG_E(withError("Audio Error: Unable to av_write_trailer for capture, error %1, %2",
                            res));
        }
        if (d->encodedSamples > 0 && res >= 0) result = d->output;
        // The count is a multiple of the frame size, as it includes the zeros that filled the last
        // frame.
        samples = result.isEmpty() ? 0 : d->encodedSamples;
    }
    release();
    if (failed) emit error();
    if (needResult) emit done(result, samples);
}
