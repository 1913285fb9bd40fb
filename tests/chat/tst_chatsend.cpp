// The chat screen's sending with the main content and the uploader recorded: the messages
// parked until a peer's key bundle is answered (from two threads, released by type, failed),
// the five uploads and the order of their files, the composer's send with its reply, mention
// list and reset, the attention rule, the mention lists kept per group, the bot menu's link
// and text items, and the cancel key.

#include "../history/HistoryWorld.h"

#include "chat/HistoryWidget.h"
#include "core/settings.h"
#include "files/DataTaskServices.h"
#include "files/SessionDataTaskServices.h"
#include "session/login/sessionstate.h"
#include "session/message/Attachment.h"
#include "session/peer/Bot.h"
#include "session/peer/Group.h"
#include "session/registry/Messages.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeChatScreenHost.h"
#include "support/fakes/FakeChatSendHost.h"
#include "support/fakes/FakeHistoryListContent.h"
#include "support/fakes/FakeHistoryListTraffic.h"
#include "support/fakes/FakeLinkTargets.h"
#include "support/fakes/RecordingFileUploader.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using namespace HistoryWorld;
using Xmpp::Message;

namespace {

using ScopedStore = TestSupport::ScopedInstall<DataTaskServices, &setDataTaskServices>;

// The own account u1, users u2 ("Bob"), u3 ("Carol") and u4, a group u1_5 and a bot; the
// screen 500 × 400, shown, with the content and the uploader recorded into one log.
struct Screen : World {
    SessionDataTaskServices store;
    ScopedStore useStore{&store};
    TestSupport::FakeHistoryListTraffic traffic{&log};
    TestSupport::ScopedHistoryListTraffic useTraffic{&traffic};
    TestSupport::FakeHistoryListContent content{&log};
    TestSupport::ScopedHistoryListContent useContent{&content};
    TestSupport::FakeChatScreenHost chatHost{&log};
    TestSupport::ScopedChatScreenHost useChatHost{&chatHost};
    TestSupport::FakeChatSendHost sendHost{&log};
    TestSupport::ScopedChatSendHost useSendHost{&sendHost};
    TestSupport::FakeMainContentTargets targets{&log};
    TestSupport::ScopedMainContentTargets useTargets{&targets};
    TestSupport::RecordingFileUploader uploader{&log};
    TestSupport::ScopedUploader useUploader{&uploader};
    std::unique_ptr<HistoryWidget> w;

    Screen() {
        Xmpp::setSelf(QStringLiteral("u1"));
        cSetSecurityMode(true);
        cSetShareFromOutside(false);
        addUser(QStringLiteral("u1"));
        addUser(QStringLiteral("u2"))->setNickname(QStringLiteral("Bob"));
        addUser(QStringLiteral("u3"))->setNickname(QStringLiteral("Carol"));
        addUser(QStringLiteral("u4"))->setNickname(QStringLiteral("Dan"));
        Xmpp::peerData()->setContacts({QStringLiteral("u2"), QStringLiteral("u3")}, false);
        Xmpp::Group group(QStringLiteral("u1_5"));
        Xmpp::peerData()->addGroup(&group, false);
        Xmpp::Bot bot(QStringLiteral("bot_1"));
        Xmpp::peerData()->addBot(&bot, false);
        w = std::make_unique<HistoryWidget>(nullptr);
        w->resize(500, 400);
        w->show();
        QApplication::setActiveWindow(w.get());
    }
    ~Screen() {
        w.reset();
        histories.reset();
        Xmpp::messageData()->clear();
        cSetSecurityMode(false);
        cSetShareFromOutside(false);
        Xmpp::setSelf(QString());
    }

    Xmpp::Group *group() { return Xmpp::peerData()->peer("u1_5")->asGroup(); }
    void open(const QString &peer) {
        w->showPeerHistory(peer, QString());
        log.clear();
    }
    // A stored outgoing message of the chat, registered, in progress.
    Message *stored(const QString &uid, const QString &with, Message::ChatMessageType type) {
        auto *m = new Message(uid);
        m->setType(type);
        m->setWith(with);
        m->setSrc(QStringLiteral("u1"));
        m->setDir(Message::Send);
        m->setTimestamp(QString::number(dayMs(0)));
        m->setState(Message::Inprogress);
        Xmpp::messageData()->cacheMessage(with, m);
        return m;
    }
    // A media message whose files are named after the uid ("<uid>.src", "<uid>.jpg") and
    // keys likewise, end-to-end encrypted with a head.
    Message *media(const QString &uid, Message::ChatMessageType type, const QString &thumb) {
        Message *m = stored(uid, QStringLiteral("u2"), type);
        Xmpp::Attachment a;
        a.setSourceUrl(uid + ".src");
        a.setThumbUrl(thumb);
        a.setSourceKey("k-" + uid);
        a.setThumbKey("kt-" + uid);
        a.setEncryptHead(QStringLiteral("{\"h\":1}"));
        m->setAttachment(a);
        m->setSecurity(true);
        return m;
    }
};

} // namespace

class ChatSendTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    InitOpenSSL _openssl;

private slots:
    void initTestCase() {
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        qRegisterMetaType<History *>("History*");
    }
    void cleanupTestCase() { _env.reset(); }
    void init() {
        _dir = std::make_unique<TestSupport::TempWorkingDir>();
        Local::readSettings();
        QCOMPARE(Local::readMap(QByteArray()), Local::ReadMapFailed);
        Local::_writeMap(Local::WriteMapNow);
    }
    void cleanup() {
        Local::reset();
        Local::closeUserFolder();
        _dir.reset();
    }

    // Each uid waits once per peer, in parking order; a take empties the peer's list.
    void parking() {
        Screen s;
        for (const char *uid : {"a", "b", "a"}) s.w->insertMsgUidToSendAfterKeyBundle("u2", uid);
        s.w->insertMsgUidToSendAfterKeyBundle("u3", "a");
        QCOMPARE(s.w->takeMsgUidsToSendAfterKeyBundle("u2"), QStringList({"a", "b"}));
        QCOMPARE(s.w->takeMsgUidsToSendAfterKeyBundle("u2"), QStringList());
        QCOMPARE(s.w->takeMsgUidsToSendAfterKeyBundle("u3"), QStringList({"a"}));
    }

    // Parking on one thread while another takes: every uid is taken exactly once, and each
    // take keeps the parking order.
    void parkAndTakeFromTwoThreads() {
        Screen s;
        constexpr int kCount = 20000;
        QThread *parker = QThread::create([&s] {
            for (int i = 0; i < kCount; ++i)
                s.w->insertMsgUidToSendAfterKeyBundle("u2", QString::number(i));
        });
        parker->start();
        QStringList taken;
        while (!parker->isFinished()) taken += s.w->takeMsgUidsToSendAfterKeyBundle("u2");
        parker->wait();
        delete parker;
        taken += s.w->takeMsgUidsToSendAfterKeyBundle("u2");
        QCOMPARE(taken.size(), kCount);
        for (int i = 0; i < kCount; ++i) QCOMPARE(taken[i], QString::number(i));
    }

    // What the bundle's answer does with one parked message of each type.
    void release_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("thumb"); // "file": an existing thumbnail file
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected");
        const QString head = QStringLiteral(" encrypt=1 head={\"h\":1}");
        QTest::newRow("video: thumbnail first")
            << int(Message::Video) << "gone.jpg" << true
            << "uploadImages u2 ids=mthumb,m keys=kt-m,k-m paths=gone.jpg,m.src" + head;
        QTest::newRow("file with a thumbnail file: photo-document")
            << int(Message::File) << "file" << true
            << "uploadImages u2 ids=mthumb,m keys=kt-m,k-m paths=<thumb>,m.src" + head;
        QTest::newRow("file whose thumbnail is gone: document")
            << int(Message::File) << "gone.jpg" << true
            << "uploadDocument u2 ids=m keys=k-m paths=m.src" + head;
        QTest::newRow("file without thumbnail: document")
            << int(Message::File) << "" << true
            << "uploadDocument u2 ids=m keys=k-m paths=m.src" + head;
        QTest::newRow("image: full image first")
            << int(Message::Image) << "t.jpg" << true
            << "uploadImages u2 ids=m,mthumb keys=k-m,kt-m paths=m.src,t.jpg" + head;
        QTest::newRow("audio") << int(Message::Audio) << "" << true
                               << "uploadAudio u2 ids=m keys=k-m paths=m.src" + head;
        for (int type : {Message::Text, Message::Card, Message::ChannelArticle, Message::Share}) {
            QTest::newRow(qPrintable(QStringLiteral("sendable type %1").arg(type)))
                << type << "" << true << "sendMessage u2 m attention=1";
        }
        QTest::newRow("tips: failed") << int(Message::Tips) << "" << true << "chatMessageSent 2 m";
        QTest::newRow("poll: failed")
            << int(Message::GroupVote) << "" << true << "chatMessageSent 2 m";
        QTest::newRow("no bundle: a text failed")
            << int(Message::Text) << "" << false << "chatMessageSent 2 m";
        QTest::newRow("no bundle: a video failed, not uploaded")
            << int(Message::Video) << "t.jpg" << false << "chatMessageSent 2 m";
    }
    void release() {
        QFETCH(int, type);
        QFETCH(QString, thumb);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        Screen s;
        if (thumb == QLatin1String("file")) {
            thumb = _dir->path() + "thumb.jpg";
            QFile file(thumb);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("jpeg") == 4);
            expected.replace("<thumb>", thumb);
        }
        Message *m = s.media("m", Message::ChatMessageType(type), thumb);
        m->setAttention(true);
        s.w->insertMsgUidToSendAfterKeyBundle("u2", "m");
        s.w->onPeerBundleKeyQueried(ok, "u2");
        QCOMPARE(s.log.calls(), QStringList{expected});
        // The list was taken: a second answer finds nothing.
        s.log.clear();
        s.w->onPeerBundleKeyQueried(ok, "u2");
        QCOMPARE(s.log.calls(), QStringList());
    }

    // Release keeps the parking order, skips a message deleted meanwhile, touches only the
    // answered peer, and sends each text with its own attention flag into its own chat.
    void releaseOrder() {
        Screen s;
        s.stored("t1", "u2", Message::Text);
        s.stored("t2", "u2", Message::Text)->setAttention(true);
        s.stored("t3", "u3", Message::Text);
        for (const char *uid : {"t2", "gone", "t1"})
            s.w->insertMsgUidToSendAfterKeyBundle("u2", uid);
        s.w->insertMsgUidToSendAfterKeyBundle("u3", "t3");
        s.w->onPeerBundleKeyQueried(true, "u9");
        QCOMPARE(s.log.calls(), QStringList());
        s.w->onPeerBundleKeyQueried(true, "u2");
        QCOMPARE(s.log.calls(),
                 QStringList({"sendMessage u2 t2 attention=1", "sendMessage u2 t1 attention=0"}));
        QCOMPARE(s.w->takeMsgUidsToSendAfterKeyBundle("u3"), QStringList({"t3"}));
    }

    // An upload operation does nothing for a uid it does not know or a message of another
    // type, and fails the message when there is no uploader.
    void uploadRefusals_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("uploader");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("document of an image message")
            << int(Message::Image) << true << QStringList();
        QTest::newRow("no uploader")
            << int(Message::File) << false << QStringList{"chatMessageSent 2 m"};
    }
    void uploadRefusals() {
        QFETCH(int, type);
        QFETCH(bool, uploader);
        QFETCH(QStringList, expected);
        Screen s;
        TestSupport::LogCapture capture;
        s.media("m", Message::ChatMessageType(type), QString());
        std::unique_ptr<TestSupport::ScopedUploader> none;
        if (!uploader) none = std::make_unique<TestSupport::ScopedUploader>(nullptr);
        s.w->execUploadDocument("m");
        s.w->execUploadDocument("unknown");
        QCOMPARE(s.log.calls(), expected);
        QCOMPARE(capture.contains("no uploader for the files of message m"), !uploader);
    }

    // Messages still parked when the screen goes are failed, so they can be resent.
    void parkedFailedAtTeardown() {
        Screen s;
        s.w->insertMsgUidToSendAfterKeyBundle("u2", "a");
        s.w->insertMsgUidToSendAfterKeyBundle("u1_5", "b");
        s.w.reset();
        QCOMPARE(s.log.calls(), QStringList({"chatMessageSent 2 b", "chatMessageSent 2 a"}));
    }

    // The composer's text goes out with the reply bar's message unless a reply is given, and
    // the composer is left empty, without reply, its empty draft stored, focused.
    void sendText_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("reply");
        QTest::newRow("reply bar") << ""
                                   << "r1";
        QTest::newRow("given reply wins") << "r2"
                                          << "r2";
    }
    void sendText() {
        QFETCH(QString, given);
        QFETCH(QString, reply);
        Screen s;
        s.stored("r1", "u2", Message::Text);
        s.open("u2");
        App::setContextItem("r1");
        s.w->onReplyToMessage();
        QTest::keyClicks(s.w->composer()->textBar()->field(), "hello");
        s.log.clear();
        s.w->onSend(true, given);
        QCOMPARE(s.log.calls("send"),
                 QStringList{"sendTextMessage u2 hello reply=" + reply + " at= attention=0"});
        QCOMPARE(s.w->composer()->getFieldLastText(), QString());
        QCOMPARE(s.w->replyToUid(), QString());
        QCOMPARE(Local::readDraft("u2").text, QString());
        QCOMPARE(Local::readDraft("u2").replyTo, QString());
        QVERIFY(s.w->composer()->textBar()->field()->hasFocus());
        App::setContextItem(QString());
    }

    // Only members whose display name the text still holds are mentioned (case-sensitive;
    // unknown names never); the group's kept list and the composer's list are emptied.
    void sendMentions() {
        Screen s;
        s.open("u1_5");
        s.w->setFieldText("hi @Bob and @carol");
        s.w->composer()->setAtList({"u3", "u9", "u2", "u2"});
        s.w->onFieldContentChanged();
        QVERIFY(!s.w->mentionListOf("u1_5").isEmpty());
        s.log.clear();
        s.w->onSend();
        QCOMPARE(
            s.log.calls("sendText"),
            QStringList{"sendTextMessage u1_5 hi @Bob and @carol reply= at=u2,u2 attention=0"});
        QCOMPARE(s.w->mentionListOf("u1_5"), QStringList());
        QCOMPARE(s.w->composer()->atList(), QStringList());
    }

    // The composer's list follows the text: a member whose name left the text is dropped, an
    // unknown name stays; the group keeps the list while another chat is open and gives it
    // back to a composer that lost it.
    void mentionListsPerGroup() {
        Screen s;
        s.open("u1_5");
        s.w->setFieldText("@Bob @Carol");
        s.w->composer()->setAtList({"u2", "zz", "u3"});
        s.w->onFieldContentChanged();
        QCOMPARE(s.w->mentionListOf("u1_5"), QStringList({"u2", "zz", "u3"}));
        s.w->setFieldText("@Carol");
        s.w->onFieldContentChanged();
        QCOMPARE(s.w->composer()->atList(), QStringList({"zz", "u3"}));
        QCOMPARE(s.w->mentionListOf("u1_5"), QStringList({"zz", "u3"}));

        s.open("u2");
        s.w->composer()->clearAt();
        s.w->onFieldContentChanged(); // not a group: nothing changes
        QCOMPARE(s.w->mentionListOf("u1_5"), QStringList({"zz", "u3"}));
        s.open("u1_5");
        s.w->setFieldText("@Carol");
        s.w->composer()->clearAt();
        s.w->onFieldContentChanged();
        QCOMPARE(s.w->composer()->atList(), QStringList({"zz", "u3"}));
    }

    // Who may send an attention message where.
    void attentionRule_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("membersMay");
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("allowed");
        for (bool membersMay : {false, true}) {
            const QString may = membersMay ? " members may" : " members may not";
            QTest::newRow(qPrintable("owner" + may)) << "owner" << membersMay << true << true;
            QTest::newRow(qPrintable("manager" + may)) << "manager" << membersMay << true << true;
            QTest::newRow(qPrintable("member" + may))
                << "member" << membersMay << true << membersMay;
            QTest::newRow(qPrintable("user chat" + may))
                << "member" << membersMay << false << false;
        }
    }
    void attentionRule() {
        QFETCH(QString, role);
        QFETCH(bool, membersMay);
        QFETCH(bool, group);
        QFETCH(bool, allowed);
        Screen s;
        Xmpp::Group *g = s.group();
        g->setMemberSendTopMessage(membersMay);
        g->setOwner(role == QLatin1String("owner") ? "u1" : "u2");
        if (role == QLatin1String("manager")) g->managers().insert("u1", "u1");
        QCOMPARE(HistoryWidget::attentionAllowed(Xmpp::peerData()->peer(group ? "u1_5" : "u2")),
                 allowed);
    }

    // A bot menu's link opens with "http://" in front unless it names a scheme, always with
    // the token flag (the content decides where the token may go); its text is sent into the
    // open chat as it stands, and nothing without one.
    void botMenuItems_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("opened");
        QTest::newRow("host name") << "example.com/a?b=1"
                                   << "http://example.com/a?b=1";
        QTest::newRow("https") << "https://example.com"
                               << "https://example.com";
        QTest::newRow("ftp") << "ftp://files.test/x"
                             << "ftp://files.test/x";
        QTest::newRow("no slashes") << "mailto:a@b.test"
                                    << "http://mailto:a@b.test";
    }
    void botMenuItems() {
        QFETCH(QString, url);
        QFETCH(QString, opened);
        Screen s;
        s.w->onClickText("help");
        s.w->onClickURL(url);
        QCOMPARE(s.log.calls(), QStringList{"content.openUrl [" + opened + "] token=1"});
        s.open("bot_1");
        s.w->onClickText(" help ");
        QCOMPARE(s.log.calls(), QStringList{"sendTextMessage bot_1  help  reply= at= attention=0"});
    }

    // Escape in the composer: the chat list, then the signal.
    void cancel() {
        Screen s;
        QSignalSpy cancelled(s.w.get(), &HistoryWidget::cancelled);
        s.w->onFieldCancelled();
        QCOMPARE(s.log.calls(), QStringList{"showDialogs"});
        QCOMPARE(cancelled.size(), 1);
    }
};

QTEST_MAIN(ChatSendTest)
#include "tst_chatsend.moc"
