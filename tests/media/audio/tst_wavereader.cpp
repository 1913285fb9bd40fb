// The notification sound's WAVE reader: which files pass its rules, and the buffer it builds.

#include "media/audio/wavereader.h"

#include "audiotools.h"

#include <QtEndian>
#include <QtTest>

namespace {

// A hand-shaped WAVE file; every field can be set wrong on purpose.
struct WaveShape {
    quint32 fmtSize = 16;
    quint16 extSize = 0; // written only when fmtSize > 16
    quint16 formatTag = 1;
    quint16 channels = 2;
    quint32 rate = 44100;
    quint16 bits = 16;
    qint64 byteRateDelta = 0;
    qint64 blockAlignDelta = 0;
    QByteArray between; // a chunk between "fmt " and "data"
    quint32 dataLength = 400;
    // A qint64, so -1 can mean "not set" while every 32-bit length, even 0xFFFFFFFC, can still be
    // written.
    qint64 dataLengthField = -1; // when set, written instead of dataLength
    QByteArray trailing;
    qint64 riffDelta = 0;
    qint64 cut = 0; // bytes removed from the end
};

// RIFF numbers are little-endian, so the bytes are the same whatever the host's order.
void put16(QByteArray &out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Block align and byte rate are derived from the other fields, so a row that changes one field
// keeps the rest consistent: 2 channels of 16 bits at 44100 give 4 and 176400. The deltas break
// them separately.
QByteArray makeWave(const WaveShape &s) {
    const quint16 block = quint16(s.channels * (s.bits / 8) + s.blockAlignDelta);
    QByteArray body("WAVEfmt ");
    put32(body, s.fmtSize);
    put16(body, s.formatTag);
    put16(body, s.channels);
    put32(body, s.rate);
    put32(body, quint32(qint64(s.rate) * s.channels * (s.bits / 8) + s.byteRateDelta));
    put16(body, block);
    put16(body, s.bits);
    if (s.fmtSize > 16) {
        put16(body, s.extSize);
        // For fmtSize 17 or 0xFFFFFFFE the count is negative and the array empty: the chunk then
        // holds 18 bytes whatever its size field claims, and no huge buffer is made.
        body.append(QByteArray(int(s.fmtSize) - 18, '\0'));
    }
    body.append(s.between);
    body.append("data");
    put32(body, s.dataLengthField >= 0 ? quint32(s.dataLengthField) : s.dataLength);
    QByteArray data(int(s.dataLength), '\0');
    // The bytes run 1, 8, 15 and repeat only after 256, so samples copied from a wrong offset
    // nearby do not compare equal.
    for (int i = 0; i < data.size(); ++i) data[i] = char(i * 7 + 1);
    body.append(data);
    body.append(s.trailing);
    // Cut before the RIFF size is taken, so that size still matches the shortened file and only
    // the data length is too large.
    body.chop(int(s.cut));
    // The RIFF size counts everything after its own field.
    QByteArray file("RIFF");
    put32(file, quint32(body.size() + s.riffDelta));
    file.append(body);
    return file;
}

} // namespace

class WaveReaderTest : public QObject {
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void buffer_data();
    void buffer();
    void shippedShape();
    void shippedSound();
};

void WaveReaderTest::rules_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("accepted");

    // The shape is turned into bytes at once, so the caller can go on changing the same variable
    // for the next row.
    auto row = [](const char *name, const WaveShape &shape, bool accepted) {
        QTest::newRow(name) << makeWave(shape) << accepted;
    };
    WaveShape s;
    row("fmt 16", s, true);
    s = {};
    s.fmtSize = 18;
    row("fmt 18, extension 0", s, true);
    s = {};
    s.fmtSize = 17;
    row("fmt 17", s, false);
    s = {};
    s.fmtSize = 20;
    s.extSize = 2;
    row("fmt 20, extension 2", s, true);
    s.extSize = 0;
    row("fmt 20, extension 0", s, false);
    s.extSize = 4;
    row("fmt 20, extension 4", s, false);
    s = {};
    // The lengths are explicit because the chunk's size field contains zero bytes, at which a
    // plain C string would end.
    s.between = QByteArray("LIST", 4) + QByteArray("\x04\0\0\0abcd", 8);
    row("LIST before data", s, false);
    s.between = QByteArray("fact", 4) + QByteArray("\x04\0\0\0\0\0\0\0", 8);
    row("fact before data", s, false);
    s = {};
    s.riffDelta = 1;
    row("RIFF size + 1", s, false);
    s.riffDelta = -1;
    row("RIFF size - 1", s, false);
    s = {};
    s.bits = 24;
    row("24-bit", s, false);
    s.bits = 32;
    row("32-bit", s, false);
    s = {};
    s.formatTag = 3;
    s.bits = 32;
    row("float", s, false);
    s = {};
    s.channels = 3;
    row("3 channels", s, false);
    s = {};
    // 12 / 8 is 1, so the block is 2 bytes and 400 bytes make 200 whole frames: the sizes agree
    // and the depth alone is odd.
    s.bits = 12;
    row("12-bit", s, false);
    s = {};
    s.byteRateDelta = 1;
    row("byte rate wrong", s, false);
    s = {};
    // 402 bytes at 4 a frame are 100.5 frames.
    s.dataLength = 402;
    row("data not whole frames", s, false);
    s = {};
    s.cut = 1;
    row("file shorter than header + data", s, false);
    s = {};
    s.dataLength = 4;
    // The file has 48 bytes; 44 + 0xFFFFFFFC is 40 in 32 bits, which would seem to fit. The length
    // is also a multiple of 4, so the whole-frames rule does not catch it.
    s.dataLengthField = 0xFFFFFFFC; // wraps a 32-bit bound back into the file
    row("data length wrapping 32 bits", s, false);
    s = {};
    s.fmtSize = 0xFFFFFFFE; // ext + 44 wraps in 32 bits
    row("fmt size wrapping 32 bits", s, false);
    s = {};
    // The filler is no valid chunk, but the RIFF size includes it.
    s.trailing = QByteArray(2794, 'x');
    row("chunks after data ignored", s, true);
    QTest::newRow("shorter than 44") << QByteArray("RIFF") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void WaveReaderTest::rules() {
    QFETCH(QByteArray, file);
    QFETCH(bool, accepted);
    QCOMPARE(readWaveSound(file).has_value(), accepted);
}

void WaveReaderTest::buffer_data() {
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("alFormat");
    QTest::addColumn<char>("silence");

    // 8-bit WAVE samples are unsigned with their midpoint at 0x80; 16-bit ones are signed, so
    // their silence is 0.
    QTest::newRow("mono 8") << 1 << 8 << 8000 << 0x1100 << char(0x80);
    QTest::newRow("stereo 8") << 2 << 8 << 22050 << 0x1102 << char(0x80);
    QTest::newRow("mono 16") << 1 << 16 << 48000 << 0x1101 << char(0);
    QTest::newRow("stereo 16") << 2 << 16 << 44100 << 0x1103 << char(0);
}

void WaveReaderTest::buffer() {
    QFETCH(int, channels);
    QFETCH(int, bits);
    QFETCH(int, rate);
    QFETCH(int, alFormat);
    QFETCH(char, silence);

    WaveShape s;
    s.channels = quint16(channels);
    s.bits = quint16(bits);
    s.rate = quint32(rate);
    s.dataLength = quint32(channels * bits / 8 * 100);
    const QByteArray file = makeWave(s);
    const auto sound = readWaveSound(file);
    QVERIFY(sound);
    QCOMPARE(sound->alFormat, alFormat);
    QCOMPARE(sound->sampleRate, rate);
    QCOMPARE(sound->frames, 100u);
    QCOMPARE(sound->leadInFrames, quint32(rate * 15 / 100));
    // Divided down to whole frames first: 22050 * 15 / 100 is 3307, which makes 6614 bytes in
    // 8-bit stereo, never half a frame.
    const int leadBytes = rate * 15 / 100 * channels * bits / 8;
    QCOMPARE(sound->pcm.size(), leadBytes + int(s.dataLength));
    QCOMPARE(sound->pcm.left(leadBytes), QByteArray(leadBytes, silence));
    // Nothing trails the data here, so the file's last bytes are exactly the samples.
    QCOMPARE(sound->pcm.mid(leadBytes), file.right(int(s.dataLength)));
}

// A file of the shape the original notification sound has, written by python3: the fmt
// chunk of 18 bytes and 2794 bytes of other chunks after the data.
void WaveReaderTest::shippedShape() {
    const QString script =
        QStringLiteral("import struct,sys\n"
                       "data=bytes((i*13)&0xff for i in range(226208))\n"
                       "fmt=struct.pack('<IHHIIHHH',18,1,2,44100,176400,4,16,0)\n"
                       "tail=b'LIST'+struct.pack('<I',2786)+b'\\0'*2786\n"
                       "body=b'WAVE'+b'fmt '+fmt+b'data'+struct.pack('<I',len(data))+data+tail\n"
                       "sys.stdout.buffer.write(b'RIFF'+struct.pack('<I',len(body))+body)\n");
    const auto file = AudioTools::run(QStringLiteral("python3"), {QStringLiteral("-c"), script});
    QVERIFY(file);
    // 46 bytes up to the samples, 226208 of samples and 2794 after them.
    QCOMPARE(file->size(), 229048);
    const auto sound = readWaveSound(*file);
    QVERIFY(sound);
    QCOMPARE(sound->alFormat, 0x1103);
    QCOMPARE(sound->leadInFrames, 6615u);
    QCOMPARE(sound->pcm.size(), 26460 + 226208);
    QCOMPARE(sound->pcm.left(26460), QByteArray(26460, '\0'));
    QCOMPARE(sound->pcm.mid(26460), file->mid(46, 226208));
    // 226208 / 4 is 56552 frames, or 1282.4 ms at 44100, rounded down; the 150 ms lead-in is not
    // counted.
    QCOMPARE(sound->lengthMs, quint64(1282));
}

// The sound the program ships passes its own reader.
void WaveReaderTest::shippedSound() {
    QFile file(QStringLiteral(":/gui/art/newmsg.wav"));
    // Registers the compiled-in resources, which must happen before the open below; constructing
    // the QFile only stored the path.
    Q_INIT_RESOURCE(audio);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto sound = readWaveSound(file.readAll());
    QVERIFY(sound);
    QVERIFY(sound->lengthMs > 0);
}

QTEST_GUILESS_MAIN(WaveReaderTest)
#include "tst_wavereader.moc"
