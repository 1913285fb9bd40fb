// The chat screen over real histories, a real message list and the real local storage in a
// temporary folder: construction, which controls show in which state, focus, opening a chat
// (what is saved of the chat left and given back to the chat opened), replies with the cancel
// cross and the return stack, and the delayed per-chat drafts on a clock the test moves.

#include "../history/HistoryWorld.h"

#include "app/ItemRegistry.h"
#include "chat/HistoryWidget.h"
#include "core/settings.h"
#include "files/DataTaskServices.h"
#include "files/SessionDataTaskServices.h"
#include "history/HistoryInner.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/audio.h"
#include "session/login/sessionstate.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/peer/Group.h"
#include "session/registry/Messages.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeChatScreenHost.h"
#include "support/fakes/FakeHistoryListContent.h"
#include "support/fakes/FakeHistoryListTraffic.h"
#include "support/fakes/FakeLinkTargets.h"
#include "support/fakes/RecordingAudioPlayer.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace HistoryWorld;
using TestSupport::RecordingAudioPlayer;

namespace {

using ScopedStore = TestSupport::ScopedInstall<DataTaskServices, &setDataTaskServices>;

// Stands for the main content: it has every upload signal the screen wires, and counts how
// many receivers each one has.
class UploadSource : public QObject {
    Q_OBJECT

public:
    // The receivers of every signal, in declaration order.
    QList<int> receiverCounts() const {
        QList<int> counts;
        const QMetaObject *meta = metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal) continue;
            const QByteArray sig = "2" + method.methodSignature();
            counts << receivers(sig.constData());
        }
        return counts;
    }

signals:
    void photoReady(QString, QString, QString, quint64);
    void photoFailed(QString);
    void photoProgress(QString);
    void audioReady(QString, QString, quint64);
    void audioFailed(QString);
    void audioProgress(QString);
    void documentReady(QString, QString, QString, quint64);
    void documentFailed(QString);
    void documentProgress(QString);
    void videoReady(QString, QString, QString, quint64);
    void videoFailed(QString);
    void videoProgress(QString);
    void parseShareSuccess(QString);
    void parseShareFailed(QString);
};

// Users "u1" and "u2", a group "u1_5", a bot "bot_1" and a channel "ch1"; the screen 500 × 400,
// shown.
struct Screen : World {
    SessionDataTaskServices store;
    ScopedStore useStore{&store};
    TestSupport::FakeHistoryListTraffic traffic{&log};
    TestSupport::ScopedHistoryListTraffic useTraffic{&traffic};
    TestSupport::FakeHistoryListContent content{&log};
    TestSupport::ScopedHistoryListContent useContent{&content};
    TestSupport::FakeChatScreenHost chatHost{&log};
    TestSupport::ScopedChatScreenHost useChatHost{&chatHost};
    std::unique_ptr<HistoryWidget> w;

    Screen() {
        cSetSecurityMode(true);
        cSetShareFromOutside(false);
        addUser(QStringLiteral("u1"));
        addUser(QStringLiteral("u2"));
        Xmpp::peerData()->setContacts({QStringLiteral("u1"), QStringLiteral("u2")}, false);
        Xmpp::Group group(QStringLiteral("u1_5"));
        Xmpp::peerData()->addGroup(&group, false);
        Xmpp::Bot bot(QStringLiteral("bot_1"));
        bot.setMenuITemsJsonData(QStringLiteral(R"([{"name":"Help","content":" hi ","type":1}])"));
        Xmpp::peerData()->addBot(&bot, false);
        Xmpp::Channel channel(QStringLiteral("ch1"));
        Xmpp::peerData()->addChannel(&channel, false);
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
        App::setContextItem(QString());
    }

    Xmpp::Group *group() { return static_cast<Xmpp::Group *>(Xmpp::peerData()->peer("u1_5")); }
    History *historyOf(const QString &peer) { return histories->findOrInsert(peer, 0); }
    void open(const QString &peer, const QString &uid = QString()) {
        w->showPeerHistory(peer, uid);
    }
    QWidget *field() { return w->composer()->textBar()->field(); }
    void type(const QString &text) { QTest::keyClicks(field(), text); }
    // A received message of the peer in its history, registered.
    HistoryItem *item(const QString &peer, const QString &uid) {
        auto *m = new Xmpp::Message(uid);
        m->setType(Xmpp::Message::Text);
        m->setContent(QStringLiteral("text of ") + uid);
        m->setWith(peer);
        m->setSrc(peer);
        m->setTimestamp(QString::number(dayMs(0)));
        m->setChatType(Xmpp::Message::SingleChat);
        m->setDir(Xmpp::Message::Recv);
        m->setReadState(Xmpp::Message::Read);
        m->setState(Xmpp::Message::Success);
        Xmpp::messageData()->cacheMessage(peer, m);
        return histories->addNewMessage(m, NewMessageLast);
    }
};

} // namespace

class ChatScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    InitOpenSSL _openssl;

    // Writes the map and reads it again, as a second start of the program does.
    void restartStorage() {
        Local::_writeMap(Local::WriteMapNow);
        QCOMPARE(Local::readMap(QByteArray()), Local::ReadMapDone);
    }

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

    // Built with nothing open: every control hidden, the side shadow only in the wide layout,
    // no selection; the upload signals reach it once however often it is wired.
    void construction_data() {
        QTest::addColumn<bool>("wide");
        QTest::newRow("wide") << true;
        QTest::newRow("narrow") << false;
    }
    void construction() {
        QFETCH(bool, wide);
        cSetWideMode(wide);
        Screen s;
        HistoryWidget *w = s.w.get();
        const QList<QWidget *> hidden = {
            w->scrollArea(),          w->composer(),        w->replyCancelButton(),
            w->toEndButton(),         w->mentionsPanel(),   w->membersPanel(),
            w->screenShotMenuPanel(), w->attachMenuPanel(), w->emojiPanel(),
            w->documentDropArea(),    w->photoDropArea(),   w->topShadowWidget()};
        for (QWidget *child : hidden) QVERIFY2(child->isHidden(), child->metaObject()->className());
        QCOMPARE(w->sideShadowWidget()->isHidden(), !wide);
        QCOMPARE(w->selectedCount(), 0);
        QVERIFY(!w->history() && !w->peer() && !w->listWidget());
        QVERIFY(w->isActive());
        QVERIFY(!w->canSendMessages(Xmpp::peerData()->peer("u1")));

        UploadSource source;
        w->initConnection(&source);
        w->initConnection(&source);
        const QList<int> counts = source.receiverCounts();
        QCOMPARE(counts.size(), 14);
        for (int count : counts) QCOMPARE(count, 1);
        cSetWideMode(true);
    }

    // Which controls show: the composer only where the list may write, the reply bar only for
    // a reply, a waiting forward or a pending share; nothing without a chat or while sliding.
    void visibility_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("composer");
        QTest::addColumn<bool>("replyBar");
        QTest::newRow("no chat") << QString() << QString() << false << false;
        QTest::newRow("writable") << "u1" << QString() << true << false;
        QTest::newRow("read only") << "u1"
                                   << "insecure" << false << false;
        QTest::newRow("reply") << "u1"
                               << "reply" << true << true;
        QTest::newRow("forward waits") << "u1"
                                       << "forward" << true << true;
        QTest::newRow("share waits") << "u1"
                                     << "share" << true << true;
        QTest::newRow("read only, forward waits") << "u1"
                                                  << "insecure forward" << false << false;
        QTest::newRow("sliding") << "u1"
                                 << "slide" << false << false;
        QTest::newRow("bot_1") << "bot_1" << QString() << true << false;
        QTest::newRow("channel") << "ch1" << QString() << true << false;
    }
    void visibility() {
        QFETCH(QString, peer);
        QFETCH(QString, setup);
        QFETCH(bool, composer);
        QFETCH(bool, replyBar);
        Screen s;
        if (setup.contains("insecure")) cSetSecurityMode(false);
        if (setup.contains("forward")) s.content.forwarding = true;
        if (setup.contains("share")) cSetShareFromOutside(true);
        s.open(peer);
        if (setup == "reply") {
            s.item("u1", "r1");
            App::setContextItem("r1");
            s.w->onReplyToMessage();
        }
        if (setup == "slide") s.w->animShow(QPixmap(), QPixmap(), false);
        s.w->updateControlsVisibility();
        QCOMPARE(!s.w->composer()->isHidden(), composer);
        QCOMPARE(!s.w->replyCancelButton()->isHidden(), replyBar);
        QCOMPARE(!s.w->topShadowWidget()->isHidden(), !peer.isEmpty());
        if (!composer) {
            QVERIFY(s.w->mentionsPanel()->isHidden());
            QVERIFY(s.w->emojiPanel()->isHidden());
            QVERIFY(s.w->attachMenuPanel()->isHidden());
        }
        if (setup == "slide") {
            QVERIFY(s.w->scrollArea()->isHidden());
            QVERIFY(!s.w->isActive());
            _env->step(st::slideDuration + 1);
            QVERIFY(!s.w->showAnimationRunning());
            QVERIFY(!s.w->composer()->isHidden());
            QVERIFY(!s.w->topShadowWidget()->isHidden());
        }
    }

    // The composer follows the chat: voice-only in a voice-only group and back in a user's
    // chat; a bot's menu and nobody else's; a channel's send button shown again.
    void composerModesFollowTheChat() {
        Screen s;
        s.group()->setVoiceState(true);
        s.open("u1_5");
        QVERIFY(s.w->composer()->voiceOnlyMode());
        s.open("u1");
        QVERIFY(!s.w->composer()->voiceOnlyMode());
        s.open("bot_1");
        QVERIFY(s.w->composer()->botMenu()->hasBotMenu());
        s.open("u1");
        QVERIFY(!s.w->composer()->botMenu()->hasBotMenu());
        s.w->composer()->setSendBtnVisible(false);
        s.open("ch1");
        QVERIFY(!s.w->composer()->isSendBtnHidden());
    }

    // The drop areas inside the drag margins (10 on each side of the 500 × 400 screen): one
    // over all for files or for image data, the two halves for files that are all images.
    void dropAreas_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QRect>("document");
        QTest::addColumn<QRect>("photo");
        QTest::newRow("files") << 1 << QRect(10, 10, 480, 380) << QRect();
        QTest::newRow("images") << 2 << QRect(10, 10, 480, 190) << QRect(10, 200, 480, 190);
        QTest::newRow("image data") << 3 << QRect() << QRect(10, 10, 480, 380);
    }
    void dropAreas() {
        QFETCH(int, state);
        QFETCH(QRect, document);
        QFETCH(QRect, photo);
        Screen s;
        s.w->setDragState(state);
        s.w->resize(501, 400);
        s.w->resize(500, 400);
        if (document.isValid()) QCOMPARE(s.w->documentDropArea()->geometry(), document);
        if (photo.isValid()) QCOMPARE(s.w->photoDropArea()->geometry(), photo);
    }

    // Focus goes to the composer where writing is possible, else to the list.
    void focus_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("onList");
        QTest::newRow("writable") << "u1" << QString() << false;
        QTest::newRow("may not send") << "u1"
                                      << "insecure" << true;
        QTest::newRow("voice-only group") << "u1_5"
                                          << "voice" << true;
    }
    void focus() {
        QFETCH(QString, peer);
        QFETCH(QString, setup);
        QFETCH(bool, onList);
        Screen s;
        if (setup == "insecure") cSetSecurityMode(false);
        if (setup == "voice") s.group()->setVoiceState(true);
        s.open(peer);
        s.w->setInnerFocus();
        QVERIFY(s.w->listWidget());
        QCOMPARE(s.w->listWidget()->hasFocus(), onList);
        QCOMPARE(s.field()->hasFocus(), !onList);
    }

    // The open chat again: with a uid the list is kept and the message highlighted; with an
    // empty one the composer, the reply and the list stay.
    void sameChatAgain() {
        Screen s;
        s.item("u1", "m1");
        s.open("u1");
        HistoryInner *list = s.w->listWidget();
        QVERIFY(list);
        App::setContextItem("m1");
        s.w->onReplyToMessage();
        s.type("hello");
        s.open("u1", "m1");
        QCOMPARE(s.w->listWidget(), list);
        QCOMPARE(s.w->highlightedMsgUid(), QStringLiteral("m1"));
        QVERIFY(s.w->highlightTimer().isActive());
        _env->clock.advance(100);
        QCOMPARE(s.w->animActiveTime("m1"), uint64(100));
        QCOMPARE(s.w->animActiveTime("m0"), uint64(0));
        QCOMPARE(s.w->composer()->getFieldLastText(), QStringLiteral("hello"));
        s.open("u1");
        QCOMPARE(s.w->listWidget(), list);
        QCOMPARE(s.w->replyToUid(), QStringLiteral("m1"));
        QCOMPARE(s.w->composer()->getFieldLastText(), QStringLiteral("hello"));
        QVERIFY(!s.w->replyCancelButton()->isHidden());
    }

    // Leaving a chat puts its text, cursor, reply and preview flag into its history and
    // resets the pointer registry; returning gives them back; a reply does not follow to
    // another chat.
    void draftFollowsItsChat() {
        Screen s;
        s.item("u1", "m1");
        s.open("u1");
        App::setContextItem("m1");
        s.w->onReplyToMessage();
        s.type("draft of u1");
        QTest::keyClick(s.field(), Qt::Key_Left);
        App::hoveredItem("m1");
        App::pressedItem("m1");
        App::hoveredLinkItem("m1");
        App::pressedLinkItem("m1");
        App::mousedItem("m1");
        s.open("u2");
        History *a = s.historyOf("u1");
        QCOMPARE(a->getDraft(), QStringLiteral("draft of u1"));
        QCOMPARE(a->getDraftToUid(), QStringLiteral("m1"));
        QCOMPARE(a->getDraftCursor().position, 10);
        QCOMPARE(a->getDraftPreviewCancelled(), false);
        QVERIFY(App::hoveredItem().isEmpty() && App::pressedItem().isEmpty() &&
                App::hoveredLinkItem().isEmpty() && App::pressedLinkItem().isEmpty() &&
                App::mousedItem().isEmpty() && App::contextItem().isEmpty());
        QCOMPARE(s.w->selectedCount(), 0);
        QVERIFY(s.w->replyToUid().isEmpty());
        QVERIFY(s.w->replyCancelButton()->isHidden());
        QVERIFY(s.w->composer()->getFieldLastText().isEmpty());

        s.open("u1");
        QCOMPARE(s.w->composer()->getFieldLastText(), QStringLiteral("draft of u1"));
        QCOMPARE(s.w->composer()->fieldTextCursor().position(), 10);
        QCOMPARE(s.w->replyToUid(), QStringLiteral("m1"));
        QVERIFY(!s.w->replyCancelButton()->isHidden());
        // Restoring is a change by code: nothing is scheduled.
        QVERIFY(!s.w->draftTimer().isActive());
    }

    // Leaving writes the stored draft only when a save was pending; a second start reads it.
    void leavingWritesOnlyAPendingDraft_data() {
        QTest::addColumn<bool>("typed");
        QTest::newRow("typed") << true;
        QTest::newRow("set by code") << false;
    }
    void leavingWritesOnlyAPendingDraft() {
        QFETCH(bool, typed);
        {
            Screen s;
            s.open("u1");
            if (typed) {
                s.type("kept");
            } else {
                s.w->setFieldText("not kept");
            }
            s.open("u2");
        }
        restartStorage();
        QCOMPARE(Local::readDraft("u1").text, typed ? QStringLiteral("kept") : QString());
        if (!typed) return;
        restartStorage();
        Screen again;
        again.open("u1");
        QCOMPARE(again.w->composer()->getFieldLastText(), QStringLiteral("kept"));
        QCOMPARE(again.w->composer()->fieldTextCursor().position(), 4);
    }

    // A voice message that plays in the chat left is paused; any other state is left alone.
    void voiceMessagePaused_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("paused");
        QTest::newRow("starting") << int(AudioPlayerState::Starting) << true;
        QTest::newRow("playing") << int(AudioPlayerState::Playing) << true;
        QTest::newRow("paused") << int(AudioPlayerState::Paused) << false;
        QTest::newRow("stopped") << int(AudioPlayerState::Stopped) << false;
    }
    void voiceMessagePaused() {
        QFETCH(int, state);
        QFETCH(bool, paused);
        Screen s;
        RecordingAudioPlayer::log = &s.log;
        const AudioPlayerFactory before =
            setAudioPlayerFactory([] { return std::make_unique<RecordingAudioPlayer>(); });
        audioInit();
        static_cast<RecordingAudioPlayer *>(audioPlayer())->voiceState = AudioPlayerState(state);
        s.open("u1");
        s.open("u2");
        QCOMPARE(
            s.log.count(QStringLiteral("player.pauseresume %1 0").arg(int(OverviewVoiceMessages))),
            paused ? 1 : 0);
        audioFinish();
        setAudioPlayerFactory(before);
    }

    // Where a chat opens: its remembered place only when asked for its first unread message
    // (or nothing when it has none); an explicit other message drops the remembered place; a
    // waiting forward keeps the draft's reply out; an unknown peer closes the chat.
    void remembered_data() {
        QTest::addColumn<QString>("at");
        QTest::addColumn<int>("lastWidth");
        QTest::addColumn<QString>("shownAt");
        QTest::addColumn<int>("lastWidthAfter");
        QTest::newRow("at the bottom") << QString() << 0 << QString() << 0;
        QTest::newRow("scrolled up") << QString() << 500 << "m2" << 500;
        QTest::newRow("explicit message") << "m3" << 500 << "m3" << 0;
    }
    void remembered() {
        QFETCH(QString, at);
        QFETCH(int, lastWidth);
        QFETCH(QString, shownAt);
        QFETCH(int, lastWidthAfter);
        Screen s;
        for (int i = 0; i < 5; ++i) s.item("u1", QStringLiteral("m%1").arg(i));
        History *a = s.historyOf("u1");
        a->setLastWidth(lastWidth);
        a->setLastShowAtMsgUid(lastWidth ? QStringLiteral("m2") : QString());
        s.open("u1", at);
        QCOMPARE(s.w->msgUid(), shownAt);
        QCOMPARE(a->getLastWidth(), lastWidthAfter);
    }
    void leftAtTheBottomForgetsThePlace() {
        Screen s;
        s.item("u1", "m1");
        s.historyOf("u1")->setLastWidth(500);
        s.open("u1", "m1");
        s.open("u2");
        QCOMPARE(s.historyOf("u1")->getLastWidth(), 0);
        QVERIFY(s.historyOf("u1")->getLastShowAtMsgUid().isEmpty());
    }
    void leftScrolledUpKeepsThePlace() {
        Screen s;
        for (int i = 0; i < 40; ++i) s.item("u1", QStringLiteral("m%1").arg(i));
        s.open("u1");
        QVERIFY(QTest::qWaitFor([&] { return s.w->listWidget()->isActive(); }, 5000));
        QVERIFY(s.w->scrollArea()->scrollTopMax() > 0);
        s.w->scrollArea()->scrollToY(0);
        s.open("u2");
        History *a = s.historyOf("u1");
        QCOMPARE(a->getLastWidth(), s.w->width());
        QCOMPARE(a->getLastScrollTop(), 0);
    }
    void forwardingKeepsTheDraftReplyOut() {
        Screen s;
        s.historyOf("u1")->setDraft("text");
        s.historyOf("u1")->setDraftToUid("m1");
        s.content.forwarding = true;
        s.open("u1");
        QCOMPARE(s.w->composer()->getFieldLastText(), QStringLiteral("text"));
        QVERIFY(s.w->replyToUid().isEmpty());
    }
    void unknownPeerCloses() {
        Screen s;
        s.open("u1");
        QVERIFY(s.w->listWidget());
        s.open("u99");
        QVERIFY(!s.w->peer() && !s.w->history() && !s.w->listWidget());
        QVERIFY(s.w->composer()->isHidden());
        QVERIFY(s.w->scrollArea()->isHidden());
    }

    // The draft of typing: one change waits 1000 ms; steady typing is written at the first
    // change 5000 ms or more after the first unwritten one; code changes schedule nothing.
    void draftTimers() {
        Screen s;
        s.open("u1");
        s.type("x");
        QVERIFY(s.w->draftTimer().isActive());
        QCOMPARE(s.w->draftTimer().interval(), HistoryWidget::kDraftSaveDelayMs);
        QVERIFY(!Local::hasDraftPositions("u1"));
        s.w->onDraftSave(); // what the timer's end does
        QVERIFY(!s.w->draftTimer().isActive());
        QCOMPARE(Local::readDraftPositions("u1").position, 1);

        // Steady typing, one key every 800 ms from t0: written at t0 + 5600, the first change
        // at least 5000 ms after t0.
        int written = -1;
        for (int k = 0; k <= 8; ++k) {
            if (k) _env->clock.advance(800);
            s.type("y");
            if (written < 0 && Local::readDraftPositions("u1").position > 1) written = k * 800;
        }
        QCOMPARE(written, 5600);
        QCOMPARE(Local::readDraftPositions("u1").position, 9); // "x" and eight keys
        QVERIFY(s.w->draftTimer().isActive()); // the two keys after the write wait again

        s.w->onDraftSave();
        s.w->setFieldText("by code");
        QVERIFY(!s.w->draftTimer().isActive());
    }

    // A cursor moved to the very start schedules a save only to replace a stored cursor.
    void cursorAtTheStart_data() {
        QTest::addColumn<bool>("stored");
        QTest::newRow("none stored") << false;
        QTest::newRow("one stored") << true;
    }
    void cursorAtTheStart() {
        QFETCH(bool, stored);
        Screen s;
        s.open("u1");
        if (stored) Local::writeDraftPositions("u1", MessageCursor(3, 3, 0));
        s.w->onFieldCursorChanged();
        QCOMPARE(s.w->draftTimer().isActive(), stored);
    }

    // A draft emptied of text and reply is removed from storage; a text with mentions is not
    // stored and removes the older stored draft, so it cannot come back after a restart.
    void storedDraftRemoved_data() {
        QTest::addColumn<bool>("mentions");
        QTest::newRow("emptied") << false;
        QTest::newRow("mentions") << true;
    }
    void storedDraftRemoved() {
        QFETCH(bool, mentions);
        {
            Screen s;
            s.open("u1");
            s.type("old");
            s.w->saveDraftNow();
            if (mentions) {
                s.w->composer()->setAtList({QStringLiteral("u2")});
                s.type(" @b");
            } else {
                for (int i = 0; i < 3; ++i) QTest::keyClick(s.field(), Qt::Key_Backspace);
            }
            s.w->saveDraftNow();
            if (mentions) QVERIFY(Local::hasDraftPositions("u1"));
        }
        restartStorage();
        QCOMPARE(Local::readDraft("u1").text, QString());
    }

    // The reply: taken from the context item, it drops a waiting forward and is saved at once.
    void replyToMessage() {
        Screen s;
        s.item("u1", "m1");
        s.open("u1");
        s.w->onReplyToMessage();
        QVERIFY(s.w->replyToUid().isEmpty());
        App::setContextItem("m1");
        s.log.clear();
        s.w->onReplyToMessage();
        QCOMPARE(s.w->replyToUid(), QStringLiteral("m1"));
        QCOMPARE(s.log.count("cancelForwarding"), 1);
        QVERIFY(!s.w->replyCancelButton()->isHidden());
        QVERIFY(s.field()->hasFocus());
        restartStorage();
        QCOMPARE(Local::readDraft("u1").replyTo, QStringLiteral("m1"));
    }

    // The context item joins the list's whole-message selection and leaves it alone; who read
    // an own group message is asked only for read states 12 and 15.
    void contextSelectionAndReadState() {
        Screen s;
        s.item("u1", "m1");
        s.item("u1", "m2");
        s.open("u1");
        HistoryInner *list = s.w->listWidget();
        QVERIFY(list);
        App::setContextItem("m1");
        s.w->selectMessage();
        App::setContextItem("m2");
        s.w->selectMessage();
        QCOMPARE(list->selectedItems().size(), 2);
        s.w->onClearOneSelected();
        QCOMPARE(list->selectedItems().size(), 1);
        QCOMPARE(list->selectedItems().firstKey()->uuid(), QStringLiteral("m1"));
        s.w->onClearSelected();
        QVERIFY(list->selectedItems().isEmpty());

        TestSupport::FakeMainContentTargets targets(&s.log);
        TestSupport::ScopedInstall<App::MainContentTargets, &App::setMainContentTargets> use(
            &targets);
        Xmpp::setSelf(QStringLiteral("u1"));
        s.group()->setMembers({QStringLiteral("u1"), QStringLiteral("u2")});
        auto *m = new Xmpp::Message(QStringLiteral("g1"));
        m->setType(Xmpp::Message::Text);
        m->setWith(QStringLiteral("u1_5"));
        m->setSrc(QStringLiteral("u1"));
        m->setTimestamp(QString::number(dayMs(0)));
        m->setChatType(Xmpp::Message::GroupChat);
        m->setDir(Xmpp::Message::Send);
        m->setReadState(Xmpp::Message::groupSomeoneRead);
        Xmpp::messageData()->cacheMessage(QStringLiteral("u1_5"), m);
        QVERIFY(s.histories->addNewMessage(m, NewMessageLast));
        s.log.clear();
        App::setContextItem("g1");
        s.w->groupMessageStatusFetch();
        m->setReadState(Xmpp::Message::groupAllRead);
        s.w->groupMessageStatusFetch();
        App::setContextItem("m1");
        s.w->groupMessageStatusFetch();
        QCOMPARE(s.log.calls(QStringLiteral("content.")),
                 QStringList{QStringLiteral("content.fetchGroupMsgStatus u1_5 g1")});
        Xmpp::setSelf(QString());
    }

    // The cancel cross drops the first of: a waiting forward, the reply, the pending share.
    void cancelCross_data() {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("reply");
        QTest::addColumn<bool>("share");
        QTest::addColumn<bool>("forwardCancelled");
        QTest::addColumn<bool>("replyAfter");
        QTest::addColumn<bool>("shareAfter");
        QTest::newRow("forward, reply") << true << true << false << true << true << false;
        QTest::newRow("reply, share") << false << true << true << false << false << true;
        QTest::newRow("share") << false << false << true << false << false << false;
    }
    void cancelCross() {
        QFETCH(bool, forward);
        QFETCH(bool, reply);
        QFETCH(bool, share);
        QFETCH(bool, forwardCancelled);
        QFETCH(bool, replyAfter);
        QFETCH(bool, shareAfter);
        Screen s;
        s.item("u1", "m1");
        s.open("u1");
        if (reply) {
            App::setContextItem("m1");
            s.w->onReplyToMessage();
        }
        s.content.forwarding = forward;
        cSetShareFromOutside(share);
        s.log.clear();
        QTest::mouseClick(s.w->replyCancelButton(), Qt::LeftButton);
        QCOMPARE(s.log.count("cancelForwarding"), forwardCancelled ? 1 : 0);
        QCOMPARE(!s.w->replyToUid().isEmpty(), replyAfter);
        QCOMPARE(cShareFromOutside(), shareAfter);
    }

    // Without a reply, cancelReply drops the share and saves no draft.
    void cancelReplyWithoutReply() {
        Screen s;
        s.open("u1");
        s.w->setFieldText("unsaved");
        cSetShareFromOutside(true);
        s.w->cancelReply();
        QVERIFY(!cShareFromOutside());
        QVERIFY(!Local::hasDraftPositions("u1"));
        restartStorage();
        QCOMPARE(Local::readDraft("u1").text, QString());
    }

    // The return stack: a null item, another peer's stack and removed items change nothing;
    // a restored stack ends at its last uid that still has an item; an item removed while it
    // is the target gives way to the one before it.
    void replyReturns() {
        Screen s;
        HistoryItem *m1 = s.item("u1", "m1");
        HistoryItem *m2 = s.item("u1", "m2");
        s.open("u1");
        s.w->pushReplyReturn(nullptr);
        QVERIFY(s.w->replyReturns().isEmpty());
        s.w->setReplyReturns("u2", {"m1"});
        QVERIFY(s.w->replyReturns().isEmpty());
        s.w->setReplyReturns("u1", {"m1", "m2", "gone1", "gone2"});
        QCOMPARE(s.w->replyReturns(), QList<QString>({"m1", "m2"}));
        QCOMPARE(s.w->replyReturn(), m2);
        s.w->itemRemoved(m2);
        QCOMPARE(s.w->replyReturn(), m1);
        QCOMPARE(s.w->replyReturns(), QList<QString>({"m1"}));
        s.w->pushReplyReturn(m2);
        QCOMPARE(s.w->replyReturns(), QList<QString>({"m1", "m2"}));
        s.open("u2");
        QVERIFY(s.w->replyReturns().isEmpty());
        QVERIFY(!s.w->replyReturn());
    }

    // Deleting the screen with a chat open lets go of the list before the rest.
    void destroyedWithAChatOpen() {
        Screen s;
        s.item("u1", "m1");
        s.open("u1");
        s.type("x");
        s.w.reset();
        QVERIFY(true);
    }
};

QTEST_MAIN(ChatScreenTest)

#include "tst_chatscreen.moc"
