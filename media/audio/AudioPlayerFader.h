#pragma once

// The clock of audio playback, on the player's fader thread. A single-shot timer ticks every
// 7 ms while something fades and every 100 ms while something plays. Each tick computes the
// two ducking gains (all playback under the notification sound, songs under a voice clip),
// walks the eight slots, sets the gains of fades, completes the state changes at the end of
// a fade or of a source, reports positions and asks the loaders for more samples. When
// nothing plays, the output device is paused 3 s after the last tick.
//
// Fades follow the samples a source has really played, not the timer; the ducking follows
// getms(), so a test moves it with its clock and drives the ticks itself.

#include "core/types.h"
#include "media/audio/ThreadedAudioPlayer.h"

#include <QObject>

#include <mutex>

class QThread;
class QTimer;

class AudioPlayerFader : public QObject {
    Q_OBJECT

public:
    AudioPlayerFader(QThread *thread, ThreadedAudioPlayer *player);

    // Callable from any thread: resumes the output device when it is paused and cancels a
    // pending pause. Takes the pause lock, so a caller that holds the player's lock takes it
    // after that one.
    void resumeDevice();

    // The ducking gains: 1, or down to 0.2 for all playback while the notification sounds;
    // the songs' one also down to 0.05 while a voice clip plays. Read with the player's lock.
    double suppressAllGain() const { return _suppressAllGain; }
    double suppressSongGain() const { return _suppressSongGain; }

    // On the fader thread, for tests and diagnostics: the interval of the next tick (-1 when
    // none is due).
    int tickInterval() const;

signals:
    void error(const AudioMsgUid &uid);
    void error(const SongMsgUid &uid);
    void playPositionUpdated(const AudioMsgUid &uid);
    void playPositionUpdated(const SongMsgUid &uid);
    void audioStopped(const AudioMsgUid &uid);
    void audioStopped(const SongMsgUid &uid);
    void needToPreload(const AudioMsgUid &uid);
    void needToPreload(const SongMsgUid &uid);
    void stopPauseDevice();

public slots:
    void onInit();
    void onTimer();
    void onPauseTimer();
    void onPauseTimerStop();
    void onSuppressSong();
    void onUnsuppressSong();
    void onSuppressAll();

private:
    // An animated gain: the current value moves from `from` by `delta`.
    struct Gain {
        double current = 1.;
        double from = 1.;
        double delta = 0.;

        void start(double to) {
            from = current;
            delta = to - current;
        }
        void update(double progress) { current = from + delta * progress; }
        void finish() {
            current = from + delta;
            from = current;
            delta = 0.;
        }
        double to() const { return from + delta; }
    };

    enum UpdateFlag {
        EmitError = 0x01,
        EmitStopped = 0x02,
        EmitPositionUpdated = 0x04,
        EmitNeedToPreload = 0x08,
    };

    int updateOnePlayback(ThreadedAudioPlayer::Msg *slot, bool &hasPlaying, bool &hasFading,
                          double volume, bool volumeChanged);
    void updateDucking(bool &allChanged, bool &songChanged);
    void pauseDeviceLater();

    ThreadedAudioPlayer *_player;
    QTimer *_timer;
    QTimer *_pauseTimer;

    std::mutex _pauseMutex;
    bool _pauseFlag = false;
    bool _paused = true; // audioInit() leaves the device paused
    uint64 _pauseAskedAt = 0;

    bool _suppressAll = false;
    bool _suppressAllAnim = false;
    bool _suppressSong = false;
    bool _suppressSongAnim = false;
    Gain _allGain;
    Gain _songGain;
    uint64 _suppressAllStart = 0;
    uint64 _suppressSongStart = 0;
    double _suppressAllGain = 1.;
    double _suppressSongGain = 1.;
};
