// The session's events on their way to the views, on a connected session manager (the
// request fixture's real engines) over the registries' test account (u1 with contact u2,
// stored users u3 and u4, group u1_1) and the history model's test items, with the window,
// the chat screen, the chat list, the boxes and the audio player recorded: the show / notify
// / ring decision of a new message, the group read-status box with its pending query, the
// relays to the chat screen, deleted conversations and unread counts, chats asked for from
// outside, subscriptions, the security-mode reload, the account events, incoming calls and
// log collection.

#include "app/ItemRegistry.h"
#include "app/structs.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryWorld.h"
#include "lang/lang.h"
#include "main/mainplaceholders.h"
#include "main/mainshell.h"
#include "main/mainwidget.h"
#include "media/audio/AudioOutputDevice.h"
#include "media/audio/audio.h"
#include "session/login/Server.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/registry/ConnectedSession.h"
#include "session/registry/Tips.h"
#include "support/LogCapture.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/RecordingAudioPlayer.h"
#include "ui/boxes/ConfirmBox.h"

#include <QPointer>
#include <QtTest/QtTest>

#include <memory>
#include <vector>

using namespace TestSupport;
using Xmpp::Message;

namespace {

// The window and the application as the routing sees them.
class RecordingShell : public MainShell {
public:
    explicit RecordingShell(CallLog *log) : _log(log) {}
    ~RecordingShell() override {
        for (const QPointer<LayeredWidget> &box : boxes) delete box.data();
    }
    bool windowActive() const override { return active; }
    void notifyMsg(const QString &text, const QString &msgUid) override {
        _log->add(QStringLiteral("notify %1 | %2").arg(text, msgUid));
    }
    void showTrayTips(const QString &text) override { _log->add("tray " + text); }
    void showLayerLast(LayeredWidget *box) override {
        _log->add(QStringLiteral("layerLast %1")
                      .arg(QString::fromLatin1(box->metaObject()->className())));
        boxes << box;
    }
    void showLayer(LayeredWidget *box, bool hold, bool noShadow) override {
        _log->add(QStringLiteral("layer %1 %2 %3")
                      .arg(QString::fromLatin1(box->metaObject()->className()))
                      .arg(hold ? 1 : 0)
                      .arg(noShadow ? 1 : 0));
        boxes << box;
    }
    void updateCounter() override { _log->add(QStringLiteral("counter")); }
    void logOut() override { _log->add(QStringLiteral("logOut")); }

    bool active = false;
    QList<QPointer<LayeredWidget>> boxes;

private:
    CallLog *_log;
};

class RecordingBoxes : public MainEventBoxes {
public:
    explicit RecordingBoxes(CallLog *log) : _log(log) {}
    LayeredWidget *createMembersReadBox(const QString &group, int burnType,
                                        const QStringList &unread,
                                        const QStringList &read) override {
        _log->add(QStringLiteral("box.read %1 %2 %3 %4")
                      .arg(group)
                      .arg(burnType)
                      .arg(unread.join(','), read.join(',')));
        return new InformBox(QStringLiteral("read"));
    }
    LayeredWidget *createIncomingCallBox(const QString &callId, const QString &subject,
                                         const QString &caller, const QList<QVariant> &, bool video,
                                         bool conference) override {
        _log->add(QStringLiteral("box.call %1 %2 %3 %4 %5")
                      .arg(callId, subject, caller)
                      .arg(video ? 1 : 0)
                      .arg(conference ? 1 : 0));
        return new InformBox(QStringLiteral("call"));
    }
    LayeredWidget *createCategoryChooser(std::function<void(quint64)>) override {
        _log->add(QStringLiteral("box.category"));
        return new InformBox(QStringLiteral("category"));
    }

private:
    CallLog *_log;
};

// The chat screen: its open chat is the test's to set; what it is told is recorded.
class RecordingHistory : public MainHistory {
public:
    RecordingHistory(QWidget *parent, CallLog *log) : MainHistory(parent), _log(log) {}
    Xmpp::Peer *peer() const override {
        return open.isEmpty() ? nullptr : Xmpp::peerData()->peer(open);
    }
    QString msgUid() const override { return QString(); }
    QList<QString> replyReturns() const override { return {}; }
    void setReplyReturns(const QString &, const QList<QString> &) override {}
    void showPeerHistory(const QString &peerId, const QString &) override {
        if (!peerId.isEmpty()) _log->add("history.show " + peerId);
        open = peerId;
    }
    void animShow(const QPixmap &, const QPixmap &, bool) override {}
    void animStop() override {}
    void updateScrollColors() override {}
    void topBarClick() override {}
    void activate() override {}
    void peerMessagesUpdated() override { _log->add("history.messagesUpdated " + open); }
    // As the chat screen does for a chat it does not show: the count is the chat's stored one.
    void newUnreadMsg(History *history, HistoryItem *item) override {
        _log->add("history.newUnread " + history->peerName() + " " +
                  (item ? item->uuid() : QStringLiteral("-")));
        const Xmpp::Peer *chat = history->getPeer();
        if (chat && chat->name() != open) history->setUnreadCount(int(chat->unreadNumber()), true);
    }
    void updatePinner(bool force) override {
        _log->add(QStringLiteral("history.updatePinner %1").arg(force ? 1 : 0));
    }
    void msgRemoteDestroyReceived(const QString &peer, const QStringList &uids) override {
        _log->add("history.remoteDestroy " + peer + " " + uids.join(','));
    }
    void peerRemoteDestroyReceived(const QString &peer, const QString &user,
                                   quint64 time) override {
        _log->add(QStringLiteral("history.peerRemoteDestroy %1 %2 %3").arg(peer, user).arg(time));
    }
    void onDeleteHistoryByGroupMembers(const QString &group, const QStringList &members) override {
        _log->add("history.membersRemoved " + group + " " + members.join(','));
    }
    void peerUpdated(Xmpp::Peer *peer) override {
        _log->add("history.peerUpdated " + peer->name());
    }

    QString open;

private:
    CallLog *_log;
};

class RecordingDialogs : public MainDialogs {
public:
    RecordingDialogs(QWidget *parent, CallLog *log) : MainDialogs(parent), _log(log) {}
    void animShow(const QPixmap &) override {}
    void scrollToPeer(const QString &, const QString &) override {}
    void loadDialogs() override {}
    bool dialogsLoading() const override { return loading; }
    void activate() override { _log->add(QStringLiteral("dialogs.activate")); }
    void onPeerUpdated(Xmpp::Peer *peer) override {
        _log->add("dialogs.peerUpdated " + peer->name());
    }
    void removePeer(Xmpp::Peer *peer) override { _log->add("dialogs.removePeer " + peer->name()); }
    void reloadLists() override { _log->add(QStringLiteral("dialogs.reloadLists")); }
    void createDialog(History *history) override {
        _log->add("dialogs.createDialog " + history->peerName());
    }

    bool loading = false;

private:
    CallLog *_log;
};

class Pages : public MainPlaceholderPages {
public:
    explicit Pages(CallLog *log) : _log(log) {}
    MainDialogs *createDialogs(MainWidget *parent) override {
        return dialogs = new RecordingDialogs(parent, _log);
    }
    MainHistory *createHistory(MainWidget *parent) override {
        return history = new RecordingHistory(parent, _log);
    }
    RecordingDialogs *dialogs = nullptr;
    RecordingHistory *history = nullptr;

private:
    CallLog *_log;
};

class RecordingMain : public MainWidget {
public:
    RecordingMain(QWidget *parent, CallLog *log) : MainWidget(parent, nullptr), _log(log) {}
    void deleteConversation(Xmpp::Peer *peer, bool deleteHistory, bool tellServer) override {
        _log->add(QStringLiteral("deleteConversation %1 %2 %3")
                      .arg(peer->name())
                      .arg(deleteHistory ? 1 : 0)
                      .arg(tellServer ? 1 : 0));
    }

private:
    CallLog *_log;
};

class NoOutput : public AudioOutputDevice {
public:
    ALCdevice *open() override { return nullptr; }
};

RecordingAudioPlayer *player() { return static_cast<RecordingAudioPlayer *>(audioPlayer()); }

// The connected account with its history layer, the recorded neighbours and the content.
struct World : RegistryTest::ConnectedSession {
    CallLog log;
    FakeClientIdentity identity;
    ScopedClientIdentity useIdentity{&identity};
    // Outlive the histories and their items.
    std::vector<std::unique_ptr<Message>> unkept;
    HistoryWorld::ContentHistories histories{&log};
    RecordingShell shell{&log};
    ScopedInstall<MainShell, &setMainShell> useShell{&shell};
    RecordingBoxes boxes{&log};
    ScopedInstall<MainEventBoxes, &setMainEventBoxes> useBoxes{&boxes};
    Pages pages{&log};
    ScopedInstall<MainPages, &setMainPages> usePages{&pages};
    QWidget holder;
    std::unique_ptr<RecordingMain> main;

    const bool securityBefore = cSecurityMode();
    const bool ringBefore = cNewMsgRing();

    World() {
        Xmpp::setCustomerServer(QStringLiteral("u4"));
        cSetSecurityMode(true);
        cSetNewMsgRing(true);
        cSetToPhoneNumber(QString());
        cSetToGroupName(QString());
        holder.resize(800, 600);
        main = std::make_unique<RecordingMain>(&holder, &log);
        RecordingAudioPlayer::log = &log;
        player()->voiceState = AudioPlayerState::Stopped;
        log.clear();
    }
    ~World() {
        main.reset();
        cSetSecurityMode(securityBefore);
        cSetNewMsgRing(ringBefore);
        cSetToPhoneNumber(QString());
        cSetToGroupName(QString());
        Xmpp::setCustomerServer(QString());
    }

    // A received message the session stored, announced by the session manager.
    Message *receive(const QString &uid, const QString &with, const QString &src,
                     Message::ChatMessageType type = Message::Text, quint64 time = 1000) {
        RegistryTest::Spec s;
        s.uid = uid;
        s.with = with;
        s.src = src;
        s.type = type;
        s.time = time;
        Message *message = RegistryTest::store(s);
        // The registry keeps only the messages of chats it may show.
        if (Xmpp::messageData()->message(uid) != message) unkept.emplace_back(message);
        emit m().newMessageReceived(message);
        return message;
    }
    bool rung() const { return log.calls().contains(QStringLiteral("player.play voice ring 0")); }
    QStringList notified() const { return log.calls().filter(QStringLiteral("notify ")); }
};

const QString kDecisionLog = QStringLiteral("message: %1  has no valied peer");

} // namespace

class MainRoutingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> env;
    NoOutput noOutput;
    AudioOutputDevice *outputBefore = nullptr;
    AudioPlayerFactory factoryBefore;

private slots:
    void initTestCase() {
        env = std::make_unique<WidgetTestEnv>();
        outputBefore = setAudioOutputDevice(&noOutput);
        factoryBefore =
            setAudioPlayerFactory([] { return std::make_unique<RecordingAudioPlayer>(); });
        audioInit();
        QVERIFY(player());
    }
    void cleanupTestCase() {
        audioFinish();
        setAudioPlayerFactory(factoryBefore);
        setAudioOutputDevice(outputBefore);
        env.reset();
    }

    // Security mode × chat (a contact, the customer-service account u4, a chat the registry
    // does not know, announced by the service) × window × open chat × push × ring setting ×
    // voice track → shown / notified / rung.
    void decision_data() {
        QTest::addColumn<bool>("security");
        QTest::addColumn<QString>("with");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("open");
        QTest::addColumn<bool>("push");
        QTest::addColumn<bool>("ring");
        QTest::addColumn<int>("voice");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("rung");
        const int stopped = int(AudioPlayerState::Stopped);
        const QString single = QStringLiteral("Nick u2 sent a chat message");
        const QString fromService = QStringLiteral("Nick u4 sent a chat message");
        // Outside security mode.
        QTest::newRow("plain: a contact stays silent")
            << false << "u2" << false << "" << true << true << stopped << false << "" << false;
        QTest::newRow("plain: the service is shown") << false << "u4" << false << "" << true << true
                                                     << stopped << true << fromService << true;
        QTest::newRow("plain: unknown chat, active window")
            << false << "u9" << true << "u2" << true << true << stopped << false << fromService
            << true;
        QTest::newRow("plain: unknown chat, ring setting off")
            << false << "u9" << false << "" << true << false << stopped << false << fromService
            << false;
        // In security mode.
        QTest::newRow("open chat, active window")
            << true << "u2" << true << "u2" << true << true << stopped << true << "" << false;
        QTest::newRow("other chat open, active window")
            << true << "u2" << true << "u1_1" << true << true << stopped << true << "" << true;
        QTest::newRow("no chat open, active window")
            << true << "u2" << true << "" << true << true << stopped << true << "" << true;
        QTest::newRow("open chat, inactive window")
            << true << "u2" << false << "u2" << true << true << stopped << true << single << true;
        QTest::newRow("push off") << true << "u2" << false << "" << false << true << stopped << true
                                  << "" << false;
        QTest::newRow("ring setting off")
            << true << "u2" << false << "" << true << false << stopped << true << single << false;
        QTest::newRow("voice stopped at end")
            << true << "u2" << false << "" << true << true << int(AudioPlayerState::StoppedAtEnd)
            << true << single << true;
        QTest::newRow("voice finishing (24)")
            << true << "u2" << false << "" << true << true << int(AudioPlayerState::Finishing)
            << true << single << true;
        QTest::newRow("voice playing") << true << "u2" << false << "" << true << true
                                       << int(AudioPlayerState::Playing) << true << single << false;
        QTest::newRow("voice paused") << true << "u2" << false << "" << true << true
                                      << int(AudioPlayerState::Paused) << true << single << false;
        QTest::newRow("group chat") << true << "u1_1" << false << "" << true << true << stopped
                                    << true << "Nick u2 sent a group chat message" << true;
        QTest::newRow("unknown chat in security mode")
            << true << "u9" << false << "" << true << true << stopped << false << "" << false;
    }
    void decision() {
        QFETCH(bool, security);
        QFETCH(QString, with);
        QFETCH(bool, active);
        QFETCH(QString, open);
        QFETCH(bool, push);
        QFETCH(bool, ring);
        QFETCH(int, voice);
        QFETCH(bool, shown);
        QFETCH(QString, line);
        QFETCH(bool, rung);
        World w;
        cSetSecurityMode(security);
        cSetNewMsgRing(ring);
        w.shell.active = active;
        w.pages.history->open = open;
        player()->voiceState = AudioPlayerState(voice);
        if (Xmpp::Peer *chat = Xmpp::peerData()->peer(with)) {
            if (auto *user = qobject_cast<Xmpp::User *>(chat)) user->setPushState(push);
            if (auto *group = qobject_cast<Xmpp::Group *>(chat)) group->setPushState(push);
        }
        const QString src = with == "u1_1" ? "u2" : with == "u9" ? "u4" : with;
        LogCapture capture;
        w.receive("n1", with, src);
        // The chat's row shows it (a chat not open builds its item in the next turn).
        QCoreApplication::sendPostedEvents();
        const History *history = App::historyLoaded(with);
        const HistoryItem *last = history ? history->getLastMsg() : nullptr;
        QCOMPARE(last && last->uuid() == "n1", shown);
        QCOMPARE(w.notified(),
                 line.isEmpty() ? QStringList() : QStringList{"notify " + line + " | n1"});
        QCOMPARE(w.rung(), rung);
        QCOMPARE(w.log.calls().contains("history.messagesUpdated " + with), shown && open == with);
        QVERIFY(!capture.contains("has no valied peer"));
    }

    // The messages of a chat not on screen (a first sign-in pulls every chat's) build no
    // items: the row gets its last message, date and unread count, and the newest message's
    // item is built when the row asks for it; opening the chat reads them all from the store.
    // The open chat keeps all of them laid out, and so does a chat whose shared files are
    // shown (the single-chat files show every chat's), since a freed item leaves that list
    // too.
    void chatNotOnScreen_data() {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("files");
        QTest::addColumn<qint64>("category");
        QTest::addColumn<QStringList>("built");
        QTest::addColumn<QStringList>("kept");
        // The recording chat screen counts only the chats it does not show.
        QTest::addColumn<int>("unread");
        const QStringList all{"n1", "n2", "n3"};
        const QStringList none;
        const QStringList last{"n3"};
        QTest::newRow("open") << "u2"
                              << "" << qint64(-2) << all << all << 0;
        QTest::newRow("another chat open") << "u1_1"
                                           << "" << qint64(-2) << none << last << 3;
        QTest::newRow("none open") << ""
                                   << "" << qint64(-2) << none << last << 3;
        QTest::newRow("its files shown") << ""
                                         << "u2" << qint64(-2) << all << all << 3;
        QTest::newRow("another chat's files shown") << ""
                                                    << "u1_1" << qint64(-2) << none << last << 3;
        QTest::newRow("single-chat files shown") << ""
                                                 << "u1" << qint64(-3) << all << all << 3;
    }
    void chatNotOnScreen() {
        QFETCH(QString, open);
        QFETCH(QString, files);
        QFETCH(qint64, category);
        QFETCH(QStringList, built);
        QFETCH(QStringList, kept);
        QFETCH(int, unread);
        World w;
        cSetSecurityMode(true);
        if (!files.isEmpty())
            w.main->showMediaOverview(Xmpp::peerData()->peer(files), OverviewFiles, category, false,
                                      -1);
        w.pages.history->open = open;
        Xmpp::Peer *peer = Xmpp::peerData()->peer("u2");
        const int totalBefore = App::histories()->unreadTotal;
        // The session counts each received message on the chat before announcing it; one
        // arrives after a newer one.
        for (int i : {1, 3, 2}) {
            peer->increaseUnreadNumber();
            w.receive(QStringLiteral("n%1").arg(i), "u2", "u2", Message::Text, 1000 + i);
        }
        const auto items = [] {
            QStringList found;
            for (const char *uid : {"n1", "n2", "n3"})
                if (App::histItemById("u2", uid)) found << uid;
            return found;
        };
        QCOMPARE(items(), built);
        QCOMPARE(w.log.calls().filter("history.newUnread u2 ").size(), 3);
        History *history = App::historyLoaded("u2");
        QVERIFY(history);
        QCOMPARE(history->getUnreadCount(), unread);
        QCOMPARE(App::histories()->unreadTotal - totalBefore, unread);
        QCOMPARE(history->getPosInDialogsDate().toMSecsSinceEpoch(), qint64(1003));
        // Reading the history (as the row does when it paints) builds nothing; the registry's
        // queued call builds the newest message's item.
        const HistoryItem *read = history->getLastMsg();
        QCOMPARE(read ? read->uuid() : QString(), built.isEmpty() ? QString() : QString("n3"));
        QCOMPARE(items(), built);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(history->getLastMsg()->uuid(), QString("n3"));
        QCOMPARE(items(), kept);
        QCOMPARE(history->getUnreadCount(), unread);
        // Opening the chat: its first page comes from the store, newest first.
        history->clear(true);
        history->addOlderSlice({"n3", "n2", "n1"});
        QCOMPARE(items(), QStringList({"n1", "n2", "n3"}));
        QStringList order;
        for (const HistoryBlock *block : history->blockss())
            for (const HistoryItem *item : block->items)
                if (item->type() == HistoryItemMessage) order << item->uuid();
        QCOMPARE(order, QStringList({"n1", "n2", "n3"}));
        QCOMPARE(history->getLastMsg()->uuid(), QString("n3"));
        QCOMPARE(history->getUnreadCount(), unread);
    }

    // The newest message of a chat no screen shows leaves the message registry (destroyed or
    // deleted) before its item is built: the chat's stored last message becomes the row's,
    // or none when nothing is left, and the log names the chat and the message, not its text.
    // The shown last message destroyed with it builds nothing amid the removal.
    void waitingMessageGone_data() {
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("waiting");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("last");
        const QStringList none;
        QTest::newRow("an older one stays")
            << none << QStringList{"n1", "n2", "n3"} << QStringList{"n3"} << "n2";
        QTest::newRow("none stays") << none << QStringList{"n3"} << QStringList{"n3"} << "";
        QTest::newRow("with the shown one")
            << QStringList{"n1"} << QStringList{"n2", "n3"} << QStringList{"n1", "n3"} << "n2";
    }
    void waitingMessageGone() {
        QFETCH(QStringList, shown);
        QFETCH(QStringList, waiting);
        QFETCH(QStringList, removed);
        QFETCH(QString, last);
        World w;
        LogCapture log;
        quint64 time = 1000;
        for (const QString &uid : shown) w.receive(uid, "u2", "u2", Message::Text, ++time);
        QCoreApplication::sendPostedEvents();
        for (const QString &uid : waiting) w.receive(uid, "u2", "u2", Message::Text, ++time);
        History *history = App::historyLoaded("u2");
        QVERIFY(history && history->hasUnseen());
        for (const QString &uid : removed) {
            if (HistoryItem *item = App::histItemById("u2", uid)) item->destroy();
        }
        QVERIFY(history->hasUnseen());
        QCOMPARE(App::histItemById("u2", "n3"), nullptr);
        Xmpp::messageData()->removePeerMessages("u2", removed.toVector());
        QCoreApplication::sendPostedEvents();
        QVERIFY(!history->hasUnseen());
        const HistoryItem *item = history->getLastMsg();
        QCOMPARE(item ? item->uuid() : QString(), last);
        QVERIFY(log.contains("the newest message n3 of u2 left the registry"));
        QVERIFY(!log.contains("text of n3"));
    }

    // A chat the service holds history of, whose sign-in pulls stored nothing (its newest
    // entries refused), keeps a row in the chat list at the newest entry's time on the
    // service; a chat that shows a message keeps its own row and date, and an unknown peer
    // gets none.
    void chatHeldEmptyKeepsItsRow() {
        World w;
        w.receive("n1", "u2", "u2", Message::Text, 1001);
        QCoreApplication::sendPostedEvents();
        w.log.clear();
        w.main->onChatHeldEmpty(QStringLiteral("u1_1"), 5000);
        History *group = App::historyLoaded("u1_1");
        QVERIFY(group);
        QCOMPARE(group->getPosInDialogsDate().toMSecsSinceEpoch(), qint64(5000));
        QCOMPARE(w.log.calls().filter("dialogs.createDialog").size(), 1);
        QCOMPARE(w.log.calls().filter("dialogs.createDialog u1_1").size(), 1);
        w.main->onChatHeldEmpty(QStringLiteral("u2"), 9000);
        QCOMPARE(App::historyLoaded("u2")->getPosInDialogsDate().toMSecsSinceEpoch(), qint64(1001));
        w.main->onChatHeldEmpty(QStringLiteral("nobody"), 9000);
        QCOMPARE(App::historyLoaded("nobody"), nullptr);
        QCOMPARE(w.log.calls().filter("dialogs.createDialog").size(), 1);
    }

    // A chat that may not be shown: one warning with the uid, nothing else; a tip of such a
    // chat is shown and never notifies or rings.
    void invalidPeer_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("shown");
        QTest::newRow("text") << int(Message::Text) << false;
        QTest::newRow("tip") << int(Message::Tips) << true;
    }
    void invalidPeer() {
        QFETCH(int, type);
        QFETCH(bool, shown);
        World w;
        LogCapture capture;
        Xmpp::peerData()->setContacts({}, false);
        w.receive("x1", "u3", "u3", Message::ChatMessageType(type));
        QCoreApplication::sendPostedEvents();
        const History *history = App::historyLoaded("u3");
        const HistoryItem *last = history ? history->getLastMsg() : nullptr;
        QCOMPARE(last && last->uuid() == "x1", shown);
        QVERIFY(w.notified().isEmpty());
        QVERIFY(!w.rung());
        const QStringList lines = capture.lines().filter("has no valied peer");
        QCOMPARE(lines.size(), shown ? 0 : 1);
        if (!shown) {
            QVERIFY(lines.first().contains("] W   " + kDecisionLog.arg("x1") + " ("));
            QCOMPARE(lines.first().section(QLatin1String("] "), 1).left(1), QString("W"));
        }
    }

    // Without an audio player nothing rings; the notification still comes.
    void noPlayer() {
        World w;
        audioFinish();
        w.receive("n1", "u2", "u2");
        QCOMPARE(w.notified().size(), 1);
        QVERIFY(!w.rung());
        audioInit();
    }

    // Only the answer to the pending query opens the box, within 10,000 ms of it; a clock
    // stepped back makes it late; a second query replaces the first.
    void groupStatus_data() {
        QTest::addColumn<int>("queries");
        QTest::addColumn<int>("answer");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<bool>("box");
        QTest::addColumn<bool>("pendingAfter");
        QTest::newRow("in time") << 1 << 0 << qint64(10000) << true << false;
        QTest::newRow("late") << 1 << 0 << qint64(10001) << false << false;
        QTest::newRow("clock stepped back") << 1 << 0 << qint64(-1) << false << false;
        QTest::newRow("another request id") << 1 << -1 << qint64(10) << false << true;
        QTest::newRow("first of two queries") << 2 << 0 << qint64(10) << false << true;
        QTest::newRow("second of two queries") << 2 << 1 << qint64(10) << true << false;
    }
    void groupStatus() {
        QFETCH(int, queries);
        QFETCH(int, answer);
        QFETCH(qint64, step);
        QFETCH(bool, box);
        QFETCH(bool, pendingAfter);
        World w;
        FakeClock clock(50000);
        ScopedClock useClock(&clock);
        QStringList ids;
        for (int i = 0; i < queries; ++i) {
            emit w.main->fetchGroupMsgStatusSignal("u1_1", QStringLiteral("g%1").arg(i));
            ids << w.main->groupStatusRequestId();
        }
        QCOMPARE(w.main->groupStatusRequestMs(), quint64(50000));
        QVERIFY(!ids.last().isEmpty());
        QCOMPARE(ids.removeDuplicates(), 0);
        clock.setMs(quint64(50000 + step));
        const QString id = answer < 0 ? QStringLiteral("other") : ids.at(answer);
        emit w.m().groupMessageStatusFetched(id, "u1_1", 1, {"u3"}, {"u2"});
        QCOMPARE(w.log.calls().contains("box.read u1_1 1 u3 u2"), box);
        QCOMPARE(w.log.calls().contains("layer InformBox 0 0"), box);
        QCOMPARE(!w.main->groupStatusRequestId().isEmpty(), pendingAfter);
        QCOMPARE(w.main->groupStatusRequestMs() != 0, pendingAfter);
    }

    // An empty argument or a query that could not be sent leaves nothing pending.
    void groupStatusNotSent() {
        World w;
        w.main->onFetchGroupMsgStatus("u1_1", QString());
        QVERIFY(w.main->groupStatusRequestId().isEmpty());
        w.fx.clientState = 0;
        w.main->onFetchGroupMsgStatus("u1_1", "g1");
        QVERIFY(w.main->groupStatusRequestId().isEmpty());
        QCOMPARE(w.main->groupStatusRequestMs(), quint64(0));
    }

    // The session's orders reach the chat screen, and the pinned bar follows the open chat.
    void relays() {
        World w;
        w.pages.history->open = "u1_1";
        emit w.m().remoteDestroyReceived("u2", {"a", "b"});
        emit w.m().peerRemoteDestroyReceived("u1_1", "u3", ~quint64(0));
        emit w.m().peersGroupMembersRemoved(Xmpp::peerData()->group("u1_1"), {"u3"});
        emit w.m().receiveAttentionMsg("u2");
        emit w.m().receiveReplayMsg("u1_1");
        emit w.m().receiveAtMsg("u1_1");
        QCOMPARE(w.log.calls(),
                 (QStringList{"history.remoteDestroy u2 a,b",
                              "history.peerRemoteDestroy u1_1 u3 18446744073709551615",
                              "history.membersRemoved u1_1 u3", "history.updatePinner 1",
                              "history.updatePinner 1"}));
    }

    // A message item's request opens a known peer's profile; an unknown or empty name nothing.
    void profileRequest() {
        World w;
        emit w.main->showPeerProfileRequested(QString());
        emit w.main->showPeerProfileRequested("u9");
        QVERIFY(!w.main->profilePeer());
        emit w.main->showPeerProfileRequested("u2");
        QVERIFY(w.main->profilePeer());
        QCOMPARE(w.main->profilePeer()->name(), QString("u2"));
    }

    // A changed attention flag repaints its item, the open group's pinned bar and its row.
    void translateAttention() {
        World w;
        w.pages.history->open = "u1_1";
        w.receive("g1", "u1_1", "u2");
        w.log.clear();
        emit w.m().translateAttention("u1_1", "g1");
        QCOMPARE(w.log.calls(),
                 (QStringList{"history.updatePinner 1", "dialogs.peerUpdated u1_1"}));
        w.log.clear();
        emit w.m().translateAttention("u1_1", "unknown");
        QVERIFY(w.log.calls().isEmpty());
    }

    // Conversations deleted elsewhere: a known one locally; all of them in their order, with
    // unread numbers and first sequence numbers reset.
    void deletedSessions() {
        World w;
        emit w.m().deleteSessionReceived("u9");
        emit w.m().deleteSessionReceived("u2");
        QCOMPARE(w.log.calls(), QStringList{"deleteConversation u2 1 0"});
        w.log.clear();
        Xmpp::peerData()->peer("u2")->setUnreadNumber(4);
        emit w.m().deleteAllDialog();
        QCOMPARE(w.log.calls(),
                 (QStringList{"deleteConversation u1 1 0", "deleteConversation u2 1 0",
                              "deleteConversation u1_1 1 0"}));
        QCOMPARE(Xmpp::peerData()->peer("u2")->unreadNumber(), quint32(0));
    }

    // Unread counts: cleaned elsewhere to 0, or taken from the peer.
    void unreadCounts() {
        World w;
        w.receive("n1", "u2", "u2");
        w.receive("n2", "u2", "u2");
        History *history = App::history("u2");
        Xmpp::peerData()->peer("u2")->setUnreadNumber(7);
        emit w.m().peerUnreadUpdate("u2");
        QCOMPARE(history->getUnreadCount(), 7);
        emit w.m().cleanSessionUnreadReceived("u2");
        QCOMPARE(history->getUnreadCount(), 0);
        emit w.m().peerUnreadUpdate("u9");
        QVERIFY(!App::histories()->find("u9"));
    }

    // A chat asked for from outside: a contact's opens at once; a stranger's and an unknown
    // group's are asked about first and acted on only when confirmed; a phone that is not a
    // number is dropped without being logged.
    void requestedFromOutside_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("phoneAfter");
        QTest::newRow("contact") << "2"
                                 << "" << QStringList{"u2"} << 0 << "";
        QTest::newRow("stranger") << "77"
                                  << "" << QStringList() << 1 << "77";
        QTest::newRow("not a number") << "7;rm"
                                      << "" << QStringList() << 0 << "";
        QTest::newRow("joined group") << ""
                                      << "u1_1" << QStringList{"u1_1"} << 0 << "";
        QTest::newRow("unknown group") << ""
                                       << "u5_1" << QStringList() << 1 << "";
        QTest::newRow("stranger and unknown group") << "77"
                                                    << "u5_1" << QStringList() << 2 << "77";
    }
    void requestedFromOutside() {
        QFETCH(QString, phone);
        QFETCH(QString, group);
        QFETCH(QStringList, opened);
        QFETCH(int, questions);
        QFETCH(QString, phoneAfter);
        World w;
        LogCapture capture;
        cSetToPhoneNumber(phone);
        cSetToGroupName(group);
        const int iqs = w.fx.iqs().size();
        emit w.m().xmppOnline();
        QCOMPARE(w.log.calls().filter("history.show "), [&] {
            QStringList out;
            for (const QString &name : opened) out << "history.show " + name;
            return out;
        }());
        QCOMPARE(cToPhoneNumber(), phoneAfter);
        if (phone.contains(';')) QVERIFY(!capture.contains(phone));
        // Nothing is sent before the user agrees.
        QCOMPARE(w.fx.iqs().size(), iqs);
        QCOMPARE(w.log.calls().filter("layerLast ConfirmBox").size(), questions);
        QCOMPARE(w.shell.boxes.size(), questions);
        for (int i = 0; i < questions; ++i) {
            auto *box = qobject_cast<ConfirmBox *>(w.shell.boxes.at(i).data());
            QVERIFY(box);
            if (i == 0 && !phoneAfter.isEmpty()) {
                QVERIFY(box->message().text().original().contains(phoneAfter));
            } else {
                QVERIFY(box->message().text().original().contains(group));
            }
            box->onConfirmed();
            QCOMPARE(w.fx.iqs().size(), iqs + i + 1);
        }
    }

    // The user asked for arrives as a new peer: chat opened, phone cleared; a group asked for
    // arrives: opened once, name cleared.
    void requestedPeersArrive() {
        World w;
        cSetToPhoneNumber("3");
        emit w.m().newPeerAdded("u2");
        QVERIFY(w.log.calls().filter("history.show").isEmpty());
        emit w.m().newPeerAdded("u3");
        QCOMPARE(w.log.calls().filter("history.show"), QStringList{"history.show u3"});
        QVERIFY(cToPhoneNumber().isEmpty());
        w.log.clear();
        cSetToGroupName("u1_1");
        Xmpp::Group *group = Xmpp::peerData()->group("u1_1");
        emit w.m().peersGroupAdded(group);
        emit w.m().peersGroupUpdated(group);
        QCOMPARE(w.log.calls().filter("history.show"), QStringList{"history.show u1_1"});
        QVERIFY(cToGroupName().isEmpty());
        QCOMPARE(w.log.calls().filter("dialogs.peerUpdated").size(), 2);
        QCOMPARE(w.log.calls().filter("history.peerUpdated").size(), 2);
    }

    // A peer removed goes with its conversation (on the server too, except the service), its
    // rows and its history; a removed channel or bot goes only locally.
    void removedPeers() {
        World w;
        w.receive("n1", "u2", "u2");
        QVERIFY(App::histories()->find("u2"));
        emit w.m().peersPeerRemoved(Xmpp::peerData()->peer("u2"));
        emit w.m().peersPeerRemoved(Xmpp::peerData()->peer("u4"));
        QCOMPARE(w.log.calls().filter(QRegularExpression("^(deleteConversation|dialogs.remove)")),
                 (QStringList{"deleteConversation u2 1 1", "dialogs.removePeer u2",
                              "deleteConversation u4 1 0", "dialogs.removePeer u4"}));
        QVERIFY(!App::histories()->find("u2"));
    }

    // Subscriptions: a tip (57 channel, 59 bot) only for one asked for from this client, once;
    // a removed one is deleted locally.
    void subscriptions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<int>("tipType");
        QTest::newRow("channel from here")
            << "c_news" << true << int(Xmpp::Tips::ChannelSubscribed);
        QTest::newRow("channel elsewhere") << "c_news" << false << 0;
        QTest::newRow("bot from here") << "bot_help" << true << int(Xmpp::Tips::BotSubscribed);
        QTest::newRow("bot elsewhere") << "bot_help" << false << 0;
    }
    void subscriptions() {
        QFETCH(QString, name);
        QFETCH(bool, requested);
        QFETCH(int, tipType);
        World w;
        const bool channel = name.startsWith("c_");
        if (channel) {
            Xmpp::Channel stored(name);
            stored.setNickname("News");
        } else {
            Xmpp::Bot stored(name);
            stored.setNickname("Helper");
        }
        Xmpp::peerData()->load();
        QVERIFY(Xmpp::peerData()->peer(name));
        if (requested) {
            if (channel) Xmpp::peerData()->addChannleToSubscribe(name);
            else Xmpp::peerData()->addBotToSubscribe(name);
        }
        QList<Message *> tips;
        connect(&w.m(), &Xmpp::XmppManager::newMessageReceived, this,
                [&tips](Message *m) { tips << m; });
        for (int i = 0; i < 2; ++i) {
            if (channel) emit w.m().peersSubscribedChannelsAdded(name);
            else emit w.m().peersSubscribedBotsAdded(name);
        }
        QCOMPARE(tips.size(), requested ? 1 : 0);
        if (requested) {
            QVERIFY(tips.first());
            QCOMPARE(tips.first()->type(), Message::Tips);
            QCOMPARE(tips.first()->with(), name);
            QVERIFY(Xmpp::messageData()->tipsContent(tips.first()).size() > 0);
            // The chat's row shows it.
            QCoreApplication::sendPostedEvents();
            const History *history = App::historyLoaded(name);
            QVERIFY(history && history->getLastMsg());
            QCOMPARE(history->getLastMsg()->uuid(), tips.first()->uniqueId());
            Q_UNUSED(tipType);
        }
        if (channel) emit w.m().peersSubscribedChannelsRemoved(name);
        else emit w.m().peersSubscribedBotsRemoved(name);
        QCOMPARE(w.log.calls().filter("deleteConversation"),
                 QStringList{"deleteConversation " + name + " 1 0"});
    }

    // A security-mode switch while the chat list loads waits and tries again every second;
    // then everything reloads once.
    void reloadWhileLoading() {
        World w;
        LogCapture capture;
        w.pages.dialogs->loading = true;
        emit w.main->securityModeChange();
        QVERIFY(capture.contains("now in dialogs loading, delay to reload"));
        QCOMPARE(capture.lines().filter("now in dialogs loading").first().section("] ", 1).left(1),
                 QString("I"));
        QVERIFY(w.log.calls().filter("dialogs.reloadLists").isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(capture.lines().filter("now in dialogs loading").size(), 2, 3000);
        w.pages.dialogs->loading = false;
        QTRY_COMPARE_WITH_TIMEOUT(w.log.calls().filter("dialogs.reloadLists").size(), 1, 3000);
        QTest::qWait(1200);
        QCOMPARE(w.log.calls().filter("dialogs.reloadLists").size(), 1);
        QCOMPARE(w.log.calls().last(), QString("dialogs.activate"));
    }

    // The account's events: a conflict logs out (other codes do not); the insecure
    // connection logs and shows its held box; the unbound key's box only when plain mode is
    // allowed and the own user has no key in security mode.
    void accountEvents() {
        World w;
        LogCapture capture;
        emit w.m().loginFailed(XmppAuthFailCode(401), QString());
        QVERIFY(w.log.calls().filter("logOut").isEmpty());
        emit w.m().loginFailed(XmppAuthFailCode(409), QString());
        QCOMPARE(w.log.calls().filter("logOut").size(), 1);
        emit w.m().sslFatalError();
        const QString line = capture.lines().filter("ssl shakehand error, shutdown.").value(0);
        QCOMPARE(line.section("] ", 1).left(1), QString("E"));
        QCOMPARE(w.log.calls().filter("layer").last(), QString("layer InformBox 1 0"));
        auto *box = qobject_cast<ConfirmBox *>(w.shell.boxes.last().data());
        QVERIFY(box &&
                box->message().text().original().contains(lang(lng_security_ssl_fatal_error)));
    }

    void selfKeyUnbound_data() {
        QTest::addColumn<bool>("plainAllowed");
        QTest::addColumn<bool>("security");
        QTest::addColumn<bool>("box");
        QTest::newRow("shown") << true << true << true;
        QTest::newRow("plain mode not allowed") << false << true << false;
        QTest::newRow("already plain") << true << false << false;
    }
    void selfKeyUnbound() {
        QFETCH(bool, plainAllowed);
        QFETCH(bool, security);
        QFETCH(bool, box);
        World w;
        Xmpp::server().dynamicFunctionInfo.supportPlainMode = plainAllowed;
        cSetSecurityMode(security);
        emit w.m().peersSelfOrvoChanged();
        QCOMPARE(w.shell.boxes.size(), box ? 1 : 0);
        Xmpp::server().dynamicFunctionInfo.supportPlainMode = true;
    }

    // Requests: the tray tip, the reminder every minute carrying the text, the counters.
    void requestReminder() {
        World w;
        emit w.m().userSubscribedReqeust();
        const QTimer &timer = w.main->requestReminderTimer();
        QVERIFY(timer.isActive());
        QCOMPARE(timer.interval(), 60000);
        QVERIFY(!timer.isSingleShot());
        QCOMPARE(timer.property("messagge").toString(), QString(lang(lng_tray_new_frined_request)));
        emit w.m().groupJoinReqeust();
        QCOMPARE(timer.property("messagge").toString(), QString(lang(lng_tray_new_group_request)));
        QCOMPARE(w.log.calls(),
                 (QStringList{"tray " + QString(lang(lng_tray_new_frined_request)), "counter",
                              "tray " + QString(lang(lng_tray_new_group_request)), "counter"}));
    }

    void callerName_data() {
        QTest::addColumn<QString>("jid");
        QTest::addColumn<QString>("name");
        QTest::newRow("user") << "u2@im.test/desk"
                              << "u2";
        QTest::newRow("with a prefix") << "sip:u2@im.test"
                                       << "u2";
        QTest::newRow("bare number") << "13800@im.test"
                                     << "u13800";
    }
    void callerName() {
        QFETCH(QString, jid);
        QFETCH(QString, name);
        QCOMPARE(MainWidget::callerNameFromJid(jid), name);
    }

    // Incoming calls: the refusals in their order with their lines; an accepted one shows
    // its held box, the tray tip by kind and the pending-call mark.
    void incomingCall_data() {
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("security");
        QTest::addColumn<bool>("mcu");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("caller");
        QTest::addColumn<bool>("conference");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("video") << true << false << false << "u9"
                               << "u9@im.test" << false
                               << "recv incoming audio call but not support yet";
        QTest::newRow("not in security mode")
            << false << false << false << "u9"
            << "u9@im.test" << false << "recv incoming audio call but not in security mode";
        QTest::newRow("no openmcu")
            << false << true << false << "u9"
            << "u9@im.test" << false << "recv incoming voip call, but I'm not support this video";
        QTest::newRow("unknown user")
            << false << true << true << "u9"
            << "u9@im.test" << false << "recv incoming video call from unknown user u9";
        QTest::newRow("self") << false << true << true << "u1"
                              << "u1@im.test" << false << "recv incoming video call from self";
        QTest::newRow("caller is not the sender")
            << false << true << true << "u3"
            << "u2@im.test" << false << "recv incoming voip call whose caller is not its sender";
        QTest::newRow("call") << false << true << true << "u2"
                              << "u2@im.test" << false << "";
        QTest::newRow("conference") << false << true << true << "u2"
                                    << "u2@im.test" << true << "";
    }
    void incomingCall() {
        QFETCH(bool, video);
        QFETCH(bool, security);
        QFETCH(bool, mcu);
        QFETCH(QString, sender);
        QFETCH(QString, caller);
        QFETCH(bool, conference);
        QFETCH(QString, refusal);
        World w;
        cSetSecurityMode(security);
        Xmpp::server().functionInfo.openMcu = mcu;
        LogCapture capture;
        emit w.m().incomingVoipCall(sender, "call1", "talk", caller, {}, video, conference);
        Xmpp::server().functionInfo.openMcu = false;
        if (!refusal.isEmpty()) {
            const QStringList lines = capture.lines().filter("recv incoming");
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().contains("] W   " + refusal + " ("), qPrintable(lines.first()));
            QCOMPARE(lines.first().section("] ", 1).left(1), QString("W"));
            QVERIFY(w.log.calls().isEmpty());
            QVERIFY(!App::histories()->incomingCall);
            return;
        }
        const QString tip = conference ? lng_voip_video_conf_in_call_pop(lt_who, "Nick u2")
                                       : lng_voip_voice_conf_in_call_pop(lt_who, "Nick u2");
        QCOMPARE(w.log.calls(),
                 (QStringList{
                     QStringLiteral("box.call call1 talk u2@im.test 0 %1").arg(conference ? 1 : 0),
                     "layer InformBox 1 1", "tray " + tip, "counter"}));
        QVERIFY(App::histories()->incomingCall);
    }

    // Log collection: a command with a plain id and a valid time range is queued (the task
    // logs its range from its thread); any other is refused without its values.
    void logsCollection_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("valid");
        const QString a = "2026-12-01 10:00:00:00", b = "2026-12-01 11:00:00:00";
        QTest::newRow("valid") << "c7" << a << b << true;
        QTest::newRow("empty id") << "" << a << b << false;
        QTest::newRow("id with a path") << "../c7" << a << b << false;
        QTest::newRow("bad time") << "c7"
                                  << "yesterday" << b << false;
        QTest::newRow("reversed range") << "c7" << b << a << false;
    }
    void logsCollection() {
        QFETCH(QString, id);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, valid);
        QCOMPARE(MainWidget::validLogsCollection(id, from, to), valid);
        World w;
        LogCapture capture;
        emit w.m().logsCollectionCmdReceived(id, from, to);
        if (valid) {
            QTRY_VERIFY(
                capture.contains("LogsCollectionTask::logsCollection: " + from + "->" + to));
        } else {
            QVERIFY(capture.contains("log collection command refused"));
            if (!id.isEmpty()) QVERIFY(!capture.contains(id));
        }
    }
};

QTEST_MAIN(MainRoutingTest)
#include "tst_mainrouting.moc"
