// The FFmpeg decoder against the ffmpeg command line: every fixture and every reference is
// made by the CLI at test time.

#include "media/audio/FFMpegLoader.h"

#include "audiotools.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"

extern "C" {
#include <libavformat/avio.h>
}

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::LogCapture;
using TestSupport::TempWorkingDir;

namespace {

// Carries one whole decoding run from decodeAll to a test. When the open fails, `opened` stays
// false, `pcm` stays empty and `samples` stays 0. `samples` counts frames, one for all channels
// together, so output() multiplies it by the bytes of a frame to get the size of `pcm`.
struct Decoded {
    bool opened = false;
    QByteArray pcm;
    qint64 samples = 0;
    int zeros = 0; // readMore results of 0 (packets skipped as invalid)
};

// Opens the loader at `position`, counted in frames, and lets each readMore add its sound and its
// count to the same result. A negative answer ends the run whether the sound is over or the
// decoder failed, so a test that must tell the two apart looks at the log, as endIsSilent does.
Decoded decodeAll(FFMpegLoader &loader, qint64 position = 0) {
    Decoded result;
    result.opened = loader.open(position);
    if (!result.opened) return result;
    // The bound keeps a loader that never reports an end from hanging the test run.
    for (int guard = 0; guard < 1000000; ++guard) {
        const int res = loader.readMore(result.pcm, result.samples);
        if (res < 0) break;
        // Zero is not the end: this packet gave no sound, and the next one may.
        if (res == 0) ++result.zeros;
    }
    return result;
}

// Largest difference between two buffers of signed 16-bit samples, over the shorter one.
int maxDifference(const QByteArray &a, const QByteArray &b) {
    // The reference is little-endian ("s16le"), so reading it in place as qint16 gives the right
    // values on a little-endian host.
    const auto *x = reinterpret_cast<const qint16 *>(a.constData());
    const auto *y = reinterpret_cast<const qint16 *>(b.constData());
    int worst = 0;
    // The subtraction is done in int, so even 32767 against -32768 gives 65535 without overflow.
    // Two empty buffers differ by 0, and a missing tail goes unnoticed: compare the lengths first,
    // as output() does.
    for (int i = 0; i < qMin(a.size(), b.size()) / 2; ++i) worst = qMax(worst, qAbs(x[i] - y[i]));
    return worst;
}

} // namespace

// Qt Test calls initTestCase first and feeds output and seekCallbacks from the `_data` slot of the
// same name. The tests share their fixtures through `_dir`, so a file made by one may be reused by
// a later one.
class DecoderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void output_data();
    void output();
    void memoryEqualsFile();
    void openAtPosition();
    void seekCallbacks_data();
    void seekCallbacks();
    void missingFile();
    void endIsSilent();
    void damagedMp3FrameDoesNotStop();
    void truncatedAndGarbled();

private:
    QString make(const QString &name, const QStringList &arguments);

    // Deletes the folder with all its fixtures when the test object goes.
    QTemporaryDir _dir;
};

// Makes a fixture once and afterwards finds it by its name alone: the arguments of a later call
// with the same name are not looked at, so a different sound needs a different name. An empty
// string means that ffmpeg failed.
QString DecoderTest::make(const QString &name, const QStringList &arguments) {
    const QString path = _dir.filePath(name);
    if (!QFile::exists(path)) {
        // "-f lavfi -i" goes in front, so the first of `arguments` must be the lavfi source and
        // the rest are options of the output file.
        const bool made = AudioTools::ffmpeg(
            QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i")} +
            arguments + QStringList{path});
        if (!made) return QString();
    }
    return path;
}

// A failure here makes Qt Test skip all the tests, which could not store a fixture anyway.
void DecoderTest::initTestCase() { QVERIFY(_dir.isValid()); }

// The rows cover both outcomes: 8 and 16-bit interleaved sound at 44.1k or 48k keeps its layout
// (0x1100 u8 mono, 0x1101 s16 mono, 0x1102 u8 stereo, 0x1103 s16 stereo), and the other inputs are
// expected as 0x1103.
void DecoderTest::output_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("make"); // ffmpeg arguments after the lavfi source
    QTest::addColumn<QString>("source");   // the lavfi source
    QTest::addColumn<int>("alFormat");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("rawFormat");     // the CLI's reference format
    QTest::addColumn<QStringList>("reference"); // the CLI's conversion options
    QTest::addColumn<qint64>("duration");       // -1: not checked
    QTest::addColumn<int>("tolerance");         // 0: the bytes are equal

    const QString tone44 = QStringLiteral("sine=frequency=440:sample_rate=44100:duration=1");
    const QString tone48 = QStringLiteral("sine=frequency=440:sample_rate=48000:duration=1");
    const QString tone16 = QStringLiteral("sine=frequency=440:sample_rate=16000:duration=1");
    // For rates that the loader does not keep: the CLI has to resample to 48000 Hz too, or the
    // lengths could not match.
    const QStringList stereo{QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"),
                             QStringLiteral("48000")};
    // Splits at each space, so "-ac 2" becomes two arguments and no single argument may hold a
    // space.
    auto args = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };

    QTest::newRow("s16 mono 44.1k")
        << "s16m.wav" << args("-ac 1 -c:a pcm_s16le") << tone44 << 0x1101 << 44100 << "s16le"
        << QStringList() << qint64(44100) << 0;
    QTest::newRow("s16 stereo 48k")
        << "s16s.wav" << args("-ac 2 -c:a pcm_s16le") << tone48 << 0x1103 << 48000 << "s16le"
        << QStringList() << qint64(48000) << 0;
    QTest::newRow("u8 mono") << "u8m.wav" << args("-ac 1 -c:a pcm_u8") << tone48 << 0x1100 << 48000
                             << "u8" << QStringList() << qint64(48000) << 0;
    QTest::newRow("u8 stereo") << "u8s.wav" << args("-ac 2 -c:a pcm_u8") << tone44 << 0x1102
                               << 44100 << "u8" << QStringList() << qint64(44100) << 0;
    // ALAC is lossless and only needs interleaving here, so the bytes must still be equal.
    QTest::newRow("planar s16 stereo 44.1k")
        << "alac.m4a" << args("-ac 2 -c:a alac") << tone44 << 0x1103 << 44100 << "s16le"
        << args("-ac 2") << qint64(44100) << 0;
    // Going from float to 16 bits involves rounding, hence the tolerance of one step.
    QTest::newRow("float stereo 48k")
        << "f32.wav" << args("-ac 2 -c:a pcm_f32le") << tone48 << 0x1103 << 48000 << "s16le"
        << args("-ac 2") << qint64(48000) << 1;
    // 16000 samples at 16000 Hz become 16000 * 3 = 48000 at the output rate.
    QTest::newRow("s16 mono 16k") << "s16m16k.wav" << args("-ac 1 -c:a pcm_s16le") << tone16
                                  << 0x1103 << 48000 << "s16le" << stereo << qint64(48000) << 2;
    // 22051 samples at 22050 Hz are 48002.18 at 48000 Hz: the length rounds up.
    QTest::newRow("s16 mono 22.05k, odd length")
        << "s16m22k.wav" << args("-ac 1 -af atrim=end_sample=22051 -c:a pcm_s16le")
        << QStringLiteral("sine=frequency=440:sample_rate=22050:duration=2") << 0x1103 << 48000
        << "s16le" << stereo << qint64(48003) << 2;
    // Six channels are mixed down to two on both sides, while the rate stays.
    QTest::newRow("5.1 48k") << "six.wav" << args("-ac 6 -c:a pcm_s16le") << tone48 << 0x1103
                             << 48000 << "s16le" << args("-ac 2") << qint64(48000) << 2;
    // Only the stated duration is left out for the lossy formats; the number of decoded samples is
    // still compared with the CLI's.
    QTest::newRow("mp3 stereo 44.1k")
        << "tone.mp3" << args("-ac 2 -c:a libmp3lame -b:a 128k") << tone44 << 0x1103 << 44100
        << "s16le" << args("-ac 2") << qint64(-1) << 2;
    // A mono source, yet stereo is expected, unlike the s16 mono row at 44.1k.
    QTest::newRow("aac mono 48k") << "tone.m4a" << args("-ac 1 -c:a aac -b:a 64k") << tone48
                                  << 0x1103 << 48000 << "s16le" << args("-ac 2") << qint64(-1) << 2;
}

void DecoderTest::output() {
    QFETCH(QString, name);
    QFETCH(QStringList, make);
    QFETCH(QString, source);
    QFETCH(int, alFormat);
    QFETCH(int, rate);
    QFETCH(QString, rawFormat);
    QFETCH(QStringList, reference);
    QFETCH(qint64, duration);
    QFETCH(int, tolerance);

    // `this->` is needed: the fetched column `make` hides the method of that name.
    const QString path = this->make(name, QStringList{source} + make);
    QVERIFY(!path.isEmpty());
    const QByteArray expected = AudioTools::decodeRaw(path, rawFormat, reference);
    // decodeRaw returns an empty array when ffmpeg fails, which must not pass for a reference.
    QVERIFY(!expected.isEmpty());

    FFMpegLoader loader(path, QByteArray());
    const Decoded decoded = decodeAll(loader);
    QVERIFY(decoded.opened);
    QCOMPARE(loader.format(), alFormat);
    QCOMPARE(loader.frequency(), rate);
    if (duration >= 0) QCOMPARE(loader.duration(), duration);
    // Bytes of one frame: 1 for 0x1100, 4 for 0x1103, and 2 for both others, being one channel of
    // two bytes or two channels of one.
    const int frameBytes = (alFormat == 0x1100) ? 1 : (alFormat == 0x1103 ? 4 : 2);
    // For example, 48000 samples of 0x1103 must fill 192000 bytes.
    QCOMPARE(decoded.pcm.size(), int(decoded.samples * frameBytes));
    if (tolerance == 0) {
        QCOMPARE(decoded.pcm.size(), expected.size());
        QVERIFY(decoded.pcm == expected);
    } else {
        // Must come before maxDifference, which would pass over a missing end.
        QCOMPARE(decoded.samples, qint64(expected.size() / frameBytes));
        QVERIFY2(maxDifference(decoded.pcm, expected) <= tolerance,
                 qPrintable(QString::number(maxDifference(decoded.pcm, expected))));
    }
}

// The name given to the loader is not that of the fixture, so the sound can only come from the
// bytes handed over.
void DecoderTest::memoryEqualsFile() {
    const QString path = make(QStringLiteral("s16s.wav"),
                              {QStringLiteral("sine=frequency=440:sample_rate=48000:duration=1"),
                               QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
                               QStringLiteral("pcm_s16le")});
    const QByteArray expected = AudioTools::decodeRaw(path, QStringLiteral("s16le"));
    const QByteArray bytes = TestSupport::readFileBytes(path);
    FFMpegLoader fromMemory(QStringLiteral("voice.wav"), bytes);
    const Decoded decoded = decodeAll(fromMemory);
    QVERIFY(decoded.opened);
    QVERIFY(decoded.pcm == expected);
    // Other contents of the same length still match under the same name, while a shorter array
    // does not: the length decides here, not the bytes.
    QVERIFY(fromMemory.check(QStringLiteral("voice.wav"), QByteArray(bytes.size(), 'x')));
    QVERIFY(!fromMemory.check(QStringLiteral("voice.wav"), bytes.left(10)));
}

// A start at frame n must give exactly the reference without its first n * 4 bytes, four being a
// stereo frame of 16 bits. Position 12345 drops 49380 bytes, and 44099 leaves just the last of the
// 44100 frames.
void DecoderTest::openAtPosition() {
    const QString path = make(QStringLiteral("s16s44.wav"),
                              {QStringLiteral("sine=frequency=440:sample_rate=44100:duration=1"),
                               QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
                               QStringLiteral("pcm_s16le")});
    const QByteArray expected = AudioTools::decodeRaw(path, QStringLiteral("s16le"));
    for (const qint64 position : {qint64(1), qint64(12345), qint64(44099)}) {
        FFMpegLoader loader(path, QByteArray());
        const Decoded decoded = decodeAll(loader, position);
        QVERIFY(decoded.opened);
        QVERIFY2(decoded.pcm == expected.mid(int(position * 4)),
                 qPrintable(QString::number(position)));
    }
}

// Each row is one call of a seek callback on 1000 bytes, with the result it must give; -1 is a
// refusal.
void DecoderTest::seekCallbacks_data() {
    QTest::addColumn<bool>("memory");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("whence");
    QTest::addColumn<qint64>("result"); // -2: the size

    for (const bool memory : {true, false}) {
        const QByteArray kind = memory ? "memory " : "file ";
        QTest::newRow(QByteArray(kind + "to the size").constData())
            << memory << qint64(0) << SEEK_END << qint64(-2);
        QTest::newRow(QByteArray(kind + "to 10").constData())
            << memory << qint64(10) << SEEK_SET << qint64(10);
        // AVSEEK_SIZE is FFmpeg's way to ask for the size without moving; these callbacks are
        // expected to decline it.
        QTest::newRow(QByteArray(kind + "size query").constData())
            << memory << qint64(0) << int(AVSEEK_SIZE) << qint64(-1);
        QTest::newRow(QByteArray(kind + "before the start").constData())
            << memory << qint64(-1) << SEEK_SET << qint64(-1);
        QTest::newRow(QByteArray(kind + "unknown whence").constData())
            << memory << qint64(0) << 7 << qint64(-1);
    }
    // The size itself (1000) is a valid target, 1001 is not. This row is for memory only; nothing
    // is laid down here for a file.
    QTest::newRow("memory one past the size") << true << qint64(1) << SEEK_END << qint64(-1);
}

// Calls the static callbacks directly, with the loader as their opaque pointer. openFile is enough
// for that, and open would not do: a run of 'b' is no sound.
void DecoderTest::seekCallbacks() {
    QFETCH(bool, memory);
    QFETCH(qint64, offset);
    QFETCH(int, whence);
    QFETCH(qint64, result);

    const QString path = _dir.filePath(QStringLiteral("bytes.bin"));
    const QByteArray bytes(1000, 'b');
    QVERIFY(TestSupport::writeFileBytes(path, bytes));
    // An empty array makes the loader read from the path, any other makes it read from memory.
    FFMpegLoader loader(path, memory ? bytes : QByteArray());
    QVERIFY(loader.openFile());
    const int64_t got = memory ? FFMpegLoader::seekMemory(&loader, offset, whence)
                               : FFMpegLoader::seekFile(&loader, offset, whence);
    // -2 stands for the size, since -1 is already a real result.
    QCOMPARE(qint64(got), result == -2 ? qint64(bytes.size()) : result);

    // A refused seek leaves the position where it was.
    if (result == -1) {
        // A full read of 4 shows that at least four bytes still lie ahead; from the end it would
        // give fewer.
        uint8_t buffer[4];
        const int read = memory ? FFMpegLoader::readMemory(&loader, buffer, 4)
                                : FFMpegLoader::readFile(&loader, buffer, 4);
        QCOMPARE(read, 4);
    }
}

void DecoderTest::missingFile() {
    TempWorkingDir work;
    LogCapture log;
    const QString path = _dir.filePath(QStringLiteral("absent.mp3"));
    FFMpegLoader loader(path, QByteArray());
    QVERIFY(!loader.open(0));
    // Fails to open the same path itself, to learn the error code and text that this system gives,
    // instead of fixing them in the test.
    QFile probe(path);
    QVERIFY(!probe.open(QIODevice::ReadOnly));
    QVERIFY2(
        log.contains(QStringLiteral(" E   Audio Error: could not open file '%1', data size '0', "
                                    "error %2, %3")
                         .arg(path)
                         .arg(int(probe.error()))
                         .arg(probe.errorString())),
        qPrintable(log.text()));
}

// decodeAll has already met the end, so the further readMore checks that the end is lasting: -1
// again, no sound, and no error line in the log for either call.
void DecoderTest::endIsSilent() {
    const QString path =
        make(QStringLiteral("tone.mp3"),
             {QStringLiteral("sine=frequency=440:sample_rate=44100:duration=1"),
              QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
              QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("128k")});
    TempWorkingDir work;
    LogCapture log;
    FFMpegLoader loader(path, QByteArray());
    const Decoded decoded = decodeAll(loader);
    QVERIFY(decoded.opened);
    QVERIFY(decoded.samples > 0);
    QByteArray more;
    qint64 samples = 0;
    QCOMPARE(loader.readMore(more, samples), -1);
    QVERIFY2(!log.contains(QStringLiteral("Audio Error")), qPrintable(log.text()));
}

// Decodes the same mp3 intact and damaged and compares the lengths. A decoder that gave up at the
// damage would return about half of the sound.
void DecoderTest::damagedMp3FrameDoesNotStop() {
    const QString path =
        make(QStringLiteral("long.mp3"),
             {QStringLiteral("sine=frequency=440:sample_rate=44100:duration=3"),
              QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
              QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("128k")});
    QByteArray bytes = TestSupport::readFileBytes(path);
    // Three seconds at 128 kbit/s are about 48000 bytes, so the 300 garbled ones are a small part,
    // far from both ends.
    QVERIFY(bytes.size() > 20000);
    FFMpegLoader whole(QStringLiteral("long.mp3"), bytes);
    const Decoded full = decodeAll(whole);
    // Garble one frame in the middle, sync word included.
    const int middle = bytes.size() / 2;
    // The cast keeps the low byte: 0xA5, 0xA4, 0xA7 and so on, all 256 values before the pattern
    // repeats. A frame at this rate has 417 or 418 bytes, so the damage touches two at most.
    for (int i = 0; i < 300; ++i) bytes[middle + i] = char(0xA5 ^ i);
    FFMpegLoader damaged(QStringLiteral("long.mp3"), bytes);
    const Decoded decoded = decodeAll(damaged);
    QVERIFY(decoded.opened);
    // A tenth of some 132300 samples leaves ample room for the loss, as an mp3 frame holds 1152.
    // Multiplying before dividing keeps the integer result exact to one sample.
    QVERIFY2(decoded.samples > full.samples * 9 / 10,
             qPrintable(QStringLiteral("%1 of %2").arg(decoded.samples).arg(full.samples)));
}

// Broken input gets an error or a shorter sound, never a crash or a read out of bounds
// (this runs under AddressSanitizer).
void DecoderTest::truncatedAndGarbled() {
    TempWorkingDir work;
    const QStringList tone{QStringLiteral("sine=frequency=440:sample_rate=16000:duration=0.5")};
    const QList<QString> files{
        make(QStringLiteral("s16m16k.wav"),
             tone + QStringList{QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-c:a"),
                                QStringLiteral("pcm_s16le")}),
        make(QStringLiteral("short.mp3"),
             tone + QStringList{QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}),
        make(QStringLiteral("short.m4a"),
             tone + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac")}),
        make(QStringLiteral("short.ogg"),
             tone + QStringList{QStringLiteral("-c:a"), QStringLiteral("libvorbis")}),
    };
    // The seed is fixed, so the same files are garbled in the same way on every run and a failure
    // can be repeated.
    QRandomGenerator random(20261217);
    for (const QString &path : files) {
        QVERIFY(!path.isEmpty());
        const QByteArray bytes = TestSupport::readFileBytes(path);
        for (const int keep : {0, 1, 12, 44, 100, 1000, bytes.size() / 2, bytes.size() - 1}) {
            // Keeping 0 bytes would pass an empty array, and the loader would then read the intact
            // file from `path`; a single 'x' takes its place.
            FFMpegLoader loader(path,
                                bytes.left(keep).isEmpty() ? QByteArray(1, 'x') : bytes.left(keep));
            // The result is dropped on purpose: either outcome is fine as long as the call
            // returns.
            decodeAll(loader);
        }
        for (int round = 0; round < 40; ++round) {
            // The copy detaches at its first write, so each round starts again from the intact
            // bytes.
            QByteArray garbled = bytes;
            // bounded(20) gives 0 to 19, so 1 to 20 writes. Fewer bytes may change, as a place can
            // be drawn twice or get the value it had.
            const int flips = 1 + int(random.bounded(20));
            for (int i = 0; i < flips; ++i) {
                garbled[int(random.bounded(garbled.size()))] = char(random.bounded(256));
            }
            FFMpegLoader loader(path, garbled);
            decodeAll(loader);
        }
    }
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(DecoderTest)
#include "tst_decoder.moc"
