// The item and media bases: the room kept for the time block, the chat-list text of media,
// the base layout of a media kind, the item's selection and symbol answers, the sender's name
// in groups, the save button's widths, and the registry the program installs.

#include "HistoryWorld.h"

#include "app/ItemRegistry.h"
#include "core/textcommands.h"
#include "lang/lang.h"
#include "session/peer/Group.h"
#include "support/WidgetTestEnv.h"
#include "ui/style/style_auto.h"

#include <QtTest>

#include <cmath>

using namespace HistoryWorld;

// Checks history items, their media and the save button's widths against values worked out in the
// tests or read from the style. Tests about items build a World of their own, add a peer, find or
// create its history and let that history create the item from a message, so no chat state passes
// from one test to the next. The media and button tests need no World. What all slots share is the
// widget environment, which is set up before the first of them and released after the last.
class HistoryItemsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { _env = std::make_unique<TestSupport::WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    void skipBlock_data() {
        QTest::addColumn<int>("info");
        QTest::newRow("no info") << 0;
        QTest::newRow("time only") << 37;
        QTest::newRow("time and checks") << 64;
    }
    // Runs once per row of skipBlock_data. The info width changes only the expected width; the
    // expected height comes from the date font and the vertical delta alone, so it is the same in
    // all three rows.
    void skipBlock() {
        QFETCH(int, info);
        World world;
        world.addUser("u1");
        History *h = world.histories->findOrInsert("u1", 0);
        // The history returns a plain item; the cast relies on this world creating TestItem
        // objects, whose info field the test sets.
        auto *item = static_cast<TestItem *>(
            h->addNewMessage(world.message("m1", "u1", dayMs(0)), NewMessageLast));
        item->info = info;
        // The sum is made in double and truncated once at the end, toward zero, so a fraction is
        // dropped only from the total.
        const int width = int(std::trunc(double(st::msgDateSpace) + info - st::msgDateDelta.x()));
        const int height = st::msgDateFont->height - st::msgDateDelta.y();
        QCOMPARE(item->skipBlockWidth(), width);
        QCOMPARE(item->skipBlockHeight(), height);
        // The command takes 16-bit sizes, so the expected values have to fit a ushort to survive
        // the casts.
        QCOMPARE(item->skipBlock(), textcmdSkipBlock(ushort(width), ushort(height)));
    }

    void dialogLastText_data() {
        QTest::addColumn<bool>("out");
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("text");
        QTest::newRow("outgoing in a group") << true << true << "sent";
        QTest::newRow("outgoing one to one") << true << false << "sent";
        QTest::newRow("incoming in a group") << false << true << "Ann got";
        QTest::newRow("incoming one to one") << false << false << "got";
    }
    void dialogLastText() {
        QFETCH(bool, out);
        QFETCH(bool, group);
        QFETCH(QString, text);
        // The leading :: is needed because this slot has the same name as the free function and
        // would hide it. Outgoing wins over group: only an incoming group message gets the name
        // and a space in front, "Ann" and "got" giving "Ann got".
        QCOMPARE(::dialogLastText("Ann", "sent", "got", out, group), text);
        const TestMedia media(MediaTypePhoto, false);
        QCOMPARE(media.inDialogsText("Ann", out, group), text);
    }

    // A kind that keeps the base resize takes the smaller width and keeps its height.
    void mediaBase() {
        TestMedia media(MediaTypeDocument, false);
        QCOMPARE(media.W(), 0);
        media.initDimensions(nullptr);
        // Offered 500, the media takes its own maximum of 200; offered 120 below, it takes 120.
        // The result is the height, 50 both times.
        QCOMPARE(media.resize(500, nullptr), 50);
        QCOMPARE(media.W(), 200);
        QCOMPARE(media.resize(120, nullptr), 50);
        QCOMPARE(media.W(), 120);
        QCOMPARE(media.currentWidth(), 120);
        // A width set directly is stored without going through resize, yet currentWidth still caps
        // it: 900 is reported as 200.
        media.setW(900);
        QCOMPARE(media.currentWidth(), 200);
        QCOMPARE(media.countHeight(nullptr), 50);
        QVERIFY(media.isDisplayed());
        QVERIFY(media.canForward());
        QVERIFY(media.canStoreToOrvo());
        QVERIFY(!media.hasReplyPreview());
        QVERIFY(media.replyPreview()->isNull());
        QVERIFY(media.getCaption().isEmpty());
    }

    void itemBase() {
        World world;
        world.addUser("u1")->setNickname("Ann");
        History *h = world.histories->findOrInsert("u1", 0);
        HistoryItem *in = h->addNewMessage(world.message("m1", "u1", dayMs(0)), NewMessageLast);
        HistoryItem *out = h->addNewMessage(
            world.message("m2", "u1", dayMs(0, 13), Xmpp::Message::Send), NewMessageLast);
        // A selection packs its start into the high 16 bits and its end into the low 16, so 3 to 9
        // is 0x00030009. The base item ignores the selection type and does not widen the range to
        // words.
        QCOMPARE(in->adjustSelection(3, 9, TextSelectWords), (3u << 16) | 9u);
        QCOMPARE(in->adjustSelection(0xFFFF, 0xFFFF, TextSelectSymbols), 0xFFFFFFFFu);
        // The three outputs start with values other than the expected ones, so the checks fail if
        // getSymbol leaves any of them untouched.
        uint16 symbol = 7;
        bool after = true, upon = true;
        in->getSymbol(symbol, after, upon, 5, 5);
        QCOMPARE(symbol, uint16(0));
        QVERIFY(!after);
        QVERIFY(!upon);
        QVERIFY(!in->needCheck());
        QVERIFY(out->needCheck());
        QVERIFY(!in->displayFromName());
        QCOMPARE(in->peerName(), QString("u1"));
        QCOMPARE(in->with(), h->getPeer());
        QCOMPARE(in->dialogName().original(), QString("Ann")); // the sender's display name
        QVERIFY(out->dialogName().isEmpty());                  // no sender
    }

    // In a group the sender goes by the nickname the group gives them.
    void groupSenderName() {
        // The chat peer is the group u2_1 while the sender is the user u2.
        World world;
        world.addUser("u2");
        Xmpp::Group passed("u2_1");
        Xmpp::Group *group = Xmpp::peerData()->addGroup(&passed, false);
        // The nicknames go to the object addGroup returned, not to the local one passed in.
        group->setMemberNicks({{"u2", "Annie"}});
        History *h = world.histories->findOrInsert("u2_1", 0);
        Xmpp::Message *message = world.message("m1", "u2_1", dayMs(0));
        // The source is set before the message enters the history, so the item is created with u2
        // as its sender.
        message->setSrc("u2");
        HistoryItem *item = h->addNewMessage(message, NewMessageLast);
        QVERIFY(item->displayFromName());
        QVERIFY(item->displayFromPhoto());
        QCOMPARE(item->dialogName().original(), QString("Annie"));
    }

    void saveButtonWidths() {
        const MediaSaveButtonWidths &widths = mediaSaveButtonWidths();
        const style::Font &font = st::mediaSaveButton.font;
        QCOMPARE(widths.download, font->width(lang(lng_media_download)));
        QCOMPARE(widths.openWith, font->width(lang(lng_media_open_with)));
        QCOMPARE(widths.cancel, font->width(lang(lng_media_cancel)));
        // The style's width is 0: the widest text plus nothing.
        QCOMPARE(st::mediaSaveButton.width, 0);
        QCOMPARE(widths.button, qMax(widths.download, qMax(widths.openWith, widths.cancel)));
        // Comparing addresses requires both calls to return the same lasting object; widths must
        // stay a reference, since a copy would have another address.
        QCOMPARE(&mediaSaveButtonWidths(), &widths);
    }

    void draftAndRegistry() {
        World world;
        world.addUser("u1");
        QCOMPARE(App::histories(), world.histories.get());
        History *h = App::history("u1");
        // getDraftCursor returns a reference that can be assigned through, and the next line reads
        // the stored cursor back.
        h->getDraftCursor() = MessageCursor(4, 2, 10);
        QCOMPARE(h->getDraftCursor(), MessageCursor(4, 2, 10));
        QVERIFY(h->getLastItemTextCache().isEmpty());
        HistoryItem *item = h->addNewMessage(world.message("m1", "u1", dayMs(0)), NewMessageLast);
        h->setTextCachedFor(item);
        // Destroying the item has to clear the history's text cache owner as well, or the history
        // would keep a dangling pointer. The item must not be used after this call.
        item->destroy();
        QCOMPARE(h->getTextCachedFor(), nullptr);
    }

private:
    // Set only between initTestCase and cleanupTestCase.
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
};

QTEST_MAIN(HistoryItemsTest)

#include "tst_historyitems.moc"
