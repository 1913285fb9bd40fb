#pragma once

// Stand-ins for the audio set-up's seams: a loopback output whose samples the test
// renders, an output that has no device, and a player that records what the set-up asks.

#include "media/audio/AudioOutputDevice.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/audio.h"
#include "support/fakes/ScopedInstall.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include <mutex>

namespace AudioDoubles {

constexpr int kLoopbackRate = 44100;

class LoopbackOutput : public AudioOutputDevice {
public:
    ALCdevice *open() override { return alcLoopbackOpenDeviceSOFT(nullptr); }
    QVector<ALCint> contextAttributes() const override {
        return {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                ALC_SHORT_SOFT,           ALC_FREQUENCY,   kLoopbackRate};
    }
    // A loopback device renders only when asked; it has nothing to pause.
    void pause(ALCdevice *) override { ++pauses; }
    void resume(ALCdevice *) override { ++resumes; }

    // The next `frames` stereo frames of the mix, rendered as one step: under the player's
    // lock, so that a tick of its fader (its own timer runs too) never reads a source offset
    // or sets a gain half-way through. OpenAL Soft mixes in lines of 1024 frames and moves
    // the offsets after each: a tick in between would report a position the test never
    // rendered to, and the next tick would find it moved by less than a report's step.
    QVector<qint16> render(int frames) {
        QVector<qint16> out(frames * 2);
        std::lock_guard<std::mutex> lock(audioPlayerMutex());
        alcRenderSamplesSOFT(audioOutputAlcDevice(), out.data(), frames);
        return out;
    }

    int pauses = 0;
    int resumes = 0;
};

class NoOutput : public AudioOutputDevice {
public:
    ALCdevice *open() override { return nullptr; }
};

using ScopedOutput = TestSupport::ScopedInstall<AudioOutputDevice, &setAudioOutputDevice>;

struct PlayerRecord {
    int created = 0;
    int resumed = 0;
    int suppressAll = 0;
    int faderOnTimer = 0;
};

class PlayerDouble : public AudioPlayer {
public:
    explicit PlayerDouble(PlayerRecord *record) : _record(record) {
        ++record->created;
        connect(this, &AudioPlayer::suppressAll, this, [record] { ++record->suppressAll; });
        connect(this, &AudioPlayer::faderOnTimer, this, [record] { ++record->faderOnTimer; });
    }
    void resumeDevice() override {
        ++_record->resumed;
        audioOutputDevice()->resume(audioOutputAlcDevice());
    }
    // The set-up never plays clips: nothing here.
    void play(const AudioMsgUid &, qint64) override {}
    void play(const SongMsgUid &, qint64) override {}
    void pauseresume(MediaOverviewType, bool) override {}
    void stop(MediaOverviewType, bool) override {}
    void currentState(AudioMsgUid *, AudioPlayerState *, qint64 *, qint64 *, int *) override {}
    void currentState(SongMsgUid *, AudioPlayerState *, qint64 *, qint64 *, int *) override {}
    void clearStoppedAtStart(const AudioMsgUid &) override {}
    void clearStoppedAtStart(const SongMsgUid &) override {}

private:
    PlayerRecord *_record;
};

// Registers a factory of player doubles for the life of the guard.
class ScopedPlayerDoubles {
public:
    ScopedPlayerDoubles()
        : _before(setAudioPlayerFactory(
              [this] { return std::unique_ptr<AudioPlayer>(new PlayerDouble(&record)); })) {}
    ~ScopedPlayerDoubles() { setAudioPlayerFactory(_before); }
    ScopedPlayerDoubles(const ScopedPlayerDoubles &) = delete;
    ScopedPlayerDoubles &operator=(const ScopedPlayerDoubles &) = delete;

    PlayerRecord record;

private:
    AudioPlayerFactory _before;
};

} // namespace AudioDoubles
