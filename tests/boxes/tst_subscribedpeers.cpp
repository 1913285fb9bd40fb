// The subscribed-bot and subscribed-channel boxes over the session manager with its real IQ
// engine and the peer registry: the list at opening (each name once, at its last place), the
// titles, the states of the delayed search (no request for one character, one request for
// the last filter, answers of another id or key dropped, errors as an empty result), the
// found peers keeping the rows built at opening, the searching dots, and what a click opens
// after the layer and the settings page are closed.

#include "boxes/BoxesTitleNavigation.h"
#include "boxes/SubscribedPeerList.h"
#include "protocol/wire/botChannel.pb.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/registry/Peers.h"
#include "support/SessionFixture.h"
#include "support/TestSupport.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeBoxLayer.h"
#include "support/fakes/FakeLinkTargets.h"
#include "ui/inputs/inputfield.h"
#include "ui/widgets/flatbutton.h"

#include <QtTest/QtTest>

#include <memory>

using Kind = SubscribedPeerKind;
using State = SubscribedPeerListView::State;
using TestSupport::SentStanza;

namespace {

class Registry {
public:
    Registry() : peers(Xmpp::peerData()) {}

    // The registry keeps a copy of what it is given.
    void bot(const QString &name, const QString &nick, const QString &id) {
        Xmpp::Bot bot(name);
        bot.setNickname(nick);
        bot.setOrvoId(id);
        peers->addBot(&bot, false);
    }
    void channel(const QString &name, const QString &nick, const QString &id) {
        Xmpp::Channel channel(name);
        channel.setNickname(nick);
        channel.setOrvoId(id);
        peers->addChannel(&channel, false);
    }
    Xmpp::Peers *peers;
};

} // namespace

class TestSubscribedPeers : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::WidgetTestEnv> env;

    // The session of one test: connected, with the account's databases open.
    struct World {
        TestSupport::SessionFixture fixture{true,
                                            TestSupport::SessionFixture::Storage::AccountDatabases};
        TestSupport::CallLog log;
        TestSupport::FakeBoxLayer layer;
        TestSupport::ScopedBoxLayer useLayer{&layer};
        TestSupport::FakeMainContentTargets content{&log};
        TestSupport::ScopedMainContentTargets useContent{&content};
        Registry registry;

        World() {
            fixture.clientState = 2;
            registry.bot("b1", "Alpha", "alpha1");
            registry.bot("b2", "Beta", "beta2");
            registry.bot("b3", "Gamma", "gamma3");
            registry.bot("b4", "Weather", "weather4");
            registry.channel("c1", "News", "news1");
            registry.channel("c2", "Sport", "sport2");
            registry.channel("c3", "Weekly", "weekly3");
        }
        // The search requests sent so far: (id, filter).
        QList<QPair<QString, QString>> searches(Kind kind) const {
            QList<QPair<QString, QString>> out;
            for (const SentStanza &s : fixture.iqs()) {
                if (kind == Kind::Bots && s.element == QLatin1String("querybot")) {
                    out.append({s.id, QString::fromStdString(
                                          s.payload<wire::BotQueryRequest>().filter())});
                } else if (kind == Kind::Channels && s.element == QLatin1String("querychannel")) {
                    out.append({s.id, QString::fromStdString(
                                          s.payload<wire::ChannelQueryRequest>().filter())});
                }
            }
            return out;
        }
        // Answers the search `id` with the found peers (their name and nickname).
        bool answer(Kind kind, const QString &id, const QList<QPair<QString, QString>> &found) {
            for (const SentStanza &s : fixture.iqs()) {
                if (s.id != id) continue;
                if (kind == Kind::Bots) {
                    wire::BotQueryResponse r;
                    r.mutable_result()->set_return_code(0);
                    r.mutable_result()->set_description("");
                    for (const auto &peer : found) {
                        wire::BotInfo *b = r.add_bots();
                        b->set_versioncode(1);
                        b->set_inner_id(peer.first.toStdString());
                        b->set_name(peer.second.toStdString());
                        b->set_bot_id(QString(peer.first + "-id").toStdString());
                    }
                    return fixture.answerResult(s, r);
                }
                wire::ChannelQueryResponse r;
                r.mutable_result()->set_return_code(0);
                r.mutable_result()->set_description("");
                for (const auto &peer : found) {
                    wire::ChannelInfo *c = r.add_channels();
                    c->set_versioncode(1);
                    c->set_inner_id(peer.first.toStdString());
                    c->set_name(peer.second.toStdString());
                    c->set_channel_id(QString(peer.first + "-id").toStdString());
                }
                return fixture.answerResult(s, r);
            }
            return false;
        }
    };

private slots:
    void initTestCase() { env = std::make_unique<TestSupport::WidgetTestEnv>(); }
    void cleanupTestCase() { env.reset(); }

    // ---- Opening: the subscribed list and the title ----

    void opening_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("subscribed");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("empty");
        QTest::newRow("no bot") << int(Kind::Bots) << QStringList() << QStringList() << "Bot"
                                << "No subscribed bot";
        QTest::newRow("three bots") << int(Kind::Bots) << QStringList{"b3", "b1", "b2"}
                                    << QStringList{"b3", "b1", "b2"} << "Bot (3)"
                                    << "";
        // A name twice stays at its last place; a name without a bot gets no row but counts.
        QTest::newRow("twice and unknown")
            << int(Kind::Bots) << QStringList{"b1", "b2", "gone", "b1"} << QStringList{"b2", "b1"}
            << "Bot (4)"
            << "";
        QTest::newRow("no channel")
            << int(Kind::Channels) << QStringList() << QStringList() << "Channel"
            << "No subscribed channel";
        QTest::newRow("two channels") << int(Kind::Channels) << QStringList{"c2", "c1"}
                                      << QStringList{"c2", "c1"} << "Channel (2)"
                                      << "";
    }
    void opening() {
        QFETCH(int, kind);
        QFETCH(QStringList, subscribed);
        QFETCH(QStringList, rows);
        QFETCH(QString, title);
        QFETCH(QString, empty);
        World world;
        if (Kind(kind) == Kind::Bots) {
            world.registry.peers->setSubscribedBots(subscribed, false);
        } else {
            world.registry.peers->setSubscribedChannels(subscribed, false);
        }
        SubscribedPeerBox box(Kind(kind), 500);
        QCOMPARE(box.list()->shownNames(), rows);
        QCOMPARE(box.list()->listViewCount(box.list()->listView()), rows.size());
        QCOMPARE(box.titleText(), title);
        QCOMPARE(box.list()->emptyText(), empty);
        QCOMPARE(box.list()->state(), State::Browse);
        QCOMPARE(box.list()->itemCount(), rows.size());
    }

    // ---- The delayed search ----

    void search_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("bots") << int(Kind::Bots);
        QTest::newRow("channels") << int(Kind::Channels);
    }

    // One character: no rows, no text, and no request when the delay ends.
    void oneCharacterSendsNothing_data() { search_data(); }
    void oneCharacterSendsNothing() {
        QFETCH(int, kind);
        World world;
        world.registry.peers->setSubscribedBots({"b1"}, false);
        world.registry.peers->setSubscribedChannels({"c1"}, false);
        SubscribedPeerListView list(nullptr, Kind(kind));
        list.init();
        list.updateFilter("a");
        QCOMPARE(list.state(), State::Waiting);
        QCOMPARE(list.shownNames(), QStringList());
        QCOMPARE(list.emptyText(), QString());
        QVERIFY(list.searchTimer().isActive());
        QCOMPARE(list.searchTimer().interval(), 900);
        QVERIFY(list.searchTimer().isSingleShot());
        list.onAutoSearch(); // what the timer's end does
        QCOMPARE(world.searches(Kind(kind)).size(), 0);
        QCOMPARE(list.state(), State::Waiting);
    }

    // "a" then "ab": the delay starts again and one request goes out, for "ab"; an answer
    // to another id or for an older key is dropped; the matching one shows the results.
    void lastFilterIsSearched_data() { search_data(); }
    void lastFilterIsSearched() {
        QFETCH(int, kind);
        const Kind k = Kind(kind);
        World world;
        SubscribedPeerListView list(nullptr, k);
        list.init();
        list.updateFilter("a");
        list.updateFilter("we");
        QVERIFY(list.searchTimer().isActive());
        QCOMPARE(world.searches(k).size(), 0);
        list.onAutoSearch();
        const auto sent = world.searches(k);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().second, QStringLiteral("we"));
        QCOMPARE(list.state(), State::Searching);
        QCOMPARE(list.pendingRequestId(), sent.first().first);
        QCOMPARE(list.emptyText(), QStringLiteral("Searching..."));

        const QString found = k == Kind::Bots ? "b4" : "c3";
        // Another id (a card look-up sharing the signal), then a stale key.
        list.onSearchResult("other", "we", {found}, 0, QString());
        list.onSearchResult(sent.first().first, "w", {found}, 0, QString());
        QCOMPARE(list.state(), State::Searching);
        QVERIFY(world.answer(k, sent.first().first, {{found, "Found"}}));
        QCOMPARE(list.state(), State::Result);
        QCOMPARE(list.shownNames(), QStringList{found});
        QCOMPARE(list.emptyText(), QString());
        // The empty filter shows the subscribed list again.
        list.updateFilter(QString());
        QCOMPARE(list.state(), State::Browse);
    }

    // Changing the filter while a search runs drops its late answer.
    void changedFilterDropsLateAnswer() {
        World world;
        SubscribedPeerListView list(nullptr, Kind::Bots);
        list.init();
        list.updateFilter("we");
        list.onAutoSearch();
        const QString first = world.searches(Kind::Bots).value(0).first;
        list.updateFilter("wea");
        QCOMPARE(list.state(), State::Waiting);
        QCOMPARE(list.emptyText(), QString());
        QVERIFY(world.answer(Kind::Bots, first, {{"b4", "Weather"}}));
        QCOMPARE(list.state(), State::Waiting);
        QCOMPARE(list.shownNames(), QStringList());
    }

    // An error answer (a server code here; -1 and -2 take the same road) shows the
    // no-result text and no rows; so does a search that finds nothing.
    void errorIsEmptyResult_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("bot, error") << int(Kind::Bots) << -2 << "No bot!";
        QTest::newRow("bot, server code") << int(Kind::Bots) << 500 << "No bot!";
        QTest::newRow("bot, nothing found") << int(Kind::Bots) << 0 << "No bot!";
        QTest::newRow("channel, error") << int(Kind::Channels) << -1 << "No channel!";
        QTest::newRow("channel, nothing found") << int(Kind::Channels) << 0 << "No channel!";
    }
    void errorIsEmptyResult() {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(QString, text);
        World world;
        SubscribedPeerListView list(nullptr, Kind(kind));
        list.init();
        list.updateFilter("zz");
        list.onAutoSearch();
        const QString id = list.pendingRequestId();
        QVERIFY(!id.isEmpty());
        list.onSearchResult(id, "zz", code ? QStringList{"b1", "c1"} : QStringList(), code,
                            "refused");
        QCOMPARE(list.state(), State::Result);
        QCOMPARE(list.shownNames(), QStringList());
        QCOMPARE(list.emptyText(), text);
    }

    // The real time-out: three tries of the search without an answer end as an error.
    void timeoutEndsAsNoResult() {
        World world;
        SubscribedPeerListView list(nullptr, Kind::Channels);
        list.init();
        list.updateFilter("news");
        list.onAutoSearch();
        QCOMPARE(list.state(), State::Searching);
        world.fixture.tick(200);
        QCOMPARE(list.state(), State::Result);
        QCOMPARE(list.emptyText(), QStringLiteral("No channel!"));
    }

    // Not connected: nothing is sent and the view stays waiting without text.
    void offlineStaysWaiting() {
        World world;
        world.fixture.clientState = 0;
        SubscribedPeerListView list(nullptr, Kind::Bots);
        list.init();
        list.updateFilter("we");
        list.onAutoSearch();
        QCOMPARE(world.searches(Kind::Bots).size(), 0);
        QCOMPARE(list.state(), State::Waiting);
        QCOMPARE(list.emptyText(), QString());
    }

    // A found bot that is subscribed keeps the item built at opening (its nickname then),
    // and the map holds one item per name; a name found twice stands at its later place.
    void foundSubscribedKeepsItsItem() {
        World world;
        world.registry.peers->setSubscribedBots({"b1", "b2"}, false);
        SubscribedPeerListView list(nullptr, Kind::Bots);
        list.init();
        const SubscribedPeerItem *opened = list.item("b2");
        QVERIFY(opened);
        list.updateFilter("be");
        list.onAutoSearch();
        QVERIFY(world.answer(Kind::Bots, list.pendingRequestId(),
                             {{"b9", "New"}, {"b2", "Renamed"}, {"b9", "New"}}));
        QCOMPARE(list.shownNames(), (QStringList{"b2", "b9"}));
        QCOMPARE(list.item("b2"), opened);
        QCOMPARE(list.item("b2")->nickname(), QStringLiteral("Beta"));
        QCOMPARE(list.item("b9")->nickname(), QStringLiteral("New"));
        QCOMPARE(list.itemCount(), 3);
    }

    // The bots' dots: "Searching..." at the start, then ".", "..", "..." every 600 ms; the
    // timer stops once the answer came. The channels' text stays as it is, without timer.
    void searchingDots() {
        World world;
        SubscribedPeerListView bots(nullptr, Kind::Bots);
        bots.init();
        bots.show();
        bots.updateFilter("we");
        bots.onAutoSearch();
        QCOMPARE(bots.emptyText(), QStringLiteral("Searching..."));
        const int timer = bots.dotsTimerId();
        QVERIFY(timer != 0);
        QStringList seen;
        for (int i = 0; i < 4; ++i) {
            QTimerEvent tick(timer);
            QCoreApplication::sendEvent(&bots, &tick);
            seen << bots.emptyText();
        }
        QCOMPARE(seen, (QStringList{"Searching.", "Searching..", "Searching...", "Searching."}));
        QVERIFY(world.answer(Kind::Bots, bots.pendingRequestId(), {}));
        QTimerEvent last(timer);
        QCoreApplication::sendEvent(&bots, &last);
        QCOMPARE(bots.dotsTimerId(), 0);

        SubscribedPeerListView channels(nullptr, Kind::Channels);
        channels.init();
        channels.updateFilter("ne");
        channels.onAutoSearch();
        QCOMPARE(channels.emptyText(), QStringLiteral("Searching..."));
        QCOMPARE(channels.dotsTimerId(), 0);
    }

    // ---- A click: the layer and the settings page close, then the chat or the profile ----

    void click_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("opened");
        QTest::newRow("subscribed bot") << int(Kind::Bots) << "b1"
                                        << "content.showPeerHistory b1  back=0";
        QTest::newRow("found bot") << int(Kind::Bots) << "b4"
                                   << "content.showPeerProfileSignal b4";
        QTest::newRow("subscribed channel") << int(Kind::Channels) << "c1"
                                            << "content.showPeerHistory c1  back=0";
        QTest::newRow("found channel") << int(Kind::Channels) << "c3"
                                       << "content.showPeerProfileSignal c3";
    }
    void click() {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, opened);
        const Kind k = Kind(kind);
        World world;
        world.registry.peers->setSubscribedBots({"b1"}, false);
        world.registry.peers->setSubscribedChannels({"c1"}, false);
        auto *box = new SubscribedPeerBox(k, 500);
        Ui::showLayer(box, false);
        SubscribedPeerListView *list = box->list();
        if (name != "b1" && name != "c1") {
            list->updateFilter("we");
            list->onAutoSearch();
            QVERIFY(world.answer(k, list->pendingRequestId(), {{name, "Found"}}));
        }
        QCOMPARE(list->shownNames(), QStringList{name});
        // Press and hover do nothing.
        list->mouseEventItemIndex(list->listView(), 0, ListViewDelegate::MousePress);
        list->mouseEventItemIndex(list->listView(), 0, ListViewDelegate::MouseHover);
        QVERIFY(world.log.calls().isEmpty());
        QCOMPARE(world.layer.hideCalls, 0);
        list->mouseEventItemIndex(list->listView(), 0, ListViewDelegate::MouseClick);
        // The layer was asked to close before anything opened.
        QCOMPARE(world.layer.hideCalls, 1);
        QCOMPARE(world.log.calls(), QStringList{opened});
    }

    // The title bar's "Channels" and "Bots" get these boxes, as wide as they ask.
    void navigation() {
        World world;
        BoxesTitleNavigation navigation;
        std::unique_ptr<LayeredWidget> bots(navigation.botsBox(500));
        std::unique_ptr<LayeredWidget> channels(navigation.channelsBox(500));
        QVERIFY(qobject_cast<BotBox *>(bots.get()));
        QVERIFY(qobject_cast<ChannelBox *>(channels.get()));
        QCOMPARE(bots->width(), 500);
    }

    // The cancel button follows the field's text; clicking it brings the subscribed list.
    void cancelButton() {
        World world;
        world.registry.peers->setSubscribedBots({"b1"}, false);
        auto *box = new SubscribedPeerBox(Kind::Bots, 500);
        Ui::showLayer(box, false);
        env->step(300);
        QVERIFY(box->filterCancel()->isHidden());
        box->filterInput()->setText("w");
        box->onFilterUpdate();
        QVERIFY(!box->filterCancel()->isHidden());
        QCOMPARE(box->list()->shownNames(), QStringList());
        box->onFilterCancel();
        box->onFilterUpdate();
        QVERIFY(box->filterCancel()->isHidden());
        QCOMPARE(box->list()->shownNames(), QStringList{"b1"});
        Qt::CursorShape shape = Qt::ArrowCursor;
        box->list()->decorateCursorByItemIndex(box->list()->listView(), 0,
                                               ListViewDelegate::MouseHover, shape);
        QCOMPARE(shape, Qt::PointingHandCursor);
    }
};

QTEST_MAIN(TestSubscribedPeers)
#include "tst_subscribedpeers.moc"
