// The chat list on an X server of the test's own (main_dialogsgallery): two Downs typed
// through the server move the highlight from the first chat to the third, whose band alone
// then shows the highlight colour on the screen; the pointer moved onto the first band takes
// it there; Return chooses that chat. The draft's label is pure red on the draft's row and
// nowhere else; the pinned row and the unread badge show their colours where the row
// painting puts them; "ann" typed into the filter field brings the filter, people and
// channel results. Skipped when the X tools are not installed.

#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "support/XServerSession.h"
#include "ui/style/style_auto.h"

#include <QtTest>

using namespace TestSupport;

namespace {

QString gallery() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/main_dialogsgallery");
}

// The bands (row indexes) whose pixels show `colour` at the row's free corners: left of the
// avatar and right of the dates and badges, above, beside and below the avatar.
QList<int> bandsOf(const QImage &screen, const QRect &list, int rows, const QColor &colour) {
    const int h = int(st::dlgHeight);
    QList<int> out;
    for (int i = 0; i < rows; ++i) {
        bool all = true;
        for (const int dy : {2, h / 2, h - 3}) {
            for (const int x : {list.left() + 2, list.right() - 2}) {
                if (screen.pixelColor(x, list.top() + i * h + dy) != colour) all = false;
            }
        }
        if (all) out << i;
    }
    return out;
}

// The pixels of pure red ink inside the rectangle: on the way from white to (255, 0, 0), as
// the smoothed edges of thin red text on white are, and clearly red.
int redPixels(const QImage &screen, const QRect &area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            if (c.red() == 255 && c.green() == c.blue() && c.green() < 160) ++count;
        }
    }
    return count;
}

} // namespace

class XDialogsTest : public QObject {
    Q_OBJECT

    XServerSession _x;
    std::unique_ptr<WidgetTestEnv> _env;

    QImage shot(const QString &name) {
        QTest::qWait(300); // the frame reaches the X server
        const QImage image = _x.screen();
        image.save(testOutputDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
        return image;
    }

private slots:
    void initTestCase() {
        const QString missing = XServerSession::missingTool(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        QVERIFY2(QFile::exists(gallery()), qPrintable(gallery()));
        _env = std::make_unique<WidgetTestEnv>();
        QVERIFY2(_x.startServer(QStringLiteral("1024x768x24")), qPrintable(_x.error()));
        QVERIFY2(_x.startProgram(gallery(), {}), qPrintable(_x.error()));
    }
    void cleanupTestCase() {
        _x.stop();
        _env.reset();
    }

    void keysAndPointer() {
        const QRect list = _x.geometry(QStringLiteral("list"));
        const QRect column(0, 0, 350, list.bottom());
        QVERIFY(list.isValid());
        const int h = int(st::dlgHeight);
        const int rows = list.height() / h;
        QCOMPARE(rows, 7);
        const QColor hover = st::dlgHoverBG->color;
        const QColor plain = st::dlgBG->color;

        // The pointer rests off the column (the screen's middle): the list keeps the
        // highlight on its first chat, as the stored chat list left it.
        QVERIFY(!column.contains(512, 384));
        QImage screen = shot(QStringLiteral("xdialogs_start"));
        QCOMPARE(bandsOf(screen, list, rows, hover), QList<int>({0}));

        QVERIFY(
            _x.xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down")}));
        screen = shot(QStringLiteral("xdialogs_down_down"));
        QCOMPARE(bandsOf(screen, list, rows, hover), QList<int>({2}));
        // The rows left are plain, the pinned chat's tinted.
        QCOMPARE(bandsOf(screen, list, rows, plain), QList<int>({0, 3, 4, 5, 6}));
        QCOMPARE(bandsOf(screen, list, rows, st::stickBG->color), QList<int>({1}));

        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(list.center().x()),
                            QString::number(list.top() + h / 2)}));
        screen = shot(QStringLiteral("xdialogs_pointer"));
        QCOMPARE(bandsOf(screen, list, rows, hover), QList<int>({0}));
        QCOMPARE(bandsOf(screen, list, rows, plain), QList<int>({2, 3, 4, 5, 6}));
        QCOMPARE(bandsOf(screen, list, rows, st::stickBG->color), QList<int>({1}));

        QVERIFY(_x.xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("chosen u100")), qPrintable(_x.lines().join('\n')));
    }

    // Where the row painting puts the draft, the pinned tint and the badge, on the screen.
    void rowColours() {
        const QRect list = _x.geometry(QStringLiteral("list"));
        const int h = int(st::dlgHeight);
        const auto rowOf = [this](const QString &peer) {
            for (const QString &line : _x.lines()) {
                const QStringList parts = line.split(' ');
                if (parts.size() == 3 && parts[0] == "row" && parts[2] == peer)
                    return parts[1].toInt();
            }
            return -1;
        };
        const int draftRow = rowOf(QStringLiteral("u2"));
        const int pinnedRow = rowOf(QStringLiteral("u4"));
        const int unreadRow = rowOf(QStringLiteral("u1"));
        QVERIFY(draftRow >= 0 && pinnedRow >= 0 && unreadRow >= 0);
        const QImage screen = shot(QStringLiteral("xdialogs_rows"));

        const QRect draftBand(list.left(), list.top() + draftRow * h, list.width(), h);
        QVERIFY(redPixels(screen, draftBand) > 10);
        QCOMPARE(redPixels(screen, list) - redPixels(screen, draftBand), 0);

        QCOMPARE(screen.pixelColor(list.left() + 2, list.top() + pinnedRow * h + 2),
                 st::stickBG->color);

        // The badge: its fill on the name line, ending the row's padding before the right
        // edge (found on the screen: this process may measure the badge's font otherwise).
        const int rowTop = list.top() + unreadRow * h;
        int fill = 0, top = -1, right = -1;
        for (int y = rowTop; y < rowTop + h; ++y) {
            for (int x = list.left(); x <= list.right(); ++x) {
                if (screen.pixelColor(x, y) != st::dlgUnreadBG->color) continue;
                ++fill;
                if (top < 0) top = y;
                right = qMax(right, x);
            }
        }
        QVERIFY2(fill > 100, qPrintable(QString::number(fill)));
        // (The list's reported width leaves out the scroll bar's strip, which rows paint under.)
        const int end = list.left() + list.width();
        QVERIFY2(right >= end - 2 * int(st::dlgPaddingHor) && right < end + int(st::dlgPaddingHor),
                 qPrintable(QStringLiteral("%1 %2").arg(right).arg(end)));
        const int nameTop = rowTop + int(st::dlgPaddingVer + st::dlgNameTop);
        QVERIFY2(top >= nameTop && top <= nameTop + 2, qPrintable(QString::number(top)));
    }

    void typedFilter() {
        const QRect filter = _x.geometry(QStringLiteral("filter"));
        QVERIFY(filter.isValid());
        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(filter.center().x()),
                            QString::number(filter.center().y()), QStringLiteral("click"),
                            QStringLiteral("1")}));
        QVERIFY(_x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                            QStringLiteral("ann")}));
        // Filter state, one local result (Anna Berg), two people, the channel section.
        QVERIFY2(_x.waitForLine(QStringLiteral("filtered 1 1 2 1")),
                 qPrintable(_x.lines().join('\n')));
        shot(QStringLiteral("xdialogs_filter_ann"));
    }
};

QTEST_MAIN(XDialogsTest)
#include "tst_xdialogs.moc"
