// The read-status box of the gallery (boxes_gallery readstatus: 2 unread and 3 read members of
// an eleven-member group) on a real X server: the screenshot shows two blue strips of the
// title's height, one at the top of the box and one across its middle, in the same title
// colour, and under each as many rows with a name as members were passed. Skipped when the X
// tools are missing.

#include "support/XServerSession.h"
#include "ui/style/style_auto.h"

#include <QtTest>

using namespace TestSupport;

namespace {

constexpr int kSlowStartMs = 60000;

bool sameColour(const QColor &a, const QColor &b) {
    return qAbs(a.red() - b.red()) < 4 && qAbs(a.green() - b.green()) < 4 &&
           qAbs(a.blue() - b.blue()) < 4;
}

// Whether a row band holds dark text (a name) right of the photo.
bool rowHasName(const QImage &screen, const QRect &box, int top, int rowHeight) {
    const int left = box.left() + st::contactsPadding.left() + st::contactsPhotoSize +
                     st::contactsPadding.left();
    for (int y = top; y < top + rowHeight; ++y) {
        for (int x = left; x < box.right() - 40; ++x) {
            if (screen.pixelColor(x, y).lightness() < 100) return true;
        }
    }
    return false;
}

int namedRows(const QImage &screen, const QRect &box, int listTop, int rows, int rowHeight) {
    int named = 0;
    for (int i = 0; i < rows; ++i)
        if (rowHasName(screen, box, listTop + i * rowHeight, rowHeight)) ++named;
    return named;
}

} // namespace

class XReadStatusTest : public QObject {
    Q_OBJECT

    XServerSession _x;

private slots:
    void initTestCase() {
        const QString missing = XServerSession::missingTool(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        style::startManager();
        QVERIFY2(_x.startServer(QStringLiteral("1280x1024x24")), qPrintable(_x.error()));
    }

    void stripsAndRows() {
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/boxes_gallery");
        QVERIFY2(_x.startProgram(gallery, {QStringLiteral("readstatus")}, kSlowStartMs),
                 qPrintable(_x.error()));
        const QRect box = _x.geometry(QStringLiteral("box"));
        QVERIFY(box.isValid());
        QVERIFY(
            _x.xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")}));
        QTest::qWait(500);
        const QImage shot = _x.screen();
        shot.save(QStringLiteral("xreadstatus.png"));
        const int title = st::boxTitleHeight, middle = box.top() + box.height() / 2;
        // Sampled at the right, clear of the title texts and the close button's column.
        const QColor top = shot.pixelColor(box.right() - 60, box.top() + 2);
        const QColor strip = shot.pixelColor(box.right() - 60, middle + 2);
        QVERIFY(sameColour(top, st::boxBlueTitleBg->color) ||
                sameColour(top, st::boxBlueTitleSecBg->color));
        QVERIFY2(sameColour(strip, top), qPrintable(strip.name() + QLatin1Char(' ') + top.name()));
        QVERIFY(sameColour(shot.pixelColor(box.right() - 60, middle + title - 2), top));
        // Below the strip the list is white again.
        QCOMPARE(shot.pixelColor(box.right() - 60, middle + title + 2).lightness(), 255);

        const int rowHeight =
            st::contactsPadding.top() + st::contactsPhotoSize + st::contactsPadding.bottom();
        const int rows = (box.height() / 2 - title - int(st::boxScrollSkip)) / rowHeight;
        QVERIFY(rows >= 3);
        QCOMPARE(namedRows(shot, box, box.top() + title, rows, rowHeight), 2);
        QCOMPARE(namedRows(shot, box, middle + title, rows, rowHeight), 3);
    }
};

QTEST_MAIN(XReadStatusTest)
#include "tst_xreadstatus.moc"
