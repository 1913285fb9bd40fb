// The message links: one table of every link with the click it makes (or nothing, for empty
// names and ids, ids with every bit set, buttons other than the left one, or no main
// content), the shared page's trimmed address and its token flag, the return point that a
// message link pushes only for an item of the same chat, and the class names.

#include "app/ItemRegistry.h"
#include "app/MessageLinks.h"
#include "support/fakes/FakeLinkTargets.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace TestSupport;

namespace {

// The id that counts as "no id". Zero is an ordinary id, and kAll - 1 is the largest usable one;
// the table has a row for each.
constexpr uint64 kAll = ~uint64(0);

using Maker = std::function<ITextLink *()>;

} // namespace

// Lets a std::function travel through a test column and QFETCH.
Q_DECLARE_METATYPE(Maker)

class MessageLinksTest : public QObject {
    Q_OBJECT

private slots:
    // Each row stores a function that makes the link, not the link itself, so a link exists only
    // while its own row runs and is owned there. The expected text is the whole line the fake main
    // content logs, arguments included.
    void clicks_data() {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QString>("expected"); // empty: nothing happens

        // The Maker parameter turns each lambda into a std::function before it is streamed; the
        // column accepts only that exact type.
        const auto row = [](const char *name, Maker make, const QString &expected) {
            QTest::newRow(name) << make << expected;
        };
        row(
            "vote", [] { return new GroupVoteOpenLink("team", 42); },
            "content.showGroupVote team 42");
        row(
            "vote, no group", [] { return new GroupVoteOpenLink("", 42); }, "");
        row(
            "vote, id all bits set", [] { return new GroupVoteOpenLink("team", kAll); }, "");
        row(
            "vote, id 0 is an id", [] { return new GroupVoteOpenLink("team", 0); },
            "content.showGroupVote team 0");
        // One below the refused id still opens, and the number must come out as unsigned decimal,
        // not as -2.
        row(
            "review", [] { return new GroupReviewOpenLink("team", kAll - 1); },
            QStringLiteral("content.showGroupReview team %1").arg(kAll - 1));
        // A null QString here and an empty literal in other rows: both must count as "no name".
        row(
            "review, no group", [] { return new GroupReviewOpenLink(QString(), 7); }, "");
        row(
            "review, id all bits set", [] { return new GroupReviewOpenLink("team", kAll); }, "");
        row(
            "resend", [] { return new FailedMsgResendLink("ann", "m-1"); },
            "content.resendFailedMsgWithBox ann m-1");
        row(
            "resend, no id", [] { return new FailedMsgResendLink("ann", ""); }, "");
        row(
            "resend, no peer", [] { return new FailedMsgResendLink("", "m-1"); }, "");
        row(
            "read state", [] { return new GroupReadStateLink("team", "m-2"); },
            "content.fetchGroupMsgStatus team m-2");
        row(
            "read state, no id", [] { return new GroupReadStateLink("team", QString()); }, "");
        row(
            "read state, no group", [] { return new GroupReadStateLink("", "m-2"); }, "");
        // The space and tab in front and the newline behind are gone from the address; the
        // brackets in the log line would show any that stayed.
        row(
            "shared page trimmed",
            [] { return new ShareMsgOpenLink(" \thttps://s.example/p?a=1\n"); },
            "content.openUrl [https://s.example/p?a=1] token=1");
        row(
            "shared page, http", [] { return new ShareMsgOpenLink("http://s.example/p"); },
            "content.openUrl [http://s.example/p] token=1");
        // The address is still opened as it stands; what it loses is the token flag, which the
        // http and https rows above get.
        row(
            "shared page, not a web address: no token",
            [] { return new ShareMsgOpenLink("file:///etc/passwd"); },
            "content.openUrl [file:///etc/passwd] token=0");
        // The scheme alone does not earn the token: an address without a host opens with token=0.
        row(
            "shared page, no host: no token", [] { return new ShareMsgOpenLink("https://"); },
            "content.openUrl [https://] token=0");
        row(
            "shared page, empty", [] { return new ShareMsgOpenLink(""); }, "");
        // Not empty as given, but empty once trimmed, so the check for an empty address has to
        // come after the trimming.
        row(
            "shared page, white space only", [] { return new ShareMsgOpenLink("  \n "); }, "");
        row(
            "article", [] { return new ChannelArticleOpenLink("news", "a9", "{\"t\":1}"); },
            "content.openChannelArticelUrl news a9 {\"t\":1}");
        // Only the channel and the article id are required. The expected line ends in a space
        // because the empty content is logged after it.
        row(
            "article, empty content still opens",
            [] { return new ChannelArticleOpenLink("news", "a9", ""); },
            "content.openChannelArticelUrl news a9 ");
        row(
            "article, no channel", [] { return new ChannelArticleOpenLink("", "a9", "x"); }, "");
        row(
            "article, no article", [] { return new ChannelArticleOpenLink("news", "", "x"); }, "");
        row(
            "message", [] { return new MessageLink("bob", "m-3"); },
            "content.showPeerHistory bob m-3 back=0");
        // This link does nothing even for a left click with the main content present.
        row(
            "comments", [] { return new CommentsLink(); }, "");
        row(
            "peer", [] { return new Xmpp::PeerLink("carol"); },
            "content.showPeerProfileSignal carol");
    }

    // The same link is clicked in all three situations, so an earlier ignored click must not
    // change what the last one does.
    void clicks() {
        QFETCH(Maker, make);
        QFETCH(QString, expected);
        const TextLinkPtr link(make());
        CallLog log;
        FakeMainContentTargets content(&log);

        // Without the main content nothing acts.
        link->onClick(Qt::LeftButton);
        QCOMPARE(log.calls(), QStringList());

        // Registered only now, after the click without main content. It is declared after content,
        // so it is undone before content is destroyed.
        ScopedMainContentTargets useContent(&content);
        for (Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton, Qt::NoButton}) {
            link->onClick(other);
        }
        QCOMPARE(log.calls(), QStringList());

        link->onClick(Qt::LeftButton);
        // The full list is compared, so a second call or an additional one would fail as well.
        QCOMPARE(log.calls(), expected.isEmpty() ? QStringList() : QStringList{expected});
    }

    // The item the mouse last touched is pushed as the return point only when it belongs to
    // the linked chat.
    void messageLinkReturnPoint_data() {
        QTest::addColumn<QString>("moused");
        QTest::addColumn<bool>("pushed");
        QTest::newRow("item of the same chat") << "in-bob" << true;
        QTest::newRow("item of another chat") << "in-ann" << false;
        QTest::newRow("no item touched") << "" << false;
        // This id is never added to the items, so the lookup finds nothing although an item id is
        // set.
        QTest::newRow("unregistered message") << "gone" << false;
    }

    // The order of the declarations matters: the log comes first because the fakes write to it,
    // and the scoped registrations come after the objects they register, so they are undone first.
    void messageLinkReturnPoint() {
        QFETCH(QString, moused);
        QFETCH(bool, pushed);
        CallLog log;
        FakeMainContentTargets content(&log);
        FakeHistoryRegistry histories(&log);
        ScopedHistoryRegistry useHistories(&histories);
        FakeLinkItems items(&log, &histories);
        ScopedMainContentTargets useContent(&content);
        ScopedLinkItems useItems(&items);
        // The pointer is kept because the log names the pushed item by its address in hex; this
        // proves that it was this item and not another of the same chat.
        HistoryItem *bobs = items.add("in-bob", "bob");
        items.add("in-ann", "ann");
        // Sets state shared by the whole process, so each row sets its own value, the empty one
        // included, and does not inherit the one before.
        App::mousedItem(moused);

        MessageLink("bob", "m-3").onClick(Qt::LeftButton);
        QStringList expected;
        if (pushed)
            expected << QStringLiteral("content.pushReplyReturn 0x%1").arg(quintptr(bobs), 0, 16);
        // The list is ordered: the return point has to be pushed before the chat is switched. The
        // history opens in every row, pushed or not.
        expected << "content.showPeerHistory bob m-3 back=0";
        QCOMPARE(log.calls(), expected);
    }

    void accessorsAndNames() {
        const MessageLink message("bob", "m-3");
        QCOMPARE(message.peer(), QString("bob"));
        QCOMPARE(message.msgUid(), QString("m-3"));
        QCOMPARE(Xmpp::PeerLink("carol").peerName(), QString("carol"));

        // The list holds bare pointers; each is handed to a TextLinkPtr in the loop, which then
        // owns and frees it.
        const QList<QPair<ITextLink *, QString>> links = {
            {new GroupVoteOpenLink("g", 1), "GroupVoteOpenLink"},
            {new GroupReviewOpenLink("g", 1), "GroupReviewOpenLink"},
            {new FailedMsgResendLink("p", "m"), "FailedMsgResendLink"},
            {new GroupReadStateLink("g", "m"), "GroupReadStateLink"},
            {new ShareMsgOpenLink("u"), "ShareMsgOpenLink"},
            {new ChannelArticleOpenLink("c", "a", "x"), "ChannelArticleOpenLink"},
            {new MessageLink("p", "m"), "MessageLink"},
            {new CommentsLink(), "CommentsLink"},
            {new Xmpp::PeerLink("p"), "PeerLink"},
        };
        for (const auto &entry : links) {
            const TextLinkPtr link(entry.first);
            // The name is the bare class name: Xmpp::PeerLink gives "PeerLink", without its
            // namespace.
            QCOMPARE(QString(link->type()), entry.second);
            // The interface's defaults stay.
            QVERIFY(link->text().isEmpty());
            QVERIFY(link->readable().isEmpty());
            QVERIFY(link->fullDisplayed());
            QVERIFY(link->encoded().isEmpty());
        }
        // One name object per class.
        QCOMPARE(&MessageLink("a", "b").type(), &MessageLink("c", "d").type());
    }
};

// Runs with a core application only, so the links and their fakes must work without a display,
// pixmaps or widgets.
QTEST_GUILESS_MAIN(MessageLinksTest)
#include "tst_messagelinks.moc"
