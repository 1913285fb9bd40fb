#pragma once

// The audio player as the rest of the program sees it: it plays voice clips and songs, one
// current clip of each kind, and reports their progress. The process creates it through the
// factory below in audioInit(): the threaded player (ThreadedAudioPlayer) unless a test
// installs a factory of its own. Everything here runs on the user-interface thread.

#include "core/MediaOverviewType.h"
#include "media/audio/audioplayertypes.h"

#include <QObject>

#include <functional>
#include <memory>

class AudioPlayer : public QObject {
    Q_OBJECT

public:
    ~AudioPlayer() override;

    // Makes the clip current in its kind and starts it from `position` (samples; 0 = the
    // start). A voice clip ducks the songs while it plays.
    virtual void play(const AudioMsgUid &uid, qint64 position) = 0;
    virtual void play(const SongMsgUid &uid, qint64 position) = 0;
    // Pauses the current clip of the kind (OverviewFiles: songs, OverviewVoiceMessages: voice
    // clips) when it plays, resumes it when it is paused; `fast` skips the fade-in.
    virtual void pauseresume(MediaOverviewType type, bool fast) = 0;
    // Fades the current clip of the kind out (stops it at once when paused); with `notify`,
    // `updated` follows for it.
    virtual void stop(MediaOverviewType type, bool notify) = 0;
    // The current clip of a kind: its identifier, state, position, length and sample rate
    // (positions and lengths in samples at that rate). Every pointer may be null.
    virtual void currentState(AudioMsgUid *uid, AudioPlayerState *state, qint64 *position,
                              qint64 *duration, int *frequency) = 0;
    virtual void currentState(SongMsgUid *uid, AudioPlayerState *state, qint64 *position,
                              qint64 *duration, int *frequency) = 0;
    // Turns the current clip of the kind from StoppedAtStart into Stopped when it is `uid`.
    virtual void clearStoppedAtStart(const AudioMsgUid &uid) = 0;
    virtual void clearStoppedAtStart(const SongMsgUid &uid) = 0;
    // Resumes the output device when the player has paused it; before any sound starts.
    virtual void resumeDevice() = 0;

signals:
    // The clip moved on, or was stopped by a later play: read currentState().
    void updated(const AudioMsgUid &uid);
    void updated(const SongMsgUid &uid);
    // The clip ended or failed.
    void stopped(const AudioMsgUid &uid);
    void stopped(const SongMsgUid &uid);

    // Duck all voice and song playback while the notification sounds.
    void suppressAll();
    // Wake the fader so that it applies a change at once.
    void faderOnTimer();
};

using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

// Installs the factory audioInit() creates the player with (an empty one: the threaded
// player) and returns the one it replaces.
AudioPlayerFactory setAudioPlayerFactory(AudioPlayerFactory factory);
// The installed factory, or the one of the threaded player.
AudioPlayerFactory audioPlayerFactory();
