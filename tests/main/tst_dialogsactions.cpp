// The chat list's row context menu (its entries by kind of chat, replacing an open menu, the
// keyboard's menu, pinning and unpinning with the stored order, deleting with its question)
// and drops onto the chat-list column (message and file drags, the groups that refuse them,
// the places and states where nothing is taken, the chat opened by a file drag held still).

#include "core/settings.h"
#include "lang/lang.h"
#include "main/dialogs/addresspage.h"
#include "main/dialogs/dialogsinner.h"
#include "main/dialogs/dialogswidget.h"
#include "storage/localdb.h"
#include "support/ChatListWorld.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "support/fakes/FakeDialogsHost.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"
#include "ui/widgets/scrollarea.h"

#include <QContextMenuEvent>
#include <QMimeData>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

const int H = 62; // st::dlgHeight

const char *kSelected = "application/x-tessaly-forward-selected";
const char *kPressedLink = "application/x-tessaly-forward-pressed-link";
const char *kPressed = "application/x-tessaly-forward-pressed";

struct Fixture {
    explicit Fixture(bool wide = true) : wasWide(cWideMode()) {
        cSetWideMode(wide);
        session.clientState = 2;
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
        cSetWideMode(wasWide);
    }

    // Chats of these names from the top: users "u..", groups "u.._..", the own chat "u100".
    void chats(const QStringList &names) {
        qint64 seconds = 100000;
        for (const QString &name : names) {
            if (name.startsWith("chan")) {
                world.addChannel(name, "channel " + name);
            } else if (name.startsWith("bot")) {
                world.addBot(name, "bot " + name);
            } else if (name.contains('_')) {
                world.addGroup(name, "group " + name, {QString::fromLatin1(kChatListSelf)});
            } else {
                world.addUser(name, "user " + name);
            }
            world.place(name, seconds--);
        }
    }
    DialogsInner *list() const { return column->list(); }
    // A point of the column over the row (or below the last one).
    QPoint rowPoint(int row) const {
        return column->scrollArea()->geometry().topLeft() + QPoint(20, row * H + H / 2);
    }
    QString rowAt(int index) const {
        for (DialogRow *row = list()->dialogsList().list.first; row; row = row->next) {
            if (row->index == index) return row->history->peerName();
        }
        return "-";
    }
    void rightClick(int row) {
        const QPoint local = list()->mapFrom(column.get(), rowPoint(row));
        QContextMenuEvent e(QContextMenuEvent::Mouse, local, list()->mapToGlobal(local));
        QCoreApplication::sendEvent(list(), &e);
    }
    QStringList menuTexts() const {
        QStringList texts;
        if (PopupMenu *menu = list()->contextMenu()) {
            for (QAction *action : menu->actions()) texts << action->text();
        }
        return texts;
    }
    void trigger(LangKey key) {
        PopupMenu *menu = list()->contextMenu();
        QVERIFY(menu);
        for (QAction *action : menu->actions()) {
            if (action->text() == QString(lang(key))) return action->trigger();
        }
        QFAIL(qPrintable(QString("no entry ") + QString(lang(key))));
    }

    // Drag events at a point of the column; whether the column took them.
    bool enter(const QMimeData &data, QPoint at) {
        QDragEnterEvent e(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        e.setAccepted(false);
        QCoreApplication::sendEvent(column.get(), &e);
        return e.isAccepted();
    }
    bool move(const QMimeData &data, QPoint at) {
        QDragMoveEvent e(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        e.setAccepted(false);
        QCoreApplication::sendEvent(column.get(), &e);
        return e.isAccepted() && e.dropAction() == Qt::CopyAction;
    }
    bool drop(const QMimeData &data, QPoint at) {
        QDropEvent e(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        e.setAccepted(false);
        QCoreApplication::sendEvent(column.get(), &e);
        return e.isAccepted();
    }
    void leave() {
        QDragLeaveEvent e;
        QCoreApplication::sendEvent(column.get(), &e);
    }

    bool wasWide;
    SessionFixture session{true, SessionFixture::Storage::AccountDatabases};
    ChatListWorld world;
    FakeDialogsHost host{&world.log};
    ScopedDialogsHost useHost{&host};
    FakeBoxLayer layer;
    ScopedBoxLayer useLayer{&layer};
    // No address book: its mode is the list hidden.
    AddressPageMaker previousMaker = setAddressPageMaker(nullptr);
    QWidget parent;
    std::unique_ptr<DialogsWidget> column;
};

bool logged(const CallLog &log, const QString &prefix) { return !log.calls(prefix).isEmpty(); }

std::unique_ptr<QMimeData> mime(const QString &format) {
    auto data = std::make_unique<QMimeData>();
    if (format == "file") {
        data->setUrls({QUrl::fromLocalFile("/tmp/report.pdf")});
    } else if (!format.isEmpty()) {
        data->setData(format, "1");
    }
    return data;
}

} // namespace

class DialogsActionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // ---- The context menu.

    void menuEntries_data() {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<QList<int>>("entries");
        QTest::newRow("own chat") << "u100" << false
                                  << QList<int>{lng_profile_search_messages,
                                                lng_profile_clear_history};
        QTest::newRow("own chat on the pinned list")
            << "u100" << true << QList<int>{lng_profile_search_messages, lng_profile_clear_history};
        QTest::newRow("user") << "u1" << false
                              << QList<int>{lng_context_sticky_on_top, lng_profile_delete_session,
                                            lng_context_view_user_profile,
                                            lng_profile_search_messages};
        QTest::newRow("pinned user")
            << "u1" << true
            << QList<int>{lng_context_unsticky_from_top, lng_profile_delete_session,
                          lng_context_view_user_profile, lng_profile_search_messages};
        QTest::newRow("group") << "u1_2" << false
                               << QList<int>{lng_context_sticky_on_top, lng_profile_delete_session,
                                             lng_context_view_group_profile,
                                             lng_profile_search_messages};
        QTest::newRow("channel") << "chan1" << false
                                 << QList<int>{lng_context_sticky_on_top,
                                               lng_profile_delete_session,
                                               lng_context_view_channel_profile,
                                               lng_profile_search_messages};
        QTest::newRow("bot") << "bot_1" << true
                             << QList<int>{lng_context_unsticky_from_top,
                                           lng_profile_delete_session, lng_context_view_bot_profile,
                                           lng_profile_search_messages};
    }
    void menuEntries() {
        QFETCH(QString, chat);
        QFETCH(bool, pinned);
        QFETCH(QList<int>, entries);
        Fixture fx;
        if (pinned) fx.world.pin(chat);
        fx.chats({chat});
        fx.rightClick(0);
        QStringList expected;
        for (int key : entries) expected << lang(LangKey(key));
        QCOMPARE(fx.menuTexts(), expected);
        QCOMPARE(fx.list()->menuPeer()->name(), chat);
        QVERIFY(fx.list()->contextMenu()->isVisible());
    }

    // Empty space, a server result or a found message open no menu.
    void noMenu() {
        Fixture fx;
        fx.chats({"u1"});
        fx.rightClick(3);
        QVERIFY(!fx.list()->contextMenu());
        QVERIFY(!fx.list()->menuPeer());
    }

    // A second right click replaces the menu; the first one's late destruction leaves the
    // second alone.
    void secondMenuReplacesTheFirst() {
        Fixture fx;
        fx.chats({"u1", "u2"});
        fx.rightClick(0);
        QPointer<PopupMenu> first = fx.list()->contextMenu();
        fx.rightClick(1);
        PopupMenu *second = fx.list()->contextMenu();
        QVERIFY(second && second != first);
        QCOMPARE(fx.list()->menuPeer()->name(), QString("u2"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QCOMPARE(fx.list()->contextMenu(), second);
        QCOMPARE(fx.list()->menuPeer()->name(), QString("u2"));
        // Its own end closes the menu state.
        delete second;
        QVERIFY(!fx.list()->contextMenu());
        QVERIFY(!fx.list()->menuPeer());
    }

    // The keyboard's menu acts on the row the keys highlighted, wherever the pointer is.
    void keyboardMenu() {
        Fixture fx;
        fx.chats({"u1", "u2", "u3"});
        fx.list()->setMouseSel(false, true); // the first row
        fx.list()->selectSkip(1);
        QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            fx.list()->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(fx.list(), &e);
        QVERIFY(fx.list()->contextMenu());
        QCOMPARE(fx.list()->menuPeer()->name(), QString("u2"));
    }

    // Pinning moves the row into the pinned group, unpinning below every pinned chat; both
    // date the chat now and store the pinned order.
    void pinAndUnpin() {
        Fixture fx;
        QVERIFY(fx.session.databasesOpen);
        fx.world.pin("u4");
        fx.chats({"u100", "u4", "u1", "u2", "u3"});
        _env->clock.setUnixtime(200000);
        fx.rightClick(4); // u3
        fx.trigger(lng_context_sticky_on_top);
        QCOMPARE(Local::DB::valueForKey("peer:sorted").toStringList(), (QStringList{"u4", "u3"}));
        QStringList order;
        for (int i = 0; i < 5; ++i) order << fx.rowAt(i);
        // Dated now: above the chat pinned before.
        QCOMPARE(order, (QStringList{"u100", "u3", "u4", "u1", "u2"}));
        QVERIFY(Xmpp::peerData()->getDialogTopOrder("u3") > 0);

        fx.rightClick(1); // u3 again, now pinned
        QCOMPARE(fx.menuTexts().first(), QString(lang(lng_context_unsticky_from_top)));
        fx.trigger(lng_context_unsticky_from_top);
        QCOMPARE(Local::DB::valueForKey("peer:sorted").toStringList(), QStringList{"u4"});
        order.clear();
        for (int i = 0; i < 5; ++i) order << fx.rowAt(i);
        // Dated now: first of the chats that are not pinned.
        QCOMPARE(order, (QStringList{"u100", "u4", "u3", "u1", "u2"}));
    }

    // The own chat can be neither pinned nor unpinned, whatever the menu's slots are given.
    void ownChatIsNotPinned() {
        Fixture fx;
        fx.chats({"u100", "u1"});
        fx.rightClick(0);
        fx.list()->onStickyOnTop();
        QCOMPARE(Xmpp::peerData()->getDialogTopOrder("u100"), 0);
        QVERIFY(Local::DB::valueForKey("peer:sorted").toStringList().isEmpty());
    }

    // Deleting asks first, with the question for the kind of chat; confirming deletes the
    // history and the server's session.
    void deleteAsks_data() {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("question");
        QTest::newRow("user") << "u1" << int(lng_profile_delete_session)
                              << QString(lng_sure_delete_history(lt_contact, "user u1"));
        QTest::newRow("group") << "u1_2" << int(lng_profile_delete_session)
                               << QString(lng_sure_delete_group_history(lt_group, "group u1_2"));
        QTest::newRow("own chat: the remote-destroy question")
            << "u100" << int(lng_profile_clear_history)
            << QString(lang(lng_sure_delete_my_orvo_cloud));
    }
    void deleteAsks() {
        QFETCH(QString, chat);
        QFETCH(int, entry);
        QFETCH(QString, question);
        Fixture fx;
        fx.chats({chat});
        fx.rightClick(0);
        fx.trigger(LangKey(entry));
        auto *box = qobject_cast<ConfirmBox *>(fx.layer.current);
        QVERIFY(box);
        QCOMPARE(box->message().text().original(), question);
        QVERIFY(!logged(fx.world.log, "deleteConversation"));
        emit box->confirmed();
        QVERIFY(logged(fx.world.log, QString("deleteConversation %1 1 1").arg(chat)));
        QCOMPARE(fx.list()->actionPeer()->name(), chat);
    }

    // The remote destruction of the own messages in a chat asks first, with the question
    // for the kind of chat.
    void remoteDestroyAsks_data() {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QString>("question");
        QTest::newRow("user") << "u1" << QString(lng_sure_destroy_history(lt_contact, "user u1"));
        QTest::newRow("group") << "u1_2"
                               << QString(lng_sure_destroy_group_history(lt_group, "group u1_2"));
    }
    void remoteDestroyAsks() {
        QFETCH(QString, chat);
        QFETCH(QString, question);
        Fixture fx;
        fx.chats({chat});
        fx.list()->onContextRemoteDestroyConversation();
        QVERIFY(!fx.layer.current); // no menu, no chat
        fx.rightClick(0);
        fx.list()->onContextRemoteDestroyConversation();
        auto *box = qobject_cast<ConfirmBox *>(fx.layer.current);
        QVERIFY(box);
        QCOMPARE(box->message().text().original(), question);
        emit box->confirmed();
        QCOMPARE(fx.world.log.calls("remoteDestroyConversation"),
                 QStringList{"remoteDestroyConversation " + chat});
    }

    void profileAndSearch() {
        Fixture fx;
        fx.chats({"u1"});
        fx.rightClick(0);
        fx.trigger(lng_context_view_user_profile);
        fx.rightClick(0);
        fx.trigger(lng_profile_search_messages);
        QVERIFY(logged(fx.world.log, "showPeerProfile u1 0 -1 0"));
        QVERIFY(logged(fx.world.log, "searchInPeer u1"));
    }

    // ---- Drops.

    // Dragged messages open the forward chooser over the list and are handed on whole.
    void messageDrop_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("selected") << kSelected;
        QTest::newRow("pressed link") << kPressedLink;
        QTest::newRow("pressed") << kPressed;
    }
    void messageDrop() {
        QFETCH(QString, format);
        Fixture fx;
        fx.chats({"u1", "u2"});
        const auto data = mime(format);
        // Entering over the filter: the chooser waits until the drag is over the list.
        QVERIFY(fx.enter(*data, QPoint(20, 10)));
        QVERIFY(!logged(fx.world.log, "forwardLayer"));
        QVERIFY(fx.move(*data, fx.rowPoint(1)));
        QVERIFY(logged(fx.world.log, "forwardLayer 1"));
        QVERIFY(!fx.move(*data, QPoint(20, 10)));
        QVERIFY(logged(fx.world.log, "dialogsCancelled"));
        QVERIFY(fx.move(*data, fx.rowPoint(1)));
        QVERIFY(fx.drop(*data, fx.rowPoint(1)));
        QVERIFY(logged(fx.world.log, "drop u2 " + format));
        QVERIFY(!fx.column->chooseByDragTimer().isActive());
    }

    // The message formats from another program name nothing here: not taken, not even as
    // files, and no chooser opens.
    void foreignMessageDrag() {
        Fixture fx;
        fx.chats({"u1", "u2"});
        fx.host.foreignDrags = true;
        fx.host.dragState = 1;
        const auto data = mime(kSelected);
        data->setUrls({QUrl::fromLocalFile("/tmp/a.pdf")});
        QVERIFY(!fx.enter(*data, fx.rowPoint(1)));
        QVERIFY(!fx.move(*data, fx.rowPoint(1)));
        QVERIFY(!fx.drop(*data, fx.rowPoint(1)));
        QVERIFY(!logged(fx.world.log, "forwardLayer"));
        QVERIFY(!logged(fx.world.log, "drop"));
        // Plain files from there are taken as ever.
        const auto files = std::make_unique<QMimeData>();
        files->setUrls({QUrl::fromLocalFile("/tmp/a.pdf")});
        QVERIFY(fx.enter(*files, fx.rowPoint(1)));
        QVERIFY(fx.drop(*files, fx.rowPoint(1)));
        QVERIFY(logged(fx.world.log, "drop u2 file:///tmp/a.pdf"));
    }

    // In the narrow layout messages go onto chats only as files would.
    void narrowMessageDrag() {
        Fixture fx(false);
        fx.chats({"u1"});
        const auto data = mime(kSelected);
        QVERIFY(!fx.enter(*data, fx.rowPoint(0)));
        fx.host.dragState = 1;
        QVERIFY(fx.enter(*data, fx.rowPoint(0)));
        QVERIFY(fx.move(*data, fx.rowPoint(0)));
        QVERIFY(!logged(fx.world.log, "forwardLayer"));
        QVERIFY(fx.column->chooseByDragTimer().isActive());
    }

    // Who may drop onto a group: a voice-only group takes nothing, a muted one only from its
    // owner and managers.
    void groupRestriction_data() {
        QTest::addColumn<bool>("voiceOnly");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("plain group, member") << false << false << "member" << true;
        QTest::newRow("voice only, owner") << true << false << "owner" << false;
        QTest::newRow("voice only, manager") << true << false << "manager" << false;
        QTest::newRow("voice only, member") << true << false << "member" << false;
        QTest::newRow("muted, owner") << false << true << "owner" << true;
        QTest::newRow("muted, manager") << false << true << "manager" << true;
        QTest::newRow("muted, member") << false << true << "member" << false;
    }
    void groupRestriction() {
        QFETCH(bool, voiceOnly);
        QFETCH(bool, muted);
        QFETCH(QString, role);
        QFETCH(bool, allowed);
        Fixture fx;
        fx.chats({"u1_2"});
        Xmpp::Group *group = Xmpp::peerData()->peer("u1_2")->asGroup();
        group->setVoiceState(voiceOnly);
        group->setForbiddenState(muted);
        const QString self = QString::fromLatin1(kChatListSelf);
        group->setOwner(role == "owner" ? self : QString("u9"));
        if (role == "manager") group->setManagers({{self, self}});
        fx.host.dragState = 1;
        const auto data = mime("file");
        QVERIFY(fx.enter(*data, fx.rowPoint(0)));
        QCOMPARE(fx.move(*data, fx.rowPoint(0)), allowed);
        QCOMPARE(fx.drop(*data, fx.rowPoint(0)), allowed);
        QCOMPARE(logged(fx.world.log, "drop u1_2 file:///tmp/report.pdf"), allowed);
    }

    // The drop asks again: a manager demoted after the last move drops nothing.
    void dropRechecksTheGroup() {
        Fixture fx;
        fx.chats({"u1_2"});
        Xmpp::Group *group = Xmpp::peerData()->peer("u1_2")->asGroup();
        const QString self = QString::fromLatin1(kChatListSelf);
        group->setForbiddenState(true);
        group->setManagers({{self, self}});
        fx.host.dragState = 1;
        const auto data = mime("file");
        QVERIFY(fx.enter(*data, fx.rowPoint(0)));
        QVERIFY(fx.move(*data, fx.rowPoint(0)));
        group->setManagers({});
        QVERIFY(!fx.drop(*data, fx.rowPoint(0)));
        QVERIFY(!logged(fx.world.log, "drop"));
    }

    // Where and when nothing is taken.
    void refused_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("empty space") << "empty";
        QTest::newRow("outside the list") << "outside";
        QTest::newRow("filter results") << "filter";
        QTest::newRow("address book") << "address";
        QTest::newRow("choosing a target") << "selecting";
    }
    void refused() {
        QFETCH(QString, when);
        Fixture fx;
        fx.chats({"u1"});
        fx.host.dragState = 1;
        QPoint at = fx.rowPoint(0);
        if (when == "empty") at = fx.rowPoint(4);
        if (when == "outside") at = QPoint(20, 10);
        if (when == "filter") fx.list()->onFilterUpdate("user");
        if (when == "address") fx.list()->hide();
        if (when == "selecting") fx.host.selecting = true;
        const auto data = mime("file");
        const bool entered = fx.enter(*data, at);
        QCOMPARE(entered, when == "empty" || when == "outside");
        fx.move(*data, at);
        QVERIFY(!fx.drop(*data, at));
        QVERIFY(!logged(fx.world.log, "drop"));
    }

    // A file drag held still over a row for a second opens that chat; every move starts the
    // wait again, leaving stops it.
    void holdOpensTheChat() {
        Fixture fx;
        fx.chats({"u1", "u2"});
        fx.host.dragState = 1;
        const auto data = mime("file");
        QVERIFY(fx.enter(*data, fx.rowPoint(1)));
        QVERIFY(!fx.column->chooseByDragTimer().isActive());
        QVERIFY(fx.move(*data, fx.rowPoint(1)));
        QTimer &timer = fx.column->chooseByDragTimer();
        QVERIFY(timer.isActive() && timer.isSingleShot());
        QCOMPARE(timer.interval(), 1000);
        QTest::qWait(600);
        QVERIFY(fx.move(*data, fx.rowPoint(1) + QPoint(3, 0)));
        QVERIFY(timer.remainingTime() > 600);
        QTest::qWait(600);
        QVERIFY(!logged(fx.world.log, "choosePeer"));
        QTRY_VERIFY(logged(fx.world.log, "choosePeer u2"));
        QVERIFY(fx.move(*data, fx.rowPoint(0)));
        fx.leave();
        QVERIFY(!timer.isActive());
    }
};

QTEST_MAIN(DialogsActionsTest)
#include "tst_dialogsactions.moc"
