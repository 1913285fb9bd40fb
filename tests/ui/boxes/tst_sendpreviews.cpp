// The photo and file previews before sending, and the waiting box: how a picture is scaled
// into the box (also on a high-density screen, and for an image with no pixels), the file's
// name and size (a missing file, a directory, a file beyond 2 GiB), the bubble's width,
// which keys send, and the waiting box's square, animation and closing.

#include "core/settings.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "ui/boxes/FileSendPreviewBox.h"
#include "ui/boxes/PhotoSendPreviewBox.h"
#include "ui/boxes/WaitingBox.h"
#include "ui/widgets/flatbutton.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMovie>
#include <QSignalSpy>
#include <QtTest>

using namespace TestSupport;

namespace {

QImage filled(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    return image;
}

// The display factor for the life of one object.
class ScopedRetina {
public:
    explicit ScopedRetina(int factor)
        : _retina(cRetina()), _factor(cRetinaFactor()), _intFactor(cIntRetinaFactor()) {
        cSetRetina(factor > 1);
        cSetRetinaFactor(factor);
        cSetIntRetinaFactor(factor);
    }
    ~ScopedRetina() {
        cSetRetina(_retina);
        cSetRetinaFactor(_factor);
        cSetIntRetinaFactor(_intFactor);
    }

private:
    bool _retina;
    double _factor;
    int _intFactor;
};

} // namespace

class SendPreviewsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    // The room is 344 × 245 in the wide box; a smaller image keeps its size, a larger one
    // shrinks by the tighter side, and a thumbnail narrower than 20 counts as 20 wide.
    void photoScale_data() {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<int>("factor");
        QTest::addColumn<QSize>("thumb"); // logical
        QTest::addColumn<int>("thumbWidth");
        QTest::newRow("smaller") << QSize(100, 80) << 1 << QSize(100, 80) << 100;
        QTest::newRow("wide") << QSize(1000, 100) << 1 << QSize(344, 34) << 344;
        QTest::newRow("tall narrow") << QSize(10, 2000) << 1 << QSize(1, 245) << 20;
        QTest::newRow("high density") << QSize(100, 80) << 2 << QSize(100, 80) << 100;
    }
    void photoScale() {
        QFETCH(QSize, image);
        QFETCH(int, factor);
        QFETCH(QSize, thumb);
        QFETCH(int, thumbWidth);
        ScopedRetina retina(factor);
        PhotoSendPreviewBox box(filled(image.width(), image.height()), nullptr, nullptr);
        QCOMPARE(box.thumbnail().size(), thumb * factor);
        QCOMPARE(box.thumbnail().devicePixelRatio(), double(factor));
        QCOMPARE(box.thumbWidth(), thumbWidth);
        QCOMPARE(box.thumbHeight(), thumb.height());
        QCOMPARE(box.thumbX(), (box.width() - thumbWidth) / 2);
        QCOMPARE(box.maxHeight(), st::boxPhotoPadding.top() + thumb.height() +
                                      st::boxPhotoPadding.bottom() + st::boxButtonPadding.top() +
                                      box.sendButton()->height() + st::boxButtonPadding.bottom());
    }

    // Send (the button, Enter, Return) hands the image over and closes; Cancel runs its
    // action; Escape runs none; an image without pixels is never sent.
    void photoKeys_data() {
        QTest::addColumn<QString>("act");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("calls");
        QTest::newRow("enter") << "enter" << false << "send";
        QTest::newRow("return") << "return" << false << "send";
        QTest::newRow("button") << "button" << false << "send";
        QTest::newRow("cancel") << "cancel" << false << "cancel";
        QTest::newRow("escape") << "escape" << false << "";
        QTest::newRow("empty image") << "enter" << true << "";
    }
    void photoKeys() {
        QFETCH(QString, act);
        QFETCH(bool, empty);
        QFETCH(QString, calls);
        const QImage image = empty ? QImage() : filled(30, 20);
        QStringList made;
        PhotoSendPreviewBox box(
            image,
            [&](const QImage &sent) {
                made << "send";
                QCOMPARE(sent, image);
            },
            [&] { made << "cancel"; });
        if (empty) {
            QVERIFY(box.thumbnail().isNull());
            QCOMPARE(box.thumbWidth(), 20);
            QCOMPARE(box.thumbHeight(), 0);
        }
        QSignalSpy closed(&box, &LayeredWidget::closed);
        if (act == "enter") QTest::keyClick(&box, Qt::Key_Enter);
        if (act == "return") QTest::keyClick(&box, Qt::Key_Return);
        if (act == "escape") QTest::keyClick(&box, Qt::Key_Escape);
        if (act == "button") emit box.sendButton()->clicked();
        if (act == "cancel") emit box.cancelButton()->clicked();
        QCOMPARE(made.join(','), calls);
        QCOMPARE(closed.size(), 1);
    }

    void fileSize_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("size");
        QTest::newRow("file") << "file"
                              << "1.5 KB";
        QTest::newRow("missing") << "missing"
                                 << "0 B";
        QTest::newRow("directory") << "directory"
                                   << "0 B";
        QTest::newRow("2 GiB") << "huge"
                               << "2048.0 MB";
    }
    void fileSize() {
        QFETCH(QString, kind);
        QFETCH(QString, size);
        TempWorkingDir dir;
        QString path = QDir::current().absoluteFilePath(QStringLiteral("report.pdf"));
        if (kind == "file" || kind == "huge") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A sparse file: the size without the bytes.
            QVERIFY(file.resize(kind == "file" ? 1536 : (qint64(1) << 31)));
        } else if (kind == "directory") {
            QVERIFY(QDir().mkdir(QStringLiteral("report.pdf")));
        }
        FileSendPreviewBox box(path, nullptr, nullptr);
        QCOMPARE(box.sizeText(), size);
        QCOMPARE(box.name(), QStringLiteral("report.pdf"));
    }

    // A short name and size give a narrow bubble in the middle; a long name keeps the full
    // width. The bubble is the media registry's outgoing fill.
    void fileBubble() {
        const int full =
            st::boxWideWidth - st::boxPhotoPadding.left() - st::boxPhotoPadding.right();
        FileSendPreviewBox small(QStringLiteral("/nonexistent/a.txt"), nullptr, nullptr);
        small.animStep(1.);
        const QRect narrow = small.bubbleRect();
        QVERIFY(narrow.width() < full);
        QCOMPARE(narrow.left(), (small.width() - narrow.width()) / 2);
        QCOMPARE(narrow.top(), st::boxPhotoPadding.top());

        FileSendPreviewBox longName(QStringLiteral("/nonexistent/") + QString(200, QChar('n')),
                                    nullptr, nullptr);
        QCOMPARE(longName.bubbleRect().width(), full);
        const int before = _env->media->roundRects;
        longName.animStep(1.);
        longName.grab();
        QVERIFY(_env->media->roundRects > before);
    }

    void fileKeys_data() {
        QTest::addColumn<QString>("act");
        QTest::addColumn<QString>("calls");
        QTest::newRow("enter") << "enter"
                               << "send /tmp/x.bin";
        QTest::newRow("button") << "button"
                                << "send /tmp/x.bin";
        QTest::newRow("cancel") << "cancel"
                                << "cancel";
        QTest::newRow("escape") << "escape"
                                << "";
    }
    void fileKeys() {
        QFETCH(QString, act);
        QFETCH(QString, calls);
        QStringList made;
        FileSendPreviewBox box(
            QStringLiteral("/tmp/x.bin"), [&](const QString &path) { made << "send " + path; },
            [&] { made << "cancel"; });
        QSignalSpy closed(&box, &LayeredWidget::closed);
        if (act == "enter") QTest::keyClick(&box, Qt::Key_Enter);
        if (act == "escape") QTest::keyClick(&box, Qt::Key_Escape);
        if (act == "button") emit box.sendButton()->clicked();
        if (act == "cancel") emit box.cancelButton()->clicked();
        QCOMPARE(made.join(','), calls);
        QCOMPARE(closed.size(), 1);
    }

    // Square when there is room, else as high as the window allows, with the animation in
    // the middle of that height, where it stays; no close button, no fade of its own, and
    // closed by its signal or Escape.
    void waiting() {
        FakeBoxLayer layer(QSize(1000, 300));
        ScopedBoxLayer useLayer(&layer);
        layer.window.show();
        auto *box = new WaitingBox();
        QVERIFY(!box->closeButton());
        QVERIFY(!box->hasPicture());
        QVERIFY(box->animationLabel()->isVisibleTo(box));
        QCOMPARE(box->movie()->state(), QMovie::Running);
        QVERIFY(box->movie()->isValid());
        QCOMPARE(box->size(), QSize(st::boxWideWidth, 300 - 2 * st::boxVerticalMargin));
        const QRect label((st::boxWideWidth - 100) / 2, (box->height() - 100) / 2, 100, 100);
        QCOMPARE(box->animationLabel()->geometry(), label);

        layer.showLayer(box, false, true, false);
        layer.window.resize(1000, 800);
        QCOMPARE(box->size(), QSize(st::boxWideWidth, st::boxWideWidth));
        QCOMPARE(box->animationLabel()->geometry(), label);

        QSignalSpy closed(box, &LayeredWidget::closed);
        emit box->exportHistoryFinish();
        QCOMPARE(closed.size(), 1);
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(closed.size(), 2);
    }
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    SendPreviewsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sendpreviews.moc"
