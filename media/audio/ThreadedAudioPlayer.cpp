/*
 * Plays voice clips and songs by changing the state of playback slots under one mutex, while
 * decoding and fading are asked of two worker objects through signals. A start runs from
 * playClip() to loaderOnStart; a pause or stop only marks the slot as fading, and the workers'
 * reports come back through the connections made in the constructor. The type of the uid selects
 * the slots, the current index and the signals, so both kinds share the same templates. An OpenAL
 * failure during a pause, resume or stop marks the slot StoppedOnError and reaches the interface
 * through a queued signal. The workers exist from the constructor until their threads end in the
 * destructor.
 */
#include "media/audio/ThreadedAudioPlayer.h"

#include "core/logs.h"
#include "core/settings.h"
#include "media/audio/AudioPlayerFader.h"
#include "media/audio/AudioPlayerLoaders.h"
#include "media/audio/AudioPlayerMedia.h"
#include "media/audio/audio.h"

#include <QThread>

#include <type_traits>

namespace {

// How long the destructor waits for each worker thread: a batch being decoded ends at its
// next packet once the player is gone.
constexpr unsigned long kPlayerThreadStopMs = 5000;

MediaOverviewType playerTypeOf(const AudioMsgUid &) { return OverviewVoiceMessages; }
MediaOverviewType playerTypeOf(const SongMsgUid &) { return OverviewFiles; }

// A null media gives an empty path, and likewise empty bytes below; playClip() takes both being
// empty as nothing to play yet.
QString playerMediaFile(AudioPlayerMedia *media, const AudioMsgUid &uid) {
    return media ? media->voiceFilePath(uid.audio) : QString();
}
QString playerMediaFile(AudioPlayerMedia *media, const SongMsgUid &uid) {
    return media ? media->songFilePath(uid.song) : QString();
}
QByteArray playerMediaBytes(AudioPlayerMedia *media, const AudioMsgUid &uid) {
    return media ? media->voiceBytes(uid.audio) : QByteArray();
}
QByteArray playerMediaBytes(AudioPlayerMedia *media, const SongMsgUid &uid) {
    return media ? media->songBytes(uid.song) : QByteArray();
}

// A song that is neither downloaded nor in memory is opened as a click on it would: the user
// chooses where to save it and its download starts. Runs without the player's lock: the save
// dialog's own event loop delivers `updated`, whose receivers take that lock.
void playerDownloadSong(AudioPlayerMedia *media, DocumentData *song) {
    if (!media || media->songDownloading(song)) return;
    media->openSong(song);
    media->clearSongOpenOnSave(song);
    // Asked a second time because openSong() may return with no download under way; only a
    // download that exists is started.
    if (media->songDownloading(song)) media->startSongDownload(song);
}

// Instantiated once per uid type. The signals and slots are overloaded for the two kinds, so each
// needs qOverload to name the one meant.
template <typename Uid>
void playerConnectKind(ThreadedAudioPlayer *player, AudioPlayerFader *fader,
                       AudioPlayerLoaders *loaders) {
    using Player = ThreadedAudioPlayer;
    // The loaders live on another thread, so this connection is queued: emitting loaderOnStart
    // with the player's lock held only posts an event and cannot wait on that lock.
    QObject::connect(player, qOverload<const Uid &, qint64>(&Player::loaderOnStart), loaders,
                     qOverload<const Uid &, qint64>(&AudioPlayerLoaders::onStart));
    QObject::connect(player, qOverload<const Uid &>(&Player::loaderOnCancel), loaders,
                     qOverload<const Uid &>(&AudioPlayerLoaders::onCancel));
    QObject::connect(loaders, qOverload<const Uid &>(&AudioPlayerLoaders::error), player,
                     qOverload<const Uid &>(&Player::onError));
    QObject::connect(fader, qOverload<const Uid &>(&AudioPlayerFader::needToPreload), loaders,
                     qOverload<const Uid &>(&AudioPlayerLoaders::onLoad));
    // Signal to signal: the fader's report is emitted again as the player's own `updated`, on the
    // player's thread and so outside the fader's hold on the lock.
    QObject::connect(fader, qOverload<const Uid &>(&AudioPlayerFader::playPositionUpdated), player,
                     qOverload<const Uid &>(&AudioPlayer::updated));
    QObject::connect(fader, qOverload<const Uid &>(&AudioPlayerFader::audioStopped), player,
                     qOverload<const Uid &>(&Player::onStopped));
    QObject::connect(fader, qOverload<const Uid &>(&AudioPlayerFader::error), player,
                     qOverload<const Uid &>(&Player::onError));
    // An error found inside a call that holds the lock reaches the interface only later.
    QObject::connect(player, qOverload<const Uid &>(&Player::stoppedOnError), player,
                     qOverload<const Uid &>(&AudioPlayer::stopped), Qt::QueuedConnection);
}

// Asks the thread's event loop to end and waits for it. On success the caller still owns the ended
// QThread; on a timeout ownership is given up and the pointer is left null.
void playerStopThread(std::unique_ptr<QThread> &thread) {
    thread->quit();
    if (thread->wait(kPlayerThreadStopMs)) return;
    LOG_E(QStringLiteral("Audio Error: the %1 thread did not end in %2 ms, left running")
              .arg(thread->objectName())
              .arg(kPlayerThreadStopMs));
    // Destroying a running thread ends the process: leave it, with its objects, which find
    // no player any more and touch nothing.
    (void)thread.release();
}

} // namespace

void setStoppedState(ThreadedAudioPlayer::Msg *slot, AudioPlayerState state) {
    slot->state = state;
    slot->position = 0;
}

bool isProcessAudioPlayer(const ThreadedAudioPlayer *player) {
    // The null test comes first because audioPlayer() is null too before start-up and during
    // teardown, and two nulls must not count as a match.
    return player && static_cast<const AudioPlayer *>(player) == audioPlayer();
}

// Creates the workers, makes all connections, and only then starts the threads, because onInit()
// hangs on each thread's started signal and would be missed otherwise.
ThreadedAudioPlayer::ThreadedAudioPlayer()
    : _faderThread(std::make_unique<QThread>()), _loaderThread(std::make_unique<QThread>()) {
    registerAudioPlayerTypes();
    _faderThread->setObjectName(QStringLiteral("audio fader"));
    _loaderThread->setObjectName(QStringLiteral("audio loader"));
    _fader = new AudioPlayerFader(_faderThread.get(), this);
    _loaders = new AudioPlayerLoaders(_loaderThread.get(), this);

    connect(this, &AudioPlayer::faderOnTimer, _fader, &AudioPlayerFader::onTimer);
    connect(this, &ThreadedAudioPlayer::suppressSong, _fader, &AudioPlayerFader::onSuppressSong);
    connect(this, &ThreadedAudioPlayer::unsuppressSong, _fader,
            &AudioPlayerFader::onUnsuppressSong);
    connect(this, &AudioPlayer::suppressAll, _fader, &AudioPlayerFader::onSuppressAll);
    playerConnectKind<AudioMsgUid>(this, _fader, _loaders);
    playerConnectKind<SongMsgUid>(this, _fader, _loaders);
    connect(_faderThread.get(), &QThread::started, _fader, &AudioPlayerFader::onInit);
    connect(_loaderThread.get(), &QThread::started, _loaders, &AudioPlayerLoaders::onInit);
    // Each worker is deleted on its own thread as that thread finishes. The destructor therefore
    // never deletes _fader or _loaders, and neither pointer may be used once the threads have been
    // stopped.
    connect(_faderThread.get(), &QThread::finished, _fader, &QObject::deleteLater);
    connect(_loaderThread.get(), &QThread::finished, _loaders, &QObject::deleteLater);
    // Lets the loader thread prompt a fader pass without touching the fader directly; the slot
    // runs on the fader's thread.
    connect(_loaders, &AudioPlayerLoaders::needToCheck, _fader, &AudioPlayerFader::onTimer);

    _loaderThread->start(QThread::InheritPriority);
    _faderThread->start(QThread::InheritPriority);
}

ThreadedAudioPlayer::~ThreadedAudioPlayer() {
    {
        // audioFinish() took the process-wide pointer away under this lock: from here on the
        // worker threads find no player and leave the slots alone.
        std::lock_guard<std::mutex> lock(audioPlayerMutex());
        for (AudioMsg &slot : _audioSlots) releaseSlot(slot);
        for (SongMsg &slot : _songSlots) releaseSlot(slot);
    }
    // The lock is released by now, since a worker waiting for it could not end its thread. With
    // 5000 ms allowed for each thread, the two calls can take up to 10 seconds.
    playerStopThread(_faderThread);
    playerStopThread(_loaderThread);
}

// Frees the slot's OpenAL objects in a fixed order: stop the source, detach its buffers, delete
// the buffers, delete the source. Ids are set to 0 afterwards, so a second call finds nothing to
// free. Needs the lock.
void ThreadedAudioPlayer::releaseSlot(Msg &slot) {
    const bool hasSource = slot.source && alIsSource(slot.source);
    if (hasSource) {
        alSourceStop(slot.source);
        // Buffers still queued on a source cannot be deleted: detach them first.
        alSourcei(slot.source, AL_BUFFER, AL_NONE);
    }
    // The three buffers are handled as one set: the first id stands for all of them, and they are
    // deleted in a single call.
    if (slot.buffers[0] && alIsBuffer(slot.buffers[0])) {
        alDeleteBuffers(kBuffersPerSlot, slot.buffers);
    }
    for (int i = 0; i < kBuffersPerSlot; ++i) {
        slot.buffers[i] = 0;
        slot.queuedSamples[i] = 0;
    }
    if (hasSource) alDeleteSources(1, &slot.source);
    slot.source = 0;
}

ThreadedAudioPlayer::Msg *ThreadedAudioPlayer::currentSlot(MediaOverviewType type) {
    switch (type) {
    case OverviewVoiceMessages: return &currentAudio();
    case OverviewFiles: return &currentSong();
    default: return nullptr;
    }
}

// The result is the Msg part alone, so the uid of the slot is not in it. An index outside 0 to 3,
// or another media type, gives a default Msg.
ThreadedAudioPlayer::Msg ThreadedAudioPlayer::slotCopy(MediaOverviewType type, int index) {
    std::lock_guard<std::mutex> lock(audioPlayerMutex());
    if (index < 0 || index >= kSlotCount) return Msg();
    switch (type) {
    case OverviewVoiceMessages: return _audioSlots[index];
    case OverviewFiles: return _songSlots[index];
    default: return Msg();
    }
}

int ThreadedAudioPlayer::currentIndex(MediaOverviewType type) {
    std::lock_guard<std::mutex> lock(audioPlayerMutex());
    switch (type) {
    case OverviewVoiceMessages: return _audioCurrent;
    case OverviewFiles: return _songCurrent;
    default: return -1;
    }
}

// Makes the clip current and asks for its decoding. A different clip that was current is faded out
// or stopped first; the same clip is started again in its own slot. Signals whose receivers take
// the lock, and the save dialog, wait until the lock is released.
template <typename Uid>
void ThreadedAudioPlayer::playClip(const Uid &uid, qint64 position) {
    constexpr bool voice = std::is_same_v<Uid, AudioMsgUid>;
    const MediaOverviewType type = playerTypeOf(uid);
    AudioPlayerMedia *media = audioPlayerMedia();
    // Read before taking the lock: refreshing a record's location may read local storage.
    const QString filePath = playerMediaFile(media, uid);
    const QByteArray bytes = playerMediaBytes(media, uid);

    bool fadedStart = false;
    Uid faded;
    bool download = false;
    {
        std::lock_guard<std::mutex> lock(audioPlayerMutex());
        auto *kindSlots = slotsOf(uid);
        int &index = currentOf(uid);
        auto *current = &kindSlots[index];
        if (current->uid != uid) {
            // True only for a paused clip, which stops at once and is reported after the lock is
            // released. A sounding clip merely begins to fade and sets fadedStart instead.
            if (fadedStop(type, &fadedStart)) faded = current->uid;
            if (current->uid) {
                emit loaderOnCancel(current->uid);
                emit faderOnTimer();
            }
            int found = -1;
            for (int i = 0; i < kSlotCount && found < 0; ++i) {
                if (kindSlots[i].uid == uid) found = i;
            }
            // `index` is a reference, so this changes the current slot itself. A clip that still
            // has a slot gets it back; otherwise the next one in the ring is reused, for example
            // slot 0 after slot 3. The previous clip keeps its own slot and can fade out there
            // while the new one starts.
            index = (found >= 0) ? found : (index + 1) % kSlotCount;
            current = &kindSlots[index];
        }
        current->uid = uid;
        current->filePath = filePath;
        current->bytes = bytes;
        if (!audioOutputAlcDevice()) {
            // No output device: nothing can sound. The clip stops at once, as a clip that
            // fails to play does, without being read and decoded (a first sign-in rings for
            // thousands of pulled messages).
            setStoppedState(current, AudioPlayerState::StoppedOnError);
            // May be called with the lock held, because stoppedOnError is passed on as `stopped`
            // through a queued connection.
            onError(uid);
        } else if (filePath.isEmpty() && bytes.isEmpty()) {
            if constexpr (voice) {
                setStoppedState(current, AudioPlayerState::StoppedOnError);
                onError(uid);
            } else {
                // A missing song is no error: it rests as Stopped and only its download is begun,
                // after the lock is released.
                setStoppedState(current, AudioPlayerState::Stopped);
                download = true;
            }
        } else {
            // Starting makes the new clip fade in when the previous one is fading out; with
            // nothing to fade from, it begins as Playing.
            current->state = fadedStart ? AudioPlayerState::Starting : AudioPlayerState::Playing;
            current->loading = true;
            emit loaderOnStart(uid, position);
            if constexpr (voice) emit suppressSong();
        }
    }
    if (faded) emit updated(faded);
    if constexpr (!voice) {
        if (download) playerDownloadSong(media, uid.song);
    }
}

void ThreadedAudioPlayer::play(const AudioMsgUid &uid, qint64 position) { playClip(uid, position); }

void ThreadedAudioPlayer::play(const SongMsgUid &uid, qint64 position) { playClip(uid, position); }

// Ends the current clip of a kind. Returns true only when it was paused and so stopped at once,
// which leaves the caller to report it. `fadedStart`, which may be null, is set when a fade-out is
// under way, so that a following clip can fade in. Stopped and already finishing clips are left
// alone.
bool ThreadedAudioPlayer::fadedStop(MediaOverviewType type, bool *fadedStart) {
    Msg *current = currentSlot(type);
    if (!current) return false;
    switch (current->state) {
    case AudioPlayerState::Starting:
    case AudioPlayerState::Resuming:
    case AudioPlayerState::Playing:
        // Set before updateCurrentStarted(), which overwrites it with StoppedOnError on failure;
        // the other way round the error state would be lost.
        current->state = AudioPlayerState::Finishing;
        if (updateCurrentStarted(type, -1) && fadedStart) *fadedStart = true;
        break;
    case AudioPlayerState::Pausing:
        // startedAt is not moved, so the fade already running keeps its starting point.
        current->state = AudioPlayerState::Finishing;
        if (fadedStart) *fadedStart = true;
        break;
    case AudioPlayerState::Paused:
    case AudioPlayerState::PausedAtEnd:
        setStoppedState(current, AudioPlayerState::Stopped);
        return true;
    default: break;
    }
    return false;
}

// Toggles the current clip: a sounding one begins to pause, a pausing or paused one resumes, and
// one fading to its end is turned to pausing. `fast` resumes straight to Playing, without the
// Resuming fade. An OpenAL failure returns early, with the error already reported.
void ThreadedAudioPlayer::pauseresume(MediaOverviewType type, bool fast) {
    std::lock_guard<std::mutex> lock(audioPlayerMutex());
    Msg *current = currentSlot(type);
    if (!current) return;
    const bool voice = (type == OverviewVoiceMessages);
    // Used only if the source has to be started again below. For a song the two factors multiply:
    // a suppression gain of 0.5 at volume 0.8 gives 0.4.
    const double gain =
        voice ? _fader->suppressAllGain() : _fader->suppressSongGain() * cSongVolume();

    switch (current->state) {
    case AudioPlayerState::Starting:
    case AudioPlayerState::Resuming:
    case AudioPlayerState::Playing:
        current->state = AudioPlayerState::Pausing;
        if (!updateCurrentStarted(type, -1)) return;
        if (voice) emit unsuppressSong();
        break;
    case AudioPlayerState::Finishing: current->state = AudioPlayerState::Pausing; break;
    case AudioPlayerState::Pausing:
    case AudioPlayerState::Paused:
    case AudioPlayerState::PausedAtEnd: {
        const bool hasSource = current->source && alIsSource(current->source);
        // The position and the start of the fade are taken afresh from the source, so that the
        // resume fade counts from where the clip stands now.
        if (current->state == AudioPlayerState::Paused) {
            if (!updateCurrentStarted(type, -1)) return;
        } else if (current->state == AudioPlayerState::PausedAtEnd && hasSource) {
            // The source counts from its oldest queued buffer, so the media before it is
            // subtracted: position 100000 with samplesBefore 96000 seeks to 4000. The lower bound
            // of 0 keeps a negative offset from reaching OpenAL.
            alSourcei(current->source, AL_SAMPLE_OFFSET,
                      ALint(qMax(current->position - current->samplesBefore, qint64(0))));
            if (!checkCurrentALError(type)) return;
        }
        current->state = fast ? AudioPlayerState::Playing : AudioPlayerState::Resuming;
        // Without a source the first batch is still on its way: the loaders start it.
        if (hasSource) {
            ALint state = AL_INITIAL;
            alGetSourcei(current->source, AL_SOURCE_STATE, &state);
            if (!checkCurrentALError(type)) return;
            // A clip caught while still pausing may have a source that is playing; it needs only
            // the new state, not another start.
            if (state != AL_PLAYING) {
                // audioInit() leaves the output device paused, so it is resumed before the source
                // is played.
                resumeDevice();
                alSourcef(current->source, AL_GAIN, ALfloat(gain));
                if (!checkCurrentALError(type)) return;
                alSourcePlay(current->source);
                if (!checkCurrentALError(type)) return;
            }
        }
        if (voice) emit suppressSong();
    } break;
    default: break;
    }
    emit faderOnTimer();
}

// Begins the fade-out, or stops a paused clip at once. The uid is copied under the lock and
// reported after it; with `notify` the report may therefore arrive while the state is still
// Finishing. An empty slot reports nothing.
void ThreadedAudioPlayer::stop(MediaOverviewType type, bool notify) {
    AudioMsgUid audio;
    SongMsgUid song;
    {
        std::lock_guard<std::mutex> lock(audioPlayerMutex());
        fadedStop(type, nullptr);
        if (type == OverviewVoiceMessages) audio = currentAudio().uid;
        if (type == OverviewFiles) song = currentSong().uid;
    }
    if (!notify) return;
    if (audio) emit updated(audio);
    if (song) emit updated(song);
}

// Reads all values under one lock, so they belong to the same clip at the same moment. Null
// pointers are skipped; the default Uid() serves only to pick the overload.
template <typename Uid>
void ThreadedAudioPlayer::currentStateOf(Uid *uid, AudioPlayerState *state, qint64 *position,
                                         qint64 *duration, int *frequency) {
    std::lock_guard<std::mutex> lock(audioPlayerMutex());
    const auto &current = slotsOf(Uid())[currentOf(Uid())];
    if (uid) *uid = current.uid;
    if (state) *state = current.state;
    if (position) *position = current.position;
    if (duration) *duration = current.duration;
    if (frequency) *frequency = current.frequency;
}

void ThreadedAudioPlayer::currentState(AudioMsgUid *uid, AudioPlayerState *state, qint64 *position,
                                       qint64 *duration, int *frequency) {
    currentStateOf(uid, state, position, duration, frequency);
}

void ThreadedAudioPlayer::currentState(SongMsgUid *uid, AudioPlayerState *state, qint64 *position,
                                       qint64 *duration, int *frequency) {
    currentStateOf(uid, state, position, duration, frequency);
}

template <typename Uid>
void ThreadedAudioPlayer::clearStoppedAtStartOf(const Uid &uid) {
    std::lock_guard<std::mutex> lock(audioPlayerMutex());
    auto &current = slotsOf(uid)[currentOf(uid)];
    // Both conditions matter: by the time of this call another clip may be current, or this one
    // may have been started again, and neither may be reset.
    if (current.uid == uid && current.state == AudioPlayerState::StoppedAtStart) {
        setStoppedState(&current, AudioPlayerState::Stopped);
    }
}

void ThreadedAudioPlayer::clearStoppedAtStart(const AudioMsgUid &uid) {
    clearStoppedAtStartOf(uid);
}

void ThreadedAudioPlayer::clearStoppedAtStart(const SongMsgUid &uid) { clearStoppedAtStartOf(uid); }

void ThreadedAudioPlayer::resumeDevice() { _fader->resumeDevice(); }

// Sets the position and the start of the fade to the same point, samplesBefore plus `samples`. A
// negative `samples` asks the source for its offset; without a source the offset is 0. For
// example, 96000 before and an offset of 1200 give 97200. False means no slot of that kind or an
// OpenAL error, already reported.
bool ThreadedAudioPlayer::updateCurrentStarted(MediaOverviewType type, qint64 samples) {
    Msg *current = currentSlot(type);
    if (!current) return false;
    if (samples < 0) {
        ALint offset = 0;
        if (current->source && alIsSource(current->source)) {
            alGetSourcei(current->source, AL_SAMPLE_OFFSET, &offset);
        }
        // OpenAL keeps an error until it is read, so one left by an earlier call on this context
        // also counts as a failure here.
        if (!_checkALError()) {
            setStoppedState(current, AudioPlayerState::StoppedOnError);
            reportCurrentError(type);
            return false;
        }
        samples = offset;
    }
    current->position = current->startedAt = current->samplesBefore + samples;
    return true;
}

// To be called right after an OpenAL call on the current slot, with the lock held. On false the
// slot is already stopped and reported, and the caller has only to return.
bool ThreadedAudioPlayer::checkCurrentALError(MediaOverviewType type) {
    if (_checkALError()) return true;
    if (Msg *current = currentSlot(type)) {
        setStoppedState(current, AudioPlayerState::StoppedOnError);
        reportCurrentError(type);
    }
    return false;
}

void ThreadedAudioPlayer::reportCurrentError(MediaOverviewType type) {
    if (type == OverviewVoiceMessages) onError(currentAudio().uid);
    if (type == OverviewFiles) onError(currentSong().uid);
}

void ThreadedAudioPlayer::onError(const AudioMsgUid &uid) {
    emit stoppedOnError(uid);
    // Songs were suppressed when the voice clip started, so its failure has to lift that again;
    // the overload for songs has nothing to lift.
    emit unsuppressSong();
}

void ThreadedAudioPlayer::onError(const SongMsgUid &uid) { emit stoppedOnError(uid); }

// Runs on the player's thread, queued from the fader, and so without the lock: receivers of
// `stopped` may call currentState(). The end of a voice clip also lets songs return to their
// normal gain.
void ThreadedAudioPlayer::onStopped(const AudioMsgUid &uid) {
    emit stopped(uid);
    emit unsuppressSong();
}

void ThreadedAudioPlayer::onStopped(const SongMsgUid &uid) { emit stopped(uid); }
