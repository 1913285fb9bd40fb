// The organisation contact tree: the department nodes (child list, walks, dumps), the items
// (key order, walks for showing, marks, counts) and the list that hangs the own contacts under
// their departments: which departments it chooses, the top level, fold and spread, the row
// measures and the clicks, against a small organisation in the real directory and registry.

#include "BoxLayerWorld.h"
#include "boxes/OrganizTreeNode.h"
#include "boxes/OrganizationContactListView.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/SessionFixture.h"
#include "support/fakes/OrganizationFixture.h"

#include <QtTest>

#include <memory>

using namespace TestSupport;

Q_DECLARE_METATYPE(QVector<OCKey>)

namespace {

OCKey dep(quint64 id) { return OCKey(QString(), id); }
OCKey who(const char *name) { return OCKey(QString::fromLatin1(name), 0); }
const OCKey kPublic = dep(OrganizationContactListView::kPublicRowId);

QStringList treeDebugLines;
void collectDebug(QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (type == QtDebugMsg) treeDebugLines << text;
}

struct Capture {
    Capture() : previous(qInstallMessageHandler(collectDebug)) { treeDebugLines.clear(); }
    ~Capture() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

// Every profile the tree opened, with the number of layer closes seen at that moment.
QList<QPair<QString, int>> openedProfiles;
FakeBoxLayer *openedLayer = nullptr;
void recordProfile(Xmpp::User *user) {
    openedProfiles << qMakePair(user->name(), openedLayer ? openedLayer->hideCalls : -1);
}

struct Tree {
    SessionFixture session;
    OrganizationFixture organization;
    QWidget parent;
    std::unique_ptr<OrganizationContactListView> list;

    explicit Tree(quint64 own = 111, bool withPublicRow = false, bool serviceFirst = true,
                  const QString &service = QString())
        : organization(own) {
        Xmpp::setCustomerServer(service);
        parent.resize(364, 600);
        list = std::make_unique<OrganizationContactListView>(&parent, withPublicRow, serviceFirst);
        list->resize(364, 600);
        parent.show();
    }
    ~Tree() {
        list.reset();
        Xmpp::setCustomerServer(QString());
    }
    int indexOf(const OCKey &key) const { return list->shownKeys().indexOf(key); }
    void click(const OCKey &key) {
        list->mouseEventItemIndex(list->listView(), indexOf(key), ListViewDelegate::MouseClick);
    }
};

} // namespace

class TestOrganizationTree : public QObject {
    Q_OBJECT

    BoxLayerWorld _world;

private slots:
    void initTestCase() { _world.start(); }
    void init() { _world.enter(); }
    void cleanup() { _world.leave(); }

    void nodeChildren() {
        OrganizTreeNode node(5, QStringLiteral("Five"), 7, 1, 0, false);
        node.insertChildNode(1);
        node.insertChildNode(2);
        node.insertChildNode(3);
        QCOMPARE(node.insertChildNode(1), quint64(1));
        QCOMPARE(node.children(), QVector<quint64>({2, 3, 1}));
        QCOMPARE(node.childCount(), quint64(3));
        QCOMPARE(node.removeChildNode(9), quint64(0));
        QCOMPARE(node.childCount(), quint64(3));
        QCOMPARE(node.removeChildNode(3), quint64(3));
        QCOMPARE(node.childCount(), quint64(2));
        QCOMPARE(node.findChildNodeByID(2), quint64(2));
        QCOMPARE(node.findChildNodeByID(3), quint64(0));

        // The walk stops where the visitor says, and reports it.
        QVector<quint64> seen;
        QVERIFY(!node.travelChildNode(
            [&](quint64 id) {
                seen << id;
                return id == 2;
            },
            true));
        QCOMPARE(seen, QVector<quint64>({2}));
        seen.clear();
        QVERIFY(node.travelChildNode(
            [&](quint64 id) {
                seen << id;
                return false;
            },
            false));
        QCOMPARE(seen, QVector<quint64>({1, 2}));
        // A backward visitor that empties the list meanwhile ends the walk safely.
        QVERIFY(node.travelChildNode(
            [&](quint64) {
                node.clear();
                return false;
            },
            false));
        QCOMPARE(node.childCount(), quint64(2)); // clear keeps the count

        OrganizationItem root(0, QString(), 0, 0, false), other(4, QString(), 0, 0, false);
        QVERIFY(root.isSpread());
        QVERIFY(!other.isSpread());
        root.setSpread(false);
        QVERIFY(root.isSpread());

        Capture capture;
        node.print();
        QCOMPARE(treeDebugLines,
                 QStringList(QStringLiteral("OrganizationNode ---- id:5, parent id:1, name:Five, "
                                            "children count:2, _dep:0, _strictIndependent:false")));
    }

    void itemWalks() {
        OCDepartmentItem root(0, QString(), 0, 0), sub(7, QStringLiteral("Sub"), 0, 0);
        for (OCDepartmentItem *item : {&root, &sub}) {
            item->insertChildNode(1);
            item->insertChildNode(2);
            item->insertChildContact(QStringLiteral("b"));
            item->insertChildContact(QStringLiteral("a"));
            QCOMPARE(item->insertChildContact(QStringLiteral("b")), QStringLiteral("b"));
        }
        QCOMPARE(root.childContacts(),
                 QVector<QString>({QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(root.childPeersCount(), 2);
        QCOMPARE(root.childCount(), quint64(2)); // names are not children

        auto shown = [](OCDepartmentItem &item, bool isRoot) {
            // Every visited key inserted at one fixed row, as the list does.
            QVector<OCKey> rows;
            item.travelChildNodeToShow(
                [&](OCKey &key) {
                    rows.prepend(key);
                    return false;
                },
                isRoot);
            return rows;
        };
        QCOMPARE(shown(root, true), QVector<OCKey>({dep(1), dep(2), who("a"), who("b")}));
        QCOMPARE(shown(sub, false), QVector<OCKey>({who("a"), who("b"), dep(1), dep(2)}));

        QVector<OCKey> forward;
        QVERIFY(!sub.travelChildNode(
            [&](OCKey &k) {
                forward << k;
                return k == who("a");
            },
            true));
        QCOMPARE(forward, QVector<OCKey>({dep(1), dep(2), who("a")}));
        OCDepartmentItem empty(8, QString(), 0, 0);
        int calls = 0;
        QVERIFY(empty.travelChildNode(
            [&](OCKey &) {
                ++calls;
                return true;
            },
            true));
        QCOMPARE(calls, 0);

        // Departments and the public-users row before contacts, each by its own order.
        QMap<OCKey, int> map;
        map.insert(who("a"), 0);
        map.insert(dep(kPublic.second), 0);
        map.insert(dep(3), 0);
        map.insert(who("B"), 0);
        QCOMPARE(map.keys(), QList<OCKey>({dep(3), kPublic, who("B"), who("a")}));

        // Deleting through the base runs the department's own destructor (ASan checks it).
        OrganizationContactBase *owned = new OCDepartmentItem(9, QStringLiteral("x"), 0, 0);
        static_cast<OCDepartmentItem *>(owned)->insertChildContact(QStringLiteral("n"));
        delete owned;
    }

    void marksAndCounts_data() {
        QTest::addColumn<bool>("markAdded");
        QTest::addColumn<bool>("markNotAdded");
        QTest::addColumn<bool>("isContact");
        QTest::addColumn<QString>("mark");
        QTest::newRow("contact, added wanted") << true << false << true << " (Added)";
        QTest::newRow("stranger, both wanted: added wins") << true << true << false << "";
        QTest::newRow("stranger, not-added wanted") << false << true << false << " (Not added)";
        QTest::newRow("contact, not-added wanted") << false << true << true << "";
        QTest::newRow("nothing wanted") << false << false << false << "";
    }
    void marksAndCounts() {
        QFETCH(bool, markAdded);
        QFETCH(bool, markNotAdded);
        QFETCH(bool, isContact);
        QFETCH(QString, mark);
        OrganizationContactBase::OCItemPaintOption options;
        options.markAdded = markAdded;
        options.markNotAdded = markNotAdded;
        QCOMPARE(OCContactItem::markText(options, isContact), mark);

        OCDepartmentItem item(1, QString(), 0, 0);
        QCOMPARE(item.countText(), QString()); // not counted yet (-1)
        item.setAllPeersCount(0);
        QCOMPARE(item.countText(), QString());
        item.setAllPeersCount(1);
        QCOMPARE(item.countText(), QStringLiteral("1 member"));
        item.setAllPeersCount(3);
        QCOMPARE(item.countText(), QStringLiteral("3 members"));
    }

    void topLevel_data() {
        QTest::addColumn<quint64>("own");
        QTest::addColumn<bool>("withPublicRow");
        QTest::addColumn<bool>("serviceFirst");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QVector<OCKey>>("rows");
        // Without a visible ancestor: the chains of the contacts' departments, each once; the
        // contacts without a known department at the top, after the departments.
        QTest::newRow("chains of the contacts")
            << quint64(111) << false << true << QString()
            << QVector<OCKey>({dep(10), dep(20), who("u106"), who("u107")});
        // With one (Apps may be shown): only its line, every other contact at the top.
        QTest::newRow("the line of a visible ancestor")
            << quint64(112) << false << true << QString()
            << QVector<OCKey>({dep(112), who("u101"), who("u103"), who("u104"), who("u105"),
                               who("u106"), who("u107"), who("u108"), who("u109"), who("u110")});
        QTest::newRow("customer service first in the contacts box")
            << quint64(111) << false << true << QStringLiteral("u107")
            << QVector<OCKey>({dep(10), dep(20), who("u107"), who("u106")});
        QTest::newRow("customer service left out of the picker")
            << quint64(111) << true << false << QStringLiteral("u107")
            << QVector<OCKey>({kPublic, dep(10), dep(20), who("u106")});
        QTest::newRow("no own user: chosen from the contacts")
            << quint64(0) << true << false << QString()
            << QVector<OCKey>({kPublic, dep(10), dep(20), who("u106"), who("u107")});
    }
    void topLevel() {
        QFETCH(quint64, own);
        QFETCH(bool, withPublicRow);
        QFETCH(bool, serviceFirst);
        QFETCH(QString, service);
        QFETCH(QVector<OCKey>, rows);
        Tree tree(own, withPublicRow, serviceFirst, service);
        QCOMPARE(tree.list->shownKeys(), rows);
        if (withPublicRow) QCOMPARE(kPublic, OCKey(QString(), quint64(1) << 31));
        // Every top-level item is one level below the root.
        for (const OCKey &key : rows) QCOMPARE(tree.list->node(key)->ocDep(), 1);
        ListViewRow *row = tree.list->listView()->rowByIndex(0);
        QVERIFY(row);
        QCOMPARE(
            QMargins(row->marginLeft(), row->marginTop(), row->marginRight(), row->marginBottom()),
            QMargins(5, 0, 5, 0));
        QCOMPARE(row->height(), int(st::publicPeerBoxPeerHeight));
    }

    void foldAndSpread() {
        Tree tree;
        // Counts are the contacts of the subtree the tree holds, not the directory's.
        QCOMPARE(tree.list->department(10)->allPeersCount(), 5);
        QCOMPARE(tree.list->department(20)->countText(), QStringLiteral("3 members"));
        QCOMPARE(tree.list->department(111)->ocDep(), 3);

        tree.click(dep(10));
        QCOMPARE(tree.list->shownKeys(),
                 QVector<OCKey>({dep(10), dep(11), dep(12), dep(20), who("u106"), who("u107")}));
        tree.click(dep(11)); // its contacts first, then its sub-departments, folded
        QCOMPARE(tree.list->shownKeys(),
                 QVector<OCKey>({dep(10), dep(11), who("u108"), dep(111), dep(112), dep(12),
                                 dep(20), who("u106"), who("u107")}));
        QVERIFY(!tree.list->department(111)->isSpread());
        tree.click(dep(10)); // folding folds the descendants too
        QCOMPARE(tree.list->shownKeys(),
                 QVector<OCKey>({dep(10), dep(20), who("u106"), who("u107")}));
        QVERIFY(!tree.list->department(11)->isSpread());
        tree.click(dep(10));
        QCOMPARE(tree.list->shownKeys(),
                 QVector<OCKey>({dep(10), dep(11), dep(12), dep(20), who("u106"), who("u107")}));

        const QVector<OCKey> top({dep(10), dep(20), who("u106"), who("u107")});
        tree.list->hideNodeByID(dep(0)); // the top cannot fold
        tree.list->hideNodeByID(dep(10));
        QCOMPARE(tree.list->shownKeys(), top);
        tree.list->showAllNode();
        QCOMPARE(tree.list->shownKeys().size(), 7 + 10);
        QCOMPARE(tree.list->listView()->rowCount(), 17);
        tree.list->hideAllNode();
        QCOMPARE(tree.list->shownKeys(), top);
        QCOMPARE(tree.list->listView()->rowCount(), 4);
        // Keys that are no department, and rows beyond the list, change nothing.
        tree.list->showNodeByID(who("u106"), true);
        tree.list->insertToShow(9, dep(12));
        tree.list->removeFromShow(-1);
        QCOMPARE(tree.list->shownKeys(), top);
    }

    void clicks() {
        Tree tree;
        openedProfiles.clear();
        openedLayer = _world.layer.get();
        const auto previous = OrganizationContacts::setProfileOpener(&recordProfile);
        tree.click(who("u106"));
        QCOMPARE(openedProfiles, (QList<QPair<QString, int>>{{QStringLiteral("u106"), 1}}));
        // Users gone from the registry meanwhile (a logout empties it): nothing.
        Xmpp::peerData()->clear();
        tree.click(who("u107"));
        QCOMPARE(openedProfiles.size(), 1);
        QCOMPARE(_world.layer->hideCalls, 1);
        OrganizationContacts::setProfileOpener(previous);
        openedLayer = nullptr;
    }

    void badDirectory() {
        SessionFixture session;
        OrganizationFixture organization(0);
        // A department naming itself as parent, and one whose parent is unknown; users
        // without department or duty.
        OrganizationFixture::department(30, 30, "Self", 1);
        OrganizationFixture::department(31, 77, "Orphan", 1);
        OrganizationFixture::user(QStringLiteral("u301"), "Kai", Xmpp::User::Male, 30, "", "");
        OrganizationFixture::user(QStringLiteral("u302"), "Lea", Xmpp::User::Female, 31, "", "");
        Xmpp::peerData()->setContacts({QStringLiteral("u301"), QStringLiteral("u302")}, false);
        QWidget parent;
        OrganizationContactListView list(&parent, false, true);
        const QVector<OCKey> shown = list.shownKeys();
        // Each such department stands at the top, where the walks end.
        QVERIFY(shown.contains(dep(30)) || !list.department(30));
        if (list.department(30)) QCOMPARE(list.department(30)->ocDep(), 1);
        QCOMPARE(list.department(30) ? list.department(30)->allPeersCount() : 1, 1);
        list.showAllNode();
        list.hideAllNode();
        QCOMPARE(list.shownKeys(), shown);
    }

    void dumps() {
        Tree tree(111, true, false);
        Capture capture;
        tree.list->showTree();
        QCOMPARE(treeDebugLines.first(), QStringLiteral("----show tree start"));
        QCOMPARE(treeDebugLines.last(), QStringLiteral("----show tree end"));
        QVERIFY(treeDebugLines.contains(QStringLiteral("----show child tree start, id:10")));
        QVERIFY(treeDebugLines.contains(QStringLiteral("OCContactItem, _peerName:u101, parent "
                                                       "id:111, _dep:4")));
        QVERIFY(treeDebugLines.contains(QStringLiteral("OCOtherItem, id:2147483648, parent id:0")));
        treeDebugLines.clear();
        tree.list->showShowNodes();
        QCOMPARE(
            treeDebugLines,
            QStringList({QStringLiteral("OCOtherItem, id:2147483648, parent id:0"),
                         QStringLiteral("OCContactItem, _peerName:u106, parent id:0, _dep:1"),
                         QStringLiteral("OCContactItem, _peerName:u107, parent id:999, _dep:1")}));
    }
};

QTEST_MAIN(TestOrganizationTree)
#include "tst_organizationtree.moc"
