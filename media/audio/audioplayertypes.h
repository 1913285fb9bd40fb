#pragma once

// What the audio player plays and the state of one of its playback slots. A voice clip and
// a song are named by their media record and the uuid of the message that carries them. The
// records belong to the media registries above this layer: the player only compares their
// addresses and reads them through AudioPlayerMedia.

#include <QMetaType>
#include <QString>

class AudioData;
class DocumentData;

struct AudioMsgUid {
    AudioMsgUid() = default;
    AudioMsgUid(AudioData *audio, const QString &msgUuid) : audio(audio), msgUuid(msgUuid) {}
    explicit operator bool() const { return audio != nullptr; }

    AudioData *audio = nullptr; // not owned
    QString msgUuid;
};

inline bool operator==(const AudioMsgUid &a, const AudioMsgUid &b) {
    return a.audio == b.audio && a.msgUuid == b.msgUuid;
}
inline bool operator!=(const AudioMsgUid &a, const AudioMsgUid &b) { return !(a == b); }

struct SongMsgUid {
    SongMsgUid() = default;
    SongMsgUid(DocumentData *song, const QString &msgUuid) : song(song), msgUuid(msgUuid) {}
    explicit operator bool() const { return song != nullptr; }

    DocumentData *song = nullptr; // not owned
    QString msgUuid;
};

inline bool operator==(const SongMsgUid &a, const SongMsgUid &b) {
    return a.song == b.song && a.msgUuid == b.msgUuid;
}
inline bool operator!=(const SongMsgUid &a, const SongMsgUid &b) { return !(a == b); }

Q_DECLARE_METATYPE(AudioMsgUid)
Q_DECLARE_METATYPE(SongMsgUid)

// The state of a playback slot. The stopped states are those with any of the low three bits
// set; a slot is active when it is neither stopped nor Finishing.
enum class AudioPlayerState : int {
    Stopped = 1,        // not playing; every slot starts here
    StoppedAtEnd = 2,   // played to its end
    StoppedOnError = 3, // an OpenAL error, or a voice clip with neither file nor bytes
    StoppedAtStart = 4, // the media could not be opened or decoded before any sample
    Starting = 8,       // playing, fading in after another clip of the kind faded out
    Playing = 16,
    Finishing = 24, // fading out, to end in Stopped
    Pausing = 32,   // fading out, to end in Paused
    Paused = 40,
    PausedAtEnd = 48, // asked to pause while the source had run out of queued samples
    Resuming = 56,    // playing, fading in after a pause
};

constexpr int kAudioPlayerStoppedMask = 7;

inline bool isStoppedState(AudioPlayerState state) {
    return (int(state) & kAudioPlayerStoppedMask) != 0;
}
inline bool isActiveState(AudioPlayerState state) {
    return !isStoppedState(state) && state != AudioPlayerState::Finishing;
}

// Lets the identifiers travel through queued signals between the player's threads.
void registerAudioPlayerTypes();
