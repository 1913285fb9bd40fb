// The list layouts of the boxes: where each puts its scroll areas for a box height, the
// second top skip, tab B staying hidden after the fade, the setters that wait for the next
// resize, and the content given to init going with the box.

#include "support/WidgetTestEnv.h"
#include "ui/boxes/ScrollableBox.h"
#include "ui/widgets/scrollarea.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

// The layouts as a box uses them: init, then prepare().
class ListBox : public ScrollableBox {
public:
    ListBox(int height, int bottomSkip, int topSkip) : ScrollableBox(st::boxScroll, 300) {
        init(new QWidget(), bottomSkip, topSkip);
        setMaxHeight(height);
        prepare();
    }
};

class DoubleBox : public DoubleScrollableBox {
public:
    DoubleBox(int height, int bottomSkip, int topSkip, int secondTopSkip)
        : DoubleScrollableBox(st::boxScroll, 300) {
        init(new QWidget(), new QWidget(), bottomSkip, topSkip, secondTopSkip);
        setMaxHeight(height);
        prepare();
    }
};

class TabsBox : public TwoTagScrollableBox {
public:
    explicit TabsBox(int height) : TwoTagScrollableBox(st::boxScroll, 300) {
        init(new QWidget(), new QWidget(), 10, 50);
        setMaxHeight(height);
        prepare();
    }
};

// A box that frees its content in its own destructor, as several of the program's do.
class FreeingBox : public ScrollableBox {
public:
    FreeingBox() : ScrollableBox(st::boxScroll, 300), _content(new QWidget()) {
        init(_content);
        prepare();
    }
    ~FreeingBox() override { delete _content; }

private:
    QWidget *_content;
};

} // namespace

class ListLayoutsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    void single_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<QRect>("area");
        QTest::newRow("room") << 400 << QRect(0, 50, 300, 340);
        QTest::newRow("exactly the skips") << 60 << QRect(0, 50, 300, 0);
        QTest::newRow("lower than the skips") << 40 << QRect(0, 50, 300, 0);
    }
    void single() {
        QFETCH(int, height);
        QFETCH(QRect, area);
        ListBox box(height, 10, 50);
        QCOMPARE(box.scrollArea()->geometry(), area);
        QVERIFY(box.closeButton());
        // setTopSkip lays out at once.
        box.setTopSkip(20);
        QCOMPARE(box.scrollArea()->y(), 20);
    }

    void twoHalves_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("secondTopSkip");
        QTest::addColumn<QRect>("first");
        QTest::addColumn<QRect>("second");
        // half = 200: first 50..190, second 200 + t .. 390.
        QTest::newRow("even") << 400 << 30 << QRect(0, 50, 300, 140) << QRect(0, 230, 300, 160);
        // half = 200 of 401: the spare row stays below the second area.
        QTest::newRow("odd") << 401 << 30 << QRect(0, 50, 300, 140) << QRect(0, 230, 300, 160);
        QTest::newRow("second skip 0 is the top skip")
            << 400 << 0 << QRect(0, 50, 300, 140) << QRect(0, 250, 300, 140);
        QTest::newRow("too low") << 100 << 0 << QRect(0, 50, 300, 0) << QRect(0, 100, 300, 0);
    }
    void twoHalves() {
        QFETCH(int, height);
        QFETCH(int, secondTopSkip);
        QFETCH(QRect, first);
        QFETCH(QRect, second);
        DoubleBox box(height, 10, 50, secondTopSkip);
        QCOMPARE(box.firstArea()->geometry(), first);
        QCOMPARE(box.secondArea()->geometry(), second);
    }

    // Tab A shows after the fade and tab B stays hidden; the skip setters wait for a resize.
    void tabs() {
        TabsBox box(400);
        QVERIFY(!box.areaA()->isVisibleTo(&box));
        box.animStep(1.);
        QVERIFY(box.areaA()->isVisibleTo(&box));
        QVERIFY(!box.areaB()->isVisibleTo(&box));
        QCOMPARE(box.areaB()->geometry(), QRect(0, 50, 300, 340));

        box.setASkip(20, 100);
        box.setBSkip(0, 80);
        QCOMPARE(box.areaA()->geometry(), QRect(0, 50, 300, 340));
        QCOMPARE(box.areaB()->geometry(), QRect(0, 50, 300, 340));
        box.setMaxHeight(500);
        myEnsureResized(&box); // a box off screen gets its resize when shown
        QCOMPARE(box.areaA()->geometry(), QRect(0, 100, 300, 380));
        QCOMPARE(box.areaB()->geometry(), QRect(0, 80, 300, 420));
    }

    // The scroll areas give their content back when they go: the layout frees what init was
    // given, also when the box freed it first itself.
    void contentGoesWithTheBox_data() {
        QTest::addColumn<QString>("layout");
        QTest::newRow("one area") << QStringLiteral("single");
        QTest::newRow("two halves") << QStringLiteral("double");
        QTest::newRow("two tabs") << QStringLiteral("tabs");
        QTest::newRow("freed by the box first") << QStringLiteral("freeing");
    }
    void contentGoesWithTheBox() {
        QFETCH(QString, layout);
        std::unique_ptr<QWidget> box;
        QList<QPointer<QWidget>> content;
        if (layout == QLatin1String("single")) {
            auto *single = new ListBox(400, 10, 50);
            box.reset(single);
            content << single->scrollArea()->widget();
        } else if (layout == QLatin1String("double")) {
            auto *two = new DoubleBox(400, 10, 50, 0);
            box.reset(two);
            content << two->firstArea()->widget() << two->secondArea()->widget();
        } else if (layout == QLatin1String("tabs")) {
            auto *tabs = new TabsBox(400);
            box.reset(tabs);
            content << tabs->areaA()->widget() << tabs->areaB()->widget();
        } else {
            auto *freeing = new FreeingBox();
            box.reset(freeing);
            content << freeing->scrollArea()->widget();
        }
        for (const QPointer<QWidget> &widget : content) QVERIFY(widget);
        box.reset();
        for (const QPointer<QWidget> &widget : content) QVERIFY(!widget);
    }

    // The places of the grouping layout move nothing until the next resize.
    void grouping() {
        GroupGroupingItemListBox box(st::boxScroll);
        QCOMPARE(box.maxHeight(), int(st::boxMaxListHeight));
        myEnsureResized(&box);
        const QRect first = box.firstArea()->geometry(), second = box.secondArea()->geometry();
        box.setItemAStartandHeight(60, 100);
        box.setItemBStartandHeight(200, 150);
        QCOMPARE(box.firstArea()->geometry(), first);
        QCOMPARE(box.secondArea()->geometry(), second);
        box.resizeMaxHeight(box.width() - 2, 500);
        myEnsureResized(&box);
        QCOMPARE(box.firstArea()->geometry(), QRect(0, 60, box.width(), 100));
        QCOMPARE(box.secondArea()->geometry(), QRect(0, 200, box.width(), 150));
    }
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    ListLayoutsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_listlayouts.moc"
