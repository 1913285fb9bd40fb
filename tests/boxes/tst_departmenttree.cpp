// The foldable department tree over the real department directory: the rows a load builds
// (and the row of the people without a department), folding and unfolding by the triangle
// and by a virtual department, selection and its report, the first-title row of a host, and
// failed loads asked again a few times.

#include "boxes/OrganizationListView.h"
#include "session/registry/DepartmentManager.h"
#include "support/WidgetEvents.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/OrganizationFixture.h"
#include "ui/style/style_auto.h"

#include <QMouseEvent>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

struct Recorder : OrganizationListViewDelegate {
    QList<quint64> chosen;
    bool title = false;
    int titleClicks = 0;
    void didSelectItem(OrganizationListView *, int, OrganizationItem *item) override {
        chosen << item->nodeID();
    }
    bool hasFirstTitle(OrganizationListView *) override { return title; }
    void clickFirstTitle(OrganizationListView *) override { ++titleClicks; }
};

struct Tree {
    QWidget parent;
    Recorder recorder;
    std::unique_ptr<OrganizationListView> view;
    explicit Tree(bool title = false, bool noDepartmentRow = false) {
        recorder.title = title;
        view = std::make_unique<OrganizationListView>(&parent, &recorder);
        view->setNeedShowRootNodeAtEnd(noDepartmentRow);
        view->resize(400, 600);
        parent.resize(400, 600);
        parent.show();
    }
    // Clicks the row of a department, on its triangle or on its name.
    void click(quint64 id, bool onTriangle) {
        const int treeIndex = view->shownIds().indexOf(id);
        const int listIndex = treeIndex + (recorder.title ? 1 : 0);
        ListView *list = view->listView();
        list->init();
        ListViewRow *row = list->rowByIndex(listIndex);
        QVERIFY(row);
        const QRect square = view->triangleRect(view->nodeByID(id), row->height());
        const QPoint at =
            onTriangle ? square.center() : QPoint(row->width() - 40, row->height() / 2);
        // The list reads the pointer from its inner widget's last move.
        sendEnter(list->inner());
        sendMouse(list->inner(), QEvent::MouseMove, QPoint(at.x(), row->y() + at.y()),
                  Qt::NoButton);
        view->mouseEventItemIndex(list, listIndex, ListViewDelegate::MouseClick);
    }
};

} // namespace

class TestDepartmentTree : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    // A load shows the top departments at depth 1 and, when asked, the no-department row
    // with its stored count; nothing before the first load.
    void load() {
        OrganizationFixture organization;
        Tree tree(false, true);
        QVERIFY(tree.view->shownIds().isEmpty());
        tree.view->setRootNodeMemberCount(7);
        emit DepartmentManager::shareInstance()->loadedDepartments();
        QCOMPARE(tree.view->shownIds(),
                 (QVector<quint64>{10, 20, OrganizationListView::kNoDepartmentId}));
        QCOMPARE(tree.view->nodeByID(10)->dep(), 1u);
        QCOMPARE(tree.view->nodeByID(11)->dep(), 2u);
        QCOMPARE(tree.view->nodeByID(OrganizationListView::kNoDepartmentId)->memberCount(), 7u);
        QCOMPARE(tree.view->nodeByID(OrganizationListView::kNoDepartmentId)->name(),
                 QStringLiteral("No department member"));
        QCOMPARE(tree.view->listViewCount(tree.view->listView()), 3);
        QVERIFY(!tree.view->nodeByID(999));

        // Folding and unfolding; hideNodeByID(0) does nothing.
        tree.view->showNodeByID(10);
        tree.view->showNodeByID(11);
        QCOMPARE(tree.view->shownIds(), (QVector<quint64>{10, 11, 111, 112, 12, 20,
                                                          OrganizationListView::kNoDepartmentId}));
        tree.view->hideNodeByID(10);
        QCOMPARE(tree.view->shownIds(),
                 (QVector<quint64>{10, 20, OrganizationListView::kNoDepartmentId}));
        QVERIFY(!tree.view->nodeByID(11)->isSpread());
        tree.view->hideNodeByID(0);
        QCOMPARE(tree.view->shownIds().size(), 3);
        tree.view->showNodeByID(10);
        QCOMPARE(tree.view->shownIds(),
                 (QVector<quint64>{10, 11, 12, 20, OrganizationListView::kNoDepartmentId}));

        // Rows: margins 5/0/5/0, the item height.
        ListView *list = tree.view->listView();
        list->init();
        ListViewRow *row = list->rowByIndex(0);
        QVERIFY(row);
        QCOMPARE(row->height(), int(st::organizationListItemHeight));
        QCOMPARE(row->marginLeft(), 5);
        QCOMPARE(row->marginRight(), 5);
    }

    // A second load replaces every item; a department naming itself as parent stands at the
    // top both times (the second time its parent lookup finds the item being replaced).
    void reloadSelfParent() {
        OrganizationFixture organization;
        OrganizationFixture::department(30, 30, "Self", 1);
        Tree tree;
        emit DepartmentManager::shareInstance()->loadedDepartments();
        emit DepartmentManager::shareInstance()->loadedDepartments();
        QCOMPARE(tree.view->shownIds(), (QVector<quint64>{10, 20, 30}));
        QCOMPARE(tree.view->nodeByID(30)->dep(), 1u);
        QCOMPARE(tree.view->nodeByID(11)->dep(), 2u);
        tree.view->showNodeByID(30);
        tree.view->hideNodeByID(30);
        tree.view->showNodeByID(10);
        QCOMPARE(tree.view->shownIds(), (QVector<quint64>{10, 11, 12, 20, 30}));
    }

    // Clicks: a triangle toggles without selecting, a name selects and reports, a virtual
    // department toggles on any click; hold-select off reports without moving the highlight;
    // before any choice the selection is the root.
    void clicks() {
        OrganizationFixture organization;
        Tree tree;
        emit DepartmentManager::shareInstance()->loadedDepartments();
        QVector<OrganizationItem *> selected;
        tree.view->fillSelected(selected);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected[0]->nodeID(), quint64(0));

        tree.click(10, true);
        QCOMPARE(tree.view->shownIds(), (QVector<quint64>{10, 11, 12, 20}));
        QVERIFY(tree.recorder.chosen.isEmpty());
        tree.click(11, false);
        QCOMPARE(tree.recorder.chosen, QList<quint64>{11});
        QCOMPARE(tree.view->selectedId(), quint64(11));
        tree.click(12, false); // virtual: folds and unfolds only
        QVERIFY(tree.view->nodeByID(12)->isSpread());
        QCOMPARE(tree.recorder.chosen.size(), 1);
        tree.view->setHoldSelect(false);
        tree.click(20, false);
        QCOMPARE(tree.recorder.chosen.last(), quint64(20));
        QCOMPARE(tree.view->selectedId(), quint64(11));
        tree.view->hideNodeByID(10); // the selection survives the fold
        tree.view->fillSelected(selected);
        QCOMPARE(selected[0]->nodeID(), quint64(11));
    }

    // A host's first row: counted, clicked through to the host, the pointing hand.
    void firstTitle() {
        OrganizationFixture organization;
        Tree tree(true);
        emit DepartmentManager::shareInstance()->loadedDepartments();
        ListView *list = tree.view->listView();
        QCOMPARE(tree.view->listViewCount(list), 3);
        list->init();
        tree.view->mouseEventItemIndex(list, 0, ListViewDelegate::MouseClick);
        QCOMPARE(tree.recorder.titleClicks, 1);
        Qt::CursorShape cursor = Qt::ArrowCursor;
        tree.view->decorateCursorByItemIndex(list, 0, ListViewDelegate::MouseHover, cursor);
        QCOMPARE(cursor, Qt::PointingHandCursor);
        tree.click(20, true);
        QCOMPARE(tree.view->shownIds(), (QVector<quint64>{10, 20, 21}));
    }
};

QTEST_MAIN(TestDepartmentTree)
#include "tst_departmenttree.moc"
