// The chat screen's actions on messages over real histories, a real message list and the real
// message registry, with a recording content: the questions asked before deleting, destroying
// and forwarding; what the confirmations destroy, remove and hand to the content, and what
// they refuse; the removed group members' messages; forwarding with a self-destroying
// message; selecting; the group read status; the panels; the contact card; the item hooks.

#include "../history/HistoryWorld.h"

#include "ChatScreenWorld.h"

#include "app/ItemRegistry.h"
#include "chat/HistoryWidget.h"
#include "core/settings.h"
#include "history/HistoryInner.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/registry/Messages.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeMessageActionsHost.h"

#include <QApplication>
#include <QtTest>

using namespace HistoryWorld;

namespace {

const QString kSelf = QStringLiteral("u1");
const QString kGroup = QStringLiteral("u9_5");

// A media element whose upload runs.
class UploadingMedia : public TestMedia {
public:
    UploadingMedia() : TestMedia(MediaTypeDocument, false) {}
    bool uploading() const override { return true; }
};

// The own account u1, the user u2 (a contact), the group u9_5 owned by u9 with u1, u2 and u3
// as members; the screen 500 × 400, shown, with a recording content.
struct Screen : World, ChatScreenWorld::ScreenFakes {
    TestSupport::CallLog actionsLog;
    TestSupport::FakeMessageActionsHost actions{&actionsLog};
    TestSupport::ScopedMessageActionsHost useActions{&actions};
    std::unique_ptr<HistoryWidget> w;
    int seq = 0;

    Screen() : ScreenFakes(&log) {
        cSetSecurityMode(true);
        Xmpp::setSelf(kSelf);
        for (const char *name : {"u1", "u2", "u3", "u9"}) addUser(QString::fromLatin1(name));
        Xmpp::peerData()->setContacts({QStringLiteral("u2")}, false);
        Xmpp::Group group(kGroup);
        group.setOwner(QStringLiteral("u9"));
        group.setMembers({QStringLiteral("u1"), QStringLiteral("u2"), QStringLiteral("u3"),
                          QStringLiteral("u9")});
        group.setRemoteDestoryState(false);
        Xmpp::peerData()->addGroup(&group, false);
        w = ChatScreenWorld::shownScreen();
        QApplication::setActiveWindow(w.get());
        actions.open = [this](const QString &peer) { w->showPeerHistory(peer, QString()); };
    }
    ~Screen() {
        w.reset();
        histories.reset();
        Xmpp::messageData()->clear();
        cSetSecurityMode(false);
        App::setContextItem(QString());
        Xmpp::setSelf(QString());
    }

    Xmpp::Group *group() { return Xmpp::peerData()->group(kGroup); }
    void open(const QString &peer) {
        w->showPeerHistory(peer, QString());
        actionsLog.clear();
    }
    // A stored message of the chat from `from` (the own account: outgoing), registered and
    // shown as the chat's newest item; `seqNo` 0 means the server has not numbered it.
    HistoryItem *item(const QString &chat, const QString &uid, const QString &from,
                      int seqNo = -1) {
        Xmpp::Message *m = ChatScreenWorld::textMessage(
            chat, uid, from, QString::number(dayMs(0) + ++seq), from == kSelf);
        m->setSeqNo(seqNo < 0 ? seq : seqNo);
        Xmpp::messageData()->cacheMessage(chat, m);
        return histories->addNewMessage(m, NewMessageLast);
    }
    HistoryInner *list() { return w->listWidget(); }
    void select(const QStringList &uids, const QString &chat) {
        for (const QString &uid : uids) list()->selectItem(App::histItemById(chat, uid));
    }
    bool stored(const QString &uid) { return Xmpp::messageData()->message(uid) != nullptr; }
    bool shown(const QString &chat, const QString &uid) {
        return App::histItemById(chat, uid) != nullptr;
    }
    QStringList calls(const QString &prefix) { return actionsLog.calls(prefix); }
};

} // namespace

class ChatDeleteTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    std::unique_ptr<ChatScreenWorld::FreshStorage> _storage;
    InitOpenSSL _openssl;

private slots:
    void initTestCase() {
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        qRegisterMetaType<History *>("History*");
    }
    void cleanupTestCase() { _env.reset(); }
    void init() { _storage = std::make_unique<ChatScreenWorld::FreshStorage>(); }
    void cleanup() { _storage.reset(); }

    // The questions: the selection's size, the context message's kind (-2 while it uploads),
    // nothing without a chat, a selection or a message under the menu.
    void questions_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("asked");
        const QString del = "delete", destroy = "destroy";
        QTest::newRow("three selected, delete") << "select3" << del << QStringList{"deleteLayer 3"};
        QTest::newRow("three selected, destroy")
            << "select3" << destroy << QStringList{"remoteDestroyLayer 3"};
        QTest::newRow("nothing selected, delete") << "" << del << QStringList{};
        QTest::newRow("nothing selected, destroy") << "" << destroy << QStringList{};
        QTest::newRow("no chat open") << "closed" << del << QStringList{};
        QTest::newRow("context message") << "context"
                                         << "deleteContext" << QStringList{"deleteLayer -1"};
        QTest::newRow("context message uploading")
            << "uploading"
            << "deleteContext" << QStringList{"deleteLayer -2"};
        QTest::newRow("context destroy uploading")
            << "uploading"
            << "destroyContext" << QStringList{"remoteDestroyLayer -2"};
        QTest::newRow("context message gone") << "gone"
                                              << "deleteContext" << QStringList{};
        QTest::newRow("context forward") << "context"
                                         << "forwardContext" << QStringList{"forwardLayer 0"};
        QTest::newRow("context forward gone") << "gone"
                                              << "forwardContext" << QStringList{};
    }
    void questions() {
        QFETCH(QString, setup);
        QFETCH(QString, action);
        QFETCH(QStringList, asked);
        Screen s;
        HistoryItem *a = s.item("u2", "a", kSelf);
        s.item("u2", "b", kSelf);
        s.item("u2", "c", kSelf);
        if (setup == "uploading") static_cast<TestItem *>(a)->media.reset(new UploadingMedia);
        if (setup != "closed") s.open("u2");
        if (setup == "select3") s.select({"a", "b", "c"}, "u2");
        App::setContextItem(setup == "gone" ? "missing" : "a");
        if (action == "delete") s.w->onDeleteSelected();
        if (action == "destroy") s.w->onRemoteDestroySelected();
        if (action == "deleteContext") s.w->deleteMessage();
        if (action == "destroyContext") s.w->remoteDestroyMessage();
        if (action == "forwardContext") s.w->forwardMessage();
        QStringList got =
            s.calls("deleteLayer") + s.calls("remoteDestroyLayer") + s.calls("forwardLayer");
        QCOMPARE(got, asked);
    }

    // Deleting the selection: the selection is cleared, the items go, the content recomputes
    // sizes only while it shows this chat, the layer closes, and the uids go to the content's
    // deletion (which tells the server and the registry).
    void deleteSelectionSure_data() {
        QTest::addColumn<bool>("contentShowsChat");
        QTest::newRow("chat shown") << true;
        QTest::newRow("other chat shown") << false;
    }
    void deleteSelectionSure() {
        QFETCH(bool, contentShowsChat);
        Screen s;
        for (const char *uid : {"a", "b", "c", "d"}) s.item("u2", uid, "u2");
        s.open("u2");
        s.actions.shown = contentShowsChat ? Xmpp::peerData()->peer("u2") : nullptr;
        s.select({"a", "c", "d"}, "u2");
        s.w->onDeleteSelectedSure();
        QVERIFY(s.list()->selectedItems().isEmpty());
        QVERIFY(!s.shown("u2", "a") && !s.shown("u2", "c") && !s.shown("u2", "d"));
        QVERIFY(s.shown("u2", "b"));
        QStringList expected;
        if (contentShowsChat) expected << "itemResized";
        expected << "hideLayer"
                 << "deleteMessages u2 a,c,d";
        QCOMPARE(s.actionsLog.calls(), expected);
    }

    // A confirmation that finds nothing to delete (the selection went meanwhile) does nothing.
    void confirmationsWithoutSelectionDoNothing() {
        Screen s;
        s.item("u2", "a", kSelf);
        s.open("u2");
        s.w->onDeleteSelectedSure();
        s.w->onRemoteDestroySelectedSure();
        App::setContextItem("missing");
        s.w->onDeleteContextSure();
        s.w->onRemoteDestroyContextSure();
        QCOMPARE(s.actionsLog.calls(), QStringList());
        QVERIFY(s.shown("u2", "a") && s.stored("a"));
    }

    // The context message: destroyed, sizes, layer, then the content's deletion with its uid;
    // the chat check only when a message the server never numbered was the chat's last one.
    void deleteContextSure_data() {
        QTest::addColumn<int>("seqNo");
        QTest::addColumn<bool>("last");
        QTest::addColumn<bool>("checked");
        QTest::newRow("numbered, last") << 7 << true << false;
        QTest::newRow("unnumbered, last") << 0 << true << true;
        QTest::newRow("unnumbered, not last") << 0 << false << false;
    }
    void deleteContextSure() {
        QFETCH(int, seqNo);
        QFETCH(bool, last);
        QFETCH(bool, checked);
        Screen s;
        s.item("u2", "a", kSelf, seqNo);
        if (!last) s.item("u2", "b", kSelf);
        s.open("u2");
        s.actions.shown = Xmpp::peerData()->peer("u2");
        App::setContextItem("a");
        s.w->onDeleteContextSure();
        QVERIFY(!s.shown("u2", "a"));
        QStringList expected;
        if (checked) expected << "checkPeerHistory u2";
        expected << "itemResized"
                 << "hideLayer"
                 << "deleteMessages u2 a";
        QCOMPARE(s.actionsLog.calls(), expected);
    }

    // Remote destroy of three own messages in a group the user owns: one request with the
    // three ids, the selection cleared, the items and the stored messages gone.
    void remoteDestroySelectionSure() {
        Screen s;
        s.group()->setOwner(kSelf);
        for (const char *uid : {"m1", "m2", "m3", "m4"}) s.item(kGroup, uid, kSelf);
        s.open(kGroup);
        s.select({"m1", "m2", "m4"}, kGroup);
        s.w->onRemoteDestroySelectedSure();
        QCOMPARE(s.calls("remoteDestroy"), QStringList{"remoteDestroy u9_5 m1,m2,m4"});
        QVERIFY(s.list()->selectedItems().isEmpty());
        for (const char *uid : {"m1", "m2", "m4"}) {
            QVERIFY(!s.shown(kGroup, uid));
            QVERIFY(!s.stored(uid));
        }
        QVERIFY(s.shown(kGroup, "m3") && s.stored("m3"));
        QCOMPARE(s.calls("hideLayer"), QStringList{"hideLayer"});
    }

    // What changed between the question and the answer is looked at again: without the right
    // (role lost, switch off) or with another's message in the selection nothing is sent and
    // nothing goes; a request that could not be queued keeps the messages and says so.
    void remoteDestroyRefused_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("sent");
        QTest::newRow("owner no more") << "role" << false;
        QTest::newRow("another's message") << "other" << false;
        QTest::newRow("not queued") << "queue" << true;
        QTest::newRow("manager, switch off") << "manager" << true;
        QTest::newRow("member, switch on") << "switch" << true;
    }
    void remoteDestroyRefused() {
        QFETCH(QString, change);
        QFETCH(bool, sent);
        Screen s;
        s.group()->setOwner(kSelf);
        s.item(kGroup, "m1", kSelf);
        s.item(kGroup, "m2", kSelf);
        s.item(kGroup, "x1", "u2");
        s.open(kGroup);
        s.select({"m1", "m2"}, kGroup);
        if (change == "other") s.select({"x1"}, kGroup);
        if (change != "other" && change != "queue") s.group()->setOwner(QStringLiteral("u9"));
        if (change == "manager") s.group()->addManager(kSelf);
        if (change == "switch") s.group()->setRemoteDestoryState(true);
        if (change == "queue") s.actions.destroyQueued = false;
        s.w->onRemoteDestroySelectedSure();
        QCOMPARE(!s.calls("remoteDestroy").isEmpty(), sent);
        const bool destroyed = sent && change != "queue";
        QCOMPARE(!s.shown(kGroup, "m1"), destroyed);
        QCOMPARE(!s.stored("m2"), destroyed);
        QCOMPARE(s.list()->selectedItems().isEmpty(), destroyed);
        if (change == "queue") {
            QCOMPARE(s.calls("replaceLayer"),
                     QStringList{"replaceLayer Cannot connect to server. Please try again."});
        }
    }

    // The context message destroyed remotely: its unique id sent, the item and the stored
    // message gone; someone else's message is never sent.
    void remoteDestroyContextSure_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("own") << kSelf << true;
        QTest::newRow("another's") << "u2" << false;
    }
    void remoteDestroyContextSure() {
        QFETCH(QString, from);
        QFETCH(bool, destroyed);
        Screen s;
        s.item("u2", "a", from);
        s.open("u2");
        App::setContextItem("a");
        s.w->onRemoteDestroyContextSure();
        QCOMPARE(s.calls("remoteDestroy"),
                 destroyed ? QStringList{"remoteDestroy u2 a"} : QStringList{});
        QCOMPARE(s.shown("u2", "a"), !destroyed);
        QCOMPARE(s.stored("a"), !destroyed);
    }

    // Removed members: all their items of the loaded group history and all their stored
    // messages go, however old; the others stay.
    void removedMembersMessages() {
        Screen s;
        s.item(kGroup, "old2", "u2");
        s.item(kGroup, "keep", "u9");
        s.item(kGroup, "new3", "u3");
        s.item(kGroup, "new2", "u2");
        s.open(kGroup);
        s.actions.shown = s.group();
        s.w->onDeleteHistoryByGroupMembers(kGroup, {"u2", "u3"});
        for (const char *uid : {"old2", "new3", "new2"}) QVERIFY(!s.shown(kGroup, uid));
        QVERIFY(s.shown(kGroup, "keep"));
        QCOMPARE(s.actionsLog.calls(), (QStringList{"itemResized", "deleteMembers u9_5 u2,u3"}));
        // What the content's deletion ends in: the registry's removal with no time limit.
        s.w->deleteMessages(kGroup, {"u2", "u3"}, std::numeric_limits<unsigned long long>::max());
        for (const char *uid : {"old2", "new3", "new2"}) QVERIFY(!s.stored(uid));
        QVERIFY(s.stored("keep"));
    }

    // Forwarding the selection: refused with the notice when a self-destroying message is in
    // it (the selection stays); an empty selection counts as forwardable; no list, no answer.
    void forwardSelection_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("plain") << "plain" << QStringList{"forwardLayer 1"};
        QTest::newRow("nothing selected") << "none" << QStringList{"forwardLayer 1"};
        QTest::newRow("burn") << "burn"
                              << QStringList{"replaceLayer Sorry, you cannot forward the "
                                             "self-destroy message."};
        QTest::newRow("no chat") << "closed" << QStringList{};
    }
    void forwardSelection() {
        QFETCH(QString, setup);
        QFETCH(QStringList, calls);
        Screen s;
        s.item("u2", "a", "u2");
        HistoryItem *b = s.item("u2", "b", "u2");
        if (setup == "burn") b->message()->setBurnType(Xmpp::Message::BurnShould);
        if (setup != "closed") s.open("u2");
        if (setup == "plain" || setup == "burn") s.select({"a", "b"}, "u2");
        QCOMPARE(s.w->selectedCanForward(), setup != "burn" && setup != "closed");
        s.w->onForwardSelected();
        QCOMPARE(s.actionsLog.calls(), calls);
        if (setup == "burn") QCOMPARE(s.list()->selectedItems().size(), 2);
    }

    // Selecting the context message, taking it out again, clearing; nothing without a list.
    void selection() {
        Screen s;
        s.item("u2", "a", "u2");
        s.item("u2", "b", "u2");
        s.w->selectMessage();
        s.w->onClearSelected();
        s.w->onClearOneSelected();
        s.open("u2");
        App::setContextItem("a");
        s.w->selectMessage();
        App::setContextItem("b");
        s.w->selectMessage();
        QMap<QString, HistoryItem *> selected;
        s.w->fillSelectedItems(selected);
        QCOMPARE(selected.keys(), (QList<QString>{"a", "b"}));
        App::setContextItem("a");
        s.w->onClearOneSelected();
        selected.clear();
        s.w->fillSelectedItems(selected);
        QCOMPARE(selected.keys(), QList<QString>{"b"});
        s.w->onClearSelected();
        QVERIFY(s.list()->selectedItems().isEmpty());
    }

    // The top bar's "Move To Category" files the selection of the own cloud folder through
    // the list's chooser: the numbers of the selected messages go to the server with the
    // category picked, and the selection is cleared; with no chat open nothing is asked.
    void moveSelectionToCategory() {
        Screen s;
        s.item(kSelf, "c1", kSelf, 11);
        s.item(kSelf, "c2", kSelf, 12);
        s.item(kSelf, "c3", kSelf, 13);
        s.w->onMoveToCategorySelected();
        QVERIFY(s.log.calls("chooseCategory").isEmpty());
        s.open(kSelf);
        s.select({"c1", "c3"}, kSelf);
        s.log.clear();
        s.w->onMoveToCategorySelected();
        QCOMPARE(s.log.calls("chooseCategory"), QStringList{"chooseCategory"});
        QCOMPARE(s.list()->selectedItems().size(), 2);
        s.content.chosen(7);
        QCOMPARE(s.log.calls("category"), QStringList{"category 7 11,13"});
        QVERIFY(s.list()->selectedItems().isEmpty());
    }

    // The group read status is asked only for an own group message read or burnt by some.
    void groupReadStatus_data() {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("asked");
        const int someRead = Xmpp::Message::groupSomeoneRead;
        QTest::newRow("some read") << kGroup << kSelf << someRead << true;
        QTest::newRow("some burnt")
            << kGroup << kSelf << int(Xmpp::Message::groupSomeoneBurnt) << true;
        QTest::newRow("all read") << kGroup << kSelf << int(Xmpp::Message::groupAllRead) << false;
        QTest::newRow("incoming") << kGroup << "u2" << someRead << false;
        QTest::newRow("user chat") << "u2" << kSelf << someRead << false;
    }
    void groupReadStatus() {
        QFETCH(QString, chat);
        QFETCH(QString, from);
        QFETCH(int, state);
        QFETCH(bool, asked);
        Screen s;
        HistoryItem *item = s.item(chat, "g1", from);
        item->message()->setReadState(Xmpp::Message::ReadStatus(state));
        s.open(chat);
        App::setContextItem("g1");
        s.w->groupMessageStatusFetch();
        const QStringList expected{"showFromTray", "fetchGroupMsgStatus u9_5 g1"};
        QCOMPARE(s.actionsLog.calls(), asked ? expected : QStringList());
    }

    // The member panel opens for a group and closes again; the attention panel opens only in
    // a group, and a contact card sent while it is open goes as an attention message, empties
    // the composer and closes the emoji panel.
    void panelsAndContactCard() {
        Screen s;
        s.open(kGroup);
        s.w->onGroupMembers();
        QVERIFY(!s.w->membersPanel()->isHidden());
        s.w->showAttention();
        QVERIFY(s.w->isInAttention());
        QCOMPARE(s.actionsLog.calls(),
                 (QStringList{"attentionPanel u9_5", "updateAttentionButton"}));
        s.w->emojiPanel()->showStart();
        QTest::keyClicks(s.w->composer()->textBar()->field(), "draft words");
        s.actionsLog.clear();
        s.w->onShareContact(kGroup, Xmpp::peerData()->peer("u3"));
        QCOMPARE(s.calls("sendCard"), QStringList{"sendCard u9_5 u3 1"});
        QVERIFY(s.w->composer()->textBar()->getFieldLastText().isEmpty());
        QVERIFY(s.w->emojiPanel()->hiding() || s.w->emojiPanel()->isHidden());

        // A panel that deletes itself (its group's chat was deleted) is no longer held, and
        // the top bar's button follows.
        s.actionsLog.clear();
        s.w->attentionPanel()->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!s.w->isInAttention());
        QCOMPARE(s.w->attentionPanel(), nullptr);
        QVERIFY(s.actionsLog.calls().contains("updateAttentionButton"));
        s.w->showAttention();
        QVERIFY(s.w->isInAttention());

        s.open("u2");
        s.w->showAttention();
        QVERIFY(!s.w->isInAttention());
        s.w->onShareContact("u2", nullptr);
        QVERIFY(s.calls("sendCard").isEmpty());
        s.w->onShareContact("u2", Xmpp::peerData()->peer("u3"));
        QCOMPARE(s.calls("sendCard"), QStringList{"sendCard u2 u3 0"});
    }

    // The reply follows a replaced item and goes with a removed one.
    void replyFollowsItems() {
        Screen s;
        HistoryItem *a = s.item("u2", "a", "u2");
        s.open("u2");
        App::setContextItem("a");
        s.w->onReplyToMessage();
        QCOMPARE(s.w->replyToUid(), QStringLiteral("a"));
        HistoryItem *b = s.item("u2", "b", "u2");
        s.w->itemReplaced(a, b);
        QCOMPARE(s.w->replyToUid(), QStringLiteral("b"));
        s.w->itemRemoved(b);
        QVERIFY(s.w->replyToUid().isEmpty());
    }
};

QTEST_MAIN(ChatDeleteTest)
#include "tst_chatdelete.moc"
