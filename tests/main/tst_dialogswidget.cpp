// The chat-list column: layout by state, the background load of the stored chats on its own
// task queue (refused second load, stale results, the unread rule, the own chat's date, a
// dropped load), the mode switch and its out-arguments, keys, Escape inside a search in one
// chat, and the searches the filter starts (which server searches go out for a query, the
// caches, paging, stale answers).

#include "app/ItemRegistry.h"
#include "app/appaccessors.h"
#include "core/settings.h"
#include "files/DataTaskServices.h"
#include "files/DataTasks.h"
#include "files/SessionDataTaskServices.h"
#include "lang/lang.h"
#include "main/dialogs/addresspage.h"
#include "main/dialogs/dialogrow.h"
#include "main/dialogs/dialogsinner.h"
#include "main/dialogs/dialogslist.h"
#include "main/dialogs/dialogswidget.h"
#include "protocol/wire/botChannel.pb.h"
#include "protocol/wire/search.pb.h"
#include "session/login/SessionLayerSteps.h"
#include "session/registry/Dialog.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/sync/UserSettings.h"
#include "support/ChatListWorld.h"
#include "support/SessionFixture.h"
#include "support/StoredChats.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeDialogsHost.h"
#include "ui/inputs/flatinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>
#include <thread>

using namespace TestSupport;

namespace {

// The stored chats and found messages the tasks read, by the worker thread.
struct FakeData : DataTaskServices {
    QMutex mutex;
    // When set, the chat list's reading waits for one release of it first.
    QSemaphore *hold = nullptr;
    // When set, a message search waits for one release of it first.
    QSemaphore *holdSearch = nullptr;
    QMap<QString, Xmpp::Dialog> dialogs;
    QVector<Xmpp::Message *> found;
    int total = 0;
    QStringList searches; // "text|peer|from"
    int freed = 0;

    void loadData() override {}
    void startFetch() override {}
    QMap<QString, Xmpp::Dialog *> lastDialogs(bool, bool) override {
        if (hold) hold->acquire();
        QMutexLocker lock(&mutex);
        QMap<QString, Xmpp::Dialog *> made;
        for (auto i = dialogs.cbegin(); i != dialogs.cend(); ++i)
            made.insert(i.key(), new Xmpp::Dialog(i.value()));
        return made;
    }
    void freeDialogs(const QMap<QString, Xmpp::Dialog *> &made) override {
        freed += made.size();
        qDeleteAll(made);
    }
    QVector<QString> loadMessages(const QString &, const QString &, int, int, bool) override {
        return {};
    }
    QStringList loadGroupAttentionMsg(const QString &, const QString &, int) override { return {}; }
    QVector<QString> loadTopicMessages(const QString &, const QString &, int) override {
        return {};
    }
    QString exportTopicHistory(const QString &, const QString &, const QString &) override {
        return {};
    }
    QVector<Xmpp::Message *> searchMessages(const QString &text, const QString &peer,
                                            const QString &from, int, int &count, bool) override {
        if (holdSearch) holdSearch->acquire();
        QMutexLocker lock(&mutex);
        searches << QStringLiteral("%1|%2|%3").arg(text, peer, from);
        count = total;
        return from.isEmpty() ? found : QVector<Xmpp::Message *>();
    }
};

// Hands each event of one type that reaches a widget to a function.
class EventProbe : public QObject {
public:
    EventProbe(QObject *watched, QEvent::Type type, std::function<void(QEvent *)> seen)
        : _type(type), _seen(std::move(seen)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == _type) _seen(e);
        return false;
    }

private:
    QEvent::Type _type;
    std::function<void(QEvent *)> _seen;
};

// Records the server searches and answers each with a fresh id.
struct Requests {
    QStringList sent; // "users q", "groups q", "channels q", "bots q"
    int next = 0;
    DialogsSearchRequests before;
    Requests() {
        DialogsSearchRequests r;
        r.users = [this](const QString &q) { return take("users", q); };
        r.groups = [this](const QString &q) { return take("groups", q); };
        r.channels = [this](const QString &q, bool) { return take("channels", q); };
        r.bots = [this](const QString &q, bool) { return take("bots", q); };
        before = setDialogsSearchRequests(r);
    }
    ~Requests() { setDialogsSearchRequests(before); }
    QString take(const char *kind, const QString &q) {
        sent << QStringLiteral("%1 %2").arg(QLatin1String(kind), q);
        return QStringLiteral("id%1").arg(++next);
    }
    QString lastId() const { return QStringLiteral("id%1").arg(next); }
};

// An address book that records what the column asks of it.
class ProbeAddress : public AddressPage {
public:
    explicit ProbeAddress(QWidget *parent, QStringList *log) : AddressPage(parent), _log(log) {}
    void readyToShow() override { *_log << "readyToShow"; }
    void readyToHide() override { *_log << "readyToHide"; }
    void clearFilterResult() override { *_log << "clearFilterResult"; }
    void updateFilter(const QString &text) override { *_log << "updateFilter " + text; }

private:
    QStringList *_log;
};

struct Fixture {
    SessionFixture session;
    ChatListWorld world;
    FakeDialogsHost host{&world.log};
    ScopedDialogsHost useHost{&host};
    FakeData data;
    DataTaskServices *previousData = setDataTaskServices(&data);
    Requests requests;
    QStringList addressLog;
    AddressPageMaker previousMaker = setAddressPageMaker(
        [this](QWidget *parent) { return new ProbeAddress(parent, &addressLog); });
    QWidget parent;
    std::unique_ptr<DialogsWidget> column;

    Fixture() {
        session.clientState = 2;
        Xmpp::userSettings(Xmpp::userSettingsName()).publicSwitch = true;
        parent.resize(350, 600);
        column = std::make_unique<DialogsWidget>(&parent, &host);
        world.host.list = column->list();
        column->resize(350, 600);
        parent.show();
    }
    ~Fixture() {
        world.host.list = nullptr;
        column.reset();
        setAddressPageMaker(previousMaker);
        setDataTaskServices(previousData);
    }

    void type(const QString &text) {
        column->filter()->setText(text);
        column->onFilterUpdate(false);
    }
    void typeAndWait(const QString &text) {
        type(text);
        column->onSearchMessages(false);
    }
    // A stored message registered with the message registry.
    Xmpp::Message *stored(const QString &uid, const QString &peer, qint64 seconds) {
        auto *m = new Xmpp::Message(uid);
        m->setWith(peer);
        m->setSrc(peer);
        m->setTimestamp(QString::number(seconds * 1000));
        Xmpp::messageData()->addMessage(peer, m);
        return m;
    }
};

// The column over an account database of its own, read by the client's own data services.
struct StoredFixture {
    SessionFixture session{true, SessionFixture::Storage::AccountDatabases};
    ChatListWorld world;
    FakeDialogsHost host{&world.log};
    ScopedDialogsHost useHost{&host};
    SessionDataTaskServices data;
    DataTaskServices *previousData = setDataTaskServices(&data);
    Xmpp::SessionLayerSteps steps; // the first load fills the registries through it
    Xmpp::SessionSteps *previousSteps = Xmpp::setSessionSteps(&steps);
    bool mode = cSecurityMode();
    QSemaphore release; // what HoldTask waits for
    QWidget parent;
    std::unique_ptr<DialogsWidget> column;

    StoredFixture() {
        session.clientState = 2;
        cSetSecurityMode(true);
        parent.resize(350, 600);
        column = std::make_unique<DialogsWidget>(&parent, &host);
        world.host.list = column->list();
        column->resize(350, 600);
        parent.show();
    }
    ~StoredFixture() {
        release.release(100); // a failed check leaves no task waiting
        signOut();
        world.host.list = nullptr;
        column.reset();
        Xmpp::setSessionSteps(previousSteps);
        setDataTaskServices(previousData);
        cSetSecurityMode(mode);
    }
    // As a sign-out does it: the column lets go first, then the registries are emptied.
    void signOut() {
        column->destroyData();
        world.histories->clear();
        Xmpp::messageData()->clear();
        Xmpp::peerData()->clear();
    }
    QStringList rows() const {
        QStringList names;
        const DialogsList &list = column->dialogsList().list;
        for (DialogRow *row = list.first; row != list.end; row = row->next)
            names << row->history->peerName();
        return names;
    }
};

// `count` stored chats u2000…, three sharing each second of their last messages (u2000 the
// oldest), u2010 and u2100 pinned; the registries emptied afterwards, as after a restart.
void writeTiedChats(int count) {
    QStringList names;
    for (int i = 0; i < count; ++i) {
        Xmpp::User user(storedChatName(i));
        user.setNickname(QStringLiteral("Chat %1").arg(i));
        names << storedChatName(i);
    }
    Xmpp::peerData()->setContacts(names, false);
    for (int i = 0; i < count; ++i) {
        auto *m = new Xmpp::Message(names[i] + QStringLiteral("-m0"));
        m->setType(Xmpp::Message::Text);
        m->setContent(QStringLiteral("Message of chat %1").arg(i));
        m->setWith(names[i]);
        m->setSrc(names[i]);
        m->setTimestamp(QString::number((1700000000 + i / 3) * qint64(1000)));
        m->setChatType(Xmpp::Message::SingleChat);
        m->setDir(Xmpp::Message::Recv);
        m->setReadState(Xmpp::Message::Read);
        m->setState(Xmpp::Message::Success);
        m->setSeqNo(1);
        Xmpp::messageData()->cacheMessage(names[i], m);
    }
    Xmpp::peerData()->addDialogToTop(storedChatName(10), true);
    Xmpp::peerData()->addDialogToTop(storedChatName(100), true);
    Xmpp::messageData()->clear();
    Xmpp::peerData()->clear();
}

// Holds the column's queue until released.
struct HoldTask : Task {
    QSemaphore *release;
    explicit HoldTask(QSemaphore *r) : release(r) {}
    void process() override { release->acquire(); }
    void finish() override {}
};

} // namespace

class DialogsWidgetTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    // The switch row shows with the plain list only; the scroll area starts below the filter
    // by the switch row's height or the filter padding; buttons in thirds.
    void layoutByState() {
        Fixture fx;
        const int W = 350;
        FlatInput *filter = fx.column->filter();
        const int bottom = filter->y() + filter->height();
        QCOMPARE(filter->geometry(), QRect(8, 8, W - 16, filter->height()));
        const int switcher = st::dialogSwitcherHeight;
        QCOMPARE(fx.column->scrollArea()->y(), bottom + switcher);
        QCOMPARE(fx.column->scrollArea()->height(), 600 - (bottom + switcher) - 8);
        const int x =
            (W - fx.column->dialogSwitch()->width() - fx.column->addressSwitch()->width()) / 3;
        QCOMPARE(fx.column->dialogSwitch()->x(), x);
        QCOMPARE(fx.column->addressSwitch()->x(), W - x - fx.column->addressSwitch()->width());
        QCOMPARE(fx.column->switcherShadow()->geometry(), QRect(0, bottom + switcher - 1, W, 1));
        QVERIFY(fx.column->cancelSearchButton()->isHidden());

        fx.type("an");
        QCOMPARE(fx.column->list()->state(), DialogsInner::FilterState);
        QCOMPARE(fx.column->scrollArea()->y(), bottom + 8);
        QVERIFY(fx.column->dialogSwitch()->isHidden());
        QVERIFY(fx.column->switcherShadow()->isHidden());
        QVERIFY(!fx.column->cancelSearchButton()->isHidden());
        QCOMPARE(fx.column->addressPage()->geometry(), fx.column->scrollArea()->geometry());

        // The security-mode buttons in the corner; the one shown follows the mode, the server
        // and the own setting when they change, not when the column paints.
        ImageButton *on = fx.column->securityOnButton(), *off = fx.column->securityOffButton();
        QCOMPARE(on->pos(), QPoint(W - on->width() - 10, 600 - on->height() - 10));
        QCOMPARE(off->pos(), on->pos());
        const bool mode = cSecurityMode();
        cSetSecurityMode(true);
        fx.column->updateSecurityButtons();
        QVERIFY(on->isHidden() && !off->isHidden());
        cSetSecurityMode(false);
        fx.column->updateSecurityButtons();
        QVERIFY(!on->isHidden() && off->isHidden());
        Xmpp::userSettings(Xmpp::userSettingsName()).security.secModeSwitchHidden = true;
        fx.column->onPeerSelfUpdated();
        QVERIFY(on->isHidden() && off->isHidden());
        Xmpp::userSettings(Xmpp::userSettingsName()).security.secModeSwitchHidden = false;
        cSetSecurityMode(mode);

        fx.type("");
        QCOMPARE(fx.column->scrollArea()->y(), bottom + int(st::dialogSwitcherHeight));
        QVERIFY(!fx.column->dialogSwitch()->isHidden());
        QVERIFY(fx.column->cancelSearchButton()->isHidden());
    }

    // While a security-mode button floats in the corner the list keeps room below its last
    // row: scrolled to the end, the last row (its date at the right) is clear of the button;
    // without the button the list ends at its last row.
    void lastRowClearOfTheCornerButton() {
        Fixture fx;
        const bool mode = cSecurityMode();
        cSetSecurityMode(false);
        for (int i = 0; i < 30; ++i) {
            const QString name = QStringLiteral("u%1").arg(100 + i);
            fx.world.addUser(name, name);
            fx.world.place(name, 1000 + i);
        }
        // The program's buttons are 51 by 54; the test's artwork is empty.
        ImageButton *on = fx.column->securityOnButton();
        on->setImage(QPixmap(51, 54));
        fx.column->securityOffButton()->setImage(QPixmap(51, 54));
        fx.column->resize(350, 601);
        fx.column->resize(350, 600);
        fx.column->updateSecurityButtons();
        QVERIFY(!on->isHidden());
        QCOMPARE(on->size(), QSize(51, 54));
        DialogsInner *list = fx.column->list();
        const int rows = list->dialogsList().list.count;
        QCOMPARE(rows, 30);
        ScrollArea *scroll = fx.column->scrollArea();
        scroll->scrollToY(scroll->scrollTopMax());
        const QRect last(list->mapTo(fx.column.get(), QPoint(0, (rows - 1) * int(st::dlgHeight))),
                         QSize(list->width(), int(st::dlgHeight)));
        QVERIFY2(!last.intersects(on->geometry()),
                 qPrintable(QString("row bottom %1, button top %2")
                                .arg(last.bottom())
                                .arg(on->geometry().top())));

        Xmpp::userSettings(Xmpp::userSettingsName()).security.secModeSwitchHidden = true;
        fx.column->updateSecurityButtons();
        QCOMPARE(list->height(), rows * int(st::dlgHeight));
        Xmpp::userSettings(Xmpp::userSettingsName()).security.secModeSwitchHidden = false;
        cSetSecurityMode(mode);
    }

    // The address book opens only with the public switch on; there the neighbours are none,
    // even over values the caller left in the out-arguments; the keys are left to the parent.
    void switchModes() {
        Fixture fx;
        Xmpp::userSettings(Xmpp::userSettingsName()).publicSwitch = false;
        fx.column->switchToAddress();
        QVERIFY(!fx.column->addressShown());
        QVERIFY(fx.column->addressPage()->isHidden());

        Xmpp::userSettings(Xmpp::userSettingsName()).publicSwitch = true;
        fx.world.addUser("u1", "one");
        fx.world.addUser("u2", "two");
        fx.world.place("u1", 2000);
        fx.world.place("u2", 1000);
        fx.type("x");
        fx.column->switchToAddress();
        QCOMPARE(fx.column->filter()->text(), QString());
        QCOMPARE(fx.column->filter()->placeholder(), lang(lng_public_user_filter));
        QTRY_VERIFY(fx.column->addressShown());
        QVERIFY(fx.addressLog.contains("readyToShow"));

        Xmpp::Peer *out = Xmpp::peerData()->peer("u1");
        QString uid = QStringLiteral("left over");
        fx.column->peerAfter(Xmpp::peerData()->peer("u1"), QString(), out, uid);
        QVERIFY(!out);
        QVERIFY(uid.isEmpty());

        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        down.accept();
        QCoreApplication::sendEvent(fx.column.get(), &down);
        QVERIFY(!down.isAccepted());

        // A change of the own profile with the public switch off returns to the list.
        Xmpp::userSettings(Xmpp::userSettingsName()).publicSwitch = false;
        fx.column->onPeerSelfUpdated();
        QVERIFY(!fx.column->addressShown());
        fx.column->peerAfter(Xmpp::peerData()->peer("u1"), QString(), out, uid);
        QCOMPARE(out, Xmpp::peerData()->peer("u2"));
    }

    void load() {
        Fixture fx;
        fx.world.addUser("u1", "one");
        fx.world.addUser("u2", "two");
        fx.world.addUser(kChatListSelf, "me");
        fx.stored("m1", "u1", 1000);
        fx.stored("m1u", "u1", 900);
        fx.stored("m2", "u2", 2000);
        fx.data.dialogs.insert("u1", {"u1", "m1u", "m1", 3, 0});
        fx.data.dialogs.insert("u2", {"u2", "gone", "m2", 5, 0});
        fx.data.dialogs.insert(kChatListSelf, {kChatListSelf, "", "none", 0, 0});
        // The history shows more unread than stored for u2: never lowered.
        History *u2 = fx.world.history("u2");
        u2->setUnreadCount(9, false);
        u2->setBoxReadBefore(77);

        fx.column->loadDialogs(true);
        QVERIFY(fx.column->dialogsLoading());
        fx.column->loadDialogs(false); // refused while one runs
        QTRY_VERIFY(!fx.column->dialogsLoading());
        QTRY_COMPARE(fx.data.freed, 3);
        QCOMPARE(fx.column->dialogsList().list.count, 3);

        History *u1 = fx.world.history("u1");
        QCOMPARE(u1->getUnreadCount(), 3);
        QCOMPARE(u1->getBoxReadBefore(), qint64(900000)); // the first unread's time
        QCOMPARE(u2->getUnreadCount(), 9);
        QCOMPARE(u2->getBoxReadBefore(), qint64(77));
        QCOMPARE(fx.world.history(kChatListSelf)->getPosInDialogs() >> 48, quint64(0xFFFF));

        // An equal count re-applies the mark: the unknown first unread falls back to the last.
        fx.data.dialogs["u2"].unreadCount = 9;
        fx.column->loadDialogs(false);
        QTRY_VERIFY(!fx.column->dialogsLoading());
        QTRY_COMPARE(fx.data.freed, 6);
        QCOMPARE(u2->getBoxReadBefore(), qint64(2000000));
        // Neither message found: the mark becomes 0.
        fx.data.dialogs["u2"] = {"u2", "", "gone too", 9, 0};
        fx.column->loadDialogs(false);
        QTRY_VERIFY(!fx.column->dialogsLoading());
        QCOMPARE(u2->getBoxReadBefore(), qint64(0));
    }

    // Users the session adds one after another (a first sign-in adds every friend) are
    // listed together once the event loop comes round: each once, contacts only, with one
    // signal for all of them.
    void addedUsersListedTogether() {
        Fixture fx;
        Xmpp::XmppManager *manager = fx.session.manager.get();
        QVERIFY(manager);
        QVector<Xmpp::User *> users;
        for (const QString &name : {"u1", "u2", "u3"}) users << fx.world.addUser(name, name);
        Xmpp::peerData()->setContacts({"u1", "u2"}, false);
        QSignalSpy received(fx.column.get(), &DialogsWidget::contactsReceived);
        for (Xmpp::User *user : {users[1], users[0], users[1], users[2]})
            emit manager->peersUserAdded(user);
        QCOMPARE(fx.column->contactsList().list.count, 0);
        QTRY_COMPARE(fx.column->contactsList().list.count, 2);
        QCoreApplication::processEvents();
        QCOMPARE(received.count(), 1);
        QVERIFY(fx.column->contactsList().list.rowByName.contains("u1"));
        QVERIFY(!fx.column->contactsList().list.rowByName.contains("u3"));
    }

    // The gallery's column over an account database of 2,000 stored chats: the load starts
    // without blocking the window (the rows come from the worker later), and every stored
    // chat arrives as a row, with the own chat.
    void galleryLoadsStoredChats() {
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/main_dialogsgallery");
        QVERIFY2(QFile::exists(gallery), qPrintable(gallery));
        QTemporaryDir out;
        const QString shot = out.filePath(QStringLiteral("stored.png"));
        QProcess run;
        run.start(gallery, {QStringLiteral("--stored"), QStringLiteral("2000"),
                            QStringLiteral("--shot"), shot});
        QVERIFY(run.waitForFinished(120000));
        const QStringList lines =
            QString::fromUtf8(run.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("loading"));
        QVERIFY2(lines[1].startsWith(QStringLiteral("loaded 2001 ")), qPrintable(lines[1]));
        QImage picture(shot);
        QCOMPARE(picture.size(), QSize(350, 600));
    }

    // A large stored account: the first rows are the list's first chats in its order before
    // the others are read, and the whole list afterwards is the one a whole load gives; a
    // message that reaches a chat while its page is read shows once, last in its history; a
    // sign-out in the middle of the load stops it, and a new load reads everything again.
    void pagedLoad() {
        StoredFixture fx;
        writeTiedChats(300);
        const QString self = QLatin1String(kChatListSelf);
        // The whole load (a reload reads the list at once): the reference.
        Xmpp::peerData()->load();
        fx.column->loadDialogs(false);
        QTRY_VERIFY(!fx.column->dialogsLoading());
        const QStringList whole = fx.rows();
        QCOMPARE(whole.size(), 301);
        // Equal times: the name first in order was added last, on top.
        QCOMPARE(whole.mid(0, 5), (QStringList{self, "u2100", "u2010", "u2297", "u2298"}));
        fx.signOut();

        QSemaphore &release = fx.release;
        fx.column->loadDialogs(true);
        fx.column->taskQueue().addTask(new HoldTask(&release));
        QTRY_VERIFY(!fx.rows().isEmpty());
        const QStringList first = fx.rows();
        QVERIFY2(first.size() >= DialogLoadTask::kFirstPage && first.size() < whole.size(),
                 qPrintable(QString::number(first.size())));
        QCOMPARE(first, whole.mid(0, first.size()));
        QVERIFY(fx.column->dialogsLoading());
        release.release();
        QTRY_VERIFY(!fx.column->dialogsLoading());
        QCOMPARE(fx.rows(), whole);
        fx.signOut();

        // u2200 is in the first later page: its page is read (its last message cached)
        // while the window is busy, then a newer message reaches the chat, then the page
        // arrives.
        fx.column->loadDialogs(true);
        fx.column->taskQueue().addTask(new HoldTask(&release));
        QTRY_VERIFY(!fx.rows().isEmpty());
        QVERIFY(!App::historyLoaded("u2200"));
        release.release();
        for (int i = 0; i < 500 && !Xmpp::messageData()->cached("u2200-m0"); ++i)
            QThread::msleep(10);
        QThread::msleep(100);
        auto *arrived = new Xmpp::Message(QStringLiteral("u2200-new"));
        arrived->setType(Xmpp::Message::Text);
        arrived->setContent(QStringLiteral("new"));
        arrived->setWith("u2200");
        arrived->setSrc("u2200");
        arrived->setTimestamp(QString::number(qint64(1800000000) * 1000));
        arrived->setChatType(Xmpp::Message::SingleChat);
        arrived->setDir(Xmpp::Message::Recv);
        arrived->setReadState(Xmpp::Message::Unread);
        arrived->setState(Xmpp::Message::Success);
        Xmpp::messageData()->cacheMessage("u2200", arrived);
        App::histories()->addNewMessage(arrived, NewMessageUnread);
        QTRY_VERIFY(!fx.column->dialogsLoading());
        const QStringList after = fx.rows();
        QCOMPARE(after.size(), 301);
        QCOMPARE(after.count("u2200"), 1);
        QCOMPARE(after.at(3), QStringLiteral("u2200"));
        History *chat = App::historyLoaded("u2200");
        QVERIFY(chat && chat->getLastMsg());
        QCOMPARE(chat->getLastMsg()->uuid(), QStringLiteral("u2200-new"));
        QStringList items;
        for (int b = 0; b < chat->blockss().size(); ++b)
            for (const HistoryItem *item : chat->blockss().at(b)->items)
                if (!item->uuid().isEmpty() && item->type() == HistoryItemMessage)
                    items << item->uuid();
        QCOMPARE(items, QStringList{"u2200-new"});
        fx.signOut();

        // Sign-out while the pages wait: it waits for the page being read and drops the rest.
        fx.column->loadDialogs(true);
        fx.column->taskQueue().addTask(new HoldTask(&release));
        QTRY_VERIFY(!fx.rows().isEmpty());
        std::thread releaser([&release] {
            QThread::msleep(50);
            release.release();
        });
        fx.signOut();
        releaser.join();
        QVERIFY(!fx.column->dialogsLoading());
        QTest::qWait(100);
        QCOMPARE(fx.column->dialogsList().list.count, 0);
        QVERIFY(!App::historyLoaded("u2000"));
        fx.column->loadDialogs(true);
        QTRY_VERIFY(!fx.column->dialogsLoading());
        QCOMPARE(fx.rows(), after);
    }

    // Contacts asked for while the load still reads the stored ones in the background (the
    // sign-in's key check asks at a cold start) are listed once it is done, every one of
    // them; asked for after it, at once.
    void contactsListedAfterTheLoad() {
        StoredFixture fx;
        writeTiedChats(300);
        fx.column->loadDialogs(true);
        fx.column->taskQueue().addTask(new HoldTask(&fx.release));
        QTRY_VERIFY(!fx.rows().isEmpty());
        QVERIFY(fx.column->dialogsLoading());
        QSignalSpy received(fx.column.get(), &DialogsWidget::contactsReceived);
        fx.column->loadContacts();
        QVERIFY(cContactsReceived());
        QCOMPARE(fx.column->contactsList().list.count, 0);
        QCOMPARE(received.count(), 0);
        fx.release.release();
        QTRY_VERIFY(!fx.column->dialogsLoading());
        QCOMPARE(fx.column->contactsList().list.count, 300);
        QCOMPARE(received.count(), 1);
        QVERIFY(fx.column->contactsList().list.rowByName.contains(storedChatName(299)));
        fx.column->loadContacts();
        QCOMPARE(received.count(), 2);
        QCOMPARE(fx.column->contactsList().list.count, 300);
    }

    // The chat list draws again only what changed on screen: a page of rows added below the
    // visible ones and a renamed contact without a row draw nothing; a renamed chat draws its
    // own row alone; a wider list draws all of it.
    void drawsOnlyWhatChanged() {
        Fixture fx;
        for (int i = 0; i < 60; ++i) {
            const QString name = QStringLiteral("u%1").arg(100 + i);
            fx.world.addUser(name, name);
            const QString uid = QStringLiteral("m%1").arg(i);
            fx.stored(uid, name, 1000 + i);
            if (i < 30) fx.data.dialogs.insert(name, {name, "", uid, 0, 0});
        }
        fx.world.addUser("u999", "no chat");
        fx.column->loadDialogs(true);
        QTRY_VERIFY(!fx.column->dialogsLoading());
        DialogsInner *inner = fx.column->list();
        QCOMPARE(inner->dialogsList().list.count, 30);
        QRegion painted;
        int paints = 0;
        EventProbe probe(inner, QEvent::Paint, [&](QEvent *e) {
            ++paints;
            painted += static_cast<QPaintEvent *>(e)->region();
        });
        const auto settle = [&] {
            for (int i = 0; i < 5; ++i) {
                QCoreApplication::processEvents();
                QTest::qWait(10);
            }
        };
        inner->update();
        QTRY_VERIFY(paints > 0);
        settle();
        const int h = int(st::dlgHeight);
        QVERIFY(inner->visibleRegion().boundingRect().bottom() < 30 * h);

        paints = 0;
        painted = QRegion();
        QMap<QString, Xmpp::Dialog *> page;
        for (int i = 30; i < 60; ++i) {
            const QString name = QStringLiteral("u%1").arg(100 + i);
            page.insert(name, new Xmpp::Dialog{name, "", QStringLiteral("m%1").arg(i), 0, 0});
        }
        inner->dialogsReceived(page);
        qDeleteAll(page);
        settle();
        QCOMPARE(inner->dialogsList().list.count, 60);
        QCOMPARE(inner->height(), 60 * h + inner->bottomSkip());
        QCOMPARE(paints, 0);

        Xmpp::Peer *other = Xmpp::peerData()->peer("u999");
        QVERIFY(other);
        inner->onPeerNameChanged(other, QStringLiteral("old"), QStringLiteral("old"));
        settle();
        QCOMPARE(paints, 0);

        DialogRow *second = inner->dialogsList().list.first->next;
        inner->onPeerNameChanged(second->history->getPeer(), QStringLiteral("old"),
                                 QStringLiteral("old"));
        QTRY_VERIFY(paints > 0);
        settle();
        QCOMPARE(painted.boundingRect().top(), second->index * h);
        QCOMPARE(painted.boundingRect().bottom(), second->index * h + h - 1);

        paints = 0;
        painted = QRegion();
        fx.column->resize(300, 600);
        QTRY_VERIFY(paints > 0);
        settle();
        QCOMPARE(painted.boundingRect().top(), inner->visibleRegion().boundingRect().top());
        QVERIFY(painted.boundingRect().height() > 5 * h);
    }

    // A result of a task that is not the awaited one adds last messages but no unread counts.
    void staleLoadResult() {
        Fixture fx;
        fx.world.addUser("u1", "one");
        fx.world.history("u1");
        auto *made = new Xmpp::Dialog{"u1", "", "none", 4, 0};
        int dummy = 0;
        fx.column->dialogsReceived({{"u1", made}}, &dummy);
        QCOMPARE(fx.world.history("u1")->getUnreadCount(), 0);
        QCOMPARE(fx.column->dialogsList().list.count, 0);
    }

    // A load the queue dropped without a result leaves the column free to load again.
    void droppedLoad() {
        Fixture fx;
        // The task waits inside its reading, if the worker has reached it, until the queue is
        // being stopped (stopping waits for the worker, so the reading is let go from a
        // thread of its own).
        QSemaphore hold;
        fx.data.hold = &hold;
        fx.column->loadDialogs(true);
        QVERIFY(fx.column->dialogsLoading());
        std::thread releaser([&hold] {
            QThread::msleep(100);
            hold.release();
        });
        QMetaObject::invokeMethod(&fx.column->taskQueue(), "stop", Qt::DirectConnection);
        releaser.join();
        fx.data.hold = nullptr;
        QTRY_VERIFY(!fx.column->dialogsLoading());
        fx.column->loadDialogs(false);
        QVERIFY(fx.column->dialogsLoading());
        QTRY_VERIFY(!fx.column->dialogsLoading());
    }

    // Which server searches go out for a query after the pause.
    void serverSearches_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("small number")
            << "123" << QStringList{"groups 123", "channels 123", "bots 123"};
        QTest::newRow("1000") << "1000"
                              << QStringList{"users 1000", "groups 1000", "channels 1000",
                                             "bots 1000"};
        QTest::newRow("beyond 64 bits")
            << "99999999999999999999999"
            << QStringList{"groups 99999999999999999999999", "channels 99999999999999999999999",
                           "bots 99999999999999999999999"};
        QTest::newRow("one character") << "a" << QStringList{"users a", "groups a"};
        QTest::newRow("text") << "an"
                              << QStringList{"users an", "groups an", "channels an", "bots an"};
    }
    void serverSearches() {
        QFETCH(QString, query);
        QFETCH(QStringList, sent);
        Fixture fx;
        fx.typeAndWait(query);
        QCOMPARE(fx.requests.sent, sent);
        // The same text again sends nothing.
        fx.requests.sent.clear();
        fx.column->onSearchMessages(false);
        QCOMPARE(fx.requests.sent, QStringList());
    }

    // The same searches on the wire: the session manager sends them, the answers come back by
    // id through its signals. People from the users answer show; a refused groups answer and a
    // bot search that never hears back change nothing shown; the channels found show; answers
    // to an earlier query that come after the next one went out are not shown.
    void serverSearchesOnTheWire() {
        Fixture fx;
        setDialogsSearchRequests({}); // the session manager's own
        DialogsInner *list = fx.column->list();
        const auto channels = [list] { return list->botOffset() - list->channelOffset(); };
        const auto sent = [&fx](int from) {
            QStringList out;
            const QList<SentStanza> iqs = fx.session.iqs();
            for (int i = from; i < iqs.size(); ++i) out << iqs[i].element;
            return out;
        };
        const QStringList four{"publicuser", "publicmuc", "querychannel", "querybot"};

        fx.typeAndWait("an");
        QList<SentStanza> iqs = fx.session.iqs();
        QCOMPARE(sent(0), four);
        QCOMPARE(iqs[0].payload<wire::PublicUserGetRequest>().filter(), std::string("an"));
        QCOMPARE(iqs[1].payload<wire::PublicMucGetRequest>().filter(), std::string("an"));
        QCOMPARE(iqs[2].payload<wire::ChannelQueryRequest>().filter(), std::string("an"));
        QCOMPARE(iqs[3].payload<wire::BotQueryRequest>().filter(), std::string("an"));

        wire::PublicUserGetResponse users;
        users.mutable_result()->set_return_code(0);
        users.mutable_result()->set_description("");
        users.set_totalcount(1);
        wire::StrangerInfo *anna = users.add_publicuserlist();
        anna->set_username("u41");
        anna->set_nickname("anna");
        QVERIFY(fx.session.answerResult(iqs[0], users));
        QCOMPARE(list->peopleList().size(), 1);
        QCOMPARE(list->peopleList()[0]->name(), QStringLiteral("u41"));
        QVERIFY(fx.session.answerError(iqs[1]));
        QCOMPARE(list->peopleList().size(), 1);

        wire::ChannelQueryResponse found;
        found.mutable_result()->set_return_code(0);
        found.mutable_result()->set_description("");
        wire::ChannelInfo *news = found.add_channels();
        news->set_versioncode(1);
        news->set_inner_id("chan_an");
        news->set_name("an news");
        QVERIFY(fx.session.answerResult(iqs[2], found));
        const int shownChannels = channels();
        QVERIFY(shownChannels > 0);
        // The bot search's tries all time out.
        for (int i = 0; i < 600 && fx.session.manager->iqManager()->taskCount() > 0; ++i)
            fx.session.tick();
        QCOMPARE(fx.session.manager->iqManager()->taskCount(), 0);
        QCOMPARE(channels(), shownChannels);

        // The next query goes out before the earlier one's people answer: that answer is
        // dropped, the new one shows.
        fx.typeAndWait("ann");
        const int before = fx.session.iqs().size();
        fx.typeAndWait("anna");
        iqs = fx.session.iqs();
        QCOMPARE(sent(before), four);
        anna->set_username("u42");
        QVERIFY(fx.session.answerResult(iqs[before - 4], users)); // the users search of "ann"
        for (Xmpp::Peer *shown : list->peopleList()) QVERIFY(shown->name() != "u42");
        anna->set_username("u43");
        QVERIFY(fx.session.answerResult(iqs[before], users));
        QCOMPARE(list->peopleList().size(), 1);
        QCOMPARE(list->peopleList()[0]->name(), QStringLiteral("u43"));
    }

    // Inside a search in one chat only its stored messages are searched.
    void searchInPeerSendsNothing() {
        Fixture fx;
        Xmpp::Peer *peer = fx.world.addUser("u7", "seven");
        fx.column->searchInPeer(peer);
        fx.typeAndWait("hello");
        QCOMPARE(fx.requests.sent, QStringList());
        QTRY_COMPARE(fx.data.searches, QStringList{"hello|u7|"});
    }

    // Inside a search in one chat an emptied filter drops what the last text found and keeps
    // the chat; leaving it for another chat (or for none kept) ends it with the filter, the
    // whole list back and the people searched again; the chat itself kept changes nothing.
    void searchInPeerLeft() {
        Fixture fx;
        Xmpp::Message *m = fx.stored("sm1", "u7", 1000);
        Xmpp::Peer *peer = fx.world.addUser("u7", "seven");
        fx.data.found = {m};
        fx.data.total = 1;
        fx.column->searchInPeer(peer);
        fx.typeAndWait("hello");
        QTRY_COMPARE(fx.column->list()->searchList().size(), 1);
        fx.type("");
        QVERIFY(fx.column->list()->searchList().isEmpty());
        QCOMPARE(fx.column->list()->searchedCount(), 0);
        QCOMPARE(fx.column->list()->searchInPeerPeer(), peer);
        QCOMPARE(fx.column->list()->state(), DialogsInner::FilterState);

        fx.type("hel");
        fx.column->leaveSearchInPeer(QStringLiteral("u7"));
        QCOMPARE(fx.column->list()->searchInPeerPeer(), peer);
        QCOMPARE(fx.column->filter()->text(), QStringLiteral("hel"));
        fx.column->leaveSearchInPeer(QStringLiteral("u9"));
        QVERIFY(!fx.column->list()->searchInPeerPeer());
        QCOMPARE(fx.column->filter()->text(), QString());
        QCOMPARE(fx.column->list()->state(), DialogsInner::ChatsState);
        fx.typeAndWait("seven");
        QVERIFY(!fx.requests.sent.isEmpty());
    }

    // The caches: people kept from 4 characters, messages until the filter is empty; a hit
    // shows the cached total and still starts the message search when only people hit.
    void caches() {
        Fixture fx;
        Xmpp::Message *m = fx.stored("cm1", "u1", 1000);
        fx.world.addUser("u1", "one");
        fx.data.found = {m};
        fx.data.total = 12;
        fx.typeAndWait("abcd");
        QTRY_VERIFY(fx.column->messageCached("abcd"));
        QCOMPARE(fx.column->list()->searchedCount(), 12);
        QSharedPointer<Xmpp::Peer> found(new Xmpp::User("u50"));
        fx.column->onPeersSearched("id1", Xmpp::XmppResultSuccess, {found});
        QVERIFY(fx.column->peopleCached("abcd"));

        fx.data.total = 3;
        fx.typeAndWait("abcde");
        QTRY_COMPARE(fx.column->list()->searchedCount(), 3);
        fx.type("abcd");
        const bool done = fx.column->onSearchMessages(true);
        QVERIFY(done); // both caches answered
        QCOMPARE(fx.column->list()->searchedCount(), 12);
        QCOMPARE(fx.column->list()->peopleList().size(), 1);

        // Only the people cache holds it: the message search still has to run.
        fx.type("ab");
        QVERIFY(!fx.column->peopleCached("abcd"));
        QVERIFY(fx.column->messageCached("abcd"));
        fx.type("");
        QVERIFY(!fx.column->messageCached("abcd"));
    }

    // Pages of 50: the next only while not fetching and not after an empty page.
    void paging() {
        Fixture fx;
        fx.world.addUser("u1", "one");
        QVector<Xmpp::Message *> page;
        for (int i = 0; i < 50; ++i)
            page << fx.stored(QStringLiteral("pg%1").arg(i), "u1", 1000 + i);
        fx.data.found = page;
        fx.data.total = 120;
        fx.typeAndWait("pg");
        QTRY_COMPARE(fx.column->list()->searchList().size(), 50);
        QCOMPARE(fx.data.searches.size(), 1);
        fx.column->list()->setState(DialogsInner::FoundState);
        fx.column->onSearchMore(fx.column->list()->lastSearchId());
        fx.column->onSearchMore(fx.column->list()->lastSearchId()); // fetching: nothing
        QTRY_VERIFY(fx.column->searchFull());                       // the next page is empty
        QCOMPARE(fx.data.searches.size(), 2);
        QVERIFY(fx.data.searches.last().endsWith("|pg49"));
        fx.column->onSearchMore(fx.column->list()->lastSearchId());
        QTest::qWait(50);
        QCOMPARE(fx.data.searches.size(), 2);
    }

    // Channel and bot answers count only for the current id and key; a lone groups answer
    // replaces what an earlier query showed.
    void staleAnswers() {
        Fixture fx;
        fx.world.addChannel("chan1", "c one");
        DialogsInner *list = fx.column->list();
        const auto channels = [list] { return list->botOffset() - list->channelOffset(); };
        fx.typeAndWait("ab");  // id1 users, id2 groups, id3 channels, id4 bots
        fx.typeAndWait("abc"); // id5 .. id8
        fx.column->onSearchChannelResult("id3", "ab", {"chan1"}, 0, QString());
        fx.column->onSearchChannelResult("id7", "ab", {"chan1"}, 0, QString());
        QCOMPARE(channels(), 0);
        fx.column->onSearchChannelResult("id7", "abc", {"chan1"}, 0, QString());
        QVERIFY(channels() > 0);

        QSharedPointer<Xmpp::Peer> found(new Xmpp::User("u60"));
        fx.column->onPeersSearched("id5", Xmpp::XmppResultSuccess, {found});
        fx.column->onPeersSearched("id6", Xmpp::XmppResultSuccess, {});
        QCOMPARE(list->peopleList().size(), 1);
        // A digits-only query sends the groups search alone; its answer replaces the people.
        fx.requests.sent.clear();
        fx.typeAndWait("12"); // id9 groups
        QCOMPARE(fx.requests.sent.first(), QStringLiteral("groups 12"));
        fx.column->onPeersSearched("id9", Xmpp::XmppResultSuccess, {});
        QCOMPARE(list->peopleList().size(), 0);
        // A failed answer changes nothing shown.
        fx.column->onPeersSearched("id9", Xmpp::XmppResultTimeout, {found});
        QCOMPARE(list->peopleList().size(), 0);
    }

    // The arrows move the highlight a row, the page keys a page of the scroll area's rows,
    // and Return chooses the highlighted chat; with the address book shown the keys are left
    // to the parent. Return in the filtered state while the message search is not exhausted
    // searches at once instead of waiting for the pause.
    void keys_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("chosen"); // the chat's place from the top, counted from 1
        QTest::newRow("Down") << QList<int>{Qt::Key_Down} << 1;
        QTest::newRow("Down thrice, Up")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << 2;
        QTest::newRow("Page Down, Page Up")
            << QList<int>{Qt::Key_Down, Qt::Key_PageDown, Qt::Key_PageUp} << 1;
        QTest::newRow("Page Down") << QList<int>{Qt::Key_PageDown} << -1;
    }
    void keys() {
        QFETCH(QList<int>, keys);
        QFETCH(int, chosen);
        Fixture fx;
        for (int i = 1; i <= 40; ++i) {
            const QString name = QStringLiteral("u%1").arg(i);
            fx.world.addUser(name, QStringLiteral("user %1").arg(i));
            fx.world.place(name, 10000 - i); // u1 newest, at the top
        }
        fx.column->list()->refresh(false);
        for (int key : keys) QTest::keyClick(fx.column.get(), Qt::Key(key));
        QTest::keyClick(fx.column.get(), Qt::Key_Return);
        const QStringList choices = fx.world.log.calls().filter("choosePeer");
        QCOMPARE(choices.size(), 1);
        const int place = choices[0].section(' ', 1, 1).mid(1).toInt();
        if (chosen > 0) {
            QCOMPARE(place, chosen);
        } else {
            // A page: the rows the scroll area holds, from the first.
            QCOMPARE(place, 1 + fx.column->scrollArea()->height() / int(st::dlgHeight));
        }
        if (QTest::currentDataTag() != QByteArray("Down")) return;

        // The address book shown: the column takes no key.
        fx.column->switchToAddress();
        QTRY_VERIFY(fx.column->addressShown());
        for (int key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Return}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            press.accept();
            QCoreApplication::sendEvent(fx.column.get(), &press);
            QVERIFY(!press.isAccepted());
        }
        fx.column->switchToDialog();
        QTRY_VERIFY(!fx.column->addressShown());
    }
    void returnSearchesAtOnce() {
        Fixture fx;
        fx.type("zz");
        QCOMPARE(fx.column->list()->state(), DialogsInner::FilterState);
        QVERIFY(!fx.column->searchFull());
        QTest::keyClick(fx.column.get(), Qt::Key_Return);
        QTRY_COMPARE(fx.data.searches, QStringList{"zz||"});
    }

    // A Return pressed right after typing, before the search the text asks for has answered,
    // opens the first result once it has: a chat the filter finds, else a found message. A
    // text changed in between drops that Return.
    void returnRightAfterTyping_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("changedTo");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("a chat") << "three" << QString() << "choosePeer u3";
        QTest::newRow("a found message") << "qwz" << QString() << "choosePeer u1 fm1";
        QTest::newRow("text changed before the answer") << "qwz"
                                                        << "qw" << QString();
    }
    void returnRightAfterTyping() {
        QFETCH(QString, typed);
        QFETCH(QString, changedTo);
        QFETCH(QString, chosen);
        QSemaphore answer;
        Fixture fx;
        fx.world.addUser("u1", "one");
        fx.world.addUser("u3", "user three");
        Xmpp::peerData()->setContacts({"u3"}, false);
        fx.world.place("u3", 100);
        fx.data.found = {fx.stored("fm1", "u1", 1000)};
        fx.data.total = 1;
        // The worker answers only when let go, so the Return surely comes first.
        fx.data.holdSearch = &answer;
        fx.column->list()->refresh(false);
        FlatInput *filter = fx.column->filter();
        filter->setFocus();
        QTest::keyClicks(filter, typed);
        QTest::keyClick(filter, Qt::Key_Return);
        QVERIFY(fx.world.log.calls().filter("choosePeer").isEmpty());
        if (!changedTo.isEmpty()) {
            filter->setText(changedTo);
            fx.column->onFilterUpdate(false);
        }
        // Later searches are not held.
        fx.data.holdSearch = nullptr;
        answer.release();
        if (chosen.isEmpty()) {
            QTRY_COMPARE(fx.column->list()->state(), DialogsInner::FoundState);
            QVERIFY(fx.world.log.calls().filter("choosePeer").isEmpty());
        } else {
            QTRY_COMPARE(fx.world.log.calls().filter("choosePeer"), QStringList{chosen});
        }
        QCOMPARE(fx.data.searches.value(0), typed + "||");
    }

    // Escape inside a search in one chat: first empties the filter and stays, the second
    // leaves and emits cancelled() unless a target is being chosen.
    void escapeTwice_data() {
        QTest::addColumn<bool>("selecting");
        QTest::newRow("plain") << false;
        QTest::newRow("choosing a target") << true;
    }
    void escapeTwice() {
        QFETCH(bool, selecting);
        Fixture fx;
        fx.host.selecting = selecting;
        QSignalSpy cancelled(fx.column.get(), &MainDialogs::cancelled);
        Xmpp::Peer *peer = fx.world.addUser("u7", "seven");
        fx.column->searchInPeer(peer);
        fx.type("hello");
        fx.column->onCancel();
        QCOMPARE(fx.column->filter()->text(), QString());
        QCOMPARE(fx.column->list()->searchInPeerPeer(), peer);
        QCOMPARE(cancelled.size(), 0);
        fx.column->onCancel();
        QVERIFY(!fx.column->list()->searchInPeerPeer());
        QCOMPARE(cancelled.size(), selecting ? 0 : 1);
    }

    // searchMessages with a new peer restarts the search even for the same text.
    void searchMessagesNewPeer() {
        Fixture fx;
        fx.typeAndWait("hello");
        QTRY_COMPARE(fx.data.searches.size(), 1);
        QTRY_VERIFY(fx.column->messageCached("hello")); // all chats' results, not the peer's
        Xmpp::Peer *peer = fx.world.addUser("u8", "eight");
        fx.column->searchMessages("hello", nullptr); // same text, no peer: nothing
        fx.column->searchMessages("hello", peer);
        QTRY_COMPARE(fx.data.searches.size(), 2);
        QCOMPARE(fx.data.searches.last(), QStringLiteral("hello|u8|"));
    }

    // A double choice of a non-contact acts only with auto_add_friend; the slide's end
    // restores the filter.
    void doubleChoiceAndSlide() {
        Fixture fx;
        fx.world.addUser("u9", "stranger");
        QSignalSpy notify(fx.column.get(), &DialogsWidget::notifyProfileToSendMessage);
        Xmpp::server().dynamicFunctionInfo.autoAddFriend = false;
        fx.column->addressDoubleSelect("u9");
        QCOMPARE(notify.size(), 0);
        Xmpp::server().dynamicFunctionInfo.autoAddFriend = true;
        fx.column->addressDoubleSelect("u9");
        QCOMPARE(notify.size(), 1);
        Xmpp::server().dynamicFunctionInfo.autoAddFriend = false;

        fx.column->animShow(QPixmap(350, 600));
        QVERIFY(fx.column->filter()->isHidden());
        fx.column->animStep_show(120);
        QVERIFY(fx.column->filter()->isHidden());
        fx.column->animStep_show(240);
        QVERIFY(!fx.column->filter()->isHidden());
        QVERIFY(!fx.column->scrollArea()->isHidden());
    }

    // At the quit the column's rows go with it; a row under the pointer is let go of first,
    // since hiding the list ends the hover, which repaints that row. Last: the quit stays.
    void quitWithAHoveredRow() {
        Fixture fx;
        fx.world.addUser("u1", "one");
        fx.stored("m1", "u1", 1000);
        fx.data.dialogs.insert("u1", {"u1", "", "m1", 0, 0});
        fx.column->loadDialogs(true);
        QTRY_VERIFY(!fx.column->dialogsLoading());
        QCOMPARE(fx.column->dialogsList().list.count, 1);
        QVERIFY(QTest::qWaitForWindowExposed(&fx.parent));
        DialogsInner *list = fx.column->list();
        QTest::mouseMove(list, QPoint(list->width() / 2, 10));
        QTRY_VERIFY(list->testAttribute(Qt::WA_UnderMouse));
        App::setQuiting();
        fx.column.reset();
        QVERIFY(App::quiting());
    }
};

QTEST_MAIN(DialogsWidgetTest)
#include "tst_dialogswidget.moc"
