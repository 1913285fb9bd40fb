// The conference member chooser against the real session manager: who is offered, the
// filter over search characters and names, the found users under the bar (each once, kept
// once ticked), the ticked names and their order, keyboard moves, the Create button and the
// title's count, the delayed server search with its cache, and what Create hands on.

#include "boxes/ContactsBox.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/SessionFixture.h"
#include "support/fakes/OrganizationFixture.h"
#include "ui/inputs/inputfield.h"
#include "ui/widgets/flatbutton.h"

#include "BoxLayerWorld.h"

#include <QtTest>

using namespace TestSupport;

namespace {

Xmpp::User *person(const char *name, const char *nickname) {
    return OrganizationFixture::user(QString::fromLatin1(name), nickname, Xmpp::User::Male, 0, "",
                                     "");
}

Xmpp::Group *chooserGroup(const QStringList &members) {
    Xmpp::Group g(QStringLiteral("g_call"));
    g.setAutoSave(false);
    g.setNickname(QStringLiteral("Call"));
    g.setOwner(QStringLiteral("u100"));
    g.setMembers(members);
    return Xmpp::peerData()->addGroup(&g, false);
}

// Found users, owned by their shared pointers as the manager hands them out.
Xmpp::PeerRefs found(const QStringList &names) {
    Xmpp::PeerRefs out;
    for (const QString &name : names) {
        auto *user = new Xmpp::User(name);
        user->setAutoSave(false);
        user->setNickname(QStringLiteral("Found ") + name);
        out.append(QSharedPointer<Xmpp::Peer>(user));
    }
    return out;
}

struct Started {
    QString name, subject, group;
    QStringList members;
    int hideCallsAtStart = -1;
};
Started started;
FakeBoxLayer *startLayer = nullptr;
void recordStart(const QString &name, const QString &subject, const QStringList &members,
                 const QString &group) {
    started = {name, subject, group, members, startLayer ? startLayer->hideCalls : -1};
}

// Members: the own account, the customer service, Chinese names with pinyin keys, Latin
// names, and one name without a stored user.
QStringList chooserMembers() {
    person("u101", "张三");
    person("u102", "张伟");
    person("u103", "李四");
    person("u104", "Zoe");
    person("u105", "Anna");
    person("u100", "Me");
    return {QStringLiteral("u100"), Xmpp::customerServer(), QStringLiteral("u101"),
            QStringLiteral("u102"), QStringLiteral("u103"), QStringLiteral("u104"),
            QStringLiteral("u105"), QStringLiteral("u999")};
}

} // namespace

class TestConferenceChooser : public QObject {
    Q_OBJECT

    BoxLayerWorld _world;

    QList<SentStanza> searches(const SessionFixture &session) const {
        QList<SentStanza> out;
        for (const SentStanza &s : session.iqs())
            if (s.element == QLatin1String("publicuser")) out << s;
        return out;
    }

private slots:
    void initTestCase() { _world.start(); }
    void init() {
        _world.enter();
        started = Started();
        startLayer = _world.layer.get();
    }
    void cleanup() {
        _world.leave();
        Xmpp::peerData()->clear();
    }

    void candidates() {
        SessionFixture session;
        Xmpp::Group *group = chooserGroup(chooserMembers());
        ContactsInner members(CreatingVideoConference, group);
        const QStringList rows = members.rowNames();
        QCOMPARE(rows.size(), 5);
        QVERIFY(!rows.contains(QStringLiteral("u100")));
        QVERIFY(!rows.contains(Xmpp::customerServer()));
        QVERIFY(!rows.contains(QStringLiteral("u999")));
        // Without a group: the contacts, less the customer service.
        Xmpp::peerData()->setContacts({QStringLiteral("u104"), Xmpp::customerServer()}, false);
        ContactsInner contacts(CreatingVoiceConference, nullptr);
        QCOMPARE(contacts.rowNames(), QStringList(QStringLiteral("u104")));
        QCOMPARE(contacts.creating(), CreatingVoiceConference);
    }

    void filter_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("pinyin letters") << QStringLiteral("zh") << QStringList{"u101", "u102"};
        QTest::newRow("pinyin in order") << QStringLiteral("zw") << QStringList{"u102"};
        QTest::newRow("upper case") << QStringLiteral("ZH") << QStringList{"u101", "u102"};
        // No letter list starts with a Chinese character: the display name still matches.
        QTest::newRow("display name") << QStringLiteral("张") << QStringList{"u101", "u102"};
        QTest::newRow("substring") << QStringLiteral("oe") << QStringList{"u104"};
        QTest::newRow("nothing") << QStringLiteral("qq") << QStringList{};
    }
    void filter() {
        QFETCH(QString, filter);
        QFETCH(QStringList, rows);
        SessionFixture session;
        ContactsInner list(CreatingVideoConference, chooserGroup(chooserMembers()));
        QSignalSpy asked(&list, &ContactsInner::searchByUsername);
        list.updateFilter(filter);
        QCOMPARE(list.filteredNames(), rows);
        QCOMPARE(list.filteredSelection(), rows.isEmpty() ? -1 : 0);
        QCOMPARE(asked.count(), 1);
        // The same key again: nothing is redone, nothing asked.
        const int runs = list.filterRuns();
        list.updateFilter(QStringLiteral("  ") + filter.toUpper() + QStringLiteral(" "));
        QCOMPARE(list.filterRuns(), runs);
        QCOMPARE(asked.count(), 1);
        QCOMPARE(list.height(),
                 rows.isEmpty() ? int(st::noContactsHeight) : rows.size() * list.rowHeight());
    }

    void narrowingFilter() {
        SessionFixture session;
        ContactsInner list(CreatingVideoConference, chooserGroup(chooserMembers()));
        list.updateFilter(QStringLiteral("z"));
        QCOMPARE(list.filteredNames(), QStringList({"u101", "u102", "u104"}));
        // A longer text keeps the order the full pass gives it.
        list.updateFilter(QStringLiteral("zh"));
        QCOMPARE(list.filteredNames(), QStringList({"u101", "u102"}));
        list.updateFilter(QStringLiteral("zhw"));
        QCOMPARE(list.filteredNames(), QStringList({"u102"}));
        list.updateFilter(QStringLiteral("z"));
        QCOMPARE(list.filteredNames(), QStringList({"u101", "u102", "u104"}));
        // Matches of the display name narrow as well.
        list.updateFilter(QStringLiteral("张"));
        QCOMPARE(list.filteredNames(), QStringList({"u101", "u102"}));
        list.updateFilter(QStringLiteral("张伟"));
        QCOMPARE(list.filteredNames(), QStringList({"u102"}));
    }

    void results() {
        SessionFixture session;
        ContactsInner list(CreatingVideoConference, chooserGroup(chooserMembers()));
        list.updateFilter(QStringLiteral("qq"));
        // The own account, a user named twice in one answer, and one shown before: once each.
        list.peersSearchedReceived(QStringLiteral("qq"), found({"u201", "u100", "u201", "u202"}));
        list.peersSearchedReceived(QStringLiteral("qq"), found({"u202", "u203"}));
        QCOMPARE(list.shownResultNames(), QStringList({"u201", "u202", "u203"}));
        QCOMPARE(list.height(), int(st::searchedBarHeight) + 3 * list.rowHeight());
        // Tick u202 (Down from nothing selects the first result), tick and untick u203.
        list.selectSkip(1);
        QCOMPARE(list.resultSelection(), 0);
        list.selectSkip(1);
        QCOMPARE(list.resultSelection(), 1);
        list.chooseParticipant();
        list.selectSkip(1);
        list.chooseParticipant();
        list.chooseParticipant();
        QCOMPARE(list.selectedCount(), 1);
        // Emptied: the results ticked at least once stay below the bar; u201 is gone.
        list.updateFilter(QString());
        QVERIFY(list.shownResultNames().isEmpty());
        QCOMPARE(list.toggledResultNames(), QStringList({"u202", "u203"}));
        QCOMPARE(list.selected(), QStringList(QStringLiteral("u202")));
        QCOMPARE(list.height(),
                 5 * list.rowHeight() + int(st::searchedBarHeight) + 2 * list.rowHeight());
    }

    void selectedOrder() {
        SessionFixture session;
        ContactsInner list(CreatingVideoConference, chooserGroup(chooserMembers()));
        const QStringList rows = list.rowNames();
        // Tick the last row, then the first (rows are in name-key order).
        list.selectSkip(rows.size());
        list.chooseParticipant();
        list.selectSkip(-rows.size());
        list.chooseParticipant();
        // A found user, and a member found again: one mark for the member.
        list.updateFilter(QStringLiteral("an"));
        list.peersSearchedReceived(QStringLiteral("an"), found({"u301", rows.first()}));
        list.selectSkip(list.filteredNames().size() + 5); // the last found entry
        QCOMPARE(list.resultSelection(), 1);
        list.chooseParticipant(); // unticks the member ticked as a row
        list.selectSkip(-1);
        list.chooseParticipant(); // ticks u301
        QCOMPARE(list.selectedCount(), 2);
        QStringList expected{rows.last(), QStringLiteral("u301")};
        std::sort(expected.begin(), expected.end() - 1);
        QCOMPARE(list.selected(), expected);
        // A ticked member who left the registry is no longer handed on.
        Xmpp::peerData()->clear();
        QCOMPARE(list.selected(), QStringList(QStringLiteral("u301")));
    }

    void selectSkip_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("results");
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("result");
        using L = QList<int>;
        QTest::newRow("up from the first row") << QString() << 0 << L{1, -1, -1} << 0 << -1;
        QTest::newRow("down past the last, no results") << QString() << 0 << L{9} << 4 << -1;
        QTest::newRow("down past the last, results") << QString() << 2 << L{9} << -1 << 1;
        QTest::newRow("filtered past the last") << QStringLiteral("zh") << 0 << L{5} << -1 << -1;
        QTest::newRow("filtered into results") << QStringLiteral("zh") << 2 << L{2} << -1 << 0;
        QTest::newRow("filtered back up") << QStringLiteral("zh") << 0 << L{5, -1} << 0 << -1;
        QTest::newRow("only results") << QStringLiteral("qq") << 2 << L{-1} << -1 << 0;
    }
    void selectSkip() {
        QFETCH(QString, filter);
        QFETCH(int, results);
        QFETCH(QList<int>, moves);
        QFETCH(int, row);
        QFETCH(int, result);
        SessionFixture session;
        ContactsInner list(CreatingVideoConference, chooserGroup(chooserMembers()));
        QStringList names;
        for (int i = 0; i < results; ++i) names << QStringLiteral("u40%1").arg(i);
        if (filter.isEmpty() && results) {
            // Found users ticked once under a filter stay in the unfiltered list.
            list.updateFilter(QStringLiteral("qq"));
            list.peersSearchedReceived(QString(), found(names));
            for (int i = 0; i < results; ++i) {
                list.selectSkip(i == 0 ? 0 : 1);
                list.chooseParticipant();
            }
            list.updateFilter(QString());
        } else {
            list.updateFilter(filter);
            if (results) list.peersSearchedReceived(QString(), found(names));
        }
        QSignalSpy scrolls(&list, &ContactsInner::mustScrollTo);
        for (int move : moves) list.selectSkip(move);
        QCOMPARE(filter.isEmpty() ? list.hoveredRow() : list.filteredSelection(), row);
        QCOMPARE(list.resultSelection(), result);
        QCOMPARE(scrolls.count() > 0, row >= 0 || result >= 0);
    }

    void createButton() {
        SessionFixture session;
        QStringList members{QStringLiteral("u100")};
        for (int i = 0; i < 33; ++i) {
            const QString name = QStringLiteral("u5%1").arg(i, 2, 10, QLatin1Char('0'));
            OrganizationFixture::user(name, "Member", Xmpp::User::Male, 0, "", "");
            members << name;
        }
        auto *box = _world.show(new ContactsBox(QStringLiteral("u100_1"), QString(), QImage(),
                                                CreatingVideoConference, chooserGroup(members)));
        QCOMPARE(box->titleText(), QStringLiteral("Conference Invitation"));
        QCOMPARE(box->titleCounter(), QStringLiteral("0"));
        QVERIFY(box->createButton()->isHidden());
        ContactsInner *list = box->inner();
        for (int i = 0; i < 32; ++i) {
            list->selectSkip(i == 0 ? 0 : 1);
            list->chooseParticipant();
            const int chosen = i + 1;
            QCOMPARE(box->titleCounter(), QString::number(chosen));
            QCOMPARE(box->createButton()->isHidden(), chosen > 31);
        }
        list->chooseParticipant(); // untick the 32nd
        QVERIFY(!box->createButton()->isHidden());
    }

    void delayedSearch() {
        SessionFixture session;
        session.clientState = 2;
        auto *box =
            _world.show(new ContactsBox(QStringLiteral("u100_1"), QString(), QImage(),
                                        CreatingVideoConference, chooserGroup(chooserMembers())));
        // One character: the timer runs, its run sends nothing.
        box->filter()->setText(QStringLiteral("a"));
        QVERIFY(box->searchTimer().isActive());
        QCOMPARE(box->searchTimer().interval(), 900);
        box->onSearchByUsername();
        QVERIFY(searches(session).isEmpty());
        // "a" then "ab": one request, when the timer fires after the last key.
        box->filter()->setText(QStringLiteral("ab"));
        QVERIFY(box->searchTimer().isActive());
        QVERIFY(searches(session).isEmpty());
        box->onSearchByUsername();
        QCOMPARE(searches(session).size(), 1);
        const QString first = box->pendingRequest();
        // The user types on: the answer to "ab" comes late, is cached and not shown.
        box->filter()->setText(QStringLiteral("abc"));
        box->onSearchByUsername();
        QCOMPARE(searches(session).size(), 2);
        emit session.manager->publicUsersSearchReceived(first, Xmpp::XmppResultSuccess,
                                                        found({"u601"}));
        QVERIFY(box->cached(QStringLiteral("ab")));
        QVERIFY(box->inner()->shownResultNames().isEmpty());
        // The answer waited for is shown; another window's answer is ignored.
        emit session.manager->publicUsersSearchReceived(QStringLiteral("other"),
                                                        Xmpp::XmppResultSuccess, found({"u603"}));
        emit session.manager->publicUsersSearchReceived(box->pendingRequest(),
                                                        Xmpp::XmppResultSuccess, found({"u602"}));
        QCOMPARE(box->inner()->shownResultNames(), QStringList(QStringLiteral("u602")));
        QVERIFY(box->pendingRequest().isEmpty());
        // Back to "ab": the cache answers at once, no timer, no request.
        box->filter()->setText(QStringLiteral("ab"));
        QVERIFY(!box->searchTimer().isActive());
        QCOMPARE(box->inner()->shownResultNames(), QStringList(QStringLiteral("u601")));
        QCOMPARE(searches(session).size(), 2);
        // A failure of the awaited search forgets it.
        box->filter()->setText(QStringLiteral("abcd"));
        box->onSearchByUsername();
        QVERIFY(!box->pendingRequest().isEmpty());
        box->onPeersSearched(box->pendingRequest(), Xmpp::XmppResultTimeout, {});
        QVERIFY(box->pendingRequest().isEmpty());
        // Not connected: nothing goes out.
        session.clientState = 0;
        box->filter()->setText(QStringLiteral("abcde"));
        box->onSearchByUsername();
        QCOMPARE(searches(session).size(), 3);
    }

    void create() {
        SessionFixture session;
        const auto previous = ContactsBox::setConferenceStarter(&recordStart);
        auto *box = _world.show(new ContactsBox(QStringLiteral("u100_7"), QStringLiteral("Weekly"),
                                                QImage(), CreatingVideoConference,
                                                chooserGroup(chooserMembers())));
        box->inner()->selectSkip(0);
        box->inner()->chooseParticipant();
        const QString first = box->inner()->rowNames().first();
        box->onCreate();
        ContactsBox::setConferenceStarter(previous);
        QCOMPARE(started.name, QStringLiteral("u100_7"));
        QCOMPARE(started.subject, QStringLiteral("Weekly"));
        QCOMPARE(started.group, QStringLiteral("g_call"));
        QCOMPARE(started.members, QStringList({QStringLiteral("u100"), first}));
        // The layer closes before the content is called.
        QCOMPARE(started.hideCallsAtStart, 1);
    }
};

QTEST_MAIN(TestConferenceChooser)
#include "tst_conferencechooser.moc"
