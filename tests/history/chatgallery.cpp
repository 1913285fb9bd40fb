// One chat of 300 stored messages in a window, for a person to look at and for the checks on a
// real X server: an account database of its own holds the messages (written through the
// message registry, then read back from storage as after a restart), the message list opens the
// chat at its end with the program's own bubbles and pages older messages in from the store as
// the view goes up. Once the store is exhausted the list asks the server: a scripted stand-in
// answers with the 20 messages older than the smallest loaded sequence number, which it stores,
// and announces them as the session manager does, so the list pages them in.
//
//   history_chat_gallery [--shot <file.png>] [--page-delay <ms>]
//
// --page-delay holds every store page that long on the list's worker (so a picture can be
// taken before a page arrives). Reports on standard output, a line each: "geometry list x y w
// h" (the scroll area on the screen), "ready" once the chat is shown, "older <scroll top>"
// when an older store page is asked, "loaded <messages> <scroll top>" whenever the number of
// loaded messages changed, "pull <peer> <seq> <count>" for each request sent to the server. With
// --shot it saves a picture of the window and quits.

#include "HistoryWorld.h"

#include "app/AppPeerEnvironment.h"
#include "app/AppResources.h"
#include "app/ItemRegistry.h"
#include "core/settings.h"
#include "files/SessionDataTaskServices.h"
#include "history/HistoryInner.h"
#include "history/HistoryListTraffic.h"
#include "history/HistoryMessageFactory.h"
#include "history/HistoryWidgetBase.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/User.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "storage/localdb.h"
#include "support/ShownWindow.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeWindowScreens.h"
#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/scrollarea.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

const QString kPeer = QStringLiteral("u8");
constexpr int kStored = 300;
constexpr int kOnServer = 20; // sequence numbers 1 .. 20 are only on the server
constexpr int kWidth = 520, kHeight = 600;

void report(const QString &line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

Xmpp::Message *makeMessage(int seq) {
    auto *m = new Xmpp::Message(QStringLiteral("m%1").arg(seq));
    m->setType(Xmpp::Message::Text);
    // Lines of differing lengths, so the rows differ in height as in a real chat.
    QString text = QStringLiteral("Message %1").arg(seq);
    for (int k = 0; k < seq % 4; ++k) text += QStringLiteral(" with a few more words in it");
    m->setContent(text);
    const bool out = seq % 3 == 0;
    m->setWith(kPeer);
    m->setSrc(out ? Xmpp::selfName() : kPeer);
    m->setDir(out ? Xmpp::Message::Send : Xmpp::Message::Recv);
    m->setTimestamp(QString::number(1700000000000LL + qint64(seq) * 600000));
    m->setChatType(Xmpp::Message::SingleChat);
    m->setReadState(Xmpp::Message::Read);
    m->setState(Xmpp::Message::Success);
    m->setSeqNo(seq);
    return m;
}

// The store's pages, held on the worker for a while when asked to.
struct SlowStore : SessionDataTaskServices {
    QVector<QString> loadMessages(const QString &peer, const QString &from, int offset, int count,
                                  bool security) override {
        if (delayMs > 0) QThread::msleep(ulong(delayMs));
        return SessionDataTaskServices::loadMessages(peer, from, offset, count, security);
    }
    int delayMs = 0;
};

class GalleryScreen : public HistoryWidgetBase {
public:
    GalleryScreen() {
        scroll = new ScrollArea(this, st::historyScroll, false);
        scroll->setGeometry(0, 0, kWidth, kHeight);
    }
    void updateTopBarSelection() override {}
    void onListEscapePressed() override {}
    void onDeleteSelected() override {}
    bool isInAttention() const override { return false; }
    void hideAttention(bool) override {}
    void doneShow() override {}
    void updateToEndVisibility() override {}
    void onReplyToMessage() override {}
    void forwardMessage() override {}
    void onForwardSelected() override {}
    void deleteMessage() override {}
    void remoteDestroyMessage() override {}
    void onRemoteDestroySelected() override {}
    void selectMessage() override {}
    void onClearOneSelected() override {}
    void groupMessageStatusFetch() override {}
    void onMentionHashtagOrBotCommandInsert(QString, QString) override {}

    ScrollArea *scroll = nullptr;
    HistoryInner *list = nullptr;
};

// The server's side of the older-history pull: the messages below the asked number, stored
// as the session layer stores pulled history, then announced a moment later.
class ScriptedServer : public HistoryListTraffic {
public:
    explicit ScriptedServer(GalleryScreen *screen) : _screen(screen) {}
    bool fetchOlder(const QString &peer, int seq, int count) override {
        // What the session manager sends nothing for: a pull running, nothing below.
        if (_pulling || seq < 2) return false;
        report(QStringLiteral("pull %1 %2 %3").arg(peer).arg(seq).arg(count));
        _pulling = true;
        QTimer::singleShot(200, _screen, [this, peer, seq, count] {
            for (int s = seq - 1; s >= qMax(1, seq - count); --s) {
                Xmpp::messageData()->cacheMessage(peer, makeMessage(s));
            }
            if (Xmpp::Peer *p = Xmpp::peerData()->peer(peer)) p->setFirstSeqNo(1);
            // What the chat screen does on the session manager's pulled-history signal.
            App::history(peer)->refreshTopMsg();
            if (_screen->list) _screen->list->onScrollerScrolled();
            _pulling = false;
        });
        return true;
    }
    bool cleanUnread(const QString &) override { return true; }
    bool requestChatMsgStatus(Xmpp::Peer *, const QString &, const QString &) override {
        return true;
    }
    QString groupAttentionMsgSet(const QString &, quint64, bool) override { return QString(); }
    QString setOrvoCloudCategoryMsg(quint64, const QVector<int> &) override { return QString(); }

private:
    GalleryScreen *_screen;
    bool _pulling = false;
};

int loadedMessages(const History *history) {
    int n = 0;
    for (const HistoryBlock *block : history->blockss())
        for (const HistoryItem *item : block->items) n += item->message() ? 1 : 0;
    return n;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int shotAt = args.indexOf(QStringLiteral("--shot"));
    const QString shot = (shotAt > 0 && shotAt + 1 < args.size()) ? args.at(shotAt + 1) : QString();
    const int delayAt = args.indexOf(QStringLiteral("--page-delay"));
    const int delay = (delayAt > 0 && delayAt + 1 < args.size()) ? args.at(delayAt + 1).toInt() : 0;

    TestSupport::TempWorkingDir dir(false);
    style::startManager();
    anim::startManager();
    App::BuiltInMedia media;
    media.initMedia();
    App::installPeerEnvironment();
    Xmpp::setSelf(QStringLiteral("u100"));
    if (!Local::DB::initDB(QStringLiteral("u100@im.test"), QByteArray(32, '\x5a'))) {
        report(QStringLiteral("no database"));
        return 1;
    }
    int code = 0;
    {
        HistoryWorld::World world;
        HistoryMessageFactory factory;
        HistoryWorld::ScopedFactory useFactory(&factory);
        {
            Xmpp::User peer(kPeer);
            peer.setNickname(QStringLiteral("Bert Weaver"));
            Xmpp::User self(Xmpp::selfName());
            self.setNickname(QStringLiteral("Annie"));
            Xmpp::peerData()->setContacts({kPeer}, false);
        }
        for (int seq = kOnServer + 1; seq <= kOnServer + kStored; ++seq) {
            Xmpp::messageData()->cacheMessage(kPeer, makeMessage(seq));
        }
        // Read back from storage from here on, as after a restart.
        Xmpp::messageData()->clear();
        Xmpp::peerData()->clear();
        Xmpp::peerData()->load();
        Xmpp::Peer *peer = Xmpp::peerData()->peer(kPeer);
        if (!peer) {
            report(QStringLiteral("no peer"));
            return 1;
        }
        peer->setLastMessage(QStringLiteral("m%1").arg(kOnServer + kStored));
        peer->setFirstSeqNo(1);
        cSetSecurityMode(true);

        SlowStore store;
        store.delayMs = delay;
        DataTaskServices *previousStore = setDataTaskServices(&store);
        TestSupport::CallLog log;
        TestSupport::FakeWindowScreens screens(&log);
        TestSupport::ScopedWindowScreens useScreens(&screens);
        TestSupport::ShownWindow shown;
        shown.window->hide();

        GalleryScreen screen;
        ScriptedServer server(&screen);
        HistoryListTraffic *previousTraffic = setHistoryListTraffic(&server);
        screen.setWindowTitle(QStringLiteral("Chat"));
        screen.resize(kWidth, kHeight);
        screen.move(0, 0);
        screen.show();

        // The chat list puts the last message into the chat's history before it is opened.
        History *history = App::history(kPeer);
        world.histories->addNewMessage(Xmpp::messageData()->message(peer->lastMessage()),
                                       NewMessageLast);
        screen.list = new HistoryInner(&screen, screen.scroll, history);
        screen.list->hide();
        screen.scroll->setWidget(screen.list);
        screen.list->show();
        screen.list->readyToShowAt(QString());

        int lastLoaded = -1;
        bool olderPending = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &screen, [&] {
            const bool pending = screen.list->pageLoads().pending(HistoryPageLoader::Page::Older);
            if (pending && !olderPending) {
                report(QStringLiteral("older %1").arg(screen.scroll->scrollTop()));
            }
            olderPending = pending;
            const int loaded = loadedMessages(history);
            if (loaded == lastLoaded) return;
            lastLoaded = loaded;
            report(QStringLiteral("loaded %1 %2").arg(loaded).arg(screen.scroll->scrollTop()));
        });
        poll.start(10);
        if (!shot.isEmpty()) {
            QTimer::singleShot(delay + 500, &screen, [&] {
                code = screen.grab().save(shot) ? 0 : 1;
                app.quit();
            });
        } else {
            QTimer::singleShot(delay + 500, &screen, [&] {
                const QPoint at = screen.scroll->mapToGlobal(QPoint(0, 0));
                report(QStringLiteral("geometry list %1 %2 %3 %4")
                           .arg(at.x())
                           .arg(at.y())
                           .arg(screen.scroll->width())
                           .arg(screen.scroll->height()));
                report(QStringLiteral("ready"));
            });
        }
        app.exec();
        poll.stop();
        delete screen.list;
        screen.list = nullptr;
        setHistoryListTraffic(previousTraffic);
        setDataTaskServices(previousStore);
        cSetSecurityMode(false);
        Xmpp::messageData()->clear();
    }
    return code;
}
