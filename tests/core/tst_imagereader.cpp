// Decoding pictures from files and bytes: format hints, opacity, EXIF turning, the content
// out-argument and the size bound that keeps hostile headers from allocating gigabytes.

#include "core/imagereader.h"
#include "support/ImageBytes.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/TempWorkingDir.h"

#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

namespace {

// Lays out one PNG chunk: a four-byte length, the four-letter type, the data, then a CRC. The
// length counts the data alone while the CRC covers type and data, so a 13-byte IHDR takes 4 + 4 +
// 13 + 4 = 25 bytes.
QByteArray pngChunk(const char *type, const QByteArray &data) {
    QByteArray body = QByteArray(type, 4) + data;
    // qToBigEndian writes straight into the buffer, so its four bytes have to exist before the
    // call.
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
        crc.data());
    return out + crc;
}

// A PNG whose header announces the size; its pixel data is a single byte that no decoder
// could expand, so only the header matters.
QByteArray pngHeaderOnly(quint32 w, quint32 h) {
    // Width fills bytes 0 to 3 and height bytes 4 to 7. The last three bytes stay zero, which in
    // PNG means the standard compression, the standard filtering and no interlacing.
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(w, ihdr.data());
    qToBigEndian<quint32>(h, ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 0; // greyscale
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
           pngChunk("IDAT", QByteArray(1, 'x')) + pngChunk("IEND", QByteArray());
}

} // namespace

// One instance serves all the tests, so they share a single working directory and a single open
// log. A test that checks log lines makes its own LogCapture just before the call it watches.
class TestImageReader : public QObject {
    Q_OBJECT

    TestSupport::TempWorkingDir workingDir; // opens the debug log the bound writes to

private slots:
    void opacityAndFormat_data() {
        QTest::addColumn<bool>("opaque");
        QTest::addColumn<bool>("alphaAfter");
        QTest::newRow("flattened onto white") << true << false;
        QTest::newRow("transparency kept") << false << true;
    }
    // The hint goes in and the format found comes out through the same variable, which therefore
    // has to change from "JPG" to "png".
    void opacityAndFormat() {
        QFETCH(bool, opaque);
        QFETCH(bool, alphaAfter);
        QImage source(4, 3, QImage::Format_ARGB32);
        // Fully transparent red: flattening that merely dropped the alpha would leave red here,
        // while blending onto white gives the white expected below.
        source.fill(QColor(255, 0, 0, 0));
        source.setPixelColor(1, 1, QColor(0, 0, 255, 255));
        const QByteArray bytes = TestSupport::encodedImage(source, "PNG");

        QByteArray format = "JPG"; // a wrong hint does not keep a picture from decoding
        // Starts as true so that the check further down proves the reader wrote false.
        bool animated = true;
        const QImage image = App::readImage(bytes, &format, opaque, &animated);
        QCOMPARE(image.size(), QSize(4, 3));
        QCOMPARE(format, QByteArray("png"));
        QVERIFY(!animated);
        QCOMPARE(image.hasAlphaChannel(), alphaAfter);
        QCOMPARE(image.pixelColor(1, 1), QColor(0, 0, 255));
        // With transparency kept, just the alpha is compared; the red hidden under it is not part
        // of the check.
        if (opaque) QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
        else QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }

    // Every decoded picture is named in the log once, an information line without a module
    // tag: the format found (in lower case, whatever the hint), the bytes, the pixel format,
    // the size. What does not decode writes nothing.
    void readLine_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("hint");
        // The expected texts stop at " (" because the source file and line number follow there,
        // and these would tie the rows to the reader's own layout.
        QTest::addColumn<QString>("expected"); // "%1", "%2": the data length, the pixel format
        // The two pictures are 4x3 and 2x5, so a log line with width and height swapped would not
        // match.
        QImage opaque(4, 3, QImage::Format_RGB32);
        opaque.fill(Qt::green);
        QImage clear(2, 5, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        QTest::newRow("png") << TestSupport::encodedImage(opaque, "PNG") << QByteArray()
                             << "image read real format png, data %1, image fmt %2, w 4, h 3 (";
        QTest::newRow("transparent, upper-case hint")
            << TestSupport::encodedImage(clear, "PNG") << QByteArray("PNG")
            << "image read real format png, data %1, image fmt %2, w 2, h 5 (";
        QTest::newRow("bmp") << TestSupport::encodedImage(opaque, "BMP") << QByteArray()
                             << "image read real format bmp, data %1, image fmt %2, w 4, h 3 (";
        // An empty expected text marks the row that must not decode; readLine() then wants a null
        // picture and no line.
        QTest::newRow("not a picture") << QByteArray("not a picture") << QByteArray() << "";
    }
    void readLine() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, hint);
        QFETCH(QString, expected);
        // The pixel format the decoder gives, before any flattening.
        const QImage decoded = QImage::fromData(bytes);
        // Made after the reference decoding, so the capture covers just the call under test and
        // the count of one line holds.
        TestSupport::LogCapture log;
        QByteArray format = hint;
        const QImage image = App::readImage(bytes, &format, true);
        const QStringList lines = log.lines().filter(QStringLiteral("image read real format"));
        if (expected.isEmpty()) {
            QVERIFY(image.isNull());
            QCOMPARE(lines, QStringList());
            return;
        }
        QVERIFY(!image.isNull());
        QCOMPARE(lines.size(), 1);
        const QString line = lines.first();
        // Three spaces between the level letter and the text mean that neither a tag nor a module
        // was written; a module name would stand between them. The first arg() puts the byte count
        // into %1, the second the numeric pixel format into %2.
        QVERIFY2(line.contains(QStringLiteral("] I   ") +
                               expected.arg(bytes.size()).arg(int(decoded.format()))),
                 qPrintable(line));
    }

    void fileContentOnlyOnSuccess() {
        QTemporaryDir dir;
        const QString good = dir.filePath("a.png"), bad = dir.filePath("b.png");
        QImage source(5, 5, QImage::Format_RGB32);
        source.fill(Qt::green);
        const QByteArray bytes = TestSupport::encodedImage(source, "PNG");
        QFile f(good);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        // The byte count is compared as well, because a short write would make the later
        // comparison with bytes meaningless.
        f.close();
        QFile g(bad);
        QVERIFY(g.open(QIODevice::WriteOnly) && g.write("not a picture") > 0);
        g.close();

        // A marker value: after a good read it must be replaced by the exact file bytes, and after
        // a failed one it must still be there.
        QByteArray content = "old";
        QVERIFY(!App::readImage(good, nullptr, true, nullptr, &content).isNull());
        QCOMPARE(content, bytes);

        content = "old";
        QVERIFY(App::readImage(bad, nullptr, true, nullptr, &content).isNull());
        QCOMPARE(content, QByteArray("old"));

        // Unlike the content, the animated flag is written on failure too: a missing file has to
        // turn this true into false.
        bool animated = true;
        QVERIFY(App::readImage(dir.filePath("missing.png"), nullptr, true, &animated).isNull());
        QVERIFY(!animated);
    }

    // The EXIF orientation tag is written by PIL, an independent encoder: 6 means the camera
    // was turned, so a 20x10 picture shows as 10x20.
    void jpegTurnedByExif() {
        if (TestSupport::systemPython().isEmpty()) QSKIP("no /usr/bin/python3");
        const auto made =
            TestSupport::runPython("import sys, io\n"
                                   "from PIL import Image\n"
                                   "im = Image.new('RGB', (20, 10), (200, 30, 30))\n"
                                   "exif = Image.Exif(); exif[0x0112] = 6\n"
                                   "out = io.BytesIO(); im.save(out, 'JPEG', exif=exif.tobytes())\n"
                                   "sys.stdout.buffer.write(out.getvalue())\n");
        QVERIFY2(made.ok, qPrintable(made.error));
        // Left empty, so "jpeg" below comes from the data and not from a hint.
        QByteArray format;
        TestSupport::LogCapture log;
        const QImage image = App::readImage(made.output, &format, true);
        QCOMPARE(format, QByteArray("jpeg"));
        QCOMPARE(image.size(), QSize(10, 20));
        // The log names the picture as decoded, before it was turned.
        QVERIFY2(log.contains(QStringLiteral("image read real format jpeg, data %1, image fmt "
                                             "%2, w 20, h 10 (")
                                  .arg(made.output.size())
                                  .arg(int(QImage::fromData(made.output).format()))),
                 qPrintable(log.text()));
    }

    void animatedFlag() {
        if (!QImageWriter::supportedImageFormats().contains("gif") &&
            !QFile::exists("/usr/bin/gifsicle"))
            QSKIP("no GIF writer");
        if (TestSupport::systemPython().isEmpty()) QSKIP("no /usr/bin/python3");
        // The three frames are filled with palette indexes 0, 1 and 2, so no two neighbours are
        // alike and the encoder has no reason to merge them into one still picture.
        const auto made = TestSupport::runPython(
            "import sys, io\n"
            "from PIL import Image\n"
            "frames = [Image.new('P', (6, 6), i) for i in range(3)]\n"
            "out = io.BytesIO()\n"
            "frames[0].save(out, 'GIF', save_all=True, append_images=frames[1:], duration=50)\n"
            "sys.stdout.buffer.write(out.getvalue())\n");
        QVERIFY2(made.ok, qPrintable(made.error));
        // Starts as false here and as true in opacityAndFormat(), so the two tests together show
        // that the flag is written both ways.
        bool animated = false;
        QVERIFY(!App::readImage(made.output, nullptr, true, &animated).isNull());
        QVERIFY(animated);
    }

    // Sizes are checked from the header before any pixel is decoded.
    void sizeBound_data() {
        QTest::addColumn<quint32>("w");
        QTest::addColumn<quint32>("h");
        // Each row breaks the bound in its own way. 16385x1 is few pixels but one column beyond
        // the longest side; 9000x9000 has both sides within 16384 but 81,000,000 pixels, above the
        // 67,108,864 allowed; 65535x65535 makes 4,294,836,225, which would wrap to -131,071 in a
        // signed 32-bit product and slip under a limit.
        QTest::newRow("too wide") << 16385u << 1u;
        QTest::newRow("too high") << 1u << 20000u;
        QTest::newRow("too many pixels") << 9000u << 9000u;
        QTest::newRow("huge") << 65535u << 65535u;
    }
    void sizeBound() {
        QFETCH(quint32, w);
        QFETCH(quint32, h);
        TestSupport::LogCapture log;
        // A null picture alone proves little, since the one-byte pixel data cannot decode anyway.
        // The log line checked next shows that the size was the reason.
        QVERIFY(App::readImage(pngHeaderOnly(w, h)).isNull());
        QVERIFY(log.contains(QString("refused to decode a picture of %1x%2").arg(w).arg(h)));
    }

    void gifScreenCounts_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("small screen") << 30 << 20 << true;
        // 20000x20 is just 400,000 pixels, so this row is refused for its side length alone.
        QTest::newRow("wide screen") << 20000 << 20 << false;
        QTest::newRow("hostile screen") << 65535 << 65535 << false;
    }
    void gifScreenCounts() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(bool, decodes);
        TestSupport::LogCapture log;
        // GIF stores the screen's sides in 16 bits each, hence the casts; 65535 is the largest
        // value that fits.
        const QImage image = App::readImage(TestSupport::gifOnScreen(quint16(w), quint16(h)));
        QCOMPARE(!image.isNull(), decodes);
        // The picture has the size of the whole screen, which is why the bound has to look at the
        // screen.
        if (decodes) QCOMPARE(image.size(), QSize(w, h));
        else QVERIFY(log.contains(QString("refused to decode a picture of %1x%2").arg(w).arg(h)));
    }

    void boundEdges() {
        // 16384 * 4096 and 8192 * 8192 both give 67,108,864 pixels, the largest area allowed. One
        // more row, 16384x4097, makes 67,125,248 and is refused. A side of zero is refused as
        // well, though its area is far below the limit.
        QVERIFY(App::imageSizeAllowed(QSize(16384, 4096)));
        QVERIFY(!App::imageSizeAllowed(QSize(16384, 4097)));
        QVERIFY(App::imageSizeAllowed(QSize(8192, 8192)));
        QVERIFY(!App::imageSizeAllowed(QSize(0, 5)));
    }
};

// Runs on a QCoreApplication without a GUI, which is enough for QImage. The moc file has to be
// included here because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestImageReader)
#include "tst_imagereader.moc"
