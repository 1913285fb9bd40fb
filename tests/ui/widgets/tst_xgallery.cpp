// The widget gallery on a real X server of the test's own (Xvfb on a free display): the
// pointer and the keys come from xdotool through the server, pictures of the screen from
// ImageMagick's import. Enter and leave reach the widgets from the server, the box button
// lights up after its fade and clicks once, a right click opens a menu that the keys walk,
// a hovered link is underlined under the hand cursor, a double click selects one word, and
// an elided paragraph ends in "...". Skipped when the X tools are not installed.

#include "support/PixelChecks.h"
#include "support/WidgetShots.h"
#include "support/XServerSession.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace TestSupport;

namespace {

constexpr int kWaitMs = XServerSession::kWaitMs;

} // namespace

class XGalleryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        const QString missing = XServerSession::missingTool(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")});
        if (!missing.isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(missing)));
        }
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/ui_widgets_gallery");
        QVERIFY2(QFile::exists(gallery), qPrintable(gallery));
        QVERIFY2(_x.startServer(), qPrintable(_x.error()));
        QVERIFY2(_x.startProgram(gallery, QStringList()), qPrintable(_x.error()));
    }

    void cleanupTestCase() { _x.stop(); }

    // The real pointer enters the box button, which fades to its highlight; one click
    // arrives; leaving is reported by the server too.
    void boxButton() {
        const QRect box = _x.geometry(QStringLiteral("box"));
        const QPoint spot(box.left() + 6, box.center().y());
        const QColor highlight(237, 247, 255);
        QVERIFY(_x.screen().pixelColor(spot) != highlight);

        _x.xdotool({QStringLiteral("mousemove"), QString::number(box.center().x()),
                    QString::number(box.center().y())});
        QVERIFY(_x.waitForLine(QStringLiteral("enter box")));
        QImage shot;
        QElapsedTimer waited;
        waited.start();
        do {
            shot = _x.screen();
        } while (shot.pixelColor(spot) != highlight && waited.elapsed() < kWaitMs);
        shot.save(testOutputDir() + QStringLiteral("/xgallery_box_hover.png"));
        QCOMPARE(shot.pixelColor(spot), highlight);

        _x.xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QVERIFY(_x.waitForLine(QStringLiteral("clicked box")));
        // Once the server's leave has come, no second click can still be on its way.
        _x.xdotool({QStringLiteral("mousemove"), QStringLiteral("380"), QStringLiteral("10")});
        QVERIFY(_x.waitForLine(QStringLiteral("leave box")));
        QCOMPARE(_x.lines().count(QStringLiteral("clicked box")), 1);
        QCOMPARE(_x.lines().count(QStringLiteral("enter box")), 1);
    }

    // A right click opens the menu; Down selects its first enabled item, Return triggers it.
    void contextMenuKeys() {
        const QRect area = _x.geometry(QStringLiteral("menuarea"));
        _x.xdotool({QStringLiteral("mousemove"), QString::number(area.center().x()),
                    QString::number(area.center().y())});
        _x.xdotool({QStringLiteral("click"), QStringLiteral("3")});
        QVERIFY(_x.waitForLine(QStringLiteral("menu shown")));
        _x.screen().save(testOutputDir() + QStringLiteral("/xgallery_menu.png"));
        _x.xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
        QVERIFY2(_x.waitForLine(QStringLiteral("action ")), qPrintable(_x.lines().join('\n')));
        QVERIFY(_x.lines().contains(QStringLiteral("action Copy")));
        QVERIFY(!_x.lines().contains(QStringLiteral("action Disabled")));
        QVERIFY(!_x.lines().contains(QStringLiteral("action Paste")));
        // Gone after its fade, which ends its hold on the pointer.
        QVERIFY(_x.waitForLine(QStringLiteral("menu gone")));
    }

    // Under the pointer the link is underlined in its colour and the cursor is the hand.
    void linkHover() {
        const QRect line = _x.geometry(QStringLiteral("linkline"));
        const QStringList point = _x.lineStarting(QStringLiteral("point link ")).split(' ');
        QCOMPARE(point.size(), 4);
        const QPoint at(point[2].toInt(), point[3].toInt());
        const QColor linkColor(0, 128, 192);
        QVERIFY(longestRun(_x.screen(), line, linkColor) < 20);

        _x.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        QVERIFY2(_x.waitForLine(QStringLiteral("link example.com")),
                 qPrintable(_x.lines().join('\n')));
        QVERIFY(_x.waitForLine(QStringLiteral("cursor hand")));
        QImage shot;
        QElapsedTimer waited;
        waited.start();
        do {
            shot = _x.screen();
        } while (longestRun(shot, line, linkColor) < 50 && waited.elapsed() < kWaitMs);
        shot.save(testOutputDir() + QStringLiteral("/xgallery_link_hover.png"));
        // The underline: one row of link colour as long as most of "example.com".
        QVERIFY2(longestRun(shot, line, linkColor) >= 50,
                 qPrintable(QString::number(longestRun(shot, line, linkColor))));

        _x.xdotool({QStringLiteral("mousemove"), QStringLiteral("380"), QStringLiteral("10")});
        QVERIFY(_x.waitForLine(QStringLiteral("cursor arrow")));
    }

    // A double click selects exactly the word under the pointer, on the selection colour.
    void doubleClickSelectsOneWord() {
        const QRect beta = _x.geometry(QStringLiteral("beta"));
        QVERIFY(beta.width() > 5);
        _x.xdotool({QStringLiteral("mousemove"), QString::number(beta.center().x()),
                    QString::number(beta.center().y())});
        _x.xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                    QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
        QVERIFY2(_x.waitForLine(QStringLiteral("selection 6 10")),
                 qPrintable(_x.lines().join('\n')));
        QImage shot;
        const QColor selection(194, 220, 242);
        int onSelection = 0;
        QElapsedTimer waited;
        waited.start();
        do {
            shot = _x.screen();
            onSelection = countColor(shot, shot.rect(), selection);
        } while (onSelection < beta.width() * beta.height() / 2 && waited.elapsed() < kWaitMs);
        shot.save(testOutputDir() + QStringLiteral("/xgallery_word.png"));
        QVERIFY2(onSelection > beta.width() * beta.height() / 2,
                 qPrintable(QString::number(onSelection)));
        // Nothing of the selection colour outside the word's box.
        QCOMPARE(countColor(shot, beta.adjusted(-1, 0, 1, 0), selection), onSelection);
    }

    // The paragraph's second line ends in three dots sitting on the baseline.
    void elidedParagraphEndsInDots() {
        const QRect area = _x.geometry(QStringLiteral("elided"));
        const int h = _x.lineStarting(QStringLiteral("lineheight ")).section(' ', 1).toInt();
        QVERIFY(h > 0);
        QCOMPARE(area.height(), 2 * h);
        const QImage shot = _x.screen();
        shot.copy(area).save(testOutputDir() + QStringLiteral("/xgallery_elided.png"));
        const QRect second(area.left(), area.top() + h, area.width(), h);
        QVERIFY(inkColumns(shot, QRect(area.topLeft(), QSize(area.width(), h))).first >= 0);

        // Runs of inked columns of the second line, left to right.
        QVector<QRect> runs;
        for (int x = second.left(); x <= second.right(); ++x) {
            int top = -1, bottom = -1;
            for (int y = second.top(); y <= second.bottom(); ++y) {
                if (isInk(shot.pixelColor(x, y))) {
                    top = (top < 0) ? y : top;
                    bottom = y;
                }
            }
            if (top < 0) {
                continue;
            }
            if (!runs.isEmpty() && runs.back().right() == x - 1) {
                runs.back() = runs.back().united(QRect(x, top, 1, bottom - top + 1));
            } else {
                runs.push_back(QRect(x, top, 1, bottom - top + 1));
            }
        }
        QVERIFY(runs.size() > 3);
        const QVector<QRect> dots = runs.mid(runs.size() - 3);
        for (const QRect &dot : dots) {
            QVERIFY2(dot.width() <= 4 && dot.height() <= 4,
                     qPrintable(QStringLiteral("%1x%2").arg(dot.width()).arg(dot.height())));
            QVERIFY(dot.top() > second.center().y()); // on the baseline, not at x-height
        }
        const int gap1 = dots[1].left() - dots[0].left();
        const int gap2 = dots[2].left() - dots[1].left();
        QVERIFY(qAbs(gap1 - gap2) <= 1);
    }

private:
    // The longest horizontal run of pixels of the colour inside the area.
    static int longestRun(const QImage &image, const QRect &area, const QColor &color) {
        int best = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            int run = 0;
            for (int x = area.left(); x <= area.right(); ++x) {
                run = closeColor(image.pixelColor(x, y), color, 24) ? run + 1 : 0;
                best = qMax(best, run);
            }
        }
        return best;
    }

    static int countColor(const QImage &image, const QRect &area, const QColor &color) {
        int count = 0;
        const QRect inside = area.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                count += closeColor(image.pixelColor(x, y), color, 1) ? 1 : 0;
            }
        }
        return count;
    }

    XServerSession _x;
};

QTEST_GUILESS_MAIN(XGalleryTest)
#include "tst_xgallery.moc"
