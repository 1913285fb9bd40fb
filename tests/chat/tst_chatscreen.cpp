// The chat screen over real histories, a real message list and the real local storage in a
// temporary folder: construction, which controls show in which state, focus, opening a chat
// (what is saved of the chat left and given back to the chat opened), replies with the cancel
// cross and the return stack, and the delayed per-chat drafts on a clock the test moves.

#include "../history/HistoryWorld.h"
#include "../history/ListWorld.h"

#include "ChatScreenWorld.h"
#include "PictureLines.h"
#include "app/ItemRegistry.h"
#include "chat/HistoryWidget.h"
#include "core/settings.h"
#include "history/HistoryInner.h"
#include "history/HistoryTexts.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/audio.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/peer/Group.h"
#include "session/registry/Messages.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"
#include "support/LogCapture.h"
#include "support/ProgramIcons.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeChatScreenView.h"
#include "support/fakes/FakeLinkTargets.h"
#include "support/fakes/FakeMessageActionsHost.h"
#include "support/fakes/RecordingAudioPlayer.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace HistoryWorld;
using TestSupport::RecordingAudioPlayer;

namespace {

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
struct Screen : World, ChatScreenWorld::ScreenFakes {
    TestSupport::FakeChatScreenView view{&log};
    TestSupport::ScopedChatScreenView useView{&view};
    TestSupport::FakeMessageActionsHost actions{&log};
    TestSupport::ScopedMessageActionsHost useActions{&actions};
    std::unique_ptr<HistoryWidget> w;

    Screen() : ScreenFakes(&log) {
        cSetSecurityMode(true);
        cSetShareFromOutside(false);
        addUser(QStringLiteral("u1"));
        addUser(QStringLiteral("u2"));
        Xmpp::peerData()->setContacts({QStringLiteral("u1"), QStringLiteral("u2")}, false);
        Xmpp::Group group(QStringLiteral("u1_5"));
        group.setNickname(QStringLiteral("Team"));
        group.setMembers({QStringLiteral("u1"), QStringLiteral("u2")});
        Xmpp::peerData()->addGroup(&group, false);
        Xmpp::Bot bot(QStringLiteral("bot_1"));
        bot.setMenuITemsJsonData(QStringLiteral(R"([{"name":"Help","content":" hi ","type":1}])"));
        Xmpp::peerData()->addBot(&bot, false);
        Xmpp::Channel channel(QStringLiteral("ch1"));
        Xmpp::peerData()->addChannel(&channel, false);
        Xmpp::peerData()->setSubscribedChannels({QStringLiteral("ch1")}, false);
        w = ChatScreenWorld::shownScreen();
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
    // A received message of the peer in its history, registered; in a group from `from`, at
    // `timestamp` (the decimal text of its milliseconds); stored only, without an item, when
    // `shown` is false.
    HistoryItem *item(const QString &peer, const QString &uid, const QString &from = QString(),
                      const QString &timestamp = QString(), bool shown = true) {
        Xmpp::Message *m = ChatScreenWorld::textMessage(
            peer, uid, from.isEmpty() ? peer : from,
            timestamp.isEmpty() ? QString::number(dayMs(0)) : timestamp, false);
        Xmpp::messageData()->cacheMessage(peer, m);
        return shown ? histories->addNewMessage(m, NewMessageLast) : nullptr;
    }
    // The open chat's list once its first page is placed.
    bool settled() {
        return QTest::qWaitFor([&] { return w->listWidget() && w->listWidget()->isActive(); },
                               5000);
    }
    // The screen's own painting, without its children.
    QImage paintOwn() {
        QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        w->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return image;
    }
    // The background as one colour: the content's cached picture.
    void plainBackground(const QColor &color) {
        QPixmap picture(w->size());
        picture.fill(color);
        view.cached = picture;
    }
};

// The own account for the water mark and the cloud folder: "u13800138000", Ann the chief.
struct OwnAccount {
    Xmpp::User *user;
    explicit OwnAccount(World &world) {
        user = world.addUser(QStringLiteral("u13800138000"));
        user->setNickname(QStringLiteral("Ann"));
        user->setDuty(QStringLiteral("Chief"));
        Xmpp::setSelf(QStringLiteral("u13800138000"));
    }
    ~OwnAccount() { Xmpp::setSelf(QString()); }
};

// The first and last column of a row whose pixel differs from `background`; (-1, -1) when
// none does.
QPair<int, int> inkedSpan(const QImage &image, int y, QRgb background) {
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) == background) continue;
        if (first < 0) first = x;
        last = x;
    }
    return {first, last};
}

} // namespace

class ChatScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    std::unique_ptr<ChatScreenWorld::FreshStorage> _storage;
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
    void init() { _storage = std::make_unique<ChatScreenWorld::FreshStorage>(); }
    void cleanup() { _storage.reset(); }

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

    // A shown panel covers only what lies wholly under it: the list beside or under a part of
    // the attach menu is still painted (it skips painting only where it is covered), a spot
    // inside the menu is covered, and a hidden menu covers nothing.
    void panelsCoverOnlyWhatLiesUnder() {
        Screen s;
        s.open("u2");
        Dropdown *menu = s.w->attachMenuPanel();
        menu->showStart();
        _env->step(1000);
        QVERIFY(!menu->isHidden());
        // A spot at the menu's middle, inside its shadow.
        const QRect inner(menu->mapToGlobal(menu->rect().center()) - QPoint(3, 3), QSize(6, 6));
        QVERIFY(s.w->contentOverlapped(inner));
        QWidget *list = s.w->listWidget();
        QVERIFY(list);
        const QRect whole(list->mapToGlobal(QPoint()), list->size());
        QVERIFY(whole.intersects(inner));
        QVERIFY(!s.w->contentOverlapped(whole));
        menu->fastHide();
        QVERIFY(!s.w->contentOverlapped(inner));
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
        QTest::newRow("messages selected") << "u1"
                                           << "selected" << true;
        QTest::newRow("recording") << "u1"
                                   << "recording" << true;
    }
    void focus() {
        QFETCH(QString, peer);
        QFETCH(QString, setup);
        QFETCH(bool, onList);
        Screen s;
        if (setup == "insecure") cSetSecurityMode(false);
        if (setup == "voice") s.group()->setVoiceState(true);
        if (setup == "selected") s.item("u1", "m1");
        cSetHasAudioCapture(setup == "recording");
        s.open(peer);
        if (setup == "selected") {
            QVERIFY(s.settled());
            s.w->listWidget()->selectItem(App::histItemById("u1", "m1"));
            s.w->updateTopBarSelection();
            s.field()->setFocus();
        }
        if (setup == "recording") {
            InputToolBarText *bar = s.w->composer()->textBar();
            bar->updateRecordStatus();
            const QPoint record =
                bar->control(InputToolBarText::Control::Send)->geometry().center();
            QMouseEvent over(QEvent::MouseMove, record, bar->mapToGlobal(record), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &over);
            QVERIFY(bar->overRecordButton());
            QTest::mousePress(bar, Qt::LeftButton, {}, record);
            QVERIFY(s.w->composer()->isRecording());
        }
        s.w->setInnerFocus();
        cSetHasAudioCapture(false);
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

    // After a restart the stored reply, text and cursor come back whole, also when the chat
    // list took the stored draft for its row before the chat was opened.
    void storedReplyAndCursorAfterRestart_data() {
        QTest::addColumn<bool>("rowFirst");
        QTest::newRow("chat opened first") << false;
        QTest::newRow("row painted first") << true;
    }
    void storedReplyAndCursorAfterRestart() {
        QFETCH(bool, rowFirst);
        {
            Screen s;
            s.item("u1", "m1");
            s.open("u1");
            App::setContextItem("m1");
            s.w->onReplyToMessage();
            s.type("kept");
            QTest::keyClick(s.field(), Qt::Key_Left);
            s.open("u2");
        }
        restartStorage();
        Screen again;
        again.item("u1", "m1");
        if (rowFirst) {
            History *history = again.historyOf("u1");
            history->takeStoredDraft();
            QCOMPARE(history->getDraft(), QStringLiteral("kept"));
            QCOMPARE(history->getDraftToUid(), QStringLiteral("m1"));
            history->takeStoredDraft(); // storage gives it once: what the history holds stays
            QCOMPARE(history->getDraftToUid(), QStringLiteral("m1"));
        }
        again.open("u1");
        QCOMPARE(again.w->composer()->getFieldLastText(), QStringLiteral("kept"));
        QCOMPARE(again.w->composer()->fieldTextCursor().position(), 3);
        QCOMPARE(again.w->replyToUid(), QStringLiteral("m1"));
        QVERIFY(!again.w->replyCancelButton()->isHidden());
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
        QCOMPARE(s.log.calls(QStringLiteral("fetchGroupMsgStatus")),
                 QStringList{QStringLiteral("fetchGroupMsgStatus u1_5 g1")});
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

    // A removed item that the reply quotes ends the reply (and the stored draft's with it);
    // another one leaves it.
    void removedReplyTarget() {
        Screen s;
        HistoryItem *m1 = s.item("u1", "m1");
        HistoryItem *m2 = s.item("u1", "m2");
        s.open("u1");
        App::setContextItem("m1");
        s.w->onReplyToMessage();
        s.w->itemRemoved(m2);
        QCOMPARE(s.w->replyToUid(), QStringLiteral("m1"));
        s.w->itemRemoved(m1);
        QVERIFY(s.w->replyToUid().isEmpty());
        QVERIFY(s.w->replyCancelButton()->isHidden());
        restartStorage();
        QVERIFY(Local::readDraft("u1").replyTo.isEmpty());
    }

    // ---- painting and the top bar ----

    // The water mark: only with the server's flag, the own user known and a group open; the
    // own name with duty, two spaces and the last four digits of the own number, in the water
    // mark's colour along lines rising at 30 degrees.
    void waterMark_data() {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("text");
        QTest::newRow("group") << true << true << "u1_5"
                               << "Chief - Ann  8000";
        QTest::newRow("flag off") << false << true << "u1_5" << QString();
        QTest::newRow("own user unknown") << true << false << "u1_5" << QString();
        QTest::newRow("user chat") << true << true << "u1" << QString();
        QTest::newRow("no chat") << true << true << QString() << QString();
    }
    void waterMark() {
        QFETCH(bool, flag);
        QFETCH(bool, own);
        QFETCH(QString, peer);
        QFETCH(QString, text);
        Screen s;
        std::unique_ptr<OwnAccount> account;
        if (own) account = std::make_unique<OwnAccount>(s);
        Xmpp::server().dynamicFunctionInfo.supportGroupWaterMark = flag;
        TestSupport::LogCapture log;
        s.open(peer);
        s.paintOwn();
        Xmpp::server().dynamicFunctionInfo.supportGroupWaterMark = false;
        QCOMPARE(s.w->waterMarkString(), text);
        // The own name and number stay in the picture: nothing of them reaches the log.
        QVERIFY(!log.contains("Ann") && !log.contains("8000"));
        if (text.isEmpty()) {
            QVERIFY(s.w->waterMarkPicture().isNull());
            return;
        }
        const QImage mark =
            s.w->waterMarkPicture().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(mark.size(), s.w->size());
        int opaque = 0;
        for (int y = 0; y < mark.height(); ++y) {
            for (int x = 0; x < mark.width(); ++x) {
                const QRgb c = mark.pixel(x, y);
                if (qAlpha(c) < 250) continue;
                ++opaque;
                QCOMPARE(QColor(c), QColor(185, 201, 217));
            }
        }
        QVERIFY(opaque > 100);
        QCOMPARE(TestSupport::lineDirection(mark, {0, 15, 30, 45, 60},
                                            [](QRgb c) { return qAlpha(c) >= 128; }),
                 30);
    }

    // The picture is made again only when the size or the text changes; twice the size on a
    // high-density screen.
    void waterMarkRebuilt() {
        Screen s;
        OwnAccount account(s);
        Xmpp::server().dynamicFunctionInfo.supportGroupWaterMark = true;
        s.open("u1_5");
        s.paintOwn();
        const qint64 first = s.w->waterMarkPicture().cacheKey();
        s.paintOwn();
        QCOMPARE(s.w->waterMarkPicture().cacheKey(), first);
        s.w->resize(520, 400);
        s.paintOwn();
        const qint64 resized = s.w->waterMarkPicture().cacheKey();
        QVERIFY(resized != first);
        QCOMPARE(s.w->waterMarkPicture().size(), QSize(520, 400));
        account.user->setNickname(QStringLiteral("Bea"));
        s.paintOwn();
        QVERIFY(s.w->waterMarkPicture().cacheKey() != resized);
        QCOMPARE(s.w->waterMarkString(), QStringLiteral("Chief - Bea  8000"));

        cSetRetina(true);
        cSetRetinaFactor(2.);
        cSetIntRetinaFactor(2);
        s.paintOwn();
        cSetRetina(false);
        cSetRetinaFactor(1.);
        cSetIntRetinaFactor(1);
        Xmpp::server().dynamicFunctionInfo.supportGroupWaterMark = false;
        QCOMPARE(s.w->waterMarkPicture().size(), QSize(1040, 800));
    }

    // The content's cached picture at its offset when it is ready; else the chat background
    // itself, tiled or cropped to cover, continuing behind a shown top bar.
    void background_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("topBar");
        QTest::addColumn<QPoint>("red");
        QTest::addColumn<QPoint>("notRed");
        QTest::newRow("cached") << "cached" << false << QPoint(15, 25) << QPoint(5, 25);
        QTest::newRow("cached, top bar") << "cached" << true << QPoint(15, 60) << QPoint(15, 70);
        QTest::newRow("tiled") << "tiled" << false << QPoint(5, 0) << QPoint(5, 14);
        QTest::newRow("tiled, top bar") << "tiled" << true << QPoint(5, 6) << QPoint(5, 0);
        QTest::newRow("cover") << "cover" << false << QPoint(5, 55) << QPoint(5, 65);
        QTest::newRow("cover, top bar") << "cover" << true << QPoint(5, 2) << QPoint(5, 10);
    }
    void background() {
        QFETCH(QString, kind);
        QFETCH(bool, topBar);
        QFETCH(QPoint, red);
        QFETCH(QPoint, notRed);
        Screen s;
        cSetSecurityMode(false); // no bubble over the background
        s.view.topBar = topBar;
        s.view.height = 454;
        // A picture red in its top half and blue in its bottom half.
        QPixmap halves(20, 20);
        halves.fill(Qt::blue);
        {
            QPainter p(&halves);
            p.fillRect(0, 0, 20, 10, Qt::red);
        }
        QPixmap cached(100, 100);
        cached.fill(Qt::red);
        if (kind == "cached") {
            s.view.cached = cached;
            s.view.cachedAt = QPoint(10, 20);
        }
        cSetChatBackground(&halves);
        cSetTileBackground(kind == "tiled");
        s.view.coverTo = QRect(0, 0, 500, 60);
        s.view.coverFrom = QRect(0, 0, 20, 10);
        const QImage image = s.paintOwn();
        cSetChatBackground(nullptr);
        cSetTileBackground(false);
        QCOMPARE(QColor(image.pixel(red)), QColor(Qt::red));
        QVERIFY(QColor(image.pixel(notRed)) != QColor(Qt::red));
    }

    // The strip above the composer: a reply before a waiting forward before a share from
    // outside; none without a composer (outside security mode nothing may be written here).
    void fieldBar_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<bool>("forwardAsked");
        QTest::addColumn<bool>("inked");
        QTest::newRow("nothing") << QString() << false << false << false;
        QTest::newRow("reply") << "reply" << true << false << true;
        QTest::newRow("reply and forward") << "reply forward" << true << false << true;
        QTest::newRow("forward") << "forward" << true << true << true;
        QTest::newRow("forward without texts") << "forward bare" << true << true << false;
        QTest::newRow("share") << "share" << true << false << true;
        QTest::newRow("forward and share") << "forward share" << true << true << true;
        QTest::newRow("reply, insecure") << "reply insecure" << false << false << false;
    }
    void fieldBar() {
        QFETCH(QString, setup);
        QFETCH(bool, bar);
        QFETCH(bool, forwardAsked);
        QFETCH(bool, inked);
        Screen s;
        s.plainBackground(QColor(10, 20, 30));
        Xmpp::peerData()->user("u1")->setNickname(QStringLiteral("Uno"));
        s.item("u1", "m1");
        s.open("u1");
        if (setup.contains("reply")) {
            App::setContextItem("m1");
            s.w->onReplyToMessage();
        }
        if (setup.contains("forward")) {
            s.content.forwarding = true;
            if (!setup.contains("bare")) {
                s.view.forwardFrom.setText(st::msgServiceNameFont, "Bob", _textNameOptions);
                s.view.forwardText.setText(st::msgFont, "two messages", _textDlgOptions);
            }
        }
        if (setup.contains("share")) {
            cSetShareFromOutside(true);
            cSetToShareContent(R"({"ov_share_web_title":" Title ","ov_share_web_des":"Words"})");
        }
        if (setup.contains("insecure")) cSetSecurityMode(false);
        s.w->updateControlsVisibility();
        s.log.clear();
        const QImage image = s.paintOwn();
        cSetToShareContent(QString());
        const int fieldTop = s.w->composer()->y();
        const QRgb background = QColor(10, 20, 30).rgb();
        const QRgb strip = st::taMsgField.bgColor->color.rgb();
        QCOMPARE(image.pixel(250, fieldTop - st::replyHeight + 1) == strip, bar);
        if (!bar) {
            QCOMPARE(image.pixel(250, fieldTop - st::replyHeight + 1), background);
            return;
        }
        QCOMPARE(s.log.count("fillForwardingInfo") > 0, forwardAsked);
        // The texts start at the bar's left inset.
        const int textY = fieldTop - st::replyHeight + st::msgReplyPadding.top() +
                          st::msgServiceNameFont->height / 2;
        const QPair<int, int> span =
            inkedSpan(image.copy(st::replySkip, 0, 200, image.height()), textY, strip);
        QCOMPARE(span.first >= 0, inked);
    }

    // Without a chat, in security mode only: a bubble asking for a chat, wider while a share
    // from outside waits for its chat.
    void selectChatBubble_data() {
        QTest::addColumn<bool>("secure");
        QTest::addColumn<bool>("share");
        QTest::newRow("select a chat") << true << false;
        QTest::newRow("share waits") << true << true;
        QTest::newRow("insecure") << false << false;
    }
    void selectChatBubble() {
        QFETCH(bool, secure);
        QFETCH(bool, share);
        Screen s;
        s.plainBackground(QColor(10, 20, 30));
        cSetSecurityMode(secure);
        cSetShareFromOutside(share);
        const QImage image = s.paintOwn();
        const style::Font &font = st::msgServiceFont;
        const int h =
            font->height + st::msgServicePadding.top() + st::msgServicePadding.bottom() + 2;
        const int top = (s.w->height() - s.w->composer()->height() - h) / 2;
        const QPair<int, int> span = inkedSpan(image, top + h / 2, QColor(10, 20, 30).rgb());
        if (!secure) {
            QCOMPARE(span.first, -1);
            return;
        }
        const QString text = share ? QStringLiteral("Please select a chat to share message")
                                   : QStringLiteral("Please select a chat to start messaging");
        const int w = font->width(text) + st::msgPadding.left() + st::msgPadding.right();
        QCOMPARE(span.second - span.first + 1, w);
        QCOMPARE(span.first, (s.w->width() - w) / 2);
    }

    // The status line under the title: the own cloud folder's capacity, a user's remark, a
    // channel's and a bot's public id; nothing for a group or a channel without an id.
    void statusLine_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("line");
        QTest::newRow("own cloud") << "u13800138000"
                                   << "Capacity: 1.5KB / 2.0MB";
        QTest::newRow("user") << "u1"
                              << "colleague";
        QTest::newRow("channel") << "ch1"
                                 << "Channel ID: news";
        QTest::newRow("bot") << "bot_1"
                             << "ID: b7";
        QTest::newRow("group") << "u1_5" << QString();
        QTest::newRow("channel without id") << "ch2" << QString();
    }
    void statusLine() {
        QFETCH(QString, peer);
        QFETCH(QString, line);
        Screen s;
        OwnAccount account(s);
        account.user->setCurrentCapacity(1536);
        account.user->setMaxCapacity(2 * 1024 * 1024);
        Xmpp::peerData()->user("u1")->setRemark("colleague");
        Xmpp::peerData()->peer("ch1")->setOrvoId("news");
        Xmpp::peerData()->peer("bot_1")->setOrvoId("b7");
        Xmpp::Channel bare(QStringLiteral("ch2"));
        Xmpp::peerData()->addChannel(&bare, false);
        s.open(peer);
        s.log.clear();
        s.w->updateOnlineDisplay(0, 0);
        QCOMPARE(s.w->titlePeerText().plainText(), line);
        QCOMPARE(s.log.count("topBarUpdate"), line.isEmpty() ? 0 : 1);
        // Unchanged: the bar is not repainted again.
        s.w->updateOnlineDisplay(0, 0);
        QCOMPARE(s.log.count("topBarUpdate"), line.isEmpty() ? 0 : 1);
        // A peer update of the open chat has the content recompute it; another's does not.
        s.log.clear();
        s.w->peerUpdated(Xmpp::peerData()->peer("u2"));
        QCOMPARE(s.log.count("updateOnlineDisplay"), 0);
        s.w->peerUpdated(Xmpp::peerData()->peer(peer));
        QCOMPARE(s.log.count("updateOnlineDisplay"), 1);
    }

    // The online state under the title: for a plain user only, not for the customer-service
    // account, the own cloud folder or a group.
    void topBarOnlineState_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("shown");
        QTest::newRow("user") << "u1" << true;
        QTest::newRow("customer service") << "customerservice" << false;
        QTest::newRow("group") << "u1_5" << false;
    }
    void topBarOnlineState() {
        QFETCH(QString, peer);
        QFETCH(bool, shown);
        Screen s;
        s.addUser(QStringLiteral("customerservice"));
        Xmpp::XmppManager manager;
        s.open(peer);
        s.w->updateOnlineDisplay(0, 0);
        QVERIFY(s.w->titlePeerText().isEmpty());
        QImage bar(500, st::topBarHeight, QImage::Format_ARGB32_Premultiplied);
        bar.fill(Qt::white);
        {
            Painter p(&bar);
            s.w->paintTopBar(p, 0., 0);
        }
        const int statusY = st::topBarHeight - st::topBarForwardPadding.bottom() -
                            st::dlgHistFont->height + st::dlgHistFont->height / 2;
        const QPair<int, int> status =
            inkedSpan(bar.copy(0, 0, 440, bar.height()), statusY, QColor(Qt::white).rgb());
        QCOMPARE(status.first >= 0, shown);
    }

    // The title in the top bar: a muted or voice-only group's icon comes first, seen on the
    // bar's white, and moves the title right; a click leads to the chat list in the narrow
    // layout only.
    void topBarTitle_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("shift");
        QTest::newRow("plain group") << QString() << 0;
        QTest::newRow("muted") << "muted" << int(st::dlgImgSkip);
        QTest::newRow("voice only") << "voice" << int(st::dlgImgSkip);
    }
    void topBarTitle() {
        QFETCH(QString, mode);
        QFETCH(int, shift);
        Screen s;
        s.open("u1_5");
        const auto titleLeft = [&] {
            QImage bar(500, st::topBarHeight, QImage::Format_ARGB32_Premultiplied);
            bar.fill(Qt::white);
            {
                Painter p(&bar);
                s.w->paintTopBar(p, 0., 0);
            }
            // The first inked column of the title's line (icons sit in the same line).
            const int y = st::topBarForwardPadding.top() + st::msgNameFont->height / 2;
            return inkedSpan(bar.copy(0, 0, 440, bar.height()), y, QColor(Qt::white).rgb()).first;
        };
        const int plain = titleLeft();
        QVERIFY(plain >= 0);
        // The program's own icons, as the window draws them.
        TestSupport::ProgramIcons icons;
        if (mode == "muted") s.group()->setForbiddenState(true);
        if (mode == "voice") s.group()->setVoiceState(true);
        if (mode.isEmpty()) return;
        // The icon now starts the line; the title's own first column moved by the skip.
        QImage bar(500, st::topBarHeight, QImage::Format_ARGB32_Premultiplied);
        bar.fill(Qt::white);
        {
            Painter p(&bar);
            s.w->paintTopBar(p, 0., 0);
        }
        const int y = st::topBarForwardPadding.top() + st::msgNameFont->height / 2;
        const int iconRight = st::topBarForwardPadding.left() + st::dlgImgSkip;
        const int lineLeft =
            inkedSpan(bar.copy(0, 0, 440, bar.height()), y, QColor(Qt::white).rgb()).first;
        QVERIFY2(lineLeft >= st::topBarForwardPadding.left() && lineLeft < iconRight,
                 qPrintable(QStringLiteral("the line's ink starts at %1").arg(lineLeft)));
        const QPair<int, int> title = inkedSpan(
            bar.copy(iconRight, 0, 440 - iconRight, bar.height()), y, QColor(Qt::white).rgb());
        QCOMPARE(title.first + iconRight - plain, shift);
    }
    // The arrow painted into the top bar lies whole inside the bar, in the column the bar's
    // buttons leave free at the right (wide) or left of the name (narrow), and is painted
    // where it is said to be.
    void topBarArrow_data() {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("peer");
        QTest::newRow("wide, user") << true << "u1";
        QTest::newRow("wide, group") << true << "u1_5";
        QTest::newRow("narrow, user") << false << "u1";
        QTest::newRow("narrow, group") << false << "u1_5";
    }
    void topBarArrow() {
        QFETCH(bool, wide);
        QFETCH(QString, peer);
        struct Restore {
            ~Restore() { cSetWideMode(true); }
        } restore;
        Screen s;
        cSetWideMode(wide);
        s.open(peer);
        const int width = s.w->width(), column = st::topBarForwardPadding.right();
        const QRect arrow = s.w->topBarArrowRect();
        QVERIFY2(
            QRect(0, 0, width, st::topBarHeight).contains(arrow),
            qPrintable(
                QString("arrow at %1..%2 of %3").arg(arrow.left()).arg(arrow.right()).arg(width)));
        if (wide) {
            QVERIFY(arrow.left() >= width - column);
        } else {
            QVERIFY(arrow.right() < column);
        }
        QImage bar(width, st::topBarHeight, QImage::Format_ARGB32_Premultiplied);
        bar.fill(Qt::white);
        {
            Painter p(&bar);
            s.w->paintTopBar(p, 1., 0);
        }
        const QPair<int, int> ink =
            inkedSpan(bar.copy(arrow), arrow.height() / 2, QColor(Qt::white).rgb());
        QVERIFY(ink.first >= 0);
    }

    void topBarClick_data() {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("shown");
        QTest::newRow("narrow") << false << 1;
        QTest::newRow("wide") << true << 0;
    }
    void topBarClick() {
        QFETCH(bool, wide);
        QFETCH(int, shown);
        Screen s;
        cSetWideMode(wide);
        s.open("u1");
        s.w->topBarClick();
        cSetWideMode(true);
        QCOMPARE(s.log.count("showDialogs"), shown);
    }

    // The selection reported to the top bar: the count of whole messages (or of deletable
    // ones), whether all may be deleted and forwarded (never with a poll in a group); focus on
    // the list while anything is selected.
    void topBarSelection_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("listFocus");
        QTest::newRow("nothing") << "u1" << QString() << "topBarShowSelected 0 1 0" << 0 << false;
        QTest::newRow("two messages") << "u1"
                                      << "m1 m2"
                                      << "topBarShowSelected 2 1 1" << 2 << true;
        QTest::newRow("poll in a user chat") << "u1"
                                             << "m1 poll"
                                             << "topBarShowSelected 2 1 1" << 2 << true;
        QTest::newRow("poll in a group") << "u1_5"
                                         << "m1 poll"
                                         << "topBarShowSelected 2 1 0" << 2 << true;
    }
    void topBarSelection() {
        QFETCH(QString, peer);
        QFETCH(QString, select);
        QFETCH(QString, shown);
        QFETCH(int, count);
        QFETCH(bool, listFocus);
        Screen s;
        s.item(peer, "m1", peer == "u1_5" ? "u2" : QString());
        s.item(peer, "m2", peer == "u1_5" ? "u2" : QString());
        HistoryItem *poll = s.item(peer, "poll", peer == "u1_5" ? "u2" : QString());
        poll->message()->setType(Xmpp::Message::GroupVote);
        s.open(peer);
        QVERIFY(s.settled());
        for (const QString &uid : select.split(' ', Qt::SkipEmptyParts)) {
            s.w->listWidget()->selectItem(App::histItemById(peer, uid));
        }
        s.log.clear();
        s.w->updateTopBarSelection();
        QCOMPARE(s.log.count(shown), 1);
        QCOMPARE(s.w->selectedCount(), count);
        QCOMPARE(s.w->listWidget()->hasFocus(), listFocus);
        QCOMPARE(s.field()->hasFocus(), !listFocus);
        // Escape in the list clears a selection, else leaves the chat.
        QSignalSpy cancelled(s.w.get(), &HistoryWidget::cancelled);
        s.w->onListEscapePressed();
        QCOMPARE(cancelled.count(), count ? 0 : 1);
        QVERIFY(s.w->listWidget()->selectedItems().isEmpty());
    }

    // A text range selected in the list counts as nothing to forward or delete, yet the focus
    // goes to the list (where Copy works); Escape there clears it.
    void topBarTextSelection() {
        Screen s;
        struct RowFactory : HistoryWorld::TestFactory {
            HistoryItem *createMessage(History *h, HistoryBlock *b, Xmpp::Message *m) override {
                return new ListWorld::RowItem(h, b, m, HistoryItemMessage, m->content());
            }
        } rows;
        HistoryWorld::ScopedFactory useRows(&rows);
        HistoryItem *item = s.item("u1", "m1");
        s.open("u1");
        QVERIFY(s.settled());
        HistoryInner *list = s.w->listWidget();
        const int y = list->itemTop(item) + 15;
        const auto at = [&](int symbol) {
            return QPoint(ListWorld::kTextLeft + symbol * 10 + 2, y);
        };
        QTest::mousePress(list, Qt::LeftButton, {}, at(1));
        QMouseEvent move(QEvent::MouseMove, at(5), list->mapToGlobal(at(5)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &move);
        s.log.clear();
        // The focus elsewhere, but not in the composer (which clears a text selection when
        // it takes the focus).
        QLineEdit elsewhere(s.w.get());
        elsewhere.setFocus();
        QTest::mouseRelease(list, Qt::LeftButton, {}, at(5));
        // The release reports the selection: one text range.
        QCOMPARE(list->selectedItems().size(), 1);
        QVERIFY(list->selectedItems().cbegin().value() != FullItemSel);
        QCOMPARE(s.log.count("topBarShowSelected 0 0 0"), 1);
        QCOMPARE(s.w->selectedCount(), -1);
        QVERIFY(list->hasFocus());
        // With the focus locked by a modal layer, it stays where it is.
        s.field()->setFocus();
        s.view.locked = true;
        s.w->updateTopBarSelection();
        QVERIFY(s.field()->hasFocus());
        s.w->onListEscapePressed();
        QVERIFY(list->selectedItems().isEmpty());
    }

    // The slide: the old and new pictures move over 240 ms (the top bar's with them); at the
    // end the pictures go, the top bar's buttons come back and the controls show.
    void slide() {
        Screen s;
        s.open("u1");
        const int width = s.w->width();
        QPixmap under(width, st::topBarHeight), over(width, st::topBarHeight);
        under.fill(Qt::red);
        {
            QPainter p(&under);
            p.fillRect(150, 0, 10, st::topBarHeight, Qt::green);
        }
        s.view.topBarPicture = over;
        over.fill(Qt::blue);
        s.view.topBarPicture = over;
        s.log.clear();
        s.w->animShow(QPixmap(s.w->size()), under, false);
        QCOMPARE(s.log.count("topBarStopAnim"), 1);
        QCOMPARE(s.log.count("topBarStartAnim"), 1);
        QVERIFY(s.w->composer()->isHidden());
        QVERIFY(s.w->scrollArea()->isHidden());
        // Where the under picture's green edge and the over picture's left edge are.
        const auto edges = [&] {
            QImage bar(width, st::topBarHeight, QImage::Format_ARGB32_Premultiplied);
            bar.fill(Qt::white);
            {
                Painter p(&bar);
                s.w->paintTopBar(p, 0., 0);
            }
            int green = -1, blue = -1;
            for (int x = 0; x < width; ++x) {
                const QColor c(bar.pixel(x, st::topBarHeight / 2));
                if (green < 0 && c == QColor(Qt::green)) green = x;
                if (blue < 0 && c == QColor(Qt::blue)) blue = x;
            }
            return QPair<int, int>(green, blue);
        };
        const int shift = int(std::floor(st::slideShift * width));
        QCOMPARE(edges(), qMakePair(150, -1));
        _env->step(120);
        anim::ivalue underAt(0, -shift), overAt(width, 0);
        underAt.update(0.5, st::slideFunction);
        overAt.update(0.5, st::slideFunction);
        QVERIFY(underAt.current() + 160 <= overAt.current() && overAt.current() < width);
        QCOMPARE(edges(), qMakePair(underAt.current() + 150, overAt.current()));
        QVERIFY(s.w->showAnimationRunning());
        s.log.clear();
        _env->step(120);
        QVERIFY(!s.w->showAnimationRunning());
        QCOMPARE(s.log.count("topBarStopAnim"), 1);
        QVERIFY(!s.w->composer()->isHidden());
        // Released: the top bar shows the title again, no picture.
        QCOMPARE(edges(), qMakePair(-1, -1));
    }

    // The highlight of a jumped-to message ticks every 7 ms, repainting it through the
    // content, and ends 500 + 3000 ms after it started or when its message goes.
    void highlight() {
        Screen s;
        s.item("u1", "m1");
        HistoryItem *m2 = s.item("u1", "m2");
        s.open("u1", "m1");
        QVERIFY(s.w->highlightTimer().isActive());
        QCOMPARE(s.w->highlightTimer().interval(), 7);
        s.log.clear();
        _env->clock.advance(st::activeFadeInDuration + st::activeFadeOutDuration);
        s.w->onAnimActiveStep();
        QCOMPARE(s.log.count("msgUpdated u1 m1"), 1);
        QCOMPARE(s.w->animActiveTime("m1"), uint64(3500));
        _env->clock.advance(1);
        s.w->onAnimActiveStep();
        QVERIFY(!s.w->highlightTimer().isActive());
        QVERIFY(s.w->highlightedMsgUid().isEmpty());
        QCOMPARE(s.w->animActiveTime("m1"), uint64(0));

        s.open("u1", "m2");
        m2->destroy();
        s.log.clear();
        s.w->onAnimActiveStep();
        QCOMPARE(s.log.count("msgUpdated u1 m2"), 0);
        QVERIFY(!s.w->highlightTimer().isActive());
        QCOMPARE(s.w->animActiveTime("m2"), uint64(0));
    }

    // ---- following the history ----

    // The scroll area: above the composer, shorter by the reply bar while one is wanted;
    // a resize at the end keeps the end, one higher up keeps the scroll top.
    void scrollerSize() {
        Screen s;
        for (int i = 0; i < 40; ++i) s.item("u1", QStringLiteral("m%1").arg(i));
        s.open("u1");
        QVERIFY(s.settled());
        ScrollArea *scroll = s.w->scrollArea();
        const int field = s.w->composer()->height();
        QCOMPARE(scroll->geometry(), QRect(0, 0, 500, 400 - field));
        App::setContextItem("m3");
        s.w->onReplyToMessage();
        QCOMPARE(scroll->geometry(), QRect(0, 0, 500, 400 - field - st::replyHeight));
        s.w->cancelReply();
        QCOMPARE(scroll->height(), 400 - field);

        QCOMPARE(scroll->scrollTop(), scroll->scrollTopMax());
        s.w->resize(500, 300);
        QCOMPARE(scroll->scrollTop(), scroll->scrollTopMax());
        scroll->scrollToY(100);
        s.w->resize(500, 350);
        QCOMPARE(scroll->scrollTop(), 100);
        QCOMPARE(s.w->toEndButton()->geometry().bottom() + 1 + st::historyToEndSkip,
                 scroll->geometry().bottom() + 1);
        QCOMPARE(s.w->toEndButton()->x(), (500 - s.w->toEndButton()->width()) / 2);
    }

    // The to-end button: shown more than a window's minimal height above the end, while the
    // newest messages are not loaded or a reply return waits; never while sliding or before
    // the first page; a click goes to the end and a wheel over it scrolls the list.
    void toEndButton_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("shown");
        QTest::newRow("at the end") << QString() << false;
        QTest::newRow("far up") << "far" << true;
        QTest::newRow("just above") << "near" << false;
        QTest::newRow("newest not loaded") << "unloaded" << true;
        QTest::newRow("reply return") << "return" << true;
        QTest::newRow("far up, sliding") << "far slide" << false;
    }
    void toEndButton() {
        QFETCH(QString, setup);
        QFETCH(bool, shown);
        Screen s;
        for (int i = 0; i < 60; ++i) s.item("u1", QStringLiteral("m%1").arg(i));
        s.open("u1");
        QVERIFY(s.settled());
        ScrollArea *scroll = s.w->scrollArea();
        QVERIFY(scroll->scrollTopMax() > st::wndMinHeight + 100);
        if (setup.contains("far")) scroll->scrollToY(scroll->scrollTopMax() - st::wndMinHeight - 1);
        if (setup.contains("near")) scroll->scrollToY(scroll->scrollTopMax() - st::wndMinHeight);
        if (setup == "unloaded") s.historyOf("u1")->setNotLoadedAtBottom();
        if (setup == "return") s.w->pushReplyReturn(App::histItemById("u1", "m3"));
        if (setup.contains("slide")) s.w->animShow(QPixmap(), QPixmap(), false);
        s.w->updateToEndVisibility();
        QCOMPARE(!s.w->toEndButton()->isHidden(), shown);
        if (setup != "far") return;
        const int top = scroll->scrollTop();
        QWheelEvent wheel(QPointF(5, 5), s.w->toEndButton()->mapToGlobal(QPoint(5, 5)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(s.w->toEndButton(), &wheel);
        QVERIFY(scroll->scrollTop() > top);
        QTest::mouseClick(s.w->toEndButton(), Qt::LeftButton);
        QCOMPARE(scroll->scrollTop(), scroll->scrollTopMax());
        QVERIFY(s.w->toEndButton()->isHidden());
    }

    // Before the first page is placed the button stays hidden whatever the position.
    void toEndButtonBeforeFirstPage() {
        Screen s;
        for (int i = 0; i < 60; ++i) s.item("u1", QStringLiteral("m%1").arg(i));
        s.historyOf("u1")->setNotLoadedAtBottom();
        s.open("u1");
        if (s.w->listWidget()->isActive()) QSKIP("the first page was placed at once");
        s.w->updateToEndVisibility();
        QVERIFY(s.w->toEndButton()->isHidden());
    }

    // A new incoming message: in the open chat of an active window it is read at once; at the
    // end the unread bar goes; otherwise the chat's count is the peer's.
    void newUnreadMessage_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("atEnd");
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("barGone");
        QTest::addColumn<bool>("counted");
        QTest::newRow("active, open, at the end") << true << true << true << true << true << false;
        QTest::newRow("active, open, up") << true << true << false << true << false << false;
        QTest::newRow("active, other chat") << true << false << true << false << false << true;
        QTest::newRow("inactive, open, at the end")
            << false << true << true << false << true << true;
        QTest::newRow("inactive, open, up") << false << true << false << false << false << true;
        QTest::newRow("inactive, other chat") << false << false << true << false << false << true;
    }
    void newUnreadMessage() {
        QFETCH(bool, active);
        QFETCH(bool, open);
        QFETCH(bool, atEnd);
        QFETCH(bool, read);
        QFETCH(bool, barGone);
        QFETCH(bool, counted);
        Screen s;
        for (int i = 0; i < 40; ++i) s.item("u1", QStringLiteral("m%1").arg(i));
        s.open(open ? "u1" : "u2");
        QVERIFY(s.settled());
        History *h = s.historyOf("u1");
        h->setUnreadCount(5, false);
        h->setShowFrom(App::histItemById("u1", "m35"));
        h->addUnreadBar();
        QVERIFY(h->getUnreadBar());
        if (open) {
            s.w->peerMessagesUpdated();
            ScrollArea *scroll = s.w->scrollArea();
            scroll->scrollToY(atEnd ? scroll->scrollTopMax() : 0);
        }
        Xmpp::peerData()->peer("u1")->setUnreadNumber(7);
        s.view.active = active;
        s.log.clear();
        s.w->newUnreadMsg(h, App::histItemById("u1", "m39"));
        QCOMPARE(s.log.count("readServerHistory u1 1"), read ? 1 : 0);
        QCOMPARE(h->getUnreadBar() == nullptr, barGone);
        QCOMPARE(h->getUnreadCount() == 7, counted);
    }

    // Elsewhere: the history is shown at its end next time (the open one scrolls there); a
    // pulled history pages its older messages from the store again; a cleared one ends a drag.
    void historyMoves() {
        Screen s;
        for (int i = 0; i < 40; ++i) s.item("u1", QStringLiteral("m%1").arg(i));
        s.open("u1");
        QVERIFY(s.settled());
        ScrollArea *scroll = s.w->scrollArea();
        scroll->scrollToY(0);
        s.w->historyToDown(s.historyOf("u1"));
        QCOMPARE(s.historyOf("u1")->getLastScrollTop(), std::numeric_limits<int>::max());
        QCOMPARE(scroll->scrollTop(), scroll->scrollTopMax());
        s.w->historyToDown(s.historyOf("u2"));
        QCOMPARE(s.historyOf("u2")->getLastScrollTop(), std::numeric_limits<int>::max());

        s.historyOf("u2")->setOldLoaded(true);
        s.w->onHistoryMsgPulled(Xmpp::peerData()->peer("u2"));
        QVERIFY(!s.historyOf("u2")->loadedAtTop());
        s.w->onHistoryMsgPulled(nullptr);

        s.log.clear();
        s.w->historyWasRead(false);
        QCOMPARE(s.log.count("readServerHistory u1 0"), 1);
    }

    // Destroyed by uid: the message items go and the stored messages too (also those never
    // loaded), the read mark comes down to the new last message, and an emptied chat takes
    // its newest remaining stored message again for the chat list.
    void remoteDestroyByUids() {
        Screen s;
        s.item("u1", "old", QString(), QString::number(dayMs(0, 8)), false);
        s.item("u1", "m1", QString(), QString::number(dayMs(0, 9)));
        s.item("u1", "m2", QString(), QString::number(dayMs(0, 10)));
        s.item("u1", "stored", QString(), QString::number(dayMs(0, 11)), false);
        History *h = s.historyOf("u1");
        h->setBoxReadBefore(dayMs(0, 12));
        s.open("u1");
        s.actions.shown = Xmpp::peerData()->peer("u1");
        s.log.clear();
        s.w->msgRemoteDestroyReceived("u1", {"m2", QString(), "stored"});
        QVERIFY(!App::histItemById("u1", "m2"));
        QVERIFY(!Xmpp::messageData()->message("m2"));
        QVERIFY(!Xmpp::messageData()->message("stored"));
        QVERIFY(Xmpp::messageData()->message("m1"));
        QCOMPARE(s.log.count("itemResized"), 1);
        QCOMPARE(h->getBoxReadBefore(), dayMs(0, 9));

        // The last loaded message goes: the chat shows the older stored one.
        s.w->msgRemoteDestroyReceived("u1", {"m1"});
        QVERIFY(!Xmpp::messageData()->message("m1"));
        QVERIFY(h->getLastMsg());
        QCOMPARE(h->getLastMsg()->uuid(), QStringLiteral("old"));

        // Nothing named: nothing removed from the store.
        s.log.clear();
        s.w->msgRemoteDestroyReceived("u1", {QString()});
        QVERIFY(Xmpp::messageData()->message("old"));
        QCOMPARE(s.log.count("itemResized"), 0);
    }

    // Every message of a user up to a time: in a one-to-one chat those not later than the
    // time (compared as unsigned 64-bit numbers; a time that is not a number reads as 0 and
    // is logged without the text), in a group all of the member's; for any other name only
    // the read mark and the refill.
    void remoteDestroyByUser_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("gone");
        QTest::newRow("one to one") << "u1"
                                    << "u1" << QStringList{"later", "huge", "mine"}
                                    << QStringList{"earlier", "equal", "bad"};
        QTest::newRow("group") << "u1_5"
                               << "u2" << QStringList{"mine"}
                               << QStringList{"earlier", "equal", "later", "huge", "bad"};
        QTest::newRow("channel") << "ch1"
                                 << "u2"
                                 << QStringList{"earlier", "equal", "later", "huge", "bad", "mine"}
                                 << QStringList{};
    }
    void remoteDestroyByUser() {
        QFETCH(QString, peer);
        QFETCH(QString, user);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, gone);
        Screen s;
        const QString other = peer == "u1" ? QString("u13800138000") : QString("u1");
        const QString sender = peer == "u1" ? peer : QString("u2");
        s.addUser("u13800138000");
        s.item(peer, "earlier", sender, "100");
        s.item(peer, "equal", sender, "200");
        s.item(peer, "later", sender, "300");
        s.item(peer, "huge", sender, "18446744073709551615");
        s.item(peer, "bad", sender, "soon");
        s.item(peer, "mine", other, "150");
        s.open(peer);
        TestSupport::LogCapture log;
        s.log.clear();
        s.w->peerRemoteDestroyReceived(peer, user, 200);
        for (const QString &uid : kept) {
            QVERIFY2(App::histItemById(peer, uid), qPrintable(uid));
            QVERIFY2(Xmpp::messageData()->message(uid), qPrintable(uid));
        }
        // In a group the content removes the member's stored messages, whatever their age.
        const bool group = peer == "u1_5";
        QCOMPARE(s.log.count("deleteMembers u1_5 u2"), group ? 1 : 0);
        for (const QString &uid : gone) {
            QVERIFY2(!App::histItemById(peer, uid), qPrintable(uid));
            if (!group) QVERIFY2(!Xmpp::messageData()->message(uid), qPrintable(uid));
        }
        if (peer == "u1") {
            QCOMPARE(log.lines().filter("message bad has no numeric timestamp").size(), 1);
            QVERIFY(!log.contains("text of bad"));
        }
    }

    // A whole chat's destroy in a chat longer than one slice of the removal: the store loses
    // the sender's messages up to the time a slice at a time, each turn of the window's
    // thread looking at a bounded part of the chain (the newest first, the rest on the turns
    // after), and in the end every one of them; the other side's and the later ones stay.
    void remoteDestroyByUserInSlices() {
        Screen s;
        s.addUser("u13800138000");
        const int count = 1300; // more than two slices
        for (int i = 0; i < count; ++i) {
            const QString sender = i % 2 ? QString("u13800138000") : QString("u1");
            s.item("u1", QStringLiteral("s%1").arg(i), sender, QString::number(1000 + i), false);
        }
        s.open("u1");
        const auto storedOf = [](const QString &sender) {
            int n = 0;
            for (int i = 0; i < count; ++i) {
                const Xmpp::Message *m = Xmpp::messageData()->message(QStringLiteral("s%1").arg(i));
                if (m && m->src() == sender) ++n;
            }
            return n;
        };
        // Up to the time of s1199: the peer's 600 of them.
        s.w->peerRemoteDestroyReceived("u1", "u1", 1000 + 1199);
        const int left = storedOf("u1");
        QVERIFY2(left > 0 && left < count / 2, qPrintable(QString::number(left)));
        QVERIFY(Xmpp::messageData()->message("s1200")); // later than the time
        QTRY_COMPARE(storedOf("u1"), 50);               // the 50 later ones
        QCOMPARE(storedOf("u13800138000"), count / 2);
        for (int i = 0; i < 1200; i += 2)
            QVERIFY(!Xmpp::messageData()->message(QStringLiteral("s%1").arg(i)));
    }

    // A remote destroy takes the unread messages it destroys out of the chat's count also when
    // the list shows none of them (its row counted them on): not a message read before the
    // read mark, nor an own one, and nothing twice.
    void remoteDestroyLowersTheUnreadCount_data() {
        QTest::addColumn<bool>("byUser");
        QTest::newRow("by uids") << false;
        QTest::newRow("the sender's messages up to a time") << true;
    }
    void remoteDestroyLowersTheUnreadCount() {
        QFETCH(bool, byUser);
        Screen s;
        s.addUser("u13800138000");
        const auto stored = [](const char *uid, int hour, bool own) {
            Xmpp::Message *m = ChatScreenWorld::textMessage("u1", uid, own ? "u13800138000" : "u1",
                                                            QString::number(dayMs(0, hour)), own);
            if (!own) m->setReadState(Xmpp::Message::Unread);
            Xmpp::messageData()->cacheMessage("u1", m);
        };
        stored("before", 8, false); // older than the read mark
        stored("n1", 9, false);
        stored("n2", 10, false);
        stored("mine", 10, true);
        stored("n3", 11, false);
        Xmpp::Peer *peer = Xmpp::peerData()->peer("u1");
        peer->setUnreadNumber(3);
        History *h = s.historyOf("u1");
        h->setUnreadCount(3, false);
        h->setBoxReadBefore(dayMs(0, 8) + 1);
        for (int twice = 0; twice < 2; ++twice) {
            if (byUser) s.w->peerRemoteDestroyReceived("u1", "u1", quint64(dayMs(0, 10)));
            else s.w->msgRemoteDestroyReceived("u1", {"before", "n1", "mine", "n2"});
            QVERIFY(!Xmpp::messageData()->message("n2"));
            QCOMPARE(peer->unreadNumber(), 1u);
            QCOMPARE(h->getUnreadCount(), 1);
        }
    }

    // ---- keys and the pointer ----

    // The keys the screen answers, as the composer and the list leave them.
    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("result");
        const int ctrl = Qt::ControlModifier, meta = Qt::MetaModifier, alt = Qt::AltModifier,
                  shift = Qt::ShiftModifier;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << "ignored";
        QTest::newRow("Back") << int(Qt::Key_Back) << 0 << "cancelled";
        QTest::newRow("Ctrl+PageDown") << int(Qt::Key_PageDown) << ctrl << "next";
        QTest::newRow("Meta+PageDown") << int(Qt::Key_PageDown) << meta << "next";
        QTest::newRow("Ctrl+PageUp") << int(Qt::Key_PageUp) << ctrl << "previous";
        QTest::newRow("Meta+PageUp") << int(Qt::Key_PageUp) << meta << "previous";
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << alt << "next";
        QTest::newRow("Alt+Up") << int(Qt::Key_Up) << alt << "previous";
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << ctrl << "next";
        QTest::newRow("Meta+Tab") << int(Qt::Key_Tab) << meta << "next";
        QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Tab) << (ctrl | shift) << "previous";
        QTest::newRow("Ctrl+Backtab") << int(Qt::Key_Backtab) << ctrl << "previous";
        QTest::newRow("Tab") << int(Qt::Key_Tab) << 0 << "ignored";
        QTest::newRow("PageDown") << int(Qt::Key_PageDown) << 0 << "scrolled down";
        QTest::newRow("PageUp") << int(Qt::Key_PageUp) << 0 << "scrolled up";
        QTest::newRow("Down") << int(Qt::Key_Down) << 0 << "scrolled down";
        QTest::newRow("Up") << int(Qt::Key_Up) << 0 << "scrolled up";
        QTest::newRow("Shift+Down") << int(Qt::Key_Down) << shift << "nothing";
        QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << ctrl << "nothing";
        QTest::newRow("Find") << int(Qt::Key_F) << ctrl << "search";
        QTest::newRow("Search") << int(Qt::Key_Search) << 0 << "search";
        QTest::newRow("a letter") << int(Qt::Key_A) << 0 << "ignored";
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, result);
        Screen s;
        for (int i = 0; i < 40; ++i) s.item("u1", QStringLiteral("m%1").arg(i));
        s.open("u1");
        QVERIFY(s.settled());
        ScrollArea *scroll = s.w->scrollArea();
        scroll->scrollToY(scroll->scrollTopMax() / 2);
        const int top = scroll->scrollTop();
        s.view.after = Xmpp::peerData()->peer("bot_1");
        s.view.afterUid = "b9";
        s.view.before = Xmpp::peerData()->peer("u2");
        s.view.beforeUid = "u9";
        QSignalSpy cancelled(s.w.get(), &HistoryWidget::cancelled);
        s.log.clear();
        QKeyEvent e(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(s.w.get(), &e);
        QStringList expected;
        if (result == "next") expected << "showPeerHistory bot_1 b9 0";
        if (result == "previous") expected << "showPeerHistory u2 u9 0";
        if (result == "search") expected << "searchInPeer u1";
        QCOMPARE(s.log.calls().filter(QRegularExpression("^(showPeerHistory|searchInPeer)")),
                 expected);
        QCOMPARE(cancelled.count(), result == "cancelled" ? 1 : 0);
        if (result == "ignored") QVERIFY(!e.isAccepted());
        if (result == "scrolled down") QVERIFY(scroll->scrollTop() > top);
        if (result == "scrolled up") QVERIFY(scroll->scrollTop() < top);
        if (!result.startsWith("scrolled")) QCOMPARE(scroll->scrollTop(), top);
    }

    // Without a neighbour nothing opens; without a chat no key is answered.
    void keysWithoutNeighbours() {
        Screen s;
        s.open("u1");
        QTest::keyClick(s.w.get(), Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClick(s.w.get(), Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(s.log.calls("showPeerHistory"), QStringList());
        s.open(QString());
        s.view.after = Xmpp::peerData()->peer("u2");
        QTest::keyClick(s.w.get(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(s.log.calls("showPeerHistory"), QStringList());
    }

    // The reply bar's text: the pointing hand while a reply is set, and a click opens the
    // replied message; the icon at its left and a bar without a reply do nothing.
    void replyBarPointer() {
        Screen s;
        s.item("u1", "m1");
        s.open("u1");
        s.w->setMouseTracking(true);
        const int y = s.w->composer()->y() - st::replyHeight + 10;
        const QPoint text(st::replySkip + 20, y), icon(st::replySkip - 10, y);
        QTest::mouseMove(s.w.get(), text);
        QCOMPARE(s.w->cursor().shape(), Qt::ArrowCursor);
        App::setContextItem("m1");
        s.w->onReplyToMessage();
        QTest::mouseMove(s.w.get(), icon);
        QTest::mouseMove(s.w.get(), text);
        QCOMPARE(s.w->cursor().shape(), Qt::PointingHandCursor);
        s.log.clear();
        QTest::mouseClick(s.w.get(), Qt::LeftButton, {}, text);
        QCOMPARE(s.log.calls("showPeerHistory"), QStringList{"showPeerHistory u1 m1 0"});
        QTest::mouseMove(s.w.get(), icon);
        QCOMPARE(s.w->cursor().shape(), Qt::ArrowCursor);
        s.log.clear();
        QTest::mouseClick(s.w.get(), Qt::LeftButton, {}, icon);
        QCOMPARE(s.log.calls("showPeerHistory"), QStringList());
        // The reply gone, the hand goes with it.
        QTest::mouseMove(s.w.get(), text);
        s.w->cancelReply();
        QTest::mouseMove(s.w.get(), text + QPoint(1, 0));
        QCOMPARE(s.w->cursor().shape(), Qt::ArrowCursor);
    }

    // Releasing the mouse or leaving the screen ends a drag shown over it.
    void dragEnds() {
        Screen s;
        s.open("u1");
        s.w->setDragState(1);
        s.w->updateDragAreas();
        QTest::mouseRelease(s.w.get(), Qt::LeftButton, {}, QPoint(5, 5));
        // The areas follow the state: they fade out.
        QCOMPARE(s.w->dragState(), 0);
        QVERIFY(s.w->documentDropArea()->hidingNow());
        s.w->photoDropArea()->show();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(s.w.get(), &leave);
        QVERIFY(s.w->photoDropArea()->hidingNow());
    }

    // Deleting the screen with a chat open lets go of the list before the rest: when the list
    // goes, the composer (destroyed before the scroll area that holds the list, were the list
    // left to it) still stands, and the message keeps its registered item.
    void destroyedWithAChatOpen() {
        Screen s;
        s.item("u1", "m1");
        s.open("u1");
        QVERIFY(s.settled());
        s.type("x");
        QPointer<QWidget> list = s.w->listWidget();
        QPointer<QWidget> field = s.field();
        bool fieldAtListEnd = false;
        QObject::connect(list.data(), &QObject::destroyed,
                         [&] { fieldAtListEnd = !field.isNull(); });
        s.w.reset();
        QVERIFY(list.isNull());
        QVERIFY(fieldAtListEnd);
        QVERIFY(field.isNull());
        QVERIFY(App::histItemById(QStringLiteral("m1")));
    }
};

QTEST_MAIN(ChatScreenTest)

#include "tst_chatscreen.moc"
