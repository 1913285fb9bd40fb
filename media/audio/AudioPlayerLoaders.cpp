/*
 * Feeds the current voice clip and the current song to OpenAL. A start drops the kind's old
 * decoder and marks the current slot as loading, then goes through the same loadData() as a later
 * request for more samples. That method picks or opens a decoder under the player's lock, decodes
 * a batch without it, and takes the lock again to queue the batch and, if the slot should be
 * sounding, to start its source. A slot's loading flag must be set before a request arrives;
 * otherwise the request is dropped as not current.
 */
#include "media/audio/AudioPlayerLoaders.h"

#include "core/logs.h"
#include "core/settings.h"
#include "media/audio/AudioPlayerFader.h"
#include "media/audio/FFMpegLoader.h"
#include "media/audio/audio.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <type_traits>

namespace {

QMutex loadersFactoryMutex;
AudioDecoderFactory loadersDecoderFactory;

std::unique_ptr<AudioPlayerLoader> loadersCreateDecoder(const QString &filePath,
                                                        const QByteArray &bytes) {
    // The factory is copied under its mutex and called after the mutex is released, so a slow
    // factory, or one that calls setAudioDecoderFactory() itself, does not block on it.
    AudioDecoderFactory factory;
    {
        QMutexLocker lock(&loadersFactoryMutex);
        factory = loadersDecoderFactory;
    }
    if (factory) return factory(filePath, bytes);
    return std::make_unique<FFMpegLoader>(filePath, bytes);
}

template <typename Uid>
auto &loadersSlots(ThreadedAudioPlayer *player, int index) {
    if constexpr (std::is_same_v<Uid, AudioMsgUid>) {
        return player->audioSlot(index);
    } else {
        return player->songSlot(index);
    }
}

template <typename Uid>
auto &loadersCurrentSlot(ThreadedAudioPlayer *player) {
    if constexpr (std::is_same_v<Uid, AudioMsgUid>) {
        return player->currentAudio();
    } else {
        return player->currentSong();
    }
}

} // namespace

AudioDecoderFactory setAudioDecoderFactory(AudioDecoderFactory factory) {
    QMutexLocker lock(&loadersFactoryMutex);
    // After the swap the parameter holds the previous factory, which is what the caller gets back
    // to restore later.
    std::swap(loadersDecoderFactory, factory);
    return factory;
}

AudioPlayerLoaders::AudioPlayerLoaders(QThread *thread, ThreadedAudioPlayer *player)
    : _player(player) {
    // Slots invoked through automatic or queued connections then run on this thread, one after
    // another, so a start or cancel from there waits until a running loadData() has returned.
    moveToThread(thread);
}

AudioPlayerLoaders::~AudioPlayerLoaders() = default;

bool AudioPlayerLoaders::hasDecoder(MediaOverviewType type) const {
    switch (type) {
    case OverviewVoiceMessages: return _audio.loader != nullptr;
    case OverviewFiles: return _song.loader != nullptr;
    default: return false;
    }
}

void AudioPlayerLoaders::onInit() {}

void AudioPlayerLoaders::onStart(const AudioMsgUid &uid, qint64 position) { start(uid, position); }

void AudioPlayerLoaders::onStart(const SongMsgUid &uid, qint64 position) { start(uid, position); }

// The zero counts only when setupLoader() has to open a decoder; one that is already open goes on
// where its last batch ended.
void AudioPlayerLoaders::onLoad(const AudioMsgUid &uid) { loadData(uid, 0); }

void AudioPlayerLoaders::onLoad(const SongMsgUid &uid) { loadData(uid, 0); }

void AudioPlayerLoaders::onCancel(const AudioMsgUid &uid) { cancel(uid); }

void AudioPlayerLoaders::onCancel(const SongMsgUid &uid) { cancel(uid); }

template <typename Uid>
void AudioPlayerLoaders::start(const Uid &uid, qint64 position) {
    // Dropping the decoder first forces setupLoader() to open a new one at the position, even when
    // the same clip is started again, as for a seek.
    clear<Uid>();
    {
        std::lock_guard<std::mutex> lock(audioPlayerMutex());
        if (!isProcessAudioPlayer(_player)) return;
        loadersCurrentSlot<Uid>(_player).loading = true;
    }
    loadData(uid, position);
}

template <typename Uid>
void AudioPlayerLoaders::cancel(const Uid &uid) {
    // The decoder may already serve another clip of this kind, and then it must survive the
    // cancel.
    if (decodingOf(uid).current == uid) clear<Uid>();
    std::lock_guard<std::mutex> lock(audioPlayerMutex());
    if (!isProcessAudioPlayer(_player)) return;
    // The clip may no longer be in the current slot, so every slot of the kind is searched. With
    // loading off, a request for it that is still waiting ends in setupLoader().
    for (int i = 0; i < ThreadedAudioPlayer::kSlotCount; ++i) {
        auto &slot = loadersSlots<Uid>(_player, i);
        if (slot.uid == uid) slot.loading = false;
    }
}

template <typename Uid>
void AudioPlayerLoaders::clear() {
    // The empty uid only selects the overload of decodingOf(); its value is not used.
    Decoding<Uid> &decoding = decodingOf(Uid());
    decoding.current = Uid();
    decoding.loader.reset();
}

template <typename Uid>
void AudioPlayerLoaders::emitError() {
    // Copied before clear(), which resets the uid the signal has to carry.
    const Uid uid = decodingOf(Uid()).current;
    clear<Uid>();
    emit error(uid);
}

// Confirms under the player's lock that the decoder still belongs to the current slot. Comparing
// the media as well as the uid catches a slot whose file or bytes were replaced under the same
// uid. The returned pointer may be used only while the lock stays held.
template <typename Uid>
ThreadedAudioPlayer::Msg *AudioPlayerLoaders::checkLoader() {
    if (!isProcessAudioPlayer(_player)) return nullptr;
    Decoding<Uid> &decoding = decodingOf(Uid());
    auto &current = loadersCurrentSlot<Uid>(_player);
    if (current.uid != decoding.current || !current.loading || !decoding.loader ||
        !decoding.loader->check(current.filePath, current.bytes)) {
        LOG_E(QStringLiteral("Audio Error: playing changed while loading"));
        return nullptr;
    }
    return &current;
}

// Returns the decoder to read from, or null with the reason in error. Of the null results only
// SetupFailed makes loadData() emit an error; the other two end the request silently.
template <typename Uid>
AudioPlayerLoader *AudioPlayerLoaders::setupLoader(const Uid &uid, SetupError &error,
                                                   qint64 position) {
    error = SetupFailed;
    if (!isProcessAudioPlayer(_player)) return nullptr;

    auto &slot = loadersCurrentSlot<Uid>(_player);
    if (slot.uid != uid || !slot.loading) {
        // A request the user has moved on from ends here, quietly: an error for it would
        // reach the player and lift the ducking that the clip now current has asked for.
        LOG_E(QStringLiteral(
            "Audio Error: trying to load part of audio, that is not current at the moment"));
        error = SetupNotCurrent;
        return nullptr;
    }

    Decoding<Uid> &decoding = decodingOf(uid);
    // A decoder left from another clip, or from other media of this clip, is replaced below.
    if (decoding.loader &&
        (decoding.current != uid || !decoding.loader->check(slot.filePath, slot.bytes))) {
        decoding.loader.reset();
        decoding.current = Uid();
    }
    if (decoding.loader) {
        if (!slot.samplesAfter) {
            error = SetupFullyLoaded;
            LOG_E(QStringLiteral(
                "Audio Error: trying to load part of audio, that is already loaded to the end"));
            return nullptr;
        }
        // Here error still holds SetupFailed beside a valid loader. loadData() reads it as a
        // failure only when the pointer is null, and anything but SetupStarted means that the
        // slot's queue is continued.
        return decoding.loader.get();
    }

    // Set before the checks below, so that emitError() names this clip when one of them fails.
    decoding.current = uid;
    QByteArray header = slot.bytes.left(kHeaderBytes);
    qint64 mediaSize = slot.bytes.size();
    if (slot.bytes.isEmpty()) {
        QFile file(slot.filePath);
        if (!file.open(QIODevice::ReadOnly)) {
            LOG_E(QStringLiteral("Audio Error: could not open file '%1'").arg(slot.filePath));
            slot.state = AudioPlayerState::StoppedAtStart;
            return nullptr;
        }
        header = file.read(kHeaderBytes);
        mediaSize = file.size();
    }
    // Media shorter than the header, say 7 bytes, is refused before a decoder is created.
    if (header.size() < kHeaderBytes) {
        LOG_E(QStringLiteral("Audio Error: could not read header from file '%1', data size %2")
                  .arg(slot.filePath)
                  .arg(mediaSize));
        slot.state = AudioPlayerState::StoppedAtStart;
        return nullptr;
    }

    decoding.loader = loadersCreateDecoder(slot.filePath, slot.bytes);
    // A duration is required because samplesAfter is computed from it, and a zero there would make
    // the next request look fully loaded.
    if (!decoding.loader->open(position) || decoding.loader->duration() <= 0) {
        slot.state = AudioPlayerState::StoppedAtStart;
        return nullptr;
    }
    slot.duration = decoding.loader->duration();
    slot.frequency = decoding.loader->frequency();
    if (!slot.frequency) slot.frequency = 48000;
    error = SetupStarted;
    return decoding.loader.get();
}

template <typename Uid>
void AudioPlayerLoaders::loadData(const Uid &uid, qint64 position) {
    constexpr bool voice = std::is_same_v<Uid, AudioMsgUid>;
    SetupError error = SetupFailed;
    AudioPlayerLoader *loader = nullptr;
    {
        std::lock_guard<std::mutex> lock(audioPlayerMutex());
        loader = setupLoader(uid, error, position);
    }
    if (!loader) {
        if (error == SetupFailed) emitError<Uid>();
        return;
    }

    const bool started = (error == SetupStarted);
    // Stays true for a newly opened decoder until readMore() reports something handled. An end
    // before that is an error, while for a continued decoder it is simply the end of the media.
    bool failureAtStart = started;
    bool finished = false;
    const qint32 frequency = loader->frequency();
    const qint32 format = loader->format();
    QByteArray batch;
    qint64 samplesAdded = 0;
    // The last packet may carry the batch past the limit. In 16-bit stereo, at 4 bytes a sample,
    // 1048576 bytes are 262144 samples, about 5.5 s at 48000 Hz.
    while (batch.size() < kBatchBytes) {
        const int result = loader->readMore(batch, samplesAdded);
        if (result < 0) {
            if (failureAtStart) {
                {
                    std::lock_guard<std::mutex> lock(audioPlayerMutex());
                    if (ThreadedAudioPlayer::Msg *slot = checkLoader<Uid>()) {
                        slot->state = AudioPlayerState::StoppedAtStart;
                    }
                }
                emitError<Uid>();
                return;
            }
            finished = true;
            break;
        }
        if (result > 0) failureAtStart = false;

        // The lock lasts to the end of this pass, so the next readMore() runs without it.
        std::lock_guard<std::mutex> lock(audioPlayerMutex());
        if (!checkLoader<Uid>()) {
            // The user moved on while this batch was decoded: it is dropped.
            clear<Uid>();
            return;
        }
    }

    // Held until the function returns, which keeps the slot pointer valid for all the OpenAL work
    // below.
    std::lock_guard<std::mutex> lock(audioPlayerMutex());
    ThreadedAudioPlayer::Msg *slot = checkLoader<Uid>();
    if (!slot) {
        clear<Uid>();
        return;
    }
    // Returns true when OpenAL reported an error and the caller must leave; by then the slot is
    // stopped and the decoder dropped.
    const auto failed = [this, slot] {
        if (_checkALError()) return false;
        setStoppedState(slot, AudioPlayerState::StoppedOnError);
        emitError<Uid>();
        return true;
    };

    if (started) {
        if (slot->source) {
            // OpenAL unqueues only processed buffers, and stopping the source marks its whole
            // queue as processed. The buffers themselves stay in the slot and are filled again.
            alSourceStop(slot->source);
            ALuint unqueued[ThreadedAudioPlayer::kBuffersPerSlot] = {0, 0, 0};
            int queued = 0;
            for (qint64 &samples : slot->queuedSamples) {
                if (samples) ++queued;
                samples = 0;
            }
            if (queued) alSourceUnqueueBuffers(slot->source, queued, unqueued);
            slot->nextBufferIndex = 0;
        }
        // From here samplesBefore, the queued samples and samplesAfter add up to the duration.
        // Starting a clip of 480000 samples at 96000 gives 96000 before and 384000 after; queueing
        // 262144 leaves 121856 after.
        slot->samplesBefore = position;
        slot->samplesAfter = slot->duration - position;
        slot->position = 0;
        slot->startedAt = 0;
    }

    if (samplesAdded) {
        if (!slot->source) {
            alGenSources(1, &slot->source);
            alSourcef(slot->source, AL_PITCH, 1.f);
            alSource3f(slot->source, AL_POSITION, 0.f, 0.f, 0.f);
            alSource3f(slot->source, AL_VELOCITY, 0.f, 0.f, 0.f);
            alSourcei(slot->source, AL_LOOPING, AL_FALSE);
        }
        if (!slot->buffers[slot->nextBufferIndex]) {
            alGenBuffers(ThreadedAudioPlayer::kBuffersPerSlot, slot->buffers);
        }
        if (failed()) return;

        const int index = slot->nextBufferIndex;
        // In the rotation the next index holds the oldest buffer, which is also the head of the
        // source's queue. It has to be unqueued before alBufferData(), which fails on a queued
        // buffer, and its samples move to samplesBefore to keep the sum.
        if (slot->queuedSamples[index]) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(slot->source, 1, &buffer);
            slot->samplesBefore += slot->queuedSamples[index];
        }
        slot->queuedSamples[index] = samplesAdded;
        alBufferData(slot->buffers[index], format, batch.constData(), batch.size(), frequency);
        alSourceQueueBuffers(slot->source, 1, &slot->buffers[index]);
        slot->samplesAfter -= samplesAdded;
        slot->nextBufferIndex = (index + 1) % ThreadedAudioPlayer::kBuffersPerSlot;
        if (failed()) return;
    } else {
        finished = true;
    }

    if (finished) {
        slot->samplesAfter = 0;
        // The duration from the decoder can be an estimate; at the end it becomes the count really
        // delivered. With nothing before the queue and buffers of 262144 and 100000 samples it is
        // 362144.
        slot->duration = slot->samplesBefore;
        for (const qint64 samples : slot->queuedSamples) slot->duration += samples;
        // The end is queued: the decoder is no longer needed.
        clear<Uid>();
    }
    slot->loading = false;

    // In any other state the batch stays queued and the source is not started here.
    if (slot->state != AudioPlayerState::Resuming && slot->state != AudioPlayerState::Playing &&
        slot->state != AudioPlayerState::Starting) {
        return;
    }
    if (!slot->source) {
        // The media ended before a single sample came: nothing can play.
        setStoppedState(slot, AudioPlayerState::StoppedAtStart);
        emitError<Uid>();
        return;
    }
    ALint state = AL_INITIAL;
    alGetSourcei(slot->source, AL_SOURCE_STATE, &state);
    if (failed()) return;
    // A playing source reaches the new buffer by itself.
    if (state == AL_PLAYING) return;
    if (state == AL_STOPPED) {
        // The source ran dry before this batch came. A stopped source would play its queue
        // from the start again: with nothing new the fader ends the clip, else the buffers
        // it played already go first, so that it goes on with the new samples.
        if (!samplesAdded) return;
        // Starting at nextBufferIndex visits the older buffers in queue order and stops short of
        // the newest. If the batch went to index 1, nextBufferIndex is 2, so 2 and 0 are unqueued
        // and 1 remains.
        const int count = ThreadedAudioPlayer::kBuffersPerSlot;
        for (int i = 0; i + 1 < count; ++i) {
            const int index = (slot->nextBufferIndex + i) % count;
            if (!slot->queuedSamples[index]) continue;
            ALuint buffer = 0;
            alSourceUnqueueBuffers(slot->source, 1, &buffer);
            slot->samplesBefore += slot->queuedSamples[index];
            slot->queuedSamples[index] = 0;
        }
        if (failed()) return;
    }
    // Takes the pause lock while the player's lock is held; the reverse order elsewhere could
    // deadlock.
    _player->resumeDevice();
    const double gain = voice ? _player->fader()->suppressAllGain()
                              : _player->fader()->suppressSongGain() * cSongVolume();
    // Set before playing, so that the first samples already sound at the ducked level.
    alSourcef(slot->source, AL_GAIN, ALfloat(gain));
    if (failed()) return;
    alSourcePlay(slot->source);
    if (failed()) return;
    emit needToCheck();
}
