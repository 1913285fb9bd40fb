// The chat list on an X server of the test's own (main_dialogsgallery): two Downs typed
// through the server move the highlight from the first chat to the third, whose band alone
// then shows the highlight colour on the screen; the pointer moved onto the first band takes
// it there; Return chooses that chat. The draft's label is pure red on the draft's row and
// nowhere else; the pinned row and the unread badge show their colours where the row
// painting puts them; "ann" typed into the filter field brings the filter, people and
// channel results. A click on the address-book switch of the real column (over 40 stored
// chats) slides the address book in over the list: held at a quarter and at half of its
// time, the screen shows the list left of the moving edge and the address book's left part
// right of it; at the end the address book alone. Skipped when the X tools are not installed.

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

    // The last: it starts the gallery anew, on the real column over stored chats.
    void addressSlide() {
        QVERIFY2(_x.startProgram(gallery(), {QStringLiteral("--stored"), QStringLiteral("40")}),
                 qPrintable(_x.error()));
        const QRect area = _x.geometry(QStringLiteral("scroll"));
        const QRect button = _x.geometry(QStringLiteral("addressSwitch"));
        QVERIFY(area.isValid() && button.isValid());
        const QImage before = shot(QStringLiteral("xdialogs_slide_before"));
        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(button.center().x()),
                            QString::number(button.center().y()), QStringLiteral("click"),
                            QStringLiteral("1")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("slide ")), qPrintable(_x.lines().join('\n')));
        const int duration = _x.lineStarting(QStringLiteral("slide ")).section(' ', 1).toInt();
        QVERIFY(duration > 0);
        const auto frame = [this](int ms) {
            _x.tell(QStringLiteral("frame %1").arg(ms));
            return _x.waitForLine(QStringLiteral("frame %1").arg(ms));
        };
        QImage frames[2];
        const int times[2] = {duration / 4, duration / 2};
        for (int i = 0; i < 2; ++i) {
            QVERIFY(frame(times[i]));
            frames[i] = shot(QStringLiteral("xdialogs_slide_%1").arg(times[i]));
        }
        QVERIFY(frame(duration));
        const QImage end = shot(QStringLiteral("xdialogs_slide_end"));

        // The address book is not the list: most of the area changed.
        const auto differing = [&area](const QImage &a, const QImage &b) {
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); y += 3)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (a.pixel(x, y) != b.pixel(x, y)) ++count;
            return count;
        };
        QVERIFY2(differing(before, end) > area.width() * area.height() / 3 / 20,
                 qPrintable(QString::number(differing(before, end))));
        // Left of the edge the list stands; right of it the address book's left part, which
        // ends where the end frame shows it.
        for (int i = 0; i < 2; ++i) {
            const int edge = area.left() + area.width() - area.width() * times[i] / duration;
            int listSide = 0, listSame = 0, bookSide = 0, bookSame = 0;
            for (int y = area.top(); y <= area.bottom(); y += 3) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    if (x < edge - 3) {
                        ++listSide;
                        if (frames[i].pixel(x, y) == before.pixel(x, y)) ++listSame;
                    } else if (x > edge + 3) {
                        ++bookSide;
                        const int shifted = x - (edge - area.left());
                        if (frames[i].pixel(x, y) == end.pixel(shifted, y)) ++bookSame;
                    }
                }
            }
            const QString counts = QStringLiteral("at %1 ms: list %2/%3, book %4/%5")
                                       .arg(times[i])
                                       .arg(listSame)
                                       .arg(listSide)
                                       .arg(bookSame)
                                       .arg(bookSide);
            QVERIFY2(listSame >= listSide * 99 / 100, qPrintable(counts));
            QVERIFY2(bookSame >= bookSide * 99 / 100, qPrintable(counts));
        }
    }
};

QTEST_MAIN(XDialogsTest)
#include "tst_xdialogs.moc"
