// The attention tree's message bubbles: sent status and receipt from the stored message, the
// adapter's choice of node and reply type, the bubble base's hit rectangles and clicks, the
// context menu's steps (each entry makes the message the context item, then raises its relay
// of the main content), and the text bubble's layout, selection and copy entries.

#include "HistoryWorld.h"
#include "InfoClearance.h"

#include "app/AppResources.h"
#include "app/ItemRegistry.h"
#include "history/HistoryListContent.h"
#include "history/HistoryTexts.h"
#include "history/historyUI/HistoryItemAdapter.h"
#include "history/historyUI/items/HistoryItemGroupCardBase.h"
#include "history/historyUI/items/HistoryItemText.h"
#include "history/historyUI/items/HistoryItemTip.h"
#include "history/historyUI/items/HistoryItemVote.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"
#include "session/sync/UserSettings.h"
#include "support/RecordingPaintDevice.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeHistoryListContent.h"
#include "support/fakes/FakeLinkTargets.h"
#include "support/fakes/FakeSessionServices.h"
#include "ui/style/style_auto.h"
#include "ui/text/textlinks.h"
#include "ui/widgets/mediaservices.h"
#include "ui/widgets/popupmenu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace HistoryWorld;
using HB = HistoryItemBase;

namespace {

// The chat that group messages here belong to. Tests needing owner, voice, mute or destroy rules
// register a group under this id; the others leave it unregistered, which is the unknown chat of
// the menus test.
const QString kGroup = QStringLiteral("u1_2");

// A text bubble built through the adapter, laid out and painted once in a row of `width`
// at the origin, so that its hit rectangles exist.
struct Painted {
    std::unique_ptr<HistoryItemText> item;
    QRect row;
};

// Turns a menu into the texts of its entries, in order. A null menu gives an empty list, so a test
// expecting no entries passes whether the bubble returned no menu or an empty one.
QStringList entries(PopupMenu *menu) {
    QStringList out;
    if (!menu) return out;
    for (QAction *a : menu->actions()) out << a->text();
    return out;
}

// The relay that the menu entry raises through the content fake.
class RelaySource : public QObject {
    Q_OBJECT
signals:
    // The signature matters as text: entryRaisesRelay expects the content fake to log "relay
    // replyMessage(bool)", so changing a name or parameter here changes what the relay is matched
    // by.
    void mentionContextPeer(bool);
    void replyMessage(bool);
};

} // namespace

// QtTest runs the private slots by name. initTestCase and cleanupTestCase frame the whole run,
// while init and cleanup frame each data row, so messages, peers and settings start afresh per
// row. A slot ending in _data runs before the init of its first row and must not use the world or
// the services, which do not exist at that moment. The private helpers at the end build the
// messages and do the painting that most tests begin with.
class AttentionBubblesTest : public QObject {
    Q_OBJECT

private slots:
    // Goes up in the reverse of the order in cleanupTestCase: the widget environment first, then
    // the media, then the history. The bubbles painted by the tests come only after all three.
    void initTestCase() {
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        _media = std::make_unique<App::BuiltInMedia>();
        _media->initMedia();
        historyInit();
    }
    void cleanupTestCase() {
        // The media is shut down while its object and the widget environment still exist; the
        // environment goes last because it was there before everything else.
        _media->deinitMedia(true);
        _media.reset();
        _env.reset();
    }

    // Makes u1 the logged-in user and knows u1, u2 and u3 as peers. Any other id, such as the u99
    // of adapterNodes, is a sender nobody has heard of.
    void init() {
        _world = std::make_unique<World>();
        _services = std::make_unique<TestSupport::FakeSessionServices>(QStringLiteral("u1"));
        _useServices = std::make_unique<TestSupport::ScopedSessionServices>(_services.get());
        Xmpp::setSelf(QStringLiteral("u1"));
        _world->addUser(QStringLiteral("u1"));
        _world->addUser(QStringLiteral("u2"));
        _world->addUser(QStringLiteral("u3"));
        // Set again for each row because a failed QVERIFY leaves its test at once:
        // receiptsLabelSetting would then skip its own restoring line and hide the label from all
        // later tests.
        Xmpp::userSettings(Xmpp::userSettingsName()).showReceiptsLabel = true;
    }
    void cleanup() {
        Xmpp::setSelf(QString());
        // The scope was given a raw pointer to the fake services, so it has to end before they are
        // deleted.
        _useServices.reset();
        _services.reset();
        _world.reset();
    }

    // Rows run through the decision in order of precedence: direction first, then the state of
    // sending, then the kind of chat, and the read state last. Status numbers are those of the
    // adapter's enum: 0 is no status, 1 and 2 are failed and sending, 3 to 6 belong to single
    // chats and 7 to 11 to groups.
    void sentStatusAndReceipt_data() {
        QTest::addColumn<int>("dir");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("chat");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("burn");
        QTest::addColumn<QString>("with");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("receipt");
        const int S = Xmpp::Message::Send, R = Xmpp::Message::Recv;
        const int ok = Xmpp::Message::Success, G = Xmpp::Message::GroupChat,
                  one = Xmpp::Message::SingleChat, T = Xmpp::Message::Text, F = Xmpp::Message::File;
        // The read state says all read, yet the status is 0 and the receipt is empty: only
        // messages this user sent get either.
        QTest::newRow("incoming") << R << ok << G << int(Xmpp::Message::groupAllRead) << T << 0
                                  << kGroup << 0 << QString();
        QTest::newRow("failed") << S << int(Xmpp::Message::Error) << G << 0 << T << 0 << kGroup << 1
                                << QString();
        // All read is set here as well, but an unfinished sending wins and gives 2 instead of 11.
        QTest::newRow("sending") << S << int(Xmpp::Message::Inprogress) << G
                                 << int(Xmpp::Message::groupAllRead) << T << 0 << kGroup << 2
                                 << QString();
        QTest::newRow("hidden") << S << int(Xmpp::Message::Hide) << G << 0 << T << 0 << kGroup << 0
                                << QString();
        QTest::newRow("group someone read")
            << S << ok << G << int(Xmpp::Message::groupSomeoneRead) << T << 0 << kGroup << 9
            << QStringLiteral("Someone read");
        QTest::newRow("group someone burnt")
            << S << ok << G << int(Xmpp::Message::groupSomeoneBurnt) << T << 0 << kGroup << 10
            << QStringLiteral("Someone burnt");
        QTest::newRow("group all read") << S << ok << G << int(Xmpp::Message::groupAllRead) << T
                                        << 0 << kGroup << 11 << QStringLiteral("All read");
        // The read state is the same as in the next row; only the burn type differs. It turns 7
        // and "Sent" into 8 and "No one burnt".
        QTest::newRow("group burn") << S << ok << G << int(Xmpp::Message::groupUnread) << T << 1
                                    << kGroup << 8 << QStringLiteral("No one burnt");
        QTest::newRow("group sent") << S << ok << G << int(Xmpp::Message::groupUnread) << T << 0
                                    << kGroup << 7 << QStringLiteral("Sent");
        // The chat partner is the logged-in user, so the peerRead state, which gives 5 for u2
        // further down, gives 0 and no text here.
        QTest::newRow("own chat") << S << ok << one << int(Xmpp::Message::peerRead) << T << 0
                                  << QStringLiteral("u1") << 0 << QString();
        QTest::newRow("received") << S << ok << one << int(Xmpp::Message::peerReceived) << T << 0
                                  << QStringLiteral("u2") << 4 << QStringLiteral("Received");
        // Same read state as the next row, but the file type changes the wording and moves the
        // status from 5 to 6.
        QTest::newRow("file read") << S << ok << one << int(Xmpp::Message::peerRead) << F << 0
                                   << QStringLiteral("u2") << 6 << QStringLiteral("File Received");
        QTest::newRow("read") << S << ok << one << int(Xmpp::Message::peerRead) << T << 0
                              << QStringLiteral("u2") << 5 << QStringLiteral("Read");
        QTest::newRow("single sent") << S << ok << one << int(Xmpp::Message::Sent) << T << 0
                                     << QStringLiteral("u2") << 3 << QStringLiteral("Sent");
    }
    void sentStatusAndReceipt() {
        QFETCH(int, dir);
        QFETCH(int, state);
        QFETCH(int, chat);
        QFETCH(int, read);
        QFETCH(int, type);
        QFETCH(int, burn);
        QFETCH(QString, with);
        QFETCH(int, status);
        QFETCH(QString, receipt);
        // A free-standing message is enough here, as both adapter functions take the message
        // itself and no bubble is built. The partner u1 of one row is compared with the self id
        // set by init.
        Xmpp::Message m(QStringLiteral("m"));
        m.setWith(with);
        m.setDir(Xmpp::Message::MessageDir(dir));
        m.setState(Xmpp::Message::MessageStatus(state));
        m.setChatType(Xmpp::Message::ChatType(chat));
        m.setReadState(Xmpp::Message::ReadStatus(read));
        m.setType(Xmpp::Message::ChatMessageType(type));
        m.setBurnType(Xmpp::Message::MessageBurnType(burn));
        QCOMPARE(int(HistoryItemAdapter::sentStatus(&m)), status);
        QCOMPARE(HistoryItemAdapter::receipt(&m), receipt);
    }

    // Maps the type of the quoted message to the item type of the reply block. An empty line means
    // that no block is expected: the test turns it into both reply rectangles staying invalid.
    // Polls and reviews keep their own types, 10 and 11, and still show no block, while articles
    // and shares fall back to text, type 4.
    void replyTypes_data() {
        QTest::addColumn<int>("quoted");
        QTest::addColumn<int>("itemType");
        QTest::addColumn<QString>("line");
        QTest::newRow("text") << int(Xmpp::Message::Text) << 4 << QStringLiteral("quoted words");
        QTest::newRow("image") << int(Xmpp::Message::Image) << 5
                               << QStringLiteral("Image Message Received");
        QTest::newRow("audio") << int(Xmpp::Message::Audio) << 6
                               << QStringLiteral("Audio Message Received");
        QTest::newRow("video") << int(Xmpp::Message::Video) << 7
                               << QStringLiteral("Video Message Received");
        QTest::newRow("file") << int(Xmpp::Message::File) << 8
                              << QStringLiteral("File Message Received");
        QTest::newRow("card") << int(Xmpp::Message::Card) << 9
                              << QStringLiteral("Card Message Received");
        QTest::newRow("poll: no block") << int(Xmpp::Message::GroupVote) << 10 << QString();
        QTest::newRow("review: no block") << int(Xmpp::Message::GroupReview) << 11 << QString();
        QTest::newRow("article as text")
            << int(Xmpp::Message::ChannelArticle) << 4 << QStringLiteral("quoted words");
        QTest::newRow("share as text")
            << int(Xmpp::Message::Share) << 4 << QStringLiteral("quoted words");
    }
    void replyTypes() {
        QFETCH(int, quoted);
        QFETCH(int, itemType);
        QFETCH(QString, line);
        Xmpp::Message *m = groupMessage(QStringLiteral("r1"), QStringLiteral("u2"));
        m->setReplyInfo(QStringLiteral("quoted words"), Xmpp::Message::ChatMessageType(quoted),
                        QStringLiteral("u3@example.com/desktop"), QStringLiteral("q1"), QString());
        // The reply info alone is set apart from this flag; both are given here so that the node
        // reports replyFlag.
        m->setReplyState(true);
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *item = qobject_cast<HistoryItemText *>(node.get());
        QVERIFY(item);
        QVERIFY(item->replyFlag());
        QCOMPARE(item->replySender(), QStringLiteral("u3"));
        QCOMPARE(int(item->replyType()), itemType);
        // The reply rectangles are checked only after this painting, since they are recorded while
        // the bubble is drawn. At 600 wide the type and sender are already fixed; the painting
        // decides only whether a block appears.
        const QRect row = paint(item, 600);
        Q_UNUSED(row);
        QCOMPARE(item->replyContentRect().isValid(), !line.isEmpty());
        QCOMPARE(item->replyNameRect().isValid(), !line.isEmpty());
    }

    // Three inputs give no node at all: a null message, one marked for burning, and one of unknown
    // type. Callers therefore have to expect null from messageToItem.
    void adapterNodes() {
        QCOMPARE(HistoryItemAdapter::messageToItem(nullptr), nullptr);
        Xmpp::Message *burn = groupMessage(QStringLiteral("b"), QStringLiteral("u2"));
        burn->setBurnType(Xmpp::Message::BurnShould);
        QCOMPARE(HistoryItemAdapter::messageToItem(burn), nullptr);
        Xmpp::Message *unknown = groupMessage(QStringLiteral("x"), QStringLiteral("u2"));
        unknown->setType(Xmpp::Message::Unknown);
        QCOMPARE(HistoryItemAdapter::messageToItem(unknown), nullptr);

        // A reply whose quoted sender is no peer: the bubble, without a reply block.
        Xmpp::Message *gone = groupMessage(QStringLiteral("g"), QStringLiteral("u2"));
        gone->setReplyInfo(QStringLiteral("lost"), Xmpp::Message::Text, QStringLiteral("u99"),
                           QStringLiteral("q"), QString());
        gone->setReplyState(true);
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(gone));
        auto *item = qobject_cast<HistoryItemText *>(node.get());
        QVERIFY(item);
        QCOMPARE(item->key(), QStringLiteral("g"));
        // The node comes back without a parent, so the caller owns it; that is why the tests can
        // hold it in a unique_ptr without a second delete by Qt.
        QCOMPARE(item->parent(), nullptr);
        QVERIFY(item->canForward());
        // An incoming message with the helper's groupUnread state counts as unread. The own
        // message at the end of this test has the same state and counts as read, so the direction
        // decides.
        QVERIFY(!item->isRead());
        // 1000 is the time that groupMessage gives to the messages it creates, and "hello" below
        // is its default content.
        QCOMPARE(item->timestamp(), 1000ULL);
        QCOMPARE(item->content(), QStringLiteral("hello"));
        paint(item, 600);
        QVERIFY(!item->replyNameRect().isValid());
        QVERIFY(item->nameRect().isValid());
        QVERIFY(item->avatarRect().isValid());

        Xmpp::Message *out = groupMessage(QStringLiteral("o"), QStringLiteral("u1"));
        out->setDir(Xmpp::Message::Send);
        std::unique_ptr<HistoryItemBase> own(HistoryItemAdapter::messageToItem(out));
        QVERIFY(static_cast<HistoryItemMessageBase *>(own.get())->isRead());
    }

    // Clicks on the base's rectangles reach the main content.
    void clicks() {
        TestSupport::CallLog log;
        // The fake writes each call it gets into the log as one line of text, so the tests compare
        // both which calls arrived and their order. The scope must not outlive the fake it was
        // given, which the order of these declarations ensures: locals go away in reverse.
        TestSupport::FakeMainContentTargets targets(&log);
        TestSupport::ScopedMainContentTargets useTargets(&targets);
        Xmpp::Message *read = groupMessage(QStringLiteral("s9"), QStringLiteral("u1"));
        read->setDir(Xmpp::Message::Send);
        // Some have read and some have not, the case in which asking the server for the details
        // makes sense. It yields both a label and an icon to click.
        read->setReadState(Xmpp::Message::groupSomeoneRead);
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(read));
        auto *item = static_cast<HistoryItemMessageBase *>(node.get());
        // Before the first painting there are no rectangles to hit, so a click must be refused
        // rather than matched against leftovers.
        QVERIFY(!item->mouseClick(QPoint(1, 1)));
        paint(item, 700);
        QVERIFY(item->receiptRect().isValid());
        QVERIFY(item->receiptIconRect().isValid());
        Qt::CursorShape shape = Qt::ArrowCursor;
        QVERIFY(item->mouseShape(item->receiptRect().center(), shape));
        QCOMPARE(shape, Qt::PointingHandCursor);
        // The label and the icon are two separate targets with the same effect: each click adds
        // one request for the group u1_2 and message s9, hence two equal lines in the log.
        QVERIFY(item->mouseClick(item->receiptRect().center()));
        QVERIFY(item->mouseClick(item->receiptIconRect().center()));
        QCOMPARE(log.calls(), (QStringList{QStringLiteral("content.fetchGroupMsgStatus u1_2 s9"),
                                           QStringLiteral("content.fetchGroupMsgStatus u1_2 s9")}));
        // Empties the log so that the next comparison sees only what follows; the check below for
        // no calls would fail on the two requests otherwise.
        log.clear();

        // All read: the label is there but asks nothing.
        read->setReadState(Xmpp::Message::groupAllRead);
        // Brings the changed read state into a node that already exists, which is how a bubble
        // follows its message without being built again. The next two calls leave out one side
        // each and must do nothing.
        HistoryItemAdapter::messageUpdateSentStatus(read, item);
        HistoryItemAdapter::messageUpdateSentStatus(nullptr, item);
        HistoryItemAdapter::messageUpdateSentStatus(read, nullptr);
        paint(item, 700);
        QCOMPARE(item->receipt(), QStringLiteral("All read"));
        QVERIFY(!item->receiptIconRect().isValid());
        shape = Qt::ArrowCursor;
        // The point still belongs to the bubble, so mouseShape answers true but leaves the arrow
        // as it was. The click below is likewise taken, yet no request reaches the log: a return
        // of true means the point was handled, not that something happened.
        QVERIFY(item->mouseShape(item->receiptRect().center(), shape));
        QCOMPARE(shape, Qt::ArrowCursor);
        QVERIFY(item->mouseClick(item->receiptRect().center()));
        QVERIFY(log.calls().isEmpty());

        Xmpp::Message *failed = groupMessage(QStringLiteral("f1"), QStringLiteral("u1"));
        failed->setDir(Xmpp::Message::Send);
        // The failed state puts a mark beside the bubble, with a rectangle of its own. Clicking it
        // asks for a resend with a box, naming the chat and the message.
        failed->setState(Xmpp::Message::Error);
        std::unique_ptr<HistoryItemBase> fnode(HistoryItemAdapter::messageToItem(failed));
        auto *fitem = static_cast<HistoryItemMessageBase *>(fnode.get());
        paint(fitem, 700);
        QVERIFY(fitem->failedRect().isValid());
        QVERIFY(fitem->mouseClick(fitem->failedRect().center()));
        QCOMPARE(log.calls(),
                 QStringList{QStringLiteral("content.resendFailedMsgWithBox u1_2 f1")});
        log.clear();

        Xmpp::Message *in = groupMessage(QStringLiteral("i1"), QStringLiteral("u2"));
        std::unique_ptr<HistoryItemBase> inode(HistoryItemAdapter::messageToItem(in));
        auto *iitem = static_cast<HistoryItemMessageBase *>(inode.get());
        paint(iitem, 700);
        // Avatar and name lead to the same profile. The log was cleared above, so exactly two
        // lines for u2 are expected, one per click.
        QVERIFY(iitem->mouseClick(iitem->avatarRect().center()));
        QVERIFY(iitem->mouseClick(iitem->nameRect().center()));
        QCOMPARE(log.calls(), (QStringList{QStringLiteral("content.showPeerProfileSignal u2"),
                                           QStringLiteral("content.showPeerProfileSignal u2")}));
    }

    // With the setting off no label is drawn and the rectangle stays empty.
    void receiptsLabelSetting() {
        // Switched off before the painting because the effect is looked for in the painted
        // rectangles.
        Xmpp::userSettings(Xmpp::userSettingsName()).showReceiptsLabel = false;
        Xmpp::Message *m = groupMessage(QStringLiteral("s"), QStringLiteral("u1"));
        m->setDir(Xmpp::Message::Send);
        m->setReadState(Xmpp::Message::groupSomeoneRead);
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *item = static_cast<HistoryItemMessageBase *>(node.get());
        paint(item, 700);
        QVERIFY(!item->receiptRect().isValid());
        // The setting governs the label alone: the icon is still painted and keeps its rectangle,
        // so the read details stay within reach.
        QVERIFY(item->receiptIconRect().isValid());
        Xmpp::userSettings(Xmpp::userSettingsName()).showReceiptsLabel = true;
    }

    // The setup column is a list of words that the test looks for: in or out for the direction,
    // owner for u1 owning the group, voice, muted and nodestroy for the group's flags, attention
    // and read9 to read11 for the message. The where column picks the point of the right click.
    // Lists are compared whole, so the order of the entries counts as well.
    void menus_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QStringList>("expected");
        const QString store = QStringLiteral("Store Message"), reply = QStringLiteral("Reply"),
                      copy = QStringLiteral("Copy Text"), fwd = QStringLiteral("Forward Message"),
                      del = QStringLiteral("Delete Message"),
                      destroy = QStringLiteral("Remote Destroy Message"),
                      add = QStringLiteral("Add to Attention"),
                      remove = QStringLiteral("Remove from Attention");
        QTest::newRow("avatar: mention only") << "in"
                                              << "avatar" << QStringList{QStringLiteral("Mention")};
        // The avatar's menu holds just the mention, so once a voice-only group rules that out
        // nothing remains.
        QTest::newRow("avatar in a voice-only group: none") << "in voice"
                                                            << "avatar" << QStringList{};
        // Reply is offered for incoming messages and is missing from the own ones below. An
        // ordinary member gets no attention entry for other people's messages; the owner in the
        // next row does.
        QTest::newRow("incoming, member") << "in"
                                          << "text" << QStringList{store, reply, copy, fwd, del};
        QTest::newRow("incoming, owner")
            << "in owner"
            << "text" << QStringList{store, reply, copy, fwd, del, add};
        QTest::newRow("own, destroy allowed")
            << "out"
            << "text" << QStringList{store, copy, fwd, del, destroy, add};
        // Destroying remotely needs the group's permission or ownership. With the permission off,
        // the member loses the entry here, while the owner in the next row keeps it.
        QTest::newRow("own, no remote destroy, member")
            << "out nodestroy"
            << "text" << QStringList{store, copy, fwd, del, add};
        QTest::newRow("own, no remote destroy, owner")
            << "out nodestroy owner"
            << "text" << QStringList{store, copy, fwd, del, destroy, add};
        // The message already has attention, so only removal could be offered, and a muted group
        // withholds it from a member. The row after it differs only in the missing mute and shows
        // the entry.
        QTest::newRow("own attention in a muted group, member")
            << "out attention muted"
            << "text" << QStringList{store, copy, fwd, del, destroy};
        QTest::newRow("own attention, unmuted")
            << "out attention"
            << "text" << QStringList{store, copy, fwd, del, destroy, remove};
        // The read state decides the last entry: some read or some burnt each add their own
        // wording, and all read adds nothing, as nobody is left to list.
        QTest::newRow("someone read: last entry")
            << "out read9"
            << "text"
            << QStringList{
                   store, copy, fwd, del, destroy, add, QStringLiteral("View unread members")};
        QTest::newRow("someone burnt")
            << "out read10"
            << "text"
            << QStringList{
                   store, copy, fwd, del, destroy, add, QStringLiteral("View unburnt members")};
        QTest::newRow("all read: no read state")
            << "out read11"
            << "text" << QStringList{store, copy, fwd, del, destroy, add};
        QTest::newRow("outside the bubble") << "in"
                                            << "outside" << QStringList{};
        // No group is registered for this row. Reply, forwarding and attention all drop out,
        // leaving only what can be done with the message itself.
        QTest::newRow("unknown chat") << "in unknown"
                                      << "text" << QStringList{store, copy, del};
    }
    void menus() {
        QFETCH(QString, setup);
        QFETCH(QString, where);
        QFETCH(QStringList, expected);
        const bool out = setup.startsWith(QLatin1String("out"));
        if (!setup.contains(QLatin1String("unknown"))) {
            // Starts from the opposite for nodestroy: remote destroying is allowed unless the word
            // is present. Without the owner word the group belongs to u3, so u1 is an ordinary
            // member.
            Xmpp::Group group(kGroup);
            group.setOwner(setup.contains(QLatin1String("owner")) ? QStringLiteral("u1")
                                                                  : QStringLiteral("u3"));
            group.setVoiceState(setup.contains(QLatin1String("voice")));
            group.setForbiddenState(setup.contains(QLatin1String("muted")));
            group.setRemoteDestoryState(!setup.contains(QLatin1String("nodestroy")));
            Xmpp::peerData()->addGroup(&group, false);
        }
        Xmpp::Message *m =
            groupMessage(QStringLiteral("m1"), out ? QStringLiteral("u1") : QStringLiteral("u2"));
        // The sender u1 alone does not make the message an outgoing one; the direction has to be
        // set as well.
        if (out) m->setDir(Xmpp::Message::Send);
        m->setAttention(setup.contains(QLatin1String("attention")));
        // None of the three words is part of another, so at most one of these lines applies to a
        // row.
        if (setup.contains(QLatin1String("read9")))
            m->setReadState(Xmpp::Message::groupSomeoneRead);
        if (setup.contains(QLatin1String("read10")))
            m->setReadState(Xmpp::Message::groupSomeoneBurnt);
        if (setup.contains(QLatin1String("read11"))) m->setReadState(Xmpp::Message::groupAllRead);
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *item = static_cast<HistoryItemText *>(node.get());
        // The menu is chosen by comparing the click point with the rectangles, so the bubble must
        // be painted before a point is taken from any of them.
        const QRect row = paint(item, 700);
        HB::ShowContextOption option;
        if (where == QLatin1String("avatar")) {
            option.pos = item->avatarRect().center();
            if (!item->avatarRect().isValid()) QFAIL("no avatar painted");
        } else if (where == QLatin1String("text")) {
            option.pos = item->textRect().center();
        } else {
            // A point beside the bubble at its middle height, so that only the horizontal position
            // misses. Incoming bubbles stand at the left and are missed near the right edge; own
            // ones stand at the right and are missed near the left edge.
            option.pos =
                QPoint(out ? row.left() + 2 : row.right() - 2, item->bubbleRect().center().y());
        }
        std::unique_ptr<PopupMenu> menu(item->contextPopMenu(option));
        QCOMPARE(entries(menu.get()), expected);
        // Objects released with deleteLater normally wait for the event loop, to which a test
        // function does not return. This call delivers their deletion now, before cleanup takes
        // the world and the services away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Forward and delete texts by kind, and the own chat's category entry, through a test
    // bubble of each kind.
    void entryTextsByKind_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("forward");
        QTest::addColumn<QString>("remove");
        QTest::newRow("image") << 5 << "Forward Image"
                               << "Delete Image";
        QTest::newRow("audio") << 6 << "Forward Audio"
                               << "Delete Audio";
        QTest::newRow("file") << 8 << "Forward File"
                              << "Delete File";
        QTest::newRow("card") << 9 << "Forward Message"
                              << "Delete Message";
    }
    void entryTextsByKind() {
        QFETCH(int, type);
        QFETCH(QString, forward);
        QFETCH(QString, remove);
        Xmpp::Group group(kGroup);
        group.setOwner(QStringLiteral("u3"));
        Xmpp::peerData()->addGroup(&group, false);
        // Braces are needed here: with round brackets the line would be read as the declaration of
        // a function taking a parameter named type.
        KindBubble item{HB::HistoryItemType(type)};
        item.setWith(kGroup);
        item.setSender(QStringLiteral("u2"));
        // Forwarding is a property of the node, normally set by the adapter. This bubble is built
        // by hand, so the test has to allow it before a forward entry can appear.
        item.setCanForward(true);
        item.heightByWidth(700);
        QImage image(700, 300, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        HB::PaintOption paintOption;
        // A width of -1 asks for the height of the last layout, here the 100 that KindBubble sets,
        // which fits into the image's 300. The picture itself is never looked at; painting serves
        // to record the bubble's rectangle.
        paintOption.rect = QRect(0, 0, 700, item.heightByWidth(-1));
        item.paint(&p, paintOption);
        p.end();
        HB::ShowContextOption option;
        option.pos = item.bubbleRect().center();
        std::unique_ptr<PopupMenu> menu(item.menu(option));
        const QStringList got = entries(menu.get());
        QVERIFY2(got.contains(forward), qPrintable(got.join(", ")));
        QVERIFY(got.contains(remove));

        // The own chat moves to a category instead of storing.
        item.setWith(QStringLiteral("u1"));
        std::unique_ptr<PopupMenu> own(item.menu(option));
        // value(0) gives an empty text if the list is empty, so a missing menu shows as a failed
        // comparison and not as a crash.
        QCOMPARE(entries(own.get()).value(0), QStringLiteral("Move To Category"));
    }

    // An entry makes its message the context item, then raises its relay.
    void entryRaisesRelay() {
        TestSupport::CallLog log;
        TestSupport::FakeHistoryListContent content(&log);
        RelaySource source;
        // The content fake passes relays on to this object, so a real signal is emitted and can be
        // observed.
        content.relays = &source;
        TestSupport::ScopedHistoryListContent useContent(&content);
        QSignalSpy replies(&source, &RelaySource::replyMessage);
        QString contextSeen;
        // Reads the context item at the moment of the signal. Reading it after the trigger would
        // also pass if the item were set too late, when receivers had already acted on the wrong
        // message. The connection ends with the local source object, so the captured reference
        // does not outlive this function.
        connect(&source, &RelaySource::replyMessage, this,
                [&contextSeen] { contextSeen = App::contextItem(); });
        // Cleared first, so that "ctx" can only have come from the entry triggered below.
        App::setContextItem(QString());
        Xmpp::Group group(kGroup);
        Xmpp::peerData()->addGroup(&group, false);
        Xmpp::Message *m = groupMessage(QStringLiteral("ctx"), QStringLiteral("u2"));
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *item = static_cast<HistoryItemText *>(node.get());
        paint(item, 700);
        HB::ShowContextOption option;
        option.pos = item->textRect().center();
        std::unique_ptr<PopupMenu> menu(item->contextPopMenu(option));
        QAction *reply = nullptr;
        // The entry is looked up by its text, as the menu holds others before and after it whose
        // positions depend on the group and the message.
        for (QAction *a : menu->actions()) {
            if (a->text() == QLatin1String("Reply")) reply = a;
        }
        QVERIFY(reply);
        reply->trigger();
        QCOMPARE(replies.count(), 1);
        QCOMPARE(contextSeen, QStringLiteral("ctx"));
        QCOMPARE(log.calls(), QStringList{QStringLiteral("relay replyMessage(bool)")});
        // SIGNAL makes a plain string, so the compiler cannot catch a wrong name. A signal the
        // object does not have must be reported as false instead of passing unnoticed.
        QVERIFY(!raiseContextRelayOn(&source, SIGNAL(notARelay(bool))));
        // The context item is global; it is emptied again so that later tests do not find this
        // message in it.
        App::setContextItem(QString());
    }

    void textLayout() {
        Xmpp::Message *m = groupMessage(QStringLiteral("t"), QStringLiteral("u2"));
        m->setContent(QStringLiteral("hi"));
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *item = static_cast<HistoryItemText *>(node.get());
        // No width means no layout, and the height is 0. The spy is created afterwards, so this
        // call plays no part in the counts below.
        QCOMPARE(item->heightByWidth(0), 0);
        QSignalSpy heights(item, &HistoryItemBase::heightChanged);
        // Narrower than the widest bubble: the whole room.
        const int narrow = st::msgMaxWidth / 2 + st::msgMargin.left() + st::msgMargin.right() +
                           st::msgPhotoSize + st::msgPhotoSkip;
        const int h = item->heightByWidth(narrow);
        QCOMPARE(heights.count(), 1);
        QCOMPARE(item->bubbleSize().width(), st::msgMaxWidth / 2);
        // Asking again for the same width, or for -1, gives the stored height and emits nothing:
        // the count stays at 1. Without this a list that reacts to heightChanged by asking for
        // heights would never settle.
        QCOMPARE(item->heightByWidth(narrow), h);
        QCOMPARE(item->heightByWidth(-1), h);
        QCOMPARE(heights.count(), 1);
        // Wide: shrinks to the text, not below the minimum.
        item->heightByWidth(2000);
        // "hi" needs far less than the minimum, so the minimum is the result. The cast gives both
        // sides the same type, which QCOMPARE requires.
        QCOMPARE(item->bubbleSize().width(), int(st::msgMinWidth));
    }

    // A long last line leaves the time and its marks no room: they go to a line of their own,
    // tall enough that none of them covers the text, whatever the length of the text.
    void infoKeepsClearOfTheText_data() {
        QTest::addColumn<bool>("out");
        QTest::addColumn<bool>("security");
        QTest::addColumn<bool>("attention");
        QTest::addColumn<int>("width");
        QTest::newRow("incoming, lock, wide") << false << true << false << 650;
        QTest::newRow("outgoing, lock, wide") << true << true << false << 650;
        QTest::newRow("incoming, lock, narrow") << false << true << false << 480;
        QTest::newRow("outgoing, lock, narrow") << true << true << false << 480;
        QTest::newRow("incoming, time only") << false << false << false << 560;
        QTest::newRow("outgoing, attention") << true << false << true << 560;
    }
    void infoKeepsClearOfTheText() {
        QFETCH(bool, out);
        QFETCH(bool, security);
        QFETCH(bool, attention);
        QFETCH(int, width);
        Xmpp::Group group(kGroup);
        Xmpp::peerData()->addGroup(&group, false);
        // A pixmap's cacheKey identifies its contents, so the recorded drawing of these marks can
        // be told from that of other images. The sprite sheet is listed because marks may be cut
        // out of it.
        const QVector<qint64> marks{App::securityIcon()->cacheKey(),
                                    App::attentionMsgIcon()->cacheKey(),
                                    Ui::spriteSheet().cacheKey()};
        const QStringList texts = InfoClearance::growingTexts();
        // Each text gets a message and a node of its own, c0, c1 and so on. Growing texts move the
        // end of the last line step by step across the row, so the lengths at which the time just
        // fits or just fails to fit are met.
        for (int i = 0; i < texts.size(); ++i) {
            Xmpp::Message *m = groupMessage(QStringLiteral("c%1").arg(i),
                                            out ? QStringLiteral("u1") : QStringLiteral("u2"));
            if (out) m->setDir(Xmpp::Message::Send);
            m->setSecurity(security);
            m->setAttention(attention);
            m->setContent(texts[i]);
            std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
            auto *item = static_cast<HistoryItemText *>(node.get());
            item->heightByWidth(width);
            // Created only after the layout, since the device has to be as tall as the finished
            // bubble.
            RecordingPaintDevice device(QSize(width, item->heightByWidth(-1)));
            {
                // The painter lives in a block of its own so that painting has ended before the
                // recorded engine is examined.
                QPainter p(&device);
                HB::PaintOption option;
                option.rect = QRect(0, 0, width, device.height());
                item->paint(&p, option);
            }
            const QString overlap = InfoClearance::overlap(device.engine, item->textRect(), marks);
            // The failure names the text as well as the overlap, since all texts share one data
            // row and the row's name would not say which length went wrong.
            QVERIFY2(overlap.isEmpty(), qPrintable(texts[i] + QStringLiteral(": ") + overlap));
        }
    }

    // The curve rises from 0 to 1 during the fade-in and falls back during the fade-out. With
    // durations of 200 and 1000, for example, the rows would ask at 100, 200, 700 and 1201. Once
    // both are over the factor is -1, a value outside the range from 0 to 1 that tells the caller
    // to stop.
    void highlightFactor_data() {
        QTest::addColumn<int>("t");
        QTest::addColumn<double>("factor");
        const int in = st::activeFadeInDuration, out = st::activeFadeOutDuration;
        QTest::newRow("half the fade-in") << in / 2 << 0.5;
        QTest::newRow("end of the fade-in") << in << 1.0;
        QTest::newRow("half the fade-out") << in + out / 2 << 0.5;
        QTest::newRow("over") << in + out + 1 << -1.0;
    }
    void highlightFactor() {
        QFETCH(int, t);
        QFETCH(double, factor);
        // Compared with a tolerance, because halving an odd duration as an integer drops a
        // fraction and the result then lies slightly beside 0.5.
        QVERIFY(qAbs(HistoryItemMessageBase::highlightFactor(quint64(t)) - factor) < 0.01);
    }

    // Selecting over a link: "Copy Selected Text" wins over "Copy Link" (the open entry stays),
    // and it copies exactly the selected characters.
    void selectionAndLinks() {
        Xmpp::Group group(kGroup);
        Xmpp::peerData()->addGroup(&group, false);
        Xmpp::Message *m = groupMessage(QStringLiteral("l"), QStringLiteral("u2"));
        m->setContent(QStringLiteral("see https://example.com/x now"));
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *item = static_cast<HistoryItemText *>(node.get());
        paint(item, 700);
        // Find a point over the link.
        QPoint onLink;
        for (int x = item->textRect().left(); x < item->textRect().right() && onLink.isNull();
             ++x) {
            Qt::CursorShape shape = Qt::ArrowCursor;
            const QPoint p(x, item->textRect().top() + 5);
            if (item->mouseShape(p, shape) && shape == Qt::PointingHandCursor) onLink = p;
        }
        QVERIFY(!onLink.isNull());
        HB::ShowContextOption option;
        option.pos = onLink;
        std::unique_ptr<PopupMenu> linkMenu(item->contextPopMenu(option));
        QStringList got = entries(linkMenu.get());
        QVERIFY2(got.contains(QStringLiteral("Open Link")), qPrintable(got.join(", ")));
        QVERIFY(got.contains(QStringLiteral("Copy Link")));

        item->setUpseletedIndex(0, 12);
        std::unique_ptr<PopupMenu> selMenu(item->contextPopMenu(option));
        got = entries(selMenu.get());
        QVERIFY(got.contains(QStringLiteral("Open Link")));
        QVERIFY(got.contains(QStringLiteral("Copy Selected Text")));
        QVERIFY(!got.contains(QStringLiteral("Copy Link")));
        QCOMPARE(item->selectedText(), QStringLiteral("see https://"));
        for (QAction *a : selMenu->actions()) {
            // Triggering the entry itself and then reading the clipboard checks the whole way from
            // the menu to the copied text, not just selectedText.
            if (a->text() == QLatin1String("Copy Selected Text")) a->trigger();
        }
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("see https://"));
        // The link under the mouse is global state; it is cleared so that it does not point to
        // this message's link after the test.
        setTextlnkOver(TextLinkPtr());
    }

    // Poll and review cards: ids read as 64-bit, the poll's default options and its option
    // lines by subject lines, bad contents giving the defaults.
    void groupCards_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("option1");
        QTest::addColumn<QString>("option2");
        QTest::newRow("poll, no options")
            << int(Xmpp::Message::GroupVote) << R"({"vote_id": 7, "vote_subject": "Lunch?"})"
            << qint64(7) << "Option 1"
            << "Option 2";
        QTest::newRow("poll, one option")
            << int(Xmpp::Message::GroupVote)
            << R"({"vote_id": 8, "vote_subject": "Lunch?", "vote_option1": "Pizza"})" << qint64(8)
            << "Pizza"
            << "Option 2";
        // 4294967301 is 2^32 + 5. Read as a 32-bit number it would become 5 and the click would
        // open a different poll.
        QTest::newRow("poll id above 2^31")
            << int(Xmpp::Message::GroupVote) << R"({"vote_id": 4294967301, "vote_subject": "x"})"
            << qint64(4294967301LL) << "Option 1"
            << "Option 2";
        QTest::newRow("fractional id")
            << int(Xmpp::Message::GroupVote) << R"({"vote_id": 1.5, "vote_subject": "x"})"
            << qint64(0) << "Option 1"
            << "Option 2";
        QTest::newRow("poll, not JSON")
            << int(Xmpp::Message::GroupVote) << "not json" << qint64(0) << "Option 1"
            << "Option 2";
        QTest::newRow("poll, wrong types")
            << int(Xmpp::Message::GroupVote)
            << R"({"vote_id": "12", "vote_subject": 5, "vote_option1": []})" << qint64(0)
            << "Option 1"
            << "Option 2";
        // 3000000000 exceeds the largest signed 32-bit value, 2147483647, and would turn into
        // -1294967296 if cut. Both option columns are empty because the test reads them only for
        // polls.
        QTest::newRow("review above 2^31")
            << int(Xmpp::Message::GroupReview)
            << R"({"review_id": 3000000000, "review_subject": "Q3"})" << qint64(3000000000LL) << ""
            << "";
        QTest::newRow("review, not JSON")
            << int(Xmpp::Message::GroupReview) << "[1,2" << qint64(0) << ""
            << "";
    }
    void groupCards() {
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(qint64, id);
        QFETCH(QString, option1);
        QFETCH(QString, option2);
        TestSupport::CallLog log;
        TestSupport::FakeMainContentTargets targets(&log);
        TestSupport::ScopedMainContentTargets useTargets(&targets);
        Xmpp::Message *m = groupMessage(QStringLiteral("card"), QStringLiteral("u2"));
        // Replaces the text type and the content "hello" that groupMessage filled in. This has to
        // happen before the adapter is called, which picks the class of the node by the type.
        m->setType(Xmpp::Message::ChatMessageType(type));
        m->setContent(content);
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *card = qobject_cast<HistoryItemGroupCardBase *>(node.get());
        QVERIFY(card);
        QCOMPARE(card->cardId(), id);
        QVERIFY(!card->canForward());
        // The cast succeeds only for polls, so a review takes the other branch, with its own item
        // type and its own margins.
        if (auto *vote = qobject_cast<HistoryItemVote *>(card)) {
            QCOMPARE(int(vote->itemType()), 10);
            QCOMPARE(vote->option1(), option1);
            QCOMPARE(vote->option2(), option2);
            // The poll row is taller than its bubble by its own margins.
            const int h = vote->heightByWidth(600);
            QCOMPARE(h, int(st::voteMsgMarginTop) + vote->bubbleSize().height() +
                            int(st::voteMsgMarginBottom));
        } else {
            QCOMPARE(int(card->itemType()), 11);
            // Laid out first: the bubble's size is the layout's (the two sides of a comparison
            // are evaluated in an order the compiler chooses).
            const int h = card->heightByWidth(600);
            QCOMPARE(h, st::msgMargin.top() + card->bubbleSize().height() + st::msgMargin.bottom());
        }
        // The layout above has set sizes but no clickable area; that appears with the painting on
        // the next line.
        QVERIFY(!card->mouseClick(QPoint(5, 5)));
        paint(card, 600);
        QVERIFY(card->clickRect().isValid());
        QVERIFY(card->mouseClick(card->clickRect().center()));
        // The id is expected as parsed, which includes 0 for unreadable contents: such a card can
        // still be clicked and then reports 0.
        const QString expected = type == int(Xmpp::Message::GroupVote)
                                     ? QStringLiteral("content.showGroupVote u1_2 %1").arg(id)
                                     : QStringLiteral("content.showGroupReview u1_2 %1").arg(id);
        QCOMPARE(log.calls(), QStringList{expected});
        // The menu of a card offers neither forwarding nor attention entries.
        HB::ShowContextOption option;
        option.pos = card->clickRect().center();
        std::unique_ptr<PopupMenu> menu(card->contextPopMenu(option));
        const QStringList got = entries(menu.get());
        QVERIFY(!got.contains(QStringLiteral("Forward Message")));
        QVERIFY(!got.contains(QStringLiteral("Add to Attention")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Poll option lines follow the subject's lines: two under one line, none under three.
    void pollOptionLines() {
        Xmpp::Message *short1 = groupMessage(QStringLiteral("p1"), QStringLiteral("u2"));
        short1->setType(Xmpp::Message::GroupVote);
        short1->setContent(QStringLiteral(R"({"vote_id": 1, "vote_subject": "One line"})"));
        std::unique_ptr<HistoryItemBase> a(HistoryItemAdapter::messageToItem(short1));
        QCOMPARE(static_cast<HistoryItemVote *>(a.get())->subjectLines(), 1);
        Xmpp::Message *long3 = groupMessage(QStringLiteral("p3"), QStringLiteral("u2"));
        long3->setType(Xmpp::Message::GroupVote);
        // Character 7 of the 250 becomes a space, so the subject is 7 letters, a space and 242
        // letters without a break. It overflows three lines and checks that such a long word is
        // split as well.
        long3->setContent(QStringLiteral(R"({"vote_id": 1, "vote_subject": "%1"})")
                              .arg(QString(250, QLatin1Char('w')).replace(7, 1, QLatin1Char(' '))));
        std::unique_ptr<HistoryItemBase> b(HistoryItemAdapter::messageToItem(long3));
        auto *vote = static_cast<HistoryItemVote *>(b.get());
        QCOMPARE(vote->subjectLines(), 3);
        QVERIFY(vote->subjectText().endsWith(QStringLiteral("...")));
        // Allows 100 characters of the subject and the three dots. The limit is an upper bound,
        // since the font may make the third line end earlier.
        QVERIFY(vote->subjectText().size() <= 103);
    }

private:
    // A bubble of any kind for the menu's texts: a fixed box.
    class KindBubble : public HistoryItemMessageBase {
    public:
        explicit KindBubble(HistoryItemType type)
            : HistoryItemMessageBase(QStringLiteral("k"), nullptr), _type(type) {}
        HistoryItemType itemType() const override { return _type; }
        // Draws only the base's frame. That is enough to record the bubble's rectangle, from which
        // the test takes its click point.
        void paint(QPainter *p, const PaintOption &option) override {
            QRect rect;
            paintBubbleFrame(p, option, &rect);
            finishBubbleFrame(p, option);
        }
        // Opens the base's menu building to the test, which calls it directly for the given type
        // and does not go through contextPopMenu.
        PopupMenu *menu(ShowContextOption &option) { return contextMenuFor(option); }

    protected:
        void updateBubbleWidth() override { _bubbleSize.setWidth(300); }
        void updateBubbleHeight() override { _bubbleSize.setHeight(80); }
        // Sets the bubble's size first and the row's height after it. The row of 100 leaves 20
        // beyond the bubble's 80.
        void updateHeight() override {
            updateBubbleWidth();
            updateBubbleHeight();
            setHeight(100);
        }
        // Without name and avatar the row contains nothing but the bubble, so no peer data is
        // needed for painting.
        bool needDisplayName() override { return false; }
        bool needDisplayAvatar() override { return false; }

    private:
        HistoryItemType _type;
    };

    // Creates a delivered, unread group text in the test's world; callers change what they need
    // before handing it to the adapter. The world keeps the message, so callers do not delete it,
    // and since each data row has a new world the same uid can be used again. The direction is not
    // set here, hence the extra setDir in tests of own messages.
    Xmpp::Message *groupMessage(const QString &uid, const QString &src) {
        Xmpp::Message *m = _world->message(uid, kGroup, 1000);
        m->setSrc(src);
        m->setChatType(Xmpp::Message::GroupChat);
        m->setType(Xmpp::Message::Text);
        m->setState(Xmpp::Message::Success);
        m->setReadState(Xmpp::Message::groupUnread);
        m->setContent(QStringLiteral("hello"));
        return m;
    }

    // Lays the bubble out and paints it into a row of `width` at the origin.
    QRect paint(HistoryItemBase *item, int width) {
        item->heightByWidth(width);
        // The height is at least 1 because an image without height is null and a painter cannot
        // begin on it. The -1 asks for the height of the layout just made.
        const QRect row(0, 0, width, qMax(1, item->heightByWidth(-1)));
        QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
        // A new image holds arbitrary memory until it is filled, and the bubble does not cover the
        // whole row.
        image.fill(Qt::white);
        QPainter p(&image);
        HB::PaintOption option;
        option.rect = row;
        item->paint(&p, option);
        return row;
    }

    // Members are destroyed in reverse order, so if a run ends without cleanup the services' scope
    // still goes before the services, and the media before the environment.
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    std::unique_ptr<App::BuiltInMedia> _media;
    std::unique_ptr<World> _world;
    std::unique_ptr<TestSupport::FakeSessionServices> _services;
    std::unique_ptr<TestSupport::ScopedSessionServices> _useServices;
};

// Supplies main with the application object that widgets, fonts and the clipboard need. The
// include after it brings in the generated meta-object code, required because classes with
// Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(AttentionBubblesTest)

#include "tst_attentionbubbles.moc"
