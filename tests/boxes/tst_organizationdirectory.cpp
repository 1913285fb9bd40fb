// The organisation directory against the real session manager, whose department pages, group
// pages and searches the test answers by id with pages built with the wire schema: the first
// load and the title, paging 300 a department with its paging row, refused and unanswered
// pages, the groups with their own paging, the filter and the dispatch of answers by id, the
// clicks by the server's auto-add-friend switch, the profile link, select all, add friends
// with its report, and the box's foot bar and filter field.

#include "boxes/OrganizationPeerInner.h"
#include "boxes/OrganizationPublicPeerBox.h"
#include "lang/lang.h"
#include "protocol/wire/search.pb.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/Peers.h"
#include "support/SessionFixture.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/boxes/TipsMessageBox.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "xmpp/JxClient.h"

#include "BoxLayerWorld.h"

#include <QtTest>

using namespace TestSupport;
using Key = OrganizationShowList::Key;

namespace {

Key dep(quint64 id) { return OrganizationShowList::departmentKey(id); }
Key person(const QString &name) { return OrganizationShowList::personKey(name); }
Key tips(quint64 id) { return OrganizationShowList::tipsKey(id); }

void addDepartments() {
    DepartmentManager *directory = DepartmentManager::shareInstance();
    directory->clear();
    auto add = [directory](quint64 id, quint64 parent, const char *name, quint64 count) {
        DepartmentInfo d;
        d.id = id;
        d.parentId = parent;
        d.name = QString::fromLatin1(name);
        d.memberCount = count;
        directory->add(d);
    };
    add(1, 0, "Sales", 650);
    add(3, 1, "Field", 5);
    add(2, 0, "Support", 20);
}

QStringList names(int first, int count) {
    QStringList out;
    for (int i = first; i < first + count; ++i) out << QStringLiteral("u%1").arg(60000 + i);
    return out;
}

struct Directory {
    SessionFixture session;
    QWidget parent;
    OrganizationPeerInner *list = nullptr;

    Directory() {
        session.clientState = 2;
        Xmpp::server().dynamicFunctionInfo.autoAddFriend = false;
        addDepartments();
        parent.resize(400, 600);
        list = new OrganizationPeerInner(&parent);
        list->resize(400, 600);
        parent.show();
    }
    ~Directory() {
        delete list;
        Xmpp::peerData()->clear();
        DepartmentManager::shareInstance()->clear();
        Xmpp::server().dynamicFunctionInfo.autoAddFriend = false;
    }
    QList<SentStanza> sentOf(const char *element) const {
        QList<SentStanza> out;
        for (const SentStanza &s : session.iqs())
            if (s.element == QLatin1String(element)) out << s;
        return out;
    }
    void answerDepartment(const SentStanza &request, const QStringList &users, quint64 department,
                          quint64 total = 0) {
        wire::PublicUserDepartmentResponse page;
        page.mutable_result()->set_return_code(0);
        page.set_totalcount(total);
        for (const DepartmentInfo &d : DepartmentManager::shareInstance()->departments()) {
            wire::Department *record = page.add_department();
            record->set_departmentid(d.id);
            record->set_name(d.name.toStdString());
            record->set_count(d.memberCount);
            record->set_parentdepartmentid(d.parentId);
        }
        for (const QString &name : users) {
            wire::StrangerInfo *info = page.add_publicuserlist();
            info->set_username(name.toStdString());
            info->set_nickname(QString(QStringLiteral("Nick ") + name).toStdString());
            info->set_departmentid(department);
        }
        QVERIFY(session.answerResult(request, page));
    }
    void answerGroups(const SentStanza &request, int count, quint64 total) {
        wire::PublicMucGetResponse page;
        page.mutable_result()->set_return_code(0);
        page.set_totalcount(total);
        for (int i = 0; i < count; ++i) {
            wire::MucroomBasicSearchInfo *found = page.add_publicmuclist();
            wire::MucRoomInfo *room = found->mutable_mucroom();
            room->set_mucroommname(QStringLiteral("u7000_%1").arg(i).toStdString());
            room->set_versioncode(1);
            room->set_subject("Room");
            room->set_owner("u7000");
            found->set_ismember(false);
            found->mutable_owner()->set_username("u7000");
            found->mutable_owner()->set_nickname("Owner");
        }
        QVERIFY(session.answerResult(request, page));
    }
    // The first page: the departments and one person at the top.
    void load() { answerDepartment(sentOf("publicuserdepartment").first(), {}, 0, 3); }
    void click(int index) {
        list->mouseEventItemIndex(list->listView(), index, ListViewDelegate::MouseClick);
    }
    void click(const Key &key) { click(list->rows().shown().indexOf(key)); }
    QString tipsText(quint64 id) const {
        auto *row = dynamic_cast<OrganizationInnerTips *>(list->rows().node(tips(id)));
        return row ? row->text() : QString();
    }
};

wire::PublicUserDepartmentRequest departmentAsked(const SentStanza &s) {
    return s.payload<wire::PublicUserDepartmentRequest>();
}
wire::PublicMucGetRequest groupAsked(const SentStanza &s) {
    return s.payload<wire::PublicMucGetRequest>();
}

} // namespace

class TestOrganizationDirectory : public QObject {
    Q_OBJECT

    BoxLayerWorld _world;

private slots:
    void initTestCase() { _world.start(); }
    void init() { _world.enter(); }
    void cleanup() { _world.leave(); }

    // Construction asks (0, 0, 300); the first page builds the tree under the switch row
    // and sets the title; a department pages 300 at a time.
    void loading() {
        Directory d;
        QList<SentStanza> asked = d.sentOf("publicuserdepartment");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(departmentAsked(asked[0]).departmentid(), quint64(0));
        QCOMPARE(departmentAsked(asked[0]).index(), quint64(0));
        QCOMPARE(departmentAsked(asked[0]).len(), quint64(300));
        QCOMPARE(d.list->statusText(), QStringLiteral("Searching..."));
        QSignalSpy titles(d.list, &OrganizationPeerInner::updateTitle);
        d.load();
        QCOMPARE(titles.size(), 1);
        QCOMPARE(titles[0][0].toString(), QStringLiteral("Public User"));
        QCOMPARE(d.list->memberTotal(), 3 + DepartmentManager::shareInstance()->allCount());
        QCOMPARE(d.list->rows().shown(),
                 (QVector<Key>{OrganizationShowList::switchKey(), dep(1), dep(2)}));
        QCOMPARE(d.list->statusText(), QString());

        d.click(dep(1));
        const SentStanza sales = d.sentOf("publicuserdepartment").last();
        QCOMPARE(departmentAsked(sales).departmentid(), quint64(1));
        QStringList page = names(0, 299);
        page.insert(3, page.at(0)); // a user twice: one row
        d.answerDepartment(sales, page << QStringLiteral("u69999"), 1);
        QCOMPARE(d.list->rows().department(1)->loadedUserCount(), 300);
        QCOMPARE(d.tipsText(1), QStringLiteral("Load more"));
        QCOMPARE(d.list->record(page.at(0))->asUser()->department(), QStringLiteral("Sales"));
        d.click(tips(1));
        QCOMPARE(departmentAsked(d.sentOf("publicuserdepartment").last()).index(), quint64(300));
        QCOMPARE(d.tipsText(1), QStringLiteral("Loading"));
        d.answerDepartment(d.sentOf("publicuserdepartment").last(), {}, 1);
        QCOMPARE(d.tipsText(1), QStringLiteral("Finished"));

        // People naming a department nobody knows get no row; their page is still taken.
        d.click(dep(2));
        d.answerDepartment(d.sentOf("publicuserdepartment").last(), {QStringLiteral("u1")}, 77);
        QVERIFY(!d.list->rows().contains(person(QStringLiteral("u1"))));
        QVERIFY(d.list->rows().requests().isEmpty());
    }

    // A refused department page and a silent one: "Load more" comes back and the status
    // stops searching.
    void failures() {
        Directory d;
        d.load();
        d.click(dep(1));
        d.answerDepartment(d.sentOf("publicuserdepartment").last(), names(0, 300), 1);
        d.click(tips(1));
        QVERIFY(d.session.answerError(d.sentOf("publicuserdepartment").last()));
        QCOMPARE(d.tipsText(1), QStringLiteral("Load more"));
        QCOMPARE(d.list->statusText(), QString());
        d.click(tips(1));
        QVERIFY(d.list->watchdog().isActive());
        QVERIFY(d.list->watchdog().interval() > 4 * 30 * 1000);
        d.list->onWatchdog();
        QCOMPARE(d.tipsText(1), QStringLiteral("Load more"));
        QVERIFY(d.list->rows().requests().isEmpty());
    }

    // Groups: the switch asks (1, 300, ""), a full page gives "Load more" and the next page
    // starts at 300; the titles; no groups at all reads "No article!".
    void groups() {
        {
            Directory empty;
            empty.load();
            empty.click(OrganizationShowList::switchKey());
            empty.answerGroups(empty.sentOf("publicmuc").last(), 0, 0);
            QCOMPARE(empty.list->statusText(), QStringLiteral("No article!"));
            // The empty page was the last: switching back and forth asks nothing more.
            QSignalSpy switched(empty.list, &OrganizationPeerInner::switchType);
            empty.click(0); // the switch, first of the group rows
            empty.click(OrganizationShowList::switchKey());
            QCOMPARE(switched.size(), 2);
            QCOMPARE(empty.sentOf("publicmuc").size(), 1);
        }
        Directory d;
        d.load();
        QSignalSpy titles(d.list, &OrganizationPeerInner::updateTitle);
        QSignalSpy switched(d.list, &OrganizationPeerInner::switchType);
        d.click(OrganizationShowList::switchKey());
        QCOMPARE(switched.size(), 1);
        QCOMPARE(titles.size(), 1);
        QCOMPARE(d.sentOf("publicmuc").size(), 1);
        QCOMPARE(titles.last()[0].toString(), QStringLiteral("Interesting Group"));
        QCOMPARE(groupAsked(d.sentOf("publicmuc").last()).index(), quint64(1));
        QCOMPARE(groupAsked(d.sentOf("publicmuc").last()).len(), quint64(300));
        QCOMPARE(d.list->statusText(), QStringLiteral("Searching..."));
        d.answerGroups(d.sentOf("publicmuc").last(), 300, 450);
        QCOMPARE(titles.last()[0].toString(), QStringLiteral("Public Group"));
        QCOMPARE(titles.last()[1].toString(), QStringLiteral("(450)"));
        QCOMPARE(d.list->groupRows().size(), 302);
        QCOMPARE(d.list->groupRows().last(), OrganizationInnerTips::OrganizationInnerTipsSymbols);
        d.click(301);
        QCOMPARE(groupAsked(d.sentOf("publicmuc").last()).index(), quint64(300));
        d.answerGroups(d.sentOf("publicmuc").last(), 0, 450);
        QVERIFY(!d.list->moreGroups());
    }

    // The filter: a search after the timer, the people search and the group search, a group
    // page during a search reaching the group page, a stale answer ignored.
    void filter() {
        Directory d;
        d.load();
        d.list->updateFilter(QStringLiteral("ab"));
        QVERIFY(d.list->searchTimer().isActive());
        QCOMPARE(d.list->searchTimer().interval(), 900);
        QCOMPARE(d.list->statusText(), QStringLiteral("Loading"));
        d.list->updateFilter(QString()); // type and clear: the timer still fires
        QVERIFY(d.list->searchTimer().isActive());
        d.list->onAutoSearchPeer();
        QVERIFY(d.list->searchRequest().isEmpty());

        d.list->updateFilter(QStringLiteral("ab"));
        d.list->onAutoSearchPeer();
        const QString search = d.list->searchRequest();
        QVERIFY(!search.isEmpty());
        QCOMPARE(d.sentOf("publicuser").last().id, search);

        // Groups: the search is queryPublicGroup(1, 1000, text); a group page asked before
        // it still lands in the group list.
        d.list->updateFilter(QString());
        d.click(OrganizationShowList::switchKey());
        const SentStanza page = d.sentOf("publicmuc").last();
        d.list->updateFilter(QStringLiteral("room"));
        d.list->onAutoSearchPeer();
        const auto groupSearch = groupAsked(d.sentOf("publicmuc").last());
        QCOMPARE(groupSearch.index(), quint64(1));
        QCOMPARE(groupSearch.len(), quint64(1000));
        d.answerGroups(page, 2, 2);
        QCOMPARE(d.list->groupRows().size(), 1 + 2 + 1);
        QVERIFY(d.list->groupRequest().isEmpty());
        QVERIFY(!d.list->searchRequest().isEmpty());
        QVERIFY(d.list->resultRows().isEmpty());
        d.answerGroups(d.sentOf("publicmuc").last(), 1, 1);
        QCOMPARE(d.list->resultRows(), QStringList(QStringLiteral("u7000_0")));
    }

    // A search the stream did not take leaves nothing to wait for: no request is kept, no
    // watchdog waits for it, and the next search goes out and lands as usual.
    void unsentSearch() {
        Directory d;
        d.load();
        d.session.writable = false;
        d.list->updateFilter(QStringLiteral("ab"));
        d.list->onAutoSearchPeer();
        QVERIFY(d.list->searchRequest().isEmpty());
        QVERIFY(!d.list->watchdog().isActive());
        d.session.writable = true;
        d.list->onAutoSearchPeer();
        const QString search = d.list->searchRequest();
        QVERIFY(!search.isEmpty());
        QCOMPARE(d.sentOf("publicuser").last().id, search);
        QVERIFY(d.list->watchdog().isActive());
    }

    // Clicks by the auto-add-friend switch, the profile link's place and its property,
    // select all twice.
    void clicks_data() {
        QTest::addColumn<bool>("autoAdd");
        QTest::newRow("selecting") << false;
        QTest::newRow("auto add") << true;
    }
    void clicks() {
        QFETCH(bool, autoAdd);
        Directory d;
        d.load();
        d.click(dep(2));
        d.answerDepartment(d.sentOf("publicuserdepartment").last(), names(0, 3), 2);
        Xmpp::server().dynamicFunctionInfo.autoAddFriend = autoAdd;
        QSignalSpy closes(d.list, &OrganizationPeerInner::shouldClose);
        const int row = d.list->rows().shown().indexOf(person(names(1, 1).first()));
        d.list->mouseEventItemIndex(d.list->listView(), row, ListViewDelegate::MouseHover);
        QCOMPARE(d.list->profileLink()->isHidden(), autoAdd);
        d.click(row);
        QCOMPARE(closes.size(), autoAdd ? 1 : 0);
        QCOMPARE(d.list->selectedPeers(), autoAdd ? QStringList() : QStringList(names(1, 1)));
        if (autoAdd) {
            QVERIFY(Xmpp::peerData()->user(names(1, 1).first()));
            return;
        }
        QCOMPARE(
            d.list->profileLink()->property(OrganizationPeerInner::kTargetIndexProperty).toInt(),
            row);
        QCOMPARE(d.list->profileLink()->x(), d.list->listView()->width() -
                                                 d.list->profileLink()->width() -
                                                 int(st::publicPeerBoxPeerMarginRight));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(d.list->listView(), &leave);
        QVERIFY(d.list->profileLink()->isHidden());

        d.list->selectAllPeer();
        QCOMPARE(d.list->selectedPeers(), names(0, 3));
        d.list->selectAllPeer();
        QVERIFY(d.list->selectedPeers().isEmpty());
        d.list->selectAllPeer();
        d.click(dep(2)); // folding deselects the people it hides
        QVERIFY(d.list->selectedPeers().isEmpty());
    }

    // The own account is never offered: a department page holding her gives the others'
    // rows only and still counts whole for paging; a search that finds her lists the others.
    void selfLeftOut() {
        Directory d;
        d.load();
        d.click(dep(2));
        QStringList page = names(0, 299);
        page.insert(7, Xmpp::selfName());
        d.answerDepartment(d.sentOf("publicuserdepartment").last(), page, 2);
        QVERIFY(!d.list->rows().contains(person(Xmpp::selfName())));
        QVERIFY(d.list->rows().contains(person(names(0, 1).first())));
        QCOMPARE(d.list->rows().department(2)->loadedUserCount(), 299);
        QCOMPARE(d.tipsText(2), QStringLiteral("Load more"));

        d.list->updateFilter(QStringLiteral("u"));
        d.list->onAutoSearchPeer();
        wire::PublicUserGetResponse found;
        found.mutable_result()->set_return_code(0);
        found.set_totalcount(2);
        for (const QString &name : {Xmpp::selfName(), names(0, 1).first()})
            found.add_publicuserlist()->set_username(name.toStdString());
        QVERIFY(d.session.answerResult(d.sentOf("publicuser").last(), found));
        QCOMPARE(d.list->resultRows(), names(0, 1));
    }

    // Add friends: disconnected shows the network box; contacts, self and unknown names
    // are skipped; a pending request is accepted, the others are asked; the report lists
    // only what was sent.
    void addFriends() {
        Directory d;
        d.load();
        d.click(dep(2));
        d.answerDepartment(d.sentOf("publicuserdepartment").last(), names(0, 3), 2);
        d.list->selectAllPeer();
        d.session.clientState = 0;
        d.list->addSelectedFriend();
        auto *inform = qobject_cast<InformBox *>(_world.layer->current);
        QVERIFY(inform);

        _world.leave();
        _world.enter();
        d.session.clientState = 2;
        QStringList presences;
        d.session.manager->client()->setStanzaWriter([&presences](const JxStanza &stanza) {
            const QDomElement root = SessionFixture::stanzaDocument(stanza).documentElement();
            if (root.localName() == QLatin1String("presence"))
                presences << root.attribute(QStringLiteral("type")) + QLatin1Char(' ') +
                                 root.attribute(QStringLiteral("to"));
            return true;
        });
        Xmpp::peerData()->setContacts({names(2, 1).first()}, false);
        d.session.manager->addUserSubscription(names(0, 1).first(), QStringLiteral("hi"));
        d.list->addSelectedFriend();
        d.session.manager->client()->setStanzaWriter({});
        QVERIFY(presences.contains(QStringLiteral("subscribed ") + names(0, 1).first() +
                                   QStringLiteral("@") + Xmpp::server().xmppDomain));
        QVERIFY(presences.contains(QStringLiteral("subscribe ") + names(1, 1).first() +
                                   QStringLiteral("@") + Xmpp::server().xmppDomain));
        QVERIFY(!presences.join(' ').contains(names(2, 1).first()));
        QCOMPARE(d.list->selectedPeers(), names(0, 3));
        auto *report = qobject_cast<TipsMessageBox *>(_world.layer->current);
        QVERIFY(report);
        // Each name on a line of its own under its heading, no blanks typed before it.
        const QString added = d.list->record(names(0, 1).first())->displayName();
        const QString asked = d.list->record(names(1, 1).first())->displayName();
        QCOMPARE(report->message().text().original(),
                 QStringLiteral("Added:\n") + added + QStringLiteral("\nRequested:\n") + asked);
    }

    // The box: the foot only for people without auto-add-friend; one character does not
    // filter, a second does, Enter filters any; switching changes placeholder and foot.
    void box() {
        Directory d;
        auto *box = _world.show(new OrganizationPublicPeerBox(int(st::boxWideWidth)));
        QVERIFY(box->footWanted());
        QVERIFY(!box->foot()->isHidden());
        box->filter()->setText(QStringLiteral("a"));
        QVERIFY(!box->filterCancel()->isHidden());
        QVERIFY(!box->inner()->searchTimer().isActive());
        box->filter()->setText(QStringLiteral("ab"));
        QVERIFY(box->inner()->searchTimer().isActive());
        box->filter()->setText(QStringLiteral("a")); // keeps the two-character filter
        QVERIFY(box->inner()->statusText() == QStringLiteral("Loading"));
        box->onFilterSubmit();
        box->onFilterCancel();
        QVERIFY(box->filterCancel()->isHidden());

        d.load();
        box->inner()->mouseEventItemIndex(box->inner()->listView(), 0,
                                          ListViewDelegate::MouseClick);
        QVERIFY(box->foot()->isHidden());
        QCOMPARE(box->filter()->elidedPlaceholder().isEmpty(), false);
        QCOMPARE(box->title(), QStringLiteral("Interesting Group"));
        box->inner()->mouseEventItemIndex(box->inner()->listView(), 0,
                                          ListViewDelegate::MouseClick);
        QVERIFY(!box->foot()->isHidden());

        Xmpp::server().dynamicFunctionInfo.autoAddFriend = true;
        auto *second = _world.show(new OrganizationPublicPeerBox(int(st::boxWideWidth)));
        QVERIFY(second->foot()->isHidden());
        QCOMPARE(second->inner()->y() + second->inner()->height(),
                 second->height() - int(st::boxScrollSkip));
    }
};

QTEST_MAIN(TestOrganizationDirectory)
#include "tst_organizationdirectory.moc"
