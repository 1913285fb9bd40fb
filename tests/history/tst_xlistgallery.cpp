// The message list on a real X server of the test's own (Xvfb on a free display), driven by
// xdotool: a real double click selects exactly one word, and a real drag from the middle of
// one message's text into the third message below selects the three messages' bubbles and
// not the day separator between them. Pictures of the screen are taken by ImageMagick's
// import. Skipped when the X tools are missing.

#include "ListWorld.h"
#include "support/WidgetShots.h"
#include "support/XServerSession.h"

#include <QtTest>

using namespace TestSupport;

namespace {

const QColor kWhole(53, 140, 212);   // a bubble selected as a whole
const QColor kRange(194, 220, 242);  // a text range
const QColor kBubble(255, 255, 255); // a bubble not selected
const QColor kSeparator(200, 200, 200);

} // namespace

class XListGalleryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        const QString missing = XServerSession::missingTool(
            {QStringLiteral("Xvfb"), QStringLiteral("import"), QStringLiteral("xdotool")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/history_list_gallery");
        QVERIFY2(QFile::exists(gallery), qPrintable(gallery));
        QVERIFY2(_x.startServer(QStringLiteral("640x700x24")), qPrintable(_x.error()));
        QVERIFY2(_x.startProgram(gallery, QStringList()), qPrintable(_x.error()));
    }
    void cleanupTestCase() { _x.stop(); }

    // "row08 alpha beta": a double click on "alpha" (symbols 6–10) selects x 90–140 of the row.
    void doubleClickSelectsOneWord() {
        const QRect row = _x.geometry(QStringLiteral("row8"));
        QVERIFY(row.isValid());
        const int y = row.y() + ListWorld::kTextTop + 2;
        const int x = row.x() + ListWorld::kTextLeft + 8 * ListWorld::kSymbol + 3;
        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)}));
        QVERIFY(
            _x.xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                        QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")}));
        QImage shot;
        int left = -1, right = -1;
        for (int attempt = 0; attempt < 20 && left < 0; ++attempt) {
            QTest::qWait(100);
            shot = _x.screen();
            for (int px = row.x(); px < row.x() + row.width(); ++px) {
                if (QColor(shot.pixel(px, y)) == kRange) {
                    if (left < 0) left = px;
                    right = px;
                }
            }
        }
        QCOMPARE(left - row.x(), ListWorld::kTextLeft + 6 * ListWorld::kSymbol);
        QCOMPARE(right + 1 - row.x(), ListWorld::kTextLeft + 11 * ListWorld::kSymbol);
    }

    void dragSelectsThreeMessages() {
        const QRect from = _x.geometry(QStringLiteral("row2"));
        const QRect to = _x.geometry(QStringLiteral("row5"));
        QVERIFY(from.isValid() && to.isValid());
        const auto at = [](const QRect &row, int x, int y) {
            return QStringList{QString::number(row.x() + x), QString::number(row.y() + y)};
        };
        QVERIFY(_x.xdotool(QStringList{QStringLiteral("mousemove")} + at(from, 150, 20)));
        QVERIFY(_x.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        for (int step = 1; step <= 6; ++step) {
            const int y = 20 + (to.y() + 25 - from.y() - 20) * step / 6;
            QTest::qWait(40);
            QVERIFY(_x.xdotool(QStringList{QStringLiteral("mousemove")} + at(from, 150, y)));
        }
        QTest::qWait(100);
        QVERIFY(_x.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QImage shot;
        QStringList wrong;
        for (int attempt = 0; attempt < 20; ++attempt) {
            QTest::qWait(100);
            shot = _x.screen();
            wrong.clear();
            for (int i = 1; i <= 6; ++i) {
                const QRect row = _x.geometry(QStringLiteral("row%1").arg(i));
                const QPoint bubble(row.x() + 400, row.y() + 45);
                const QColor expected = (i == 3)                       ? kSeparator
                                        : (i == 2 || i == 4 || i == 5) ? kWhole
                                                                       : kBubble;
                const QPoint probe = (i == 3) ? QPoint(row.x() + 200, row.y() + 30) : bubble;
                if (QColor(shot.pixel(probe)) != expected) {
                    wrong << QStringLiteral("row %1: %2")
                                 .arg(i)
                                 .arg(QColor(shot.pixel(probe)).name());
                }
            }
            if (wrong.isEmpty()) break;
        }
        shot.save(QDir(testOutputDir()).filePath(QStringLiteral("xlistgallery.png")));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

private:
    XServerSession _x;
};

QTEST_MAIN(XListGalleryTest)

#include "tst_xlistgallery.moc"
