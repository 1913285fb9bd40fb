// The rows every directory list shares: where a new child lands in the show list at the top
// and under a department, the paging row replaced in place, folding a subtree, the
// directory-list flavour that deselects on fold, the first page a spread asks (once), the
// tree's dump, and the node painting that depends on state (hover, contact, membership).

#include "main/dialogs/organizationshowlist.h"
#include "protocol/wire/search.pb.h"
#include "session/login/XmppManager.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/listview.h"
#include "ui/widgets/twidget.h"

#include <QtTest>

#include <memory>

using namespace TestSupport;
using Key = OrganizationShowList::Key;

namespace {

Key dep(quint64 id) { return OrganizationShowList::departmentKey(id); }
Key person(const char *name) { return OrganizationShowList::personKey(QString::fromLatin1(name)); }
Key tips(quint64 id) { return OrganizationShowList::tipsKey(id); }

// A show list over its own user records: departments 1 (with 3 under it) and 2.
struct Rows {
    OrganizationShowList show;
    QHash<QString, Xmpp::User *> users;
    QStringList selected;

    explicit Rows(OrganizationShowList::Flavour flavour = OrganizationShowList::KeepSelectionOnFold)
        : show(flavour) {
        show.setPeerLookup([this](const QString &n) -> Xmpp::Peer * { return users.value(n); });
        show.setSelectedList(&selected);
        for (auto d :
             {std::make_tuple(1, 0, 5), std::make_tuple(3, 1, 2), std::make_tuple(2, 0, 0)}) {
            auto *node =
                new OrganizationInnerOrgnization(quint64(std::get<1>(d)), quint64(std::get<0>(d)),
                                                 QStringLiteral("D"), quint64(std::get<2>(d)));
            if (!show.addNewOrganization(node)) delete node;
        }
        show.showTopLevel();
    }
    ~Rows() { qDeleteAll(users); }

    bool user(const char *name, quint64 department) {
        const QString key = QString::fromLatin1(name);
        Xmpp::User *u = users.value(key);
        if (!u) {
            u = new Xmpp::User(key);
            u->setAutoSave(false);
            users.insert(key, u);
        }
        u->setDepartmentID(department);
        auto *node = new OrganizationInnerPeer(u->name(), {});
        if (show.addNewUser(node)) return true;
        delete node;
        return false;
    }
};

} // namespace

class TestOrganizationShowList : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    // At the top: departments, then the people of department 0; under an unfolded
    // department: its people, its paging row, then its sub-departments.
    void positions() {
        SessionFixture session;
        session.clientState = 2;
        Rows rows;
        QCOMPARE(rows.show.shown(), (QVector<Key>{dep(1), dep(2)}));
        QVERIFY(rows.user("r1", 0));
        QCOMPARE(rows.show.shown(), (QVector<Key>{dep(1), dep(2), person("r1")}));
        QCOMPARE(rows.show.node(person("r1"))->deep(), 0);

        // Folded: in the tree and counted, no row.
        QVERIFY(rows.user("a1", 1));
        QCOMPARE(rows.show.shownCount(), 3);
        QCOMPARE(rows.show.department(1)->loadedUserCount(), 1);
        QCOMPARE(rows.show.tree().children(dep(1)), (QVector<Key>{dep(3), person("a1")}));

        QVERIFY(rows.show.toggle(1));
        QCOMPARE(rows.show.shown(),
                 (QVector<Key>{dep(1), person("a1"), dep(3), dep(2), person("r1")}));
        QVERIFY(rows.user("a2", 1));
        rows.show.addTips(new OrganizationInnerTips(1, QStringLiteral("Load more")));
        QCOMPARE(rows.show.shown(), (QVector<Key>{dep(1), person("a1"), person("a2"), tips(1),
                                                  dep(3), dep(2), person("r1")}));
        // A person added after the paging row comes before it; a new paging row replaces the
        // old one in place.
        QVERIFY(rows.user("a3", 1));
        rows.show.addTips(new OrganizationInnerTips(1, QStringLiteral("Finished")));
        QCOMPARE(rows.show.shown(), (QVector<Key>{dep(1), person("a1"), person("a2"), person("a3"),
                                                  tips(1), dep(3), dep(2), person("r1")}));
        QCOMPARE(static_cast<OrganizationInnerTips *>(rows.show.node(tips(1)))->text(),
                 QStringLiteral("Finished"));
        QCOMPARE(rows.show.node(tips(1))->deep(), 0);

        // A top-level person after an unfolded department counts its rows.
        QVERIFY(rows.user("r2", 0));
        QCOMPARE(rows.show.shown().last(), person("r2"));
        QVERIFY(!rows.user("lost", 77)); // no such department
        QVERIFY(!rows.user("a1", 1));    // already placed

        // Bounds of insertToShow.
        QVERIFY(!rows.show.insertToShow(rows.show.shownCount() + 1, Key(5, QString())));
        QVERIFY(rows.show.insertToShow(rows.show.shownCount(), Key(5, QString())));
        QCOMPARE(rows.show.shown().last(), Key(5, QString()));
        QVERIFY(!rows.show.insertToShow(0, Key(5, QString()))); // already shown
        rows.show.removeFromShow(rows.show.shownCount());       // out of range: nothing
        rows.show.removeFromShow(rows.show.shownCount() - 1);
        QCOMPARE(rows.show.shown().last(), person("r2"));
    }

    // Folding a parent with an unfolded child removes both and folds the child; only the
    // directory-list flavour deselects the people it hides.
    void folding_data() {
        QTest::addColumn<int>("flavour");
        QTest::addColumn<bool>("keepsSelection");
        QTest::newRow("picker") << int(OrganizationShowList::KeepSelectionOnFold) << true;
        QTest::newRow("directory") << int(OrganizationShowList::DeselectOnFold) << false;
    }
    void folding() {
        QFETCH(int, flavour);
        QFETCH(bool, keepsSelection);
        SessionFixture session;
        session.clientState = 2;
        Rows rows{OrganizationShowList::Flavour(flavour)};
        QVERIFY(rows.user("a1", 1));
        QVERIFY(rows.user("c1", 3));
        rows.selected =
            QStringList{QStringLiteral("a1"), QStringLiteral("c1"), QStringLiteral("elsewhere")};
        rows.show.toggle(1);
        rows.show.toggle(3);
        QCOMPARE(rows.show.shown(),
                 (QVector<Key>{dep(1), person("a1"), dep(3), person("c1"), dep(2)}));
        QCOMPARE(rows.show.organizationSubShowCount(dep(1)), 3);
        rows.show.toggle(1);
        QCOMPARE(rows.show.shown(), (QVector<Key>{dep(1), dep(2)}));
        QVERIFY(!rows.show.department(3)->isSpread());
        QCOMPARE(rows.selected.size(), keepsSelection ? 3 : 1);
        rows.show.toggle(1);
        QCOMPARE(rows.show.shown(), (QVector<Key>{dep(1), person("a1"), dep(3), dep(2)}));
    }

    // The first spread of a department without loaded people asks (id, 0, 300) once; one with
    // people or with its last page short asks nothing.
    void spreadAsksOnce() {
        SessionFixture session;
        session.clientState = 2;
        Rows rows;
        rows.show.toggle(2);
        QCOMPARE(session.iqs().size(), 1);
        const auto asked = session.iqs().last().payload<wire::PublicUserDepartmentRequest>();
        QCOMPARE(asked.departmentid(), quint64(2));
        QCOMPARE(asked.index(), quint64(0));
        QCOMPARE(asked.len(), quint64(300));
        QCOMPARE(rows.show.requests().value(2), session.iqs().last().id);
        rows.show.toggle(2);
        rows.show.toggle(2);
        QCOMPARE(session.iqs().size(), 1);

        QVERIFY(rows.user("c1", 3));
        rows.show.toggle(1);
        rows.show.toggle(3);               // people loaded
        QCOMPARE(session.iqs().size(), 2); // department 1 only
        rows.show.requests().clear();
        rows.show.department(1)->setHasCloudMember(false);
        rows.show.toggle(1);
        rows.show.toggle(1);
        QCOMPARE(session.iqs().size(), 2);
    }

    // Keys and the tree's dump.
    void keysAndDump() {
        QCOMPARE(OrganizationShowList::tipsKey(4),
                 Key(4, QStringLiteral("OrganizationInnerTipsSymbols")));
        QCOMPARE(OrganizationShowList::switchKey(),
                 Key(0, QStringLiteral("OrganizationInnerSwitchSymbols")));
        QCOMPARE(toQString(Key(7, QStringLiteral("x"))), QStringLiteral("(7, x)"));
        SessionFixture session;
        Rows rows;
        QVERIFY(rows.show.addSwitch(new OrganizationInnerSwitch(0, [] { return 0; })));
        QCOMPARE(rows.show.tree().children(dep(0)).last(), OrganizationShowList::switchKey());
        const QStringList lines = rows.show.printTree();
        QCOMPARE(lines.first(),
                 QStringLiteral("self:(0, ), parent:(0, ), children:[(1, ),(2, ),(0, "
                                "OrganizationInnerSwitchSymbols),]"));
        QCOMPARE(lines.at(1), QStringLiteral("self:(1, ), parent:(0, ), children:[(3, ),]"));
        QCOMPARE(lines.size(), 5);
    }

    // Painting by state: the fold mark a pixel larger under the pointer, " (Added)" once the
    // person is a contact, " (Joined)" only after a width change, two or three group lines,
    // the paging row's text centred whatever its depth.
    void painting() {
        SessionFixture session;
        ListViewRow row;
        row.setWidth(360);
        row.setHeight(int(st::publicPeerBoxPeerHeight));
        row.setY(0);
        auto draw = [&](OrganizationInnerNode &node, QPoint mouse, int width = 360) {
            row.setWidth(width);
            QImage image(width, row.height(), QImage::Format_RGB32);
            image.fill(Qt::white);
            Painter p(&image);
            node.paint(p, 16, mouse, &row, false, Qt::white, false);
            return image;
        };
        auto inkRect = [](const QImage &image, int right) {
            QRect r;
            for (int y = 0; y < image.height() - 1; ++y)
                for (int x = 0; x < right; ++x)
                    if (image.pixelColor(x, y) != QColor(Qt::white)) r |= QRect(x, y, 1, 1);
            return r;
        };
        OrganizationInnerOrgnization department(0, 1, QString(), 3);
        const QRect still = inkRect(draw(department, QPoint(-1, -100)), 30);
        const QRect hovered = inkRect(draw(department, QPoint(50, 10)), 30);
        QVERIFY(!still.isEmpty());
        QCOMPARE(hovered.left(), still.left() - 1);
        QCOMPARE(hovered.top(), still.top() - 1);
        QCOMPARE(hovered.bottom(), still.bottom() + 1);

        Xmpp::User user(QStringLiteral("p1"));
        user.setAutoSave(false);
        user.setNickname(QStringLiteral("Pat"));
        Xmpp::Peer *stored = Xmpp::peerData()->addUser(&user, false);
        OrganizationInnerPeer personNode(QStringLiteral("p1"),
                                         [stored](const QString &) { return stored; });
        const QImage stranger = draw(personNode, QPoint());
        Xmpp::peerData()->setContacts({QStringLiteral("p1")}, false);
        QCOMPARE(personNode.title(), QStringLiteral("Pat"));
        const QImage contact = draw(personNode, QPoint());
        QVERIFY(inkRect(contact, 360).width() > inkRect(stranger, 360).width());
        QCOMPARE(personNode.title(), QStringLiteral("Pat (Added)"));

        Xmpp::Group group(QStringLiteral("g1"));
        group.setAutoSave(false);
        group.setNickname(QStringLiteral("Crew"));
        group.setMembers({QStringLiteral("p1")});
        Xmpp::Group *kept = Xmpp::peerData()->addGroup(&group, false);
        OrganizationInnerGroup groupNode(QStringLiteral("g1"),
                                         [kept](const QString &) { return kept; });
        const QRect outside = inkRect(draw(groupNode, QPoint()), 360);
        kept->setMembers({QStringLiteral("p1"), Xmpp::selfName()});
        QCOMPARE(inkRect(draw(groupNode, QPoint()), 360), outside); // same width: no change
        QVERIFY(inkRect(draw(groupNode, QPoint(), 361), 361).width() > outside.width());
        QCOMPARE(groupNode.title(), QStringLiteral("Crew (Joined)"));
        kept->setOrvoId(QStringLiteral("crew-1"));
        const QRect threeLines = inkRect(draw(groupNode, QPoint(), 362), 362);
        QVERIFY(threeLines.height() > outside.height());

        OrganizationInnerTips paging(1, QStringLiteral("Load more"));
        paging.setDeep(4);
        QCOMPARE(paging.deep(), 0);
        QVERIFY(!paging.showHover());
        const QRect text = inkRect(draw(paging, QPoint()), 360);
        QVERIFY(qAbs((text.left() + text.right()) / 2 - 180) <= 2);
        Xmpp::peerData()->clear();
    }
};

QTEST_MAIN(TestOrganizationShowList)
#include "tst_organizationshowlist.moc"
