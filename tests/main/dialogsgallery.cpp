// The chat list in a 350-pixel column, filled from a session of its own, for a person to
// look at and for the checks on a real X server: the own chat, a pinned chat, a group whose
// pinned message asks for attention, a chat with 1500 unread messages, one with a draft, and
// more, with contacts and groups. Up, Down, Page Up and Page Down move the highlight as the
// chat-list column hands them on; the pointer moves it too; Return or a click chooses. Text
// typed into the filter field above the list filters it, and the server's answers come at
// once: people whose name holds the text and channels named with it.
//
//   main_dialogsgallery [--shot <file.png>] [--filter <text>] [--column]
//
// It reports on standard output, a line each: "geometry list x y w h" (the list on the
// screen), "geometry filter x y w h" (the filter field), "row <index> <peer>" for each chat
// row, "ready", "filtered <state> <filter results> <people> <channels>" after each change of
// the filter, and "chosen <peer> <message uid>" for each choice. With --shot it saves a
// picture of the column once shown (after applying --filter) and quits. With --address it
// shows the address-book page instead (addressgallery.h). With --column it shows the real
// chat-list column (its filter field, switch row and list) instead of the stand-in header, which
// takes drops: a file dragged in counts as files, and each drop reports "dropped <peer> <urls>";
// a right click on a row reports the open menu ("menu x y w h" on the screen, then
// "menuitem <index> <text>" for each entry).
//
// With --stored <count> it writes <count> chats into an account database of its own and shows
// the chat-list column (DialogsWidget) loading them in the background on its task queue, as
// after a restart: it reports "loading" once the load started and "loaded <rows> <ms>" when
// the rows arrived (then saves the --shot picture and quits). Without --shot it then reports
// "geometry addressSwitch …" and "geometry scroll …" (the list's area) and "ready". The switch
// slide to the address book is held at its start; each line "frame <ms>" on standard input
// moves it to that time and answers "frame <ms>" once painted, so a check can take pictures
// of chosen moments on a busy machine.

#include "addressgallery.h"
#include "app/AppPeerEnvironment.h"
#include "app/AppResources.h"
#include "core/settings.h"
#include "files/SessionDataTaskServices.h"
#include "main/dialogs/addresspage.h"
#include "main/dialogs/dialogsinner.h"
#include "main/dialogs/dialogswidget.h"
#include "session/registry/GroupTopManager.h"
#include "session/registry/Messages.h"
#include "session/sync/UserSettings.h"
#include "storage/localdb.h"
#include "support/ChatListWorld.h"
#include "support/StoredChats.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeDialogPreview.h"
#include "support/fakes/FakeDialogsHost.h"
#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/popupmenu.h"
#include "ui/widgets/scrollarea.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

using namespace TestSupport;

namespace {

void report(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void reportGeometry(const QString &name, QWidget *w) {
    const QPoint global = w->mapToGlobal(QPoint());
    report(QStringLiteral("geometry %1 %2 %3 %4 %5")
               .arg(name)
               .arg(global.x())
               .arg(global.y())
               .arg(w->width())
               .arg(w->height()));
}

// The main content's part the gallery plays: a choice is reported.
class GalleryHost : public FakeDialogsHost {
public:
    using FakeDialogsHost::FakeDialogsHost;
    void choosePeer(const QString &peerName, const QString &msgUid) override {
        FakeDialogsHost::choosePeer(peerName, msgUid);
        report(QStringLiteral("chosen %1 %2").arg(peerName, msgUid).trimmed());
    }
    int getDragState(const QMimeData *data) const override { return data->hasUrls() ? 1 : 0; }
    void forwardLayer(int forwardSelected) override {
        FakeDialogsHost::forwardLayer(forwardSelected);
        report(QStringLiteral("forwardLayer %1").arg(forwardSelected));
    }
    // Drags across programs are what this gallery is for: the program's own answer.
    bool dragFromThisProgram(const QDropEvent *e) const override {
        return DialogsHost::dragFromThisProgram(e);
    }
    void onFilesOrForwardDrop(const QString &peerName, const QMimeData *data) override {
        FakeDialogsHost::onFilesOrForwardDrop(peerName, data);
        QStringList urls;
        for (const QUrl &url : data->urls()) urls << url.toString();
        report(QStringLiteral("dropped %1 %2").arg(peerName, urls.join(' ')));
    }
};

// The column: a header strip over the scrolling list; keys go to the list as the chat-list
// column hands them on (the highlight leaves the pointer first).
class Column : public QWidget {
public:
    explicit Column(DialogsHost *host) : filter(this), area(this, st::dlgScroll, false) {
        filter.setPlaceholderText(QStringLiteral("Search"));
        filter.setFocusPolicy(Qt::ClickFocus);
        list = new DialogsInner(&area, host);
        area.setWidget(list);
        QObject::connect(&area, &ScrollArea::scrolled, list, [this] { list->onUpdateSelected(); });
        QObject::connect(&area, &ScrollArea::geometryChanged, list,
                         &DialogsInner::onParentGeometryChanged);
        QObject::connect(list, &DialogsInner::mustScrollTo, &area, &ScrollArea::scrollToY);
        setFocusPolicy(Qt::StrongFocus);
    }

    void resizeEvent(QResizeEvent *) override {
        filter.setGeometry(8, 6, width() - 16, 28);
        area.setGeometry(0, 40, width(), height() - 40);
        list->resize(area.width(), list->height());
    }

    void keyPressEvent(QKeyEvent *e) override {
        switch (e->key()) {
        case Qt::Key_Down:
            list->setMouseSel(false);
            list->selectSkip(1);
            break;
        case Qt::Key_Up:
            list->setMouseSel(false);
            list->selectSkip(-1);
            break;
        case Qt::Key_PageDown:
            list->setMouseSel(false);
            list->selectSkipPage(area.height(), 1);
            break;
        case Qt::Key_PageUp:
            list->setMouseSel(false);
            list->selectSkipPage(area.height(), -1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter: list->choosePeer(); break;
        default: QWidget::keyPressEvent(e);
        }
    }

    QLineEdit filter;
    ScrollArea area;
    DialogsInner *list = nullptr;
};

// The session: the own chat, a pinned chat, the group, then the others by their last
// message; contacts and groups as the synchronisation gives them.
void fill(ChatListWorld &world, DialogsInner *list) {
    world.addUser(kChatListSelf, QStringLiteral("My cloud"));
    const QStringList nicks = {"Anna Berg", "Carl Dunn", "Eva Fisk", "Gus Holm", "Ida Jung"};
    for (int i = 0; i < nicks.size(); ++i) {
        world.addUser(QStringLiteral("u%1").arg(i + 1), nicks[i]);
    }
    world.addUser(QStringLiteral("u9"), QStringLiteral("Kim Lund")); // a contact, no chat
    world.addGroup(QStringLiteral("u1_1"), QStringLiteral("Design team"),
                   {QString::fromLatin1(kChatListSelf), QStringLiteral("u1")});
    world.addGroup(QStringLiteral("u1_2"), QStringLiteral("Old project"), {QStringLiteral("u2")});
    world.addChannel(QStringLiteral("annual"), QStringLiteral("Annual reports"))
        ->setOrvoId(QStringLiteral("annual"));
    world.addChannel(QStringLiteral("banners"), QStringLiteral("Banners of Anne"));
    Xmpp::peerData()->setContacts({"u1", "u2", "u3", "u4", "u5", "u9"}, false);
    Xmpp::peerData()->setJoinedGroups({"u1_1"}, false);
    world.pin(QStringLiteral("u4"));

    // The group's pinned message asks for attention.
    auto *top = new Xmpp::Message(QStringLiteral("top-1"));
    top->setWith(QStringLiteral("u1_1"));
    top->setAttention(true);
    Xmpp::messageData()->addMessage(QStringLiteral("u1_1"), top);
    GroupTopManager::shareInstance()->setLastTopMsg(QStringLiteral("u1_1"), top->uniqueId(), false);

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const auto last = [&world](const QString &name, qint64 at, const QString &text) {
        History *h = world.history(name);
        h->setLastMessage(
            h->addToHistory(world.message(name + QStringLiteral("-last"), name, at, text)), true);
        return h;
    };
    world.place(kChatListSelf, now - 86400 * 40);
    last(QStringLiteral("u4"), now - 86400 * 3, QStringLiteral("The pinned chat"));
    last(QStringLiteral("u1_1"), now - 60, QStringLiteral("Review at three"));
    last(QStringLiteral("u1"), now - 600, QStringLiteral("See you soon"))
        ->setUnreadCount(1500, false);
    History *draft = last(QStringLiteral("u2"), now - 3600, QStringLiteral("Where is the file?"));
    draft->setDraft(QStringLiteral("It is in the shared folder"));
    last(QStringLiteral("u3"), now - 86400 * 2, QStringLiteral("Thanks!"));
    last(QStringLiteral("u5"), now - 86400 * 400, QStringLiteral("Happy new year"));

    QVector<Xmpp::Peer *> peers;
    for (const char *name : {"u1", "u2", "u3", "u4", "u5", "u9", "u1_1", "u1_2"}) {
        peers << Xmpp::peerData()->peer(QString::fromLatin1(name));
    }
    list->multiPeersReceived(peers);
    list->setMouseSel(false, true);
}

// The server's answers to a typed text: people and channels whose name holds it.
struct ServerSearch {
    ServerSearch() {
        for (const auto &person :
             {qMakePair(QStringLiteral("u40"), QStringLiteral("Annette Quist")),
              qMakePair(QStringLiteral("u41"), QStringLiteral("Hannah Ray"))}) {
            auto user = std::make_unique<Xmpp::User>(person.first);
            user->setAutoSave(false);
            user->setNickname(person.second);
            user->setOrvoId(person.second.section(' ', 0, 0).toLower() + QStringLiteral("01"));
            people.push_back(std::move(user));
        }
    }
    void answer(DialogsInner *list, const QString &text) {
        const QString key = text.trimmed().toLower();
        if (key.isEmpty()) return;
        QVector<Xmpp::Peer *> found;
        for (const auto &user : people) {
            if (user->displayName().toLower().contains(key)) found << user.get();
        }
        list->peersSearchedReceived(key, found, true);
        QStringList channels;
        for (const char *name : {"annual", "banners"}) {
            Xmpp::Peer *channel = Xmpp::peerData()->peer(QString::fromLatin1(name));
            if (channel && channel->displayName().toLower().contains(key))
                channels << channel->name();
        }
        list->channelsSearchedReceived(key, channels);
    }
    std::vector<std::unique_ptr<Xmpp::User>> people;
};

// Reports each context menu the list opens, once it is on the screen.
void watchMenus(QObject *owner, DialogsInner *list) {
    auto *timer = new QTimer(owner);
    auto *reported = new QPointer<PopupMenu>;
    QObject::connect(owner, &QObject::destroyed, [reported] { delete reported; });
    QObject::connect(timer, &QTimer::timeout, [list, reported] {
        PopupMenu *menu = list->contextMenu();
        if (!menu || menu == reported->data() || !menu->isVisible() || menu->fading()) return;
        *reported = menu;
        reportGeometry(QStringLiteral("menu"), menu);
        for (int i = 0; i < menu->actions().size(); ++i) {
            report(QStringLiteral("menuitem %1 %2").arg(i).arg(menu->itemText(i)));
        }
    });
    timer->start(100);
}

// The real column with the session of fill().
int runColumn(QApplication &app) {
    ChatListWorld world;
    GalleryHost host(&world.log);
    ScopedDialogsHost useHost(&host);
    FakeDialogPreview preview;
    ScopedDialogPreview usePreview(&preview);
    const AddressPageMaker maker = setAddressPageMaker(nullptr);
    int result = 0;
    {
        DialogsWidget column(nullptr, &host);
        world.host.list = column.list();
        column.setWindowTitle(QStringLiteral("Chat list"));
        column.move(0, 0);
        column.resize(350, 600);
        fill(world, column.list());
        column.show();
        column.activateWindow();
        watchMenus(&column, column.list());
        QTimer::singleShot(300, &column, [&column] {
            reportGeometry(QStringLiteral("list"), column.list());
            const DialogsList &rows = column.list()->dialogsList().list;
            for (DialogRow *row = rows.first; row != rows.end; row = row->next) {
                report(QStringLiteral("row %1 %2").arg(row->index).arg(row->history->peerName()));
            }
            report(QStringLiteral("ready"));
        });
        result = app.exec();
        world.host.list = nullptr;
    }
    setAddressPageMaker(maker);
    Xmpp::messageData()->clear();
    return result;
}

// Holds the address book's slide at its start as soon as it begins, and moves it to the times
// named on standard input.
class SlideFrames : public QObject {
public:
    explicit SlideFrames(AddressPage *page)
        : _page(page), _input(STDIN_FILENO, QSocketNotifier::Read) {
        page->installEventFilter(this);
        QObject::connect(&_input, &QSocketNotifier::activated, this, [this] { readInput(); });
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        // The animation is still being made when it is added: hold it once it runs.
        if (e->type() == QEvent::ChildAdded) QTimer::singleShot(0, this, [this] { hold(); });
        return false;
    }

private:
    void hold() {
        if (_slide) return;
        if (auto *slide = _page->findChild<QPropertyAnimation *>()) {
            slide->pause();
            slide->setCurrentTime(0);
            _slide = slide;
            report(QStringLiteral("slide %1").arg(slide->duration()));
        }
    }
    void readInput() {
        char c = 0;
        while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') _line += QLatin1Char(c);
        const QStringList parts = _line.split(' ');
        _line.clear();
        if (parts.size() != 2 || parts[0] != QLatin1String("frame")) return;
        const int ms = parts[1].toInt();
        if (_slide) _slide->setCurrentTime(ms); // the end stops it and ends the slide
        _page->window()->repaint();
        report(QStringLiteral("frame %1").arg(ms));
    }

    AddressPage *_page;
    QSocketNotifier _input;
    QPointer<QPropertyAnimation> _slide;
    QString _line;
};

// The column over an account database of `count` stored chats, loading them on its worker.
int runStored(QApplication &app, int count, const QString &shot) {
    if (!Local::DB::initDB(QLatin1String(kChatListSelf) + QStringLiteral("@im.test"),
                           QByteArray(32, '\x5a'))) {
        report(QStringLiteral("no database"));
        return 1;
    }
    int result = 0;
    {
        ChatListWorld world;
        writeStoredChats(count);
        // Outside the security mode the list holds the assistant's chat alone.
        const bool mode = cSecurityMode();
        cSetSecurityMode(true);
        Xmpp::userSettings(Xmpp::userSettingsName()).publicSwitch = true;
        SessionDataTaskServices data;
        DataTaskServices *previousData = setDataTaskServices(&data);
        GalleryHost host(&world.log);
        ScopedDialogsHost useHost(&host);
        FakeDialogPreview preview;
        ScopedDialogPreview usePreview(&preview);
        QWidget window;
        window.setWindowTitle(QStringLiteral("Chat list"));
        window.resize(350, 600);
        auto column = std::make_unique<DialogsWidget>(&window, &host);
        column->resize(350, 600);
        world.host.list = column->list();
        window.show();
        std::unique_ptr<SlideFrames> frames;
        if (shot.isEmpty()) frames = std::make_unique<SlideFrames>(column->addressPage());

        QElapsedTimer timer;
        timer.start();
        column->loadDialogs(true);
        if (column->dialogsLoading()) report(QStringLiteral("loading"));
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &window, [&] {
            if (column->dialogsLoading()) return;
            poll.stop();
            report(QStringLiteral("loaded %1 %2")
                       .arg(column->dialogsList().list.count)
                       .arg(timer.elapsed()));
            if (shot.isEmpty()) {
                reportGeometry(QStringLiteral("addressSwitch"), column->addressSwitch());
                reportGeometry(QStringLiteral("scroll"), column->scrollArea());
                report(QStringLiteral("ready"));
                return;
            }
            // The rows' pictures come in on the next paint.
            QTimer::singleShot(300, &window, [&window, shot] {
                window.grab().save(shot);
                QApplication::quit();
            });
        });
        poll.start(10);
        result = app.exec();
        frames.reset();
        world.host.list = nullptr;
        column.reset();
        setDataTaskServices(previousData);
        cSetSecurityMode(mode);
        Xmpp::messageData()->clear();
    }
    Local::DB::closeDB();
    return result;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int shotAt = args.indexOf(QStringLiteral("--shot"));
    const QString shot = (shotAt > 0 && shotAt + 1 < args.size()) ? args.at(shotAt + 1) : QString();

    const int filterAt = args.indexOf(QStringLiteral("--filter"));
    const QString typed =
        (filterAt > 0 && filterAt + 1 < args.size()) ? args.at(filterAt + 1) : QString();

    TempWorkingDir dir(false);
    style::startManager();
    anim::startManager();
    App::BuiltInMedia media;
    media.initMedia();
    App::installPeerEnvironment();
    int result = 0;
    if (args.contains(QStringLiteral("--column"))) {
        result = runColumn(app);
    } else if (args.contains(QStringLiteral("--address"))) {
        result = AddressGallery::run(app, shot, typed, args.contains(QStringLiteral("--spread")));
    } else if (const int storedAt = args.indexOf(QStringLiteral("--stored"));
               storedAt > 0 && storedAt + 1 < args.size()) {
        result = runStored(app, args.at(storedAt + 1).toInt(), shot);
    } else {
        ChatListWorld world;
        GalleryHost host(&world.log);
        ScopedDialogsHost useHost(&host);
        FakeDialogPreview preview;
        ScopedDialogPreview usePreview(&preview);
        ServerSearch server;
        Column column(&host);
        world.host.list = column.list;
        column.setWindowTitle(QStringLiteral("Chat list"));
        column.move(0, 0);
        column.resize(350, 600);
        fill(world, column.list);
        QObject::connect(&column.filter, &QLineEdit::textChanged, column.list,
                         [&column, &server](const QString &text) {
                             DialogsInner *list = column.list;
                             list->onFilterUpdate(text);
                             server.answer(list, text);
                             report(QStringLiteral("filtered %1 %2 %3 %4")
                                        .arg(int(list->state()))
                                        .arg(list->filteredList().size())
                                        .arg(list->peopleList().size())
                                        .arg(list->channelOffset() == list->botOffset() ? 0 : 1));
                         });
        column.show();
        column.activateWindow();
        column.setFocus();
        if (!typed.isEmpty()) column.filter.setText(typed);

        QTimer::singleShot(300, &column, [&column, shot] {
            if (!shot.isEmpty()) {
                column.grab().save(shot);
                QApplication::quit();
                return;
            }
            reportGeometry(QStringLiteral("filter"), &column.filter);
            reportGeometry(QStringLiteral("list"), column.list);
            const DialogsList &rows = column.list->dialogsList().list;
            for (DialogRow *row = rows.first; row != rows.end; row = row->next) {
                report(QStringLiteral("row %1 %2").arg(row->index).arg(row->history->peerName()));
            }
            report(QStringLiteral("ready"));
        });
        result = app.exec();
        world.host.list = nullptr;
        Xmpp::messageData()->clear();
    }
    media.deinitMedia(true);
    anim::stopManager();
    style::stopManager();
    return result;
}
