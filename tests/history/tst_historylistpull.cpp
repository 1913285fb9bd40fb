// The message list's older history from the server, end to end with the real session manager
// over an account database: a chat of 30 stored messages (sequence numbers 41 to 70) scrolled
// to its top exhausts the store; the list asks the session manager, whose request the
// scripted answer reads as exactly one pull of 20 below the smallest loaded number; the
// answer's messages are stored by the session layer and, once announced, page into the list.
// And a chat whose newest message stands behind a block of destroyed entries is scrolled to
// its first message all the same.

#include "HistoryWorld.h"
#include "ListWorld.h"

#include "core/settings.h"
#include "files/DataTaskServices.h"
#include "files/SessionDataTaskServices.h"
#include "history/HistoryInner.h"
#include "protocol/wire/messageSync.pb.h"
#include "session/traffic/BundledSession.h"
#include "support/ChatMessageFields.h"
#include "support/WidgetTestEnv.h"

#include <QtTest>

using namespace TestSupport;

namespace {

using ScopedStore = ScopedInstall<DataTaskServices, &setDataTaskServices>;

// A received plain message of u2 with its sequence number, as the server keeps it.
QString storedStanza(int seq) {
    const QString id = QStringLiteral("p%1").arg(seq);
    return stanza(
        QStringLiteral("type=message.prop.type.chat;im.msgtype=text;chattype=single;"
                       "id=%1;security=plain;timestamp=%2;seqNo=%3;with=u1@im.test")
            .arg(id)
            .arg(1700000000000LL + qint64(seq) * 60000)
            .arg(seq),
        QStringLiteral("pulled %1").arg(seq),
        QStringLiteral("type='chat' id='%1' from='u2@im.test/pc' to='u1@im.test'").arg(id));
}

// A pulled page's entry: the stored stanza of `seq` in its state.
void addEntry(wire::ChatSessionMessageGetResponse *answer, int seq, wire::MessageStatus status) {
    wire::IMMessage *m = answer->add_msgs();
    TestSupport::setKeptEntry(m, storedStanza(seq), quint64(seq));
    m->set_content(storedStanza(seq).toStdString());
    m->set_status(status);
    m->set_security(false);
}

// The list of one chat over the real session manager, with what the chat screen does when
// the session manager announces pulled history.
struct PulledList {
    explicit PulledList(TrafficTest::BundledSession &session) {
        history = world.histories->findOrInsert(QStringLiteral("u2"), 0);
        history->setNotLoadedAtBottom();
        screen.resize(400, 300);
        scroll = new ScrollArea(&screen, st::historyScroll, false);
        scroll->setGeometry(0, 0, 400, 300);
        list = new HistoryInner(&screen, scroll, history);
        scroll->setWidget(list);
        screen.show();
        QObject::connect(session.fx.manager.get(), &Xmpp::XmppManager::historyMsgPulled, list,
                         [this](Xmpp::Peer *pulled) {
                             if (!pulled || pulled->name() != history->peerName()) return;
                             history->refreshTopMsg();
                             list->onScrollerScrolled();
                         });
    }
    ~PulledList() { delete list; }
    // The uids of the message items, oldest first.
    QStringList shown() const {
        QStringList uids;
        for (const HistoryBlock *block : history->blockss())
            for (const HistoryItem *item : block->items)
                if (item->message()) uids << item->uuid();
        return uids;
    }

    HistoryWorld::World world;
    History *history = nullptr;
    ListWorld::RecordingChatScreen screen{&world.log};
    ScrollArea *scroll = nullptr;
    HistoryInner *list = nullptr;
};

} // namespace

class HistoryListPullTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        qRegisterMetaType<Xmpp::Peer *>("Xmpp::Peer*");
    }
    void cleanupTestCase() { _env.reset(); }

    void pullsOnceAndPagesTheAnswerIn() {
        TrafficTest::BundledSession session;
        session.giveBundle(QStringLiteral("u2"));
        Xmpp::Peer *peer = Xmpp::peerData()->peer(QStringLiteral("u2"));
        QVERIFY(peer);
        // The server holds the chat from number 21 on.
        peer->setFirstSeqNo(21);
        for (int seq = 41; seq <= 70; ++seq) {
            RegistryTest::Spec s;
            s.uid = QStringLiteral("p%1").arg(seq);
            s.time = quint64(1700000000000LL + qint64(seq) * 60000);
            s.seqNo = seq;
            RegistryTest::store(s);
        }
        peer->setLastMessage(QStringLiteral("p70"));
        cSetSecurityMode(true);
        SessionDataTaskServices data;
        ScopedStore useStore(&data);

        HistoryWorld::World world;
        History *history = world.histories->findOrInsert(QStringLiteral("u2"), 0);
        history->setNotLoadedAtBottom();
        ListWorld::RecordingChatScreen screen(&world.log);
        screen.resize(400, 300);
        auto *scroll = new ScrollArea(&screen, st::historyScroll, false);
        scroll->setGeometry(0, 0, 400, 300);
        auto *list = new HistoryInner(&screen, scroll, history);
        scroll->setWidget(list);
        screen.show();
        // What the chat screen does when the session manager announces pulled history.
        connect(session.fx.manager.get(), &Xmpp::XmppManager::historyMsgPulled, list,
                [&](Xmpp::Peer *pulled) {
                    if (!pulled || pulled->name() != history->peerName()) return;
                    history->refreshTopMsg();
                    list->onScrollerScrolled();
                });
        const auto loaded = [&] {
            int n = 0;
            for (const HistoryBlock *block : history->blockss())
                for (const HistoryItem *item : block->items) n += item->message() ? 1 : 0;
            return n;
        };

        list->readyToShowAt(QString());
        QTRY_VERIFY_WITH_TIMEOUT(list->isActive(), 10000);
        QCOMPARE(loaded(), 30);
        scroll->scrollToY(0);
        QTRY_VERIFY_WITH_TIMEOUT(history->loadedAtTop(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!session.pulls().isEmpty(), 10000);
        // One pull, from the number below the smallest loaded one (41), 20 back.
        QCOMPARE(session.pulls(), QStringList{QStringLiteral("u1_u2,40,-20")});
        QVERIFY(!list->pageLoads().pending(HistoryPageLoader::Page::Older));

        wire::ChatSessionMessageGetResponse answer;
        answer.mutable_result()->set_return_code(0);
        answer.mutable_result()->set_description("");
        for (int seq = 40; seq >= 21; --seq) addEntry(&answer, seq, wire::Readed);
        QList<SentStanza> requests;
        for (const SentStanza &s : session.fx.iqs())
            if (s.element == QLatin1String("sessionmessage")) requests << s;
        QCOMPARE(requests.size(), 1);
        QVERIFY(session.fx.answerResult(requests.first(), answer));

        QTRY_COMPARE_WITH_TIMEOUT(loaded(), 50, 10000);
        QVERIFY(App::histItemById(QStringLiteral("u2"), QStringLiteral("p21")));
        // The server has nothing below 21: no second pull.
        QTest::qWait(700);
        QCOMPARE(session.pulls().size(), 1);
        delete list;
        cSetSecurityMode(false);
    }

    // Ben's 30 messages, then 25 he destroyed, then one more: the chat holds the newest
    // alone (as after Sync Data). Scrolled to its top, the list asks for the page before it,
    // whose 20 destroyed entries store nothing; the session layer goes on below them by
    // itself, the next page's messages page into the list, and the next scroll reaches the
    // chat's first message. The empty page is asked once.
    void reachesTheStartBehindDestroyedEntries() {
        TrafficTest::BundledSession session;
        session.giveBundle(QStringLiteral("u2"));
        Xmpp::Peer *peer = Xmpp::peerData()->peer(QStringLiteral("u2"));
        QVERIFY(peer);
        peer->setFirstSeqNo(1);
        RegistryTest::Spec newest;
        newest.uid = QStringLiteral("p56");
        newest.time = quint64(1700000000000LL + 56 * 60000);
        newest.seqNo = 56;
        RegistryTest::store(newest);
        peer->setLastMessage(newest.uid);
        cSetSecurityMode(true);
        SessionDataTaskServices data;
        ScopedStore useStore(&data);
        PulledList view(session);
        const auto answerLast = [&](const wire::ChatSessionMessageGetResponse &answer) {
            QList<SentStanza> requests;
            for (const SentStanza &s : session.fx.iqs())
                if (s.element == QLatin1String("sessionmessage")) requests << s;
            return !requests.isEmpty() && session.fx.answerResult(requests.last(), answer);
        };

        view.list->readyToShowAt(QString());
        QTRY_VERIFY_WITH_TIMEOUT(view.list->isActive(), 10000);
        QCOMPARE(view.shown(), QStringList{QStringLiteral("p56")});
        // One message fits the view: it is at its top as it is.
        view.list->onScrollerScrolled();
        QTRY_COMPARE_WITH_TIMEOUT(session.pulls(), QStringList{QStringLiteral("u1_u2,55,-20")},
                                  10000);
        wire::ChatSessionMessageGetResponse destroyed;
        destroyed.mutable_result()->set_return_code(0);
        for (int seq = 55; seq >= 36; --seq) addEntry(&destroyed, seq, wire::Deleted);
        QVERIFY(answerLast(destroyed));

        QTRY_COMPARE_WITH_TIMEOUT(session.pulls().size(), 2, 10000);
        QCOMPARE(session.pulls().last(), QStringLiteral("u1_u2,35,-20"));
        wire::ChatSessionMessageGetResponse middle;
        middle.mutable_result()->set_return_code(0);
        for (int seq = 35; seq >= 16; --seq)
            addEntry(&middle, seq, seq > 30 ? wire::Deleted : wire::Readed);
        QVERIFY(answerLast(middle));
        // The 15 page in under the newest; the list, at its top again, asks for the rest.
        QTRY_COMPARE_WITH_TIMEOUT(view.shown().size(), 16, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(session.pulls().size(), 3, 10000);
        QCOMPARE(session.pulls().last(), QStringLiteral("u1_u2,15,-15"));
        wire::ChatSessionMessageGetResponse start;
        start.mutable_result()->set_return_code(0);
        for (int seq = 15; seq >= 1; --seq) addEntry(&start, seq, wire::Readed);
        QVERIFY(answerLast(start));

        QStringList whole;
        for (int seq = 1; seq <= 30; ++seq) whole << QStringLiteral("p%1").arg(seq);
        whole << QStringLiteral("p56");
        QTRY_COMPARE_WITH_TIMEOUT(view.shown(), whole, 10000);
        // Nothing is older than the first message, and the empty page was asked once.
        QTest::qWait(700);
        QCOMPARE(session.pulls().size(), 3);
        QCOMPARE(session.pulls().count(QStringLiteral("u1_u2,55,-20")), 1);
        cSetSecurityMode(false);
    }

private:
    std::unique_ptr<WidgetTestEnv> _env;
};

QTEST_MAIN(HistoryListPullTest)

#include "tst_historylistpull.moc"
