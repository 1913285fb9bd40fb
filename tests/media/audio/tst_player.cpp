// The audio player with its fader and loader threads, through OpenAL Soft's loopback device:
// the test renders the mix itself, so source offsets, gains and samples are exact. Fixtures
// and their references are made at test time by ffmpeg and sox. getms() follows a FakeClock
// and the test drives the fader's ticks; its own timers still run, but a tick that finds
// neither the clock nor the rendered samples moved changes nothing, and the mix is rendered
// under the player's lock, so that no tick sees it half-way.

#include "media/audio/AudioPlayerFader.h"
#include "media/audio/AudioPlayerLoaders.h"
#include "media/audio/FFMpegLoader.h"
#include "media/audio/ThreadedAudioPlayer.h"
#include "media/audio/audio.h"

#include "audiotestdoubles.h"
#include "audiotools.h"
#include "core/settings.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeAudioPlayerMedia.h"
#include "support/fakes/FakeClock.h"

#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>

using namespace AudioDoubles;
using TestSupport::FakeAudioPlayerMedia;
using TestSupport::LogCapture;
using TestSupport::TempWorkingDir;

Q_DECLARE_METATYPE(AudioPlayerState)

namespace {

constexpr int kRate = kLoopbackRate; // every fixture that is compared sample by sample

using Samples = QVector<qint16>;

Samples toSamples(const QByteArray &pcm) {
    Samples result(pcm.size() / 2);
    memcpy(result.data(), pcm.constData(), size_t(result.size()) * 2);
    return result;
}

int maxDifference(const Samples &a, const Samples &b) {
    int worst = 0;
    for (int i = 0; i < qMin(a.size(), b.size()); ++i) worst = qMax(worst, qAbs(a[i] - b[i]));
    return worst;
}

// OpenAL Soft's mixer hands out what it renders a few frames late (the padding of its
// resampler): the lag, in frames, at which the mix meets the reference.
int mixLag(const Samples &mix, const Samples &expected) {
    const int compared = qMin(expected.size(), 4096);
    int best = 0;
    int bestDifference = 65536;
    for (int lag = 0; lag < 512 && bestDifference > 0; ++lag) {
        if ((lag + 1) * 2 + compared > mix.size()) break;
        int difference = 0;
        for (int i = 0; i < compared && difference < bestDifference; ++i) {
            difference = qMax(difference, qAbs(mix[lag * 2 + i] - expected[i]));
        }
        if (difference < bestDifference) {
            best = lag;
            bestDifference = difference;
        }
    }
    return best;
}

// The largest difference between the mix and the reference, over the reference, at the lag
// where they meet. A source that starts is ramped up to its gain over its first frames, where
// a loud sample may come out one step low: a difference of 1 there counts as none.
int mixDifference(const Samples &mix, const Samples &expected) {
    constexpr int kRampSamples = 2 * 256;
    const Samples aligned = mix.mid(mixLag(mix, expected) * 2, expected.size());
    if (aligned.size() < expected.size()) return 65536;
    const int ramp = maxDifference(aligned.mid(0, kRampSamples), expected.mid(0, kRampSamples));
    if (ramp > 1) return ramp;
    return maxDifference(aligned.mid(kRampSamples), expected.mid(kRampSamples));
}

// A decoder that stops before a chosen call of readMore until the test lets it go on: the
// test can change the current clip, or let a source run dry, while a batch is decoded.
class GatedDecoder : public FFMpegLoader {
public:
    struct Gate {
        std::atomic<int> closeAtCall{-1}; // the call that waits; -1: none
        std::atomic<int> calls{0};
        QSemaphore reached;
        QSemaphore open;
    };

    GatedDecoder(const QString &filePath, const QByteArray &bytes, Gate *gate)
        : FFMpegLoader(filePath, bytes), _gate(gate) {}

    int readMore(QByteArray &result, qint64 &samplesAdded) override {
        if (_gate->calls++ == _gate->closeAtCall.load()) {
            _gate->reached.release();
            _gate->open.acquire();
        }
        return FFMpegLoader::readMore(result, samplesAdded);
    }

private:
    Gate *_gate;
};

class ScopedDecoderGate {
public:
    ScopedDecoderGate()
        : _before(setAudioDecoderFactory([this](const QString &path, const QByteArray &bytes) {
              return std::unique_ptr<AudioPlayerLoader>(new GatedDecoder(path, bytes, &gate));
          })) {}
    ~ScopedDecoderGate() {
        gate.open.release(100);
        setAudioDecoderFactory(_before);
    }
    ScopedDecoderGate(const ScopedDecoderGate &) = delete;
    ScopedDecoderGate &operator=(const ScopedDecoderGate &) = delete;

    GatedDecoder::Gate gate;

private:
    AudioDecoderFactory _before;
};

// Everything one case plays through: a working folder with its log, the loopback output,
// the fake clock and media records, and the process-wide player of audioInit().
class ScopedNotifySound {
public:
    explicit ScopedNotifySound(const QString &path)
        : _before(path.isEmpty() ? QString() : setAudioNotifySoundPath(path)),
          _replaced(!path.isEmpty()) {}
    ~ScopedNotifySound() {
        if (_replaced) setAudioNotifySoundPath(_before);
    }

private:
    QString _before;
    bool _replaced;
};

struct PlayerRig {
    ScopedNotifySound notifySound;
    TempWorkingDir work;
    LoopbackOutput loopback;
    ScopedOutput output{&loopback};
    TestSupport::FakeClock clock{100000};
    TestSupport::ScopedClock useClock{&clock};
    FakeAudioPlayerMedia media;
    TestSupport::ScopedAudioPlayerMedia useMedia{&media};
    ThreadedAudioPlayer *player = nullptr;

    explicit PlayerRig(const QString &notifySoundPath = QString()) : notifySound(notifySoundPath) {
        audioInit();
        player = qobject_cast<ThreadedAudioPlayer *>(audioPlayer());
    }
    ~PlayerRig() { audioFinish(); }

    AudioPlayerFader *fader() const { return player->fader(); }

    // One tick of the fader, on its thread; what it emitted is delivered here afterwards.
    void tick() {
        QMetaObject::invokeMethod(fader(), &AudioPlayerFader::onTimer,
                                  Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    }
    // Runs `call` on the thread of `object` and waits for it.
    template <typename Call>
    void on(QObject *object, Call call) {
        QMetaObject::invokeMethod(object, call, Qt::BlockingQueuedConnection);
    }

    ThreadedAudioPlayer::Msg slot(MediaOverviewType type, int index = -1) {
        return player->slotCopy(type, index < 0 ? player->currentIndex(type) : index);
    }
    AudioPlayerState state(MediaOverviewType type, int index = -1) {
        return slot(type, index).state;
    }
    ALint sourceState(MediaOverviewType type, int index = -1) {
        ALint result = AL_INITIAL;
        const ALuint source = slot(type, index).source;
        if (source) alGetSourcei(source, AL_SOURCE_STATE, &result);
        return result;
    }
    float gain(MediaOverviewType type, int index = -1) {
        ALfloat result = -1.f;
        const ALuint source = slot(type, index).source;
        if (source) alGetSourcef(source, AL_GAIN, &result);
        return result;
    }
    // Waits until the current clip of the kind has its batch queued and its source playing.
    [[nodiscard]] bool waitPlaying(MediaOverviewType type) {
        return QTest::qWaitFor(
            [&] { return !slot(type).loading && sourceState(type) == AL_PLAYING; }, 20000);
    }
    [[nodiscard]] bool waitLoaded(MediaOverviewType type) {
        return QTest::qWaitFor([&] { return !slot(type).loading; }, 20000);
    }
    bool hasDecoder(MediaOverviewType type) {
        bool result = false;
        on(player->loaders(), [&] { result = player->loaders()->hasDecoder(type); });
        return result;
    }
    Samples render(int frames) { return loopback.render(frames); }
};

ALint sourceStateOf(const ThreadedAudioPlayer::Msg &slot) {
    ALint result = AL_INITIAL;
    if (slot.source) alGetSourcei(slot.source, AL_SOURCE_STATE, &result);
    return result;
}

class WaveWriterOutput : public AudioOutputDevice {
public:
    void pause(ALCdevice *) override {}
    void resume(ALCdevice *) override {}
};

AudioMsgUid voiceUid(int n) {
    return AudioMsgUid(FakeAudioPlayerMedia::clip(n), QStringLiteral("v%1").arg(n));
}
SongMsgUid songUid(int n) {
    return SongMsgUid(FakeAudioPlayerMedia::song(n), QStringLiteral("s%1").arg(n));
}

} // namespace

class PlayerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stateValues_data();
    void stateValues();
    void slotsCycle_data();
    void slotsCycle();
    void replacingTheCurrentClip_data();
    void replacingTheCurrentClip();
    void clipWithoutData_data();
    void clipWithoutData();
    void noOutputDevice_data();
    void noOutputDevice();

    void refusedMedia_data();
    void refusedMedia();
    void oneBatchClip_data();
    void oneBatchClip();
    void startPosition();
    void batchesRotateThroughThreeBuffers();
    void switchingClipsDropsTheBatch();
    void staleRequestsAreQuiet();

    void songsDuckUnderVoice();
    void notificationDucksAll_data();
    void notificationDucksAll();
    void pauseFadesOut_data();
    void pauseFadesOut();
    void finishingStopsUnreported();
    void drySourceWhileLoading();
    void positionReports();
    void devicePausesWhenIdle();

    void stressBothThreads();
    void recordingShowsTheDip();

private:
    QString fixture(const QString &name) const { return _dir.filePath(name); }

    QTemporaryDir _dir;
    QHash<QString, Samples> _references;
};

void PlayerTest::initTestCase() {
    QVERIFY(_dir.isValid());
    const QString config = _dir.filePath(QStringLiteral("alsoft.conf"));
    // OpenAL Soft reads its configuration once: the default device of this process is the
    // wave writer, recording into a file of the test; the loopback device is not affected.
    QVERIFY(TestSupport::writeFileBytes(
        config, "[general]\ndrivers=wave\ndither=false\nfrequency=44100\n[wave]\nfile=" +
                    fixture(QStringLiteral("recording.wav")).toUtf8() + "\n"));
    qputenv("ALSOFT_DRIVERS", "wave");
    qputenv("ALSOFT_CONF", config.toUtf8());

    // sox makes the WAV fixtures, ffmpeg the compressed ones (sox starts faster).
    auto sox = [this](const QString &name, const QString &synth) {
        return AudioTools::run(QStringLiteral("sox"),
                               QStringList{QStringLiteral("-r"), QStringLiteral("44100"),
                                           QStringLiteral("-c"), QStringLiteral("2"),
                                           QStringLiteral("-n"), QStringLiteral("-b"),
                                           QStringLiteral("16"), fixture(name)} +
                                   synth.split(QLatin1Char(' ')))
            .has_value();
    };
    auto ffmpeg = [this](const QString &name, const QString &source, const QString &options) {
        return AudioTools::ffmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"),
                                              QStringLiteral("-i"), source} +
                                  options.split(QLatin1Char(' ')) + QStringList{fixture(name)});
    };
    // Stereo 16-bit at the output rate: the loopback mix of these equals their samples. The
    // song is four batches of 1 MiB long, with a sweep in its right channel.
    QVERIFY(sox(QStringLiteral("voice.wav"), QStringLiteral("synth 2 sine 440 vol 0.5")));
    QVERIFY(
        sox(QStringLiteral("song.wav"), QStringLiteral("synth 20 sine 330 sine 220-260 vol 0.5")));
    // A notification of 1282 ms (56540 frames) and a low tone to hear the ducking in.
    QVERIFY(sox(QStringLiteral("notify.wav"),
                QStringLiteral("synth 56540s sine 3000 fade 0.01 0 0.01 vol 0.5")));
    QVERIFY(sox(QStringLiteral("low.wav"), QStringLiteral("synth 8 sine 200 vol 0.5")));
    QVERIFY(ffmpeg(QStringLiteral("song.mp3"),
                   QStringLiteral("sine=frequency=330:sample_rate=44100:duration=3"),
                   QStringLiteral("-ac 2 -c:a libmp3lame -b:a 128k")));
    QVERIFY(ffmpeg(QStringLiteral("voice.ogg"),
                   QStringLiteral("sine=frequency=440:sample_rate=48000:duration=2"),
                   QStringLiteral("-ac 1 -c:a libopus -b:a 32k")));
    // The references: the WAV files as sox reads them, the MP3 as the ffmpeg CLI decodes it.
    for (const QString &name : {QStringLiteral("voice.wav"), QStringLiteral("song.wav")}) {
        _references[name] = toSamples(
            AudioTools::run(QStringLiteral("sox"),
                            {fixture(name), QStringLiteral("-t"), QStringLiteral("raw"),
                             QStringLiteral("-e"), QStringLiteral("signed"), QStringLiteral("-b"),
                             QStringLiteral("16"), QStringLiteral("-")})
                .value_or(QByteArray()));
    }
    _references[QStringLiteral("song.mp3")] = toSamples(
        AudioTools::decodeRaw(fixture(QStringLiteral("song.mp3")), QStringLiteral("s16le")));
    for (const Samples &reference : qAsConst(_references)) QVERIFY(!reference.isEmpty());

    QVERIFY(TestSupport::writeFileBytes(fixture(QStringLiteral("seven.bin")), "7 bytes"));
    QByteArray text;
    for (int i = 0; i < 200; ++i) text += "not a sound at all, only text\n";
    QVERIFY(TestSupport::writeFileBytes(fixture(QStringLiteral("text.bin")), text));
}

void PlayerTest::init() { cSetSongVolume(0.9); }

void PlayerTest::cleanup() {
    cSetSongVolume(0.9);
    cSetHasAudioPlayer(true);
    cSetHasAudioCapture(true);
}

void PlayerTest::stateValues_data() {
    QTest::addColumn<AudioPlayerState>("state");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("active");

    using S = AudioPlayerState;
    QTest::newRow("Stopped") << S::Stopped << 1 << true << false;
    QTest::newRow("StoppedAtEnd") << S::StoppedAtEnd << 2 << true << false;
    QTest::newRow("StoppedOnError") << S::StoppedOnError << 3 << true << false;
    QTest::newRow("StoppedAtStart") << S::StoppedAtStart << 4 << true << false;
    QTest::newRow("Starting") << S::Starting << 8 << false << true;
    QTest::newRow("Playing") << S::Playing << 16 << false << true;
    QTest::newRow("Finishing") << S::Finishing << 24 << false << false;
    QTest::newRow("Pausing") << S::Pausing << 32 << false << true;
    QTest::newRow("Paused") << S::Paused << 40 << false << true;
    QTest::newRow("PausedAtEnd") << S::PausedAtEnd << 48 << false << true;
    QTest::newRow("Resuming") << S::Resuming << 56 << false << true;
}

void PlayerTest::stateValues() {
    QFETCH(AudioPlayerState, state);
    QFETCH(int, value);
    QFETCH(bool, stopped);
    QFETCH(bool, active);
    QCOMPARE(int(state), value);
    QCOMPARE(isStoppedState(state), stopped);
    QCOMPARE(isActiveState(state), active);
}

void PlayerTest::slotsCycle_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("voice") << int(OverviewVoiceMessages);
    QTest::newRow("song") << int(OverviewFiles);
}

// Five new clips take the slots after the current one in turn; a clip still in a slot gets
// that slot back.
void PlayerTest::slotsCycle() {
    QFETCH(int, kind);
    const auto type = MediaOverviewType(kind);
    PlayerRig rig;
    QVERIFY(rig.player);
    for (int n = 1; n <= 5; ++n) {
        rig.media.setVoice(FakeAudioPlayerMedia::clip(n), fixture(QStringLiteral("voice.wav")));
        rig.media.setSong(FakeAudioPlayerMedia::song(n), fixture(QStringLiteral("voice.wav")));
    }
    auto play = [&](int n) {
        if (type == OverviewVoiceMessages) {
            rig.player->play(voiceUid(n), 0);
        } else {
            rig.player->play(songUid(n), 0);
        }
    };
    QCOMPARE(rig.player->currentIndex(type), 0);
    QList<int> cycle;
    for (int n = 1; n <= 5; ++n) {
        play(n);
        cycle << rig.player->currentIndex(type);
    }
    QCOMPARE(cycle, QList<int>({1, 2, 3, 0, 1}));
    play(3);
    QCOMPARE(rig.player->currentIndex(type), 3);
    play(5);
    QCOMPARE(rig.player->currentIndex(type), 1);
    // Clip 1 was in slot 1, which clip 5 took over: it gets the next slot.
    play(1);
    QCOMPARE(rig.player->currentIndex(type), 2);
}

void PlayerTest::replacingTheCurrentClip_data() {
    QTest::addColumn<QString>("before"); // what the first clip does when the second comes
    QTest::addColumn<AudioPlayerState>("firstState");
    QTest::addColumn<AudioPlayerState>("secondState");
    QTest::addColumn<int>("firstUpdated");

    using S = AudioPlayerState;
    QTest::newRow("over Playing: fade out, fade in")
        << "playing" << S::Finishing << S::Starting << 0;
    QTest::newRow("over Paused: stopped at once, updated")
        << "paused" << S::Stopped << S::Playing << 1;
    QTest::newRow("the same clip again: restarts") << "same" << S::Playing << S::Playing << 0;
}

void PlayerTest::replacingTheCurrentClip() {
    QFETCH(QString, before);
    QFETCH(AudioPlayerState, firstState);
    QFETCH(AudioPlayerState, secondState);
    QFETCH(int, firstUpdated);

    PlayerRig rig;
    const auto voice = OverviewVoiceMessages;
    rig.media.setVoice(FakeAudioPlayerMedia::clip(1), fixture(QStringLiteral("song.wav")));
    rig.media.setVoice(FakeAudioPlayerMedia::clip(2), fixture(QStringLiteral("voice.wav")));
    rig.player->play(voiceUid(1), 0);
    QVERIFY(rig.waitPlaying(voice));
    const int firstIndex = rig.player->currentIndex(voice);
    rig.render(kRate / 10);
    if (before == QLatin1String("paused")) {
        rig.player->pauseresume(voice, false);
        QCOMPARE(rig.state(voice), AudioPlayerState::Pausing);
        rig.render(kRate / 2);
        rig.tick();
        QCOMPARE(rig.state(voice), AudioPlayerState::Paused);
        QCOMPARE(rig.sourceState(voice), AL_PAUSED);
    }

    // `updated` comes after the lock is released: its receivers read currentState().
    int updated = 0;
    int updatedUnderLock = 0;
    connect(
        rig.player, qOverload<const AudioMsgUid &>(&AudioPlayer::updated), this,
        [&](const AudioMsgUid &uid) {
            if (uid != voiceUid(1)) return;
            ++updated;
            if (!TestSupport::audioPlayerLockIsFree()) ++updatedUnderLock;
        },
        Qt::DirectConnection);
    const int second = (before == QLatin1String("same")) ? 1 : 2;
    rig.player->play(voiceUid(second), 0);
    QCOMPARE(updated, firstUpdated);
    QCOMPARE(updatedUnderLock, 0);
    QCOMPARE(rig.state(voice, firstIndex), firstState);
    QCOMPARE(rig.state(voice), secondState);
    QVERIFY(rig.waitPlaying(voice));
    if (second == 1) {
        // Restarted from its start at full volume.
        QCOMPARE(rig.player->currentIndex(voice), firstIndex);
        QCOMPARE(rig.slot(voice).samplesBefore, qint64(0));
        ALint offset = -1;
        alGetSourcei(rig.slot(voice).source, AL_SAMPLE_OFFSET, &offset);
        QCOMPARE(offset, 0);
        QCOMPARE(rig.gain(voice), 1.f);
    }
}

void PlayerTest::clipWithoutData_data() {
    QTest::addColumn<bool>("voice");
    QTest::addColumn<bool>("downloading");
    QTest::addColumn<AudioPlayerState>("state");
    QTest::addColumn<int>("stopped");
    QTest::addColumn<QStringList>("calls");

    using S = AudioPlayerState;
    QTest::newRow("voice: error") << true << false << S::StoppedOnError << 1 << QStringList();
    QTest::newRow("song: its download starts")
        << false << false << S::Stopped << 0 << QStringList{"open", "clear", "start"};
    QTest::newRow("song already downloading") << false << true << S::Stopped << 0 << QStringList();
}

void PlayerTest::clipWithoutData() {
    QFETCH(bool, voice);
    QFETCH(bool, downloading);
    QFETCH(AudioPlayerState, state);
    QFETCH(int, stopped);
    QFETCH(QStringList, calls);

    PlayerRig rig;
    rig.media.setDownloading(FakeAudioPlayerMedia::song(1), downloading);
    QSignalSpy voiceStopped(rig.player, qOverload<const AudioMsgUid &>(&AudioPlayer::stopped));
    QSignalSpy songStopped(rig.player, qOverload<const SongMsgUid &>(&AudioPlayer::stopped));
    if (voice) {
        rig.player->play(voiceUid(1), 0);
    } else {
        rig.player->play(songUid(1), 0);
    }
    const auto type = voice ? OverviewVoiceMessages : OverviewFiles;
    QCOMPARE(rig.state(type), state);
    // `stopped` travels through the event queue, never from inside play().
    QCOMPARE(voiceStopped.count() + songStopped.count(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(voiceStopped.count(), voice ? stopped : 0);
    QCOMPARE(songStopped.count(), 0);
    QCOMPARE(rig.media.calls, calls);
    QVERIFY(!rig.slot(type).loading);
}

void PlayerTest::noOutputDevice_data() {
    QTest::addColumn<bool>("voice");
    QTest::newRow("voice clip") << true;
    QTest::newRow("song") << false;
}

// Without an output device nothing can sound: a clip that has its data stops on error at
// once, as a clip that fails does, and is never read or decoded (no "Audio Error" either).
void PlayerTest::noOutputDevice() {
    QFETCH(bool, voice);
    ScopedNotifySound notifySound{QString()};
    TempWorkingDir work;
    NoOutput none;
    ScopedOutput output{&none};
    FakeAudioPlayerMedia media;
    TestSupport::ScopedAudioPlayerMedia useMedia{&media};
    LogCapture log;
    audioInit();
    auto *player = qobject_cast<ThreadedAudioPlayer *>(audioPlayer());
    QVERIFY(player && !audioOutputAlcDevice());
    const QString path = fixture(QStringLiteral("voice.wav"));
    media.setVoice(FakeAudioPlayerMedia::clip(1), path);
    media.setSong(FakeAudioPlayerMedia::song(1), path);
    QSignalSpy voiceError(player,
                          qOverload<const AudioMsgUid &>(&ThreadedAudioPlayer::stoppedOnError));
    QSignalSpy songError(player,
                         qOverload<const SongMsgUid &>(&ThreadedAudioPlayer::stoppedOnError));
    if (voice) {
        player->play(voiceUid(1), 0);
    } else {
        player->play(songUid(1), 0);
    }
    const auto type = voice ? OverviewVoiceMessages : OverviewFiles;
    const ThreadedAudioPlayer::Msg slot = player->slotCopy(type, player->currentIndex(type));
    QCOMPARE(slot.state, AudioPlayerState::StoppedOnError);
    QVERIFY(!slot.loading);
    QCoreApplication::processEvents();
    QCOMPARE(voiceError.count(), voice ? 1 : 0);
    QCOMPARE(songError.count(), voice ? 0 : 1);
    bool decoding = true;
    QMetaObject::invokeMethod(
        player->loaders(), [&] { decoding = player->loaders()->hasDecoder(type); },
        Qt::BlockingQueuedConnection);
    QVERIFY(!decoding);
    QVERIFY2(!log.contains(QStringLiteral("Audio Error: (al)")), qPrintable(log.text()));
    QVERIFY(media.calls.isEmpty()); // no song download either
    audioFinish();
}

void PlayerTest::refusedMedia_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("inMemory");
    QTest::addColumn<QString>("line");

    QTest::newRow("7-byte file") << "seven.bin" << false
                                 << "Audio Error: could not read header from file '%1', data "
                                    "size 7";
    QTest::newRow("7 bytes in memory")
        << "seven.bin" << true << "Audio Error: could not read header from file '', data size 7";
    QTest::newRow("missing file") << "missing.wav" << false
                                  << "Audio Error: could not open file '%1'";
    QTest::newRow("not a sound") << "text.bin" << false << "Audio Error: ";
    QTest::newRow("not a sound, in memory") << "text.bin" << true << "Audio Error: ";
}

// Media that cannot be opened ends at its start, with one `stopped`.
void PlayerTest::refusedMedia() {
    QFETCH(QString, file);
    QFETCH(bool, inMemory);
    QFETCH(QString, line);

    PlayerRig rig;
    const QString path = fixture(file);
    if (inMemory) {
        rig.media.setVoice(FakeAudioPlayerMedia::clip(1), QString(),
                           TestSupport::readFileBytes(path));
    } else {
        rig.media.setVoice(FakeAudioPlayerMedia::clip(1), path);
    }
    QSignalSpy stopped(rig.player, qOverload<const AudioMsgUid &>(&AudioPlayer::stopped));
    LogCapture log;
    rig.player->play(voiceUid(1), 0);
    QVERIFY(QTest::qWaitFor([&] { return stopped.count() > 0; }, 20000));
    QCOMPARE(rig.state(OverviewVoiceMessages), AudioPlayerState::StoppedAtStart);
    QVERIFY(!rig.hasDecoder(OverviewVoiceMessages));
    if (line.contains(QLatin1String("%1"))) line = line.arg(path);
    QVERIFY2(log.contains(line), qPrintable(log.text()));
    QCoreApplication::processEvents();
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(rig.slot(OverviewVoiceMessages).source, ALuint(0));

    rig.player->clearStoppedAtStart(voiceUid(2));
    QCOMPARE(rig.state(OverviewVoiceMessages), AudioPlayerState::StoppedAtStart);
    rig.player->clearStoppedAtStart(voiceUid(1));
    QCOMPARE(rig.state(OverviewVoiceMessages), AudioPlayerState::Stopped);
}

void PlayerTest::oneBatchClip_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("voice");
    QTest::addColumn<int>("tolerance"); // -1: resampled by the mix, samples not compared

    QTest::newRow("WAV voice clip") << "voice.wav" << true << 0;
    QTest::newRow("MP3 song") << "song.mp3" << false << 2;
    QTest::newRow("Opus voice clip in Ogg") << "voice.ogg" << true << -1;
}

// A clip shorter than one batch is queued whole by the first load: nothing is left after it,
// its length is what was queued, and its decoder is closed. It plays to its end.
void PlayerTest::oneBatchClip() {
    QFETCH(QString, file);
    QFETCH(bool, voice);
    QFETCH(int, tolerance);

    cSetSongVolume(1.0); // before the fader thread reads it
    PlayerRig rig;
    const QString path = fixture(file);
    rig.media.setVoice(FakeAudioPlayerMedia::clip(1), path);
    rig.media.setSong(FakeAudioPlayerMedia::song(1), path);
    QSignalSpy voiceStopped(rig.player, qOverload<const AudioMsgUid &>(&AudioPlayer::stopped));
    QSignalSpy songStopped(rig.player, qOverload<const SongMsgUid &>(&AudioPlayer::stopped));
    const auto type = voice ? OverviewVoiceMessages : OverviewFiles;
    if (voice) {
        rig.player->play(voiceUid(1), 0);
    } else {
        rig.player->play(songUid(1), 0);
    }
    QVERIFY(rig.waitPlaying(type));

    const int rate = (tolerance < 0) ? 48000 : kRate;
    // The Opus clip is 2 s at 48 kHz; the others are compared with their references.
    const qint64 length = (tolerance < 0) ? 2 * 48000 : _references.value(file).size() / 2;
    const ThreadedAudioPlayer::Msg slot = rig.slot(type);
    QCOMPARE(slot.frequency, rate);
    QCOMPARE(slot.samplesAfter, qint64(0));
    QCOMPARE(slot.samplesBefore, qint64(0));
    QCOMPARE(slot.queuedSamples[0], slot.duration);
    QCOMPARE(slot.queuedSamples[1], qint64(0));
    QCOMPARE(slot.nextBufferIndex, 1);
    // The decoder writes what the CLI writes, give or take the priming of the codec.
    QVERIFY2(qAbs(slot.duration - length) <= 2048,
             qPrintable(QStringLiteral("%1 against %2").arg(slot.duration).arg(length)));
    QVERIFY(!rig.hasDecoder(type));

    const Samples mix = rig.render(int(slot.duration) + kRate / 10);
    if (tolerance >= 0) {
        const int difference = mixDifference(mix, _references.value(file));
        QVERIFY2(difference <= tolerance, qPrintable(QString::number(difference)));
    }
    rig.tick();
    QCOMPARE(rig.state(type), AudioPlayerState::StoppedAtEnd);
    QCOMPARE(rig.slot(type).position, qint64(0));
    QCoreApplication::processEvents();
    QCOMPARE(voiceStopped.count(), voice ? 1 : 0);
    QCOMPARE(songStopped.count(), voice ? 0 : 1);
}

// A clip started from a position: the stream is sought there, the samples before it count in
// samplesBefore, and the positions reported go on from it.
void PlayerTest::startPosition() {
    PlayerRig rig;
    const QString path = fixture(QStringLiteral("voice.wav"));
    rig.media.setVoice(FakeAudioPlayerMedia::clip(1), path);
    rig.player->play(voiceUid(1), kRate / 2);
    QVERIFY(rig.waitPlaying(OverviewVoiceMessages));
    const ThreadedAudioPlayer::Msg slot = rig.slot(OverviewVoiceMessages);
    QCOMPARE(slot.samplesBefore, qint64(kRate / 2));
    QCOMPARE(slot.duration, qint64(2 * kRate));
    QCOMPARE(slot.queuedSamples[0], qint64(2 * kRate - kRate / 2));

    const Samples expected = _references.value(QFileInfo(path).fileName());
    const Samples mix = rig.render(kRate / 10 + 512);
    QCOMPARE(mixDifference(mix, expected.mid(kRate / 2 * 2, kRate / 10 * 2)), 0);
    rig.tick();
    AudioPlayerState state = AudioPlayerState::Stopped;
    qint64 position = 0;
    qint64 duration = 0;
    int frequency = 0;
    rig.player->currentState(static_cast<AudioMsgUid *>(nullptr), &state, &position, &duration,
                             &frequency);
    QCOMPARE(state, AudioPlayerState::Playing);
    // The fader's own timer may have reported a position while the mix was rendered; the
    // fader then moves it on only by steps of 2400 samples, so the position lies at most that
    // far behind the samples rendered, and never past them.
    const qint64 rendered = kRate / 2 + kRate / 10 + 512;
    QVERIFY2(position <= rendered && rendered - position < 2400,
             qPrintable(QStringLiteral("position %1, rendered %2").arg(position).arg(rendered)));
    QCOMPARE(duration, qint64(2 * kRate));
    QCOMPARE(frequency, kRate);
}

// A song longer than three batches: each load queues one batch of at least 1 MiB in the next
// of the three buffers, the fourth takes the place of the first, and the mix is the song.
void PlayerTest::batchesRotateThroughThreeBuffers() {
    cSetSongVolume(1.0); // before the fader thread reads it
    PlayerRig rig;
    const QString path = fixture(QStringLiteral("song.wav"));
    rig.media.setSong(FakeAudioPlayerMedia::song(1), path);
    const Samples expected = _references.value(QFileInfo(path).fileName());
    const qint64 total = expected.size() / 2;
    QCOMPARE(total, qint64(20 * kRate));

    rig.player->play(songUid(1), 0);
    QVERIFY(rig.waitPlaying(OverviewFiles));
    const qint64 batch = rig.slot(OverviewFiles).queuedSamples[0];
    QVERIFY2(batch * 4 >= AudioPlayerLoaders::kBatchBytes, qPrintable(QString::number(batch)));
    QCOMPARE(rig.slot(OverviewFiles).samplesAfter, total - batch);

    QList<int> filled{0}; // the buffer each load filled
    int next = 1;
    Samples mix;
    while (mix.size() / 2 < total) {
        mix += rig.render(kRate / 2);
        rig.tick();
        QVERIFY(rig.waitLoaded(OverviewFiles));
        const ThreadedAudioPlayer::Msg slot = rig.slot(OverviewFiles);
        if (slot.nextBufferIndex != next) {
            filled << next;
            next = slot.nextBufferIndex;
        }
    }
    QCOMPARE(filled, QList<int>({0, 1, 2, 0}));
    // The first buffer was taken off the source when the fourth batch came.
    QCOMPARE(rig.slot(OverviewFiles).samplesBefore, batch);
    mix += rig.render(kRate / 10);
    QCOMPARE(mixDifference(mix, expected), 0); // exact across every batch
    QCOMPARE(rig.slot(OverviewFiles).duration, total);
}

// The current clip changes while a batch is decoded: that batch never reaches the source.
void PlayerTest::switchingClipsDropsTheBatch() {
    ScopedDecoderGate gate;
    gate.gate.closeAtCall = 3;
    PlayerRig rig;
    rig.media.setSong(FakeAudioPlayerMedia::song(1), fixture(QStringLiteral("song.wav")));
    rig.media.setSong(FakeAudioPlayerMedia::song(2), fixture(QStringLiteral("voice.wav")));
    LogCapture log;
    QSignalSpy stopped(rig.player, qOverload<const SongMsgUid &>(&AudioPlayer::stopped));
    rig.player->play(songUid(1), 0);
    QVERIFY(gate.gate.reached.tryAcquire(1, 20000));
    const int firstIndex = rig.player->currentIndex(OverviewFiles);
    rig.player->play(songUid(2), 0);
    gate.gate.open.release();
    QVERIFY(rig.waitPlaying(OverviewFiles));
    QVERIFY(log.contains(QStringLiteral("Audio Error: playing changed while loading")));
    const ThreadedAudioPlayer::Msg first = rig.slot(OverviewFiles, firstIndex);
    QCOMPARE(first.source, ALuint(0));
    QCOMPARE(first.queuedSamples[0], qint64(0));
    SongMsgUid current;
    rig.player->currentState(&current, nullptr, nullptr, nullptr, nullptr);
    QVERIFY(current == songUid(2));
    QCOMPARE(rig.slot(OverviewFiles).duration, qint64(2 * kRate));
    QCoreApplication::processEvents();
    QCOMPARE(stopped.count(), 0);
}

// Load requests for a clip that is no longer current end quietly: no `stopped` for it, and
// no lifting of the songs' ducking under the voice clip that is current now.
void PlayerTest::staleRequestsAreQuiet() {
    PlayerRig rig;
    rig.media.setVoice(FakeAudioPlayerMedia::clip(1), fixture(QStringLiteral("voice.wav")));
    rig.media.setVoice(FakeAudioPlayerMedia::clip(2), fixture(QStringLiteral("song.wav")));
    rig.media.setSong(FakeAudioPlayerMedia::song(1), fixture(QStringLiteral("song.wav")));
    QSignalSpy stopped(rig.player, qOverload<const AudioMsgUid &>(&AudioPlayer::stopped));
    rig.player->play(songUid(1), 0);
    QVERIFY(rig.waitPlaying(OverviewFiles));
    rig.player->play(voiceUid(1), 0);
    rig.player->play(voiceUid(2), 0);
    QVERIFY(rig.waitPlaying(OverviewVoiceMessages));

    rig.tick(); // the fader has taken the ducking
    LogCapture log;
    // A late preload of the first clip.
    rig.on(rig.player->loaders(), [&] { rig.player->loaders()->onLoad(voiceUid(1)); });
    QVERIFY(log.contains(QStringLiteral(
        "Audio Error: trying to load part of audio, that is not current at the moment")));
    QCoreApplication::processEvents();
    QCOMPARE(stopped.count(), 0);
    rig.clock.advance(1000);
    rig.render(kRate / 2 + 1);
    rig.tick();
    QCOMPARE(rig.gain(OverviewFiles), 0.9f * 0.05f);
    QCOMPARE(rig.state(OverviewVoiceMessages), AudioPlayerState::Playing);
}

// A voice clip lowers the songs to 5 % in 500 ms and they rise back in 500 ms after it; a
// second lowering or raising while one is under way changes nothing.
void PlayerTest::songsDuckUnderVoice() {
    PlayerRig rig;
    rig.media.setSong(FakeAudioPlayerMedia::song(1), fixture(QStringLiteral("song.wav")));
    rig.media.setVoice(FakeAudioPlayerMedia::clip(1), fixture(QStringLiteral("voice.wav")));
    rig.player->play(songUid(1), 0);
    QVERIFY(rig.waitPlaying(OverviewFiles));
    rig.tick();
    QCOMPARE(rig.gain(OverviewFiles), 0.9f);

    const uint64 start = rig.clock.monotonicMs();
    rig.player->play(voiceUid(1), 0);
    rig.tick(); // the fader has taken the ducking at `start`
    QVERIFY(rig.waitPlaying(OverviewVoiceMessages));
    auto songGainAt = [&](uint64 at) {
        rig.clock.setMs(at);
        rig.tick();
        return double(rig.gain(OverviewFiles));
    };
    QVERIFY(qAbs(songGainAt(start + 250) - 0.9 * (1 - 0.95 * 0.5)) < 1e-6);
    emit rig.player->suppressSong();
    QVERIFY(qAbs(songGainAt(start + 400) - 0.9 * (1 - 0.95 * 0.8)) < 1e-6);
    QVERIFY(qAbs(songGainAt(start + 500) - 0.045) < 1e-6);
    QCOMPARE(rig.gain(OverviewVoiceMessages), 1.f);

    // The voice clip ends: its end raises the songs again.
    const uint64 end = start + 3000;
    rig.clock.setMs(end);
    rig.render(2 * kRate + kRate / 10);
    rig.tick();
    QCOMPARE(rig.state(OverviewVoiceMessages), AudioPlayerState::StoppedAtEnd);
    rig.tick(); // the fader has taken the raising at `end`
    QVERIFY(qAbs(songGainAt(end + 250) - 0.9 * (0.05 + 0.95 * 0.5)) < 1e-6);
    emit rig.player->unsuppressSong();
    QVERIFY(qAbs(songGainAt(end + 400) - 0.9 * (0.05 + 0.95 * 0.8)) < 1e-6);
    QVERIFY(qAbs(songGainAt(end + 500) - 0.9) < 1e-6);
}

void PlayerTest::notificationDucksAll_data() {
    QTest::addColumn<bool>("voice");
    QTest::newRow("voice clip") << true;
    QTest::newRow("song") << false;
}

// Under the notification of 1282 ms all playback falls to 0.2 in 150 ms, holds, and rises
// back to full during the last 500 ms.
void PlayerTest::notificationDucksAll() {
    QFETCH(bool, voice);
    PlayerRig rig(fixture(QStringLiteral("notify.wav")));
    QCOMPARE(audioNotifyLengthMs(), uint64(1282));
    const auto type = voice ? OverviewVoiceMessages : OverviewFiles;
    const double volume = voice ? 1. : 0.9;
    rig.media.setVoice(FakeAudioPlayerMedia::clip(1), fixture(QStringLiteral("song.wav")));
    rig.media.setSong(FakeAudioPlayerMedia::song(1), fixture(QStringLiteral("song.wav")));
    if (voice) {
        rig.player->play(voiceUid(1), 0);
    } else {
        rig.player->play(songUid(1), 0);
    }
    QVERIFY(rig.waitPlaying(type));

    const uint64 start = rig.clock.monotonicMs();
    audioPlayNotify();
    const struct {
        uint64 at;
        double gain;
    } steps[] = {{0, 1.},    {75, 0.6},   {150, 0.2},     {500, 0.2}, {782, 0.2},
                 {907, 0.4}, {1032, 0.6}, {1281, 0.9984}, {1282, 1.}, {1500, 1.}};
    for (const auto &step : steps) {
        rig.clock.setMs(start + step.at);
        rig.tick();
        QVERIFY2(qAbs(rig.gain(type) - step.gain * volume) < 1e-6,
                 qPrintable(QStringLiteral("%1 ms: %2").arg(step.at).arg(rig.gain(type))));
    }
}

void PlayerTest::pauseFadesOut_data() {
    QTest::addColumn<bool>("fast");
    QTest::newRow("resumed with a fade") << false;
    QTest::newRow("resumed fast") << true;
}

// A pause fades out over 500 ms of the clip's own samples, then pauses the source; a resume
// fades in the same way, or plays at once when fast.
void PlayerTest::pauseFadesOut() {
    QFETCH(bool, fast);
    PlayerRig rig;
    const auto voice = OverviewVoiceMessages;
    rig.media.setVoice(FakeAudioPlayerMedia::clip(1), fixture(QStringLiteral("song.wav")));
    rig.player->play(voiceUid(1), 0);
    QVERIFY(rig.waitPlaying(voice));
    rig.render(kRate / 10);

    rig.player->pauseresume(voice, false);
    QCOMPARE(rig.state(voice), AudioPlayerState::Pausing);
    rig.render(kRate / 4);
    rig.tick();
    QCOMPARE(rig.gain(voice), 0.5f);
    rig.render(kRate / 4 - 1);
    rig.tick();
    QCOMPARE(rig.state(voice), AudioPlayerState::Pausing);
    rig.render(1);
    rig.tick();
    QCOMPARE(rig.state(voice), AudioPlayerState::Paused);
    QCOMPARE(rig.sourceState(voice), AL_PAUSED);
    QCOMPARE(rig.gain(voice), 1.f);
    auto offset = [&] {
        ALint result = -1;
        alGetSourcei(rig.slot(voice).source, AL_SAMPLE_OFFSET, &result);
        return result;
    };
    QCOMPARE(offset(), kRate / 10 + kRate / 2);
    rig.render(kRate / 10);
    rig.tick();
    QCOMPARE(offset(), kRate / 10 + kRate / 2);

    rig.player->pauseresume(voice, fast);
    QCOMPARE(rig.sourceState(voice), AL_PLAYING);
    if (fast) {
        QCOMPARE(rig.state(voice), AudioPlayerState::Playing);
        QCOMPARE(rig.gain(voice), 1.f);
        return;
    }
    QCOMPARE(rig.state(voice), AudioPlayerState::Resuming);
    rig.render(kRate / 4);
    rig.tick();
    QCOMPARE(rig.gain(voice), 0.5f);
    rig.render(kRate / 4);
    rig.tick();
    QCOMPARE(rig.state(voice), AudioPlayerState::Playing);
    QCOMPARE(rig.gain(voice), 1.f);
}

// A clip faded out for the next one ends in Stopped without a report; the next one fades in.
void PlayerTest::finishingStopsUnreported() {
    PlayerRig rig;
    const auto voice = OverviewVoiceMessages;
    rig.media.setVoice(FakeAudioPlayerMedia::clip(1), fixture(QStringLiteral("song.wav")));
    rig.media.setVoice(FakeAudioPlayerMedia::clip(2), fixture(QStringLiteral("voice.wav")));
    rig.player->play(voiceUid(1), 0);
    QVERIFY(rig.waitPlaying(voice));
    const int first = rig.player->currentIndex(voice);
    rig.render(kRate / 10);
    QSignalSpy stopped(rig.player, qOverload<const AudioMsgUid &>(&AudioPlayer::stopped));
    rig.player->play(voiceUid(2), 0);
    QCOMPARE(rig.state(voice, first), AudioPlayerState::Finishing);
    QVERIFY(rig.waitPlaying(voice));
    QCOMPARE(rig.state(voice), AudioPlayerState::Starting);

    rig.render(kRate / 4);
    rig.tick();
    QCOMPARE(rig.gain(voice, first), 0.5f);
    QCOMPARE(rig.gain(voice), 0.5f);
    rig.render(kRate / 4);
    rig.tick();
    QCOMPARE(rig.state(voice, first), AudioPlayerState::Stopped);
    QCOMPARE(rig.sourceState(voice, first), AL_STOPPED);
    QCOMPARE(rig.state(voice), AudioPlayerState::Playing);
    QCOMPARE(rig.gain(voice), 1.f);
    QCoreApplication::processEvents();
    QCOMPARE(stopped.count(), 0);
}

// A source that runs dry while its next batch is decoded keeps its state; the batch starts it
// again, and it goes on with the new samples.
void PlayerTest::drySourceWhileLoading() {
    ScopedDecoderGate gate;
    cSetSongVolume(1.0); // before the fader thread reads it
    PlayerRig rig;
    const QString path = fixture(QStringLiteral("song.wav"));
    rig.media.setSong(FakeAudioPlayerMedia::song(1), path);
    QSignalSpy stopped(rig.player, qOverload<const SongMsgUid &>(&AudioPlayer::stopped));
    rig.player->play(songUid(1), 0);
    QVERIFY(rig.waitPlaying(OverviewFiles));
    const qint64 batch = rig.slot(OverviewFiles).queuedSamples[0];
    gate.gate.closeAtCall = gate.gate.calls.load();

    rig.render(int(batch) - 240000 + 2400);
    rig.tick();
    QVERIFY(gate.gate.reached.tryAcquire(1, 20000));
    rig.render(240000);
    rig.tick();
    QCOMPARE(rig.sourceState(OverviewFiles), AL_STOPPED);
    QCOMPARE(rig.state(OverviewFiles), AudioPlayerState::Playing);
    QVERIFY(rig.slot(OverviewFiles).loading);

    gate.gate.open.release();
    QVERIFY(rig.waitPlaying(OverviewFiles));
    QCOMPARE(rig.slot(OverviewFiles).samplesBefore, batch);
    const Samples expected = _references.value(QFileInfo(path).fileName());
    const Samples mix = rig.render(kRate / 10 + 512);
    QCOMPARE(mixDifference(mix, expected.mid(int(batch) * 2, kRate / 10 * 2)), 0);
    rig.tick();
    QCOMPARE(rig.slot(OverviewFiles).position, batch + kRate / 10 + 512);
    QCoreApplication::processEvents();
    QCOMPARE(stopped.count(), 0);
}

// Positions are reported when they moved by 2400 samples, at most once a tick.
void PlayerTest::positionReports() {
    PlayerRig rig;
    const auto voice = OverviewVoiceMessages;
    rig.media.setVoice(FakeAudioPlayerMedia::clip(1), fixture(QStringLiteral("song.wav")));
    rig.player->play(voiceUid(1), 0);
    QVERIFY(rig.waitPlaying(voice));
    rig.tick();
    QSignalSpy updated(rig.player, qOverload<const AudioMsgUid &>(&AudioPlayer::updated));
    const struct {
        int frames;
        int reports;
        qint64 position;
    } steps[] = {{2399, 0, 0}, {1, 1, 2400}, {10000, 2, 12400}, {2399, 2, 12400}, {1, 3, 14800}};
    for (const auto &step : steps) {
        rig.render(step.frames);
        rig.tick();
        QCOMPARE(updated.count(), step.reports);
        QCOMPARE(rig.slot(voice).position, step.position);
    }
}

// Nothing plays: the device is paused 3 s after the last tick, and resumed before anything
// plays again.
void PlayerTest::devicePausesWhenIdle() {
    PlayerRig rig;
    QCOMPARE(rig.loopback.pauses, 1); // audioInit leaves it paused
    auto pauseTimer = [&] {
        QMetaObject::invokeMethod(rig.fader(), &AudioPlayerFader::onPauseTimer,
                                  Qt::BlockingQueuedConnection);
    };
    rig.media.setVoice(FakeAudioPlayerMedia::clip(1), fixture(QStringLiteral("voice.wav")));
    rig.player->play(voiceUid(1), 0);
    QVERIFY(rig.waitPlaying(OverviewVoiceMessages));
    QCOMPARE(rig.loopback.resumes, 1);
    rig.render(2 * kRate + kRate / 10);
    rig.tick();
    QCOMPARE(rig.state(OverviewVoiceMessages), AudioPlayerState::StoppedAtEnd);
    rig.tick();
    rig.clock.advance(500); // the songs' ducking has moved back: the next tick is the last
    rig.tick();
    rig.tick();
    int interval = 0;
    rig.on(rig.fader(), [&] { interval = rig.fader()->tickInterval(); });
    QCOMPARE(interval, -1);

    rig.clock.advance(2999);
    pauseTimer();
    QCOMPARE(rig.loopback.pauses, 1);
    rig.clock.advance(1);
    pauseTimer();
    QCOMPARE(rig.loopback.pauses, 2);

    audioPlayNotify();
    QCOMPARE(rig.loopback.resumes, 2);
    rig.tick();
    rig.player->play(voiceUid(1), 0);
    QVERIFY(rig.waitPlaying(OverviewVoiceMessages));
    QCOMPARE(rig.loopback.resumes, 2); // the device was not paused again in between
    // A pause asked for and then overtaken by a resume does not happen.
    rig.render(2 * kRate + kRate / 10);
    rig.tick();
    rig.tick();
    rig.clock.advance(1000);
    audioPlayNotify();
    rig.clock.advance(3000);
    pauseTimer();
    QCOMPARE(rig.loopback.pauses, 2);
}

// The user interface plays, pauses and stops at random while both worker threads decode,
// fade and report. Run under ThreadSanitizer too.
void PlayerTest::stressBothThreads() {
    PlayerRig rig;
    const QStringList files{
        fixture(QStringLiteral("voice.wav")), fixture(QStringLiteral("song.mp3")),
        fixture(QStringLiteral("voice.ogg")), fixture(QStringLiteral("seven.bin")),
        fixture(QStringLiteral("text.bin"))};
    for (int n = 0; n < 6; ++n) {
        const QString path = files[n % files.size()];
        if (n == 5) {
            rig.media.setVoice(FakeAudioPlayerMedia::clip(n), QString(),
                               TestSupport::readFileBytes(files[0]));
            rig.media.setSong(FakeAudioPlayerMedia::song(n), QString(),
                              TestSupport::readFileBytes(files[1]));
        } else {
            rig.media.setVoice(FakeAudioPlayerMedia::clip(n), path);
            rig.media.setSong(FakeAudioPlayerMedia::song(n), path);
        }
    }
    rig.media.openStartsDownload = false;

    QRandomGenerator random(116);
    const QList<int> known{1, 2, 3, 4, 8, 16, 24, 32, 40, 48, 56};
    for (int step = 0; step < 1500; ++step) {
        const auto type = random.bounded(2) ? OverviewVoiceMessages : OverviewFiles;
        const int n = random.bounded(7); // 6: a clip without data
        switch (random.bounded(8)) {
        case 0:
        case 1:
            if (type == OverviewVoiceMessages) {
                rig.player->play(voiceUid(n), random.bounded(2) ? 0 : random.bounded(40000));
            } else {
                rig.player->play(songUid(n), 0);
            }
            break;
        case 2: rig.player->pauseresume(type, random.bounded(2)); break;
        case 3: rig.player->stop(type, random.bounded(2)); break;
        case 4: rig.clock.advance(random.bounded(200)); break;
        case 5:
            if (random.bounded(20) == 0) audioPlayNotify();
            break;
        default: rig.render(random.bounded(6000)); break;
        }
        QCoreApplication::processEvents();
        AudioPlayerState state = AudioPlayerState::Stopped;
        if (type == OverviewVoiceMessages) {
            rig.player->currentState(static_cast<AudioMsgUid *>(nullptr), &state, nullptr, nullptr,
                                     nullptr);
        } else {
            rig.player->currentState(static_cast<SongMsgUid *>(nullptr), &state, nullptr, nullptr,
                                     nullptr);
        }
        QVERIFY(known.contains(int(state)));
        const int index = rig.player->currentIndex(type);
        QVERIFY(index >= 0 && index < ThreadedAudioPlayer::kSlotCount);
    }

    // Everything fades out and falls silent.
    rig.player->stop(OverviewVoiceMessages, true);
    rig.player->stop(OverviewFiles, true);
    QVERIFY(QTest::qWaitFor(
        [&] {
            rig.render(kRate / 10);
            rig.tick();
            for (const auto type : {OverviewVoiceMessages, OverviewFiles}) {
                if (!isStoppedState(rig.state(type))) return false;
                for (int i = 0; i < ThreadedAudioPlayer::kSlotCount; ++i) {
                    if (sourceStateOf(rig.slot(type, i)) == AL_PLAYING) return false;
                }
            }
            return true;
        },
        20000));
}

// OpenAL Soft's wave writer records a song with the notification over it, in real time; the
// song's band of the recording, filtered by sox, dips to about 0.2 under the chime and is
// back by the end of the notification's 1282 ms.
void PlayerTest::recordingShowsTheDip() {
    ScopedNotifySound notifySound(fixture(QStringLiteral("notify.wav")));
    TempWorkingDir work;
    // The wave writer of OpenAL Soft 1.19 cannot pause: it runs from its opening.
    WaveWriterOutput writer;
    ScopedOutput output(&writer);
    FakeAudioPlayerMedia media;
    TestSupport::ScopedAudioPlayerMedia useMedia(&media);
    audioInit();
    auto *player = qobject_cast<ThreadedAudioPlayer *>(audioPlayer());
    QVERIFY(player && audioOutputAlcDevice());
    QCOMPARE(audioNotifyLengthMs(), uint64(1282));

    media.setSong(FakeAudioPlayerMedia::song(1), fixture(QStringLiteral("low.wav")));
    auto songPosition = [&] {
        qint64 position = 0;
        player->currentState(static_cast<SongMsgUid *>(nullptr), nullptr, &position, nullptr,
                             nullptr);
        return position;
    };
    player->play(songUid(1), 0);
    QVERIFY(QTest::qWaitFor([&] { return songPosition() >= kRate / 2; }, 20000));
    audioPlayNotify();
    const qint64 notifiedAt = songPosition();
    QVERIFY(QTest::qWaitFor([&] { return songPosition() >= notifiedAt + 2 * kRate; }, 20000));
    audioFinish(); // closing the device completes the file

    auto band = [&](const QString &range) {
        return toSamples(
            AudioTools::run(QStringLiteral("sox"),
                            {fixture(QStringLiteral("recording.wav")), QStringLiteral("-t"),
                             QStringLiteral("raw"), QStringLiteral("-e"), QStringLiteral("signed"),
                             QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-"),
                             QStringLiteral("remix"), QStringLiteral("1"), QStringLiteral("sinc"),
                             range})
                .value_or(QByteArray()));
    };
    const Samples song = band(QStringLiteral("100-400"));
    const Samples chime = band(QStringLiteral("2500-3500"));
    QVERIFY(song.size() > 2 * kRate && chime.size() == song.size());
    const int window = kRate / 20;
    auto rms = [&](const Samples &samples, int from) {
        double sum = 0;
        for (int i = from; i < from + window; ++i) sum += double(samples[i]) * samples[i];
        return std::sqrt(sum / window);
    };
    int onset = -1; // the first window of the chime, 150 ms after the ducking began
    for (int at = 0; at + window <= chime.size() && onset < 0; at += window / 10) {
        if (rms(chime, at) > 1000) onset = at;
    }
    QVERIFY(onset >= kRate / 2);
    const int ducked = onset - kRate * 15 / 100;
    QVERIFY(ducked + kRate * 3 / 2 + window <= song.size());
    const double before = rms(song, ducked - kRate / 5);
    QVERIFY2(before > 3000, qPrintable(QString::number(before)));
    auto ratioAt = [&](int ms) { return rms(song, ducked + kRate * ms / 1000) / before; };
    for (const int ms : {250, 400, 550, 700}) {
        QVERIFY2(qAbs(ratioAt(ms) - 0.2) < 0.05,
                 qPrintable(QStringLiteral("%1 ms: %2").arg(ms).arg(ratioAt(ms))));
    }
    QVERIFY2(ratioAt(1032) > 0.3 && ratioAt(1032) < 0.9,
             qPrintable(QString::number(ratioAt(1032))));
    for (const int ms : {1350, 1450}) {
        QVERIFY2(qAbs(ratioAt(ms) - 1.) < 0.05,
                 qPrintable(QStringLiteral("%1 ms: %2").arg(ms).arg(ratioAt(ms))));
    }
}

QTEST_GUILESS_MAIN(PlayerTest)
#include "tst_player.moc"
