// The popup menu: item texts and widths, keys, presses, the closing chain and its fade,
// placement on the screen (turned to the point's other side, or moved, as desktop menus are,
// its edge wholly on the screen), deletion around a trigger, and the pixels of its rows.

#include "core/settings.h"
#include "support/PixelChecks.h"
#include "support/WidgetEvents.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"
#include "ui/widgets/popupplacement.h"

#include <QLineEdit>
#include <QScreen>
#include <QtTest>
#include <memory>

using namespace TestSupport;

// Sends key and mouse events straight to PopupMenu widgets, then reads back their selection,
// geometry, visibility and pixels. makeMenu builds a menu from short item lists, and itemCenter
// works out from the style where a row lies, so that presses and pixel probes hit it. The shared
// environment moves the fades on through step() and says whether windows may be see-through; a
// test that changes the latter sets it back. A hidden top menu is deleted by a deferred event,
// which cleanup() delivers after each test, so the tests hold menus by QPointer and delete those
// that were not hidden. The placement rule is also tested alone, as a function of plain
// rectangles.
Q_DECLARE_METATYPE(QMargins)

namespace {

// With enabled set by default, most items can be written as just {"Two"}.
struct Item {
    QString text; // "-" for a separator
    bool enabled = true;
};

// A top menu (deleted when hidden, so kept by a guarded pointer) with the given items.
QPointer<PopupMenu> makeMenu(const QVector<Item> &items, QObject *receiver = nullptr) {
    auto *menu = new PopupMenu(st::defaultPopupMenu);
    for (const Item &item : items) {
        // Parented to the menu, so the actions are deleted with it.
        auto *action = new QAction(item.text, menu);
        // The separator and enabled flags are set before addAction, so the menu meets the action
        // in its final state.
        if (item.text == QLatin1String("-")) action->setSeparator(true);
        action->setEnabled(item.enabled);
        menu->addAction(action);
    }
    return menu;
}

// sendEvent goes directly to the widget, whatever has the focus, and returns when the key has been
// handled. The caller can check the result on the next line. No release is sent.
void key(QWidget *w, int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The global centre of an item's row.
QPoint itemCenter(PopupMenu *menu, int index) {
    // Repeats the menu's own layout: shadow margin, skip, then the rows one below another. For
    // index 2 of an item, a separator and an item, the row starts at margin + skip + itemHeight +
    // separatorHeight. If the menu's layout changes, this has to follow, or presses and pixel
    // probes land on the wrong row.
    const QMargins m = menu->shadowMargins();
    const int itemHeight =
        int(st::defaultPopupMenu.itemPadding.top() + st::defaultPopupMenu.itemFont->height +
            st::defaultPopupMenu.itemPadding.bottom());
    const int separatorHeight =
        int(st::defaultPopupMenu.separatorPadding.top() + st::defaultPopupMenu.separatorWidth +
            st::defaultPopupMenu.separatorPadding.bottom());
    int top = m.top() + int(st::defaultPopupMenu.skip);
    for (int i = 0; i < index; ++i)
        top += menu->actions()[i]->isSeparator() ? separatorHeight : itemHeight;
    // The row's own kind decides its height, so the centre is right for a separator too.
    const int h = menu->actions()[index]->isSeparator() ? separatorHeight : itemHeight;
    return menu->mapToGlobal(QPoint(menu->width() / 2, top + h / 2));
}

void moveTo(PopupMenu *menu, QPoint global) {
    // The local point is derived from the global one, so the two positions in the event agree.
    const QPoint local = menu->mapFromGlobal(global);
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(menu, &move);
}

void pressAt(PopupMenu *menu, QPoint global) {
    // The pointer moves to the spot first, as a real one would, so the menu has seen the hover
    // before the press. No release follows: the press alone must act.
    moveTo(menu, global);
    const QPoint local = menu->mapFromGlobal(global);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(menu, &press);
}

QRect screenRect() { return QGuiApplication::primaryScreen()->geometry(); }

} // namespace

// Makes Item, and with it QVector<Item>, usable as a test data column. The macro specialises a Qt
// template, so it has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Item)

class PopupMenuTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

    void step(int ms) { _env->step(ms); }

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() {
        // Menus still waiting for deletion must go while the environment exists, hence before the
        // reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _env.reset();
    }
    // Qt Test calls this after each test function, and some tests call it themselves. Deferred
    // deletes wait for an event loop to deliver them; naming the event type delivers them here,
    // for all objects.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void textsAndWidths() {
        // The tab divides the item's text from its shortcut, and an item without one has an empty
        // shortcut.
        auto menu = makeMenu({{"Copy\tCtrl+C"}, {"Paste"}});
        QCOMPARE(menu->itemText(0), QStringLiteral("Copy"));
        QCOMPARE(menu->shortcutText(0), QStringLiteral("Ctrl+C"));
        QCOMPARE(menu->shortcutText(1), QString());
        // The width for two short items, to which the menu must return once the long text is gone.
        const int before = menu->width();
        QVERIFY(before >= int(st::defaultPopupMenu.widthMin));

        // Too wide: elided at the right so that text, margins and shortcut fit the most.
        auto *wide = new QAction(QString(60, QLatin1Char('W')) + "\tCtrl+Shift+W", menu.data());
        menu->addAction(wide);
        const int most = int(st::defaultPopupMenu.widthMax);
        QCOMPARE(menu->width(), most);
        const QString shown = menu->itemText(2);
        // Three things must hold together: the width stops at the maximum, the text ends in an
        // ellipsis (U+2026), and the shortcut is not shortened to make room.
        QVERIFY(shown.endsWith(QChar(0x2026)));
        const QMargins m = menu->shadowMargins();
        const QMargins pad = st::defaultPopupMenu.itemPadding;
        const style::Font &font = st::defaultPopupMenu.itemFont;
        // The second pad.left() is the gap between the text and the shortcut. Without it the two
        // could touch and the sum would still pass.
        QVERIFY(m.left() + pad.left() + font->width(shown) + pad.right() + m.right() + pad.left() +
                    font->width(QStringLiteral("Ctrl+Shift+W")) <=
                most);

        // Adding a short item never shrinks; a changed text may.
        menu->addAction(new QAction(QStringLiteral("x"), menu.data()));
        QCOMPARE(menu->width(), most);
        wide->setText(QStringLiteral("Short"));
        // The new text has no tab, so the long shortcut goes as well, and neither "Short" nor "x"
        // needs more than the first width.
        QCOMPARE(menu->width(), before);
        // This menu was not shown, so no hiding will delete it.
        delete menu;
    }

    // Where the screen shows see-through windows the menu keeps a shadow margin around its
    // items; where nothing composes the screen it would show black, so the menu is opaque
    // with a one-pixel edge in the dropdown border's colour.
    void shadowOrEdge() {
        for (const bool translucent : {true, false}) {
            // Set before the menu is built, because the menu already has its margins and window
            // attribute before it is shown.
            _env->media->translucent = translucent;
            QPointer<PopupMenu> menu = makeMenu({{"Copy"}, {"Paste"}});
            const QMargins m = menu->shadowMargins();
            QCOMPARE(menu->testAttribute(Qt::WA_TranslucentBackground), translucent);
            if (translucent) {
                QVERIFY(m.left() > 1 && m.bottom() > 1);
            } else {
                QCOMPARE(m, QMargins(1, 1, 1, 1));
                menu->popup(QPoint(100, 100));
                const QImage shot = menu->grab().toImage();
                // Column 0 at mid-height is the left edge; row 3, probed next, lies inside the
                // one-pixel top edge and shows the background.
                QCOMPARE(shot.pixelColor(0, shot.height() / 2).rgb(),
                         st::dropdownDef.borderColor->color.rgb());
                QCOMPARE(shot.pixelColor(shot.width() / 2, 3).rgb(),
                         st::defaultPopupMenu.itemBgColor->color.rgb());
            }
            delete menu;
        }
        // The environment is shared with the tests that follow, which expect the see-through
        // setting.
        _env->media->translucent = true;
    }

    void keys_data() {
        QTest::addColumn<QVector<Item>>("items");
        QTest::addColumn<QVector<int>>("keys");
        QTest::addColumn<int>("selected");
        // Just indexes 2 and 4 can be selected: 0 and 3 are separators, 1 and 5 are disabled. Up
        // from none therefore passes over 5 to reach 4, and three Downs go 2, 4 and round to 2.
        const QVector<Item> mixed{{"-"}, {"One", false}, {"Two"},
                                  {"-"}, {"Three"},      {"Four", false}};
        QTest::newRow("down from none") << mixed << QVector<int>{Qt::Key_Down} << 2;
        QTest::newRow("up from none") << mixed << QVector<int>{Qt::Key_Up} << 4;
        QTest::newRow("down skips and wraps")
            << mixed << QVector<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << 2;
        // With nothing to select, the search must still come to an end, and the selection stays at
        // -1.
        QTest::newRow("all disabled") << QVector<Item>{{"a", false}, {"-"}, {"b", false}}
                                      << QVector<int>{Qt::Key_Down, Qt::Key_Up} << -1;
        QTest::newRow("other keys") << mixed << QVector<int>{Qt::Key_A, Qt::Key_Left} << -1;
    }
    void keys() {
        QFETCH(QVector<Item>, items);
        QFETCH(QVector<int>, keys);
        QFETCH(int, selected);
        auto menu = makeMenu(items);
        menu->popup(QPoint(100, 100));
        for (int k : keys) key(menu, k);
        QCOMPARE(menu->selected(), selected);
        // Moving the selection, or pressing a key with no meaning here, must not close the menu.
        QVERIFY(menu->isVisible());
        delete menu;
    }

    void enterTriggersAndEscapeFades() {
        auto menu = makeMenu({{"One"}, {"Two"}});
        QSignalSpy triggered(menu->actions()[1], &QAction::triggered);
        menu->popup(QPoint(100, 100));
        key(menu, Qt::Key_Down);
        // The first Down takes item 0 and the second item 1, the one being spied on.
        key(menu, Qt::Key_Down);
        key(menu, Qt::Key_Return);
        // The action fires within the key press, while the menu is still fading, not when the fade
        // has ended.
        QCOMPARE(triggered.count(), 1);
        QVERIFY(menu->fading());
        // Moves on by the full length of the fade, after which the menu hides.
        step(int(st::defaultPopupMenu.duration));
        QVERIFY(menu->isHidden());
        cleanup();
        QVERIFY(menu.isNull()); // a top menu deletes itself once hidden

        auto other = makeMenu({{"One"}});
        other->popup(QPoint(100, 100));
        key(other, Qt::Key_Escape);
        QVERIFY(other->fading() && other->isVisible());
        // Shown again while fading: opaque at once.
        other->popup(QPoint(100, 100));
        QVERIFY(!other->fading());
        QVERIFY(other->isVisible());
        // Still visible after the second popup, so it has to be deleted by hand.
        delete other;
    }

    // A sub-menu opens with the opening arrow, takes the keys, and closes alone at once.
    void subMenuKeys() {
        auto *own = new QMenu;
        QAction *deep = own->addMenu(QStringLiteral("More"))->addAction(QStringLiteral("Deep"));
        own->addAction(QStringLiteral("Plain"));
        // The PopupMenu takes over the QMenu and deletes it with itself. Item 0 has a menu of its
        // own and gets a child; the plain item 1 does not.
        QPointer<PopupMenu> menu = new PopupMenu(own, st::defaultPopupMenu);
        QVERIFY(menu->childMenu(0));
        QVERIFY(!menu->childMenu(1));
        QSignalSpy deepTriggered(deep, &QAction::triggered);
        menu->popup(QPoint(100, 100));
        key(menu, Qt::Key_Down);
        // The keys in this test go to the top menu, which passes them on to the child while that
        // is open.
        key(menu, Qt::Key_Right);
        PopupMenu *child = menu->childMenu(0);
        QVERIFY(child->isVisible());
        // Opened by key, the sub-menu starts with its first item selected, so Return below
        // triggers it with no further Down.
        QCOMPARE(child->selected(), 0);
        key(menu, Qt::Key_Left); // reaches the child, which closes
        QVERIFY(child->isHidden());
        QVERIFY(menu->isVisible() && !menu->fading());
        key(menu, Qt::Key_Right);
        // With a sub-menu open, Escape does the same as Left: it closes the child at once and
        // leaves the parent neither hidden nor fading.
        key(menu, Qt::Key_Escape);
        QVERIFY(child->isHidden());
        QVERIFY(menu->isVisible() && !menu->fading());
        key(menu, Qt::Key_Right);
        key(menu, Qt::Key_Return);
        QCOMPARE(deepTriggered.count(), 1);
        QVERIFY(menu->fading() && child->fading()); // the whole chain fades
        delete menu;
    }

    // A press on a disabled item or on a separator must do nothing at all: no trigger, and no
    // closing as a press outside would cause.
    void pressesOnItems() {
        auto menu = makeMenu({{"One", false}, {"-"}, {"Three"}});
        QSignalSpy disabled(menu->actions()[0], &QAction::triggered);
        menu->popup(QPoint(100, 100));
        pressAt(menu, itemCenter(menu, 0));
        pressAt(menu, itemCenter(menu, 1));
        QVERIFY(menu->isVisible() && !menu->fading());
        QCOMPARE(disabled.count(), 0);
        delete menu;
    }

    void pressOutsideFadesTheChain() {
        auto *own = new QMenu;
        own->addMenu(QStringLiteral("More"))->addAction(QStringLiteral("Deep"));
        QPointer<PopupMenu> menu = new PopupMenu(own, st::defaultPopupMenu);
        menu->popup(QPoint(100, 100));
        moveTo(menu, itemCenter(menu, 0)); // hovering opens the sub-menu
        PopupMenu *child = menu->childMenu(0);
        QVERIFY(child->isVisible());
        pressAt(menu, itemCenter(menu, 0)); // a press toggles it
        QVERIFY(child->isHidden());
        // The pointer hasn't left the item, so the move inside pressAt must not reopen the child.
        // If it did, the press would close it again and the check below would fail.
        pressAt(menu, itemCenter(menu, 0));
        QVERIFY(child->isVisible());
        // The point lies outside both menus, but the event goes to the child. The child has to
        // pass the closing on to its parent.
        pressAt(child, QPoint(700, 500));
        QVERIFY(child->fading());
        QVERIFY(menu->fading());
        delete menu;
    }

    void placement() {
        const QRect screen = screenRect();
        auto menu = makeMenu({{"One"}, {"Two"}});
        const QMargins m = menu->shadowMargins();
        const QPoint low(100, screen.bottom() - 10);
        menu->popup(low);
        // The shadow hangs below the point, so the body's bottom edge meets it. With height 100,
        // margin 6 and the point at 500, y is 406 and the body ends at 406 + 100 - 6 = 500.
        QCOMPARE(menu->y(), low.y() - menu->height() + m.bottom()); // upward from the point
        delete menu;

        // Sixty rows, opened near the bottom, so the menu has no room below the point and reaches
        // the top of the screen.
        auto tall = makeMenu(QVector<Item>(60, Item{"Row"}));
        tall->popup(QPoint(100, screen.bottom() - 10));
        QCOMPARE(tall->y() + m.top(), screen.y()); // its body never above the top
        delete tall;

        // A sub-menu at the right edge flips to the parent's left side, or is pinned.
        auto *own = new QMenu;
        own->addMenu(QStringLiteral("More"))->addAction(QStringLiteral("Deep"));
        QPointer<PopupMenu> parent = new PopupMenu(own, st::defaultPopupMenu);
        // Puts the parent's body against the right side of the screen, leaving no room for a
        // sub-menu there.
        parent->popup(QPoint(screen.right() - parent->width() + m.right(), 100));
        key(parent, Qt::Key_Down);
        key(parent, Qt::Key_Right);
        PopupMenu *child = parent->childMenu(0);
        QCOMPARE(child->x() + child->width() - m.right(), parent->x() + m.left()); // bodies touch
        // Hides at once, without a fade. The deferred delete isn't delivered in the middle of this
        // test, so the same menu can be shown again.
        parent->hideMenu(true);
        parent->popup(QPoint(screen.x() + 10, 100));
        // Now the parent leaves 10 pixels on either side, too few for the child. The second popup
        // places the menu with its new width.
        parent->resize(screen.width() - 20, parent->height());
        parent->popup(QPoint(screen.x() + 10, 100));
        key(parent, Qt::Key_Down);
        key(parent, Qt::Key_Right);
        // Pinned: the child's body ends exactly at the screen's right edge, and just its shadow
        // margin passes it.
        QCOMPARE(child->x(), screen.x() + screen.width() - child->width() + m.right());
        delete parent;
    }

    // Where a pop-up goes on a 1024 x 768 screen: at its point where its frame fits; turned to
    // the point's other side on the axis where it does not; moved onto the screen where it
    // fits on neither side. A see-through margin may leave the screen, the frame may not.
    void placePopup_data() {
        QTest::addColumn<QPoint>("preferred");
        QTest::addColumn<QPoint>("flipped");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QMargins>("margins");
        QTest::addColumn<QPoint>("placed");
        const QSize menu(220, 240);
        const QMargins none, shadow(6, 6, 6, 6);
        QTest::newRow("fits") << QPoint(300, 200) << QPoint(80, -40) << menu << none
                              << QPoint(300, 200);
        // 900 + 220 = 1120 passes 1024, so x turns to 680. Vertically the menu fits, so y stays at
        // 200 and the flipped -40 goes unused: each axis is decided by itself.
        QTest::newRow("right edge: to the left")
            << QPoint(900, 200) << QPoint(680, -40) << menu << none << QPoint(680, 200);
        // The right edge is exclusive: 804 + 220 = 1024 still fits, while 805 in the next line
        // gives 1025 and turns.
        QTest::newRow("exactly at the right edge")
            << QPoint(804, 200) << QPoint(584, -40) << menu << none << QPoint(804, 200);
        QTest::newRow("one pixel past it")
            << QPoint(805, 200) << QPoint(585, -40) << menu << none << QPoint(585, 200);
        // 700 + 240 = 940 passes 768, so just y turns.
        QTest::newRow("bottom: upwards")
            << QPoint(300, 700) << QPoint(80, 460) << menu << none << QPoint(300, 460);
        QTest::newRow("corner: both")
            << QPoint(1000, 740) << QPoint(780, 500) << menu << none << QPoint(780, 500);
        // Starting at 900 it ends at 1840, and turned it would start at -20. Fitting on neither
        // side, it moves to 1024 - 940 = 84.
        QTest::newRow("no room either side: moved")
            << QPoint(900, 100) << QPoint(-20, 100) << QSize(940, 240) << none << QPoint(84, 100);
        // Aligned to the right edge it would start at 1024 - 1200 = -176. The left edge takes
        // precedence, which gives 0.
        QTest::newRow("wider than the screen: its left on it")
            << QPoint(500, 100) << QPoint(-700, 100) << QSize(1200, 240) << none << QPoint(0, 100);
        // Down from 600 it ends at 1300 and turned to 100 it ends at 800, both past 768, so it
        // moves to 768 - 700 = 68.
        QTest::newRow("taller than the room above: moved up")
            << QPoint(300, 600) << QPoint(300, 100) << QSize(220, 700) << none << QPoint(300, 68);
        // The size includes the margins: 220 + 12 by 240 + 12. The window ends at 798 + 232 =
        // 1030, but without the 6 of shadow the body ends at 1024 and fits. One pixel further, in
        // the next case, it turns.
        QTest::newRow("shadow may leave the screen")
            << QPoint(798, 200) << QPoint(578, -40) << QSize(232, 252) << shadow
            << QPoint(798, 200);
        QTest::newRow("shadow: the body may not") << QPoint(799, 200) << QPoint(579, -40)
                                                  << QSize(232, 252) << shadow << QPoint(579, 200);
        // The point is the same on both sides here, so turning can't help and y is moved from -30
        // to 0.
        QTest::newRow("above the top: moved down")
            << QPoint(300, -30) << QPoint(300, -30) << menu << none << QPoint(300, 0);
    }
    void placePopup() {
        QFETCH(QPoint, preferred);
        QFETCH(QPoint, flipped);
        QFETCH(QSize, size);
        QFETCH(QMargins, margins);
        QTEST(Ui::placePopup(QRect(0, 0, 1024, 768), size, margins, preferred, flipped), "placed");
    }

    // A top menu opened near the screen's right edge or bottom opens on the point's other
    // side, wholly on the screen with its edge, its body's corner at the point.
    void topMenuTurnsAtTheEdges_data() {
        QTest::addColumn<bool>("translucent");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("bottom");
        for (const bool translucent : {false, true}) {
            const char *kind = translucent ? "shadow" : "edge";
            // addRow formats the name, so the six cases stay distinct in the test output.
            QTest::addRow("%s, right", kind) << translucent << true << false;
            QTest::addRow("%s, bottom", kind) << translucent << false << true;
            QTest::addRow("%s, corner", kind) << translucent << true << true;
        }
    }
    void topMenuTurnsAtTheEdges() {
        QFETCH(bool, translucent);
        QFETCH(bool, right);
        QFETCH(bool, bottom);
        _env->media->translucent = translucent;
        auto menu = makeMenu({{"Store Message"}, {"Remote Destroy Message"}, {"Select Message"}});
        // Set back straight after building, since the menu has already taken the setting, and
        // before any check can end the test early.
        _env->media->translucent = true;
        const QRect screen = screenRect();
        const QMargins m = menu->shadowMargins();
        // 30 pixels from the right and 10 from the bottom are less than the menu needs, so it has
        // to turn on the chosen axes.
        const QPoint at(right ? screen.right() - 30 : screen.x() + 100,
                        bottom ? screen.bottom() - 10 : screen.y() + 100);
        menu->popup(at);
        const QRect body = menu->geometry().marginsRemoved(m);
        // A shadow may hang off the screen, so just the body is checked there. The opaque menu's
        // one-pixel edge is visible and counts as part of the frame.
        const QRect frame = translucent ? body : menu->geometry();
        QVERIFY(screen.contains(frame));
        // Turned, the body ends at the point. Not turned, the two axes differ: in x the window
        // starts at the point, so the body lies one margin further right, while in y the body
        // itself starts there.
        if (right) QCOMPARE(body.x() + body.width(), at.x());
        else QCOMPARE(body.x(), at.x() + m.left());
        if (bottom) QCOMPARE(body.y() + body.height(), at.y());
        else QCOMPARE(body.y(), at.y());
        delete menu;
    }

    // Hidden while its action runs: deleted only after the action returns.
    void hiddenDuringTrigger() {
        auto menu = makeMenu({{"Run"}});
        bool aliveInside = false;
        connect(menu->actions()[0], &QAction::triggered, this, [&] {
            menu->hideMenu(true);
            // Tries to delete the menu from inside its own action. The menu must not have asked
            // for deletion yet, or it would be gone while its key handler is still running.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            aliveInside = !menu.isNull() && menu->isHidden();
        });
        menu->popup(QPoint(100, 100));
        key(menu, Qt::Key_Down);
        key(menu, Qt::Key_Return);
        QVERIFY(aliveInside);
        // The key press has returned and the menu still exists; the deletion has merely been
        // scheduled, and cleanup() below carries it out.
        QVERIFY(!menu.isNull());
        cleanup();
        QVERIFY(menu.isNull());
    }

    // The standard edit menu keeps its actions: the QMenu deletes them, once.
    void standardContextMenu() {
        QLineEdit edit(QStringLiteral("text"));
        QMenu *standard = edit.createStandardContextMenu();
        QPointer<QMenu> guard(standard);
        QList<QPointer<QAction>> actions;
        // Guarded pointers are taken before the menu is wrapped, because after the delete they are
        // the one way to see what became of the actions.
        for (QAction *a : standard->actions()) actions << a;
        auto *menu = new PopupMenu(standard, st::defaultPopupMenu);
        QCOMPARE(menu->actions().size(), actions.size());
        delete menu;
        QVERIFY(guard.isNull());
        for (const auto &a : actions) QVERIFY(a.isNull());
    }

    void pixels() {
        auto menu = makeMenu({{"Selected"}, {"-"}, {"Open\tCtrl+O"}, {"Gone\tCtrl+G", false}});
        auto *own = new QMenu(QStringLiteral("More"));
        QAction *sub = own->menuAction();
        // The rows are now 0 selected, 1 separator, 2 with a shortcut, 3 disabled, 4 with a
        // sub-menu; the probes below use these indexes.
        menu->addAction(sub);
        menu->popup(QPoint(100, 100));
        key(menu, Qt::Key_Down);
        QCOMPARE(menu->selected(), 0);
        const QImage image = saveShot(myGrab(menu), QStringLiteral("popupmenu"));
        auto local = [&](int i) { return menu->mapFromGlobal(itemCenter(menu, i)); };
        const QMargins m = menu->shadowMargins();
        // Both columns lie three pixels inside the body. On the right, width minus margin is one
        // past the last column, hence 4 and not 3.
        const int left = m.left() + 3, right = menu->width() - m.right() - 4;

        // So close to the edge there is padding and no text, so the colour is the plain background
        // of the selected row. The same column in row 2 gives the background of an unselected one.
        QCOMPARE(image.pixelColor(left, local(0).y()), QColor(237, 242, 245));
        // Probed 20 pixels further in, at the row's centre, where the separator line is drawn.
        QCOMPARE(image.pixelColor(left + 20, local(1).y()), QColor(241, 241, 241));
        QCOMPARE(image.pixelColor(left, local(2).y()), QColor(255, 255, 255));
        const QColor white(255, 255, 255);
        const int half = menu->width() / 2;
        const int h = 10;
        const QColor shortcut =
            strongestInk(image, QRect(half, local(2).y() - h, right - half, 2 * h), white);
        // Smoothed glyphs may have no pixel of the full text colour, so the ink just has to lie on
        // the blend between the background and that colour.
        QVERIFY2(onBlend(shortcut, white, QColor(153, 153, 153)), qPrintable(shortcut.name()));
        // The whole row is searched here, because the text and the shortcut of a disabled item are
        // both expected in the paler grey.
        const QColor disabled =
            strongestInk(image, QRect(left, local(3).y() - h, right - left, 2 * h), white);
        QVERIFY2(onBlend(disabled, white, QColor(204, 204, 204)), qPrintable(disabled.name()));
        // The sub-menu item shows the arrow cell at its right end, and no shortcut.
        const QColor arrow =
            strongestInk(image, QRect(right - 30, local(4).y() - h, 30, 2 * h), white);
        QVERIFY(arrow != white);
        QVERIFY(menu->childMenu(4));
        delete menu; // with its sub-menu, which owns the QMenu it was built from
    }
};

QTEST_MAIN(PopupMenuTest)
#include "tst_popupmenu.moc"
