// The list view over a recording delegate and data source: the row search, which rows paint
// and with which state bits, the tracked rows through clicks, inserts and removes, the layout
// around a head view, and a source that repaints while it measures.

#include "support/WidgetEvents.h"
#include "support/WidgetTestEnv.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/listview.h"

#include <QContextMenuEvent>
#include <QtTest>

#include <functional>
#include <memory>
#include <numeric>

using namespace TestSupport;

namespace {

// Drives a real ListView with synthetic events and checks what it reports back. Recorder is both
// delegate and data source: it hands the list its row count and heights, and appends paint and
// mouse calls to two vectors that the tests compare. ShownList ties a recorder to a list in an
// exposed window and drops the paints of the first show. Its paint() renders part of the inner
// widget and returns the state bits by row. The recorder's heights must change before init,
// insertAt or removeAt is called, because the list reads them back through these callbacks.
class Recorder : public ListViewDelegate, public ListViewDataSource {
public:
    struct Painted {
        int index;
        int flags;
        // The whole-vector comparisons and painted.contains() in the tests depend on this
        // operator.
        bool operator==(const Painted &other) const {
            return index == other.index && flags == other.flags;
        }
    };

    int listViewCount(ListView *list) override { return heights.size(); }
    void refreashDimensionByWidth(ListView *list, int index, int width) override {
        // The height is stored in the row, not returned. at() needs an index within heights, so a
        // test that inserts a row must extend heights first.
        list->rowByIndex(index)->setHeight(heights.at(index));
        // The hook runs after the height is set, so a call back into the list finds this row
        // already measured.
        if (duringMeasure) duringMeasure(list, index);
    }
    void paintItem(Painter &p, ListView *list, int index, int paintType) override {
        painted.push_back({index, paintType});
    }
    // The default of -1 equals no row index, so nothing is held until a test sets it.
    bool itemHoldSelect(ListView *list, int index, int paintType) override { return index == held; }
    QWidget *headView(ListView *list) override { return head; }
    int headViewSkip(ListView *list) override { return headSkip; }
    void mouseEventItemIndex(ListView *list, int index, MouseEventType type) override {
        // The event type is kept in the flags field, which lets this log share the comparison of
        // the paint log.
        told.push_back({index, int(type)});
    }

    // The flags each painted row got, by index; -1 for a row not painted.
    QVector<int> flagsOf(int count) const {
        QVector<int> result(count, -1);
        // If a row was painted twice, the later flags win. An index at or beyond count would fall
        // outside the vector, so count must cover all painted rows.
        for (const Painted &p : painted) result[p.index] = p.flags;
        return result;
    }

    QVector<int> heights;
    QVector<Painted> painted;
    QVector<Painted> told; // index and event type
    int held = -1;
    QWidget *head = nullptr;
    int headSkip = 0;
    std::function<void(ListView *, int)> duringMeasure;
};

// A shown 300 x 300 list of rows of the given heights.
struct ShownList {
    explicit ShownList(QVector<int> heights) {
        // Set before the list exists, since init asks the recorder for the count and the heights.
        recorder.heights = heights;
        window.resize(300, 300);
        list = new ListView(&window, &recorder, &recorder);
        list->resize(300, 300);
        list->init();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Lets pending paints run now, so that the clear below removes them and they don't mix
        // with what a test causes.
        QApplication::processEvents();
        recorder.painted.clear();
    }

    ListViewScrollInner *inner() { return list->inner(); }

    // Paints the part of the rectangle inside the rows (as a repaint of it would) and returns
    // the flags each row was painted with, -1 for rows not painted.
    QVector<int> paint(const QRect &r) {
        recorder.painted.clear();
        // Clipping to the inner widget can leave nothing, as with no rows. The render is then
        // skipped, since an image without a size can't be painted on, and the rows come back as
        // unpainted.
        const QRect inside = r.intersected(inner()->rect());
        if (!inside.isEmpty()) {
            QImage image(inner()->size(), QImage::Format_ARGB32_Premultiplied);
            // The offset equals the region's corner, so the rows land in the image at their own
            // coordinates.
            inner()->render(&image, inside.topLeft(), QRegion(inside));
        }
        return recorder.flagsOf(recorder.heights.size());
    }

    QPoint rowPoint(int index) {
        const ListViewRow *row = list->rowByIndex(index);
        // The vertical middle keeps clear of the edges two rows share: row 2 of 30-pixel rows
        // starts at 60 and gives y 75.
        return QPoint(10, row->y() + row->height() / 2);
    }

    // Declared before the window so that it is destroyed after it. The window deletes the list as
    // its child, and the list holds pointers to this recorder.
    Recorder recorder;
    QWidget window;
    ListView *list = nullptr;
};

// Parentheses matter here: braces would make a vector of the two numbers instead of count copies
// of height.
QVector<int> uniform(int count, int height) { return QVector<int>(count, height); }

} // namespace

// Qt Test runs the private slots in the order they are declared, and rowAtPoint once for each line
// of rowAtPoint_data.
class ListViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    // Both edges of a row count as inside it, so y 10 belongs to row 0 (0 to 10) and to row 1 (10
    // to 30). The expected answer there depends on the order in which the search probes rows, and
    // changes if that order does.
    void rowAtPoint_data() {
        QTest::addColumn<QVector<int>>("heights");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("index");
        const QVector<int> rows{10, 20, 30}; // y 0, 10, 30
        QTest::newRow("inside the second") << rows << 15 << 1;
        QTest::newRow("shared edge: the row probed first") << rows << 10 << 1;
        QTest::newRow("last row's bottom edge") << rows << 60 << 2;
        QTest::newRow("below every row") << rows << 61 << -1;
        QTest::newRow("top") << rows << 0 << 0;
        QTest::newRow("above every row") << rows << -1 << -1;
        QTest::newRow("empty list") << QVector<int>() << 0 << -1;
    }

    void rowAtPoint() {
        QFETCH(QVector<int>, heights);
        QFETCH(int, y);
        QFETCH(int, index);
        ShownList s(heights);
        QCOMPARE(s.inner()->findIndexByPos(QPoint(5, y)), index);
        QCOMPARE(s.list->listViewHeight(), std::accumulate(heights.begin(), heights.end(), 0));
    }

    // The rectangle cuts through rows 2 (60 to 89) and 3 (90 to 119) without covering either, and
    // both must still paint. Rows 1 and 4 end and begin outside it.
    void onlyDamagedRowsPaint() {
        ShownList s(uniform(10, 30));
        // 65 to 94: rows 2 and 3 only.
        QCOMPARE(s.paint(QRect(0, 65, 300, 30)),
                 (QVector<int>{-1, -1, 0, 0, -1, -1, -1, -1, -1, -1}));
        ShownList empty({});
        QCOMPARE(empty.paint(QRect(0, 0, 300, 30)), QVector<int>());
    }

    void paintStates() {
        ShownList s(uniform(10, 30));
        QWidget *inner = s.inner();
        sendMouse(inner, QEvent::MouseButtonPress, s.rowPoint(3), Qt::LeftButton, Qt::LeftButton);
        // Released on another row than the press: the click goes to the row under the release, and
        // row 3 keeps no state.
        sendMouse(inner, QEvent::MouseButtonRelease, s.rowPoint(4), Qt::LeftButton);
        sendMouse(inner, QEvent::MouseButtonDblClick, s.rowPoint(5), Qt::LeftButton,
                  Qt::LeftButton);
        QContextMenuEvent context(QContextMenuEvent::Mouse, s.rowPoint(6));
        QApplication::sendEvent(inner, &context);
        sendEnter(inner);
        sendMouse(inner, QEvent::MouseMove, s.rowPoint(2), Qt::NoButton);
        // Row 7 was never clicked, yet it paints with the same bit 4 as the clicked row 4, because
        // the delegate says it holds the selection.
        s.recorder.held = 7;
        // hover 2, press 3 (no bit), click 4, double click 5, context 6, held 7.
        QCOMPARE(s.paint(QRect(0, 0, 300, 300)), (QVector<int>{0, 0, 2, 0, 4, 8, 16, 4, 0, 0}));
        QCOMPARE(s.recorder.told,
                 (QVector<Recorder::Painted>{{3, ListViewDelegate::MousePress},
                                             {4, ListViewDelegate::MouseClick},
                                             {5, ListViewDelegate::MouseDoubleClick},
                                             {6, ListViewDelegate::MouseShowContext},
                                             {2, ListViewDelegate::MouseHover}}));

        // Leaving: no hovered row, no position.
        QCOMPARE(s.list->mousePos(), s.rowPoint(2));
        sendLeave(inner);
        QCOMPARE(s.list->mousePos(), QPoint(-1, -1));
        QCOMPARE(s.paint(QRect(0, 0, 300, 300)).at(2), 0);
    }

    void clickOnEmptySpaceClears() {
        ShownList s(uniform(3, 30));
        QWidget *inner = s.inner();
        s.list->setClickAt(1);
        // setClickAt reports a click itself, so the log is emptied to show just what the mouse
        // events add.
        s.recorder.told.clear();
        // Three rows of 30 end at 90, so y 200 is on no row. Neither the press nor the release may
        // be reported, but row 1 must lose its click.
        sendMouse(inner, QEvent::MouseButtonPress, QPoint(10, 200), Qt::LeftButton, Qt::LeftButton);
        sendMouse(inner, QEvent::MouseButtonRelease, QPoint(10, 200), Qt::LeftButton);
        QVERIFY(s.recorder.told.isEmpty());
        QCOMPARE(s.paint(QRect(0, 0, 300, 90)), (QVector<int>{0, 0, 0}));
    }

    // A right press is reported like a left one, but its release makes no click and leaves the
    // clicked row as it was.
    void rightButton() {
        ShownList s(uniform(5, 30));
        QWidget *inner = s.inner();
        s.list->setClickAt(1);
        s.recorder.told.clear();
        sendMouse(inner, QEvent::MouseButtonPress, s.rowPoint(3), Qt::RightButton, Qt::RightButton);
        sendMouse(inner, QEvent::MouseButtonRelease, s.rowPoint(3), Qt::RightButton);
        QCOMPARE(s.recorder.told, (QVector<Recorder::Painted>{{3, ListViewDelegate::MousePress}}));
        QCOMPARE(s.paint(QRect(0, 0, 300, 150)).at(1), int(PaintClick));
    }

    void setClickAtTellsTheDelegate() {
        ShownList s(uniform(10, 30));
        s.list->setClickAt(1);
        // The repaint that setClickAt asks for arrives through the event loop, so it has to run
        // before the paint log is read.
        QApplication::processEvents();
        QVERIFY(s.recorder.painted.contains({1, PaintClick}));
        s.recorder.painted.clear();
        s.list->setClickAt(1); // already clicked: told again, nothing repainted
        QApplication::processEvents();
        QVERIFY(s.recorder.painted.isEmpty());
        QCOMPARE(s.recorder.told, (QVector<Recorder::Painted>{{1, ListViewDelegate::MouseClick},
                                                              {1, ListViewDelegate::MouseClick}}));
        s.list->setClickAt(10); // beyond the rows: cleared, the delegate not told
        QCOMPARE(s.recorder.told.size(), 2);
        QCOMPARE(s.paint(QRect(0, 0, 300, 60)).at(1), 0);
    }

    void insertsAndRemovesShiftTrackedRows() {
        ShownList s(uniform(5, 30));
        s.list->setClickAt(2);
        s.recorder.heights.insert(0, 40);
        s.list->insertAt(0);
        // The old row 2 is now row 3 and starts after 40 + 30 + 30 = 100. The click moves with it,
        // so bit 4 shows at index 3 below.
        QCOMPARE(s.list->rowByIndex(3)->y(), 100);
        QCOMPARE(s.paint(QRect(0, 0, 300, 200)), (QVector<int>{0, 0, 0, 4, 0, 0}));
        s.recorder.heights.remove(0);
        s.list->removeAt(0);
        QCOMPARE(s.paint(QRect(0, 0, 300, 150)), (QVector<int>{0, 0, 4, 0, 0}));
        QCOMPARE(s.list->listViewHeight(), 150);

        // At the count: appended; beyond it: nothing.
        s.recorder.heights.append(50);
        s.list->insertAt(5);
        QCOMPARE(s.inner()->rowCount(), 6);
        QCOMPARE(s.list->rowByIndex(5)->y(), 150);
        QCOMPARE(s.list->listViewHeight(), 200);
        s.list->insertAt(7);
        QCOMPARE(s.inner()->rowCount(), 6);
        s.list->removeAt(6);
        s.list->removeAt(-1);
        QCOMPARE(s.inner()->rowCount(), 6);

        // Removing the clicked row clears the click.
        s.recorder.heights.remove(2);
        // Four rows of 30 and the one of 50 remain, 170 in all. The old row 3 moves into index 2
        // and must not inherit the click.
        s.list->removeAt(2);
        QCOMPARE(s.paint(QRect(0, 0, 300, 170)), (QVector<int>{0, 0, 0, 0, 0}));
    }

    // A row inserted without a height sits where it belongs, so the search still finds the
    // rows above it.
    void zeroHeightInsertKeepsTheSearch() {
        ShownList s(uniform(5, 10));
        s.recorder.heights.insert(4, 0);
        s.list->insertAt(4);
        QCOMPARE(s.list->rowByIndex(4)->y(), 40);
        // Rows 4 and 5 both start at 40, and row 4 has no height. So 35 is in row 3 (30 to 40) and
        // 45 in row 5 (40 to 50).
        QCOMPARE(s.inner()->findIndexByPos(QPoint(0, 35)), 3);
        QCOMPARE(s.inner()->findIndexByPos(QPoint(0, 45)), 5);
    }

    // Calling init again rereads both count and heights, here from 5 rows of 30 to 4 of 20. The
    // clicked index 2 still exists and stays clicked.
    void initKeepsTrackedRows() {
        ShownList s(uniform(5, 30));
        s.list->setClickAt(2);
        s.recorder.heights = uniform(4, 20);
        s.list->init();
        QCOMPARE(s.list->listViewHeight(), 80);
        QCOMPARE(s.paint(QRect(0, 0, 300, 80)), (QVector<int>{0, 0, 4, 0}));
    }

    void headViewLayout() {
        Recorder recorder;
        recorder.heights = uniform(20, 30);
        auto *head = new QWidget(); // the list takes it as a child
        head->resize(300, 40);
        recorder.head = head;
        recorder.headSkip = 5;
        QWidget window;
        // Created after the window, so it is destroyed first and leaves the window's children.
        // Otherwise the window would try to delete an object on the stack.
        ListView list(&window, &recorder, &recorder);
        list.resize(300, 300);
        // The spy has to exist before init, which emits the signal once during the call.
        QSignalSpy scrolled(&list, &ListView::scrolled);
        list.init();
        QCOMPARE(scrolled.count(), 1);
        QCOMPARE(head->parentWidget(), &list);
        QCOMPARE(head->pos(), QPoint(0, 0));
        // The scroll area starts below the head and its gap, 40 + 5 = 45, and takes the remaining
        // 300 - 45 = 255.
        QCOMPARE(list.scrollArea()->geometry(), QRect(0, 45, 300, 255));
        QCOMPARE(list.inner()->width(), 300);
    }

    void repaintWhileMeasuring() {
        Recorder recorder;
        recorder.heights = uniform(50, 30);
        int measured = 0;
        recorder.duringMeasure = [&measured](ListView *list, int index) {
            // Asks for a repaint of the very row being measured, so the list is entered again
            // before its measuring loop has ended.
            ++measured;
            list->updateAt(index);
        };
        QWidget window;
        ListView list(&window, &recorder, &recorder);
        list.resize(300, 300);
        list.init();
        // A lower bound, since a row may be measured more than once. The exact heights below show
        // that nothing was counted twice.
        QVERIFY(measured >= 50);
        QCOMPARE(list.listViewHeight(), 1500);
        recorder.heights.insert(10, 30);
        list.insertAt(10);
        QCOMPARE(list.listViewHeight(), 1530);
    }

    void scrollingPositions() {
        ShownList s(uniform(100, 30));
        s.list->scrollToY(600);
        QCOMPARE(s.list->currentListViewTopPos(), 600);
        // 600 is both the bottom edge of row 19 and the top of row 20, so this too depends on the
        // probing order.
        QCOMPARE(s.list->currentListTopIndex(), 20);
        QCOMPARE(s.list->currentListViewBottomPos(), 900);
        QCOMPARE(s.list->currentListBottomIndex(), 30); // the edge row probed first
        // A 64-bit position is clamped, never cut to its low 32 bits.
        s.list->scrollToY((int64(1) << 32) + 100);
        QCOMPARE(s.list->currentListViewTopPos(), 3000 - 300);
        s.list->scrollToY(-(int64(1) << 32) + 100);
        QCOMPARE(s.list->currentListViewTopPos(), 0);
    }

    void innerExtras() {
        ShownList s(uniform(3, 30));
        // The name has letters outside ASCII, so setting and reading must treat it alike or the
        // value isn't found.
        s.list->setInnerProperty(QStringLiteral("r\u00e9sum\u00e9"), 7);
        QCOMPARE(s.list->innerProperty(QStringLiteral("r\u00e9sum\u00e9")).toInt(), 7);
        auto *child = new QWidget();
        s.list->addWidgetToInner(child);
        QCOMPARE(child->parentWidget(), s.list->inner());
        // A null widget must be accepted and ignored; the check is that the call returns.
        s.list->addWidgetToInner(nullptr);
    }
};

QTEST_MAIN(ListViewTest)
#include "tst_listview.moc"
