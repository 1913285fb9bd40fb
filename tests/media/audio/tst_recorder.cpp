// The voice recorder over a scripted capture device that hands out a known square wave;
// what it writes is checked by ffprobe and decoded by the ffmpeg CLI and by our own decoder.

#include "media/audio/AudioCapture.h"
#include "media/audio/FFMpegLoader.h"

#include "audiotools.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using TestSupport::LogCapture;
using TestSupport::TempWorkingDir;

namespace {

constexpr int kAmplitude = 8000;
// At 48 kHz one poll is 0.05 s. Two polls make exactly 4800 samples, so a level report that must
// cover more than 4800 needs at least three.
constexpr int kChunk = 2400; // samples ready at each poll

// What the scripted device hands out; shared by the test and the recorder's thread.
struct Script {
    QMutex mutex;
    int total = 0;         // samples captured while recording
    int tailAfterStop = 0; // samples that are still in the device when it stops
    // A negative value disables the failure.
    int errorAfter = -1;   // the device fails once this many samples were read
    // Running position in the wave. open() leaves it alone, so it counts across every device built
    // on the same script.
    int handed = 0;
    int opens = 0;
    bool stopped = false;
    bool closed = false;

    int handedOut() {
        QMutexLocker lock(&mutex);
        return handed;
    }
    bool isClosed() {
        QMutexLocker lock(&mutex);
        return closed;
    }
};

// A 480 Hz square wave: every sample has the same magnitude, so the levels are exact.
qint16 sampleAt(int index) { return qint16((index / 50) % 2 ? -kAmplitude : kAmplitude); }

class ScriptedDevice : public AudioCaptureDevice {
public:
    explicit ScriptedDevice(std::shared_ptr<Script> script) : _script(std::move(script)) {}

    QByteArray defaultName() override { return QByteArrayLiteral("scripted"); }
    bool open(const QByteArray &) override {
        QMutexLocker lock(&_script->mutex);
        _open = true;
        ++_script->opens;
        _script->closed = false;
        _script->stopped = false;
        return true;
    }
    bool isOpen() const override { return _open; }
    bool start() override { return true; }
    // The failure test comes first, so it also holds after stop(). While recording, the answer is
    // capped at one chunk and falls to 0 once the total is used up, which leaves the recording
    // running. After stop() the cap is gone and the tail is added: with 96000 handed out of 96000
    // and a tail of 20000, it returns 20000.
    int available() override {
        QMutexLocker lock(&_script->mutex);
        if (_script->errorAfter >= 0 && _script->handed >= _script->errorAfter) return -1;
        if (_script->stopped) return _script->total + _script->tailAfterStop - _script->handed;
        return qMin(kChunk, _script->total - _script->handed);
    }
    bool read(char *into, int samples) override {
        QMutexLocker lock(&_script->mutex);
        auto *out = reinterpret_cast<qint16 *>(into);
        // Indexing from the running position keeps the wave continuous across reads, however the
        // caller splits them.
        for (int i = 0; i < samples; ++i) out[i] = sampleAt(_script->handed + i);
        _script->handed += samples;
        return true;
    }
    void stop() override {
        QMutexLocker lock(&_script->mutex);
        _script->stopped = true;
    }
    void close() override {
        QMutexLocker lock(&_script->mutex);
        _open = false;
        _script->closed = true;
    }

private:
    std::shared_ptr<Script> _script;
    bool _open = false;
};

// The lambda holds its own reference to the script, so each device it makes reports into the same
// one, and the test can still inspect it after a device is gone.
AudioCaptureDeviceFactory scripted(std::shared_ptr<Script> script) {
    return [script] { return std::unique_ptr<AudioCaptureDevice>(new ScriptedDevice(script)); };
}

// Covers the half-open range [from, to). Summing in double matters: 40000 samples of 8000 squared
// add up to 2.56e12, far beyond an int. An empty range divides by 1 and gives 0.
double rms(const QVector<qint16> &samples, int from, int to) {
    double sum = 0;
    for (int i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / qMax(1, to - from));
}

// Copies the bytes as they are, so the input has to be 16-bit samples in the host's byte order. An
// odd last byte is dropped.
QVector<qint16> toSamples(const QByteArray &raw) {
    QVector<qint16> out(raw.size() / 2);
    memcpy(out.data(), raw.constData(), size_t(out.size()) * 2);
    return out;
}

struct Result {
    QByteArray data;
    // Stays -1 when no onDone arrived in time, which keeps a timeout apart from the 0 reported for
    // a recording that is too short.
    qint32 samples = -1;
    QList<QPair<qint16, qint32>> levels;
    int errors = 0;
};

// Records `script->total` samples, then stops with a result.
Result record(const std::shared_ptr<Script> &script, bool startTwice = false) {
    Result result;
    AudioCapture capture(scripted(script));
    QSignalSpy done(&capture, &AudioCapture::onDone);
    QSignalSpy updates(&capture, &AudioCapture::onUpdate);
    QSignalSpy errors(&capture, &AudioCapture::onError);
    capture.start();
    // Waits for the whole total before stopping, so that only the tail is left to be drained at
    // the stop. On a timeout the defaults go back to the caller, whose check of the sample count
    // then fails.
    if (!QTest::qWaitFor([&] { return script->handedOut() >= script->total; }, 60000))
        return result;
    capture.stop(true);
    if (!done.wait(60000)) return result;
    result.data = done.at(0).at(0).toByteArray();
    result.samples = done.at(0).at(1).value<qint32>();
    for (const QList<QVariant> &update : updates) {
        result.levels.append({update.at(0).value<qint16>(), update.at(1).value<qint32>()});
    }
    result.errors = errors.count();
    return result;
}

} // namespace

class RecorderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void shorterThanOneSecond();
    void twoSeconds();
    void samplesLeftInDeviceAtStop();
    void stopWithoutResult();
    void stopWhileIdle();
    void deviceErrorWhileRecording();

private:
    QTemporaryDir _dir;
};

void RecorderTest::initTestCase() {
    QVERIFY(_dir.isValid());
    // The spies keep signal arguments as QVariant, so the types are registered under the names
    // used in the signal before any spy is created.
    qRegisterMetaType<qint16>("qint16");
    qRegisterMetaType<qint32>("qint32");
}

void RecorderTest::shorterThanOneSecond() {
    auto script = std::make_shared<Script>();
    script->total = 43200; // 0.9 s
    const Result result = record(script);
    QCOMPARE(result.samples, 0);
    QVERIFY(result.data.isEmpty());
    QCOMPARE(result.errors, 0);
}

void RecorderTest::twoSeconds() {
    auto script = std::make_shared<Script>();
    // 96000 / 1024 is 93.75, so the encoder needs 94 frames and the expected count is 96256.
    script->total = 96000;
    const Result result = record(script);
    QCOMPARE(result.errors, 0);
    // Every captured sample is encoded, padded to whole frames of the AAC encoder.
    QCOMPARE(result.samples, (96000 + 1023) / 1024 * 1024);
    QVERIFY(!result.data.isEmpty());

    // Levels: nothing in the first 0.4 s, a ramp over the next 0.3 s, then the wave's own
    // magnitude; each report covers more than 0.1 s.
    QVERIFY(!result.levels.isEmpty());
    qint32 last = 0;
    // A report covers the samples from the previous position to its own. Only reports lying wholly
    // inside one phase are compared; one that straddles 19200 or 33600 mixes two phases and is
    // checked for length alone.
    for (const auto &level : result.levels) {
        QVERIFY2(level.second - last > 4800, qPrintable(QString::number(level.second)));
        if (level.second <= 19200) QCOMPARE(level.first, qint16(0));
        if (last >= 33600) QCOMPARE(level.first, qint16(kAmplitude));
        if (last >= 19200 && level.second <= 33600) {
            QVERIFY(level.first > 0 && level.first < kAmplitude);
        }
        last = level.second;
    }
    // Samples too few to fill a report at the end go unreported, so the last position may trail
    // the total by up to three chunks, 7200 samples.
    QVERIFY(last >= 96000 - kChunk * 3);

    const QString path = _dir.filePath(QStringLiteral("voice.mp4"));
    QVERIFY(TestSupport::writeFileBytes(path, result.data));
    const auto probe = AudioTools::run(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
         QStringLiteral("format=format_name:stream=codec_name,channels,sample_rate,duration"),
         QStringLiteral("-of"), QStringLiteral("default=nw=1"), path});
    QVERIFY(probe);
    const QString info = QString::fromUtf8(*probe);
    // A single codec line means the file holds one stream and nothing besides the audio.
    QVERIFY2(info.count(QStringLiteral("codec_name=")) == 1, qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("codec_name=aac")), qPrintable(info));
    QVERIFY(info.contains(QStringLiteral("channels=1")));
    QVERIFY(info.contains(QStringLiteral("sample_rate=48000")));
    QVERIFY(info.contains(QStringLiteral("format_name=mov,mp4")));
    const QRegularExpression durationLine(QStringLiteral("duration=([0-9.]+)"));
    const auto match = durationLine.match(info);
    QVERIFY(match.hasMatch());
    // 96256 samples last about 2.0053 s. The tolerance is 48 samples, so a duration that is off by
    // even one frame, about 0.021 s, fails.
    QVERIFY2(qAbs(match.captured(1).toDouble() - result.samples / 48000.0) < 0.001,
             qPrintable(info));

    // The CLI decodes the shapes: silence, fade-in, the wave, fade-out to silence.
    const QVector<qint16> pcm = toSamples(AudioTools::decodeRaw(path, QStringLiteral("s16le")));
    QCOMPARE(pcm.size(), result.samples);
    // This range lies after the fade-in ends at 33600 and before the fade-out starts at 81600. AAC
    // is lossy, so the level only has to reach 80% of the amplitude.
    const double full = rms(pcm, 40000, 80000);
    QVERIFY2(full > kAmplitude * 0.8, qPrintable(QString::number(full)));
    // Stops two frames short of the fade-in, because the codec's overlapping windows can spread
    // the first loud samples backwards.
    QVERIFY2(rms(pcm, 0, 19200 - 2048) < full * 0.01,
             qPrintable(QString::number(rms(pcm, 0, 17000))));
    // Three slices of 0.1 s each must grow in loudness, which shows a gradual ramp rather than a
    // jump.
    const double in1 = rms(pcm, 19200, 24000), in2 = rms(pcm, 24000, 28800),
                 in3 = rms(pcm, 28800, 33600);
    QVERIFY2(in1 < in2 && in2 < in3 && in3 < full,
             qPrintable(QStringLiteral("%1 %2 %3").arg(in1).arg(in2).arg(in3)));
    const double out1 = rms(pcm, 81600, 86400), out2 = rms(pcm, 86400, 91200),
                 out3 = rms(pcm, 91200, 96000);
    QVERIFY2(out1 > out2 && out2 > out3 && out1 < full,
             qPrintable(QStringLiteral("%1 %2 %3").arg(out1).arg(out2).arg(out3)));
    // Takes the last 500 captured samples, where the fade-out is nearly done, plus the 256 samples
    // of frame padding.
    QVERIFY2(rms(pcm, 95500, pcm.size()) < full * 0.05,
             qPrintable(QString::number(rms(pcm, 95500, pcm.size()))));

    // Our own decoder reads the same bytes back from memory.
    FFMpegLoader loader(QString(), result.data);
    QVERIFY(loader.open(0));
    QCOMPARE(loader.frequency(), 48000);
    QByteArray ours;
    qint64 samples = 0;
    // The count is never reset here, so it is the sum over all calls. Any negative return ends the
    // loop, and the comparison below is what shows that the whole recording was read.
    while (loader.readMore(ours, samples) >= 0) {}
    QCOMPARE(samples, qint64(result.samples));
}

// Also: a second start while recording is ignored, the running recording goes on.
void RecorderTest::samplesLeftInDeviceAtStop() {
    auto script = std::make_shared<Script>();
    script->total = 96000;
    // These samples become available only after stop() on the device, so reaching 116000 proves
    // that the recorder drains it before finishing. 116000 / 1024 is about 113.3, which rounds up
    // to 114 frames or 116736 samples.
    script->tailAfterStop = 20000;
    const Result result = record(script, true);
    QCOMPARE(result.errors, 0);
    QCOMPARE(script->opens, 1);
    QCOMPARE(result.samples, (116000 + 1023) / 1024 * 1024);
    QCOMPARE(script->handedOut(), 116000);
}

void RecorderTest::stopWithoutResult() {
    TempWorkingDir work;
    LogCapture log;
    auto script = std::make_shared<Script>();
    script->total = 96000;
    AudioCapture capture(scripted(script));
    QSignalSpy done(&capture, &AudioCapture::onDone);
    capture.start();
    // Half of the total is enough: the stop lands in the middle of a recording that already has
    // audio to discard.
    QVERIFY(QTest::qWaitFor([&] { return script->handedOut() >= 48000; }, 60000));
    capture.stop(false);
    QTRY_VERIFY_WITH_TIMEOUT(
        log.contains(QStringLiteral("Audio Capture: stopping (need result: 0)")), 60000);
    // The device is closed on the capture thread after that line is written.
    QTRY_VERIFY_WITH_TIMEOUT(script->isClosed(), 60000);
    // Keeps the event loop running a little longer, so that a late onDone would still be delivered
    // and counted.
    QTest::qWait(100);
    QCOMPARE(done.count(), 0);
}

void RecorderTest::stopWhileIdle() {
    TempWorkingDir work;
    LogCapture log;
    auto script = std::make_shared<Script>();
    AudioCapture capture(scripted(script));
    QSignalSpy done(&capture, &AudioCapture::onDone);
    QSignalSpy errors(&capture, &AudioCapture::onError);
    capture.stop(true);
    // No event marks the end of a stop that does nothing, so a fixed wait gives unwanted signals
    // time to show up.
    QTest::qWait(200);
    QCOMPARE(done.count(), 0);
    QCOMPARE(errors.count(), 0);
    QVERIFY(!log.contains(QStringLiteral("Audio Capture: stopping")));
}

void RecorderTest::deviceErrorWhileRecording() {
    auto script = std::make_shared<Script>();
    script->total = 96000;
    // Twenty chunks of 2400 succeed, then the next call to available() returns -1.
    script->errorAfter = 48000;
    AudioCapture capture(scripted(script));
    QSignalSpy done(&capture, &AudioCapture::onDone);
    QSignalSpy errors(&capture, &AudioCapture::onError);
    capture.start();
    QVERIFY(errors.wait(60000));
    // Waiting for the close makes sure the capture thread has dealt with the failure before stop()
    // is called, so the stop meets an ended recording. It must then add neither a result nor a
    // second error.
    QTRY_VERIFY_WITH_TIMEOUT(script->isClosed(), 60000);
    capture.stop(true); // the recording has already ended
    QTest::qWait(200);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(done.count(), 0);
}

QTEST_GUILESS_MAIN(RecorderTest)
#include "tst_recorder.moc"
