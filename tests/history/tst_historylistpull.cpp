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
#include "session/registry/Tips.h"
#include "session/traffic/BundledSession.h"
#include "support/ChatMessageFields.h"
#include "support/LogCapture.h"
#include "support/WidgetTestEnv.h"

#include <QtTest>

using namespace TestSupport;

namespace {

using ScopedStore = ScopedInstall<DataTaskServices, &setDataTaskServices>;

// A received plain message of u2 with its sequence number, as the server keeps it; `from` the
// address the service stamped (one u2 cannot have sent is refused).
QString storedStanza(int seq, const QString &from = QStringLiteral("u2@im.test/pc")) {
    const QString id = QStringLiteral("p%1").arg(seq);
    return stanza(QStringLiteral("type=message.prop.type.chat;im.msgtype=text;chattype=single;"
                                 "id=%1;security=plain;timestamp=%2;seqNo=%3;with=u1@im.test")
                      .arg(id)
                      .arg(1700000000000LL + qint64(seq) * 60000)
                      .arg(seq),
                  QStringLiteral("pulled %1").arg(seq),
                  QStringLiteral("type='chat' id='%1' from='%2' to='u1@im.test'").arg(id, from));
}

// A pulled page's entry: the stored stanza of `seq` in its state.
void addEntry(wire::ChatSessionMessageGetResponse *answer, int seq, wire::MessageStatus status,
              const QString &from = QStringLiteral("u2@im.test/pc")) {
    wire::IMMessage *m = answer->add_msgs();
    TestSupport::setKeptEntry(m, storedStanza(seq, from), quint64(seq));
    m->set_content(storedStanza(seq, from).toStdString());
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
    // itself with a larger page, whose messages page into the list up to the chat's first
    // message. The empty page is asked once.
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

        // Below the empty page at once, twice as many: the 35 left.
        QTRY_COMPARE_WITH_TIMEOUT(session.pulls().size(), 2, 10000);
        QCOMPARE(session.pulls().last(), QStringLiteral("u1_u2,35,-35"));
        wire::ChatSessionMessageGetResponse start;
        start.mutable_result()->set_return_code(0);
        for (int seq = 35; seq >= 1; --seq)
            addEntry(&start, seq, seq > 30 ? wire::Deleted : wire::Readed);
        QVERIFY(answerLast(start));

        QStringList whole;
        for (int seq = 1; seq <= 30; ++seq) whole << QStringLiteral("p%1").arg(seq);
        whole << QStringLiteral("p56");
        QTRY_COMPARE_WITH_TIMEOUT(view.shown(), whole, 10000);
        // Nothing is older than the first message, and the empty page was asked once.
        QTest::qWait(700);
        QCOMPARE(session.pulls().size(), 2);
        QCOMPARE(session.pulls().count(QStringLiteral("u1_u2,55,-20")), 1);
        cSetSecurityMode(false);
    }

    // A chat whose last entries are tips (24 of them, numbers 6 to 29, as members added and
    // settings changed) above 5 texts: the window shows the tips alone, and scrolled to its
    // top it asks the page below the oldest tip, whose texts page in above them.
    void tipsWindowReachesTheTextsBelow() {
        TrafficTest::BundledSession session;
        session.giveBundle(QStringLiteral("u2"));
        Xmpp::Peer *peer = Xmpp::peerData()->peer(QStringLiteral("u2"));
        QVERIFY(peer);
        peer->setFirstSeqNo(1);
        for (int seq = 6; seq <= 29; ++seq) {
            RegistryTest::Spec s;
            s.uid = QStringLiteral("t%1").arg(seq);
            s.time = quint64(1700000000000LL + qint64(seq) * 60000);
            s.seqNo = seq;
            s.type = Xmpp::Message::Tips;
            s.received = false;
            s.src = QString();
            s.content = Xmpp::Tips(Xmpp::Tips::NameChanged, QStringLiteral("u2"), QString(),
                                   QString(), QString(), false, QStringLiteral("name %1").arg(seq))
                            .dump();
            RegistryTest::store(s);
        }
        peer->setLastMessage(QStringLiteral("t29"));
        cSetSecurityMode(true);
        SessionDataTaskServices data;
        ScopedStore useStore(&data);
        PulledList view(session);
        view.list->readyToShowAt(QString());
        QTRY_VERIFY_WITH_TIMEOUT(view.list->isActive(), 10000);
        QCOMPARE(view.shown().size(), 24);
        view.scroll->scrollToY(0);
        view.list->onScrollerScrolled();
        QTRY_COMPARE_WITH_TIMEOUT(session.pulls(), QStringList{QStringLiteral("u1_u2,5,-5")},
                                  10000);
        wire::ChatSessionMessageGetResponse texts;
        texts.mutable_result()->set_return_code(0);
        for (int seq = 5; seq >= 1; --seq) addEntry(&texts, seq, wire::Readed);
        QList<SentStanza> requests;
        for (const SentStanza &s : session.fx.iqs())
            if (s.element == QLatin1String("sessionmessage")) requests << s;
        QVERIFY(!requests.isEmpty() && session.fx.answerResult(requests.last(), texts));
        QTRY_COMPARE_WITH_TIMEOUT(view.shown().size(), 29, 10000);
        QCOMPARE(view.shown().mid(0, 6), (QStringList{"p1", "p2", "p3", "p4", "p5", "t6"}));
        cSetSecurityMode(false);
    }

    // A group whose newest entries were all refused at sign-in (a plain member's forged
    // fillers): the chat holds nothing, and opened it shows nothing to scroll from. The list
    // asks the server at once from where the sign-in's pulls found nothing stored, and the
    // honest messages below page into it.
    void emptyChatPullsWhenOpened() {
        TrafficTest::BundledSession session;
        session.giveBundle(QStringLiteral("u2"));
        Xmpp::Peer *peer = Xmpp::peerData()->peer(QStringLiteral("u2"));
        QVERIFY(peer);
        peer->setFirstSeqNo(1);
        cSetSecurityMode(true);
        SessionDataTaskServices data;
        ScopedStore useStore(&data);
        const QString forger = QStringLiteral("u2@evil.test/pc");
        LogCapture log;
        const auto answerLast = [&](const wire::ChatSessionMessageGetResponse &answer) {
            QList<SentStanza> requests;
            for (const SentStanza &s : session.fx.iqs())
                if (s.element == QLatin1String("sessionmessage")) requests << s;
            return !requests.isEmpty() && session.fx.answerResult(requests.last(), answer);
        };
        // The sign-in: the newest entry, then the page before it, all refused.
        QVERIFY(session.fx.manager->requestChatMsg(QStringLiteral("u2"), 41, -1));
        wire::ChatSessionMessageGetResponse newest;
        newest.mutable_result()->set_return_code(0);
        addEntry(&newest, 41, wire::Readed, forger);
        QVERIFY(answerLast(newest));
        QTRY_COMPARE_WITH_TIMEOUT(session.pulls().size(), 2, 10000);
        wire::ChatSessionMessageGetResponse fillers;
        fillers.mutable_result()->set_return_code(0);
        for (int seq = 40; seq >= 21; --seq) addEntry(&fillers, seq, wire::Readed, forger);
        QVERIFY(answerLast(fillers));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("pull of u2 from 40 (-20) left the "
                                                             "chat empty: older history goes on "
                                                             "below 21")),
                                 10000);
        QVERIFY(peer->lastMessage().isEmpty());

        PulledList view(session);
        view.list->readyToShowAt(QString());
        QTRY_VERIFY_WITH_TIMEOUT(view.list->isActive(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(session.pulls().size(), 3, 10000);
        QCOMPARE(session.pulls().last(), QStringLiteral("u1_u2,20,-20"));
        wire::ChatSessionMessageGetResponse honest;
        honest.mutable_result()->set_return_code(0);
        for (int seq = 20; seq >= 1; --seq) addEntry(&honest, seq, wire::Readed);
        QVERIFY(answerLast(honest));
        QStringList whole;
        for (int seq = 1; seq <= 20; ++seq) whole << QStringLiteral("p%1").arg(seq);
        QTRY_COMPARE_WITH_TIMEOUT(view.shown(), whole, 10000);
        QTest::qWait(700);
        QCOMPARE(session.pulls().size(), 3);
        cSetSecurityMode(false);
    }

private:
    std::unique_ptr<WidgetTestEnv> _env;
};

QTEST_MAIN(HistoryListPullTest)

#include "tst_historylistpull.moc"
