// One chat of 300 stored messages in a window, for a person to look at and for the checks on a
// real X server: an account database of its own holds the messages (written through the
// message registry, then read back from storage as after a restart), the message list opens the
// chat at its end with the program's own bubbles and pages older messages in from the store as
// the view goes up. Once the store is exhausted the list asks the server: a scripted stand-in
// answers with the 20 messages older than the smallest loaded sequence number, which it stores,
// and announces them as the session manager does, so the list pages them in.
//
//   history_chat_gallery [--shot <file.png>] [--page-delay <ms>] [--group]
//
// --page-delay holds every store page that long on the list's worker (so a picture can be
// taken before a page arrives). Reports on standard output, a line each: "geometry list x y w
// h" (the scroll area on the screen), "ready" once the chat is shown, "older <scroll top>"
// when an older store page is asked, "loaded <messages> <scroll top>" whenever the number of
// loaded messages changed, "pull <peer> <seq> <count>" for each request sent to the server. With
// --shot it saves a picture of the window and quits.
//
// --group shows the same messages in the group u100_7 of the own account (u100, its owner)
// and u8, with the list's context menu on a right click and a stand-in row of the chat list
// beside it that takes drops. It reports, once ready, "point <uid> x y" (a point inside the
// bubble, on the screen) and "row <uid> x y h" (the row's left end) for the messages in view
// and "geometry drop x y w h"; then "menu <entries>|..." for each menu shown, "selection <uid>
// ..." whenever the selection changed (top to bottom) and "dropped <formats>" for each drop.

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
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "storage/localdb.h"
#include "support/ShownWindow.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeWindowScreens.h"
#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"
#include "ui/widgets/scrollarea.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

const QString kUser = QStringLiteral("u8");
QString kPeer = kUser;
bool gGroup = false;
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
    m->setSrc(out ? Xmpp::selfName() : kUser);
    m->setDir(out ? Xmpp::Message::Send : Xmpp::Message::Recv);
    m->setTimestamp(QString::number(1700000000000LL + qint64(seq) * 600000));
    m->setChatType(gGroup ? Xmpp::Message::GroupChat : Xmpp::Message::SingleChat);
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

    // What the chat screen does with a right click over its list.
    void contextMenuEvent(QContextMenuEvent *e) override {
        if (!list) return;
        list->showContextMenu(e, false);
        QStringList entries;
        if (PopupMenu *menu = list->openContextMenu()) {
            for (const QAction *action : menu->actions()) entries << action->text();
        }
        report(QStringLiteral("menu ") + entries.join(QLatin1Char('|')));
    }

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

// A row of the chat list, as far as drops go.
class DropRow : public QWidget {
public:
    DropRow() { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent *e) override { e->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent *e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent *e) override {
        QStringList formats = e->mimeData()->formats();
        formats.sort();
        report(QStringLiteral("dropped ") + formats.join(QLatin1Char(' ')));
        e->acceptProposedAction();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(230, 240, 250));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Chat row"));
    }
};

// The messages in view: a point inside each bubble and the row's left end, on the screen.
void reportRows(HistoryInner *list, ScrollArea *scroll) {
    const int top = scroll->scrollTop();
    for (int y = top; y < top + scroll->height(); y += 4) {
        HistoryItem *item = list->itemByPoint(QPoint(0, y));
        if (!item || !item->message()) continue;
        const int itemTop = list->itemTop(item);
        if (itemTop < top || itemTop + item->height() > top + scroll->height()) continue;
        static QSet<HistoryItem *> seen;
        if (seen.contains(item)) continue;
        seen.insert(item);
        const int middle = item->height() / 2;
        int first = -1, last = -1;
        for (int x = 0; x < list->width(); ++x) {
            if (!item->hasPoint(x, middle)) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first < 0) continue;
        const QPoint point = list->mapToGlobal(QPoint((first + last) / 2, itemTop + middle));
        const QPoint row = list->mapToGlobal(QPoint(2, itemTop));
        report(QStringLiteral("point %1 %2 %3").arg(item->uuid()).arg(point.x()).arg(point.y()));
        report(QStringLiteral("row %1 %2 %3 %4")
                   .arg(item->uuid())
                   .arg(row.x())
                   .arg(row.y())
                   .arg(item->height()));
    }
}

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
    gGroup = args.contains(QStringLiteral("--group"));
    if (gGroup) {
        kPeer = QStringLiteral("u100_7");
        // Whole messages dragged out carry the forward marker in the wide layout.
        cSetWideMode(true);
    }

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
            Xmpp::User peer(kUser);
            peer.setNickname(QStringLiteral("Bert Weaver"));
            Xmpp::User self(Xmpp::selfName());
            self.setNickname(QStringLiteral("Annie"));
            Xmpp::peerData()->setContacts({kUser}, false);
        }
        if (gGroup) {
            Xmpp::Group group(kPeer);
            group.setOwner(Xmpp::selfName());
            group.setMembers({Xmpp::selfName(), kUser});
            group.setRemoteDestoryState(true);
            Xmpp::peerData()->addGroup(&group, false);
        }
        for (int seq = kOnServer + 1; seq <= kOnServer + kStored; ++seq) {
            Xmpp::messageData()->cacheMessage(kPeer, makeMessage(seq));
        }
        // Read back from storage from here on, as after a restart (the group stays as it was
        // made).
        if (!gGroup) {
            Xmpp::messageData()->clear();
            Xmpp::peerData()->clear();
            Xmpp::peerData()->load();
        }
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

        DropRow drop;
        if (gGroup) {
            drop.setWindowTitle(QStringLiteral("Chats"));
            drop.resize(100, 120);
            drop.move(kWidth + 10, 0);
            drop.show();
        }
        QStringList lastSelection;
        int lastLoaded = -1;
        bool olderPending = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &screen, [&] {
            const bool pending = screen.list->pageLoads().pending(HistoryPageLoader::Page::Older);
            if (pending && !olderPending) {
                report(QStringLiteral("older %1").arg(screen.scroll->scrollTop()));
            }
            olderPending = pending;
            QMap<int, QString> selected;
            const HistoryInnerBase::SelectedItems &items = screen.list->selectedItems();
            for (auto i = items.cbegin(); i != items.cend(); ++i) {
                selected.insert(screen.list->itemTop(i.key()), i.key()->uuid());
            }
            if (selected.values() != lastSelection) {
                lastSelection = selected.values();
                report(QStringLiteral("selection ") + lastSelection.join(QLatin1Char(' ')));
            }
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
                if (gGroup) {
                    reportRows(screen.list, screen.scroll);
                    const QPoint dropAt = drop.mapToGlobal(QPoint(0, 0));
                    report(QStringLiteral("geometry drop %1 %2 %3 %4")
                               .arg(dropAt.x())
                               .arg(dropAt.y())
                               .arg(drop.width())
                               .arg(drop.height()));
                }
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
