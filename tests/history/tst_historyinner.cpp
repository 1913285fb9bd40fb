// The message list's pointer: tracking, the state machine, ranges of whole messages, edge
// scrolling, the selection and its limits, presses, clicks, card presses and keys, on a list
// of fixed rows driven by mouse and key events.

#include "ListWorld.h"
#include "core/settings.h"
#include "session/login/sessionstate.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/peer/Group.h"
#include "support/WidgetTestEnv.h"

#include <QClipboard>
#include <QtTest>

using namespace ListWorld;

Q_DECLARE_METATYPE(QPoint)

namespace {

// Horizontal positions over symbols of a row's text: symbol 24 lies in the row's link, symbol 7 in
// plain text, inside the word that spans symbols 6 to 11.
const int kLink = Fixture::symbolX(24);
const int kText = Fixture::symbolX(7);
// Relative to the top left of a row, so a test has to add the row's own offset; tracking_data adds
// 60 to reach row 1.
const QPoint kTime(380, 40);
// An x to the right of the bubble but still within the row: the row is under the mouse there, yet
// it does not count as hovered.
const int kBeside = 450;

} // namespace

// Each slot with a _data twin runs once per row of that twin. Every test builds its own Fixture,
// so list state does not carry over, but the security mode, the own account and the peer registry
// are global: a test that changes the security mode has to put it back.
class HistoryInnerTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. Security mode on is the state the tests start from;
    // canSendMessages switches it off for some rows and restores it.
    void initTestCase() {
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        cSetSecurityMode(true);
    }
    void cleanupTestCase() { _env.reset(); }

    void tracking_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("wholeSelected");
        QTest::addColumn<int>("cursor");
        // Whether the pointer is over the message itself and not merely in its row. The moused
        // item is expected in every case, the hovered one only where this is true.
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("tip");
        // With y = 6 the pointer is in row 0 but above its text, so the cursor stays an arrow
        // although x is over a symbol.
        QTest::newRow("above the history top")
            << QPoint(kText, 6) << false << int(Qt::ArrowCursor) << true << false << false;
        QTest::newRow("text") << QPoint(kText, 60 + 15) << false << int(Qt::IBeamCursor) << true
                              << false << false;
        // Same point as the row before. Once whole messages are selected, text can no longer be
        // picked by symbol, so the I-beam gives way to the arrow.
        QTest::newRow("text, whole items selected")
            << QPoint(kText, 60 + 15) << true << int(Qt::ArrowCursor) << true << false << false;
        QTest::newRow("link") << QPoint(kLink, 60 + 15) << false << int(Qt::PointingHandCursor)
                              << true << true << true;
        // The time starts the tip timer just as a link does, but without becoming the link under
        // the pointer.
        QTest::newRow("time") << QPoint(kTime.x(), 60 + kTime.y()) << false << int(Qt::ArrowCursor)
                              << true << false << true;
        QTest::newRow("beside the bubble")
            << QPoint(kBeside, 60 + 15) << false << int(Qt::ArrowCursor) << false << false << false;
    }
    void tracking() {
        QFETCH(QPoint, point);
        QFETCH(bool, wholeSelected);
        QFETCH(int, cursor);
        QFETCH(bool, hovered);
        QFETCH(bool, link);
        QFETCH(bool, tip);
        Fixture f;
        // Row 10 is away from the rows the pointer visits (0 and 1), so it only switches the list
        // to whole-message selection and does not affect what is hovered.
        if (wholeSelected) f.list->selectItem(f.row(10));
        f.move(point, Qt::NoButton);
        // The shape the list remembers and the one set on the widget are checked separately,
        // because they could drift apart if the widget were not updated.
        QCOMPARE(f.list->currentCursorShape(), cursor);
        QCOMPARE(f.list->cursor().shape(), Qt::CursorShape(cursor));
        // Rows have one height, so integer division turns the list's y into a row index.
        const int row = point.y() / kRow;
        QCOMPARE(App::mousedItem(), f.row(row)->uuid());
        QCOMPARE(App::hoveredItem(), hovered ? f.row(row)->uuid() : QString());
        QCOMPARE(bool(textlnkOver()), link);
        QCOMPARE(App::hoveredLinkItem(), link ? f.row(row)->uuid() : QString());
        QCOMPARE(f.list->linkTipTimer().isActive(), tip);
        if (tip) QCOMPARE(f.list->linkTipTimer().interval(), 1000);

        // The event is sent straight to the list, so the check does not depend on where the real
        // mouse pointer is.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(f.list, &leave);
        QVERIFY(!textlnkOver());
        QVERIFY(App::hoveredLinkItem().isEmpty());
        // The hovered item is checked after leaving only in the case that had a link; the other
        // cases make no demand on it.
        if (link) QVERIFY(App::hoveredItem().isEmpty());
    }

    // Moving less than the drag start distance keeps an armed press; another item passes the
    // threshold at once; an armed drag queues the drag-out once.
    void thresholds() {
        // Taken from the platform at run time, so the checks below sit exactly one pixel short of
        // the limit and exactly on it, whatever its value.
        const int d = QApplication::startDragDistance();
        {
            Fixture f;
            // A selected whole message makes the press on text wait in PointerSelectArmed. With
            // nothing selected, a press on text would normally start PointerSelecting at once and
            // there would be no threshold to test.
            f.list->selectItem(f.row(10));
            f.press(f.at(5, kText, 15));
            QCOMPARE(f.list->action(), PointerSelectArmed);
            f.move(f.at(5, kText + d - 1, 15));
            QCOMPARE(f.list->action(), PointerSelectArmed);
            f.move(f.at(6, kText, 5));
            QCOMPARE(f.list->action(), PointerSelecting);
        }
        {
            Fixture f;
            f.press(f.at(5, kLink, 15));
            QCOMPARE(f.list->action(), PointerDragArmed);
            f.move(f.at(5, kLink + d - 1, 15));
            QCOMPARE(f.list->action(), PointerDragArmed);
            // The limit is inclusive: d - 1 pixels keep the press armed, d pixels start the drag.
            f.move(f.at(5, kLink + d, 15));
            QCOMPARE(f.list->action(), PointerDragging);
            QCOMPARE(f.world.log.count(QStringLiteral("dragExec")), 0); // queued
            // QTRY_COMPARE runs the event loop until the queued call arrives. The check before it
            // must stay free of event processing, or it would no longer show that the drag is
            // started later and not inside the move handler.
            QTRY_COMPARE(f.world.log.count(QStringLiteral("dragExec")), 1);
        }
    }

    // The dragged range of whole messages: which ends, in list order, and whether it selects.
    void ranges_data() {
        QTest::addColumn<int>("pressRow");
        QTest::addColumn<QPoint>("pressAt");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<int>("toY");
        QTest::addColumn<QList<int>>("preselected");
        // Row indexes in list order, whichever way the pointer went: a drag from row 5 up to row 1
        // has first 1 and last 5.
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<bool>("selects");
        // What stays selected once the range is applied, as text from selectedRows: "5" is a whole
        // message, "5:6-10" would be symbols 6 to 10 of row 5.
        QTest::addColumn<QStringList>("afterRelease");
        const QList<int> none;
        QTest::newRow("inside the bubble, down") << 5 << QPoint(kText, 15) << 7 << 20 << none << 5
                                                 << 7 << true << QStringList{"5", "6", "7"};
        // Row 3 is a date separator. It lies inside the range 1 to 5, but is left out when the
        // range is applied, hence 1, 2, 4, 5.
        QTest::newRow("inside the bubble, up") << 5 << QPoint(kText, 15) << 1 << 20 << none << 1
                                               << 5 << true << QStringList{"1", "2", "4", "5"};
        // At y = 58 the press is below the bubble of row 5, so it counts as the gap between rows 5
        // and 6. Dragging down from there begins with row 6.
        QTest::newRow("bottom margin, down: the pressed one left out")
            << 5 << QPoint(kText, 58) << 7 << 20 << none << 6 << 7 << true << QStringList{"6", "7"};
        // The same gap seen from below: dragging up, the range closes at row 6, so both 5 and 6
        // are taken.
        QTest::newRow("bottom margin, up: ends at the one below")
            << 5 << QPoint(kText, 58) << 1 << 20 << none << 1 << 6 << true
            << QStringList{"1", "2", "4", "5", "6"};
        // With y = 2 the pointer has entered row 7 but not its bubble, so the range still ends at
        // row 6.
        QTest::newRow("pointer in the next item's top margin")
            << 5 << QPoint(kText, 15) << 7 << 2 << none << 5 << 6 << true << QStringList{"5", "6"};
        QTest::newRow("beside the bubble") << 5 << QPoint(kBeside, 20) << 7 << 20 << none << 5 << 7
                                           << true << QStringList{"5", "6", "7"};
        // A separator may be an end of the range, so first is 3, but only rows 4 and 5 become
        // selected.
        QTest::newRow("from a date separator: messages only")
            << 3 << QPoint(kBeside, 20) << 5 << 20 << none << 3 << 5 << true
            << QStringList{"4", "5"};
        // The state of the first selectable message decides for the whole range. Row 5 is
        // selected, so 5 to 7 are taken out of 4 to 8, leaving 4 and 8.
        QTest::newRow("first selectable already selected: deselects")
            << 5 << QPoint(kBeside, 20) << 7 << 20 << QList<int>{4, 5, 6, 7, 8} << 5 << 7 << false
            << QStringList{"4", "8"};
    }
    void ranges() {
        QFETCH(int, pressRow);
        QFETCH(QPoint, pressAt);
        QFETCH(int, toRow);
        QFETCH(int, toY);
        QFETCH(QList<int>, preselected);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(bool, selects);
        QFETCH(QStringList, afterRelease);
        Fixture f;
        for (int row : preselected) f.list->selectItem(f.row(row));
        f.press(f.at(pressRow, pressAt.x(), pressAt.y()));
        // The move goes to the text column whatever the press used, so only the row and the height
        // within it decide the far end.
        f.move(f.at(toRow, kText, toY));
        QCOMPARE(f.list->action(), PointerSelecting);
        // The ends are read while the button is still down, since the release clears them.
        QCOMPARE(f.list->rowOf(f.list->dragRangeFirst()), first);
        QCOMPARE(f.list->rowOf(f.list->dragRangeLast()), last);
        QCOMPARE(f.list->dragRangeSelects(), selects);
        // Released at the point of the last move, so what gets applied is the same range that was
        // just checked.
        f.release(f.at(toRow, kText, toY));
        QCOMPARE(f.selectedRows(), afterRelease);
        QVERIFY(!f.list->dragRangeFirst() && !f.list->dragRangeLast());
        QCOMPARE(f.list->action(), PointerIdle);
    }

    void edgeScroll_data() {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("step");
        QTest::newRow("100 below") << 100 << 16;
        // 240 pixels already give the top speed of 37 a tick; the next row shows that 1000 pixels
        // give no more.
        QTest::newRow("240 below, capped") << 240 << 37;
        QTest::newRow("1000 below, capped") << 1000 << 37;
        // One pixel outside must still scroll by one, in either direction. A step rounded to zero
        // would leave the list stuck while the timer runs.
        QTest::newRow("1 below") << 1 << 1;
        QTest::newRow("1 above") << -1 << -1;
        QTest::newRow("240 above, capped") << -240 << -37;
    }
    void edgeScroll() {
        QFETCH(int, delta);
        QFETCH(int, step);
        // First the bare conversion from distance to step, then below the same number as a real
        // change of the scroll position.
        QCOMPARE(HistoryInnerBase::edgeScrollTick(delta), step);
        Fixture f;
        // Starts away from the top, so even the largest upward step of 37 is not cut short by the
        // end of the scroll range.
        f.scroll->scrollToY(600);
        const int top = f.scroll->scrollTop();
        QCOMPARE(top, 600);
        f.press(f.at(12, kText, 15));
        // The visible part is 600 high, so with top 600 its last line is 1199. A delta of 100
        // gives y = 1299, 100 below it; a delta of -1 gives y = 599, just above the first visible
        // line.
        const int y = delta > 0 ? top + 600 - 1 + delta : top + delta;
        f.move(QPoint(kText, y));
        // Despite its name this holds the distance outside the view, 100 for example;
        // edgeScrollTick turns it into the 16 pixels of one tick.
        QCOMPARE(f.list->edgeScrollStep(), delta);
        QVERIFY(f.list->edgeScrolling());
        // The timer's slot is called directly, so exactly one tick is applied without waiting on
        // the clock.
        f.list->onScrollTimer();
        QCOMPARE(f.scroll->scrollTop(), top + step);
        f.release(QPoint(kText, y));
        QVERIFY(!f.list->edgeScrolling());
    }

    // The list keeps raw item pointers: deleting the pressed item, a range end or a selected
    // item during a drag leaves nothing dangling (the item's destructor tells the list).
    void deletedDuringDrag() {
        {
            Fixture f;
            f.press(f.at(5, kBeside, 20));
            f.move(f.at(8, kText, 20));
            QCOMPARE(f.list->action(), PointerSelecting);
            // The destructor tells the list while the entry is still in rows; the entry is then a
            // stale pointer, so it has to be erased before any event makes the list walk its rows.
            delete f.row(5);
            f.list->rows.erase(f.list->rows.begin() + 5);
            // Losing the pressed item cancels the whole action, because the range has no anchor
            // any more.
            QCOMPARE(f.list->action(), PointerIdle);
            QVERIFY(!f.list->pressedItem());
            // The button is still down for the user, so more moves and a release follow. They must
            // work on the cancelled state without reaching for the deleted item.
            f.move(f.at(9, kText, 20));
            f.release(f.at(9, kText, 20));
        }
        {
            Fixture f;
            f.list->selectItem(f.row(20));
            f.press(f.at(9, kBeside, 20));
            f.move(f.at(6, kText, 20)); // upwards: row 6 is the range's first
            QCOMPARE(f.list->rowOf(f.list->dragRangeFirst()), 6);
            delete f.row(6);
            f.list->rows.erase(f.list->rows.begin() + 6);
            // Row 6 was only the far end, not the pressed item, so the drag goes on with that end
            // cleared; the next move works out a new one.
            QCOMPARE(f.list->action(), PointerSelecting);
            QVERIFY(!f.list->dragRangeFirst());
            QVERIFY(f.list->dragRangeLast());
            // Erasing row 6 shifted the later rows up by one, so the selected item from row 20 is
            // now found at 19.
            delete f.row(19); // the selected one (row 20 moved up)
            f.list->rows.erase(f.list->rows.begin() + 19);
            QVERIFY(f.list->selectedItems().isEmpty());
            // Only a lower bound, as other selection changes in this block may refresh the top bar
            // too. What matters is that deleting a selected item does not leave an old count
            // there.
            QVERIFY(f.world.log.count(QStringLiteral("updateTopBarSelection")) >= 2);
            // The range is still missing an end at this point, so this move has to rebuild it from
            // the pressed item, which is now at row 8 minus nothing else: both erased rows are
            // accounted for by the list's own lookup.
            f.move(f.at(10, kText, 20));
            f.release(f.at(10, kText, 20));
        }
    }

    // Replacing an item must redirect every pointer the list holds to it: the pressed item, both
    // ends of the range and the keys of the selection.
    void itemReplaced() {
        Fixture f;
        f.press(f.at(5, kBeside, 20));
        f.move(f.at(8, kText, 20));
        f.list->selectItem(f.row(12));
        RowItem *other = f.row(20);
        // Row 5 is both the pressed item and the first end of the range, so one call has to change
        // two pointers.
        f.list->itemReplaced(f.row(5), other);
        f.list->itemReplaced(f.row(8), f.row(21));
        f.list->itemReplaced(f.row(12), f.row(22));
        QCOMPARE(f.list->pressedItem(), other);
        QCOMPARE(f.list->dragRangeFirst(), other);
        QCOMPARE(f.list->dragRangeLast(), f.row(21));
        // The selection is keyed by item, so the entry has to move to the new key with its value
        // kept, and the old key must go.
        QCOMPARE(f.list->selectedItems().value(f.row(22)), FullItemSel);
        QVERIFY(!f.list->selectedItems().contains(f.row(12)));
        // No release was sent, so the drag is still open and is ended here before the fixture is
        // destroyed.
        f.list->dragActionCancel();
    }

    void selectionLimits() {
        Fixture f(130);
        // Rows 0 to 2 give 3 messages and 4 to 100 give 97, which makes 100; rows 101 to 109 are
        // then refused. Row 3 is skipped because it is a separator, which selectItem would accept
        // and count.
        for (int i = 0; i < 110; ++i)
            if (i != 3) f.list->selectItem(f.row(i)); // 100 taken: rows 0..100 without 3
        QCOMPARE(f.list->selectedItems().size(), 100);
        QVERIFY(!f.list->selectedItems().contains(f.row(101)));
        f.list->selectItem(f.row(50)); // re-selecting one of them is allowed
        QCOMPARE(f.list->selectedItems().size(), 100);
        // A click on an unselected message does not make a 101st.
        f.scroll->scrollToY(105 * kRow);
        f.click(f.at(106, kText, 15));
        QCOMPARE(f.list->selectedItems().size(), 100);
        QVERIFY(!f.list->selectedItems().contains(f.row(106)));
        // A click on a selected one removes it, then one more fits.
        f.scroll->scrollToY(0);
        f.click(f.at(2, kText, 15));
        QCOMPARE(f.list->selectedItems().size(), 99);
        // A range stops at the limit.
        f.scroll->scrollToY(100 * kRow);
        f.press(f.at(102, kBeside, 15));
        f.move(f.at(105, kText, 15));
        // The range still reports that it selects, though only one place is free: the limit is
        // applied at release, not while dragging.
        QVERIFY(f.list->dragRangeSelects());
        f.release(f.at(105, kText, 15));
        // The range covers rows 102 to 105 and 99 are taken, so only row 102, the first in list
        // order, gets in.
        QCOMPARE(f.list->selectedItems().size(), 100);
        QVERIFY(f.list->selectedItems().contains(f.row(102)));
        QVERIFY(!f.list->selectedItems().contains(f.row(103)));
        // A press beside a selected message's bubble is a click on its row: it leaves.
        f.click(f.at(102, kBeside, 15));
        QCOMPARE(f.list->selectedItems().size(), 99);
    }

    void selectionModes() {
        Fixture f;
        // A text range: press on text and drag within the message.
        f.press(f.at(5, Fixture::symbolX(6), 15));
        // Both points are in row 5, so the drag stays a text range within one message and does not
        // become a range of whole ones.
        f.move(f.at(5, Fixture::symbolX(10), 15));
        f.release(f.at(5, Fixture::symbolX(10), 15));
        QCOMPARE(f.selectedRows(), QStringList{"5:6-10"});
        int forward = 0, forDelete = 0;
        f.list->getSelectionState(forward, forDelete);
        // -1 stands for a text selection, as opposed to 0 for nothing selected and a positive
        // count of whole messages.
        QCOMPARE(forward, -1);
        QCOMPARE(forDelete, 0);
        QVERIFY(f.list->canCopySelected());
        QVERIFY(!f.list->canDeleteSelected());
        QMap<QString, HistoryItem *> filled;
        f.list->fillSelectedItems(filled);
        // A text range can be copied but names no whole message, so nothing is handed out for
        // forwarding or deleting.
        QVERIFY(filled.isEmpty());
        // clearSelectedItems(true) clears a text range.
        f.list->clearSelectedItems(true);
        QVERIFY(f.list->selectedItems().isEmpty());
        // selectItem drops a text range.
        f.press(f.at(5, Fixture::symbolX(6), 15));
        f.move(f.at(5, Fixture::symbolX(10), 15));
        f.release(f.at(5, Fixture::symbolX(10), 15));
        f.list->selectItem(f.row(7));
        QCOMPARE(f.selectedRows(), QStringList{"7"});
        f.list->selectItem(f.row(3)); // the caller's matter: a separator may be put in
        // One message that cannot be deleted is enough to make canDeleteSelected false.
        f.row(7)->deletable = false;
        f.list->getSelectionState(forward, forDelete);
        // Two items are selected, but the separator in row 3 is not counted, so the count to
        // forward is 1.
        QCOMPARE(forward, 1);
        QCOMPARE(forDelete, 0);
        QVERIFY(!f.list->canDeleteSelected());
        f.list->fillSelectedItems(filled);
        QCOMPARE(filled.keys(), QStringList{f.row(7)->uuid()});
        // clearSelectedItems(true) keeps whole messages, false clears them.
        f.list->clearSelectedItems(true);
        // The raw selection still has both entries, the separator included, unlike the counts from
        // getSelectionState.
        QCOMPARE(f.list->selectedItems().size(), 2);
        f.list->clearSelectedItems(false);
        QVERIFY(f.list->selectedItems().isEmpty());
        QVERIFY(!f.list->canCopySelected());
        f.list->getSelectionState(forward, forDelete);
        QCOMPARE(forward, 0);
    }

    void canSendMessages_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("security");
        QTest::addColumn<QString>("role"); // of the own account in a group
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("attention");
        // Matters only together with attention: it says whether ordinary members may write in that
        // state.
        QTest::addColumn<bool>("topForMembers");
        QTest::addColumn<bool>("expected");
        QTest::newRow("unknown peer") << "u999" << true << "" << false << false << true << false;
        QTest::newRow("user") << "u42" << true << "" << false << false << true << true;
        // Outside security mode an ordinary user cannot be written to; the next row shows customer
        // service as the exception.
        QTest::newRow("user outside security mode")
            << "u42" << false << "" << false << false << true << false;
        QTest::newRow("customer service outside security mode")
            << "customerservice" << false << "" << false << false << true << true;
        QTest::newRow("group") << "u1_5" << true << "" << false << false << true << true;
        // Muting stops plain members only; the two rows after this one show that the owner and the
        // managers may still write.
        QTest::newRow("muted group, member")
            << "u1_5" << true << "member" << true << false << true << false;
        QTest::newRow("muted group, owner")
            << "u1_5" << true << "owner" << true << false << true << true;
        QTest::newRow("muted group, manager")
            << "u1_5" << true << "manager" << true << false << true << true;
        QTest::newRow("attention, members may not")
            << "u1_5" << true << "member" << false << true << false << false;
        QTest::newRow("attention, members may")
            << "u1_5" << true << "member" << false << true << true << true;
        QTest::newRow("bot") << "bot_a" << true << "" << false << false << true << true;
        QTest::newRow("channel") << "news" << true << "" << false << false << true << true;
    }
    void canSendMessages() {
        QFETCH(QString, peer);
        QFETCH(bool, security);
        QFETCH(QString, role);
        QFETCH(bool, muted);
        QFETCH(bool, attention);
        QFETCH(bool, topForMembers);
        QFETCH(bool, expected);
        Xmpp::setSelf(QStringLiteral("u7"));
        Fixture f(5, peer);
        // The registry is global, so peers added by earlier rows are removed first. Otherwise a
        // group could keep its muted state or its owner from the row before.
        Xmpp::peerData()->clear();
        if (peer.startsWith(QLatin1String("u1_"))) {
            // The own account is u7. It owns the group only in the owner case and is a manager
            // only if its id is a key of the managers map; any other role leaves it a plain
            // member.
            Xmpp::Group group(peer);
            group.setOwner(role == QLatin1String("owner") ? QStringLiteral("u7")
                                                          : QStringLiteral("u1"));
            QVariantMap managers;
            if (role == QLatin1String("manager")) managers.insert(QStringLiteral("u7"), "u7");
            group.setManagers(managers);
            group.setForbiddenState(muted);
            group.setMemberSendTopMessage(topForMembers);
            Xmpp::peerData()->addGroup(&group, false);
        } else if (peer.startsWith(QLatin1String("bot_"))) {
            Xmpp::Bot bot(peer);
            Xmpp::peerData()->addBot(&bot, false);
        } else if (peer == QLatin1String("news")) {
            Xmpp::Channel channel(peer);
            Xmpp::peerData()->addChannel(&channel, false);
        } else if (peer != QLatin1String("u999")) {
            // u999 is deliberately not added, which is what makes it the unknown peer.
            f.world.addUser(peer);
        }
        f.screen->attention = attention;
        cSetSecurityMode(security);
        // The result is kept and the mode restored before comparing, because a failing QCOMPARE
        // returns from the function at once and would leave security mode off for the tests that
        // follow.
        const bool result = f.list->canSendMessages();
        cSetSecurityMode(true);
        QCOMPARE(result, expected);
    }

    void pressesAndReleases_data() {
        // Further steps: "hover R X" moves with no button, "link R NAME" gives the row a recording
        // link, "card R" makes it a contact card, "symbol R N after" forces the symbol found under
        // the pointer, "wait" outlasts the double click interval, and "expect STATE" checks the
        // action midway.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("clicks");
        // Script steps: "press R X Y [right]", "move R X Y", "release R X Y [right]",
        // "select R" (a whole message), "text R A B" (a text range), "inactive", "double R X Y".
        QTest::newRow("click on a link")
            << "press 5 link; release 5 link" << QStringList() << QStringList{"click m05 1"};
        QTest::newRow("release over another link")
            << "press 5 link; move 6 link; release 6 link" << QStringList() << QStringList();
        QTest::newRow("right button presses no link")
            << "press 5 link right; release 5 link right" << QStringList() << QStringList();
        // While whole messages are selected, a link that belongs to the message's content acts
        // like a click on the message: row 5 joins row 8 and no click is logged.
        QTest::newRow("whole items: photo link toggles the message")
            << "link 5 PhotoLink; select 8; press 5 link; release 5 link" << QStringList{"5", "8"}
            << QStringList();
        QTest::newRow("whole items: document link on a selected message")
            << "link 5 DocumentOpenLink; select 5; select 8; press 5 link; release 5 link"
            << QStringList{"8"} << QStringList();
        QTest::newRow("whole items: vote link toggles")
            << "link 5 GroupVoteOpenLink; select 8; press 5 link; release 5 link"
            << QStringList{"5", "8"} << QStringList();
        QTest::newRow("whole items: card peer link toggles")
            << "link 5 PeerLink; card 5; select 8; press 5 link; release 5 link"
            << QStringList{"5", "8"} << QStringList();
        QTest::newRow("whole items: a web link still opens")
            << "select 8; press 5 link; release 5 link" << QStringList{"8"}
            << QStringList{"click m05 1"};
        QTest::newRow("whole items: text click toggles")
            << "select 8; press 5 text; release 5 text" << QStringList{"5", "8"} << QStringList();
        QTest::newRow("window-activating press selects nothing")
            << "select 8; inactive; press 5 text; release 5 text" << QStringList{"8"}
            << QStringList();
        QTest::newRow("window-activating press keeps a text range")
            << "text 5 6 10; inactive; press 7 text; release 7 text" << QStringList{"5:6-10"}
            << QStringList();
        // The press inside 6 to 10 could be the start of dragging that text out, so it is only
        // armed. Released without moving, it counts as a plain click and drops the selection.
        QTest::newRow("press in the text selection arms a drag-out")
            << "text 5 6 10; press 5 8; expect DragArmed; release 5 8" << QStringList()
            << QStringList();
        QTest::newRow("elsewhere in the message a new caret")
            << "text 5 6 10; press 5 15; expect Selecting; move 5 17; release 5 17"
            << QStringList{"5:15-17"} << QStringList();
        QTest::newRow("press on the time clears a text selection")
            << "text 5 6 10; press 7 time; expect DragArmed; release 7 time" << QStringList()
            << QStringList();
        // Symbol 8 lies in the word from 6 to 11, so the whole word is taken, not just the part
        // after the pointer.
        QTest::newRow("double click selects a word")
            << "press 5 8; release 5 8; double 5 8; release 5 8" << QStringList{"5:6-11"}
            << QStringList();
        QTest::newRow("triple click selects the paragraph")
            << "press 5 8; release 5 8; double 5 8; release 5 8; press 5 8; release 5 8"
            << QStringList{"5:0-39"} << QStringList();
        QTest::newRow("triple click farther away is a plain press")
            << "press 5 8; release 5 8; double 5 8; release 5 8; press 5 18; release 5 18"
            << QStringList() << QStringList();
        QTest::newRow("triple click after the interval is a plain press")
            << "press 5 8; release 5 8; double 5 8; release 5 8; wait; press 5 8; release 5 8"
            << QStringList() << QStringList();
        // Symbol 65534 read from its far side gives caret 65535, which would be taken for a whole
        // selected message. The press therefore only arms, and nothing is left in the selection.
        QTest::newRow("a caret reading as a whole item is never stored")
            << "symbol 5 65534 after; press 5 8; expect SelectArmed; release 5 8" << QStringList()
            << QStringList();
        // The button came up without a release event. The hover at 12 finds the drag still open
        // and finishes it there, so the range ends at 12 and not at 9.
        QTest::newRow("a missed release is run by the next move")
            << "press 5 6; move 5 9; hover 5 12; expect Idle" << QStringList{"5:6-12"}
            << QStringList();
    }
    void pressesAndReleases() {
        QFETCH(QString, script);
        QFETCH(QStringList, selected);
        QFETCH(QStringList, clicks);
        Fixture f;
        // The third word of a step is a named spot or a symbol number: "press 5 8" is symbol 8 of
        // row 5, at height 15. Only "time" uses a height of its own.
        const auto point = [&](const QStringList &w) {
            const int row = w.at(1).toInt();
            const QString what = w.at(2);
            if (what == QLatin1String("link")) return f.at(row, kLink, 15);
            if (what == QLatin1String("text")) return f.at(row, kText, 15);
            if (what == QLatin1String("time")) return f.at(row, kTime.x(), kTime.y());
            return f.at(row, Fixture::symbolX(what.toInt()), 15);
        };
        const auto button = [](const QStringList &w) {
            return w.contains(QStringLiteral("right")) ? Qt::RightButton : Qt::LeftButton;
        };
        // Steps are split at a semicolon followed by one space, and words at single spaces, so
        // scripts have to keep to that spacing.
        for (const QString &step : script.split(QStringLiteral("; "))) {
            const QStringList w = step.split(QLatin1Char(' '));
            const QString op = w.at(0);
            if (op == QLatin1String("press")) {
                f.press(point(w), button(w));
            } else if (op == QLatin1String("release")) {
                f.release(point(w), button(w));
            } else if (op == QLatin1String("move")) {
                f.move(point(w));
            } else if (op == QLatin1String("hover")) {
                f.move(point(w), Qt::NoButton);
            } else if (op == QLatin1String("double")) {
                f.doubleClick(point(w));
            } else if (op == QLatin1String("select")) {
                f.list->selectItem(f.row(w.at(1).toInt()));
            } else if (op == QLatin1String("text")) {
                const int row = w.at(1).toInt();
                f.press(f.at(row, Fixture::symbolX(w.at(2).toInt()), 15));
                f.move(f.at(row, Fixture::symbolX(w.at(3).toInt()), 15));
                f.release(f.at(row, Fixture::symbolX(w.at(3).toInt()), 15));
            } else if (op == QLatin1String("inactive")) {
                // Makes the press count as the one that activates the window, which must not
                // change the selection.
                f.host.inactivePress = true;
            } else if (op == QLatin1String("link")) {
                f.row(w.at(1).toInt())->link = TextLinkPtr(new RecordingLink(
                    &f.world.log, qPrintable(w.at(2)), f.row(w.at(1).toInt())->uuid()));
            } else if (op == QLatin1String("card")) {
                f.row(w.at(1).toInt())->media =
                    std::make_unique<HistoryWorld::TestMedia>(MediaTypeContact, false);
            } else if (op == QLatin1String("symbol")) {
                f.row(w.at(1).toInt())->forcedSymbol = w.at(2).toInt();
                f.row(w.at(1).toInt())->forcedAfter = (w.value(3) == QLatin1String("after"));
            } else if (op == QLatin1String("wait")) {
                QTest::qWait(QApplication::doubleClickInterval() + 50);
            } else if (op == QLatin1String("expect")) {
                // Only these four names are known; a script that expects another state needs it
                // added here first.
                static const QMap<QString, ListPointerAction> names = {
                    {"Idle", PointerIdle},
                    {"DragArmed", PointerDragArmed},
                    {"SelectArmed", PointerSelectArmed},
                    {"Selecting", PointerSelecting}};
                QCOMPARE(f.list->action(), names.value(w.at(1)));
            }
        }
        QCOMPARE(f.selectedRows(), selected);
        QCOMPARE(f.world.log.calls(QStringLiteral("click ")), clicks);
        // Every script has to end with the pointer idle, so each press needs its release or a
        // hover that completes it.
        QCOMPARE(f.list->action(), PointerIdle);
    }

    void cardPress_data() {
        QTest::addColumn<QString>("content");
        // Read by its start and its end: "user marks" adds the user and also sets up the read
        // marks.
        QTest::addColumn<QString>("known"); // a peer the registry knows: user, group, gone
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("own account") << R"({"name":"u7"})"
                                     << "" << QStringList{"selfCardHint"};
        // The number after "search" is the kind of peer taken from the name: 0 user, 1 group, 2
        // bot, 3 channel. The search is logged even if the peer is unknown; the profile opens only
        // for a known one.
        QTest::newRow("unknown user: lookup only") << R"({"name":"u50"})"
                                                   << "" << QStringList{"search 0 u50"};
        QTest::newRow("known user: profile")
            << R"({"name":"u50"})"
            << "user" << QStringList{"search 0 u50", "profile u50"};
        QTest::newRow("group") << R"({"name":"u1_9"})"
                               << "group" << QStringList{"search 1 u1_9", "profile u1_9"};
        QTest::newRow("read marks of an outgoing group card: lookup only")
            << R"({"name":"u50"})"
            << "user marks" << QStringList{"search 0 u50"};
        QTest::newRow("disbanded group") << R"({"name":"u1_9"})"
                                         << "gone" << QStringList{"search 1 u1_9", "groupNotFound"};
        QTest::newRow("bot") << R"({"name":"bot_x"})"
                             << "" << QStringList{"search 2 bot_x"};
        QTest::newRow("channel") << R"({"name":"news"})"
                                 << "" << QStringList{"search 3 news"};
        // Content that is not a JSON object with a string name must lead to no call at all; this
        // and the next two rows each break one of those conditions.
        QTest::newRow("not JSON") << "u50"
                                  << "" << QStringList();
        QTest::newRow("not an object") << R"(["u50"])"
                                       << "" << QStringList();
        QTest::newRow("name not a string") << R"({"name":50})"
                                           << "" << QStringList();
    }
    void cardPress() {
        QFETCH(QString, content);
        QFETCH(QString, known);
        QFETCH(QStringList, calls);
        Xmpp::setSelf(QStringLiteral("u7"));
        Fixture f;
        const QString name = QStringLiteral("u50");
        if (known.startsWith(QLatin1String("user"))) f.world.addUser(name);
        if (known == QLatin1String("group") || known == QLatin1String("gone")) {
            Xmpp::Group group(QStringLiteral("u1_9"));
            Xmpp::peerData()->addGroup(&group, false);
            if (known == QLatin1String("gone")) {
                Xmpp::peerData()->setDissolutionGroups(QStringLiteral("u1_9"));
            }
        }
        Xmpp::Message *message = f.row(5)->message();
        message->setType(Xmpp::Message::Card);
        message->setContent(content);
        QPoint press = f.at(5, kText, 15);
        if (known.endsWith(QLatin1String("marks"))) {
            // An outgoing group message someone read: its right margin holds the read marks.
            message->setDir(Xmpp::Message::Send);
            message->setChatType(Xmpp::Message::GroupChat);
            message->setReadState(Xmpp::Message::groupSomeoneRead);
            // With the history 20 wider than the bubble's right edge, a press 10 inside that edge
            // falls on the marks instead of the card's body.
            f.history->setWidth(kBubbleRight + 20);
            press = f.at(5, kBubbleRight - 10, 15);
        }
        f.press(press);
        // A card reacts to the press itself, so the action is idle again before any release, and
        // the calls are compared before the release is sent.
        QCOMPARE(f.list->action(), PointerIdle);
        // The prefix "se" catches both search and selfCardHint. The lists are joined by kind, not
        // by time, so the comparison shows which calls were made but not their order across kinds.
        QStringList seen = f.world.log.calls(QStringLiteral("se")) +
                           f.world.log.calls(QStringLiteral("profile")) +
                           f.world.log.calls(QStringLiteral("groupNotFound"));
        QCOMPARE(seen, calls);
        f.release(press);
    }

    void keys() {
        Fixture f;
        const auto key = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QKeyEvent e(QEvent::KeyPress, k, m);
            // Starts out accepted, so a false result means a handler actively ignored the key. Qt
            // offers an ignored key to the parent widgets too, so false also means that none of
            // them took it.
            e.setAccepted(true);
            QApplication::sendEvent(f.list, &e);
            return e.isAccepted();
        };
        QVERIFY(key(Qt::Key_Escape));
        QCOMPARE(f.world.log.count(QStringLiteral("escape")), 1);
        // An ignored Copy is left free for others to handle; the same key is accepted below once
        // two messages are selected.
        QVERIFY(!key(Qt::Key_C, Qt::ControlModifier)); // Copy with nothing selected
        QVERIFY(!key(Qt::Key_A));
        f.list->selectItem(f.row(5));
        f.list->selectItem(f.row(6));
        QVERIFY(key(Qt::Key_C, Qt::ControlModifier));
        QCOMPARE(QApplication::clipboard()->text(), f.list->getSelectedText());
        // One undeletable message among the two blocks the whole deletion; the other one is not
        // deleted by itself.
        f.row(6)->deletable = false;
        key(Qt::Key_Delete);
        QCOMPARE(f.world.log.count(QStringLiteral("deleteSelected")), 0);
        f.row(6)->deletable = true;
        key(Qt::Key_Delete);
        QCOMPARE(f.world.log.count(QStringLiteral("deleteSelected")), 1);
    }

private:
    // Exists from initTestCase to cleanupTestCase, so it outlasts each Fixture built in between.
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
};

QTEST_MAIN(HistoryInnerTest)
#include "tst_historyinner.moc"
