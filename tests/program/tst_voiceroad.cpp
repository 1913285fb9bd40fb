// A voice message's whole road on real sound devices, as the program composes it: a private
// PulseAudio server with a null sink stands in for the speaker, and the sink's monitor for
// the microphone (OpenAL Soft's own PulseAudio backend reaches both as its defaults). A tone
// plays into the sink while the composer's recorder (the program's composer host over the
// process-wide recorder) records; the recording, stored as a downloaded voice file, plays
// through the program's records side, and the monitor hears it. Skipped where PulseAudio or
// its tools are missing, or where the server gives no devices.

#include "app/AudioPlayerRecords.h"
#include "app/structs.h"
#include "core/settings.h"
#include "media/audio/AudioCaptureDevice.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/AudioPlayerMedia.h"
#include "media/audio/audio.h"
#include "program/ContentComposerHost.h"
#include "servers/OwnedProcess.h"
#include "storage/localdb.h"
#include "storage/localstorage.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/ScopedInstall.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using TestSupport::TempWorkingDir;

namespace {

using ScopedPlayerMedia = TestSupport::ScopedInstall<AudioPlayerMedia, &setAudioPlayerMedia>;

// The loudest tenth of a second (mean amplitude) that the capture device hears over `ms`
// milliseconds; -1 when the device fails.
int heard(AudioCaptureDevice &device, int ms) {
    constexpr int kWindow = AudioCaptureDevice::kRate / 10;
    QByteArray samples;
    const int wanted = AudioCaptureDevice::kRate * ms / 1000;
    for (int round = 0; round < ms / 20 + 100 && samples.size() / 2 < wanted; ++round) {
        QTest::qWait(20);
        const int ready = device.available();
        if (ready <= 0) continue;
        QByteArray chunk(ready * 2, '\0');
        if (!device.read(chunk.data(), ready)) return -1;
        samples += chunk;
    }
    const auto *s = reinterpret_cast<const qint16 *>(samples.constData());
    int loudest = 0;
    for (int from = 0; from + kWindow <= samples.size() / 2; from += kWindow) {
        qint64 sum = 0;
        for (int i = from; i < from + kWindow; ++i) sum += qAbs(int(s[i]));
        loudest = qMax(loudest, int(sum / kWindow));
    }
    return loudest;
}

} // namespace

class TestVoiceRoad : public QObject {
    Q_OBJECT

    QTemporaryDir _pulseDir;
    TestServers::OwnedProcess _pulse;
    QString _tone;
    std::unique_ptr<TempWorkingDir> _dir;
    bool _db = false;

    bool pactl(const QStringList &arguments) {
        QProcess p;
        p.start(QStringLiteral("pactl"), arguments);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }

private slots:
    void initTestCase() {
        for (const char *tool : {"pulseaudio", "pactl", "paplay", "sox"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is missing").arg(tool)));
        }
        // Before OpenAL Soft looks for its backends: the private server only.
        const QString socket = _pulseDir.path() + QStringLiteral("/native");
        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
        qputenv("ALSOFT_DRIVERS", "pulse");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), _pulseDir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), _pulseDir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), _pulseDir.path());
        _pulse.setProcessEnvironment(env);
        _pulse.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _pulse.start(QStringLiteral("pulseaudio"),
                     {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
                      "--use-pid-file=no", "--log-target=stderr", "--log-level=error", "-L",
                      "module-native-protocol-unix socket=" + socket + " auth-anonymous=1", "-L",
                      "module-null-sink sink_name=speaker"});
        if (!_pulse.waitForStarted(10000)) QSKIP("pulseaudio does not start");
        bool up = false;
        for (int i = 0; i < 100 && !up; ++i) {
            up = pactl({"info"});
            if (!up) QTest::qWait(100);
        }
        if (!up) QSKIP("the PulseAudio server does not answer");
        QVERIFY(pactl({"set-default-sink", "speaker"}));
        QVERIFY(pactl({"set-default-source", "speaker.monitor"}));

        _tone = _pulseDir.path() + QStringLiteral("/tone.wav");
        QCOMPARE(
            QProcess::execute(QStringLiteral("sox"), {"-n", "-r", "48000", "-c", "1", _tone,
                                                      "synth", "20", "sine", "440", "vol", "0.5"}),
            0);

        _dir = std::make_unique<TempWorkingDir>();
        QVERIFY(Local::DB::initDB(QStringLiteral("u1"), QByteArray(32, 'k')));
        _db = true;
        audioInit();
        if (!audioPlayer() || !cHasAudioPlayer() || !cHasAudioCapture()) {
            audioFinish();
            QSKIP("OpenAL Soft finds no PulseAudio devices");
        }
    }
    void cleanupTestCase() {
        audioFinish();
        if (_db) Local::DB::closeDB();
        _dir.reset();
        if (_pulse.state() != QProcess::NotRunning) {
            _pulse.terminate();
            if (!_pulse.waitForFinished(10000)) _pulse.kill();
            _pulse.waitForFinished(10000);
        }
    }

    void recordedVoicePlaysOnTheOutput() {
        App::AudioPlayerRecords records;
        ScopedPlayerMedia useRecords(&records);
        ContentComposerHost host;
        ComposerRecorder *recorder = host.recorder();
        QSignalSpy done(recorder, &ComposerRecorder::onDone);
        QSignalSpy errors(recorder, &ComposerRecorder::onError);
        TestSupport::LogCapture log;

        QSignalSpy updates(recorder, &ComposerRecorder::onUpdate);
        // Two seconds and more of the tone, as the microphone hears it (a monitor starts to
        // deliver only after a while).
        QProcess speaker;
        speaker.start(QStringLiteral("paplay"), {_tone});
        QVERIFY(speaker.waitForStarted(10000));
        recorder->start();
        const auto recorded = [&updates] {
            return updates.isEmpty() ? 0 : updates.back().at(1).value<qint32>();
        };
        QTRY_VERIFY_WITH_TIMEOUT(recorded() > 2 * AudioCaptureDevice::kRate, 30000);
        recorder->stop(true);
        QVERIFY(done.wait(30000));
        QCOMPARE(errors.count(), 0);
        const QByteArray voice = done.at(0).at(0).toByteArray();
        const qint32 samples = done.at(0).at(1).value<qint32>();
        QVERIFY2(samples >= AudioCaptureDevice::kRate, qPrintable(log.text().right(3000)));
        QCOMPARE(voice.mid(4, 4), QByteArray("ftyp")); // an MP4 file
        speaker.kill();
        QVERIFY(speaker.waitForFinished(30000));

        // The monitor is quiet now; the clip, stored as a downloaded voice file, sounds.
        std::unique_ptr<AudioCaptureDevice> monitor = openAlCaptureDevice();
        QVERIFY(monitor->open(monitor->defaultName()));
        QVERIFY(monitor->start());
        // What the sink still held of the tone drains first.
        int quiet = heard(*monitor, 500);
        for (int tries = 0; tries < 20 && quiet >= 50; ++tries) quiet = heard(*monitor, 500);
        QVERIFY2(quiet >= 0 && quiet < 50, qPrintable(QString::number(quiet)));

        const QString path = _dir->path() + QStringLiteral("92eb5ffee6ae2fec3ad71c777531578f");
        QVERIFY(TestSupport::writeFileBytes(path, voice));
        Local::writeFileLocation(QStringLiteral("voice-1"), FileLocation(StorageFileUnknown, path));
        AudioData clip(QStringLiteral("voice-1"), QStringLiteral("key"), 1000,
                       quint64(voice.size()), false, QString(), samples / 48000,
                       QStringLiteral("audio/aac"));
        audioPlayer()->play(AudioMsgUid(&clip, clip.id), 0);
        const int loud = heard(*monitor, 3000);
        monitor->stop();
        monitor->close();
        QVERIFY2(loud > 500, qPrintable(QString::number(loud)));
        audioPlayer()->stop(OverviewVoiceMessages, false);
        QTest::qWait(500);
    }
};

QTEST_MAIN(TestVoiceRoad)
#include "tst_voiceroad.moc"
