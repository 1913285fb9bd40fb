// The hover dropdown (rows, layout, keys, hover timers, one highlighted row), the file-drop
// overlay (hover, drops through the parent, the chat screen's four drag kinds) and the
// mirrored rectangle.

#include "chat/DragArea.h"
#include "chat/Dropdown.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "support/WidgetEvents.h"
#include "support/WidgetTestEnv.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace TestSupport;

namespace {

// Sides are numbered 0 left, 1 top, 2 right, and anything else bottom.
int pad(int side) {
    const QMargins &m = st::dropdownDef.padding;
    return side == 0 ? m.left() : side == 1 ? m.top() : side == 2 ? m.right() : m.bottom();
}
// The gap between two visible rows is exactly as thick as the separator drawn in it.
int skip() { return int(st::dropdownDef.borderWidth); }

// A row of a given width, hidden before it is added when asked.
IconedButton *row(int width, bool hidden = false) {
    // Made without a parent, because callers pass it straight to addButton(). Only the width is
    // set: the height comes from the style, so all rows are equally high and geometry() can count
    // in row heights.
    auto *b = new IconedButton(nullptr, st::dropdownAttachDocument, QStringLiteral("Row"));
    b->resize(width, b->height());
    if (hidden) b->hide();
    return b;
}

// A drag event as the window delivers it to the widget under the pointer.
void deliverDrag(QWidget *w, QEvent *e) { static_cast<QObject *>(w)->event(e); }

// Sent directly to the widget, so it works without keyboard focus.
void key(QWidget *w, int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// One character per row from the top, '1' for a highlighted one. Hidden rows are included, so
// positions match the indexes in buttons().
QString overRows(const Dropdown &d) {
    QString out;
    for (IconedButton *b : d.buttons()) out += (b->getState() & Button::FlagOver) ? '1' : '0';
    return out;
}

// A parent that records what its drag handlers see and accepts drops when told.
class DropParent : public QWidget {
public:
    bool acceptDrop = false;
    QList<QPoint> enterPositions;
    int leaves = 0;
    int drops = 0;

protected:
    // Stores the position as it arrives, so a test can tell whether the sender converted it to
    // this widget's coordinates.
    void dragEnterEvent(QDragEnterEvent *e) override { enterPositions << e->pos(); }
    void dragLeaveEvent(QDragLeaveEvent *) override { ++leaves; }
    void dropEvent(QDropEvent *e) override {
        ++drops;
        // A drop event starts out ignored, so doing nothing here is a refusal.
        if (acceptDrop) e->acceptProposedAction();
    }
};

} // namespace

// The environment lasts for the whole run, the window for one test. Fades advance only when a test
// calls step() on the environment, and 200 is enough to finish one; the hide timer is a real timer
// and needs the event loop.
class DropdownTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    // Deleted in cleanup() together with the widgets a test put in it.
    QWidget *_window = nullptr;

    // A dropdown shown in a window, its fade in done.
    Dropdown *shownDropdown(int rows) {
        auto *d = new Dropdown(_window);
        for (int i = 0; i < rows; ++i) d->addButton(row(80));
        // Hidden first, so that showStart() begins a real fade in instead of finding the dropdown
        // already in place.
        d->hide();
        d->showStart();
        _env->step(200);
        return d;
    }

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }
    void init() {
        _window = new QWidget;
        _window->resize(400, 400);
        // Children count as visible only inside a shown window.
        _window->show();
    }
    void cleanup() {
        delete _window;
        // The layout direction is a global setting that rtlrect() changes, so it is put back after
        // every test.
        cSetRtl(false);
    }

    void geometry() {
        // Never shown, so isVisible() is false for all its rows. The layout must therefore go by
        // whether a row was hidden explicitly; otherwise the heights below would stay at the bare
        // padding.
        Dropdown d(nullptr);
        const int empty = pad(1) + pad(3);
        QCOMPARE(d.height(), empty);
        QCOMPARE(d.width(), pad(0) + pad(2));

        IconedButton *first = d.addButton(row(60));
        const int rowHeight = first->height();
        QCOMPARE(d.size(), QSize(pad(0) + pad(2) + 60, empty + rowHeight));

        // A hidden row widens the dropdown and every row with it, but adds no height.
        d.addButton(row(90, true));
        QCOMPARE(d.size(), QSize(pad(0) + pad(2) + 90, empty + rowHeight));
        QCOMPARE(first->width(), 90);

        // A narrower row takes the inner width.
        IconedButton *third = d.addButton(row(30));
        QCOMPARE(third->width(), 90);
        // Two of the three rows are visible, which makes two row heights and a single gap. The
        // third row sits directly after the first, as if the hidden one were not there.
        QCOMPARE(d.height(), empty + 2 * rowHeight + skip());
        QCOMPARE(third->pos(), QPoint(pad(0), pad(1) + rowHeight + skip()));

        // The owner hides and shows rows, then asks for a new layout.
        first->hide();
        d.updateButtons();
        // One visible row has no gap at all, and it moves up to the top padding.
        QCOMPARE(d.height(), empty + rowHeight);
        QCOMPARE(third->pos(), QPoint(pad(0), pad(1)));

        third->hide();
        d.updateButtons();
        QCOMPARE(d.height(), empty);

        d.resetButtons();
        QVERIFY(d.buttons().isEmpty());
        // The width falls back to the padding too, so the 90 of the removed row is forgotten.
        QCOMPARE(d.size(), QSize(pad(0) + pad(2), empty));
    }

    // Separators lie between visible rows only: none above the first, none for a hidden one.
    void separators() {
        Dropdown *d = shownDropdown(3);
        // Two visible rows remain out of three, so one separator is expected: skip() lines of
        // pixels, not twice that.
        d->buttons().at(1)->hide();
        d->updateButtons();
        const QImage shot = myGrab(d).toImage();
        const QColor separator = st::dropdownDef.borderColor->color;
        const IconedButton *last = d->buttons().at(2);
        const int x = d->width() - pad(2) - 3; // clear of the rows' texts
        int lines = 0;
        // Runs from one line above the first row to one line below the last, so a separator drawn
        // at either end would be counted and fail the test.
        for (int y = pad(1) - 1; y < d->height() - pad(3) + 1; ++y) {
            if (shot.pixelColor(x, y) == separator) ++lines;
        }
        QCOMPARE(lines, skip());
        // The count alone doesn't say where the lines are; this one must lie directly above the
        // last row.
        QCOMPARE(shot.pixelColor(x, last->y() - 1), separator);
    }

    void keys_data() {
        QTest::addColumn<QString>("hidden"); // one character per row, 'h' hidden
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("selected");
        QTest::newRow("Up without selection: last visible") << "..h" << QList<int>{Qt::Key_Up} << 1;
        QTest::newRow("Down without selection: first visible")
            << "h.." << QList<int>{Qt::Key_Down} << 1;
        // Trace: rows 0 and 3 are hidden, so three presses of Down select 1, then 2, then 1 again.
        QTest::newRow("Down past the last visible wraps to the first visible")
            << "h..h" << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << 1;
        // Trace: only rows 0 and 2 are visible, so three presses of Up select 2, then 0, then 2
        // again.
        QTest::newRow("Up past the first visible wraps to the last visible")
            << ".h.h" << QList<int>{Qt::Key_Up, Qt::Key_Up, Qt::Key_Up} << 2;
        QTest::newRow("every row hidden: nothing") << "hhh" << QList<int>{Qt::Key_Down} << -1;
        QTest::newRow("other keys do nothing") << "..." << QList<int>{Qt::Key_Left} << -1;
    }
    void keys() {
        QFETCH(QString, hidden);
        QFETCH(QList<int>, keys);
        QFETCH(int, selected);
        Dropdown *d = shownDropdown(hidden.size());
        for (int i = 0; i < hidden.size(); ++i) {
            if (hidden.at(i) == 'h') d->buttons().at(i)->hide();
        }
        d->updateButtons();
        for (int k : keys) key(d, k);
        QCOMPARE(d->selected(), selected);
        // Exactly one row may be highlighted, the selected one. With -1 no row may be.
        QString expected(hidden.size(), '0');
        if (selected >= 0) expected[selected] = '1';
        QCOMPARE(overRows(*d), expected);
    }

    void enterAndEscape() {
        Dropdown *d = shownDropdown(2);
        QSignalSpy clicked0(d->buttons().at(0), &Button::clicked);
        QSignalSpy clicked1(d->buttons().at(1), &Button::clicked);
        // With nothing selected, Return must not click any row.
        key(d, Qt::Key_Return);
        QCOMPARE(clicked0.count() + clicked1.count(), 0);
        // Up without a selection picks the last row, so Enter has to click row 1 and not row 0.
        key(d, Qt::Key_Up);
        key(d, Qt::Key_Enter);
        QCOMPARE(clicked1.count(), 1);
        QCOMPARE(clicked0.count(), 0);

        QSignalSpy hiding(d, &Dropdown::hiding);
        key(d, Qt::Key_Escape);
        QVERIFY(d->hidingNow());
        _env->step(200);
        QVERIFY(d->isHidden());
        // Emitted once for the whole fade out. The selection is dropped as well, so the next
        // showing starts without a highlighted row.
        QCOMPARE(hiding.count(), 1);
        QCOMPARE(d->selected(), -1);
        QCOMPARE(overRows(*d), QStringLiteral("00"));
    }

    // The mouse and the keys share one highlighted row.
    void oneHighlightedRow() {
        Dropdown *d = shownDropdown(3);
        key(d, Qt::Key_Down);
        QCOMPARE(overRows(*d), QStringLiteral("100"));
        // The mouse takes the highlight away from the row chosen by key. The next Up counts from
        // the mouse's row, 2 to 1, and not from the old one.
        sendEnter(d->buttons().at(2));
        QCOMPARE(d->selected(), 2);
        QCOMPARE(overRows(*d), QStringLiteral("001"));
        key(d, Qt::Key_Up);
        QCOMPARE(d->selected(), 1);
        QCOMPARE(overRows(*d), QStringLiteral("010"));
        // Leaving a row clears the highlight even though it was the key that put it there.
        sendLeave(d->buttons().at(1));
        QCOMPARE(d->selected(), -1);
        QCOMPARE(overRows(*d), QStringLiteral("000"));
    }

    void ownerHover() {
        QWidget *owner = new QWidget(_window);
        auto *d = new Dropdown(_window);
        d->addButton(row(80));
        d->hide();
        // The dropdown watches its owner as an event filter, so the events sent to the owner below
        // are what open and close it.
        owner->installEventFilter(d);

        sendEnter(owner);
        QVERIFY(d->isVisible());
        QVERIFY(d->animating());
        // Less than the full fade, so that the leave below meets a fade in that is still running.
        _env->step(60);
        // Leaving the owner while the fade in runs starts the fade out at once.
        sendLeave(owner);
        QVERIFY(d->hidingNow());
        QVERIFY(!d->hideTimer().isActive());
        _env->step(30);
        const double halfway = d->opacity();
        QVERIFY(halfway > 0 && halfway < 1);
        // Back on the owner: the fade turns and goes on from where it stands.
        sendEnter(owner);
        QVERIFY(!d->hidingNow());
        _env->step(10);
        QVERIFY(d->opacity() > halfway);
        _env->step(200);
        QCOMPARE(d->opacity(), 1.);
        QVERIFY(!d->animating());

        // Fully shown: the owner's leave hides on the next turn of the event loop.
        sendLeave(owner);
        QVERIFY(d->hideTimer().isActive());
        QCOMPARE(d->hideTimer().interval(), 0);
        // Only the timer needs real time here; once it has fired, the fade is stepped by hand
        // again.
        QTRY_VERIFY(d->hidingNow());
        _env->step(200);
        QVERIFY(d->isHidden());

        // A left press on the owner toggles; another button does nothing.
        sendPress(owner);
        QVERIFY(d->isVisible() && !d->hidingNow());
        _env->step(200);
        sendMouse(owner, QEvent::MouseButtonPress, QPoint(1, 1), Qt::RightButton);
        QVERIFY(!d->hideTimer().isActive() && !d->hidingNow());
        // The second left press meets a fully shown dropdown and goes through the hide timer, as
        // the owner's leave does.
        sendPress(owner);
        QVERIFY(d->hideTimer().isActive());
    }

    void ownLeave() {
        Dropdown *d = shownDropdown(1);
        sendLeave(d);
        QVERIFY(d->hideTimer().isActive());
        // Longer than the owner's zero delay, so the pointer may slip off the dropdown and return
        // without closing it.
        QCOMPARE(d->hideTimer().interval(), 300);
        // Back within the delay: it stays.
        sendEnter(d);
        QVERIFY(!d->hideTimer().isActive());
        QVERIFY(!d->hidingNow());

        // Entering while it fades out brings it back to full opacity.
        d->hideStart();
        _env->step(50);
        QVERIFY(d->opacity() < 1);
        sendEnter(d);
        QVERIFY(!d->hidingNow());
        _env->step(200);
        QCOMPARE(d->opacity(), 1.);
        QVERIFY(d->isVisible());

        // Leaving while a fade runs starts the fade out at once.
        d->hideStart();
        sendEnter(d);
        sendLeave(d);
        QVERIFY(d->hidingNow());
        QVERIFY(!d->hideTimer().isActive());
    }

    // A fade out that has not stepped yet still stands at full opacity; entering turns it
    // back all the same.
    void showStartTurnsBackAnUnsteppedFadeOut() {
        Dropdown *d = shownDropdown(1);
        d->hideStart();
        // Opacity alone can't tell this state from fully shown. If showStart() went by it and did
        // nothing, the dropdown would still fade away.
        QCOMPARE(d->opacity(), 1.);
        d->showStart();
        QVERIFY(!d->hidingNow());
        _env->step(200);
        QVERIFY(d->isVisible());
    }

    void fastHideAndOverlaps() {
        Dropdown *d = shownDropdown(2);
        // Moved off the window's corner, so that mixing up local and global coordinates would show
        // in the checks below.
        d->move(50, 60);
        const QPoint origin = d->mapToGlobal(QPoint(pad(0), pad(1)));
        const QRect inside(origin, QSize(10, 10));
        QVERIFY(d->overlaps(inside));
        // The same square shifted left by the padding is no longer wholly inside the rows' area,
        // and that is enough for a no.
        QVERIFY(!d->overlaps(inside.translated(-pad(0), 0))); // on the padding
        const QRect whole(origin,
                          QSize(d->width() - pad(0) - pad(2), d->height() - pad(1) - pad(3)));
        QVERIFY(d->overlaps(whole)); // edges included

        d->hideStart();
        _env->step(50);
        QVERIFY(!d->overlaps(inside)); // while fading

        // Connected after the fade began. fastHide() ends that fade without the signal, and the
        // step of 200 below shows that nothing left over from it emits the signal later.
        QSignalSpy hiding(d, &Dropdown::hiding);
        d->fastHide();
        QVERIFY(d->isHidden());
        QCOMPARE(d->opacity(), 0.);
        QVERIFY(!d->animating());
        _env->step(200);
        QCOMPARE(hiding.count(), 0);
        QVERIFY(!d->overlaps(inside));
    }

    void dragAreaHover_data() {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<bool>("hovered");
        // The area is 300 by 200 with its hover zone inside the padding. The column at m.left() is
        // the first inside and the one before it is outside; the line at 200 - m.bottom() is the
        // first outside at the bottom.
        const QMargins &m = st::dragPadding;
        QTest::newRow("inner top left") << QPoint(m.left(), m.top()) << true;
        QTest::newRow("middle") << QPoint(150, 100) << true;
        QTest::newRow("left padding") << QPoint(m.left() - 1, 100) << false;
        QTest::newRow("bottom padding") << QPoint(150, 200 - m.bottom()) << false;
    }
    void dragAreaHover() {
        QFETCH(QPoint, pos);
        QFETCH(bool, hovered);
        auto *area = new DragArea(_window);
        area->setGeometry(0, 0, 300, 200);
        area->otherEnter();
        _env->step(200);
        // Plain mouse moves and drag moves must follow the same rule for the hover, so both are
        // sent to the same point.
        sendMouse(area, QEvent::MouseMove, pos, Qt::NoButton);
        QCOMPARE(area->hovered(), hovered);

        QMimeData mime;
        QDragMoveEvent move(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        deliverDrag(area, &move);
        QCOMPARE(area->hovered(), hovered);
        QCOMPARE(move.isAccepted(), hovered);
        // Over the padding the move is refused and its action set to ignore, so a drop there is
        // not offered.
        QCOMPARE(move.dropAction(), hovered ? Qt::CopyAction : Qt::IgnoreAction);
        // The colour fades to its new value, so it is compared only after the fade is done.
        _env->step(200);
        QCOMPARE(area->textColor(), (hovered ? st::dragDropColor : st::dragColor)->color);
    }

    void dragAreaDrop_data() {
        QTest::addColumn<bool>("parentAccepts");
        QTest::newRow("parent accepts") << true;
        QTest::newRow("parent refuses") << false;
    }
    void dragAreaDrop() {
        QFETCH(bool, parentAccepts);
        auto *parent = new DropParent;
        parent->setParent(_window);
        parent->setGeometry(0, 0, 400, 400);
        parent->acceptDrop = parentAccepts;
        auto *area = new DragArea(parent);
        // The offset makes the two coordinate systems differ: (50, 50) in the area is (70, 80) in
        // the parent.
        area->setGeometry(20, 30, 300, 200);
        area->otherEnter();
        _env->step(200);
        // Holds the pointers as received, so that the check can ask for the very same mime object
        // and not a copy.
        QList<const QMimeData *> got;
        connect(area, &DragArea::dropped, this, [&got](const QMimeData *m) { got << m; });

        QMimeData mime;
        mime.setText(QStringLiteral("x"));
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        deliverDrag(area, &enter);
        // The enter is accepted even though its action is ignore. Qt sends later moves, leaves and
        // drops only to a widget that accepted the enter.
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::IgnoreAction);
        // The parent sees the drag in its own coordinates.
        QCOMPARE(parent->enterPositions, QList<QPoint>{QPoint(70, 80)});

        QDropEvent drop(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        deliverDrag(area, &drop);
        QCOMPARE(parent->drops, 1);
        // The parent's answer is also the area's answer to the drop, and dropped() is emitted only
        // if that answer was yes.
        QCOMPARE(drop.isAccepted(), parentAccepts);
        QCOMPARE(got.size(), parentAccepts ? 1 : 0);
        if (parentAccepts) QCOMPARE(got.first(), &mime);

        QDragLeaveEvent leave;
        deliverDrag(area, &leave);
        QCOMPARE(parent->leaves, 1);
        QVERIFY(!area->hovered());
    }

    // The pointer in dropped() dies with the drop event: a queued delivery would hand a
    // dangling pointer over, so a queued connection is refused when made by signature and
    // never delivered when made by member pointer.
    void droppedIsDirectOnly() {
        DropParent parent;
        // Needed for dropped() to be emitted at all, since a refused drop emits nothing.
        parent.acceptDrop = true;
        // Created after its parent on the stack, so it is destroyed first and the parent doesn't
        // try to delete it.
        DragArea area(&parent);
        area.resize(300, 200);
        QObject receiver;
        // Also a check: the test fails if the announced warning does not come. The slot named in
        // the connection is never called, because the connection is not made.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot queue arguments"));
        QVERIFY(!connect(&area, SIGNAL(dropped(DroppedMimeData)), &receiver, SLOT(deleteLater()),
                         Qt::QueuedConnection));

        int queued = 0;
        int direct = 0;
        connect(
            &area, &DragArea::dropped, &receiver, [&queued](const QMimeData *) { ++queued; },
            Qt::QueuedConnection);
        connect(&area, &DragArea::dropped, &receiver, [&direct](const QMimeData *) { ++direct; });
        QMimeData mime;
        QDropEvent drop(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Connecting by member pointer succeeds, and Qt finds that the argument can't be queued
        // when the signal is emitted. The warning is therefore expected here, at the drop.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot queue arguments"));
        deliverDrag(&area, &drop);
        // Would deliver a queued call if one had been posted. Without it, the zero below would
        // prove nothing.
        QCoreApplication::processEvents();
        QCOMPARE(direct, 1);
        QCOMPARE(queued, 0);
    }

    void dragAreaFades() {
        auto *area = new DragArea(_window);
        area->setGeometry(0, 0, 300, 200);
        area->otherEnter();
        const QRect inside(area->mapToGlobal(QPoint(50, 50)), QSize(10, 10));
        QVERIFY(!area->overlaps(inside)); // while fading in
        _env->step(200);
        QVERIFY(area->overlaps(inside));
        // This square lies in the corner, on the padding, so it does not count even though the
        // area is fully shown.
        QVERIFY(!area->overlaps(QRect(area->mapToGlobal(QPoint(0, 0)), QSize(5, 5))));

        sendMouse(area, QEvent::MouseMove, QPoint(50, 50), Qt::NoButton);
        QVERIFY(area->hovered());
        // fastHide keeps the hover and the colour.
        _env->step(200);
        area->fastHide();
        QVERIFY(area->isHidden());
        QVERIFY(area->hovered());
        QCOMPARE(area->textColor(), st::dragDropColor->color);

        area->otherEnter();
        _env->step(200);
        area->otherLeave();
        // The hover and the overlap end as soon as the leave starts; the colour and the visibility
        // follow with the fade.
        QVERIFY(!area->hovered());
        QVERIFY(!area->overlaps(inside));
        _env->step(200);
        QVERIFY(area->isHidden());
        QCOMPARE(area->textColor(), st::dragColor->color);
    }

    // The chat screen's two overlays for each kind of drag.
    void chatScreenDragKinds_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("document"); // "shown|text|description", "leave" or "fast"
        QTest::addColumn<QString>("photo");
        QTest::newRow("none") << int(DragState::None) << "leave"
                              << "leave";
        QTest::newRow("files") << int(DragState::Files)
                               << "shown|Drop files here|to send them as files"
                               << "fast";
        QTest::newRow("images either way")
            << int(DragState::PhotoFiles)
            << "shown|Drop images here|to send them without compression"
            << "shown|Drop photos here|to send them in a quick way";
        QTest::newRow("images as photos only")
            << int(DragState::Image) << "fast"
            << "shown|Drop images here|to send them in a quick way";
    }
    void chatScreenDragKinds() {
        QFETCH(int, kind);
        QFETCH(QString, document);
        QFETCH(QString, photo);
        DragArea *areas[2] = {new DragArea(_window), new DragArea(_window)};
        for (DragArea *a : areas) {
            a->setGeometry(0, 0, 300, 200);
            // Both areas start fully shown, so that hiding one, at once or with a fade, can be
            // seen as a change.
            a->otherEnter();
        }
        _env->step(200);
        updateDragAreas(areas[0], areas[1], DragState(kind));
        const QString expected[2] = {document, photo};
        for (int i = 0; i < 2; ++i) {
            DragArea *a = areas[i];
            const QString &e = expected[i];
            if (e == QLatin1String("fast")) {
                QVERIFY(a->isHidden());
                // An area hidden at once must leave no fade running; this sets "fast" apart from
                // "leave".
                QVERIFY(!a->animating());
            } else if (e == QLatin1String("leave")) {
                QVERIFY(a->hidingNow());
            } else {
                QVERIFY(a->isVisible() && !a->hidingNow());
                // section('|', 1) cuts off the leading "shown" and keeps the text and description
                // joined by the same bar.
                QCOMPARE(a->text() + '|' + a->description(), e.section('|', 1));
            }
        }
    }

    void rtlrect_data() {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("left to right") << false << QRect(10, 0, 20, 5);
        // Mirrored in an outer width of 100: 100 - 10 - 20 = 70. Width, height and y stay as they
        // are.
        QTest::newRow("right to left") << true << QRect(70, 0, 20, 5);
    }
    void rtlrect() {
        QFETCH(bool, rtl);
        QFETCH(QRect, expected);
        cSetRtl(rtl);
        // The leading :: is needed because this slot has the same name and would hide the function
        // being tested.
        QCOMPARE(::rtlrect(10, 0, 20, 5, 100), expected);
        QCOMPARE(::rtlrect(QRect(10, 0, 20, 5), 100), expected);
    }
};

QTEST_MAIN(DropdownTest)
#include "tst_dropdown.moc"
