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
#include "session/peer/Group.h"
#include "session/registry/Messages.h"
#include "support/ShownWindow.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeHistoryListContent.h"
#include "support/fakes/FakeHistoryListTraffic.h"
#include "support/fakes/FakeWindowScreens.h"

#include <QtTest>

#include <climits>

using namespace HistoryWorld;
using Page = HistoryPageLoader::Page;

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

    explicit ListChat(int count, const QString &peer = QStringLiteral("u1"),
                      Xmpp::Peer *asPeer = nullptr)
        : name(peer) {
        cSetSecurityMode(true);
        if (!asPeer) {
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

private:
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
};

QTEST_MAIN(HistoryListTest)

#include "tst_historylist.moc"
