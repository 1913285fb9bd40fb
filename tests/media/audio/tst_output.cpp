// The audio set-up: opening and closing the output, the availability flags, the notification
// sound through a loopback device and through OpenAL Soft's wave writer, the error checks, and
// where FFmpeg's own messages go.

#include "media/audio/AudioCapture.h"
#include "media/audio/audio.h"

#include "audiotestdoubles.h"
#include "audiotools.h"
#include "core/settings.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeClock.h"

#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <unistd.h>

using namespace AudioDoubles;
using TestSupport::LogCapture;
using TestSupport::TempWorkingDir;

namespace {

// A WAVE file the reader refuses: its fmt chunk is 17 bytes long.
QByteArray refusedWave() {
    QFile shipped(QStringLiteral(":/gui/art/newmsg.wav"));
    if (!shipped.open(QIODevice::ReadOnly)) return QByteArray();
    QByteArray file = shipped.readAll();
    file[16] = char(17);
    return file;
}

int countLines(const QStringList &lines, const QString &needle) {
    int count = 0;
    for (const QString &line : lines) count += line.contains(needle) ? 1 : 0;
    return count;
}

class WaveWriterOutput : public AudioOutputDevice {
public:
    void pause(ALCdevice *) override {}
    void resume(ALCdevice *) override {}
};

// What the process writes to standard error while it lives (into a file of the folder).
class StderrCapture {
public:
    explicit StderrCapture(const QString &path) : _path(path) {
        std::fflush(stderr);
        _saved = dup(STDERR_FILENO);
        FILE *file = std::fopen(QFile::encodeName(path).constData(), "w");
        if (file) {
            dup2(fileno(file), STDERR_FILENO);
            std::fclose(file);
        }
    }
    ~StderrCapture() { restore(); }
    QByteArray take() {
        restore();
        QFile file(_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    }

private:
    void restore() {
        if (_saved < 0) return;
        std::fflush(stderr);
        dup2(_saved, STDERR_FILENO);
        close(_saved);
        _saved = -1;
    }
    QString _path;
    int _saved = -1;
};

class ScopedSoundPath {
public:
    explicit ScopedSoundPath(const QString &path) : _before(setAudioNotifySoundPath(path)) {}
    ~ScopedSoundPath() { setAudioNotifySoundPath(_before); }

private:
    QString _before;
};

} // namespace

class OutputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void setUp_data();
    void setUp();
    void secondInitStopsAtOpenDevice();
    void notifyBeforeInitAndAfterFinish();
    void notifyThroughLoopback();
    void errorChecksLogCodeAndText();
    void captureProbeWithoutDevice();
    void notifyThroughWaveWriter();
    void ffmpegMessagesGoToTheLog();

private:
    QTemporaryDir _dir;
    QString _wavePath;
};

void OutputTest::initTestCase() {
    QVERIFY(_dir.isValid());
    // OpenAL Soft reads its configuration once, at the first call: the default device of this
    // process is the wave writer, recording into a file of the test.
    _wavePath = _dir.filePath(QStringLiteral("out.wav"));
    const QString config = _dir.filePath(QStringLiteral("alsoft.conf"));
    QVERIFY(TestSupport::writeFileBytes(
        config,
        "[general]\ndrivers=wave\ndither=false\n[wave]\nfile=" + _wavePath.toUtf8() + "\n"));
    qputenv("ALSOFT_CONF", config.toUtf8());
    qputenv("ALSOFT_DRIVERS", "wave");
}

void OutputTest::cleanup() {
    audioFinish();
    cSetHasAudioPlayer(true);
    cSetHasAudioCapture(true);
}

void OutputTest::setUp_data() {
    QTest::addColumn<bool>("hasDevice");
    QTest::addColumn<QString>("sound"); // "shipped", "refused", "missing"
    QTest::addColumn<bool>("deviceOpen");
    QTest::addColumn<bool>("objects");
    QTest::addColumn<bool>("playerFlag");
    QTest::addColumn<int>("noDeviceLines");

    QTest::newRow("shipped sound") << true << "shipped" << true << true << true << 0;
    QTest::newRow("refused WAVE") << true << "refused" << false << false << false << 0;
    QTest::newRow("missing resource") << true << "missing" << false << false << false << 0;
    QTest::newRow("no output device") << false << "shipped" << false << true << false << 1;
}

void OutputTest::setUp() {
    QFETCH(bool, hasDevice);
    QFETCH(QString, sound);
    QFETCH(bool, deviceOpen);
    QFETCH(bool, objects);
    QFETCH(bool, playerFlag);
    QFETCH(int, noDeviceLines);

    TempWorkingDir work;
    LoopbackOutput loopback;
    NoOutput none;
    ScopedOutput output(hasDevice ? static_cast<AudioOutputDevice *>(&loopback) : &none);
    ScopedPlayerDoubles players;
    QString path = QStringLiteral(":/gui/art/newmsg.wav");
    if (sound == QLatin1String("refused")) {
        path = work.path() + QStringLiteral("refused.wav");
        QVERIFY(TestSupport::writeFileBytes(path, refusedWave()));
    } else if (sound == QLatin1String("missing")) {
        path = work.path() + QStringLiteral("missing.wav");
    }
    ScopedSoundPath soundPath(path);

    TestSupport::FakeClock clock;
    TestSupport::ScopedClock useClock(&clock);
    LogCapture log;
    audioInit();
    QCOMPARE(audioOutputAlcDevice() != nullptr, deviceOpen);
    QCOMPARE(audioPlayer() != nullptr, objects);
    QCOMPARE(audioCapture() != nullptr, objects);
    QCOMPARE(cHasAudioPlayer(), playerFlag);
    QCOMPARE(countLines(log.lines(),
                        QStringLiteral(" W   Audio Error: default sound device not present.")),
             noDeviceLines);
    if (!objects) QVERIFY(!cHasAudioCapture());
    if (deviceOpen) {
        QCOMPARE(audioNotifyLengthMs(), quint64(450));
        QVERIFY(audioNotifySource() != 0);
        QCOMPARE(loopback.pauses, 1);
        QCOMPARE(countLines(log.lines(), QStringLiteral(" I   Audio init time: 0 (")), 1);
    }
    // A refused sound is not logged: only the checks of the library write lines.
    if (sound != QLatin1String("shipped")) QVERIFY(!log.contains(QStringLiteral("Audio Error")));

    audioFinish();
    QVERIFY(!audioOutputAlcDevice());
    QVERIFY(!audioPlayer());
    QVERIFY(!audioCapture());
    QVERIFY(!cHasAudioPlayer());
    QVERIFY(!cHasAudioCapture());
}

void OutputTest::secondInitStopsAtOpenDevice() {
    TempWorkingDir work;
    LoopbackOutput loopback;
    ScopedOutput output(&loopback);
    ScopedPlayerDoubles players;

    audioInit();
    ALCdevice *device = audioOutputAlcDevice();
    AudioPlayer *player = audioPlayer();
    QVERIFY(device && player);
    LogCapture log;
    audioInit();
    QCOMPARE(audioOutputAlcDevice(), device);
    QCOMPARE(audioPlayer(), player);
    QCOMPARE(players.record.created, 1);
    QCOMPARE(loopback.pauses, 1);
    QVERIFY(!log.contains(QStringLiteral("Audio init time")));
}

void OutputTest::notifyBeforeInitAndAfterFinish() {
    LoopbackOutput loopback;
    ScopedOutput output(&loopback);
    ScopedPlayerDoubles players;

    audioPlayNotify();
    QCOMPARE(players.record.created, 0);
    QCOMPARE(loopback.resumes, 0);

    audioInit();
    audioFinish();
    audioPlayNotify();
    QCOMPARE(players.record.resumed, 0);
    QCOMPARE(players.record.suppressAll, 0);
    QCOMPARE(loopback.resumes, 0);
}

// The mix is rendered by hand, so the lead-in is exact: 150 ms of silence, then the sound.
void OutputTest::notifyThroughLoopback() {
    LoopbackOutput loopback;
    ScopedOutput output(&loopback);
    ScopedPlayerDoubles players;
    audioInit();
    QVERIFY(cHasAudioPlayer());

    QVERIFY(loopback.render(1000) == QVector<qint16>(2000, 0)); // nothing plays yet
    audioPlayNotify();
    QCOMPARE(players.record.resumed, 1);
    QCOMPARE(loopback.resumes, 1);
    QCOMPARE(players.record.suppressAll, 1);
    QCOMPARE(players.record.faderOnTimer, 1);

    const int leadIn = kLoopbackRate * 15 / 100;
    const QVector<qint16> mix = loopback.render(leadIn + kLoopbackRate / 2);
    QVERIFY(mix.mid(0, leadIn * 2) == QVector<qint16>(leadIn * 2, 0));
    // The chime starts with a short attack: it is audible within its first 5 ms.
    const QVector<qint16> start = mix.mid(leadIn * 2, kLoopbackRate / 200 * 2);
    QVERIFY(std::any_of(start.begin(), start.end(), [](qint16 s) { return s != 0; }));
    ALint state = 0;
    alGetSourcei(audioNotifySource(), AL_SOURCE_STATE, &state);
    QCOMPARE(state, AL_STOPPED); // 150 ms + 450 ms have been rendered
}

void OutputTest::errorChecksLogCodeAndText() {
    TempWorkingDir work;
    LoopbackOutput loopback;
    ScopedOutput output(&loopback);
    audioInit();
    QVERIFY(audioOutputAlcDevice());

    LogCapture log;
    QVERIFY(_checkALError());
    QVERIFY(_checkALCError());
    alSourcei(0xDEAD, AL_LOOPING, AL_FALSE);
    QVERIFY(!_checkALError());
    QVERIFY(_checkALError()); // reading the error cleared it
    ALCint value = 0;
    alcGetIntegerv(audioOutputAlcDevice(), 0x7FFF, 1, &value);
    QVERIFY(!_checkALCError());
    alcCaptureStart(nullptr);
    QVERIFY(!_checkCaptureError(nullptr));

    const QString text = log.text();
    QVERIFY2(text.contains(QStringLiteral(" W   Audio Error: (al) %1, %2")
                               .arg(AL_INVALID_NAME)
                               .arg(QString::fromUtf8(alGetString(AL_INVALID_NAME)))),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral(" W   Audio Error: (alc) %1, %2")
                              .arg(ALC_INVALID_ENUM)
                              .arg(QString::fromUtf8(alcGetString(nullptr, ALC_INVALID_ENUM)))));
    QVERIFY(text.contains(QStringLiteral(" W   Audio Error: (capture) %1, %2")
                              .arg(ALC_INVALID_DEVICE)
                              .arg(QString::fromUtf8(alcGetString(nullptr, ALC_INVALID_DEVICE)))));
}

// The wave writer records but offers no capture device.
void OutputTest::captureProbeWithoutDevice() {
    TempWorkingDir work;
    AudioCapture capture;
    QVERIFY(!capture.check());

    LogCapture log;
    QSignalSpy errors(&capture, &AudioCapture::onError);
    capture.start();
    QVERIFY(errors.wait());
    QVERIFY(log.contains(QStringLiteral(" W   Audio Error: capture device not present!")));
    QTest::qWait(100);
    QCOMPARE(errors.count(), 1);
}

// OpenAL Soft's own wave writer is the default device: what it wrote is read back by sox.
void OutputTest::notifyThroughWaveWriter() {
    // OpenAL Soft 1.19's wave writer cannot pause: after a pause it writes its samples over
    // its own header. Here the device runs from its opening, so the file starts with silence.
    WaveWriterOutput writer;
    ScopedOutput output(&writer);
    ScopedPlayerDoubles players;
    audioInit();
    QVERIFY(audioOutputAlcDevice());
    QVERIFY(cHasAudioPlayer());
    audioPlayNotify();
    QTRY_VERIFY_WITH_TIMEOUT(
        [] {
            ALint state = 0;
            alGetSourcei(audioNotifySource(), AL_SOURCE_STATE, &state);
            return state == AL_STOPPED;
        }(),
        20000);
    audioFinish(); // closing the device completes the file

    const auto raw = AudioTools::run(
        QStringLiteral("sox"),
        {QStringLiteral("-D"), _wavePath, QStringLiteral("-t"), QStringLiteral("raw"),
         QStringLiteral("-e"), QStringLiteral("signed"), QStringLiteral("-b"), QStringLiteral("16"),
         QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-r"), QStringLiteral("44100"),
         QStringLiteral("-")});
    QVERIFY(raw);
    const auto *samples = reinterpret_cast<const qint16 *>(raw->constData());
    const int count = raw->size() / 2;
    int first = -1;
    for (int i = 0; i < count && first < 0; ++i) {
        if (qAbs(samples[i]) > 1) first = i;
    }
    QVERIFY2(first >= 0, "the tone was not recorded");
    // The device was resumed just before the sound started, so at least the lead-in is silent.
    QVERIFY2(first / 2 >= 44100 * 15 / 100, qPrintable(QString::number(first / 2)));
    int loud = 0;
    for (int i = first; i < count; ++i) loud += qAbs(samples[i]) > 1000 ? 1 : 0;
    QVERIFY(loud > 44100 / 10);
}

// FFmpeg's errors and warnings reach the debug log at their levels; its debug chatter (some
// 65 lines for every chime) reaches nothing, and standard error gets none of it.
void OutputTest::ffmpegMessagesGoToTheLog() {
    TempWorkingDir work;
    LoopbackOutput loopback;
    ScopedOutput output(&loopback);
    ScopedPlayerDoubles players;
    audioInit();
    LogCapture log;
    QByteArray written;
    {
        StderrCapture err(work.path() + QStringLiteral("stderr.txt"));
        av_log(nullptr, AV_LOG_DEBUG, "chatter %d\n", 1);
        av_log(nullptr, AV_LOG_VERBOSE, "more chatter\n");
        av_log(nullptr, AV_LOG_WARNING, "careful %d\n", 2);
        av_log(nullptr, AV_LOG_ERROR, "broken %s\n", "header");
        written = err.take();
    }
    audioFinish();
    QVERIFY2(written.isEmpty(), written.constData());
    const QStringList lines = log.lines();
    QCOMPARE(countLines(lines, QStringLiteral("chatter")), 0);
    QStringList ffmpeg;
    for (const QString &line : lines)
        if (line.contains(QStringLiteral("[FFmpeg]"))) ffmpeg << line;
    QCOMPARE(ffmpeg.size(), 2);
    QVERIFY2(ffmpeg[0].contains(QStringLiteral(" W ")) && ffmpeg[0].contains("careful 2"),
             qPrintable(ffmpeg[0]));
    QVERIFY2(ffmpeg[1].contains(QStringLiteral(" E ")) && ffmpeg[1].contains("broken header"),
             qPrintable(ffmpeg[1]));
}

QTEST_GUILESS_MAIN(OutputTest)
#include "tst_output.moc"
