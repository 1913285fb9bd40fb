// The chat screen's sending with the main content and the uploader recorded: the messages
// parked until a peer's key bundle is answered (from two threads, released by type, failed),
// the five uploads and the order of their files, the composer's send with its reply, mention
// list and reset, pasted no-break spaces sent and kept as plain ones, the attention rule, the
// mention lists kept per group, the bot menu's link and text items, the cancel key; mentions
// (the @ button, the completion list, insertion, the member panel), share messages from
// outside and their lookup's two ends, and the line above the composer.

#include "../history/HistoryWorld.h"

#include "ChatScreenWorld.h"

#include "chat/HistoryWidget.h"
#include "core/settings.h"
#include "session/login/sessionstate.h"
#include "session/message/Attachment.h"
#include "session/peer/Bot.h"
#include "session/peer/Group.h"
#include "session/registry/Messages.h"
#include "session/registry/TopicServer.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "support/fakes/FakeChatSendHost.h"
#include "support/fakes/FakeLinkTargets.h"
#include "support/fakes/RecordingFileUploader.h"
#include "ui/boxes/ConfirmBox.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using namespace HistoryWorld;
using Xmpp::Message;

namespace {

// JSON written with single quotes, to keep the rows readable.
QString j(const char *text) { return QString::fromUtf8(text).replace('\'', '"'); }

// The own account u1, users u2 ("Bob"), u3 ("Carol") and u4, a group u1_5 and a bot; the
// screen 500 × 400, shown, with the content and the uploader recorded into one log.
struct Screen : World, ChatScreenWorld::ScreenFakes {
    TestSupport::FakeChatSendHost sendHost{&log};
    TestSupport::ScopedChatSendHost useSendHost{&sendHost};
    TestSupport::FakeMainContentTargets targets{&log};
    TestSupport::ScopedMainContentTargets useTargets{&targets};
    TestSupport::RecordingFileUploader uploader{&log};
    TestSupport::ScopedUploader useUploader{&uploader};
    std::unique_ptr<HistoryWidget> w;

    Screen() : ScreenFakes(&log) {
        Xmpp::setSelf(QStringLiteral("u1"));
        cSetSecurityMode(true);
        cSetShareFromOutside(false);
        addUser(QStringLiteral("u1"));
        addUser(QStringLiteral("u2"))->setNickname(QStringLiteral("Bob"));
        addUser(QStringLiteral("u3"))->setNickname(QStringLiteral("Carol"));
        addUser(QStringLiteral("u4"))->setNickname(QStringLiteral("Dan"));
        Xmpp::peerData()->setContacts({QStringLiteral("u2"), QStringLiteral("u3")}, false);
        Xmpp::Group group(QStringLiteral("u1_5"));
        group.setMembers({"u1", "u2", "u3", "u4"});
        Xmpp::peerData()->addGroup(&group, false);
        Xmpp::Bot bot(QStringLiteral("bot_1"));
        Xmpp::peerData()->addBot(&bot, false);
        w = ChatScreenWorld::shownScreen();
        QApplication::setActiveWindow(w.get());
    }
    ~Screen() {
        w.reset();
        TopicServer::shareInstance()->clear();
        cSetToShareContent(QString());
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
            thumb = _storage->path() + "thumb.jpg";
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

    // Text pasted with no-break spaces (from a web page) goes out, into the draft and back
    // into the composer with plain spaces for them, as the composer reads its text.
    void pastedNoBreakSpaces() {
        const QString pasted = QString::fromUtf8("see\u00A0you at\u00A0the\u00A0Oak\u00A0Ring");
        const QString read = QStringLiteral("see you at the Oak Ring");
        {
            Screen s;
            s.open("u2");
            const auto paste = [&s, &pasted] {
                QApplication::clipboard()->setText(pasted);
                QTest::keyClick(s.w->composer()->textBar()->field(), Qt::Key_V,
                                Qt::ControlModifier);
            };
            paste();
            s.w->onSend(true, QString());
            QCOMPARE(s.log.calls("send"),
                     QStringList{"sendTextMessage u2 " + read + " reply= at= attention=0"});
            paste();
            s.open("u3"); // leaving the chat stores its draft
            s.open("u2");
            QCOMPARE(s.w->composer()->getFieldLastText(), read);
        }
        Local::_writeMap(Local::WriteMapNow);
        QCOMPARE(Local::readMap(QByteArray()), Local::ReadMapDone);
        QCOMPARE(Local::readDraft("u2").text, read);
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
        if (role == QLatin1String("manager")) g->addManager("u1");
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

    // The @ button: only in a group chat; it starts a word of its own.
    void atButton_data() {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after"); // empty: no button
        QTest::newRow("after a letter") << "u1_5"
                                        << "hi"
                                        << "hi @";
        QTest::newRow("after a space") << "u1_5"
                                       << "hi "
                                       << "hi @";
        QTest::newRow("empty field") << "u1_5"
                                     << ""
                                     << "@";
        QTest::newRow("user chat") << "u2"
                                   << "hi"
                                   << "";
        QTest::newRow("bot chat") << "bot_1"
                                  << "hi"
                                  << "";
        QTest::newRow("no chat") << ""
                                 << ""
                                 << "";
    }
    void atButton() {
        QFETCH(QString, chat);
        QFETCH(QString, before);
        QFETCH(QString, after);
        Screen s;
        s.open(chat);
        QCOMPARE(s.w->canShowAtBtn(), !after.isEmpty());
        if (after.isEmpty()) return;
        QTest::keyClicks(s.w->composer()->textBar()->field(), before);
        s.w->onAtBtnClick();
        QCOMPARE(s.w->composer()->getFieldLastText(), after);
        // The cursor moved past the @: the member list opened.
        QCOMPARE(s.w->mentionsPanel()->filter(), QString("@"));
        QVERIFY(!s.w->mentionsPanel()->memberRows().isEmpty());
    }

    // The completion list follows the word at the cursor: "@" words in a group, a "#" word
    // that starts the message; nothing for anything else (its filter is the last shown word).
    void completion_data() {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("@ in a group") << "u1_5"
                                      << "hi @Bo"
                                      << "@bo";
        QTest::newRow("@ in a user chat") << "u2"
                                          << "hi @Bo"
                                          << "";
        QTest::newRow("# at the start") << "u2"
                                        << "#pl"
                                        << "#pl";
        QTest::newRow("# after spaces") << "u2"
                                        << "   #pl"
                                        << "#pl";
        QTest::newRow("# after a word") << "u2"
                                        << "hi #pl"
                                        << "";
        QTest::newRow("bot command") << "bot_1"
                                     << "/st"
                                     << "";
    }
    void completion() {
        QFETCH(QString, chat);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Screen s;
        TopicServer::shareInstance()->setOwner(QStringLiteral("u1"));
        (void)TopicServer::shareInstance()->addTopic(QStringLiteral("plan"), true);
        s.open(chat);
        QTest::keyClicks(s.w->composer()->textBar()->field(), typed);
        QCOMPARE(s.w->mentionsPanel()->filter(), shown);
        QCOMPARE(s.w->mentionsPanel()->isHidden() || s.w->mentionsPanel()->hidingNow(),
                 shown.isEmpty());
        // Updating the controls asks again: the list comes back for the word at the cursor.
        s.w->mentionsPanel()->hide();
        s.w->updateControlsVisibility();
        QCOMPARE(s.w->mentionsPanel()->isHidden(), shown.isEmpty());
        // A space ends the word: the list goes.
        if (!shown.isEmpty()) {
            QTest::keyClicks(s.w->composer()->textBar()->field(), " ");
            QVERIFY(s.w->mentionsPanel()->isHidden() || s.w->mentionsPanel()->hidingNow());
        }
    }

    // A chosen member goes in as "@" and the display name, the user name into the list (each
    // time); a long name is elided to 450 pixels and stays mentioned; an unknown name, a group
    // or a bot command changes nothing; a hashtag goes in as it is, recording nothing.
    void insertion() {
        Screen s;
        s.open("u1_5");
        QWidget *field = s.w->composer()->textBar()->field();
        QTest::keyClicks(field, "@");
        s.w->onMentionHashtagOrBotCommandInsert("@anything", "u2");
        QVERIFY(s.w->composer()->getFieldLastText().startsWith("@Bob"));
        QCOMPARE(s.w->composer()->atList(), QStringList{"u2"});
        QTest::keyClicks(field, "@");
        s.w->onMentionHashtagOrBotCommandInsert("@Bob", "u2");
        QCOMPARE(s.w->composer()->atList(), QStringList({"u2", "u2"}));

        const QString before = s.w->composer()->getFieldLastText();
        for (const char *name : {"u99", "u1_5"})
            s.w->onMentionHashtagOrBotCommandInsert("@x", name);
        s.w->onMentionHashtagOrBotCommandInsert("/start", QString());
        QCOMPARE(s.w->composer()->getFieldLastText(), before);
        QCOMPARE(s.w->composer()->atList(), QStringList({"u2", "u2"}));

        Xmpp::peerData()->user("u3")->setNickname(QString(300, 'W'));
        s.w->setFieldText(QString());
        s.w->composer()->clearAt();
        QTest::keyClicks(field, "@");
        s.w->onMentionHashtagOrBotCommandInsert("@x", "u3");
        const QString label = s.w->composer()->getFieldLastText().trimmed();
        QVERIFY2(label.size() < 300 && label.contains("..."), qPrintable(label));
        QVERIFY(st::taMsgField.font->width(label.mid(1)) <= convertScale(450));
        // The list's upkeep keeps the member: the text holds its elided label.
        QCOMPARE(s.w->composer()->atList(), QStringList{"u3"});

        s.w->setFieldText(QString());
        QTest::keyClicks(field, "#pl");
        QCOMPARE(s.w->composer()->atList(), QStringList()); // the name left the text
        s.w->onMentionHashtagOrBotCommandInsert("#plan", QString());
        QCOMPARE(s.w->composer()->getFieldLastText(), QString("#plan "));
        QCOMPARE(s.w->composer()->atList(), QStringList());
    }

    // A member chosen in the group member panel.
    void chooseMember_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("oneself: the own profile") << "u1" << QStringList{"showPeerProfile u1"};
        QTest::newRow("a contact: the chat")
            << "u2" << QStringList{"content.showPeerHistory u2  back=0"};
        QTest::newRow("anyone else: a contact request")
            << "u4" << QStringList{"offerContactRequest u4"};
        QTest::newRow("unknown") << "u99" << QStringList();
    }
    void chooseMember() {
        QFETCH(QString, name);
        QFETCH(QStringList, calls);
        Screen s;
        s.open("u1_5");
        s.w->onChooseMember(name);
        QCOMPARE(s.log.calls(), calls);
    }

    // A pending share goes out before the typed text: trimmed, its eight keys in their order
    // (Python reads the same object back and writes it so), extra keys dropped, the
    // application's name and icon empty until the lookup; stored, shown in progress, looked
    // up with its application id as it stands; then the share is no longer pending.
    void shareBeforeText() {
        Screen s;
        s.open("u2");
        const QString request =
            j("{'extra':'x','ov_share_app_id':' a&b+c#d ','ov_share_web_title':' Title ',"
              "'ov_share_web_url':'https://example.com/p','ov_share_web_des':' about ',"
              "'ov_share_content_type':'webpage','ov_share_web_thumb':' t.png ',"
              "'ov_share_app_name':'ignored?'}");
        cSetToShareContent(request);
        cSetShareFromOutside(true);
        QTest::keyClicks(s.w->composer()->textBar()->field(), "look");
        s.log.clear();
        s.w->onSend();
        const QStringList calls = s.log.calls();
        QCOMPARE(calls.size(), 3);
        QVERIFY(calls[0].startsWith("newMessageReceived "));
        const QString uid = calls[0].section(' ', 1);
        QCOMPARE(calls[1], "searchShareParth [a&b+c#d] " + uid);
        QVERIFY(calls[2].startsWith("sendTextMessage u2 look"));
        QVERIFY(!s.w->readyToShare());

        Message *share = Xmpp::messageData()->message(uid);
        QVERIFY(share);
        QCOMPARE(share->type(), Message::Share);
        QCOMPARE(share->with(), QString("u2"));
        QCOMPARE(share->state(), Message::Inprogress);
        const TestSupport::PythonResult python = TestSupport::runPython(
            "import json, sys\n"
            "r = json.loads(sys.argv[1])\n"
            "keys = ['ov_share_content_type', 'ov_share_web_title', 'ov_share_web_url',\n"
            "        'ov_share_web_des', 'ov_share_web_thumb', 'ov_share_app_name',\n"
            "        'ov_share_app_icon', 'ov_share_app_id']\n"
            "o = {k: (r.get(k, '').strip() if k not in ('ov_share_app_name',\n"
            "     'ov_share_app_icon') else '') for k in keys}\n"
            "print(json.dumps(o, separators=(',', ':'), ensure_ascii=False))\n",
            {request});
        QVERIFY2(python.ok, qPrintable(python.error));
        // The request's own name and icon are the sharing program's claim: the lookup's
        // answer fills them, so the pending request comes with them empty.
        QString expected = QString::fromUtf8(python.output).trimmed();
        QCOMPARE(share->content(), expected.replace("\"ov_share_app_name\":\"\"",
                                                    "\"ov_share_app_name\":\"ignored?\""));
    }

    // A reply set in the composer keeps the pending share past the share message; the cancel
    // cross drops it. Input that is no JSON object still makes a message, of empty values.
    void shareKeptByReply() {
        Screen s;
        s.stored("r1", "u2", Message::Text);
        s.open("u2");
        cSetShareFromOutside(true);
        App::setContextItem("r1");
        s.w->onReplyToMessage();
        s.log.clear();
        s.w->sendShareMessage("not json", QString());
        QVERIFY(s.w->readyToShare());
        QCOMPARE(s.w->replyToUid(), QString());
        const QString uid = s.log.calls("newMessageReceived").value(0).section(' ', 1);
        QCOMPARE(Xmpp::messageData()->message(uid)->content(),
                 j("{'ov_share_content_type':'','ov_share_web_title':'','ov_share_web_url':'',"
                   "'ov_share_web_des':'','ov_share_web_thumb':'','ov_share_app_name':'',"
                   "'ov_share_app_icon':'','ov_share_app_id':''}"));
        s.w->onReplyForwardPreviewCancel();
        QVERIFY(!s.w->readyToShare());
        App::setContextItem(QString());
    }

    // The lookup's success: the card completed for this message, sent into the message's own
    // chat (another one is open now), its item rebuilt and repainted; without a kept card the
    // pending request is taken.
    void shareCompleted_data() {
        QTest::addColumn<bool>("kept");
        QTest::newRow("its own card") << true;
        QTest::newRow("the pending request") << false;
    }
    void shareCompleted() {
        QFETCH(bool, kept);
        Screen s;
        s.open("u2");
        s.w->sendShareMessage(j("{'ov_share_app_id':'a1'}"), QString());
        const QString uid = s.log.calls("newMessageReceived").value(0).section(' ', 1);
        Message *share = Xmpp::messageData()->message(uid);
        s.histories->addNewMessage(share, NewMessageLast);
        s.open("u3");
        const QString card = j("{'ov_share_app_name':'App','ov_share_app_id':'a1'}");
        if (kept) {
            s.sendHost.completed.insert(uid, card);
            cSetToShareContent(QStringLiteral("another share's card"));
        } else {
            cSetToShareContent(card);
        }
        s.w->onParseShareSuccess(uid);
        QCOMPARE(share->content(), card);
        QCOMPARE(s.log.calls(),
                 QStringList({"sendMessage u2 " + uid + " attention=0", "msgUpdated u2 " + uid}));
        s.log.clear();
        s.w->onParseShareSuccess("gone");
        QCOMPARE(s.log.calls(), QStringList());
    }

    // The lookup's failure: the message failed, one line naming the uid and the content's
    // length (never the content), and the box; the box also for a message that is gone.
    void shareFailed() {
        Screen s;
        TestSupport::FakeBoxLayer layer;
        TestSupport::ScopedBoxLayer useLayer(&layer);
        TestSupport::LogCapture capture;
        s.open("u2");
        s.w->sendShareMessage(j("{'ov_share_web_title':'private title'}"), QString());
        const QString uid = s.log.calls("newMessageReceived").value(0).section(' ', 1);
        const int length = Xmpp::messageData()->message(uid)->content().size();
        s.log.clear();
        s.w->onParseShareFailed(uid);
        QCOMPARE(s.log.calls(), QStringList{"chatMessageSent 2 " + uid});
        QVERIFY(capture.contains(
            QStringLiteral("id is %1 ,content length is %2").arg(uid).arg(length)));
        QVERIFY(!capture.contains("private title"));
        auto *box = qobject_cast<InformBox *>(layer.current);
        QVERIFY(box);
        QCOMPARE(box->message().text().original(), QString("Share ID is illegal"));
        s.w->onParseShareFailed("gone");
        QVERIFY(capture.contains("but it is not exit, id is gone"));
    }

    // The cancel cross of the line above the composer stays for a reply or messages waiting
    // to be forwarded, and goes otherwise.
    void updatePreview_data() {
        QTest::addColumn<QString>("pending"); // "reply", "forward" or ""
        QTest::addColumn<bool>("visible");
        QTest::newRow("reply") << "reply" << true;
        QTest::newRow("forward") << "forward" << true;
        QTest::newRow("neither") << "" << false;
    }
    void updatePreview() {
        QFETCH(QString, pending);
        QFETCH(bool, visible);
        Screen s;
        s.stored("r1", "u2", Message::Text);
        s.open("u2");
        if (pending == QLatin1String("reply")) {
            App::setContextItem("r1");
            s.w->onReplyToMessage();
        }
        s.content.forwarding = pending == QLatin1String("forward");
        s.w->replyCancelButton()->show();
        s.w->updatePreview();
        QCOMPARE(s.w->replyCancelButton()->isVisible(), visible);
        QVERIFY(!s.w->previewTimer().isActive());
        int top = 7;
        QVERIFY(!s.w->atTopImportantMsg(top));
        QCOMPARE(top, 7);
        App::setContextItem(QString());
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
