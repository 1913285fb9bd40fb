/*
 * Runs the tick that fades, ducks and tracks the clips in the player's slots, and pauses the
 * output device when nothing sounds. A tick holds the audio player mutex, moves the ducking gains
 * first, then takes the voice and song slots through one shared step that reads the OpenAL source,
 * changes the slot's state and returns flags that become signals. What it found sets the next
 * tick: 7 ms while something fades, 100 ms while something plays, otherwise none until onTimer()
 * is called again. The delayed device pause has its own mutex and timer.
 */
#include "media/audio/AudioPlayerFader.h"

#include "core/settings.h"
#include "media/audio/AudioOutputDevice.h"
#include "media/audio/audio.h"

#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// A 500 ms fade gets about 71 gain steps at this interval.
constexpr int kFaderFadingTickMs = 7;
constexpr int kFaderPlayingTickMs = 100;
constexpr uint64 kFaderDevicePauseMs = 3000;
// How long a fade lasts, in milliseconds of played samples, and how long the song ducking
// moves and the notification ducking rises at its end, in milliseconds of getms().
constexpr qint64 kFaderFadeMs = 500;
// The attack of the notification ducking and its target; the target of the song ducking.
constexpr uint64 kFaderNotifyAttackMs = 150;
constexpr double kFaderSuppressAllGain = 0.2;
constexpr double kFaderSuppressSongGain = 0.05;
// The position is reported when it moved by this many samples.
constexpr qint64 kFaderPositionStep = 2400;
// More samples are asked for when fewer than this many are queued ahead of the position.
constexpr qint64 kFaderPreloadSamples = 240000;

bool faderIsFadingState(AudioPlayerState state) {
    return state == AudioPlayerState::Starting || state == AudioPlayerState::Finishing ||
           state == AudioPlayerState::Pausing || state == AudioPlayerState::Resuming;
}

} // namespace

AudioPlayerFader::AudioPlayerFader(QThread *thread, ThreadedAudioPlayer *player)
    : _player(player), _timer(new QTimer(this)), _pauseTimer(new QTimer(this)) {
    // Single shot, because each tick chooses the next interval itself or lets the ticking end.
    _timer->setSingleShot(true);
    _pauseTimer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &AudioPlayerFader::onTimer);
    connect(_pauseTimer, &QTimer::timeout, this, &AudioPlayerFader::onPauseTimer);
    // Queued, so that the timer is stopped on the fader's own thread whichever thread calls
    // resumeDevice(): a QTimer must not be stopped from another one.
    connect(this, &AudioPlayerFader::stopPauseDevice, this, &AudioPlayerFader::onPauseTimerStop,
            Qt::QueuedConnection);
    // The timers are children: they move along and belong to the fader thread from here on.
    moveToThread(thread);
}

void AudioPlayerFader::onInit() {}

// Gives 7 or 100 while ticks are scheduled and -1 when the fader is idle.
int AudioPlayerFader::tickInterval() const { return _timer->isActive() ? _timer->interval() : -1; }

// The signals below are emitted with the mutex held, and a std::mutex is not recursive: a directly
// connected slot that locks it again would deadlock.
void AudioPlayerFader::onTimer() {
    std::lock_guard<std::mutex> lock(audioPlayerMutex());
    // Checked under the lock and before the first use of _player. On this return the timer is not
    // started again, so the ticking ends.
    if (!isProcessAudioPlayer(_player)) return;

    bool allChanged = false;
    bool songChanged = false;
    bool hasPlaying = false;
    // Read before updateDucking() clears the flags, so the tick that completes a ducking move
    // still counts as fading and one more tick follows 7 ms later.
    bool hasFading = _suppressAll || _suppressSongAnim;
    updateDucking(allChanged, songChanged);

    for (int i = 0; i < ThreadedAudioPlayer::kSlotCount; ++i) {
        ThreadedAudioPlayer::AudioMsg &slot = _player->audioSlot(i);
        if (isStoppedState(slot.state) || slot.state == AudioPlayerState::Paused || !slot.source)
            continue;
        const int flags =
            updateOnePlayback(&slot, hasPlaying, hasFading, _suppressAllGain, allChanged);
        if (flags & EmitError) emit error(slot.uid);
        if (flags & EmitStopped) emit audioStopped(slot.uid);
        if (flags & EmitPositionUpdated) emit playPositionUpdated(slot.uid);
        if (flags & EmitNeedToPreload) emit needToPreload(slot.uid);
    }
    // Songs get the ducking gain times the user's volume: fully ducked at volume 0.5, that is 0.05
    // * 0.5 = 0.025. Voice clips above take the notification gain alone.
    const double songVolume = _suppressSongGain * cSongVolume();
    for (int i = 0; i < ThreadedAudioPlayer::kSlotCount; ++i) {
        ThreadedAudioPlayer::SongMsg &slot = _player->songSlot(i);
        if (isStoppedState(slot.state) || slot.state == AudioPlayerState::Paused || !slot.source)
            continue;
        const int flags = updateOnePlayback(&slot, hasPlaying, hasFading, songVolume, songChanged);
        if (flags & EmitError) emit error(slot.uid);
        if (flags & EmitStopped) emit audioStopped(slot.uid);
        if (flags & EmitPositionUpdated) emit playPositionUpdated(slot.uid);
        if (flags & EmitNeedToPreload) emit needToPreload(slot.uid);
    }

    // The notification source is in no slot, so it is asked separately; otherwise the device could
    // be paused while it still sounds.
    if (!hasFading && !hasPlaying) {
        if (const ALuint notify = audioNotifySource()) {
            ALint state = AL_INITIAL;
            alGetSourcei(notify, AL_SOURCE_STATE, &state);
            if (_checkALError() && state == AL_PLAYING) hasPlaying = true;
        }
    }

    if (hasFading) {
        _timer->start(kFaderFadingTickMs);
        resumeDevice();
    } else if (hasPlaying) {
        _timer->start(kFaderPlayingTickMs);
        resumeDevice();
    } else {
        // The timer may still be running here, since the suppress slots call onTimer() directly
        // between two ticks.
        _timer->stop();
        pauseDeviceLater();
    }
}

// Moves both gains by the clock, not by played samples. For a 1000 ms notification the gain falls
// over the first 150 ms, holds until 500 ms and rises until the end. The two flags tell the caller
// whether clips at a steady volume need their gain set again.
void AudioPlayerFader::updateDucking(bool &allChanged, bool &songChanged) {
    if (!_suppressAll && !_suppressSongAnim) return;
    const uint64 now = getms();
    const uint64 end = _suppressAllStart + audioNotifyLengthMs();
    const double songWas = _suppressSongGain;
    if (_suppressAll) {
        const double allWas = _suppressAllGain;
        // The second test covers a clock that was set back: the ducking ends instead of lasting
        // until the clock catches up.
        if (now >= end || now < _suppressAllStart) {
            _suppressAll = _suppressAllAnim = false;
            _allGain = Gain();
        } else if (now + kFaderFadeMs > end) {
            // The release over the last 500 ms of the sound.
            if (_allGain.to() != 1.) _allGain.start(1.);
            // With 125 ms left the progress is 1 - 125 / 500 = 0.75. A sound shorter than 500 ms
            // comes to this branch at once and skips the attack.
            _allGain.update(1. - double(end - now) / kFaderFadeMs);
        } else if (now >= _suppressAllStart + kFaderNotifyAttackMs) {
            // The flag lets the attack be finished once; the ticks of the hold phase then leave
            // the gain alone.
            if (_suppressAllAnim) {
                _allGain.finish();
                _suppressAllAnim = false;
            }
        } else if (now > _suppressAllStart) {
            _allGain.update(double(now - _suppressAllStart) / kFaderNotifyAttackMs);
        }
        _suppressAllGain = _allGain.current;
        allChanged = (_suppressAllGain != allWas);
    }
    if (_suppressSongAnim) {
        if (now < _suppressSongStart + kFaderFadeMs) {
            _songGain.update(double(now - _suppressSongStart) / kFaderFadeMs);
        } else {
            _songGain.finish();
            _suppressSongAnim = false;
        }
    }
    // The lower gain wins, they are not multiplied: with 0.2 for the notification and 0.05 for a
    // voice clip, songs play at 0.05, not 0.01.
    _suppressSongGain = std::min(_suppressAllGain, _songGain.current);
    songChanged = (_suppressSongGain != songWas);
}

// Advances one slot and returns Emit flags for the caller to signal. `hasPlaying` and `hasFading`
// are only ever set to true here, so they add up over the slots. An OpenAL error returns EmitError
// alone and leaves both untouched.
int AudioPlayerFader::updateOnePlayback(ThreadedAudioPlayer::Msg *slot, bool &hasPlaying,
                                        bool &hasFading, double volume, bool volumeChanged) {
    // _checkALError() is true when there was no error. The slot is marked StoppedOnError before
    // the signal goes out.
    const auto failed = [slot] {
        if (_checkALError()) return false;
        setStoppedState(slot, AudioPlayerState::StoppedOnError);
        return true;
    };

    ALint pos = 0;
    ALint sourceState = AL_INITIAL;
    alGetSourcei(slot->source, AL_SAMPLE_OFFSET, &pos);
    alGetSourcei(slot->source, AL_SOURCE_STATE, &sourceState);
    if (failed()) return EmitError;

    bool fading = faderIsFadingState(slot->state);
    bool playing = (slot->state == AudioPlayerState::Playing);
    bool sourcePlaying = (sourceState == AL_PLAYING);
    int flags = 0;
    if (fading) {
        if (sourcePlaying) {
            // Progress counts samples played since the fade began, so a source that stalls also
            // holds its fade. At 48000 Hz a fade lasts 24000 samples; after 6000 the gain is 0.25,
            // or 0.75 when fading out.
            const qint64 played = slot->samplesBefore + pos - slot->startedAt;
            if (1000 * played < kFaderFadeMs * slot->frequency) {
                double gain = double(1000 * played) / double(kFaderFadeMs * slot->frequency);
                if (slot->state == AudioPlayerState::Pausing ||
                    slot->state == AudioPlayerState::Finishing) {
                    gain = 1. - gain;
                }
                // A fade that began past the current offset (the source was moved back) has
                // not started yet: OpenAL refuses a gain outside 0..1.
                gain = std::clamp(gain, 0., 1.);
                alSourcef(slot->source, AL_GAIN, ALfloat(gain * volume));
                if (failed()) return EmitError;
            } else {
                fading = false;
                alSourcef(slot->source, AL_GAIN, ALfloat(volume));
                if (failed()) return EmitError;
                switch (slot->state) {
                case AudioPlayerState::Starting:
                case AudioPlayerState::Resuming:
                    slot->state = AudioPlayerState::Playing;
                    // Makes the slot count as playing in this same tick; otherwise the timer could
                    // stop right after the fade-in.
                    playing = true;
                    break;
                case AudioPlayerState::Finishing:
                    alSourceStop(slot->source);
                    if (failed()) return EmitError;
                    setStoppedState(slot, AudioPlayerState::Stopped);
                    // Keeps the position block below from touching a slot that has just been
                    // stopped. A faded-out stop sets no EmitStopped; only a clip that ran out
                    // does.
                    sourcePlaying = false;
                    break;
                case AudioPlayerState::Pausing:
                    alSourcePause(slot->source);
                    if (failed()) return EmitError;
                    slot->state = AudioPlayerState::Paused;
                    sourcePlaying = false;
                    break;
                default: break;
                }
            }
        } else if (!slot->loading) {
            // The source ran out and nothing more is coming.
            fading = false;
            alSourceStop(slot->source);
            alSourcef(slot->source, AL_GAIN, 1.f);
            if (failed()) return EmitError;
            // A clip that ends during its pause fade becomes PausedAtEnd, not stopped, though
            // EmitStopped is reported for it too.
            if (slot->state == AudioPlayerState::Pausing) {
                slot->state = AudioPlayerState::PausedAtEnd;
            } else {
                setStoppedState(slot, AudioPlayerState::StoppedAtEnd);
            }
            flags |= EmitStopped;
        }
    } else if (playing) {
        // A source that ran dry while `loading` is set is not at its end: the slot stays Playing
        // and keeps the ticks going.
        if (!sourcePlaying && !slot->loading) {
            playing = false;
            alSourceStop(slot->source);
            alSourcef(slot->source, AL_GAIN, 1.f);
            if (failed()) return EmitError;
            setStoppedState(slot, AudioPlayerState::StoppedAtEnd);
            flags |= EmitStopped;
        } else if (sourcePlaying && volumeChanged) {
            alSourcef(slot->source, AL_GAIN, ALfloat(volume));
            if (failed()) return EmitError;
        }
    }
    if (sourcePlaying) {
        const qint64 p = slot->samplesBefore + pos;
        if (p - slot->position >= kFaderPositionStep) {
            slot->position = p;
            flags |= EmitPositionUpdated;
        }
    }
    const bool wantsData = playing || slot->state == AudioPlayerState::Starting ||
                           slot->state == AudioPlayerState::Resuming;
    if (wantsData && !slot->loading && slot->samplesAfter > 0 &&
        slot->position + slot->samplesAfter + kFaderPreloadSamples > slot->duration) {
        // Marks the request as under way, so that later ticks do not repeat it while the flag
        // stays set.
        slot->loading = true;
        flags |= EmitNeedToPreload;
    }
    if (playing) hasPlaying = true;
    if (fading) hasFading = true;
    return flags;
}

// Each call starts the 3000 ms delay afresh. It runs with the audio player mutex held, so the lock
// order is that mutex first, then _pauseMutex; the reverse order could deadlock.
void AudioPlayerFader::pauseDeviceLater() {
    std::lock_guard<std::mutex> lock(_pauseMutex);
    _pauseFlag = true;
    _pauseAskedAt = getms();
    _pauseTimer->start(int(kFaderDevicePauseMs));
}

void AudioPlayerFader::onPauseTimer() {
    std::lock_guard<std::mutex> lock(_pauseMutex);
    // A resume clears the flag at once, while its queued timer stop may arrive after this timeout;
    // the flag then cancels the pause.
    if (!_pauseFlag) return;
    // The pause follows getms(): a timer that fired early (or a clock that stands still in a
    // test) waits for the rest of the delay.
    const uint64 waited = getms() - _pauseAskedAt;
    // Fired after 2990 ms, for example, the timer is started again for the remaining 10.
    if (waited < kFaderDevicePauseMs) {
        _pauseTimer->start(int(kFaderDevicePauseMs - waited));
        return;
    }
    _pauseFlag = false;
    _paused = true;
    if (ALCdevice *device = audioOutputAlcDevice()) audioOutputDevice()->pause(device);
}

void AudioPlayerFader::onPauseTimerStop() {
    if (_pauseTimer->isActive()) _pauseTimer->stop();
}

void AudioPlayerFader::resumeDevice() {
    std::lock_guard<std::mutex> lock(_pauseMutex);
    _pauseFlag = false;
    emit stopPauseDevice();
    // Only a device that onPauseTimer() marked as paused is resumed, so calling this on each tick
    // costs little.
    if (!_paused) return;
    _paused = false;
    if (ALCdevice *device = audioOutputAlcDevice()) audioOutputDevice()->resume(device);
}

void AudioPlayerFader::onSuppressSong() {
    // A repeated call must not restart the fade. _suppressSong stays set after the move ends,
    // until onUnsuppressSong() clears it.
    if (!_suppressSong) {
        _suppressSong = _suppressSongAnim = true;
        _suppressSongStart = getms();
        _songGain.start(kFaderSuppressSongGain);
    }
    // Applies the change now instead of up to 100 ms later, and wakes an idle fader. onTimer()
    // locks the audio player mutex itself, so it must not be held here.
    onTimer();
}

void AudioPlayerFader::onUnsuppressSong() {
    if (_suppressSong) {
        _suppressSong = false;
        _suppressSongAnim = true;
        _suppressSongStart = getms();
        _songGain.start(1.);
    }
    onTimer();
}

// Has no guard, unlike the song ducking: a second notification during the first restarts the
// attack and the time window.
void AudioPlayerFader::onSuppressAll() {
    _suppressAll = _suppressAllAnim = true;
    _suppressAllStart = getms();
    _allGain.start(kFaderSuppressAllGain);
    onTimer();
}
