// The message list widget over a chat of stored messages in the message registry, paged by
// the program's own store queries on the list's queue: where a chat opens (its end, a saved
// place, a loaded or an unknown message), older pages arriving without moving the rows on
// screen, the server pull once the store is exhausted, a message shown once its page came,
// the unread bar, the read report, painting only the damaged rows with the delivery-state
// request, Enter in a voice-only group, touch scrolling and a list closed while a page loads.

#include "HistoryWorld.h"
#include "ListWorld.h"

#include "core/settings.h"
#include "files/DataTaskServices.h"
#include "files/SessionDataTaskServices.h"
#include "history/HistoryInner.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/registry/Messages.h"
#include "support/ShownWindow.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeHistoryListContent.h"
#include "support/fakes/FakeHistoryListTraffic.h"
#include "support/fakes/FakeWindowScreens.h"

#include <QClipboard>
#include <QToolTip>
#include <QtTest>

#include <climits>

using namespace HistoryWorld;
using Page = HistoryPageLoader::Page;
using ListWorld::Fixture;

namespace {

using ScopedStore = TestSupport::ScopedInstall<DataTaskServices, &setDataTaskServices>;

constexpr int kViewport = 300; // ten messages of 30 px
constexpr int kWidth = 400;

// The program's store queries, with a gate that holds a page on the worker until released.
struct GatedStore : SessionDataTaskServices {
    QVector<QString> loadMessages(const QString &peer, const QString &from, int offset, int count,
                                  bool security) override {
        if (gate) gate->acquire();
        return SessionDataTaskServices::loadMessages(peer, from, offset, count, security);
    }
    QSemaphore *gate = nullptr;
};

// A chat of `count` received messages m0 (oldest) .. m<count-1>, sequence numbers 1 .. count,
// in the message registry, shown by a list in a 400 × 300 scroll area of a recording chat
// screen; the main window with its content exists, the traffic and the content are faked.
struct ListChat : World {
    TestSupport::FakeWindowScreens screens{&log};
    TestSupport::ScopedWindowScreens useScreens{&screens};
    TestSupport::ShownWindow shown;
    GatedStore store;
    ScopedStore useStore{&store};
    TestSupport::FakeHistoryListTraffic traffic{&log};
    TestSupport::ScopedHistoryListTraffic useTraffic{&traffic};
    TestSupport::FakeHistoryListContent content{&log};
    TestSupport::ScopedHistoryListContent useContent{&content};
    std::unique_ptr<ListWorld::RecordingChatScreen> screen;
    ScrollArea *scroll = nullptr;
    HistoryInner *list = nullptr;
    QString name;

    explicit ListChat(int count, const QString &peer = QStringLiteral("u1"), bool user = true)
        : name(peer) {
        cSetSecurityMode(true);
        if (user) {
            addUser(peer);
            Xmpp::peerData()->setContacts({peer}, false);
        }
        for (int i = 0; i < count; ++i) add(i);
        if (count)
            Xmpp::peerData()->peer(peer)->setLastMessage(QStringLiteral("m%1").arg(count - 1));
        screen = std::make_unique<ListWorld::RecordingChatScreen>(&log);
        screen->resize(kWidth, kViewport);
        scroll = new ScrollArea(screen.get(), st::historyScroll, false);
        scroll->setGeometry(0, 0, kWidth, kViewport);
        screen->show();
    }
    ~ListChat() {
        delete list;
        screen.reset();
        histories.reset();
        Xmpp::messageData()->clear();
        cSetSecurityMode(false);
    }
    void add(int i, const QString &prefix = QStringLiteral("m")) {
        auto *m = new Xmpp::Message(prefix + QString::number(i));
        m->setType(Xmpp::Message::Text);
        m->setContent(QStringLiteral("text %1").arg(i));
        m->setWith(name);
        m->setSrc(name);
        m->setTimestamp(QString::number(dayMs(0, 0) + qint64(i) * 60000));
        m->setChatType(Xmpp::Message::SingleChat);
        m->setDir(Xmpp::Message::Recv);
        m->setReadState(Xmpp::Message::Read);
        m->setState(Xmpp::Message::Success);
        m->setSeqNo(i + 1);
        Xmpp::messageData()->cacheMessage(name, m);
    }
    History *history() { return histories->findOrInsert(name, 0); }
    // The newest page of 50 in the history, laid out, before the chat is opened.
    void preload() {
        history()->addOlderSlice(Xmpp::messageData()->loadMessages(
            name, Xmpp::peerData()->peer(name)->lastMessage(), 0, 50, true));
    }
    HistoryItem *item(const QString &uid) { return App::histItemById(name, uid); }
    // The chat list puts the chat's last message into its history before the chat is opened.
    void seedLast() {
        const Xmpp::Peer *peer = Xmpp::peerData()->peer(name);
        QVERIFY(peer && !peer->lastMessage().isEmpty());
        QVERIFY(histories->addNewMessage(Xmpp::messageData()->message(peer->lastMessage()),
                                         NewMessageLast));
    }
    HistoryInner *open(const QString &uid = QString()) {
        list = new HistoryInner(screen.get(), scroll, history());
        list->hide();
        scroll->setWidget(list);
        list->show();
        list->readyToShowAt(uid);
        return list;
    }
    bool settle(Page page = Page::First) {
        return QTest::qWaitFor([&] { return list && !list->pageLoads().pending(page); }, 5000);
    }
    int top() const { return scroll->scrollTop(); }
    int topMax() const { return scroll->scrollTopMax(); }
    // The uid of the message under list height y of the view.
    QString uidAtView(int y) const {
        const HistoryItem *item = list->itemByPoint(QPoint(10, top() + y));
        return item ? item->uuid() : QString();
    }
    int loadedMessages() {
        int n = 0;
        for (const HistoryBlock *block : history()->blockss())
            for (const HistoryItem *item : block->items) n += item->message() ? 1 : 0;
        return n;
    }
    void scrollTo(int y) {
        scroll->scrollToY(y);
        QCoreApplication::processEvents();
    }
};

} // namespace

class HistoryListTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        qRegisterMetaType<History *>("History*");
    }
    void cleanupTestCase() { _env.reset(); }

    // A chat whose newest messages are not loaded loads its first page of 50 from the peer's
    // last message and lands at its end; the chat screen is told it is done and where the chat
    // was shown.
    void firstPageLandsAtTheEnd() {
        ListChat chat(120);
        chat.history()->setNotLoadedAtBottom();
        QSignalSpy shown(chat.screen.get(), &HistoryWidgetBase::historyShown);
        HistoryInner *list = chat.open();
        QVERIFY(!list->isActive());
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(1).toString(), QString());
        QVERIFY(chat.settle());
        QVERIFY(list->isActive());
        QVERIFY(chat.loadedMessages() >= 50);
        QCOMPARE(chat.top(), chat.topMax());
        QVERIFY(chat.topMax() > 0);
        QCOMPARE(chat.uidAtView(kViewport - 20), QStringLiteral("m119"));
        QVERIFY(chat.log.count(QStringLiteral("doneShow")) >= 1);
        QCOMPARE(list->height(), chat.history()->getHeight() + int(st::historyPadding));
    }

    // Where a chat whose newest page is loaded opens: at the saved scroll top (plus the padding
    // and the top offset), at its end when never scrolled (the largest int, no overflow), a
    // loaded message at the top of the view; an unknown message reloads the chat at its end.
    void readyToShowAt_data() {
        QTest::addColumn<int>("savedTop");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("expected"); // "end", "item" or a scroll top
        QTest::addColumn<QString>("shownAt");
        QTest::newRow("never scrolled") << INT_MAX << QString() << "end" << QString();
        QTest::newRow("saved place") << 600 << QString() << "608" << QString();
        QTest::newRow("saved near the end") << 1500 << QString() << "end" << QString();
        QTest::newRow("loaded message") << INT_MAX << "m100"
                                        << "item"
                                        << "m100";
        QTest::newRow("message not loaded") << INT_MAX << "m5"
                                            << "end" << QString();
        QTest::newRow("message unknown") << 600 << "x1"
                                         << "end" << QString();
    }
    void readyToShowAt() {
        QFETCH(int, savedTop);
        QFETCH(QString, uid);
        QFETCH(QString, expected);
        QFETCH(QString, shownAt);
        ListChat chat(120);
        chat.preload();
        chat.history()->setLastScrollTop(savedTop);
        QSignalSpy shown(chat.screen.get(), &HistoryWidgetBase::historyShown);
        HistoryInner *list = chat.open(uid);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(1).toString(), shownAt);
        QCOMPARE(list->msgUid(), shownAt);
        if (expected != QLatin1String("end") && expected != QLatin1String("item")) {
            QCOMPARE(chat.top(), expected.toInt());
            return;
        }
        QVERIFY(chat.settle(Page::First));
        if (expected == QLatin1String("item")) {
            QCOMPARE(chat.top(), list->itemTop(chat.item(uid)));
        } else {
            QCOMPARE(chat.top(), chat.topMax());
            QCOMPARE(chat.uidAtView(kViewport - 20), QStringLiteral("m119"));
        }
    }

    // Pages arriving above the view: rows on screen stay where they were; at the bottom the
    // view stays at the end.
    void olderPageKeepsTheRows() {
        ListChat chat(200);
        chat.preload();
        chat.history()->setLastScrollTop(600);
        QSemaphore gate;
        chat.store.gate = &gate;
        HistoryInner *list = chat.open();
        QVERIFY(list->pageLoads().pending(Page::Older)); // 600 < 3 × 300
        const QString uid = chat.uidAtView(100);
        const int onScreen = list->itemTop(chat.item(uid)) - chat.top();
        gate.release(10);
        QVERIFY(chat.settle(Page::Older));
        QCOMPARE(chat.loadedMessages(), 99);
        QCOMPARE(list->itemTop(chat.item(uid)) - chat.top(), onScreen);
        QCOMPARE(chat.uidAtView(100), uid);
    }
    void olderPageAtTheBottomKeepsTheEnd() {
        ListChat bottom(200);
        bottom.seedLast();
        bottom.open();
        QVERIFY(bottom.settle(Page::Older));
        QVERIFY(bottom.loadedMessages() >= 50);
        QCOMPARE(bottom.top(), bottom.topMax());
        QCOMPARE(bottom.uidAtView(kViewport - 20), QStringLiteral("m199"));
    }

    // Scrolling near the top asks one older page at a time; once the store is exhausted the
    // server is asked for 20 older than the smallest loaded sequence number, with no pending id.
    void olderPagesThenTheServer() {
        ListChat chat(60);
        chat.history()->setNotLoadedAtBottom();
        HistoryInner *list = chat.open();
        QVERIFY(chat.settle(Page::First));
        chat.scrollTo(0);
        QVERIFY(chat.settle(Page::Older));
        QCOMPARE(chat.loadedMessages(), 60);
        QVERIFY(chat.history()->loadedAtTop());
        chat.log.clear();
        chat.scrollTo(5);
        chat.scrollTo(0);
        QCOMPARE(chat.log.calls(QStringLiteral("fetchOlder")).value(0),
                 QStringLiteral("fetchOlder u1 1 20"));
        QVERIFY(!list->pageLoads().pending(Page::Older));
    }

    // A message three pages up: the view goes to the top page by page until its page came,
    // then the message is at the top of the view. One without a sequence number is not
    // waited for.
    void delayedShowAt() {
        ListChat chat(200);
        chat.history()->setNotLoadedAtBottom();
        HistoryInner *list = chat.open();
        QVERIFY(chat.settle(Page::First));
        const int before = chat.top();
        Xmpp::messageData()->message(QStringLiteral("m3"))->setSeqNo(0);
        list->showAtMsgUID(QStringLiteral("m3"));
        QCOMPARE(list->delayedShowAtUid(), QString());
        QCOMPARE(chat.top(), before);

        list->showAtMsgUID(QStringLiteral("m20"));
        QCOMPARE(list->delayedShowAtUid(), QStringLiteral("m20"));
        QVERIFY(QTest::qWaitFor([&] { return list->msgUid() == QLatin1String("m20"); }, 10000));
        QCOMPARE(chat.top(), list->itemTop(chat.item(QStringLiteral("m20"))));
        QCOMPARE(list->delayedShowAtUid(), QString());
        QVERIFY(chat.log.count(QStringLiteral("dlgUpdatedByUid u1 ")) >= 1);
    }

    // The unread bar goes in only when the first unread message would start above the view
    // at its end or less than the bar's height below its top; at the bottom the view moves
    // to the bar.
    void unreadBar_data() {
        QTest::addColumn<int>("firstUnread");
        QTest::addColumn<bool>("bar");
        QTest::newRow("above the view") << 100 << true;
        QTest::newRow("within a bar's height") << 108 << true;
        QTest::newRow("all in view") << 112 << false;
    }
    void unreadBar() {
        QFETCH(int, firstUnread);
        QFETCH(bool, bar);
        ListChat chat(120);
        chat.preload();
        HistoryInner *list = chat.open();
        QCOMPARE(chat.top(), chat.topMax());
        chat.history()->setBoxReadBefore(Xmpp::messageData()
                                             ->message(QStringLiteral("m%1").arg(firstUnread - 1))
                                             ->timestampUint());
        chat.history()->setUnreadCount(120 - firstUnread, false);
        list->updateHistory();
        QCOMPARE(chat.history()->getShowFrom(), chat.item(QStringLiteral("m%1").arg(firstUnread)));
        QCOMPARE(chat.history()->getUnreadBar() != nullptr, bar);
        if (bar) {
            QCOMPARE(chat.top(), list->itemTop(chat.history()->getUnreadBar()));
        } else {
            QCOMPARE(chat.top(), chat.topMax());
        }
    }

    // Opening starts the one read report of the chat, due in 5 s, carrying the peer.
    void readReportStarts() {
        ListChat chat(5);
        HistoryInner *list = chat.open();
        QTimer *timer = list->cleanUnreadTimer();
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 5000);
        QCOMPARE(timer->property("PeerName").toString(), QStringLiteral("u1"));
    }

    // A repaint of a small rectangle draws only the rows it meets and asks the delivery state
    // of the messages among them; covered by the main content's overlay nothing is painted.
    void paintsDamagedRowsOnly() {
        ListChat chat(120);
        chat.preload();
        HistoryInner *list = chat.open();
        QCoreApplication::processEvents();
        QVERIFY(QTest::qWaitForWindowExposed(chat.screen.get()));
        const auto reset = [&] {
            for (const HistoryBlock *block : chat.history()->blockss())
                for (HistoryItem *item : block->items) static_cast<TestItem *>(item)->draws = 0;
        };
        const auto drawn = [&] {
            QStringList uids;
            for (const HistoryBlock *block : chat.history()->blockss())
                for (HistoryItem *item : block->items)
                    if (static_cast<TestItem *>(item)->draws) uids << item->uuid();
            return uids;
        };
        // Rows of 30 px: y from the middle of m110 to the middle of m112.
        const int y = list->itemTop(chat.item(QStringLiteral("m110"))) + 15;
        reset();
        chat.log.clear();
        list->repaint(0, y, kWidth, 60);
        QCOMPARE(drawn(), (QStringList{"m110", "m111", "m112"}));
        QCOMPARE(chat.log.calls(QStringLiteral("chatMsgStatus")),
                 QStringList{QStringLiteral("chatMsgStatus u1 m110 m112")});

        auto *main = static_cast<TestSupport::FakeMain *>(App::main());
        main->overlay = QRect(list->mapToGlobal(QPoint(0, 0)), QSize(kWidth, list->height()));
        reset();
        chat.log.clear();
        list->repaint(0, y, kWidth, 60);
        QVERIFY(drawn().isEmpty());
        QVERIFY(chat.log.calls(QStringLiteral("chatMsgStatus")).isEmpty());
    }

    // The customer-service chat paints its rows but asks no delivery state.
    void customerServiceAsksNoState() {
        ListChat chat(20, Xmpp::customerServer());
        chat.preload();
        HistoryInner *list = chat.open();
        QVERIFY(QTest::qWaitForWindowExposed(chat.screen.get()));
        chat.log.clear();
        list->repaint();
        QVERIFY(chat.log.calls(QStringLiteral("chatMsgStatus")).isEmpty());
    }

    // The empty chat shows only the picture, centred across and at four ninths of the height.
    void emptyChatPicture() {
        ListChat chat(0);
        HistoryInner *list = chat.open();
        QVERIFY(QTest::qWaitForWindowExposed(chat.screen.get()));
        const QSize size(st::msgDogImg.pxWidth(), st::msgDogImg.pxHeight());
        QPixmap picture(size);
        picture.fill(QColor(255, 0, 0));
        QPixmap *before = cChatDogImage();
        cSetChatDogImage(&picture);
        const QImage shot = list->grab().toImage();
        cSetChatDogImage(before);
        const QPoint at((list->width() - size.width()) / 2,
                        ((list->height() - size.height()) * 4) / 9);
        QCOMPARE(QColor(shot.pixel(at)), QColor(255, 0, 0));
        QCOMPARE(QColor(shot.pixel(at + QPoint(size.width() - 1, size.height() - 1))),
                 QColor(255, 0, 0));
        QVERIFY(QColor(shot.pixel(at - QPoint(1, 1))) != QColor(255, 0, 0));
    }

    // Lookups from the widget: above the first row the first item, below the last the last.
    void lookupsAtTheEnds() {
        ListChat chat(120);
        chat.preload();
        HistoryInner *list = chat.open();
        const QVector<HistoryItem *> &first = chat.history()->blockss().first()->items;
        const QVector<HistoryItem *> &last = chat.history()->blockss().last()->items;
        QCOMPARE(list->itemByPoint(QPoint(5, -40)), first.first());
        QCOMPARE(list->itemByPoint(QPoint(5, list->height() + 100)), last.last());
        const QList<HistoryBlock *> &blocks = chat.history()->blockss();
        QCOMPARE(list->prevItem(last.first()), blocks[blocks.size() - 2]->items.last());
        QCOMPARE(list->nextItem(last.last()), nullptr);
        QCOMPARE(list->mapMouseToItem(QPoint(7, list->itemTop(last[3]) + 4), last[3]),
                 QPoint(7, 4));
    }

    // Enter in a voice-only group with messages waiting to be forwarded sends them, as
    // attention messages only when the attention panel was open and the own account may send
    // top messages; the panel closes.
    void enterInVoiceOnlyGroup_data() {
        QTest::addColumn<bool>("voiceOnly");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<bool>("attention");
        QTest::addColumn<bool>("topForMembers");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << true << true << false << false << "member"
                               << "finishForwarding u1_9 0 0";
        QTest::newRow("attention, members may") << true << true << true << true << "member"
                                                << "hideAttention 0|finishForwarding u1_9 0 1";
        QTest::newRow("attention, members may not") << true << true << true << false << "member"
                                                    << "hideAttention 0|finishForwarding u1_9 0 0";
        QTest::newRow("attention, manager") << true << true << true << false << "manager"
                                            << "hideAttention 0|finishForwarding u1_9 0 1";
        QTest::newRow("not voice-only") << false << true << false << false << "member"
                                        << "";
        QTest::newRow("nothing waiting") << true << false << false << false << "member"
                                         << "";
    }
    void enterInVoiceOnlyGroup() {
        QFETCH(bool, voiceOnly);
        QFETCH(bool, waiting);
        QFETCH(bool, attention);
        QFETCH(bool, topForMembers);
        QFETCH(QString, role);
        QFETCH(QString, expected);
        Xmpp::setSelf(QStringLiteral("u7"));
        ListChat chat(0, QStringLiteral("u1_9"), false);
        {
            Xmpp::Group group(QStringLiteral("u1_9"));
            group.setOwner(QStringLiteral("u1"));
            QVariantMap managers;
            if (role == QLatin1String("manager")) managers.insert(QStringLiteral("u7"), "u7");
            group.setManagers(managers);
            group.setVoiceState(voiceOnly);
            group.setMemberSendTopMessage(topForMembers);
            Xmpp::peerData()->addGroup(&group, false);
        }
        chat.history()->setPeer(Xmpp::peerData()->peer(QStringLiteral("u1_9")));
        chat.content.forwarding = waiting;
        chat.screen->attention = attention;
        HistoryInner *list = chat.open();
        chat.log.clear();
        QTest::keyClick(list, Qt::Key_Return);
        QStringList calls = chat.log.calls(QStringLiteral("hideAttention")) +
                            chat.log.calls(QStringLiteral("finishForwarding"));
        QCOMPARE(calls.join(QLatin1Char('|')), expected);
        chat.log.clear();
        QTest::keyClick(list, Qt::Key_A);
        QVERIFY(chat.log.calls(QStringLiteral("finishForwarding")).isEmpty());
        Xmpp::setSelf(QString());
    }

    // Touch from a touch screen scrolls the list with the finger; a touch pad's is not
    // handled; a resting finger selects and, lifted, opens the menu from touch.
    void touchScrolls() {
        ListChat chat(120);
        chat.preload();
        chat.history()->setLastScrollTop(600);
        HistoryInner *list = chat.open();
        QVERIFY(QTest::qWaitForWindowExposed(chat.screen.get()));
        QTouchDevice *screen = QTest::createTouchDevice(QTouchDevice::TouchScreen);
        const int start = chat.top();
        QPoint at(200, start + 250);
        QTest::touchEvent(list, screen).press(0, at, list);
        for (int step = 0; step < 6; ++step) {
            at -= QPoint(0, 20);
            QTest::touchEvent(list, screen).move(0, at, list);
        }
        QVERIFY(chat.top() > start + 60);
        QVERIFY(list->touchScroller().scrolling());
        QTest::touchEvent(list, screen).release(0, at, list);
        QTRY_VERIFY(!list->touchScroller().kineticTimer().isActive());

        QTouchDevice *pad = QTest::createTouchDevice(QTouchDevice::TouchPad);
        const int before = chat.top();
        at = QPoint(200, before + 250);
        QTest::touchEvent(list, pad).press(0, at, list);
        for (int step = 0; step < 6; ++step) {
            at -= QPoint(0, 20);
            QTest::touchEvent(list, pad).move(0, at, list);
        }
        QTest::touchEvent(list, pad).release(0, at, list);
        QCOMPARE(chat.top(), before);
        QVERIFY(!list->touchScroller().active());
    }

    // A newer page arriving while the view is higher leaves the view where it is.
    void newerPageLeavesTheView() {
        ListChat chat(120);
        // m21 .. m70 loaded, the newest not.
        chat.history()->addOlderSlice(
            Xmpp::messageData()->loadMessages(chat.name, QStringLiteral("m70"), 0, 50, true));
        chat.history()->setNotLoadedAtBottom();
        HistoryInner *list = chat.open(QStringLiteral("m40"));
        QVERIFY(list->pageLoads().pending(Page::Newer));
        QCOMPARE(chat.top(), list->itemTop(chat.item(QStringLiteral("m40"))));
        // An older page goes in above as well (the view is near the top too): the message
        // stays at the top of the view through both.
        QVERIFY(chat.settle(Page::Newer));
        QVERIFY(chat.settle(Page::Older));
        QCOMPARE(chat.loadedMessages(), 120);
        QCOMPARE(chat.top(), list->itemTop(chat.item(QStringLiteral("m40"))));
        QVERIFY(chat.top() < chat.topMax());
    }

    // The jump to the end: with the newest messages loaded the view goes there; without, the
    // chat is reloaded from its last message and shown at its end.
    void fastShowAtEnd() {
        ListChat chat(120);
        chat.preload();
        chat.history()->setLastScrollTop(0);
        HistoryInner *list = chat.open(QStringLiteral("m80"));
        QVERIFY(chat.top() < chat.topMax());
        chat.log.clear();
        list->fastShowAtEnd();
        QCOMPARE(chat.top(), chat.topMax());
        QCOMPARE(list->msgUid(), QString());
        QCOMPARE(chat.log.calls(QStringLiteral("dlgUpdatedByUid")),
                 QStringList{QStringLiteral("dlgUpdatedByUid u1 m80")});

        chat.history()->setNotLoadedAtBottom();
        list->fastShowAtEnd();
        QVERIFY(!list->isActive());
        QVERIFY(chat.settle(Page::First));
        QCOMPARE(chat.top(), chat.topMax());
        QCOMPARE(chat.uidAtView(kViewport - 20), QStringLiteral("m119"));
    }

    // The selection as text: whole messages top to bottom, each headed by its sender and
    // bracketed date, an empty line between them and none after the last.
    void selectedText() {
        ListChat chat(120);
        static_cast<Xmpp::User *>(Xmpp::peerData()->peer(chat.name))
            ->setNickname(QStringLiteral("Bert"));
        chat.preload();
        HistoryInner *list = chat.open();
        HistoryItem *a = chat.item(QStringLiteral("m101")), *b = chat.item(QStringLiteral("m100"));
        list->selectItem(a);
        list->selectItem(b);
        const auto entry = [](const HistoryItem *item) -> QString {
            return item->from()->displayName() +
                   item->date().toString(QStringLiteral(", [yyyy.MM.dd hh:mm]\n")) +
                   QStringLiteral("[-]");
        };
        QCOMPARE(a->from()->displayName(), QStringLiteral("Bert"));
        QCOMPARE(list->getSelectedText(), QString(entry(b) + QStringLiteral("\n\n") + entry(a)));
        // The Edit menu finds the focused list and what it can do.
        const MenuSelectionTarget *target = dynamic_cast<MenuSelectionTarget *>(list);
        QVERIFY(target && target->canCopySelected() && target->canDeleteSelected());
        list->clearSelectedItems();
        QCOMPARE(list->getSelectedText(), QString());
        QVERIFY(!target->canCopySelected());
    }

    // The selection as text, byte for byte (the test runs with TZ=UTC): whole messages top to
    // bottom whatever order they were selected in, "Name, [yyyy.MM.dd hh:mm]\n" and the text,
    // "\n\n" between them and nothing after; cards left out (only cards: nothing, and Copy
    // leaves the clipboard alone); a range still being dragged counts as applied.
    void copyText_data() {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("expected");
        const QString bert = QStringLiteral("Bert, [2026.03.01 01:%1]\n[-]");
        QTest::newRow("three messages")
            << "m102 m100 m101" << bert.arg(40) + "\n\n" + bert.arg(41) + "\n\n" + bert.arg(42);
        QTest::newRow("a card among them")
            << "m100 card101 m102" << bert.arg(40) + "\n\n" + bert.arg(42);
        QTest::newRow("only cards") << "card100 card101"
                                    << "";
        QTest::newRow("dragged over three")
            << "drag100-102" << bert.arg(40) + "\n\n" + bert.arg(41) + "\n\n" + bert.arg(42);
    }
    void copyText() {
        QFETCH(QString, selected);
        QFETCH(QString, expected);
        ListChat chat(120);
        static_cast<Xmpp::User *>(Xmpp::peerData()->peer(chat.name))
            ->setNickname(QStringLiteral("Bert"));
        for (int i = 100; i <= 102; ++i) {
            if (selected.contains(QStringLiteral("card%1").arg(i))) {
                Xmpp::messageData()
                    ->message(QStringLiteral("m%1").arg(i))
                    ->setType(Xmpp::Message::Card);
            }
        }
        chat.preload();
        HistoryInner *list = chat.open();
        if (selected.startsWith(QLatin1String("drag"))) {
            // A press beside the first message and a move to the third, still held.
            chat.scrollTo(list->itemTop(chat.item(QStringLiteral("m100"))) - 10);
            const QPoint from(5, list->itemTop(chat.item(QStringLiteral("m100"))) + 10);
            const QPoint to(5, list->itemTop(chat.item(QStringLiteral("m102"))) + 10);
            QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, from);
            QMouseEvent move(QEvent::MouseMove, to, list->mapToGlobal(to), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list, &move);
            QCOMPARE(list->action(), PointerSelecting);
            QVERIFY(list->selectedItems().isEmpty());
        } else {
            for (const QString &uid : selected.split(QLatin1Char(' '))) {
                list->selectItem(chat.item(QStringLiteral("m") + uid.right(3)));
            }
        }
        QCOMPARE(list->getSelectedText(), expected);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        list->copySelectedText();
        QCOMPARE(QApplication::clipboard()->text(),
                 expected.isEmpty() ? QStringLiteral("before") : expected);
    }

    // Closing the chat while its first page is still read: the page never reaches the list.
    void closedWhilePageLoads() {
        ListChat chat(120);
        chat.history()->setNotLoadedAtBottom();
        QSemaphore gate;
        chat.store.gate = &gate;
        chat.open();
        QVERIFY(chat.list->pageLoads().pending(Page::First));
        delete chat.list;
        chat.list = nullptr;
        gate.release(10);
        QTest::qWait(300);
        QCOMPARE(chat.loadedMessages(), 0);
        QVERIFY(chat.log.calls(QStringLiteral("doneShow")).isEmpty());
    }

    // A finger resting for the drag start time selects; lifted, it opens the context menu at
    // its place, from touch.
    void longPressOpensTheMenu() {
        ListWorld::Fixture f;
        QTouchDevice *screen = QTest::createTouchDevice(QTouchDevice::TouchScreen);
        const QPoint at = f.at(2, 100, 20);
        QTest::touchEvent(f.list, screen).press(0, at, f.list);
        QTRY_VERIFY_WITH_TIMEOUT(f.list->touchScroller().selecting(),
                                 QApplication::startDragTime() + 2000);
        f.world.log.clear();
        QTest::touchEvent(f.list, screen).release(0, at, f.list);
        QCOMPARE(f.world.log.calls(QStringLiteral("contextMenu")),
                 QStringList{QStringLiteral("contextMenu %1 %2 1").arg(at.x()).arg(at.y())});
    }

    // Resting on a shortened link shows its full address after a second, on a time stamp the
    // long date; a fully shown link shows nothing; the tip goes once the pointer leaves the
    // square of twice the drag distance around it.
    void tips() {
        ListWorld::Fixture f;
        auto *shortened = new TextLink(QStringLiteral("https://example.com/a/long/path"), false);
        f.row(2)->link = TextLinkPtr(shortened);
        const QPoint onLink = f.at(2, Fixture::symbolX(ListWorld::kLinkFrom + 1), 20);
        f.move(onLink, Qt::NoButton);
        QVERIFY(f.list->linkTipTimer().isActive());
        QCOMPARE(f.list->linkTipTimer().interval(), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 3000);
        QCOMPARE(QToolTip::text(), shortened->readable());
        const int away = 2 * QApplication::startDragDistance() + 2;
        f.move(onLink + QPoint(away, 0), Qt::NoButton);
        QTRY_VERIFY(!QToolTip::isVisible());

        f.move(f.at(4, 380, 44), Qt::NoButton);
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 3000);
        QCOMPARE(QToolTip::text(),
                 f.row(4)->date().toString(QLocale::system().dateTimeFormat(QLocale::LongFormat)));
        f.move(f.at(6, 200, 20), Qt::NoButton);
        QTRY_VERIFY(!QToolTip::isVisible());

        // A link shown whole gets no tip.
        f.move(f.at(7, Fixture::symbolX(ListWorld::kLinkFrom + 1), 20), Qt::NoButton);
        QTest::qWait(1300);
        QVERIFY(!QToolTip::isVisible());
    }

private:
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
};

QTEST_MAIN(HistoryListTest)

#include "tst_historylist.moc"
