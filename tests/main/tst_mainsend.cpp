// The main content's message traffic on a connected session manager (the request fixture's
// real engines writing into a list) with the history model's test items: a text sent with
// its reply and mentions, the topic it records, read reports with the ids on their way,
// media marked read, receipts, burns and deletes by order, the log upload's result, the
// filing of a sent message into its cloud category, the notification line, and the share
// lookup on the application-server stand-in.

#include "app/ItemRegistry.h"
#include "app/MediaRegistries.h"
#include "app/apputils.h"
#include "core/logs.h"
#include "core/settings.h"
#include "files/CloudFileTransmitterFactory.h"
#include "history/History.h"
#include "history/HistoryPageLoader.h"
#include "history/HistoryWorld.h"
#include "main/mainhistoryscreen.h"
#include "main/mainplaceholders.h"
#include "main/mainshell.h"
#include "main/mainwidget.h"
#include "protocol/wire/keyBundle.pb.h"
#include "servers/AppServerStandIn.h"
#include "session/login/OrvoNetWork.h"
#include "session/message/ChatMessage.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/registry/Topic.h"
#include "session/registry/TopicServer.h"
#include "session/sync/UserSettings.h"
#include "session/traffic/BundledSession.h"
#include "storage/localstorage.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/FakeHistoryListContent.h"
#include "support/fakes/RecordingFileUploader.h"
#include "ui/boxes/ConfirmBox.h"

#include <QDir>
#include <QDomDocument>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrlQuery>
#include <QtTest/QtTest>

#include <memory>

using namespace TestSupport;
using TestServers::AppServerStandIn;
using TestServers::HttpTestServer;
using Xmpp::Message;

namespace {

// The content with its relays to the unbuilt parts recorded.
class RecordingMain : public MainWidget {
public:
    RecordingMain(QWidget *parent, CallLog *log) : MainWidget(parent, nullptr), _log(log) {}
    void checkPeerHistory(Xmpp::Peer *peer) override {
        _log->add(QStringLiteral("checkPeerHistory ") + (peer ? peer->name() : QString()));
    }
    void itemResized(HistoryItem *item, bool) override {
        if (!item) _log->add(QStringLiteral("itemResized"));
    }
    void msgUpdated(const QString &peer, const HistoryItem *item) override {
        _log->add(QStringLiteral("msgUpdated %1 %2").arg(peer, item->uuid()));
    }

private:
    CallLog *_log;
};

// The chat screen with the attachment road recorded: "upload.audio <bytes> <seconds>
// attention=<0|1> peer=<p>", "upload.image <w>x<h> reply=<uid> peer=<p>", "upload.video <path>
// thumb=<w>x<h> attention=<0|1> peer=<p>", "upload.document <path> attention=<0|1> reply=<uid>
// peer=<p>", each answering `answer` as the new uid; and the withdrawal of a failed message
// ("destroyed <peer> <uids>").
class RecordingScreen : public MainHistoryScreen {
public:
    RecordingScreen(MainWidget *parent, CallLog *log) : MainHistoryScreen(parent), _log(log) {}
    QString uploadAudioContent(const QByteArray &bytes, int seconds, bool attention,
                               const QString &, const QString &peerName) override {
        _log->add(QStringLiteral("upload.audio %1 %2 attention=%3 peer=%4")
                      .arg(QString::fromLatin1(bytes))
                      .arg(seconds)
                      .arg(int(attention))
                      .arg(peerName));
        return answer;
    }
    QString uploadImage(const QImage &image, const QString &replyTo,
                        const QString &peerName) override {
        _log->add(QStringLiteral("upload.image %1x%2 reply=%3 peer=%4")
                      .arg(image.width())
                      .arg(image.height())
                      .arg(replyTo, peerName));
        return answer;
    }
    QString uploadVideoPath(const QString &path, const QImage &thumb, bool attention,
                            const QString &, const QString &peerName) override {
        _log->add(QStringLiteral("upload.video %1 thumb=%2x%3 attention=%4 peer=%5")
                      .arg(QFileInfo(path).fileName())
                      .arg(thumb.width())
                      .arg(thumb.height())
                      .arg(int(attention))
                      .arg(peerName));
        return answer;
    }
    QString uploadDocumentPath(const QString &path, bool attention, const QString &replyTo,
                               const QString &peerName) override {
        _log->add(QStringLiteral("upload.document %1 attention=%2 reply=%3 peer=%4")
                      .arg(QFileInfo(path).fileName())
                      .arg(int(attention))
                      .arg(replyTo, peerName));
        return answer;
    }
    void msgRemoteDestroyReceived(const QString &peer, const QStringList &uids) override {
        _log->add(QStringLiteral("destroyed %1 %2").arg(peer, uids.join(',')));
    }
    QString answer = QStringLiteral("new1");

private:
    CallLog *_log;
};

class RecordingPages : public MainPlaceholderPages {
public:
    explicit RecordingPages(CallLog *log) : _log(log) {}
    MainHistory *createHistory(MainWidget *parent) override {
        return new RecordingScreen(parent, _log);
    }

private:
    CallLog *_log;
};

// The boxes the content puts on the window's layer: "layer <text>" and "replace <text>".
class BoxShell : public MainShell {
public:
    explicit BoxShell(CallLog *log) : _log(log) {}
    ~BoxShell() override { qDeleteAll(boxes); }
    void showLayer(LayeredWidget *box, bool, bool) override { keep("layer", box); }
    void replaceLayer(LayeredWidget *box) override { keep("replace", box); }
    QList<LayeredWidget *> boxes;

private:
    void keep(const char *how, LayeredWidget *box) {
        auto *confirm = qobject_cast<ConfirmBox *>(box);
        _log->add(QLatin1String(how) + QLatin1Char(' ') +
                  (confirm ? confirm->message().text().original() : QString()));
        boxes << box;
    }
    CallLog *_log;
};

// The connected account u1 (contact u2, group u1_1) with bundles, the history layer with test
// items, and the content in a holder.
struct World : TrafficTest::BundledSession {
    CallLog log;
    RecordingPages pages{&log};
    ScopedInstall<MainPages, &setMainPages> usePages{&pages};
    BoxShell shell{&log};
    ScopedInstall<MainShell, &setMainShell> useShell{&shell};
    FakeClientIdentity identity;
    ScopedClientIdentity useIdentity{&identity};
    HistoryWorld::TestFactory factory;
    HistoryWorld::RecordingServices services{&log};
    HistoryWorld::ScopedServices useServices{&services};
    HistoryWorld::ScopedFactory useFactory{&factory};
    std::unique_ptr<Histories> histories = std::make_unique<Histories>();
    std::unique_ptr<HistoryWorld::ScopedHistoryRegistry> useRegistry =
        std::make_unique<HistoryWorld::ScopedHistoryRegistry>(histories.get());
    QWidget holder;
    std::unique_ptr<RecordingMain> main;

    const bool securityBefore = cSecurityMode();

    World() {
        // Plain texts: the bundles here are lengths only, nothing encrypts with them.
        cSetSecurityMode(false);
        giveBundle(QStringLiteral("u2"));
        giveBundle(QStringLiteral("u1_1"));
        giveBundle(QStringLiteral("u1"));
        holder.resize(800, 600);
        main = std::make_unique<RecordingMain>(&holder, &log);
        TopicServer::shareInstance()->setOwner(QStringLiteral("u1"));
        log.clear();
    }
    ~World() {
        main.reset();
        TopicServer::shareInstance()->clear();
        histories.reset();
        useRegistry.reset();
        Xmpp::userSettings(Xmpp::userSettingsName()).sendRecvReadReceipts = true;
        cSetSecurityMode(securityBefore);
    }

    // A stored message of the chat, in its history as an item.
    Message *stored(const QString &uid, const QString &with, bool received = true,
                    Message::ChatMessageType type = Message::Text,
                    Message::MessageBurnType burn = Message::BurnNever, quint64 time = 1000) {
        RegistryTest::Spec s;
        s.uid = uid;
        s.with = with;
        s.src = received ? (with.contains('_') ? QStringLiteral("u2") : with) : "u1";
        s.received = received;
        s.type = type;
        s.time = time;
        Message *m = RegistryTest::store(s);
        m->setBurnType(burn);
        if (!received) m->setReadState(Message::Sent);
        App::history(with)->addNewMessage(m, NewMessageLast);
        return m;
    }

    RecordingScreen *screen() { return static_cast<RecordingScreen *>(main->historyWidget()); }
    // Opens the chat on the chat screen, where texts and cards may then be sent.
    void open(const QString &peer) {
        main->historyWidget()->showPeerHistory(peer, QString());
        log.clear();
    }
    // The text messages written, their bodies in order.
    QStringList bodies() const {
        QStringList out;
        for (const Xmpp::ChatMessage &m : written(false)) out << m.body();
        return out;
    }

    // The chat messages written, each parsed.
    QList<Xmpp::ChatMessage> written(bool control) const {
        QList<Xmpp::ChatMessage> out;
        for (const SentStanza &s : fx.messages()) {
            QDomDocument doc;
            doc.setContent(s.xml, true);
            Xmpp::ChatMessage m;
            m.parse(doc.documentElement());
            if (m.ctrlMsgType().isEmpty() != control) out << m;
        }
        return out;
    }
    // The read receipts written, each "to body".
    QStringList readReceipts() const {
        QStringList out;
        for (const Xmpp::ChatMessage &m : written(true)) {
            if (m.ctrlMsgType().contains(QLatin1String("read"))) out << m.to() + " " + m.body();
        }
        return out;
    }
};

// Reads a message stanza from standard input with the standard library's XML parser: its
// body and the reply properties, "|"-separated.
const QString kStanzaReader = QStringLiteral(
    "import sys, xml.etree.ElementTree as ET\n"
    "root = ET.fromstring(sys.stdin.read())\n"
    "props = {}\n"
    "for p in root.iter('{http://www.jivesoftware.com/xmlns/xmpp/properties}property'):\n"
    "    name = p.find('{http://www.jivesoftware.com/xmlns/xmpp/properties}name').text\n"
    "    value = p.find('{http://www.jivesoftware.com/xmlns/xmpp/properties}value').text\n"
    "    props[name] = value or ''\n"
    "body = root.find('{jabber:client}body')\n"
    "if body is None: body = root.find('body')\n"
    "print('|'.join([body.text or ''] + [props.get('message.prop.' + k, '') for k in\n"
    "      ('ref_uid', 'ref_src', 'ref_original_msg_type')]))\n");

// The server's answer to a friend's key-bundle query: a whole public bundle.
wire::FriendE2EKeyBundleQueryResponse friendBundle() {
    wire::FriendE2EKeyBundleQueryResponse r;
    r.mutable_result()->set_return_code(0);
    auto *b = r.mutable_keybundle();
    b->mutable_identitykey()->set_publickey(std::string(64, 'i'));
    b->mutable_signedkey()->set_publickey(std::string(64, 's'));
    for (int i = 0; i < SMKeysBundle::kOnetimeKeyCount; ++i)
        b->add_onetimeprekeys()->set_publickey(std::string(64, 'o'));
    return r;
}

// Writes a PNG of that size; its path.
QString writePng(const QString &path, int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image.save(path, "PNG") ? path : QString();
}

QString readState(const QString &uid) {
    Message *m = Xmpp::messageData()->message(uid);
    return m ? QString::number(int(m->readState())) : QStringLiteral("none");
}

} // namespace

class MainSendTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> env;

private slots:
    void initTestCase() { env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { env.reset(); }

    // What a reply quotes: a file message its body JSON, a share and a text their text, each
    // named by its wire uid (also one kept under its chat's key); an unknown uid quotes
    // nothing. The mention list is set only when there is one.
    void sendText_data() {
        QTest::addColumn<int>("quotedType");
        QTest::addColumn<QString>("replyTo");
        QTest::addColumn<QStringList>("atNames");
        QTest::addColumn<bool>("quotes");
        QTest::addColumn<QString>("wire");
        QTest::newRow("reply to an image") << int(Message::Image) << "q1" << QStringList() << true
                                           << "hello there|q1|u2@im.test|image";
        QTest::newRow("reply to a share") << int(Message::Share) << "q1" << QStringList() << true
                                          << "hello there|q1|u2@im.test|webpage";
        QTest::newRow("reply to a text, mentions")
            << int(Message::Text) << "q1" << QStringList{"u2", "u3"} << true
            << "hello there|q1|u2@im.test|text";
        QTest::newRow("reply to a text kept under its chat's key")
            << int(Message::Text) << Message::chatKey("q1", "u2") << QStringList() << true
            << "hello there|q1|u2@im.test|text";
        QTest::newRow("unknown reply uid")
            << int(Message::Text) << "zz" << QStringList() << false << "hello there|||";
    }
    void sendText() {
        QFETCH(int, quotedType);
        QFETCH(QString, replyTo);
        QFETCH(QStringList, atNames);
        QFETCH(bool, quotes);
        QFETCH(QString, wire);
        World w;
        LogCapture capture;
        // Kept under its chat's key where the reply names one (another chat holds the uid).
        const QString key = replyTo.contains(Message::kChatKeyMark) ? replyTo : QString("q1");
        Message *quoted = w.stored(key, "u2", true, Message::ChatMessageType(quotedType));
        quoted->setContent(QStringLiteral("quoted words"));
        Xmpp::Attachment attachment;
        attachment.setSourceKey(QStringLiteral("srckey"));
        attachment.setEncryptHead(QStringLiteral("HEAD"));
        quoted->setAttachment(attachment);

        const QString uid = w.main->sendTextMessage("u2", "hello there", replyTo, atNames, false);
        QVERIFY(!uid.isEmpty());
        Message *sent = Xmpp::messageData()->message(uid);
        QVERIFY(sent);
        QCOMPARE(sent->content(), QString("hello there"));
        QCOMPARE(sent->getReplyState(), quotes);
        QCOMPARE(sent->atNames(), atNames);
        const Xmpp::Attachment a = sent->attachment();
        if (quotes) {
            const bool file = quotedType == Message::Image;
            QCOMPARE(a.getReplyMsgBody(), file ? attachment.dumpToBody() : QString("quoted words"));
            QCOMPARE(int(a.replyMsgType()), quotedType);
            QCOMPARE(a.getReplyMsgSrc(), QString("u2@im.test"));
            QCOMPARE(a.getReplyMsgUid(), QString("q1"));
            QCOMPARE(a.replyMsgEncryptHead(), QString("HEAD"));
        } else {
            QVERIFY(a.getReplyMsgUid().isEmpty());
        }
        // Stored in the chat, shown, and on its way.
        QCOMPARE(RegistryTest::history("u2").first(), uid);
        QVERIFY(App::histItemById("u2", uid));
        const QList<Xmpp::ChatMessage> chats = w.written(false);
        QCOMPARE(chats.size(), 1);
        QCOMPARE(chats.first().to().section('@', 0, 0), QString("u2"));
        // The stanza as another XMPP program reads it, and a debug log without the text.
        const PythonResult read = runPython(kStanzaReader, {}, w.fx.messages().last().xml.toUtf8());
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(QString::fromUtf8(read.output).trimmed(), wire);
        QVERIFY(!capture.contains("hello there"));
    }

    void sendTextRefused_data() {
        QTest::addColumn<QString>("peer");
        QTest::newRow("empty peer") << "";
        QTest::newRow("no such kind of peer") << "not a peer";
    }
    void sendTextRefused() {
        QFETCH(QString, peer);
        World w;
        QCOMPARE(w.main->sendTextMessage(peer, "hi", QString(), {}, false), QString());
        QVERIFY(w.fx.messages().isEmpty());
    }

    // A text that begins with a topic records it in front of the account's topics.
    void sendTextTopic_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("topic");
        QTest::newRow("word and space") << "#plan for today"
                                        << "plan";
        QTest::newRow("no space after") << "#plan"
                                        << "";
        QTest::newRow("100 characters") << "#" + QString(100, 'a') + " x" << QString(100, 'a');
        QTest::newRow("101 characters") << "#" + QString(101, 'a') + " x"
                                        << "";
    }
    void sendTextTopic() {
        QFETCH(QString, text);
        QFETCH(QString, topic);
        World w;
        (void)TopicServer::shareInstance()->addTopic(QStringLiteral("older"), true);
        QVERIFY(!w.main->sendTextMessage("u2", text, QString(), {}, false).isEmpty());
        const QStringList ordered = TopicServer::shareInstance()->orderedTopics();
        const QString front = TopicServer::shareInstance()->topic(ordered.first())->subject();
        QCOMPARE(front, topic.isEmpty() ? QString("older") : topic);
    }

    // The ids of a report stay on their way until their result: a second report sends only
    // new ones; a failure releases them to be reported again; burn-after-reading and voice
    // messages are settled at once (inside the call, which takes the same lock) and the
    // voice clip is receipted only when it is played.
    void readReports() {
        World w;
        w.stored("t1", "u2", true, Message::Text, Message::BurnNever, 1000);
        w.stored("b1", "u2", true, Message::Text, Message::BurnShould, 1001);
        w.stored("a1", "u2", true, Message::Audio, Message::BurnNever, 1002);
        w.main->sendReadRequest("u2", 1001);
        QCOMPARE(w.readReceipts(), QStringList{"u2@im.test t1"});
        QCOMPARE(w.main->pendingReadRequests("u2"), QStringList{"t1"});
        QCOMPARE(readState("b1"), QString::number(Message::Read));

        w.stored("t2", "u2", true, Message::Text, Message::BurnNever, 1003);
        w.main->sendReadRequest("u2", 0);
        QCOMPARE(w.readReceipts(), (QStringList{"u2@im.test t1", "u2@im.test t2"}));
        QCOMPARE(w.main->pendingReadRequests("u2"), (QStringList{"t1", "t2"}));
        QCOMPARE(readState("a1"), QString::number(Message::Read));
        const int before = w.readReceipts().size();
        w.main->sendReadRequest("u2", 0);
        QCOMPARE(w.readReceipts().size(), before);

        // Every try runs out: released, still unread, reported again.
        w.fx.tick(61);
        QCOMPARE(w.main->pendingReadRequests("u2"), QStringList());
        QCOMPARE(readState("t1"), QString::number(Message::Unread));
        const int sentBefore = w.readReceipts().size();
        w.main->sendReadRequest("u2", 0);
        QVERIFY(w.readReceipts().size() > sentBefore);
        QCOMPARE(w.main->pendingReadRequests("u2"), (QStringList{"t1", "t2"}));

        // The voice clip, played: its own receipt.
        AudioData *clip = App::audio(QStringLiteral("a1"));
        App::regAudioItem(clip, App::histItemById("u2", "a1"));
        w.main->audioMarkRead(clip);
        QVERIFY(w.readReceipts().contains("u2@im.test a1"));
        App::unregAudioItem(clip, App::histItemById("u2", "a1"));
    }

    // Played media: an outgoing item and one already played are left alone.
    void mediaMarkRead_data() {
        QTest::addColumn<bool>("received");
        QTest::addColumn<bool>("played");
        QTest::addColumn<bool>("receipted");
        QTest::newRow("received, unplayed") << true << false << true;
        QTest::newRow("received, played") << true << true << false;
        QTest::newRow("outgoing") << false << false << false;
    }
    void mediaMarkRead() {
        QFETCH(bool, received);
        QFETCH(bool, played);
        QFETCH(bool, receipted);
        World w;
        Message *m = w.stored("v1", "u2", received, Message::Video);
        m->setMediaIsRead(played);
        w.main->mediaMarkRead({{App::histItemById("u2", "v1"), true}});
        QCOMPARE(w.readReceipts().contains("u2@im.test v1"), receipted);
        QCOMPARE(readState("v1"), QString::number(receipted  ? Message::Read
                                                  : received ? Message::Unread
                                                             : Message::Sent));
    }

    // Receipts: an unknown uid (or another chat's) logs one line and changes nothing; a
    // receipt makes the message Success; the read state moves only forward, and a read
    // receipt also marks the media read with a second repaint.
    void receipts_data() {
        QTest::addColumn<QString>("signalPeer");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("startRead");
        QTest::addColumn<QString>("readAfter");
        QTest::addColumn<int>("repaints");
        QTest::addColumn<bool>("logged");
        QTest::newRow("unknown uid") << "u2"
                                     << "zz" << int(Message::peerRead) << int(Message::Sent)
                                     << QString::number(Message::Sent) << 0 << true;
        QTest::newRow("another chat's message")
            << "u3"
            << "s1" << int(Message::peerRead) << int(Message::Sent)
            << QString::number(Message::Sent) << 0 << true;
        QTest::newRow("received") << "u2"
                                  << "s1" << int(Message::peerReceived) << int(Message::Sent)
                                  << QString::number(Message::peerReceived) << 1 << false;
        QTest::newRow("read") << "u2"
                              << "s1" << int(Message::peerRead) << int(Message::Sent)
                              << QString::number(Message::peerRead) << 2 << false;
        QTest::newRow("read after read, refused move")
            << "u2"
            << "s1" << int(Message::peerReceived) << int(Message::peerRead)
            << QString::number(Message::peerRead) << 0 << false;
        QTest::newRow("late read receipt still marks the media")
            << "u2"
            << "s1" << int(Message::peerRead) << int(Message::groupAllRead)
            << QString::number(Message::groupAllRead) << 1 << false;
    }
    void receipts() {
        QFETCH(QString, signalPeer);
        QFETCH(QString, uid);
        QFETCH(int, status);
        QFETCH(int, startRead);
        QFETCH(QString, readAfter);
        QFETCH(int, repaints);
        QFETCH(bool, logged);
        World w;
        Message *m = w.stored("s1", "u2", false);
        m->setReadState(Message::ReadStatus(startRead));
        m->setState(Message::Inprogress);
        w.log.clear();
        LogCapture capture;
        w.main->msgReceiptReceived(signalPeer, uid, Message::ReadStatus(status));
        QCOMPARE(readState("s1"), readAfter);
        QCOMPARE(m->state(), logged ? Message::Inprogress : Message::Success);
        QCOMPARE(w.log.calls().filter("msgUpdated u2 s1").size(), repaints);
        QCOMPARE(m->mediaIsRead(), !logged && status == Message::peerRead);
        QCOMPARE(capture.contains("no valid message " + uid), logged);
        if (logged) {
            const QString line = capture.lines().filter("no valid message").first();
            QCOMPARE(line.section(QLatin1String("] "), 1).left(1), QString("W"));
            QCOMPARE(capture.lines().size(), 1);
        }
    }

    // Burns and deletes by order: only the chat's known messages go (items of messages, not
    // service items); only unknown ids remove nothing from the store.
    void deletes_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QStringList>("uids");
        QTest::addColumn<QStringList>("historyAfter");
        QTest::addColumn<bool>("itemsGone");
        QTest::newRow("only unknown")
            << "u2" << QStringList{"x1", "x2"} << QStringList{"m2", "m1"} << false;
        QTest::newRow("another chat's uid")
            << "u3" << QStringList{"m1"} << QStringList{"m2", "m1"} << false;
        QTest::newRow("known and unknown")
            << "u2" << QStringList{"x1", "m1"} << QStringList{"m2"} << true;
    }
    void deletes() {
        QFETCH(QString, peer);
        QFETCH(QStringList, uids);
        QFETCH(QStringList, historyAfter);
        QFETCH(bool, itemsGone);
        World w;
        w.stored("m1", "u2", true, Message::Text, Message::BurnNever, 1000);
        w.stored("m2", "u2", true, Message::Text, Message::BurnNever, 2000);
        w.log.clear();
        w.main->deletePeerMsgByUids(peer, uids);
        QCOMPARE(RegistryTest::history("u2"), historyAfter);
        QCOMPARE(App::histItemById("u2", "m1") == nullptr, itemsGone);
        QVERIFY(App::histItemById("u2", "m2"));
    }

    // A tips item of a known message stays; the message leaves the store.
    void deleteKeepsServiceItems() {
        World w;
        Message *tip = w.stored("tp", "u2");
        tip->setType(Message::Tips);
        w.main->deletePeerMsgByUids("u2", {"tp"});
        QVERIFY(RegistryTest::history("u2").isEmpty());
    }

    // The session's receipt and order signals reach the reactions; a burn receipt burns only
    // what burns after reading.
    void sessionSignals() {
        World w;
        Message *sent = w.stored("s1", "u2", false, Message::Text, Message::BurnShould, 1000);
        w.stored("r1", "u2", true, Message::Text, Message::BurnShould, 2000);
        w.stored("plain", "u2", true, Message::Text, Message::BurnNever, 3000);
        emit w.m().readReceiptReceived("u2", "s1");
        QCOMPARE(sent->readState(), Message::peerRead);
        emit w.m().burnReceiptReceived("u2", {"r1", "plain"});
        QCOMPARE(RegistryTest::history("u2"), (QStringList{"plain", "s1"}));
        emit w.m().groupAllBurntReceiptReceived("u2", "plain");
        emit w.m().groupAllBurntReceiptReceived("u2", "s1");
        QCOMPARE(RegistryTest::history("u2"), QStringList{"plain"});
    }

    // A copy the store put aside leaves the views: the item of its key from its sender goes,
    // one of that key from another sender (the earlier message that takes the key) stays.
    void copyPutAside() {
        World w;
        w.stored("x1", "u1_1"); // from u2
        emit w.m().copyPutAside("u1_1", "x1", "u3");
        QVERIFY(App::histItemById("u1_1", "x1"));
        emit w.m().copyPutAside("u1_1", "x1", "u2");
        QVERIFY(!App::histItemById("u1_1", "x1"));
    }

    // A tip an earlier version kept under a message's uid, in Cleo's chat (u2, its newest and
    // the only entry shown there) or in the group, is moved aside in the store as the message
    // of the uid arrives for the group: the views then show what a fresh start shows. The tip
    // stands under its new key in its place, nothing of its old key is left in its chat, the
    // chats' last messages and their next older pages start from their own entries, and the
    // message of the uid has an item of its own. The notice of the move is queued to the
    // views: the message may reach them first, and the end is the same.
    void tipMovedAside_data() {
        QTest::addColumn<QString>("tipChat");
        QTest::addColumn<bool>("noticeFirst");
        QTest::newRow("in Cleo's chat") << "u2" << true;
        QTest::newRow("in the group") << "u1_1" << true;
        QTest::newRow("in Cleo's chat, the message first") << "u2" << false;
        QTest::newRow("in the group, the message first") << "u1_1" << false;
    }
    void tipMovedAside() {
        QFETCH(QString, tipChat);
        QFETCH(bool, noticeFirst);
        World w;
        const auto spec = [](const QString &uid, const QString &with, quint64 time) {
            RegistryTest::Spec s;
            s.uid = uid;
            s.with = with;
            s.time = time;
            s.seqNo = int(time / 10);
            return s;
        };
        RegistryTest::store(spec("c1", "u2", 100)); // in the store only, as before a page
        w.stored("old", "u1_1", true, Message::Text, Message::BurnNever, 110);
        RegistryTest::Spec oldTip = RegistryTest::oldTip("b1", tipChat, 200);
        oldTip.seqNo = 20;
        App::history(tipChat)->addNewMessage(RegistryTest::store(oldTip), NewMessageLast);
        w.stored("new", "u1_1", true, Message::Text, Message::BurnNever, 900);

        QList<QStringList> moved;
        QObject::connect(&w.m(), &Xmpp::XmppManager::tipMovedAside, &w.holder,
                         [&](const QString &chat, const QString &from, const QString &to) {
                             moved.append({chat, from, to});
                         });
        QStringList held;
        Xmpp::Messages::TipMovedListener before;
        if (!noticeFirst) {
            before = Xmpp::messageData()->setTipMovedListener(
                [&](const QString &chat, const QString &from, const QString &to) {
                    held = QStringList{chat, from, to};
                });
        }
        bool copy = true;
        QVERIFY(!Xmpp::messageData()->heldFor("u1_1", "b1", "u2", 95, &copy));
        if (!noticeFirst) Xmpp::messageData()->setTipMovedListener(before);
        QCOMPARE(moved.size() + held.size() / 3, 1);
        // Then the message of the uid, as the road shows it, and the notice held back.
        Message *message = RegistryTest::store(spec("b1", "u1_1", 950));
        App::history("u1_1")->addNewMessage(message, NewMessageUnread);
        if (!noticeFirst) emit w.m().tipMovedAside(held.at(0), held.at(1), held.at(2));
        QCOMPARE(moved.size(), 1);
        const QString kept = moved.at(0).at(2);
        QCOMPARE(moved.at(0), (QStringList{tipChat, "b1", kept}));
        QCOMPARE(Xmpp::messageData()->message(kept)->type(), Message::Tips);

        HistoryItem *ofUid = App::histItemById("u1_1", "b1");
        QVERIFY(ofUid && ofUid->block());
        QCOMPARE(ofUid->message(), message);
        QVERIFY(!App::histItemById("u2", "b1"));
        HistoryItem *ofTip = App::histItemById(tipChat, kept);
        QVERIFY(ofTip && ofTip->block());
        QCOMPARE(ofTip->history(), App::history(tipChat));
        QCOMPARE(App::history("u1_1")->getLastMsg(), ofUid);
        QCOMPARE(App::history("u2")->getLastMsg(), tipChat == "u2" ? ofTip : nullptr);
        const QStringList order =
            tipChat == "u2" ? QStringList{kept} : QStringList{"old", kept, "new", "b1"};
        QStringList shown;
        for (HistoryBlock *block : App::history(tipChat)->blockss())
            for (HistoryItem *item : qAsConst(block->items))
                if (item->type() != HistoryItemDate) shown << item->uuid();
        QCOMPARE(shown, order);
        // The next older page of Cleo's chat is hers: from the tip (its oldest entry shown),
        // never from the uid the group's message holds now.
        if (tipChat == "u2") {
            const auto page =
                HistoryPageLoader::request(HistoryPageLoader::Page::Older, App::history("u2"));
            QCOMPARE(page.start, kept);
            QCOMPARE(QStringList(
                         Xmpp::messageData()->loadMessages("u2", page.start, 0, 50, true).toList()),
                     (QStringList{kept, "c1"}));
        }
    }

    // The upload result deletes only a plain file name inside the logs folder.
    void logsSent_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("archiveGone");
        QTest::addColumn<bool>("outsideGone");
        QTest::newRow("uploaded") << 0 << "logs.zip" << true << false;
        QTest::newRow("failed") << 3 << "logs.zip" << false << false;
        QTest::newRow("path out of the folder") << 0 << "../outside.zip" << false << false;
        QTest::newRow("absolute path") << 0 << "/outside.zip" << false << false;
    }
    void logsSent() {
        QFETCH(int, result);
        QFETCH(QString, name);
        QFETCH(bool, archiveGone);
        QFETCH(bool, outsideGone);
        World w;
        const QString logs = cWorkingDir() + "DebugLogs/";
        QDir().mkpath(logs);
        for (const QString &path : QStringList{logs + "logs.zip", cWorkingDir() + "outside.zip"}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        w.main->onLogsSent(CloudFileResult(result), QString(), {"c1", name}, "fid");
        QCOMPARE(!QFile::exists(logs + "logs.zip"), archiveGone);
        QCOMPARE(!QFile::exists(cWorkingDir() + "outside.zip"), outsideGone);
    }

    // The uploaded archive is reported with the store's download address of its key.
    void logsReported() {
        World w;
        AppServerStandIn app;
        QVERIFY(app.start());
        app.setRow("/app/log/collect_result", 200, "{}");
        OrvoNetWork::setExtraCaCertificates({app.caCertificate()});
        Xmpp::server().appSrvHost = QStringLiteral("127.0.0.1");
        Xmpp::server().appSrvPort = app.port();
        cloudFile::initByVendor(QStringLiteral("qiniu"))
            ->setParams({{cloudFile::CloudFileTransmitterFactory::ParamsKeyQNDownloadUrlPrefix,
                          QVariant("https://store.test/logs/")}});
        w.main->onLogsSent(CloudFileSucceed, QString(), {"c7", "logs.zip"}, "fid&9");
        QTRY_COMPARE(app.requestsTo("/app/log/collect_result").size(), 1);
        const QUrlQuery query(
            QString::fromLatin1(app.requestsTo("/app/log/collect_result").first().query()));
        QCOMPARE(query.queryItemValue("collect_id"), QString("c7"));
        QCOMPARE(query.queryItemValue("logurl", QUrl::FullyDecoded),
                 QString("https://store.test/logs/fid%269"));
        Xmpp::server().appSrvHost.clear();
        Xmpp::server().appSrvPort = 0;
    }

    // A sent message queued for a cloud category is filed a second later; others are not.
    void categoryFiling_data() {
        QTest::addColumn<bool>("queued");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("files");
        QTest::newRow("queued, sent") << true << 0 << true;
        QTest::newRow("not queued") << false << 0 << false;
        QTest::newRow("queued, failed") << true << 2 << false;
    }
    void categoryFiling() {
        QFETCH(bool, queued);
        QFETCH(int, result);
        QFETCH(bool, files);
        World w;
        Message *m = w.stored("s1", "u2", false);
        m->setState(Message::Inprogress);
        m->setSeqNo(7);
        if (queued) App::pushUidToStoreOrvoCloud("s1", 5);
        w.main->chatMessageSent(Xmpp::XmppResult(result), "s1");
        QCOMPARE(w.main->categoryFilingPending(), files);
        QCOMPARE(m->state(), result ? Message::Error : Message::Success);
        if (files) {
            const int iqs = w.fx.iqs().size();
            QTRY_VERIFY(!w.main->categoryFilingPending());
            QCOMPARE(w.fx.iqs().size(), iqs + 1);
        }
        QCOMPARE(App::cateogryOfUidToStoreOrvoCloud("s1", true), qint64(-1));
    }

    void notifyLine_data() {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QString>("line");
        QTest::newRow("user") << "u2"
                              << "Ann sent a chat message";
        QTest::newRow("group") << "u1_1"
                               << "Ann sent a group chat message";
        QTest::newRow("channel") << "c_news"
                                 << "";
    }
    void notifyLine() {
        QFETCH(QString, chat);
        QFETCH(QString, line);
        QCOMPARE(MainWidget::newMessageNotifyLine(chat, "Ann"), line);
    }

    // The text sent to burn after reading, delivered, reflected, read by the peer, then burnt
    // by the peer's receipt.
    void sentReadBurnt() {
        World w;
        LogCapture capture;
        const bool burnMode = cBurnMode();
        cSetBurnMode(true);
        const QString uid = w.main->sendTextMessage("u2", "secret words", QString(), {}, false);
        cSetBurnMode(burnMode);
        const SentStanza stanza = w.fx.messages().last();
        w.fx.manager->messageManager()->taskDone(stanza.id, Xmpp::XmppResultSuccess, true);
        Message *m = Xmpp::messageData()->message(uid);
        QCOMPARE(m->state(), Message::Success);
        QCOMPARE(m->readState(), Message::Sent);
        emit w.m().recvReceiptReceived("u2", uid);
        emit w.m().readReceiptReceived("u2", uid);
        QCOMPARE(m->readState(), Message::peerRead);
        emit w.m().burnReceiptReceived("u2", {uid});
        QVERIFY(!App::histItemById("u2", uid));
        QVERIFY(!RegistryTest::history("u2").contains(uid));
        QVERIFY(!capture.contains("secret words"));
    }

    // What every message gets on its way: no end-to-end encryption towards the
    // customer-service account, a channel or a bot; the attention marks with the own bare JID;
    // the pinned-seen flag; then the stanza.
    void sendMessageMarks_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("attention");
        QTest::addColumn<bool>("security"); // end-to-end encryption is kept
        QTest::newRow("contact") << "u2" << false << true;
        QTest::newRow("contact, attention") << "u2" << true << true;
        QTest::newRow("group") << "u1_1" << false << true;
        QTest::newRow("customer service") << "u9" << false << false;
        QTest::newRow("channel") << "news" << false << false;
        QTest::newRow("bot") << "bot_weather" << true << false;
    }
    void sendMessageMarks() {
        QFETCH(QString, peer);
        QFETCH(bool, attention);
        QFETCH(bool, security);
        World w;
        Xmpp::setCustomerServer(QStringLiteral("u9"));
        Xmpp::User cs(QStringLiteral("u9"));
        Xmpp::peerData()->addUser(&cs, false);
        Xmpp::Channel channel(QStringLiteral("news"));
        Xmpp::peerData()->addChannel(&channel, false);
        Xmpp::Bot bot(QStringLiteral("bot_weather"));
        Xmpp::peerData()->addBot(&bot, false);
        RegistryTest::Spec spec;
        spec.uid = QStringLiteral("s1");
        spec.with = peer;
        spec.src = QStringLiteral("u1");
        spec.received = false;
        Message *m = RegistryTest::make(spec);
        Xmpp::messageData()->addMessage(peer, m); // the registry owns it
        m->setState(Message::Inprogress);
        // The bundles here are lengths only: an encrypted message to a contact or a group
        // could not be built, so only the three kinds that drop encryption start with it.
        m->setSecurity(!security);
        w.main->sendMessage(App::history(peer), m, attention);
        QCOMPARE(m->security(), false);
        QCOMPARE(m->attention(), attention);
        QCOMPARE(m->attentioner(), attention ? QString("u1@im.test") : QString());
        QVERIFY(m->topIsRead());
        QCOMPARE(w.written(false).size(), 1);
        Xmpp::setCustomerServer(QString());
    }

    // Without the peer's bundle the messages wait on the chat screen and one query goes out;
    // the answer sends them in order, or fails them all; a stanza that could not be written
    // is failed at once.
    void waitForBundle_data() {
        QTest::addColumn<QString>("answer"); // "bundle", "error" or "unwritable"
        QTest::addColumn<int>("state");
        QTest::newRow("bundle arrives") << "bundle" << int(Message::Inprogress);
        QTest::newRow("query fails") << "error" << int(Message::Error);
        QTest::newRow("stanza not written") << "unwritable" << int(Message::Error);
    }
    void waitForBundle() {
        QFETCH(QString, answer);
        QFETCH(int, state);
        World w;
        LogCapture capture;
        if (answer == QLatin1String("unwritable")) {
            w.giveBundle(QStringLiteral("u3"));
            w.fx.writable = false;
        }
        w.open(QStringLiteral("u3"));
        const QString first = w.main->sendTextMessage("u3", "one", QString(), {}, false);
        const QString second = w.main->sendTextMessage("u3", "two", QString(), {}, true);
        QList<SentStanza> queries;
        for (const SentStanza &iq : w.fx.iqs())
            if (iq.element == QLatin1String("friendkeysbundlequery")) queries << iq;
        if (answer == QLatin1String("bundle")) {
            QCOMPARE(queries.size(), 1);
            QCOMPARE(w.bodies(), QStringList());
            QVERIFY(w.fx.answerResult(queries.first(), friendBundle()));
            QCOMPARE(w.bodies(), QStringList({"one", "two"}));
            QVERIFY(Xmpp::messageData()->message(second)->attention());
        } else if (answer == QLatin1String("error")) {
            QCOMPARE(queries.size(), 1);
            // Every try of the bounded query is refused.
            QSignalSpy outcome(w.fx.manager.get(), &Xmpp::XmppManager::peerBundleKeyQueried);
            for (int round = 0; round < 10 && outcome.isEmpty(); ++round)
                QVERIFY(w.fx.answerError(w.fx.iqs().last()));
            QCOMPARE(outcome.size(), 1);
            QCOMPARE(w.bodies(), QStringList());
        } else {
            QCOMPARE(queries.size(), 0);
        }
        for (const QString &uid : {first, second})
            QCOMPARE(int(Xmpp::messageData()->message(uid)->state()), state);
        QVERIFY(!capture.contains("one") && !capture.contains("two"));
    }

    // A delivery result moves the message on: sent, or failed unless it was sent already; a
    // read state that has moved on stays; an unknown uid is only logged.
    void chatMessageSentStates_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("readBefore");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("readAfter");
        const int sent = Message::Sent, read = Message::peerRead, unread = Message::Unread;
        QTest::newRow("in progress, sent")
            << int(Message::Inprogress) << unread << 0 << int(Message::Success) << sent;
        QTest::newRow("read by the peer already")
            << int(Message::Inprogress) << read << 0 << int(Message::Success) << read;
        QTest::newRow("failed, then sent")
            << int(Message::Error) << unread << 0 << int(Message::Success) << sent;
        QTest::newRow("in progress, failed")
            << int(Message::Inprogress) << unread << 1 << int(Message::Error) << unread;
        QTest::newRow("time-out after success")
            << int(Message::Success) << sent << 2 << int(Message::Success) << sent;
    }
    void chatMessageSentStates() {
        QFETCH(int, before);
        QFETCH(int, readBefore);
        QFETCH(int, result);
        QFETCH(int, after);
        QFETCH(int, readAfter);
        World w;
        Message *m = w.stored("s1", "u2", false);
        m->setState(Message::MessageStatus(before));
        m->setReadState(Message::ReadStatus(readBefore));
        w.main->chatMessageSent(Xmpp::XmppResult(result), "s1");
        QCOMPARE(int(m->state()), after);
        QCOMPARE(int(m->readState()), readAfter);
        LogCapture capture;
        w.main->chatMessageSent(Xmpp::XmppResultSuccess, "nobody");
        QVERIFY(capture.contains("message nobody not exist"));
    }

    // Composed text: up to 4096 characters one message, longer ones cut on the best boundary
    // of the second half; a topic tag alone trimmed with one space; then the forwards. Nothing
    // into a chat that is not open or a voice-only group.
    void composedText_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("bodies");
        const QString a4096(4096, 'a');
        QTest::newRow("4096 characters") << "u2" << a4096 << QStringList{a4096};
        QTest::newRow("4097 characters")
            << "u2" << QString(4097, 'a') << QStringList{a4096, QStringLiteral("a")};
        const QString words = QString(3000, 'w') + QStringLiteral(" end. ") + QString(500, 'x') +
                              QStringLiteral("\n\n") + QString(1000, 'y');
        QTest::newRow("paragraph break wins")
            << "u2" << words
            << QStringList{QString(3000, 'w') + " end. " + QString(500, 'x'), QString(1000, 'y')};
        QTest::newRow("9000 characters: three")
            << "u2" << QString(9000, 'b')
            << QStringList{QString(4096, 'b'), QString(4096, 'b'), QString(808, 'b')};
        QTest::newRow("topic tag alone") << "u2"
                                         << "  #plan \t" << QStringList{"#plan "};
        QTest::newRow("not the open chat") << "u1_1"
                                           << "hi" << QStringList();
    }
    void composedText() {
        QFETCH(QString, peer);
        QFETCH(QString, text);
        QFETCH(QStringList, bodies);
        World w;
        // Outside security mode only the customer-service chat may be written to.
        Xmpp::setCustomerServer(QStringLiteral("u2"));
        w.open(QStringLiteral("u2"));
        FakeHistoryListContent forwards(&w.log);
        ScopedHistoryListContent useForwards(&forwards);
        const bool sent =
            w.main->sendTextMessage(App::history(peer), text, QString(), {"u3"}, true);
        QCOMPARE(sent, !bodies.isEmpty());
        QCOMPARE(w.bodies(), bodies);
        QCOMPARE(w.log.calls("finishForwarding"),
                 bodies.isEmpty() ? QStringList() : QStringList{"finishForwarding u2 0 1"});
        Xmpp::setCustomerServer(QString());
    }

    void composedTextVoiceOnlyGroup() {
        World w;
        cSetSecurityMode(true);
        Xmpp::peerData()->peer("u1_1")->asGroup()->setVoiceState(true);
        w.open(QStringLiteral("u1_1"));
        QVERIFY(!w.main->sendTextMessage(App::history("u1_1"), "hi", QString(), {}, false));
        QCOMPARE(w.bodies(), QStringList());
    }

    // The card of each kind of peer, as Python's json.dumps writes it compact and sorted;
    // a bot that is not public gives no card.
    void card_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("json");
        QTest::newRow("user") << "u3"
                              << "{'card_type':'single','name':'u3','nickname':'Carol',"
                                 "'orvoid':'o3','photo_thumb_url':''}";
        QTest::newRow("group") << "u1_1"
                               << "{'card_type':'group','name':'u1_1','nickname':'Team',"
                                  "'orvoid':'','photo_thumb_url':''}";
        QTest::newRow("channel") << "news"
                                 << "{'card_type':'channel','name':'news','nickname':'',"
                                    "'orvoid':'ch-o','photo_thumb_url':''}";
        QTest::newRow("bot") << "bot_weather"
                             << "{'card_type':'bot','name':'bot_weather','nickname':'Weather',"
                                "'orvoid':'b-o','photo_thumb_url':'pic'}";
        QTest::newRow("bot, not public") << "bot_secret"
                                         << "";
    }
    void card() {
        QFETCH(QString, peer);
        QFETCH(QString, json);
        World w;
        LogCapture capture;
        Xmpp::User *carol = Xmpp::peerData()->user("u3");
        carol->setNickname(QStringLiteral("Carol"));
        carol->setOrvoId(QStringLiteral("o3"));
        Xmpp::peerData()->peer("u1_1")->asGroup()->setNickname(QStringLiteral("Team"));
        Xmpp::Channel channel(QStringLiteral("news"));
        channel.setOrvoId(QStringLiteral("ch-o"));
        Xmpp::peerData()->addChannel(&channel, false);
        Xmpp::Bot bot(QStringLiteral("bot_weather"));
        bot.setOrvoId(QStringLiteral("b-o"));
        bot.setNickname(QStringLiteral("Weather"));
        bot.setTitleImgKey(QStringLiteral("pic"));
        Xmpp::peerData()->addBot(&bot, false);
        Xmpp::Bot secret(QStringLiteral("bot_secret"));
        secret.setIsPublic(false);
        Xmpp::peerData()->addBot(&secret, false);
        Xmpp::setCustomerServer(QStringLiteral("u2"));
        w.open(QStringLiteral("u2"));
        const bool sent =
            w.main->sendCardMessage(App::history("u2"), Xmpp::peerData()->peer(peer), false);
        QCOMPARE(sent, !json.isEmpty());
        Xmpp::setCustomerServer(QString());
        if (json.isEmpty()) {
            QVERIFY(capture.contains("cant send card. bot is not public."));
            QCOMPARE(w.fx.messages().size(), 0);
            return;
        }
        // A card travels as a control message whose body is the card.
        QCOMPARE(w.fx.messages().size(), 1);
        const PythonResult python =
            runPython("import json, sys, xml.etree.ElementTree as ET\n"
                      "root = ET.fromstring(sys.stdin.read())\n"
                      "body = root.find('{jabber:client}body')\n"
                      "if body is None: body = root.find('body')\n"
                      "expected = json.dumps(json.loads(sys.argv[1]), separators=(',', ':'),\n"
                      "                      sort_keys=True, ensure_ascii=False)\n"
                      "print('same' if body.text == expected else body.text + ' != ' + expected)\n",
                      {j(json.toUtf8().constData())}, w.fx.messages().last().xml.toUtf8());
        QVERIFY2(python.ok, qPrintable(python.error));
        QCOMPARE(QString::fromUtf8(python.output).trimmed(), QString("same"));
        QVERIFY(!capture.contains("Carol") && !capture.contains("Weather"));
    }

    // The resend table: each kind's new message, into the failed message's own chat, and the
    // failed one withdrawn (destroyed remotely and locally) only once a new one went out.
    void resend_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("messages"); // chat and control messages written besides
        QTest::addColumn<bool>("withdrawn");
        const QStringList none;
        const QString upload = QStringLiteral("upload.");
        QTest::newRow("text") << int(Message::Text) << "" << none << 1 << true;
        QTest::newRow("text into a chat not open")
            << int(Message::Text) << "closed" << none << 0 << false;
        QTest::newRow("text not failed") << int(Message::Text) << "sent" << none << 0 << false;
        QTest::newRow("card") << int(Message::Card) << "" << none << 1 << true;
        QTest::newRow("card of an unknown peer")
            << int(Message::Card) << "unknown" << none << 0 << false;
        QTest::newRow("audio") << int(Message::Audio) << "clip"
                               << QStringList{upload + "audio clip 3 attention=1 peer=u2"} << 0
                               << true;
        QTest::newRow("audio of no length")
            << int(Message::Audio) << "" << QStringList{"replace Could not resend this audio"} << 0
            << false;
        QTest::newRow("image: the full image first")
            << int(Message::Image) << "full,file,thumbfile"
            << QStringList{upload + "image 10x5 reply=q1 peer=u2"} << 0 << true;
        QTest::newRow("image: then its file")
            << int(Message::Image) << "file,thumbfile"
            << QStringList{upload + "image 8x6 reply=q1 peer=u2"} << 0 << true;
        QTest::newRow("image: then the thumbnail's file")
            << int(Message::Image) << "thumbfile"
            << QStringList{upload + "image 4x3 reply=q1 peer=u2"} << 0 << true;
        QTest::newRow("image gone")
            << int(Message::Image) << "" << QStringList{"replace Could not resend this photo"} << 0
            << false;
        QTest::newRow("video") << int(Message::Video) << "file,videothumb"
                               << QStringList{upload + "video f1.png thumb=4x3 attention=1 peer=u2"}
                               << 0 << true;
        QTest::newRow("video gone")
            << int(Message::Video) << "" << QStringList{"replace Could not resend this file"} << 0
            << false;
        QTest::newRow("file") << int(Message::File) << "file"
                              << QStringList{upload +
                                             "document f1.png attention=1 reply=q1 peer=u2"}
                              << 0 << true;
        QTest::newRow("file refused by the chat screen")
            << int(Message::File) << "file,refused"
            << QStringList{upload + "document f1.png attention=1 reply=q1 peer=u2"} << 0 << false;
        QTest::newRow("share stays beside its new one")
            << int(Message::Share) << "" << none << 1 << false;
        QTest::newRow("tips") << int(Message::Tips) << "" << none << 0 << false;
    }
    void resend() {
        QFETCH(int, type);
        QFETCH(QString, setup);
        QFETCH(QStringList, calls);
        QFETCH(int, messages);
        QFETCH(bool, withdrawn);
        World w;
        LogCapture capture;
        Xmpp::setCustomerServer(QStringLiteral("u2"));
        const QStringList how = setup.split(',');
        w.stored("q1", "u2", true);
        Message *m = w.stored("f1", "u2", false, Message::ChatMessageType(type));
        m->setState(how.contains("sent") ? Message::Success : Message::Error);
        m->setAttention(true);
        m->setAtNames({"u3"});
        m->setReplyState(true);
        m->setReplyInfo("quoted", Message::Text, "u2@im.test", "q1", QString());
        m->setContent(type == Message::Card
                          ? j(how.contains("unknown") ? "{'name':'nobody'}" : "{'name':'u3'}")
                          : QStringLiteral("again"));
        const QString dir = w.fx.dir ? w.fx.dir->path() : QDir::tempPath() + "/";
        if (how.contains("file"))
            Local::writeFileLocation("f1", FileLocation(0, writePng(dir + "f1.png", 8, 6)));
        if (how.contains("thumbfile")) {
            Local::writeFileLocation("f1thumb", FileLocation(0, writePng(dir + "t1.png", 4, 3)));
        }
        if (how.contains("videothumb")) {
            const ImagePtr thumb(writePng(dir + "vt.png", 4, 3));
            App::videoSet("f1", "k", nullptr, false, QString(), 1, 2, 4, 3, thumb, 10);
        }
        if (how.contains("full")) {
            const ImagePtr full(writePng(dir + "full.png", 10, 5));
            App::photoSet("f1", 1, ImagePtr(), ImagePtr(), full);
        }
        if (how.contains("clip")) {
            AudioData *audio = App::audioSet("f1", "k", false, QString(), 1, "audio/mp4", 3, 4);
            audio->setData("clip");
        }
        if (how.contains("refused")) w.screen()->answer.clear();
        if (!how.contains("closed")) w.open(QStringLiteral("u2"));
        const int before = w.fx.messages().size();

        w.main->resendFailedMsg("u2", "f1");
        QCOMPARE(w.log.calls("upload.") + w.log.calls("replace"), calls);
        QCOMPARE(w.log.count("destroyed u2 f1"), withdrawn ? 1 : 0);
        QCOMPARE(w.fx.messages().size() - before, messages + (withdrawn ? 1 : 0));
        if (type == Message::Text && messages) {
            const Xmpp::ChatMessage sent = w.written(false).last();
            QCOMPARE(sent.body(), QString("again"));
        }
        QVERIFY(!capture.contains("again"));
        Xmpp::setCustomerServer(QString());
        w.main.reset();
        App::historyClearItems(); // the media records, then the images they held
        clearAllImages();
    }

    // The question first: its confirmation resends.
    void resendAsksFirst() {
        World w;
        Xmpp::setCustomerServer(QStringLiteral("u2"));
        Message *m = w.stored("f1", "u2", false);
        m->setState(Message::Error);
        m->setContent(QStringLiteral("again"));
        w.open(QStringLiteral("u2"));
        w.main->resendFailedMsgWithBox("u2", "f1");
        QCOMPARE(w.log.calls(), QStringList{"layer Resend This Message?"});
        QCOMPARE(w.fx.messages().size(), 0);
        auto *box = qobject_cast<ResendComfirmBox *>(w.shell.boxes.last());
        QVERIFY(box);
        box->onConfirmed();
        QCOMPARE(w.bodies(), QStringList{"again"});
        Xmpp::setCustomerServer(QString());
    }

    // Each lookup completes its own message's content, whatever is pending meanwhile, and
    // keeps the card for that message until the chat screen takes it (once) and sends it.
    void shareLookupPerMessage() {
        World w;
        AppServerStandIn app;
        QVERIFY(app.start());
        app.setRow("/app/query_appinfo", 200,
                   "{\"return_code\":0,\"app_name\":\"App\",\"icon_url\":\"i\","
                   "\"small_icon_url\":\"s\"}");
        OrvoNetWork::setExtraCaCertificates({app.caCertificate()});
        Xmpp::server().appSrvHost = QStringLiteral("127.0.0.1");
        Xmpp::server().appSrvPort = app.port();
        Message *share = w.stored("s1", "u2", false, Message::Share);
        share->setContent(j("{'ov_share_web_title':'first','ov_share_app_id':'a1'}"));
        cSetToShareContent(j("{'ov_share_web_title':'second','ov_share_app_id':'a2'}"));
        QSignalSpy ok(w.main.get(), &MainWidget::parseShareSuccess);
        w.main->searchShareParth("a1", "s1");
        QTRY_COMPARE(ok.size(), 1);
        // The application id as the server's own query parser reads it.
        w.main->searchShareParth("a&b+c#d %", "gone");
        QTRY_COMPARE(app.requestsTo("/app/query_appinfo").size(), 2);
        const PythonResult query =
            runPython("import sys, urllib.parse\n"
                      "q = urllib.parse.urlsplit(sys.argv[1]).query\n"
                      "print(urllib.parse.parse_qs(q, keep_blank_values=True, strict_parsing=True)"
                      "['app_id'][0])\n",
                      {QString::fromLatin1(app.requestsTo("/app/query_appinfo").last().path)});
        QVERIFY2(query.ok, qPrintable(query.error));
        QCOMPARE(QString::fromUtf8(query.output).chopped(1), QString("a&b+c#d %"));
        QTRY_COMPARE(ok.size(), 2);
        QCOMPARE(w.main->takeCompletedShare("gone"), QString()); // taken though nobody sent it
        const QString card =
            j("{'ov_share_content_type':'','ov_share_web_title':'first','ov_share_web_url':'',"
              "'ov_share_web_des':'','ov_share_web_thumb':'s','ov_share_app_name':'App',"
              "'ov_share_app_icon':'i','ov_share_app_id':'a1'}");
        // The chat screen took the card for its message and sent it.
        QCOMPARE(share->content(), card);
        QCOMPARE(w.main->takeCompletedShare("s1"), QString());
        QCOMPARE(w.fx.messages().size(), 1);
        QCOMPARE(cToShareContent(), card);
        Xmpp::server().appSrvHost.clear();
        Xmpp::server().appSrvPort = 0;
        cSetToShareContent(QString());
    }

    // A share to the customer-service account goes out unencrypted; its body, Base64 of the
    // share record, holds the page and the application in fields 1 to 7 as protoc reads them
    // without the schema.
    void shareOnTheWire() {
        World w;
        Xmpp::setCustomerServer(QStringLiteral("u2"));
        cSetSecurityMode(true); // the customer-service chat is plain all the same
        Message *share = w.stored("s1", "u2", false, Message::Share);
        share->setState(Message::Inprogress);
        share->setSecurity(true);
        share->setContent(j("{'ov_share_content_type':'webpage','ov_share_web_title':'Title',"
                            "'ov_share_web_url':'https://example.com/p','ov_share_web_des':'About',"
                            "'ov_share_web_thumb':'thumb.png','ov_share_app_name':'App',"
                            "'ov_share_app_icon':'icon.png','ov_share_app_id':'a&b'}"));
        w.main->sendMessage(App::history("u2"), share, false);
        QCOMPARE(w.fx.messages().size(), 1);
        const QList<Xmpp::ChatMessage> sent = w.written(false) + w.written(true);
        QCOMPARE(sent.size(), 1);
        QVERIFY(w.fx.messages().first().xml.contains(">plain<"));
        const QByteArray body = QByteArray::fromBase64(sent.first().body().toLatin1());
        QProcess protoc;
        protoc.start(QStandardPaths::findExecutable("protoc"), {"--decode_raw"});
        QVERIFY(protoc.waitForStarted());
        protoc.write(body);
        protoc.closeWriteChannel();
        QVERIFY(protoc.waitForFinished());
        QCOMPARE(QString::fromUtf8(protoc.readAllStandardOutput()),
                 QString("1: \"https://example.com/p\"\n2: \"Title\"\n3: \"About\"\n"
                         "4: \"icon.png\"\n5: \"a&b\"\n6: \"App\"\n7: \"thumb.png\"\n"));
        Xmpp::setCustomerServer(QString());
    }

    // The lookup's reply: only a number 0 succeeds; the card takes its eight keys in order,
    // trimmed, missing ones empty, others dropped; the share request stays after a failure.
    void shareLookup_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("logLine");
        const QString request = j("{'ov_share_content_type':'web','ov_share_web_title':' T ',"
                                  "'ov_share_web_url':'https://x','ov_share_app_id':'a1',"
                                  "'extra':'dropped'}");
        QTest::newRow("found")
            << QByteArray("{\"return_code\":0,\"small_icon_url\":\" s \",\"app_name\":\" App\","
                          "\"icon_url\":\"i\",\"more\":1}")
            << j("{'ov_share_content_type':'web','ov_share_web_title':'T','ov_share_web_url':"
                 "'https://x','ov_share_web_des':'','ov_share_web_thumb':'s','ov_share_app_name':"
                 "'App','ov_share_app_icon':'i','ov_share_app_id':'a1'}")
            << "";
        QTest::newRow("no application name")
            << QByteArray("{\"return_code\":0}")
            << j("{'ov_share_content_type':'web','ov_share_web_title':'T','ov_share_web_url':"
                 "'https://x','ov_share_web_des':'','ov_share_web_thumb':'','ov_share_app_name':"
                 "'','ov_share_app_icon':'','ov_share_app_id':'a1'}")
            << "";
        QTest::newRow("no code") << QByteArray("{\"app_name\":\"App\"}") << request
                                 << "I got an error response from server !";
        QTest::newRow("not JSON") << QByteArray("<html>") << request
                                  << "I got an error response from server !";
        QTest::newRow("code 5") << QByteArray("{\"return_code\":5}") << request
                                << "right: a1 return code is 5";
        QTest::newRow("code not a number")
            << QByteArray("{\"return_code\":\"0\"}") << request << "return code is not a number";
    }
    void shareLookup() {
        QFETCH(QByteArray, body);
        QFETCH(QString, card);
        QFETCH(QString, logLine);
        World w;
        AppServerStandIn app;
        QVERIFY(app.start());
        app.setRow("/app/query_appinfo", 200, body);
        OrvoNetWork::setExtraCaCertificates({app.caCertificate()});
        Xmpp::server().appSrvHost = QStringLiteral("127.0.0.1");
        Xmpp::server().appSrvPort = app.port();
        cSetToShareContent(j("{'ov_share_content_type':'web','ov_share_web_title':' T ',"
                             "'ov_share_web_url':'https://x','ov_share_app_id':'a1',"
                             "'extra':'dropped'}"));
        QSignalSpy ok(w.main.get(), &MainWidget::parseShareSuccess);
        QSignalSpy failed(w.main.get(), &MainWidget::parseShareFailed);
        LogCapture capture;
        w.main->searchShareParth("a1", "share-uid");
        QTRY_COMPARE(ok.size() + failed.size(), 1);
        QCOMPARE(ok.size(), logLine.isEmpty() ? 1 : 0);
        QCOMPARE((ok.isEmpty() ? failed : ok).first().first().toString(), QString("share-uid"));
        QCOMPARE(cToShareContent(), card);
        if (!logLine.isEmpty()) QVERIFY(capture.contains(logLine));
        const auto sent = app.requestsTo("/app/query_appinfo");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
        QCOMPARE(sent.first().path, QByteArray("/app/query_appinfo?app_id=a1"));
        Xmpp::server().appSrvHost.clear();
        Xmpp::server().appSrvPort = 0;
        cSetToShareContent(QString());
    }

    // The application id is percent-encoded; each lookup builds its card from the share
    // request it started with, whatever was stored since; no server: a failure.
    void shareLookupRequests() {
        World w;
        AppServerStandIn app;
        QVERIFY(app.start());
        app.setJsonHandler("/app/query_appinfo",
                           [](const HttpTestServer::Request &) { return QByteArray(); });
        OrvoNetWork::setExtraCaCertificates({app.caCertificate()});
        Xmpp::server().appSrvHost = QStringLiteral("127.0.0.1");
        Xmpp::server().appSrvPort = app.port();
        QSignalSpy ok(w.main.get(), &MainWidget::parseShareSuccess);
        cSetToShareContent(j("{'ov_share_web_title':'first','ov_share_app_id':'a&b=c#d'}"));
        w.main->searchShareParth("a&b=c#d", "one");
        QTRY_COMPARE(app.requestsTo("/app/query_appinfo").size(), 1);
        cSetToShareContent(j("{'ov_share_web_title':'second','ov_share_app_id':'x'}"));
        w.main->searchShareParth("x", "two");
        QTRY_COMPARE(app.requestsTo("/app/query_appinfo").size(), 2);
        QCOMPARE(app.requestsTo("/app/query_appinfo").first().path,
                 QByteArray("/app/query_appinfo?app_id=a%26b%3Dc%23d"));
        QVERIFY(app.answerHeld(200, "{\"return_code\":0}"));
        QTRY_COMPARE(ok.size(), 1);
        QCOMPARE(ok.first().first().toString(), QString("one"));
        QCOMPARE(QJsonDocument::fromJson(cToShareContent().toUtf8())
                     .object()
                     .value("ov_share_web_title")
                     .toString(),
                 QString("first"));
        QVERIFY(app.answerHeld(200, "{\"return_code\":0}"));
        QTRY_COMPARE(ok.size(), 2);
        QCOMPARE(QJsonDocument::fromJson(cToShareContent().toUtf8())
                     .object()
                     .value("ov_share_web_title")
                     .toString(),
                 QString("second"));

        // Nothing listens there.
        Xmpp::server().appSrvPort = 1;
        QSignalSpy failed(w.main.get(), &MainWidget::parseShareFailed);
        LogCapture capture;
        w.main->searchShareParth("x", "three");
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(capture.contains("I got no response from server !"));
        Xmpp::server().appSrvHost.clear();
        Xmpp::server().appSrvPort = 0;
        cSetToShareContent(QString());
    }
};

QTEST_MAIN(MainSendTest)
#include "tst_mainsend.moc"
