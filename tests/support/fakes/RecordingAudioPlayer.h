#pragma once

// The audio player as a recording double: what it is asked to play or pause goes to the
// log ("player.play voice <msg uid> <position>", "player.pauseresume <type> <fast>"), and its
// current voice clip and song with their states (and the voice clip's position, length and
// sample rate) are the test's to set. Clearing the
// stopped-at-start state works as the player's does. Made through setAudioPlayerFactory.

#include "media/audio/AudioPlayer.h"
#include "support/fakes/CallLog.h"

namespace TestSupport {

class RecordingAudioPlayer : public AudioPlayer {
public:
    static inline CallLog *log = nullptr;

    AudioMsgUid voice;
    AudioPlayerState voiceState = AudioPlayerState::Stopped;
    qint64 voicePosition = 0, voiceDuration = 0;
    int voiceFrequency = 0;
    SongMsgUid song;
    AudioPlayerState songState = AudioPlayerState::Stopped;

    void play(const AudioMsgUid &uid, qint64 position) override {
        log->add(QStringLiteral("player.play voice %1 %2").arg(uid.msgUuid).arg(position));
    }
    void play(const SongMsgUid &uid, qint64 position) override {
        log->add(QStringLiteral("player.play song %1 %2").arg(uid.msgUuid).arg(position));
    }
    void pauseresume(MediaOverviewType type, bool fast) override {
        log->add(QStringLiteral("player.pauseresume %1 %2").arg(int(type)).arg(fast ? 1 : 0));
    }
    void stop(MediaOverviewType, bool) override {}
    void currentState(AudioMsgUid *uid, AudioPlayerState *state, qint64 *position, qint64 *duration,
                      int *frequency) override {
        if (uid) *uid = voice;
        if (state) *state = voiceState;
        if (position) *position = voicePosition;
        if (duration) *duration = voiceDuration;
        if (frequency) *frequency = voiceFrequency;
    }
    void currentState(SongMsgUid *uid, AudioPlayerState *state, qint64 *, qint64 *,
                      int *) override {
        if (uid) *uid = song;
        if (state) *state = songState;
    }
    void clearStoppedAtStart(const AudioMsgUid &uid) override {
        if (uid == voice && voiceState == AudioPlayerState::StoppedAtStart) {
            voiceState = AudioPlayerState::Stopped;
        }
    }
    void clearStoppedAtStart(const SongMsgUid &uid) override {
        if (uid == song && songState == AudioPlayerState::StoppedAtStart) {
            songState = AudioPlayerState::Stopped;
        }
    }
    void resumeDevice() override {}
};

} // namespace TestSupport
