// The main content's operations on whole conversations and group membership, on a main window
// with recording pages and the session manager writing its requests into a list: what each
// changes here at once (chat open, chat-list row, loaded history, stored messages) and which
// request it sends; the deletion of messages with their sequence numbers; the size hook; a
// sender's new name and photo in the open chat; the mute-update timer on a clock the test
// moves; the top bar's actions on the page shown.

#include "history/HistoryWorld.h"
#include "mainframeworld.h"

#include "app/BackgroundWidget.h"
#include "app/ItemRegistry.h"
#include "history/History.h"
#include "history/HistoryMessageFactory.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "protocol/wire/messageSync.pb.h"
#include "session/login/sessionstate.h"
#include "session/registry/Messages.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeClock.h"
#include "ui/boxes/ConfirmBox.h"

#include <QtTest/QtTest>

using namespace TestSupport;

namespace {

const QString kSelf = QLatin1String(kSessionSelf);

// The frame with a history layer, a stored message history for u1, u100 (the own chat), the
// customer-service account and the group u1_7, and the manager counting as connected.
struct Ops {
    // Messages the registry did not take (it keeps only those of known chats).
    std::vector<std::unique_ptr<Xmpp::Message>> untaken;
    CallLog historyLog;
    HistoryWorld::ContentHistories histories{&historyLog};
    Frame frame{true};
    int seq = 0;

    Ops() {
        frame.session.clientState = 2;
        Xmpp::User service{Xmpp::customerServer()};
        Xmpp::peerData()->addUser(&service, false);
        Xmpp::peerData()->setContacts({"u1", "u2", Xmpp::customerServer()}, false);
    }
    ~Ops() { Xmpp::messageData()->clear(); }

    MainWidget *main() { return frame.main(); }
    Xmpp::Peer *peer(const QString &name) { return Xmpp::peerData()->peer(name); }
    // A stored message of the chat numbered `seqNo` by the server (0: not yet), shown in its
    // loaded history; from the chat itself, or from `from`.
    HistoryItem *message(const QString &chat, const QString &uid, int seqNo,
                         const QString &from = QString()) {
        auto *m = new Xmpp::Message(uid);
        m->setType(Xmpp::Message::Text);
        m->setWith(chat);
        m->setChatType(Xmpp::Peer::checkNameIsGroup(chat)     ? Xmpp::Message::GroupChat
                       : Xmpp::Peer::checkNameIsBot(chat)     ? Xmpp::Message::BotChat
                       : Xmpp::Peer::checkNameIsChannel(chat) ? Xmpp::Message::ChannelChat
                                                              : Xmpp::Message::SingleChat);
        m->setSrc(from.isEmpty() ? chat : from);
        m->setTimestamp(QString::number(HistoryWorld::dayMs(0) + ++seq));
        m->setDir(Xmpp::Message::Recv);
        m->setSeqNo(seqNo);
        Xmpp::messageData()->cacheMessage(chat, m);
        if (Xmpp::messageData()->message(uid) != m) untaken.emplace_back(m);
        return histories.histories->addNewMessage(m, NewMessageLast);
    }
    // The requests written, as "<payload element> <namespace path>".
    QStringList requests() {
        QStringList out;
        for (const SentStanza &s : frame.session.sent) {
            if (s.kind == "iq") {
                out << s.element + " " + s.xmlns.section("/iq/", 1);
            } else {
                out << s.kind + " " + s.to;
            }
        }
        return out;
    }
    QStringList calls(const QString &prefix) { return frame.log.calls(prefix); }
    void clear() {
        frame.log.clear();
        frame.session.sent.clear();
    }
};

} // namespace

class MainGroupOpsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    // A copy the store put aside leaves its chat's row only where nothing else is left in
    // the chat: a row with no message is what a fresh start never shows.
    void copyPutAsideRow_data() {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<bool>("rowGoes");
        QTest::newRow("the copy alone") << "u2" << false << true;
        QTest::newRow("an earlier message stays") << "u2" << true << false;
        QTest::newRow("a group, the copy alone") << "u1_7" << false << true;
        QTest::newRow("the own chat") << kSelf << false << false;
    }
    void copyPutAsideRow() {
        QFETCH(QString, chat);
        QFETCH(bool, earlier);
        QFETCH(bool, rowGoes);
        Ops ops;
        if (earlier) ops.message(chat, "m0", 1);
        ops.message(chat, "c1", 2, "u1");
        ops.clear();
        Xmpp::messageData()->removeMessage(chat, "c1");
        ops.main()->msgCopyPutAside(chat, "c1", "u1");
        QVERIFY(!App::histItemById(chat, "c1"));
        QCOMPARE(ops.calls("dialogs.removeDialog"),
                 rowGoes ? QStringList{"dialogs.removeDialog " + chat} : QStringList{});
    }

    // The delete-messages flag × the tell-server flag, per kind of chat and whether it is
    // open: the chat left for the chat list, the row (kept for the own chat), the loaded
    // history emptied and its top marked loaded with the flag, the stored messages, and the
    // session deleted on the server (never for the customer-service account).
    void deleteConversation_data() {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("deleteHistory");
        QTest::addColumn<bool>("tellServer");
        QTest::addColumn<bool>("rowGoes");
        QTest::addColumn<bool>("messagesGo");
        QTest::addColumn<bool>("serverTold");
        const QString service = Xmpp::customerServer();
        QTest::newRow("user, both") << "u1" << true << true << true << true << true << true;
        QTest::newRow("user, messages only")
            << "u1" << false << true << false << true << true << false;
        QTest::newRow("user, neither") << "u1" << false << false << false << true << false << false;
        QTest::newRow("user, server without messages")
            << "u1" << true << false << true << true << false << false;
        QTest::newRow("own chat, both") << kSelf << true << true << true << false << true << true;
        QTest::newRow("customer service, both")
            << service << false << true << true << true << true << false;
        QTest::newRow("group, both") << "u1_7" << false << true << true << true << true << true;
    }
    void deleteConversation() {
        QFETCH(QString, chat);
        QFETCH(bool, open);
        QFETCH(bool, deleteHistory);
        QFETCH(bool, tellServer);
        QFETCH(bool, rowGoes);
        QFETCH(bool, messagesGo);
        QFETCH(bool, serverTold);
        Ops ops;
        ops.message(chat, "m1", 4);
        ops.message("u2", "other", 5);
        History *history = App::historyLoaded(chat);
        QVERIFY(history && !history->isEmpty());
        history->setOldLoaded(!deleteHistory);
        ops.main()->showPeerHistory(open ? chat : QString("u2"), QString(), false);
        ops.clear();

        ops.main()->deleteConversation(ops.peer(chat), deleteHistory, tellServer);

        QCOMPARE(ops.main()->historyPeer() == nullptr, open);
        QCOMPARE(ops.calls("dialogs.removeDialog"),
                 rowGoes ? QStringList{"dialogs.removeDialog " + chat} : QStringList{});
        QVERIFY(history->isEmpty() && !history->getLastMsg());
        QVERIFY(history->loadedAtBottom());
        QCOMPARE(history->loadedAtTop(), deleteHistory);
        QCOMPARE(ops.calls("history.deleteMessages"),
                 messagesGo ? QStringList{"history.deleteMessages " + chat + " "} : QStringList{});
        QCOMPARE(ops.requests(),
                 serverTold ? QStringList{"session session#delete"} : QStringList{});
        // Another chat stays as it was.
        QVERIFY(App::histItemById("u2", "other"));
    }

    // Clearing from a profile page keeps the row, reopens the chat, removes every stored
    // message and deletes the session, the customer-service one too; the remote destroy of a
    // conversation asks every device (not for customer service) and removes the own
    // messages here as if destroyed from elsewhere.
    void clearAndRemoteDestroy_data() {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<bool>("service");
        QTest::newRow("user") << "u1" << false;
        QTest::newRow("customer service") << Xmpp::customerServer() << true;
    }
    void clearAndRemoteDestroy() {
        QFETCH(QString, chat);
        QFETCH(bool, service);
        Ops ops;
        ops.message(chat, "m1", 4);
        ops.clear();
        ops.main()->clearHistory(ops.peer(chat));
        QVERIFY(App::historyLoaded(chat)->isEmpty());
        QVERIFY(App::historyLoaded(chat)->loadedAtTop());
        QCOMPARE(ops.main()->historyPeer(), ops.peer(chat));
        QVERIFY(ops.calls("dialogs.removeDialog").isEmpty());
        QCOMPARE(ops.calls("history.deleteMessages"),
                 QStringList{"history.deleteMessages " + chat + " "});
        QCOMPARE(ops.requests(), QStringList{"session session#delete"});

        ops.clear();
        ops.main()->remoteDestroyConversation(ops.peer(chat));
        QCOMPARE(ops.requests().size(), service ? 0 : 1);
        QCOMPARE(ops.calls("history.peerRemoteDestroy"),
                 QStringList{QString("history.peerRemoteDestroy %1 %2 %3")
                                 .arg(chat, kSelf)
                                 .arg(std::numeric_limits<quint64>::max())});
    }

    // Only sequence numbers above 0 of known messages go to the server, in the order given,
    // and none for the customer-service account; every given id goes to the local deletion.
    void deleteMessages_data() {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QStringList>("uids");
        QTest::addColumn<QString>("sent");
        QTest::newRow("numbered") << "u1" << QStringList{"b", "a"} << "9,7";
        QTest::newRow("empty, unknown, unnumbered skipped")
            << "u1" << QStringList{"", "nope", "z", "a"} << "7";
        QTest::newRow("none numbered") << "u1" << QStringList{"z"} << "";
        QTest::newRow("customer service") << Xmpp::customerServer() << QStringList{"s"} << "";
    }
    void deleteMessages() {
        QFETCH(QString, chat);
        QFETCH(QStringList, uids);
        QFETCH(QString, sent);
        Ops ops;
        ops.message("u1", "a", 7);
        ops.message("u1", "b", 9);
        ops.message("u1", "z", 0);
        ops.message(Xmpp::customerServer(), "s", 3);
        ops.clear();
        ops.main()->deleteMessages(ops.peer(chat), uids.toVector());
        QStringList seqs;
        for (const SentStanza &s : ops.frame.session.iqs()) {
            QCOMPARE(s.xmlns.section("/iq/", 1), QString("singlechatmessage#delete"));
            const auto request = s.payload<wire::ChatMessageDeleteRequest>();
            QVERIFY(!request.sessionid().empty());
            for (quint64 n : request.seqnos()) seqs << QString::number(n);
        }
        QCOMPARE(seqs.join(','), sent);
        QCOMPARE(ops.calls("history.deleteMessages"),
                 QStringList{"history.deleteMessages " + chat + " " + uids.join(',')});
    }

    // The server's answer to a delete of messages or of the whole chat: a refusal (its
    // return code with its description) or an error reply puts up a box that says the
    // delete held here only, with the reason; an accepted delete puts up none.
    void refusedDeleteTellsTheUser_data() {
        QTest::addColumn<bool>("whole");
        QTest::addColumn<int>("answer"); // 0 accepted, 1 refused, 2 error reply
        for (const bool whole : {false, true}) {
            const char *what = whole ? "chat" : "messages";
            QTest::addRow("%s accepted", what) << whole << 0;
            QTest::addRow("%s refused", what) << whole << 1;
            QTest::addRow("%s error reply", what) << whole << 2;
        }
    }
    void refusedDeleteTellsTheUser() {
        QFETCH(bool, whole);
        QFETCH(int, answer);
        Ops ops;
        ops.message("u1", "a", 7);
        ops.clear();
        if (whole) {
            ops.main()->clearHistory(ops.peer("u1"));
        } else {
            ops.main()->deleteMessages(ops.peer("u1"), QVector<QString>{"a"});
        }
        QList<SentStanza> iqs;
        for (const SentStanza &s : ops.frame.session.iqs())
            if (s.xmlns.endsWith(whole ? "/session#delete" : "/singlechatmessage#delete")) iqs << s;
        QCOMPARE(iqs.size(), 1);
        const auto box = [&ops]() -> QString {
            BackgroundWidget *host = ops.frame.window()->layerHost();
            auto *shown = qobject_cast<ConfirmBox *>(host ? host->currentBox() : nullptr);
            return shown && shown->informative() ? shown->message().text().original() : "none";
        };
        QCOMPARE(box(), QString("none"));
        wire::ChatMessageDeleteResponse response; // the same fields as a session delete's
        response.mutable_result()->set_return_code(answer == 1 ? 404 : 0);
        response.mutable_result()->set_description(answer == 1 ? "No such chat." : "");
        QVERIFY(answer == 2 ? ops.frame.session.answerError(iqs.first())
                            : ops.frame.session.answerResult(iqs.first(), response));
        if (answer == 0) {
            QCOMPARE(box(), QString("none"));
            return;
        }
        const QString shown = box();
        const QString said = whole ? lng_delete_session_failed(lt_error, "@")
                                   : lng_delete_msgs_failed(lt_error, "@");
        QVERIFY2(shown.startsWith(said.section('@', 0, 0)) && shown.endsWith(said.section('@', 1)),
                 qPrintable(shown));
        if (answer == 1) QVERIFY2(shown.contains("No such chat."), qPrintable(shown));
    }

    // The members' messages of every age leave the registry through the chat screen.
    void deleteMembersMessages() {
        Ops ops;
        ops.main()->deleteMessages(QString("u1_7"), QStringList{"u1", "u2"});
        QCOMPARE(ops.calls("history.deleteSenders"),
                 QStringList{QString("history.deleteSenders u1_7 u1,u2 %1")
                                 .arg(std::numeric_limits<quint64>::max())});
    }

    // Each membership request once, with the layer closed and the group's chat opened where
    // the operation says so; an invitation only for a group.
    void groupOperations_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("layerClosed");
        QTest::addColumn<QString>("request");
        QTest::newRow("invite") << "invite"
                                << "u1_7" << 1 << false << false << "invitemember";
        QTest::newRow("invite a user") << "invite"
                                       << "u1" << 0 << false << false << "";
        QTest::newRow("kick") << "kick"
                              << "u1_7" << 1 << true << true << "kickmember";
        QTest::newRow("managers") << "managers"
                                  << "u1_7" << 1 << false << true << "updatenew";
        QTest::newRow("owner") << "owner"
                               << "u1_7" << 1 << false << true << "ownerchange";
        QTest::newRow("accept") << "accept"
                                << "u1_7" << 1 << true << true << "allow";
        QTest::newRow("reject") << "reject"
                                << "u1_7" << 1 << true << true << "reject";
    }
    void groupOperations() {
        QFETCH(QString, op);
        QFETCH(QString, peer);
        QFETCH(int, requests);
        QFETCH(bool, opened);
        QFETCH(bool, layerClosed);
        QFETCH(QString, request);
        Ops ops;
        MainWidget *m = ops.main();
        Xmpp::Peer *p = ops.peer(peer);
        // The member or request box the operation was chosen in.
        ops.frame.window()->showLayer(new InformBox("chooser"), true);
        ops.clear();
        if (op == "invite") m->addParticipants(p, {"u5", "u9"});
        if (op == "kick") m->kickParticipant(p, "u5");
        if (op == "managers") m->manageManager(p, {"u5"});
        if (op == "owner") m->transerGroupOwner(p, "u5");
        if (op == "accept") m->acceptJoinApplication(p, "u9");
        if (op == "reject") m->rejectJoinApplication(p, "u9");
        QCOMPARE(ops.frame.session.iqs().size(), requests);
        if (requests) {
            const SentStanza sent = ops.frame.session.iqs().first();
            QVERIFY2(sent.xml.contains(request), qPrintable(sent.xml));
        }
        // The layer's fade, on the test's animation clock.
        for (int i = 0; i < 20; ++i) _env->step(50);
        QTest::qWait(1);
        QCOMPARE(!ops.frame.window()->layerShown(), layerClosed);
        QCOMPARE(m->historyPeer() ? m->historyPeer()->name() : QString(),
                 opened ? QString("u1_7") : QString());
    }

    // A null item goes to the chat screen and the overview only; an item of the open chat
    // to both and is repainted; a detached item or one of another chat is laid out again
    // when shown (its width reset), the chat screen re-laid out when it shows that peer.
    void itemResized() {
        Ops ops;
        MainWidget *m = ops.main();
        HistoryItem *open = ops.message("u1", "o1", 1);
        HistoryItem *other = ops.message("u2", "x1", 2);
        m->showPeerHistory("u1", QString(), false);
        ops.clear();
        m->itemResized(nullptr, false);
        QCOMPARE(ops.frame.log.calls(), QStringList{"history.itemResized"});
        ops.clear();
        m->itemResized(open, false);
        QCOMPARE(ops.frame.log.calls(),
                 (QStringList{"history.itemResized o1", "history.msgUpdated u1 o1"}));
        ops.clear();
        App::historyLoaded("u2")->setWidth(300);
        m->itemResized(other, false);
        QCOMPARE(ops.frame.log.calls(), QStringList{"history.msgUpdated u2 x1"});
        QCOMPARE(App::historyLoaded("u2")->getWidth(), 0);
        ops.clear();
        open->detach();
        m->itemResized(open, false);
        QCOMPARE(ops.frame.log.calls(),
                 (QStringList{"history.relayout", "history.msgUpdated u1 o1"}));
        m->showMediaOverview(ops.peer("u2"), OverviewFiles, -2);
        ops.clear();
        m->itemResized(nullptr, false);
        QCOMPARE(ops.frame.log.calls(),
                 (QStringList{"history.itemResized", "overview.itemResized"}));
    }

    // A member's new name and photo show in the open chat at once: her items measure their
    // sender line again, the chat laid out anew when one grew, else drawn again; a group's
    // changed member names the same for every sender. Another member's items, and a chat
    // not open, are left alone.
    void sendersShownAnew() {
        Ops ops;
        HistoryMessageFactory items;
        HistoryWorld::ScopedFactory useItems(&items);
        historyInit();
        MainWidget *m = ops.main();
        Xmpp::Group *group = Xmpp::peerData()->group("u1_7");
        group->setMembers({kSelf, "u1", "u2"});
        group->setMemberNicks({});
        HistoryItem *hers = ops.message("u1_7", "h1", 1, "u1");
        HistoryItem *his = ops.message("u1_7", "h2", 2, "u2");
        ops.message("u5", "x1", 3);
        m->showPeerHistory("u1_7", QString(), false);
        QVERIFY(hers->displayFromName());
        const int hisWidth = his->maxWidth();
        Xmpp::User *u1 = Xmpp::peerData()->user("u1");
        ops.clear();

        u1->setNickname("Annabel Featherstonehaugh-Worthington");
        m->peerNameChanged(u1, QString(), QString());
        QCOMPARE(ops.calls("history."), QStringList{"history.itemResized"});
        QVERIFY2(hers->maxWidth() > hisWidth + 100, qPrintable(QString::number(hers->maxWidth())));
        QCOMPARE(his->maxWidth(), hisWidth);
        ops.clear();
        u1->setNickname("Ann");
        m->peerNameChanged(u1, QString(), QString());
        QCOMPARE(ops.calls("history."), QStringList{"history.msgUpdated u1_7 h1"});
        ops.clear();
        m->peerPhotoChanged(u1);
        QCOMPARE(ops.calls("history."), QStringList{"history.msgUpdated u1_7 h1"});

        // The group's nickname of the other member grows with the group's push.
        ops.clear();
        group->setMemberNicks({{"u2", QString("Bartholomew Okafor-Lindqvist the Third")}});
        emit Xmpp::manager()->peersGroupUpdated(group);
        QVERIFY(ops.calls("history.").contains("history.itemResized"));
        QVERIFY(his->maxWidth() > hisWidth + 100);

        // Not shown: nothing to do.
        ops.clear();
        m->showPeerHistory("u2", QString(), false);
        ops.clear();
        m->peerNameChanged(Xmpp::peerData()->user("u5"), QString(), QString());
        m->peerPhotoChanged(u1);
        QCOMPARE(ops.calls("history."), QStringList{});
    }

    // Seconds above a day count as a day; a running timer that ends sooner stays.
    void updateMutedIn() {
        FakeClock clock(5000);
        ScopedClock useClock(&clock);
        Ops ops;
        MainWidget *m = ops.main();
        m->updateMutedIn(90000);
        QVERIFY(m->updateMutedTimer().isActive());
        QCOMPARE(m->updateMutedTimer().interval(), 86400000);
        m->updateMutedIn(60);
        QCOMPARE(m->updateMutedTimer().interval(), 60000);
        clock.advance(10000);
        m->updateMutedIn(120);
        QCOMPARE(m->updateMutedTimer().interval(), 60000);
        clock.advance(60000);
        m->updateMutedIn(120);
        QCOMPARE(m->updateMutedTimer().interval(), 120000);
    }

    // The top bar's actions reach the overview while one is open, else the chat screen; the
    // clean-file and store-file actions only the overview.
    void selectionActions() {
        Ops ops;
        MainWidget *m = ops.main();
        m->showPeerHistory("u1", QString(), false);
        const auto all = [m] {
            m->forwardSelectedItems();
            m->deleteSelectedItems();
            m->remoteDestroySelectedItems();
            m->moveToCategorySelectedItems();
            m->clearSelectedItems();
            m->cleanFileSelectedItems();
            m->overviewUploadFileToOrvoCloud();
        };
        ops.clear();
        all();
        QCOMPARE(ops.frame.log.calls(),
                 (QStringList{"history.forwardSelected", "history.deleteSelected",
                              "history.remoteDestroySelected", "history.moveToCategorySelected",
                              "history.clearSelected"}));
        m->showMediaOverview(ops.peer("u1"), OverviewFiles, -2);
        ops.clear();
        all();
        QCOMPARE(ops.frame.log.calls(),
                 (QStringList{"overview.forwardSelected", "overview.deleteSelected",
                              "overview.remoteDestroySelected", "overview.moveToCategorySelected",
                              "overview.clearSelected", "overview.cleanFileSelected",
                              "overview.uploadFileToOrvoCloud"}));
    }
};

QTEST_MAIN(MainGroupOpsTest)
#include "tst_maingroupops.moc"
