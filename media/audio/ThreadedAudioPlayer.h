#pragma once

// The audio player with its two worker threads: four playback slots for voice clips and four
// for songs, one of each kind current. The user-interface thread starts, pauses, resumes and
// stops the current clips; the fader thread (AudioPlayerFader) drives gains, fades, the end
// of clips and position reports, and the loader thread (AudioPlayerLoaders) decodes the
// media and queues its samples on the slot's OpenAL source.
//
// Every slot is guarded by audioPlayerMutex(), taken by all three threads; the fader's pause
// lock is only ever taken after it. Signals that carry results to the user interface are
// queued, and `updated` is emitted only after the lock is released, because its receivers
// call currentState(), which takes the same non-recursive lock.

#include "media/audio/AudioPlayer.h"

#include <AL/al.h>

#include <QByteArray>
#include <QString>

#include <memory>

class AudioPlayerFader;
class AudioPlayerLoaders;
class QThread;

class ThreadedAudioPlayer : public AudioPlayer {
    Q_OBJECT

public:
    static constexpr int kSlotCount = 4;
    static constexpr int kBuffersPerSlot = 3;

    // A playback slot. Positions and lengths count samples per channel at `frequency`; the
    // source's own sample offset counts from its oldest queued buffer, so the position on the
    // media is samplesBefore plus that offset.
    struct Msg {
        QString filePath; // the media's local file; empty when not downloaded
        QByteArray bytes; // the media held in memory; empty when none
        qint64 position = 0;
        qint64 duration = 0;
        qint32 frequency = 48000;
        qint64 samplesBefore = 0; // media before the oldest buffer still queued
        qint64 samplesAfter = 0;  // media not queued yet; 0 once the end was read
        bool loading = false;     // a decoding batch is asked for and not done
        qint64 startedAt = 0;     // where the current fade began
        AudioPlayerState state = AudioPlayerState::Stopped;
        ALuint source = 0;
        qint32 nextBufferIndex = 0;
        ALuint buffers[kBuffersPerSlot] = {0, 0, 0};
        qint64 queuedSamples[kBuffersPerSlot] = {0, 0, 0}; // 0: the buffer is free
    };
    struct AudioMsg : Msg {
        AudioMsgUid uid;
    };
    struct SongMsg : Msg {
        SongMsgUid uid;
    };

    ThreadedAudioPlayer();
    ~ThreadedAudioPlayer() override;
    ThreadedAudioPlayer(const ThreadedAudioPlayer &) = delete;
    ThreadedAudioPlayer &operator=(const ThreadedAudioPlayer &) = delete;

    void play(const AudioMsgUid &uid, qint64 position) override;
    void play(const SongMsgUid &uid, qint64 position) override;
    void pauseresume(MediaOverviewType type, bool fast) override;
    void stop(MediaOverviewType type, bool notify) override;
    void currentState(AudioMsgUid *uid, AudioPlayerState *state, qint64 *position, qint64 *duration,
                      int *frequency) override;
    void currentState(SongMsgUid *uid, AudioPlayerState *state, qint64 *position, qint64 *duration,
                      int *frequency) override;
    void clearStoppedAtStart(const AudioMsgUid &uid) override;
    void clearStoppedAtStart(const SongMsgUid &uid) override;
    void resumeDevice() override;

    // The worker objects; they live on their own threads.
    AudioPlayerFader *fader() const { return _fader; }
    AudioPlayerLoaders *loaders() const { return _loaders; }

    // Taken with audioPlayerMutex() held, by the player and its two threads.
    AudioMsg &audioSlot(int index) { return _audioSlots[index]; }
    SongMsg &songSlot(int index) { return _songSlots[index]; }
    AudioMsg &currentAudio() { return _audioSlots[_audioCurrent]; }
    SongMsg &currentSong() { return _songSlots[_songCurrent]; }
    // The current slot of a kind (OverviewFiles or OverviewVoiceMessages), else null.
    Msg *currentSlot(MediaOverviewType type);

    // A copy of a slot and the current index of a kind, read under the lock; for tests and
    // diagnostics.
    Msg slotCopy(MediaOverviewType type, int index);
    int currentIndex(MediaOverviewType type);

signals:
    void stoppedOnError(const AudioMsgUid &uid);
    void stoppedOnError(const SongMsgUid &uid);
    void loaderOnStart(const AudioMsgUid &uid, qint64 position);
    void loaderOnStart(const SongMsgUid &uid, qint64 position);
    void loaderOnCancel(const AudioMsgUid &uid);
    void loaderOnCancel(const SongMsgUid &uid);
    void suppressSong();
    void unsuppressSong();

public slots:
    void onError(const AudioMsgUid &uid);
    void onError(const SongMsgUid &uid);
    void onStopped(const AudioMsgUid &uid);
    void onStopped(const SongMsgUid &uid);

private:
    AudioMsg *slotsOf(const AudioMsgUid &) { return _audioSlots; }
    SongMsg *slotsOf(const SongMsgUid &) { return _songSlots; }
    int &currentOf(const AudioMsgUid &) { return _audioCurrent; }
    int &currentOf(const SongMsgUid &) { return _songCurrent; }

    template <typename Uid>
    void playClip(const Uid &uid, qint64 position);
    template <typename Uid>
    void currentStateOf(Uid *uid, AudioPlayerState *state, qint64 *position, qint64 *duration,
                        int *frequency);
    template <typename Uid>
    void clearStoppedAtStartOf(const Uid &uid);

    // With the lock held.
    bool fadedStop(MediaOverviewType type, bool *fadedStart);
    bool updateCurrentStarted(MediaOverviewType type, qint64 samples);
    bool checkCurrentALError(MediaOverviewType type);
    void reportCurrentError(MediaOverviewType type);
    void releaseSlot(Msg &slot);

    int _audioCurrent = 0;
    AudioMsg _audioSlots[kSlotCount];
    int _songCurrent = 0;
    SongMsg _songSlots[kSlotCount];
    std::unique_ptr<QThread> _faderThread;
    std::unique_ptr<QThread> _loaderThread;
    AudioPlayerFader *_fader = nullptr;
    AudioPlayerLoaders *_loaders = nullptr;
};

// Sets a slot's state and rewinds its position to 0.
void setStoppedState(ThreadedAudioPlayer::Msg *slot, AudioPlayerState state);

// Whether `player` is the process-wide player; its worker threads ask this with the lock held
// and leave the slots alone once the player is going away. Only compares addresses.
bool isProcessAudioPlayer(const ThreadedAudioPlayer *player);
