// The message list's context menu, its actions and the drag-out, over rows of stored messages
// in the message registry: the entries a right click offers, in order, for the scenes of a
// chat (a received text, an own group message, a selection with a burning message, a photo,
// a running download, a sender photo, a date, an empty menu, the own cloud folder, a touch
// hold); the remote-destroy and attention rights; what the actions hand to the chat screen,
// the main content and the session manager; the relay signals; the drag's data and its run.

#include "HistoryWorld.h"
#include "ListWorld.h"

#include "app/ItemRegistry.h"
#include "app/MediaLinks.h"
#include "app/MediaRegistries.h"
#include "app/apputils.h"
#include "core/settings.h"
#include "files/OrvoCloudFileDownloader.h"
#include "history/HistoryContextMenu.h"
#include "history/HistoryDragFormats.h"
#include "history/HistoryDragOut.h"
#include "history/HistoryListContent.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/registry/Messages.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeHistoryListContent.h"
#include "support/fakes/FakeHistoryListTraffic.h"
#include "support/fakes/FakeLinkTargets.h"
#include "support/fakes/FakeSaveDialog.h"
#include "ui/widgets/popupmenu.h"

#include <QClipboard>
#include <QDrag>
#include <QImageReader>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryFile>
#include <QtTest>

using ListWorld::RowItem;
using Msg = Xmpp::Message;

namespace {

// The ids of the own account, of the contact and of a group. The expected log strings spell them
// out, as in "forwardMessage u1 m01 0" and "attention u1_5 4 1", so a changed id has to be changed
// there too.
constexpr char kSelf[] = "u1";
constexpr char kFriend[] = "u2";
constexpr char kGroup[] = "u1_5";

// The 25 relay signals of the main content, raised here as the attention panel would.
class RelaySource : public QObject {
    Q_OBJECT

signals:
    // The relays() test raises these by name through the meta-object system, so each name and
    // parameter list has to match a row of contextRelays(). Only updateContextLink carries no
    // flag.
    void mentionContextPeer(bool);
    void setMsgToCategory(bool);
    void storeToOrvoCloud(bool);
    void replyMessage(bool);
    void openArticle(bool);
    void updateContextLink();
    void openContextFile(bool);
    void openContextUrl(bool);
    void openSharedUrl(bool);
    void openAttentionContextImage(bool);
    void saveContextImage(bool);
    void saveContextFile(bool);
    void saveAttentionContextImage(bool);
    void copyContextImage(bool);
    void copyContextText(bool);
    void copyContextUrl(bool);
    void copySelectedText(bool);
    void copyAttentionContextImage(bool);
    void cancelContextDownload(bool);
    void showContextInFolder(bool);
    void forwardContextMessage(bool);
    void deleteContextMessage(bool);
    void remoteDestroyContextMessage(bool);
    void addContextToAttention(bool);
    void groupContextMessageStatusFetch(bool);
};

// Slots of the list's names that count their calls.
class RelayTarget : public QObject {
    Q_OBJECT

public:
    // Call count by slot name. A key appears with the first call, so the size of the map tells how
    // many different slots were reached, and a value above 1 shows a slot that was reached twice.
    QMap<QString, int> calls;

public slots:
    // clang-format off
    void mentionContextPeer() { ++calls["mentionContextPeer"]; }
    // The slots take no argument although nearly all signals carry a bool; Qt lets a slot drop
    // trailing arguments. Some names, such as openUrl and forwardMessage, have no signal of the
    // same name, so the table and not the name decides the pairing.
    void setMsgToCategory() { ++calls["setMsgToCategory"]; }
    void storeToOrvoCloud() { ++calls["storeToOrvoCloud"]; }
    void replyMessage() { ++calls["replyMessage"]; }
    void openArticle() { ++calls["openArticle"]; }
    void onUpdateContextLink() { ++calls["onUpdateContextLink"]; }
    void openContextFile() { ++calls["openContextFile"]; }
    void openContextUrl() { ++calls["openContextUrl"]; }
    void openUrl() { ++calls["openUrl"]; }
    void onOpenAttentionContextImage() { ++calls["onOpenAttentionContextImage"]; }
    void saveContextImage() { ++calls["saveContextImage"]; }
    void saveContextFile() { ++calls["saveContextFile"]; }
    void onSaveAttentionContextImage() { ++calls["onSaveAttentionContextImage"]; }
    void copyContextImage() { ++calls["copyContextImage"]; }
    void copyContextText() { ++calls["copyContextText"]; }
    void copyContextUrl() { ++calls["copyContextUrl"]; }
    void copySelectedText() { ++calls["copySelectedText"]; }
    void onCopyAttentionContextImage() { ++calls["onCopyAttentionContextImage"]; }
    void cancelContextDownload() { ++calls["cancelContextDownload"]; }
    void showContextInFolder() { ++calls["showContextInFolder"]; }
    void forwardMessage() { ++calls["forwardMessage"]; }
    void deleteMessage() { ++calls["deleteMessage"]; }
    void remoteDestroyMessage() { ++calls["remoteDestroyMessage"]; }
    void addToAttention() { ++calls["addToAttention"]; }
    void groupMessageStatusFetch() { ++calls["groupMessageStatusFetch"]; }
    // clang-format on
};

// Selects the peer of a MenuChat: User is u2, Group is u1_5 and Self is u1, a chat of the account
// with itself.
enum class Chat { User, Group, Self };

// A chat of the own account u1 with u2, in the group u1_5 or in the own cloud folder, shown by
// a list of rows (ListWorld) whose messages are stored in the message registry; the main
// content, its link targets and the session manager are recording fakes.
struct MenuChat {
    // Has to stay the first member: the fakes below are constructed with a pointer to its log.
    // Members are destroyed in reverse order, so each scoped installer, declared after the object
    // it is given, goes before that object.
    HistoryWorld::World world;
    ListWorld::RecordingListHost host{&world.log};
    ListWorld::ScopedListHost useHost{&host};
    TestSupport::FakeHistoryListContent content{&world.log};
    TestSupport::ScopedHistoryListContent useContent{&content};
    TestSupport::FakeHistoryListTraffic traffic{&world.log};
    TestSupport::ScopedHistoryListTraffic useTraffic{&traffic};
    TestSupport::FakeMainContentTargets targets{&world.log};
    TestSupport::ScopedInstall<App::MainContentTargets, &App::setMainContentTargets> useTargets{
        &targets};
    // The screen carries the scroll area and the list. The list is a raw pointer that the
    // destructor deletes itself, ahead of the screen.
    std::unique_ptr<ListWorld::RecordingChatScreen> screen;
    ScrollArea *scroll = nullptr;
    ListWorld::RowList *list = nullptr;
    History *history = nullptr;
    // Every row is created with a pointer to this block and is put into its items, so the block
    // has to exist before add() is called and has to outlive the list that shows the rows.
    std::unique_ptr<HistoryBlock> block;
    QString name;
    Chat kind;

    // Builds the data first (account, contacts, group, history) and then the widgets that show it.
    // The optional relays object stands for the source of the main content's relay signals and has
    // to outlive the chat.
    explicit MenuChat(Chat chat, QObject *relays = nullptr) : kind(chat) {
        Xmpp::setSelf(QLatin1String(kSelf));
        world.addUser(QLatin1String(kSelf));
        world.addUser(QLatin1String(kFriend));
        Xmpp::peerData()->setContacts({QLatin1String(kFriend)}, false);
        // The name serves as the key of the history and of the stored messages, and in a group
        // chat also as the group's id.
        name = chat == Chat::User    ? QLatin1String(kFriend)
               : chat == Chat::Group ? QLatin1String(kGroup)
                                     : QLatin1String(kSelf);
        if (chat == Chat::Group) {
            // By default u1 owns the group and remote destroy is on, which is why the own group
            // scenes offer both the destroy and the attention entry. This local object ends with
            // the block, so later changes go through group(), which asks the registry.
            Xmpp::Group group(name);
            group.setOwner(QLatin1String(kSelf));
            group.setRemoteDestoryState(true);
            group.setMembers({QLatin1String(kSelf), QLatin1String(kFriend)});
            Xmpp::peerData()->addGroup(&group, false);
        }
        history = world.histories->findOrInsert(name, 0);
        history->setPeer(Xmpp::peerData()->peer(name));
        // Set before the list is created below, because a new list gets its relay connections
        // through the main content.
        content.relays = relays;
        screen = std::make_unique<ListWorld::RecordingChatScreen>(&world.log);
        screen->resize(500, 600);
        scroll = new ScrollArea(screen.get(), st::historyScroll, false);
        scroll->setGeometry(0, 0, 500, 600);
        list = new ListWorld::RowList(screen.get(), scroll, history, &world.log);
        // These tests read the menu the list opened and run its drag, so both switches are on.
        list->realMenu = list->realDrag = true;
        block = std::make_unique<HistoryBlock>(history);
        scroll->setWidget(list);
        screen->show();
    }
    // Takes the widgets down first, list before block and block before screen, then resets the
    // state that lives outside this object. Every chat numbers its messages from m00, so a uid
    // left in the hovered, pressed or context slots would point at a row of the next chat.
    // Security mode and wide mode go back to off and on, since tests change them globally.
    ~MenuChat() {
        delete list;
        block.reset();
        screen.reset();
        App::hoveredItem(QString());
        App::pressedItem(QString());
        App::hoveredLinkItem(QString());
        App::pressedLinkItem(QString());
        App::mousedItem(QString());
        App::setContextItem(QString());
        setTextlnkOver(TextLinkPtr());
        textlnkDown(TextLinkPtr());
        world.histories.reset();
        Xmpp::messageData()->clear();
        Xmpp::setSelf(QString());
        cSetSecurityMode(false);
        cSetWideMode(true);
    }

    // Looks the group up in the registry at each call. It is meant for Chat::Group, the one kind
    // for which the constructor registers a group.
    Xmpp::Group *group() const { return Xmpp::peerData()->group(name); }

    // A stored message of the chat in a new row: received from u2, or sent.
    RowItem *add(Msg::ChatMessageType type, bool out, int itemType = HistoryItemMessage) {
        // The index of the new row, from which everything distinct about it follows. For the third
        // row i is 2: uid m02, content "text 2", sequence number 3, a time 120000 ms after the
        // base and a top edge at 2 * kRow.
        const int i = int(list->rows.size());
        // Two digits keep the order of the uids as text equal to the order of the rows, m02 before
        // m10, up to 100 rows. The test that stores several messages relies on that order.
        auto *m = new Msg(QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0')));
        m->setType(type);
        m->setContent(QStringLiteral("text %1").arg(i));
        m->setWith(name);
        m->setSrc(out ? QLatin1String(kSelf) : QLatin1String(kFriend));
        m->setDir(out ? Msg::Send : Msg::Recv);
        m->setChatType(kind == Chat::Group ? Msg::GroupChat : Msg::SingleChat);
        m->setTimestamp(QString::number(HistoryWorld::dayMs(1, 1) + i * 60000));
        // Starts at 1, because a number of 0 marks a message the server has not numbered, which
        // the category and attention actions skip. Tests that need that case set 0 themselves.
        m->setSeqNo(i + 1);
        // A fully read message brings no "View unread members" entry; the scene that wants it
        // changes the state to groupSomeoneRead.
        m->setReadState(Msg::Read);
        Xmpp::messageData()->cacheMessage(name, m);
        // The row's text differs from the message's content on purpose of the checks: copying a
        // message gives "text 0", while dragging the selection gives "row00 alpha ...". The padded
        // index also keeps the link at symbols 23-27 in each row.
        auto *item = new RowItem(history, block.get(), m, itemType,
                                 QStringLiteral("row%1 alpha beta gamma link! more words")
                                     .arg(i, 2, 10, QLatin1Char('0')));
        block->items.push_back(item);
        item->setY(i * ListWorld::kRow);
        item->resize(500);
        // Registers the row under its chat; the tests afterwards name it by uuid through
        // App::setContextItem.
        regItem(name, item, false);
        list->rows.push_back(item);
        // The list grows with each row to rows * kRow, so that the new row lies inside the widget
        // and mouse positions over it are within bounds.
        list->resize(500, int(list->rows.size()) * ListWorld::kRow);
        return item;
    }
    // The index has to be below the number of rows added; nothing is checked here.
    RowItem *row(int i) const { return list->rows[size_t(i)]; }
    // Here y counts from the top of row i, not from the top of the list. The result is in screen
    // coordinates, as mouse events need next to the local position.
    QPoint global(int i, int x, int y) const {
        return list->mapToGlobal(QPoint(x, i * ListWorld::kRow + y));
    }
    // Sends a move with no button held, so the list takes it as plain hovering and updates the row
    // and link under the pointer without starting a selection or a drag.
    void hover(int i, int x, int y) {
        const QPoint local(x, i * ListWorld::kRow + y);
        QMouseEvent e(QEvent::MouseMove, local, list->mapToGlobal(local), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list, &e);
    }
    // A right click (or the end of a touch hold) at a point of row i; whether it was taken.
    bool menuAt(int i, int x, int y, bool fromTouch = false) {
        // The pointer is moved first so that the list knows the row and link below it when the
        // menu is built.
        hover(i, x, y);
        const QPoint local(x, i * ListWorld::kRow + y);
        QContextMenuEvent e(QContextMenuEvent::Mouse, local, list->mapToGlobal(local));
        // Called directly instead of through a sent event, since that is how the touch flag can be
        // passed.
        list->showContextMenu(&e, fromTouch);
        // A new QEvent starts out accepted, so false means that the list explicitly ignored this
        // one.
        return e.isAccepted();
    }
    // The labels in menu order. Without an open menu the list is empty, the same result as for a
    // menu with no entries.
    QStringList entries() const {
        QStringList texts;
        if (PopupMenu *menu = list->openContextMenu()) {
            for (const QAction *action : menu->actions()) texts << action->text();
        }
        return texts;
    }
    // Runs the entry of that text of the open menu.
    bool trigger(const QString &text) {
        // Compares the visible label, so a changed translation string makes this return false, as
        // does a closed menu. Callers wrap it in QVERIFY to tell that apart from an action that
        // did nothing.
        PopupMenu *menu = list->openContextMenu();
        if (!menu) return false;
        for (QAction *action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                // Leaves at once after the first match, so the actions are not walked any further
                // once a handler has run and may have affected the menu.
                return true;
            }
        }
        return false;
    }
};

// Symbol positions of the row text: plain text at symbol 4, the link over symbols 23-27.
int textX() { return ListWorld::Fixture::symbolX(4); }
// One symbol inside the link, symbol 24 for a link over 23-27, which keeps the point off the
// link's edge.
int linkX() { return ListWorld::Fixture::symbolX(ListWorld::kLinkFrom + 1); }

// A handle on an image the test owns.
struct ImageHandle : ImagePtr {
    // Fills the pointer of the base class directly. The handle is given an image the caller owns,
    // so that image has to outlive the handle and its copies.
    explicit ImageHandle(Image *image) { ptr = image; }
};

// One string checks labels, count and order in a single comparison, and a failure prints the whole
// menu. An empty list gives an empty string, which is how a test expects that nothing was sent.
QString join(const QStringList &list) { return list.join(QLatin1Char('|')); }

} // namespace

// Qt Test runs each private slot as a test, once per row of the function with the same name and
// the suffix _data. A failing QCOMPARE or QVERIFY returns from the test function, and a MenuChat
// on the stack is then still destroyed, so its global state does not reach the next row.
class HistoryMenuTest : public QObject {
    Q_OBJECT

private slots:
    // One widget environment serves all tests: it is created before the first and released after
    // the last.
    void initTestCase() { _env = std::make_unique<TestSupport::WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    // The entries of a right click, in menu order, for the scenes of a chat.
    void entries_data() {
        // The scene is not just a label: entries() compares it to choose the chat, the message
        // type, the link and the selection. A new row needs its branch there, or it runs as a
        // received text in a 1:1 chat.
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("expected");
        QTest::newRow("received text, 1:1")
            << "text"
            << "Store Message|Reply|Copy Text|Forward Message|Delete Message|"
               "Select Message";
        // An own message offers no Reply. Remote destroy and attention appear because the chat is
        // a group with u1 as its owner.
        QTest::newRow("own group message")
            << "own group"
            << "Store Message|Copy Text|Forward Message|Delete Message|"
               "Remote Destroy Message|Add to Attention|Select Message";
        QTest::newRow("own group message, read by some")
            << "own group read"
            << "Store Message|Copy Text|Forward Message|Delete Message|"
               "Remote Destroy Message|Add to Attention|"
               "View unread members|Select Message";
        QTest::newRow("marked for attention")
            << "own group marked"
            << "Store Message|Copy Text|Forward Message|Delete Message|"
               "Remote Destroy Message|Remove from Attention|"
               "Select Message";
        // Only row 3 burns while the click is on row 1, yet store, copy and forward vanish for the
        // whole selection: one such message is enough.
        QTest::newRow("selection with a burning message") << "burn selection"
                                                          << "Delete Selected|Clear Selection";
        QTest::newRow("selection, pointer on it")
            << "selection"
            << "Store Message|Copy Selected Text|Forward Selected|"
               "Delete Selected|Clear Selection";
        // Rows 2 and 3 are selected and the click lands on row 1, which is not. The menu then
        // speaks of the clicked message alone, and in a shorter form than without a selection.
        QTest::newRow("selection, pointer outside it") << "selection outside"
                                                       << "Copy Text|Delete Message|Select Message";
        // The same selection and the same point as in the row above, but reached by a touch hold:
        // the menu acts on the selection instead of the row under the finger.
        QTest::newRow("touch hold outside the selection")
            << "selection touch"
            << "Store Message|Copy Selected Text|Forward Selected|"
               "Delete Selected|Clear Selection";
        QTest::newRow("photo") << "photo"
                               << "Store Message|Reply|Open Image|Save Image As...|"
                                  "Copy Image|Forward Image|Delete Image|"
                                  "Select Image";
        // While a loader is set, "Cancel Download" stands where a finished file has its open, save
        // and folder entries.
        QTest::newRow("file downloading")
            << "download"
            << "Store Message|Reply|Cancel Download|Forward File|Delete File|"
               "Select File";
        QTest::newRow("file downloaded")
            << "downloaded"
            << "Store Message|Reply|Open File|Save File As...|Show in Folder|"
               "Forward File|Delete File|Select File";
        // Over a link the two link entries take the place of "Copy Text"; the entries for the
        // message itself stay.
        QTest::newRow("web link") << "web link"
                                  << "Store Message|Reply|Open Link|Copy Link|"
                                     "Forward Message|Delete Message|"
                                     "Select Message";
        QTest::newRow("sender photo in a group") << "sender photo"
                                                 << "Mention";
        // In the own folder "Move To Category" takes the place of "Store Message", and Reply is
        // missing as for other own messages.
        QTest::newRow("own cloud folder")
            << "cloud"
            << "Move To Category|Copy Text|Forward Message|Delete Message|"
               "Select Message";
        QTest::newRow("share message")
            << "share"
            << "Store Message|Reply|Open Link|Forward Message|Delete Message|"
               "Select Message";
        // This vote is a received one; rights() covers the own vote, which gets neither remote
        // destroy nor attention.
        QTest::newRow("group vote") << "vote"
                                    << "Delete Message|Select Message";
    }
    void entries() {
        QFETCH(QString, scene);
        QFETCH(QString, expected);
        // Matches by prefix, so all three "own group" scenes land here. Any scene named neither
        // here nor as "cloud" gets the 1:1 chat.
        const bool group = scene.startsWith(QLatin1String("own group")) ||
                           scene == QLatin1String("sender photo") || scene == QLatin1String("vote");
        MenuChat chat(group ? Chat::Group : scene == "cloud" ? Chat::Self : Chat::User);
        const bool own = scene.startsWith(QLatin1String("own")) || scene == "cloud";
        const Msg::ChatMessageType type = scene == "photo" ? Msg::Image
                                          : scene == "download" || scene == "downloaded" ? Msg::File
                                          : scene == "share" ? Msg::Share
                                          : scene == "vote"  ? Msg::GroupVote
                                                             : Msg::Text;
        // Row 1 is the one clicked, and rows 2 and 3 make up the selection in the selection
        // scenes. All four share one type and direction.
        for (int i = 0; i < 4; ++i) chat.add(type, own);
        RowItem *item = chat.row(1);
        int x = textX();
        // Held outside the branch because the document keeps only a raw pointer to it, which has
        // to stay valid until the menu has been built.
        std::unique_ptr<OrvoCloudFileDownloader> running;
        QTemporaryFile file;
        if (scene == "own group read") item->message()->setReadState(Msg::groupSomeoneRead);
        if (scene == "own group marked") item->message()->setAttention(true);
        if (scene == "photo") {
            item->link = TextLinkPtr(new PhotoLink(App::photo(item->uuid())));
            x = linkX();
        }
        if (scene == "web link") {
            item->link = TextLinkPtr(new TextLink(QStringLiteral("https://example.com/")));
            x = linkX();
        }
        if (scene == "download" || scene == "downloaded") {
            // The document is looked up by the message's uid, and the same lookup below finds it
            // again to clear its loader.
            DocumentData *document = App::document(item->uuid());
            item->link = TextLinkPtr(new DocumentOpenLink(document));
            x = linkX();
            if (scene == "download") {
                // The arguments are blank, as nothing is downloaded here: the scene needs only a
                // loader that is present.
                running = std::make_unique<OrvoCloudFileDownloader>(QString(), QString(), 0, false,
                                                                    QString(), LocationTypeDocument,
                                                                    QString(), false);
                document->loader = running.get();
            } else {
                QVERIFY(file.open());
                // The location names a file that exists on disk for as long as the QTemporaryFile
                // lives, which makes the document count as downloaded.
                document->location = FileLocation(StorageFileUnknown, file.fileName());
            }
        }
        // Left of the text, where a received group message shows its sender's photo. noMenu()
        // clicks at the same x.
        if (scene == "sender photo") x = 30;
        // True for all four selection scenes. Rows 2 and 3 are selected in each, while the clicked
        // row joins them only in the two scenes where the pointer is on the selection.
        if (scene.contains(QLatin1String("selection"))) {
            chat.list->selectItem(chat.row(2));
            chat.list->selectItem(chat.row(3));
            if (scene == "burn selection") chat.row(3)->message()->setBurnType(Msg::BurnShould);
            if (scene == "selection" || scene == "burn selection") chat.list->selectItem(item);
        }

        const bool taken = chat.menuAt(1, x, 20, scene == "selection touch");
        // Cleared as soon as the menu exists and before the first check. A failing check returns
        // at once and destroys the loader, and the document would be left pointing at it.
        if (running) App::document(item->uuid())->loader = nullptr;
        QCOMPARE(join(chat.entries()), expected);
        QVERIFY(taken);
        QCOMPARE(App::contextItem(), item->uuid());
        // In a scene without a link the context link has to be empty, so a link remembered from
        // somewhere else would fail here.
        QCOMPARE(chat.list->contextLink(), item->link ? item->link : TextLinkPtr());
    }

    // No menu: over a date or tips item (the event is left to others), and when every
    // builder refuses (a received voice-only group's sender photo).
    void noMenu_data() {
        QTest::addColumn<int>("itemType");
        QTest::addColumn<bool>("voiceOnly");
        QTest::newRow("date") << int(HistoryItemDate) << false;
        QTest::newRow("tips") << int(HistoryItemTips) << false;
        // The voice-only switch is what empties the menu: in an ordinary group the same click on
        // the sender photo offers "Mention".
        QTest::newRow("nothing to offer") << int(HistoryItemMessage) << true;
    }
    void noMenu() {
        QFETCH(int, itemType);
        QFETCH(bool, voiceOnly);
        MenuChat chat(Chat::Group);
        chat.group()->setVoiceState(voiceOnly);
        chat.add(Msg::Text, false, itemType);
        QVERIFY(!chat.menuAt(0, 30, 20));
        QVERIFY(chat.entries().isEmpty());
        // Accepts both outcomes, no menu object at all or one that was created but is not shown.
        QVERIFY(!chat.list->openContextMenu() || !chat.list->openContextMenu()->isVisible());
    }

    // Remote destroy and the attention mark of a group message, by the own role, the group's
    // switches, the direction and the kind of the message.
    void rights_data() {
        QTest::addColumn<QString>("role");
        // A list of switches found by substring: "nodestroy", "pin", "muted" and "voice". They
        // combine, as in "muted pin", and an empty string leaves remote destroy on and the other
        // three off.
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("out");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("destroy");
        QTest::addColumn<bool>("attention");
        const int text = Msg::Text, audio = Msg::Audio, vote = Msg::GroupVote;
        QTest::newRow("member, own") << "member"
                                     << "" << true << text << true << false;
        QTest::newRow("member, own, members pin") << "member"
                                                  << "pin" << true << text << true << true;
        // The pin switch lets members mark only their own messages; a received one gives a member
        // neither right.
        QTest::newRow("member, received, members pin") << "member"
                                                       << "pin" << false << text << false << false;
        QTest::newRow("member, destroy off") << "member"
                                             << "nodestroy" << true << text << false << false;
        // Turning remote destroy off binds plain members. A manager keeps the right on an own
        // message.
        QTest::newRow("manager, destroy off") << "manager"
                                              << "nodestroy" << true << text << true << true;
        // The owner may mark a received message for attention but cannot destroy it remotely.
        QTest::newRow("owner, received") << "owner"
                                         << "" << false << text << false << true;
        // Being muted takes the attention mark from a member even where members may pin, while
        // remote destroy stays. The next row shows that a manager is not affected.
        QTest::newRow("member, muted, members pin") << "member"
                                                    << "muted pin" << true << text << true << false;
        QTest::newRow("manager, muted") << "manager"
                                        << "muted" << true << text << true << true;
        // In a voice-only group not even the owner can mark a text, while the audio message of the
        // next row can be marked.
        QTest::newRow("owner, voice-only, text") << "owner"
                                                 << "voice" << true << text << true << false;
        QTest::newRow("owner, voice-only, audio") << "owner"
                                                  << "voice" << true << audio << true << true;
        QTest::newRow("owner, vote") << "owner"
                                     << "" << true << vote << false << false;
    }
    void rights() {
        QFETCH(QString, role);
        QFETCH(QString, group);
        QFETCH(bool, out);
        QFETCH(int, type);
        QFETCH(bool, destroy);
        QFETCH(bool, attention);
        MenuChat chat(Chat::Group);
        Xmpp::Group *g = chat.group();
        // If u1 is not to be the owner, u2 takes the place, so that u1 is left as a manager or as
        // a plain member.
        g->setOwner(role == "owner" ? QLatin1String(kSelf) : QLatin1String(kFriend));
        QVariantMap managers;
        if (role == "manager") managers.insert(QLatin1String(kSelf), QLatin1String(kSelf));
        g->setManagers(managers);
        g->setRemoteDestoryState(!group.contains(QLatin1String("nodestroy")));
        g->setMemberSendTopMessage(group.contains(QLatin1String("pin")));
        g->setForbiddenState(group.contains(QLatin1String("muted")));
        g->setVoiceState(group.contains(QLatin1String("voice")));
        // Asks the entry builder directly, with no pointer and no open menu; the group's switches
        // have to be set before this point, since the entries are worked out from them.
        HistoryContextMenu::Inputs in;
        in.item = chat.add(Msg::ChatMessageType(type), out);
        in.chat = g;
        // A lambda run on the spot, turning the entry keys into the labels that the checks below
        // look for. Other entries are of no interest to this test.
        const QStringList texts = [&] {
            QStringList result;
            for (const auto &entry : HistoryContextMenu::entries(in)) result << lang(entry.key);
            return result;
        }();
        QCOMPARE(texts.contains(QStringLiteral("Remote Destroy Message")), destroy);
        QCOMPARE(texts.contains(QStringLiteral("Add to Attention")), attention);
    }

    // What the single-message actions hand on, each run from its menu entry.
    void handOvers_data() {
        // The entry is the label to run and the call is the single line the recording log has to
        // hold afterwards.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("call");
        QTest::newRow("reply") << "Reply"
                               << "screen.reply";
        QTest::newRow("forward") << "Forward Message"
                                 << "screen.forward";
        QTest::newRow("delete") << "Delete Message"
                                << "screen.delete";
        QTest::newRow("select") << "Select Message"
                                << "screen.select";
    }
    void handOvers() {
        QFETCH(QString, entry);
        QFETCH(QString, call);
        MenuChat chat(Chat::User);
        chat.add(Msg::Text, false);
        QVERIFY(chat.menuAt(0, textX(), 20));
        // Emptied after the menu has opened, so that the comparison with a one-element list sees
        // the action alone and also fails on any additional call.
        chat.world.log.clear();
        QVERIFY(chat.trigger(entry));
        QCOMPARE(chat.world.log.calls(), QStringList{call});
    }

    // "Store Message": nothing outside security mode; inside, the message is forwarded into
    // the own cloud folder and each new copy queued for category 1. Several: each selected
    // message in ascending uid order, then the selection is cleared (the menu is gone by
    // then).
    void store_data() {
        QTest::addColumn<bool>("security");
        QTest::addColumn<bool>("several");
        QTest::newRow("one, security off") << false << false;
        QTest::newRow("one") << true << false;
        QTest::newRow("several, security off") << false << true;
        QTest::newRow("several") << true << true;
    }
    void store() {
        QFETCH(bool, security);
        QFETCH(bool, several);
        MenuChat chat(Chat::User);
        cSetSecurityMode(security);
        for (int i = 0; i < 4; ++i) chat.add(Msg::Text, false);
        // What the fake content reports as the new copies of each forwarded message. For m02 it
        // reports an empty uid beside c2, and c2 has to be queued all the same.
        chat.content.forwarded = {{"m01", {"c1"}}, {"m02", {"c2", ""}}, {"m03", {"c3"}}};
        if (several) {
            // Selected in the order 3, 1, 2, so that the expected order m01, m02, m03 can come
            // only from sorting and not from the order of selecting.
            chat.list->selectItem(chat.row(3));
            chat.list->selectItem(chat.row(1));
            chat.list->selectItem(chat.row(2));
        }
        // Opening the menu sets the context item to m01, which the single store works on after the
        // menu is gone.
        QVERIFY(chat.menuAt(1, textX(), 20));
        chat.list->openContextMenu()->hideMenu(true);
        delete chat.list->openContextMenu();
        // The list has to notice that its menu was deleted and give null here, not the old
        // pointer.
        QVERIFY(!chat.list->openContextMenu());
        chat.world.log.clear();
        if (several) {
            chat.list->storeMultiToOrvoCloud();
        } else {
            chat.list->storeToOrvoCloud();
        }
        QStringList queued;
        for (const QString uid : {"c1", "c2", "c3"}) {
            // Asks for the category queued for each copy. A copy that was never queued does not
            // answer 1 and is missing from the result.
            if (App::cateogryOfUidToStoreOrvoCloud(uid, true) == 1) queued << uid;
        }
        if (!security) {
            QVERIFY(chat.world.log.calls().isEmpty());
            QCOMPARE(queued, QStringList());
            // With security mode off the action leaves the selection as it was: three rows stay
            // selected in the "several" case.
            QCOMPARE(chat.list->selectedItems().size(), several ? 3 : 0);
            return;
        }
        const QStringList forwarded =
            several ? QStringList{"forwardMessage u1 m01 0", "forwardMessage u1 m02 0",
                                  "forwardMessage u1 m03 0"}
                    : QStringList{"forwardMessage u1 m01 0"};
        QCOMPARE(chat.world.log.calls(QStringLiteral("forwardMessage")), forwarded);
        const QStringList stored = several ? QStringList{"c1", "c2", "c3"} : QStringList{"c1"};
        QCOMPARE(queued, stored);
        QVERIFY(chat.list->selectedItems().isEmpty());
    }

    // "Move To Category": a message without a sequence number opens no chooser; the chosen
    // category files the numbers; on a selection the chooser opens all the same and the
    // choice clears the selection.
    void category() {
        MenuChat chat(Chat::Self);
        for (int i = 0; i < 3; ++i) chat.add(Msg::Text, true);
        // Row 0 loses its number and serves twice: alone it must not open the chooser, and in the
        // selection below it must not be filed.
        chat.row(0)->message()->setSeqNo(0);
        App::setContextItem(chat.row(0)->uuid());
        chat.list->setMsgToCategory();
        QVERIFY(chat.world.log.calls().isEmpty());

        App::setContextItem(chat.row(2)->uuid());
        chat.list->setMsgToCategory();
        QCOMPARE(chat.world.log.calls(), QStringList{"chooseCategory"});
        // Plays the user's choice by calling the callback that the fake kept from the chooser. Row
        // 2 has the number 3, so category 7 is logged as "category 7 3".
        chat.content.chosen(7);
        QCOMPARE(chat.world.log.calls(QStringLiteral("category")), QStringList{"category 7 3"});

        chat.world.log.clear();
        chat.list->selectItem(chat.row(0));
        chat.list->selectItem(chat.row(1));
        chat.list->setMsgsToCategory();
        // Opening the chooser must not touch the selection yet; only the choice clears it.
        QCOMPARE(chat.list->selectedItems().size(), 2);
        chat.content.chosen(9);
        // Rows 0 and 1 were selected, but row 0 has the number 0, so just row 1's number 2 is
        // filed under category 9.
        QCOMPARE(chat.world.log.calls(QStringLiteral("category")), QStringList{"category 9 2"});
        QVERIFY(chat.list->selectedItems().isEmpty());
    }

    // "Add to Attention" marks, "Remove from Attention" unmarks, by the message's number in
    // its group; a message the server has not numbered (0) is not marked.
    void attention_data() {
        QTest::addColumn<bool>("marked");
        QTest::addColumn<int>("seqNo");
        QTest::addColumn<QString>("sent");
        // The logged fields are the group, the message's number and 1 for marking or 0 for
        // unmarking.
        QTest::newRow("mark") << false << 4 << "attention u1_5 4 1";
        QTest::newRow("unmark") << true << 4 << "attention u1_5 4 0";
        QTest::newRow("not numbered") << false << 0 << "";
    }
    void attention() {
        QFETCH(bool, marked);
        QFETCH(int, seqNo);
        QFETCH(QString, sent);
        MenuChat chat(Chat::Group);
        RowItem *item = chat.add(Msg::Text, true);
        item->message()->setAttention(marked);
        item->message()->setSeqNo(seqNo);
        App::setContextItem(item->uuid());
        // One slot serves both menu entries: the mark the message already carries decides whether
        // it is set or removed.
        chat.list->addToAttention();
        QCOMPARE(join(chat.world.log.calls(QStringLiteral("attention"))), sent);
    }

    // "Open Article" hands over the whole article list as stored with the first article's
    // ids; the share entry opens the trimmed shared address and nothing for an empty one;
    // "Mention" inserts the sender's group name with the sender.
    void openAndMention() {
        MenuChat chat(Chat::Group);
        RowItem *article = chat.add(Msg::ChannelArticle, false);
        // Only the first element carries channel_inner_id. The ids c9 and a1 have to come from it,
        // while the second element shows that the array is handed on complete.
        const QString articles =
            QStringLiteral("[{\"channel_inner_id\":\"c9\",\"article_id\":\"a1\",\"title\":\"One\"},"
                           "{\"article_id\":\"a2\"}]");
        article->message()->setContent(articles);
        RowItem *share = chat.add(Msg::Share, false);
        // The blanks around the address have to be gone in the logged call, which prints it in
        // brackets so that any left over would show.
        share->message()->setContent(
            QStringLiteral("{\"ov_share_web_url\":\"  https://example.com/page  \"}"));
        RowItem *emptyShare = chat.add(Msg::Share, false);
        emptyShare->message()->setContent(QStringLiteral("{\"ov_share_web_url\":\"\"}"));

        App::setContextItem(article->uuid());
        chat.list->openArticle();
        App::setContextItem(share->uuid());
        chat.list->openUrl();
        App::setContextItem(emptyShare->uuid());
        // The empty address must add no line: the comparison below expects exactly two calls from
        // three actions.
        chat.list->openUrl();
        QCOMPARE(chat.world.log.calls(QStringLiteral("content.")),
                 (QStringList{"content.openChannelArticelUrl c9 a1 " + articles,
                              "content.openUrl [https://example.com/page] token=0"}));

        chat.world.log.clear();
        App::setContextItem(article->uuid());
        chat.list->mentionContextPeer();
        QCOMPARE(chat.world.log.calls(),
                 QStringList{"screen.mention @" +
                             Xmpp::peerData()->groupMemberNick(chat.name, kFriend) + " u2"});
    }

    // Copying: "Copy Text" of a text message copies its content and nothing for an image;
    // "Copy Link" the link's encoded address; "Cancel Download" stops the download.
    void copyAndCancel() {
        MenuChat chat(Chat::User);
        RowItem *text = chat.add(Msg::Text, false);
        RowItem *image = chat.add(Msg::Image, false);
        RowItem *file = chat.add(Msg::File, false);
        // A known text in the clipboard proves that copying from an image message leaves it alone
        // instead of emptying it.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        App::setContextItem(image->uuid());
        chat.list->copyContextText();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        App::setContextItem(text->uuid());
        chat.list->copyContextText();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("text 0"));

        // The link is added to the first row, a text message. The expected value is the link's own
        // encoded form, so the test checks which form is copied and not how the blank is encoded.
        text->link = TextLinkPtr(new TextLink(QStringLiteral("https://example.com/a b")));
        QVERIFY(chat.menuAt(0, linkX(), 20));
        QVERIFY(chat.trigger(QStringLiteral("Copy Link")));
        QCOMPARE(QApplication::clipboard()->text(), text->link->encoded());

        DocumentData *document = App::document(file->uuid());
        file->link = TextLinkPtr(new DocumentOpenLink(document));
        // The loader is created without an owner in the test; cancelling has to detach it from the
        // document, which the last check looks at.
        document->loader = new OrvoCloudFileDownloader(QString(), QString(), 0, false, QString(),
                                                       LocationTypeDocument, QString(), false);
        QVERIFY(chat.menuAt(2, linkX(), 20));
        QVERIFY(chat.trigger(QStringLiteral("Cancel Download")));
        QVERIFY(!document->loader);
    }

    // "Save Image As..." proposes photo_<date>.jpg with the JPEG filter and writes a JPEG of
    // the full picture (read back by PIL); an image still loading saves nothing; a failed
    // write is logged with the reason, not the path.
    void saveImage() {
        // Makes a temporary directory the working one, so the paths built from QDir::current()
        // below stay inside it.
        TestSupport::TempWorkingDir dir;
        MenuChat chat(Chat::User);
        RowItem *item = chat.add(Msg::Image, false);
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(200, 40, 40));
        LocalImage full(QPixmap::fromImage(picture), "PNG");
        // The picture is given in the last of the three image places only, the other two being
        // empty handles. The size read back later, 64 by 48, therefore has to come from the full
        // image.
        PhotoData photo(item->uuid(), 1700000000000ULL, ImagePtr(), ImagePtr(), ImageHandle(&full));
        item->link = TextLinkPtr(new PhotoLink(&photo));
        TestSupport::FakeSaveDialog dialog;
        // The call returns the backend used so far, which is put back at the end of the test.
        FileDialogBackend *before = setFileDialogBackend(&dialog);
        // The path the fake dialog returns as the user's choice; it differs from the proposed
        // name, so the file must go where the user chose.
        dialog.answer = QDir::current().absoluteFilePath(QStringLiteral("chosen.jpg"));
        QVERIFY(chat.menuAt(0, linkX(), 20));
        QVERIFY(chat.trigger(QStringLiteral("Save Image As...")));
        QCOMPARE(dialog.shown.size(), 1);
        QCOMPARE(dialog.shown[0][0], QStringLiteral("Save image"));
        QCOMPARE(dialog.shown[0][2], QStringLiteral("JPEG Image (*.jpg);;All files (*)"));
        // Checks the layout of the proposed name and not the digits, so the result does not depend
        // on the time zone of the machine.
        QVERIFY2(QRegularExpression(
                     QStringLiteral("/photo_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.jpg$"))
                     .match(dialog.shown[0][1])
                     .hasMatch(),
                 qPrintable(dialog.shown[0][1]));
        // The system's Python has PIL (python3-pil); another one first on the path may not.
        QString readBack;
        for (const QString &python :
             {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            QProcess pil;
            pil.start(python, {QStringLiteral("-c"),
                               QStringLiteral("import sys; from PIL import Image; "
                                              "i = Image.open(sys.argv[1]); "
                                              "print(i.format, i.size[0], i.size[1])"),
                               dialog.answer});
            // An interpreter that cannot be started, lacks PIL or takes longer than 20 seconds
            // fails this condition, and the next one is tried.
            if (pil.waitForFinished(20000) && pil.exitCode() == 0) {
                readBack = QString::fromUtf8(pil.readAllStandardOutput()).trimmed();
                break;
            }
        }
        if (readBack.isEmpty()) QWARN("PIL is missing: the picture is read back by Qt");
        // Without PIL the same string is put together from what Qt reads, after a check that the
        // file really is a JPEG, so the final comparison holds for both ways.
        if (readBack.isEmpty()) {
            QCOMPARE(QImageReader(dialog.answer).format(), QByteArray("jpeg"));
            readBack = QStringLiteral("JPEG %1 %2")
                           .arg(QImage(dialog.answer).width())
                           .arg(QImage(dialog.answer).height());
        }
        QCOMPARE(readBack, QStringLiteral("JPEG 64 48"));

        TestSupport::LogCapture log;
        // The folder does not exist, so the write has to fail. Its name is a marker: should the
        // log print the path, the word would turn up in it.
        dialog.answer = QDir::current().absoluteFilePath(QStringLiteral("secret/missing/x.jpg"));
        // Called as a slot this time; the context link set by the earlier right click still leads
        // to the same photo.
        chat.list->saveContextImage();
        QVERIFY(!QFile::exists(dialog.answer));
        QVERIFY2(log.contains(QStringLiteral("could not be written")), qPrintable(log.text()));
        QVERIFY(!log.contains(QStringLiteral("secret")));

        // A date of 0 stands for an image that is not there yet. The dialog must not even open:
        // the count stays at 2, one for the good save and one for the failed write.
        photo.date = 0;
        chat.list->saveContextImage();
        QCOMPARE(dialog.shown.size(), 2);
        setFileDialogBackend(before);
    }

    // Every relay signal of the main content reaches the list slot of its role once; the
    // list has every slot the table names.
    void relays() {
        RelaySource source;
        RelayTarget target;
        QCOMPARE(connectContextRelays(&source, &target), 25);
        // The first call reports 25 new connections and a repeated one 0. Without that, each
        // signal would reach its slot twice and the counts below would be 2.
        QCOMPARE(connectContextRelays(&source, &target), 0);
        for (const ContextRelay &relay : contextRelays()) {
            // Skips the code character that Qt's SIGNAL macro puts in front of the signature, so
            // "2replyMessage(bool)" becomes "replyMessage(bool)", and then "replyMessage" as the
            // method name.
            const QByteArray signal = QByteArray(relay.signal + 1);
            const QByteArray method = signal.left(signal.indexOf('('));
            const bool withFlag = signal.contains("bool");
            // invokeMethod matches the arguments against the signature, so the signal without a
            // flag has to be raised without one.
            QVERIFY2(withFlag ? QMetaObject::invokeMethod(&source, method.constData(),
                                                          Qt::DirectConnection, Q_ARG(bool, true))
                              : QMetaObject::invokeMethod(&source, method.constData()),
                     signal.constData());
            const QByteArray slot = QByteArray(relay.slot + 1);
            QVERIFY2(HistoryInnerBase::staticMetaObject.indexOfSlot(slot.constData()) >= 0,
                     slot.constData());
        }
        // 25 different slots with one call each mean that no two signals share a slot and that
        // none is left out.
        QCOMPARE(target.calls.size(), 25);
        for (auto i = target.calls.cbegin(); i != target.calls.cend(); ++i) {
            QVERIFY2(i.value() == 1, qPrintable(i.key()));
        }
        // A new list is connected by the main content: the attention panel's reply reaches
        // the chat screen.
        MenuChat chat(Chat::User, &source);
        // Raised with false, where the loop above used true: the reply has to go through with
        // either value. The source was declared before the chat and so outlives the list connected
        // to it.
        emit source.replyMessage(false);
        QCOMPARE(chat.world.log.calls(QStringLiteral("screen.")), QStringList{"screen.reply"});
    }

    // The drag's data from where the press was: one row per case.
    void dragData_data() {
        // The columns up to the path fill the fields of HistoryDrag::Press one by one; the last
        // holds the result in the notation of describe().
        QTest::addColumn<bool>("onSelection");
        QTest::addColumn<bool>("wholeItems");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("linkKind");
        QTest::addColumn<bool>("onTime");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // The three selection rows show when the "selected" marker is added: it takes whole
        // messages and wide mode together. If either is missing, the drag carries the text alone.
        QTest::newRow("messages, wide") << true << true << true << "a\n\nb"
                                        << "" << false << ""
                                        << "text=a\n\nb selected";
        QTest::newRow("messages, narrow") << true << true << false << "a\n\nb"
                                          << "" << false << ""
                                          << "text=a\n\nb";
        QTest::newRow("a text range, wide") << true << false << true << "pha be"
                                            << "" << false << ""
                                            << "text=pha be";
        QTest::newRow("a web link") << false << false << true << "https://example.com/"
                                    << "TextLink" << false << ""
                                    << "text=https://example.com/";
        QTest::newRow("a photo") << false << false << true << ""
                                 << "PhotoLink" << false << ""
                                 << "pressed-link";
        // A document with a local path also carries that file as a URL, so other programs can take
        // the drop; without a path only the marker remains.
        QTest::newRow("a downloaded document") << false << false << true << ""
                                               << "DocumentOpenLink" << false << "/tmp/a.pdf"
                                               << "pressed-link url=file:///tmp/a.pdf";
        QTest::newRow("a document not downloaded") << false << false << true << ""
                                                   << "DocumentOpenLink" << false << ""
                                                   << "pressed-link";
        QTest::newRow("a contact card") << false << false << true << ""
                                        << "PeerLink" << false << ""
                                        << "pressed-link";
        QTest::newRow("a time stamp") << false << false << true << ""
                                      << "" << true << ""
                                      << "pressed";
        // A vote link is not draggable, and dragData() answers with null just as for a press on
        // nothing.
        QTest::newRow("a vote") << false << false << true << ""
                                << "GroupVoteOpenLink" << false << ""
                                << "none";
        QTest::newRow("nothing") << false << false << true << ""
                                 << "" << false << ""
                                 << "none";
    }
    void dragData() {
        HistoryDrag::Press press;
        QFETCH(bool, onSelection);
        QFETCH(bool, wholeItems);
        QFETCH(bool, wide);
        QFETCH(QString, text);
        QFETCH(QString, linkKind);
        QFETCH(bool, onTime);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        press.onSelection = onSelection;
        press.wholeItems = wholeItems;
        press.wideMode = wide;
        press.text = text;
        press.linkKind = linkKind;
        press.onTime = onTime;
        press.documentPath = path;
        // The caller owns the returned data. A null result is valid and is described as "none".
        std::unique_ptr<QMimeData> data(HistoryDrag::dragData(press));
        QCOMPARE(describe(data.get()), expected);
    }

    // A drag from a whole-message selection runs once with the selection's text and the
    // marker, the main content refreshes its views once after it, and a release that never
    // came is handled by the next move.
    void dragRun() {
        MenuChat chat(Chat::User);
        cSetWideMode(true);
        for (int i = 0; i < 3; ++i) chat.add(Msg::Text, false);
        chat.list->selectItem(chat.row(0));
        chat.list->selectItem(chat.row(1));
        QStringList runs;
        // Replaces the step that would start a real drag and wait for the mouse. The runner is
        // handed the QDrag and has to delete it; the runner used before is restored once the drag
        // has run.
        HistoryDrag::DragRunner before = HistoryDrag::setDragRunner([&runs](QDrag *drag) {
            runs << describe(drag->mimeData());
            delete drag;
        });
        // A point on the text of row 1, which is selected, so the press prepares a drag instead of
        // starting a new selection.
        const QPoint from = chat.global(1, textX(), 20);
        QMouseEvent press(QEvent::MouseButtonPress, chat.list->mapFromGlobal(from), from,
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chat.list, &press);
        // The press alone only arms the drag; it takes the move below, with the left button held,
        // to start it.
        QCOMPARE(chat.list->action(), PointerDragArmed);
        const QPoint to = from + QPoint(0, 40);
        QMouseEvent move(QEvent::MouseMove, chat.list->mapFromGlobal(to), to, Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chat.list, &move);
        // Waits with the event loop running, since the drag need not have run by the time
        // sendEvent returns.
        QTRY_COMPARE(runs.size(), 1);
        HistoryDrag::setDragRunner(before);
        // The texts of both rows in list order with an empty line between them; the final word is
        // the marker as describe() prints it, not part of the text.
        QCOMPARE(runs.first(), QStringLiteral("text=row00 alpha beta gamma link! more words\n\n"
                                              "row01 alpha beta gamma link! more words selected"));
        QCOMPARE(chat.world.log.calls(QStringLiteral("updateAfterDrag")),
                 QStringList{"updateAfterDrag"});
        // The drag has run, but no release event was delivered, so the list still believes it is
        // dragging.
        QCOMPARE(chat.list->action(), PointerDragging);
        // A move with no button held is the sign that the release was missed; it has to bring the
        // list back to idle.
        QMouseEvent after(QEvent::MouseMove, chat.list->mapFromGlobal(to), to, Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(chat.list, &after);
        QCOMPARE(chat.list->action(), PointerIdle);
    }

private:
    // Turns drag data into one comparable line in a fixed order: text, markers, URLs. Data without
    // any known format gives an empty string, which stays distinct from the "none" for null.
    static QString describe(const QMimeData *data) {
        if (!data) return QStringLiteral("none");
        QStringList parts;
        // Looks for the format itself because QMimeData::hasText() is also true for data that
        // holds only URLs; a dragged document would then show a text it does not have.
        if (data->formats().contains(QStringLiteral("text/plain"))) parts << "text=" + data->text();
        const QPair<const char *, const char *> markers[] = {
            {HistoryDrag::kForwardSelected, "selected"},
            {HistoryDrag::kForwardPressedLink, "pressed-link"},
            {HistoryDrag::kForwardPressed, "pressed"}};
        for (const auto &marker : markers) {
            if (!data->hasFormat(QLatin1String(marker.first))) continue;
            // A marker has to hold exactly "1". Any other content gives a string that no expected
            // value matches, so the test fails with a clear reason.
            if (data->data(QLatin1String(marker.first)) != QByteArray("1")) return "bad marker";
            parts << QLatin1String(marker.second);
        }
        for (const QUrl &url : data->urls()) parts << "url=" + url.toString();
        return parts.join(QLatin1Char(' '));
    }

    // Held by pointer so that the environment is created and destroyed in the two test case
    // functions and not together with the test object.
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
};

// Creates the application object before the test object runs, which the widgets, the clipboard and
// the sent events need.
QTEST_MAIN(HistoryMenuTest)

#include "tst_historymenu.moc"
