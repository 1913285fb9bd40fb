// The QR code box: the code against qrencode's own matrix for the same options, whole-pixel
// modules centred with equal margins, the saved picture (200 × 200, one bit, the format of
// its suffix, read back by zbarimg), the proposed name, a cancelled or failed save, the
// picture mode and the white area of what cannot be shown.

#include "BoxLayerWorld.h"
#include "boxes/QRCodeBox.h"
#include "lang/lang.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeSaveDialog.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/flatbutton.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

const QString kLink = QStringLiteral("https://example.org/g/42");

// The dark modules of `qrencode -v 3 -l L -t ASCII`, its 4-module quiet zone taken off: the
// same library call as the box's (QR_MODE_8 as the hint, case-sensitive), which still codes
// runs of digits or capitals in their own modes. ("-8" codes every byte as 8-bit: the same
// matrix for the link, another for "A".)
QStringList referenceMatrix(const QString &text) {
    QProcess process;
    process.start(QStringLiteral("qrencode"),
                  {"-v", "3", "-l", "L", "-t", "ASCII", "-o", "-", text});
    if (!process.waitForFinished(10000)) return {};
    QStringList rows;
    for (const QString &line : QString::fromLatin1(process.readAllStandardOutput()).split('\n')) {
        if (line.isEmpty()) continue;
        QString row;
        for (int i = 0; i + 1 < line.size(); i += 2) row += line.at(i) == '#' ? '#' : '.';
        rows << row;
    }
    const int quiet = 4;
    QStringList inner;
    for (int i = quiet; i < rows.size() - quiet; ++i)
        inner << rows.at(i).mid(quiet, rows.at(i).size() - 2 * quiet);
    return inner;
}

QStringList boxMatrix(const QRCodeBox &box) {
    QStringList rows;
    for (int i = 0; i < box.codeWidth(); ++i) {
        QString row;
        for (int j = 0; j < box.codeWidth(); ++j) row += box.dark(i, j) ? '#' : '.';
        rows << row;
    }
    return rows;
}

// The bounding box of the black pixels.
QRect darkBounds(const QImage &image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

QImage drawn(const QRCodeBox &box, int w, int h, int *margin = nullptr) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const int m = box.paintCode(p, w, h);
    if (margin) *margin = m;
    return image;
}

} // namespace

class TestQRCodeBox : public QObject {
    Q_OBJECT

    BoxLayerWorld _world;
    FakeSaveDialog _dialog;
    FileDialogBackend *_dialogBefore = nullptr;

private slots:
    void initTestCase() {
        _world.start();
        _dialogBefore = setFileDialogBackend(&_dialog);
    }
    void cleanupTestCase() { setFileDialogBackend(_dialogBefore); }
    void init() {
        _world.enter();
        _dialog.shown.clear();
        _dialog.answer.clear();
    }
    void cleanup() { _world.leave(); }

    // The same module matrix as qrencode's for the same options.
    void matrixAsQrencode_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("link") << kLink;
        QTest::newRow("short") << "A";
        QTest::newRow("non-ASCII") << QString::fromUtf8("Gruppe \xc3\xa4\xc3\xb6\xc3\xbc");
    }
    void matrixAsQrencode() {
        QFETCH(QString, text);
        if (QStandardPaths::findExecutable("qrencode").isEmpty()) QSKIP("no qrencode");
        QRCodeBox box(nullptr, text, false);
        QVERIFY(box.codeWidth() >= 29);
        QCOMPARE(boxMatrix(box), referenceMatrix(text));
    }

    // Whole-pixel modules, centred with equal margins at a width the count does not divide.
    void centredWholeModules_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("box") << 403;
        QTest::newRow("saved") << 200;
        QTest::newRow("odd rest") << 300;
    }
    void centredWholeModules() {
        QFETCH(int, width);
        QRCodeBox box(nullptr, kLink, false);
        const int n = box.codeWidth();
        QVERIFY(width % n != 0);
        const int module = width / n;
        int margin = -1;
        const QRect bounds = darkBounds(drawn(box, width, width, &margin));
        QCOMPARE(margin, (width - n * module) / 2);
        // The finder patterns touch three sides of the code.
        QCOMPARE(bounds, QRect(margin, margin, n * module, n * module));
        QVERIFY(qAbs((width - bounds.right() - 1) - margin) <= 1);
    }

    // Saved: 200 × 200, one bit deep, read back by zbarimg; proposed as "qrcode_<seconds>.png".
    void saved() {
        FakeClock clock(1000, 1766000000);
        ScopedClock useClock(&clock);
        QTemporaryDir folder;
        _dialog.answer = folder.filePath("code.png");
        auto *box = _world.show(new QRCodeBox(nullptr, kLink, false));
        box->saveButton()->clicked();
        QCOMPARE(_dialog.shown.size(), 1);
        const QStringList dialog = _dialog.shown.first();
        QCOMPARE(dialog.value(0), QStringLiteral("Save Image As..."));
        QCOMPARE(QFileInfo(dialog.value(1)).fileName(), QStringLiteral("qrcode_1766000000.png"));
        QCOMPARE(dialog.value(2), QStringLiteral("Image Files (*.png *.jpg *.bmp)"));
        QImageReader reader(_dialog.answer);
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage image = reader.read();
        QCOMPARE(image.size(), QSize(200, 200));
        QCOMPARE(image.depth(), 1);
        if (QStandardPaths::findExecutable("zbarimg").isEmpty()) QSKIP("no zbarimg");
        QProcess zbar;
        zbar.start("zbarimg", {"--quiet", "--raw", _dialog.answer});
        QVERIFY(zbar.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), kLink);
    }

    // The format follows the chosen name's suffix; a cancelled dialog writes nothing; a
    // failed write is told on top of the box.
    void saveFormats_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("jpg") << "code.jpg" << QByteArray("jpeg");
        QTest::newRow("bmp") << "code.bmp" << QByteArray("bmp");
        QTest::newRow("cancelled") << "" << QByteArray();
        QTest::newRow("no such folder") << "missing/code.png" << QByteArray();
    }
    void saveFormats() {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QTemporaryDir folder;
        _dialog.answer = name.isEmpty() ? QString() : folder.filePath(name);
        auto *box = _world.show(new QRCodeBox(nullptr, kLink, false));
        box->saveButton()->clicked();
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(),
                 format.isEmpty() ? 0 : 1);
        if (!format.isEmpty()) QCOMPARE(QImageReader(_dialog.answer).format(), format);
        auto *inform = qobject_cast<InformBox *>(_world.layer->current);
        QCOMPARE(bool(inform), name.startsWith("missing"));
        if (inform)
            QCOMPARE(inform->message().text().original(),
                     QStringLiteral("The QR code could not be saved."));
    }

    // A picture answer: stretched to a square the box's width, buttons 25 pixels in.
    void pictureMode() {
        QImage picture(50, 50, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        auto *box = _world.show(new QRCodeBox(nullptr, QString::fromLatin1(png.toBase64()), true));
        int margin = -1;
        const QImage image = drawn(*box, box->width(), box->height(), &margin);
        QCOMPARE(margin, 25);
        QCOMPARE(image.pixelColor(2, 2), QColor(Qt::red));
        QCOMPARE(image.pixelColor(box->width() - 3, box->width() - 3), QColor(Qt::red));
        QCOMPARE(box->cancelButton()->geometry().right() + 1, box->width() - 25);
        QCOMPARE(box->cancelButton()->geometry().bottom() + 1, box->height() - 25);
    }

    // What cannot be shown leaves the area white.
    void whiteArea_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("imageMode");
        QTest::newRow("undecodable picture") << "not a picture" << true;
        QTest::newRow("too long for a code") << QString(8000, 'x') << false;
    }
    void whiteArea() {
        QFETCH(QString, content);
        QFETCH(bool, imageMode);
        QRCodeBox box(nullptr, content, imageMode);
        QCOMPARE(box.codeWidth(), 0);
        QVERIFY(darkBounds(drawn(box, 200, 200)).isNull());
    }
};

QTEST_MAIN(TestQRCodeBox)
#include "tst_qrcodebox.moc"
