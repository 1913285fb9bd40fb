// The chat list's filter and search intake: normalising the typed text and the local
// results it gives, the display states, the server's people, channel and bot answers with
// what they leave out, found messages page by page with the server's total, found items
// replaced or removed, and the search restricted to one chat.

#include "main/dialogs/dialogsinner.h"
#include "support/ChatListWorld.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeDialogsHost.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

struct Fixture {
    SessionFixture session;
    ChatListWorld world;
    FakeDialogsHost host{&world.log};
    ScopedDialogsHost useHost{&host};
    QWidget parent;
    std::unique_ptr<DialogsInner> list;

    Fixture() {
        session.clientState = 2;
        parent.resize(350, 600);
        // Contacts anna berg (u1, a chat), annabel (u2), bob (u3); the group "anna fans"
        // (u1_1, joined) and the channel "annals" (news, subscribed).
        world.addUser("u1", "anna berg");
        world.addUser("u2", "annabel");
        world.addUser("u3", "bob");
        world.addGroup("u1_1", "anna fans", {kChatListSelf});
        world.addChannel("news", "annals");
        Xmpp::peerData()->setContacts({"u1", "u2", "u3"}, false);
        Xmpp::peerData()->setJoinedGroups({"u1_1"}, false);
        Xmpp::peerData()->setSubscribedChannels({"news"}, false);
        list = std::make_unique<DialogsInner>(&parent, &host);
        list->resize(350, list->height());
        world.host.list = list.get();
        world.place("u1", 100);
    }
    ~Fixture() {
        world.host.list = nullptr;
        list.reset();
    }

    QStringList filtered() const {
        QStringList names;
        for (Xmpp::Peer *peer : list->filteredList()) names << peer->name();
        return names;
    }
    static QStringList names(const QVector<Xmpp::Peer *> &peers) {
        QStringList out;
        for (Xmpp::Peer *peer : peers) out << (peer ? peer->name() : QStringLiteral("-"));
        return out;
    }
};

} // namespace

class DialogsFilterTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    void normalising_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("state");
        QTest::newRow("plain") << "anna"
                               << "anna" << int(DialogsInner::FilterState);
        QTest::newRow("spaces, capitals, separators")
            << "  ANNA -- (,Berg)  "
            << "anna berg" << int(DialogsInner::FilterState);
        QTest::newRow("accents") << "Ánna"
                                 << "anna" << int(DialogsInner::FilterState);
        QTest::newRow("separators only") << " -_.,;:!() "
                                         << "" << int(DialogsInner::ChatsState);
        QTest::newRow("empty") << ""
                               << "" << int(DialogsInner::ChatsState);
    }
    // The typed text and its plain form give the same filter and the same local results;
    // separators alone act exactly as the empty filter.
    void normalising() {
        QFETCH(QString, typed);
        QFETCH(QString, filter);
        QFETCH(int, state);
        Fixture plainForm;
        QSignalSpy plainScrolls(plainForm.list.get(), &DialogsInner::mustScrollTo);
        plainForm.list->onFilterUpdate(filter);
        Fixture fx;
        QSignalSpy scrolls(fx.list.get(), &DialogsInner::mustScrollTo);
        QSignalSpy searches(fx.list.get(), &DialogsInner::searchMessages);
        fx.list->onFilterUpdate(typed);
        QCOMPARE(fx.list->filterText(), filter);
        QCOMPARE(int(fx.list->state()), state);
        QCOMPARE(fx.filtered(), plainForm.filtered());
        QCOMPARE(scrolls.size(), plainScrolls.size());
        QCOMPARE(searches.size(), state == DialogsInner::ChatsState ? 0 : 1);
        if (filter == "anna") {
            // Contacts first, then joined groups, then channels; bob nowhere.
            QCOMPARE(fx.filtered(), QStringList({"u1", "u2", "u1_1", "news"}));
        }
    }

    void namesAsWritten_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("a group's whole name") << "Road crew" << QStringList{"u1_2"};
        QTest::newRow("as lower case, words apart") << "road   CREW" << QStringList{"u1_2"};
        QTest::newRow("a contact's whole name") << "Cleo Marsh" << QStringList{"u4"};
        QTest::newRow("one word of it") << "Crew" << QStringList{"u1_2"};
        QTest::newRow("words of two names") << "crew cleo" << QStringList{};
        QTest::newRow("a channel's whole name") << "Demo Channel" << QStringList{"demo_channel"};
        // A subscribed bot is no local result (the server's bot answer brings bots, those
        // without a chat row): only the channel of the two.
        QTest::newRow("a word of a channel's and a bot's name")
            << "Demo" << QStringList{"demo_channel"};
    }
    // Names with capitals and several words, as people write them, are found by typing them
    // out whole: the filter is lower-cased and taken apart into words.
    void namesAsWritten() {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        Fixture fx;
        fx.world.addUser("u4", "Cleo Marsh");
        fx.world.addGroup("u1_2", "Road crew", {kChatListSelf});
        fx.world.addChannel("demo_channel", "Demo Channel");
        fx.world.addBot("bot_demo", "Demo Bot");
        fx.world.place("bot_demo", 30);
        Xmpp::peerData()->setContacts({"u1", "u2", "u3", "u4"}, false);
        Xmpp::peerData()->setJoinedGroups({"u1_1", "u1_2"}, false);
        Xmpp::peerData()->setSubscribedChannels({"news", "demo_channel"}, false);
        Xmpp::peerData()->setSubscribedBots({"bot_demo"}, false);
        fx.list->onFilterUpdate(typed);
        QCOMPARE(fx.filtered(), found);
    }

    // The same text again changes nothing but still asks for the message search.
    void sameTextAgain() {
        Fixture fx;
        fx.list->onFilterUpdate("ann");
        QSignalSpy scrolls(fx.list.get(), &DialogsInner::mustScrollTo);
        QSignalSpy searches(fx.list.get(), &DialogsInner::searchMessages);
        fx.list->onFilterUpdate(" ANN ");
        QCOMPARE(scrolls.size(), 0);
        QCOMPARE(searches.size(), 1);
        fx.list->onFilterUpdate("ann", true); // forced: applied again
        QCOMPARE(scrolls.size(), 1);
        QCOMPARE(searches.size(), 2);
    }

    // Searching one chat: filter state with an empty filter, no local results; clearing the
    // filter keeps it there and the chat's row.
    void searchInOneChat() {
        Fixture fx;
        Xmpp::Peer *chat = Xmpp::peerData()->peer("u1");
        fx.list->searchInPeer(chat);
        fx.list->onFilterUpdate("anna", true);
        QCOMPARE(fx.list->state(), DialogsInner::FilterState);
        QVERIFY(fx.filtered().isEmpty());
        fx.list->onFilterUpdate("");
        QCOMPARE(fx.list->state(), DialogsInner::FilterState);
        QCOMPARE(fx.list->height(), fx.list->searchedOffset());
        fx.list->searchReceived({fx.world.message("m1", "u1", 50)}, true, 1);
        QCOMPARE(fx.list->state(), DialogsInner::FoundState);
        fx.list->clearFilter();
        QCOMPARE(fx.list->state(), DialogsInner::FilterState);
        QCOMPARE(fx.list->searchInPeerPeer(), chat);
        QVERIFY(fx.list->searchList().isEmpty());
        fx.list->searchInPeer(nullptr);
        fx.list->onFilterUpdate("", true);
        QCOMPARE(fx.list->state(), DialogsInner::ChatsState);
    }

    // People: the own account, a peer with a chat row and a peer among the filter results
    // are left out, each peer once; a group asks for the join applications.
    void peopleAnswer() {
        Fixture fx;
        fx.list->onFilterUpdate("annabel");
        QCOMPARE(fx.filtered(), QStringList({"u2"}));
        Xmpp::User self(kChatListSelf), withChat("u1"), filteredOne("u2"), stranger("u7");
        Xmpp::Group group("u5_5");
        fx.list->peersSearchedReceived(
            " AnnA ", {&self, &withChat, &filteredOne, nullptr, &stranger, &stranger, &group},
            false);
        QCOMPARE(Fixture::names(fx.list->peopleList()), QStringList({"u7", "u5_5"}));
        QCOMPARE(fx.session.iqs().size(), 1); // the group applications asked for
        fx.list->peersSearchedReceived("x", {&stranger}, false);
        QCOMPARE(fx.list->peopleList().size(), 2);
        fx.list->peersSearchedReceived("x", {&stranger}, true);
        QCOMPARE(fx.list->peopleList().size(), 1);
        QCOMPARE(fx.list->peopleOffset(), 1 * 62 + 40);
        QCOMPARE(fx.list->channelOffset(), 2 * 62 + 2 * 40);
    }

    void channelAndBotAnswers() {
        Fixture fx;
        fx.world.addChannel("daily", "daily");
        fx.world.addBot("bot_a", "helper");
        fx.world.place("daily", 20); // has a chat row: left out
        fx.world.addChannel("weekly", "weekly");
        fx.list->onFilterUpdate("zzz");
        fx.list->channelsSearchedReceived("w", {"weekly", "daily", "nochannel", "weekly", "bot_a"});
        QCOMPARE(Fixture::names(fx.list->filteredList()), QStringList());
        fx.list->botsSearchedReceived("h", {"bot_a", "weekly"});
        QCOMPARE(fx.list->botOffset(), 40 + 62 + 40);
        // Every answer replaces the one before; an empty one clears.
        fx.list->channelsSearchedReceived("w", {});
        QCOMPARE(fx.list->botOffset(), 40);
        QCOMPARE(fx.list->searchedOffset(), 40 + 62 + 40);
    }

    // Found messages page by page: the total is the server's, later pages append.
    void foundPages() {
        Fixture fx;
        fx.list->onFilterUpdate("anna");
        const auto page = [&fx](int from, int count) {
            QVector<Xmpp::Message *> messages;
            for (int i = from; i < from + count; ++i) {
                messages << fx.world.message(QStringLiteral("m%1").arg(i), "u1", 1000 + i);
            }
            return messages;
        };
        fx.list->searchReceived(page(0, 20), true, 37);
        QCOMPARE(fx.list->state(), DialogsInner::FoundState);
        QCOMPARE(fx.list->searchList().size(), 20);
        QCOMPARE(fx.list->searchedCount(), 37);
        QCOMPARE(fx.list->lastSearchId(), QStringLiteral("m19"));
        fx.list->searchReceived(page(20, 17), false, 99);
        QCOMPARE(fx.list->searchList().size(), 37);
        QCOMPARE(fx.list->searchedCount(), 37);
        QCOMPARE(fx.list->lastSearchId(), QStringLiteral("m36"));

        HistoryItem *third = fx.list->searchList()[2]->item;
        HistoryItem *fourth = fx.list->searchList()[3]->item;
        fx.list->itemRemoved(third);
        QCOMPARE(fx.list->searchList().size(), 36);
        QCOMPARE(fx.list->searchedCount(), 36);
        QCOMPARE(fx.list->searchList()[2]->item, fourth);
        ChatListItem replacement(fx.world.history("u1"), nullptr, fx.world.message("r", "u1", 5));
        fx.list->itemReplaced(fourth, &replacement);
        QCOMPARE(fx.list->searchList().size(), 36);
        QCOMPARE(fx.list->searchList()[2]->item, &replacement);
        fx.list->itemRemoved(&replacement);

        // A new first page starts over; the people results stay.
        Xmpp::User stranger("u7");
        fx.list->peersSearchedReceived("a", {&stranger}, true);
        fx.list->searchReceived(page(40, 2), true, 2);
        QCOMPARE(fx.list->searchList().size(), 2);
        QCOMPARE(fx.list->peopleList().size(), 1);
        // Back to the chats: the found messages and people go.
        fx.list->onFilterUpdate("");
        QCOMPARE(fx.list->state(), DialogsInner::ChatsState);
        QVERIFY(fx.list->searchList().isEmpty());
        QVERIFY(fx.list->peopleList().isEmpty());
    }

    // The states as the filter, the chat searched and the results move them.
    void states() {
        Fixture fx;
        QCOMPARE(fx.list->state(), DialogsInner::ChatsState);
        fx.list->searchReceived({}, true, 0); // no filter: stays
        QCOMPARE(fx.list->state(), DialogsInner::ChatsState);
        fx.list->onFilterUpdate("b");
        QCOMPARE(fx.list->state(), DialogsInner::FilterState);
        fx.list->searchReceived({}, true, 0);
        QCOMPARE(fx.list->state(), DialogsInner::FoundState);
        fx.list->onFilterUpdate("bo");
        QCOMPARE(fx.list->state(), DialogsInner::FilterState);
        fx.list->setState(DialogsInner::FoundState);
        QCOMPARE(fx.list->state(), DialogsInner::FilterState); // re-applied: a filter state
        fx.list->clearFilter();
        QCOMPARE(fx.list->state(), DialogsInner::ChatsState);
        QVERIFY(fx.list->filterText().isEmpty());
    }
};

QTEST_MAIN(DialogsFilterTest)
#include "tst_dialogsfilter.moc"
