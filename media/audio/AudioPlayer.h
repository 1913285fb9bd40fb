#pragma once

// The audio player as the audio set-up sees it: what the notification sound asks of it.
// The player with its fader and loader threads derives from this class and registers its
// factory at start; until one is registered the set-up creates no player.

#include <QObject>

#include <functional>
#include <memory>

class AudioPlayer : public QObject {
    Q_OBJECT

public:
    ~AudioPlayer() override;

    // Resumes the output device when the fader has paused it.
    virtual void resumeDevice() = 0;

signals:
    // Duck all voice and song playback while the notification sounds.
    void suppressAll();
    // Wake the fader so that it applies the ducking at once.
    void faderOnTimer();
};

using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

// Installs the factory audioInit() creates the player with (an empty one: none) and returns
// the one it replaces.
AudioPlayerFactory setAudioPlayerFactory(AudioPlayerFactory factory);
AudioPlayerFactory audioPlayerFactory();
