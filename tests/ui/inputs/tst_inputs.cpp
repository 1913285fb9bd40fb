// What the flat input and the masked field share: the placeholder's fade and slide on the
// test clock and its elision, the keys that submit and cancel, the Up and Down keys left to
// the parent, the long touch that opens the context menu, the menu itself (Copy and Cut
// disabled for passwords), right-to-left placement, the pointer crossings reported to the
// parent, the edit-menu refresh, and the frameless style proxy.

#include "inputfixture.h"
#include "support/WidgetShots.h"
#include "support/fakes/FakeGlobalMenu.h"
#include "ui/inputs/inputcommon.h"
#include "ui/inputs/inputstyle.h"
#include "ui/inputs/inputtouch.h"

#include <QCommonStyle>
#include <QScopeGuard>
#include <QStyleOptionFrame>

#include <optional>

using namespace InputTests;
using namespace TestSupport;

class InputsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    std::optional<style::InputField> _maskedStyle;
    std::unique_ptr<Host> _host;
    QTouchDevice *_screen = nullptr;
    QTouchDevice *_pad = nullptr;

    Probe make(Kind kind, const QString &placeholder = QStringLiteral("Search"),
               const QString &value = QString(), bool password = false) {
        Probe probe;
        if (kind == Kind::Flat) {
            if (password) {
                probe.flat =
                    new Recording<PasswordFlatInput>(_host.get(), flatStyle(), placeholder, value);
            } else {
                probe.flat = new Recording<FlatInput>(_host.get(), flatStyle(), placeholder, value);
            }
        } else if (password) {
            probe.masked =
                new Recording<PasswordField>(_host.get(), *_maskedStyle, placeholder, value);
        } else {
            probe.masked =
                new Recording<MaskedInputField>(_host.get(), *_maskedStyle, placeholder, value);
        }
        probe.edit()->move(10, 10);
        probe.edit()->show();
        return probe;
    }

    static QList<QPoint> menusOf(const Probe &probe) {
        return dynamic_cast<MenuLog *>(probe.edit())->menus;
    }

    void step(int ms) { _env->step(ms); }

    static void addKindColumn() { QTest::addColumn<Kind>("kind"); }

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        _maskedStyle = maskedStyle();
        _screen = QTest::createTouchDevice(QTouchDevice::TouchScreen);
        _pad = QTest::createTouchDevice(QTouchDevice::TouchPad);
    }
    void init() {
        _host = std::make_unique<Host>();
        QVERIFY(_host->showActive());
    }
    void cleanup() {
        closeMenus();
        _host.reset();
    }
    void cleanupTestCase() {
        _maskedStyle.reset();
        _env.reset();
    }

    // Built empty the placeholder shows whole and in place; built with a value it is hidden
    // and shifted. The first character fades and slides it out over the style's duration,
    // deleting the last brings it back; the fast flag does both at once.
    void placeholderFades_data() {
        addKindColumn();
        QTest::addColumn<bool>("fast");
        QTest::newRow("flat") << Kind::Flat << false;
        QTest::newRow("flat, fast") << Kind::Flat << true;
        QTest::newRow("masked") << Kind::Masked << false;
        QTest::newRow("masked, fast") << Kind::Masked << true;
    }
    void placeholderFades() {
        QFETCH(Kind, kind);
        QFETCH(bool, fast);
        const Probe valued = make(kind, QStringLiteral("Search"), QStringLiteral("x"));
        QVERIFY(!valued.visible());
        QCOMPARE(valued.opacity(), 0.);
        QCOMPARE(valued.shift(), kShift);

        Probe probe = make(kind);
        QVERIFY(probe.visible());
        QCOMPARE(probe.opacity(), 1.);
        QCOMPARE(probe.shift(), 0);
        probe.setPlaceholderFast(fast);
        probe.edit()->setFocus();

        QTest::keyClick(probe.edit(), Qt::Key_A);
        QVERIFY(!probe.visible());
        if (fast) {
            QCOMPARE(probe.opacity(), 0.);
            QCOMPARE(probe.shift(), kShift);
        } else {
            QCOMPARE(probe.opacity(), 1.);
            step(kDuration / 2);
            QCOMPARE(probe.opacity(), 0.5);
            QCOMPARE(probe.shift(), kShift / 2);
            step(kDuration / 2);
            QCOMPARE(probe.opacity(), 0.);
            QCOMPARE(probe.shift(), kShift);
        }

        QTest::keyClick(probe.edit(), Qt::Key_Backspace);
        QVERIFY(probe.visible());
        if (!fast) {
            step(kDuration / 4);
            QCOMPARE(probe.opacity(), 0.25);
            QCOMPARE(probe.shift(), kShift * 3 / 4);
            step(kDuration);
        }
        QCOMPARE(probe.opacity(), 1.);
        QCOMPARE(probe.shift(), 0);
    }

    // A placeholder wider than the room (width less the margins, less the placeholder's
    // offset, less 1) is cut at the right with an ellipsis; one that fits stays whole.
    void placeholderElided_data() {
        addKindColumn();
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<bool>("cut");
        const QString longText = QStringLiteral("Search people, groups and messages by name");
        QTest::newRow("flat, long") << Kind::Flat << longText << true;
        QTest::newRow("flat, short") << Kind::Flat << QStringLiteral("Search") << false;
        QTest::newRow("masked, long") << Kind::Masked << longText << true;
        QTest::newRow("masked, short") << Kind::Masked << QStringLiteral("Search") << false;
    }
    void placeholderElided() {
        QFETCH(Kind, kind);
        QFETCH(QString, placeholder);
        QFETCH(bool, cut);
        const Probe probe = make(kind, placeholder);
        const style::flatInput fst = flatStyle();
        const int room = probe.placeholderRoom(fst, *_maskedStyle);
        const style::Font &font = probe.flat ? probe.flat->phFont() : probe.masked->phFont();
        QCOMPARE(font->width(placeholder) > room, cut);
        if (cut) {
            QVERIFY(probe.elided().endsWith(QChar(0x2026)));
            QVERIFY(font->width(probe.elided()) <= room);
            QVERIFY(placeholder.startsWith(probe.elided().chopped(1)));
        } else {
            QCOMPARE(probe.elided(), placeholder);
        }

        // Widened, the input has room for more of it.
        probe.edit()->resize(1000, probe.edit()->height());
        QCOMPARE(probe.elided(), placeholder);
    }

    // Setting the masked field's placeholder to the text it has returns false and asks for
    // no paint; a new text is taken and painted.
    void maskedPlaceholderUnchanged() {
        const Probe probe = make(Kind::Masked, QStringLiteral("Passcode"));
        struct PaintCounter : QObject {
            QHash<QObject *, int> paints;
            bool eventFilter(QObject *o, QEvent *e) override {
                if (e->type() == QEvent::Paint) ++paints[o];
                return false;
            }
        } counter;
        probe.masked->installEventFilter(&counter);
        _host->other->installEventFilter(&counter);
        QTRY_VERIFY(counter.paints.value(probe.masked) > 0); // shown

        // Widgets of one window are painted together: once the neighbour asked to paint has
        // painted, a paint the field had asked for would have come too. (The window may still
        // be repainted whole while it settles: wait for a round that leaves the field alone.)
        const auto neighbourRound = [&] {
            counter.paints.clear();
            _host->other->update();
            return QTest::qWaitFor([&] { return counter.paints.value(_host->other) > 0; });
        };
        for (int round = 0; round < 10; ++round) {
            QVERIFY(neighbourRound());
            if (!counter.paints.value(probe.masked)) break;
        }
        QVERIFY(!probe.masked->setPlaceholder(QStringLiteral("Passcode")));
        QVERIFY(neighbourRound());
        QCOMPARE(counter.paints.value(probe.masked), 0);

        QVERIFY(probe.masked->setPlaceholder(QStringLiteral("New passcode")));
        QCOMPARE(probe.masked->placeholder(), QStringLiteral("New passcode"));
        QTRY_VERIFY(counter.paints.value(probe.masked) > 0);
    }

    // Return submits, true only with Control and Shift (under macOS's key conventions, column
    // 1, the toolkit's Meta, the Control key there, counts as Control too; 2 is Linux's);
    // Escape cancels, and in the masked field also travels on to the parent.
    void keys_data() {
        addKindColumn();
        QTest::addColumn<int>("platform");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("submitted"); // -1 none, 0 false, 1 true
        QTest::addColumn<bool>("cancelled");
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
                  meta = Qt::MetaModifier;
        const int enter = Qt::Key_Return;
        for (const Kind kind : {Kind::Flat, Kind::Masked}) {
            const char *name = kind == Kind::Flat ? "flat" : "masked";
            auto row = [&](const char *what) {
                return &QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(name, what)));
            };
            *row("Return") << kind << 1 << enter << none << 0 << false;
            *row("keypad Enter") << kind << 1 << int(Qt::Key_Enter) << none << 0 << false;
            *row("Ctrl+Shift+Return") << kind << 1 << enter << (ctrl | shift) << 1 << false;
            *row("Ctrl+Shift+Return, Linux") << kind << 2 << enter << (ctrl | shift) << 1 << false;
            *row("Meta+Shift+Return, macOS") << kind << 1 << enter << (meta | shift) << 1 << false;
            *row("Meta+Shift+Return, Linux") << kind << 2 << enter << (meta | shift) << 0 << false;
            *row("Shift+Return") << kind << 1 << enter << shift << 0 << false;
            *row("Ctrl+Return") << kind << 1 << enter << ctrl << 0 << false;
            *row("Escape") << kind << 1 << int(Qt::Key_Escape) << none << -1 << true;
            *row("a letter") << kind << 1 << int(Qt::Key_A) << none << -1 << false;
        }
    }
    void keys() {
        QFETCH(Kind, kind);
        QFETCH(int, platform);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, submitted);
        QFETCH(bool, cancelled);
        const bool macBefore = Ui::setMacKeyConventions(platform == 1);
        const auto restore = qScopeGuard([macBefore] { Ui::setMacKeyConventions(macBefore); });
        const Probe probe = make(kind);
        probe.edit()->setFocus();
        QSignalSpy submits(probe.edit(), SIGNAL(submitted(bool)));
        QSignalSpy cancels(probe.edit(), SIGNAL(cancelled()));

        QTest::keyClick(probe.edit(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(submits.size(), submitted < 0 ? 0 : 1);
        if (submitted >= 0) QCOMPARE(submits.front().front().toBool(), submitted == 1);
        QCOMPARE(cancels.size(), cancelled ? 1 : 0);
        if (kind == Kind::Masked && key == Qt::Key_Escape) {
            QCOMPARE(_host->keys, QList<int>{Qt::Key_Escape});
        }
    }

    // With custom up/down the arrows go to the parent and leave the cursor; Return and
    // Escape still work.
    void customUpDown_data() {
        addKindColumn();
        QTest::newRow("flat") << Kind::Flat;
        QTest::newRow("masked") << Kind::Masked;
    }
    void customUpDown() {
        QFETCH(Kind, kind);
        Probe probe = make(kind, QString(), QStringLiteral("abcdef"));
        probe.customUpDown(true);
        probe.edit()->setFocus();
        probe.edit()->setCursorPosition(3);
        QSignalSpy submits(probe.edit(), SIGNAL(submitted(bool)));
        QSignalSpy cancels(probe.edit(), SIGNAL(cancelled()));

        QTest::keyClick(probe.edit(), Qt::Key_Up);
        QTest::keyClick(probe.edit(), Qt::Key_Down);
        QCOMPARE(_host->keys, (QList<int>{Qt::Key_Up, Qt::Key_Down}));
        QCOMPARE(probe.edit()->cursorPosition(), 3);
        QTest::keyClick(probe.edit(), Qt::Key_Return);
        QTest::keyClick(probe.edit(), Qt::Key_Escape);
        QCOMPARE(submits.size(), 1);
        QCOMPARE(cancels.size(), 1);
    }

    // A touch held still for the platform's drag time opens the context menu at the touch
    // point when it is lifted; a move by the drag distance, a short tap, a cancelled touch
    // and a touch pad open nothing.
    void touch_data() {
        addKindColumn();
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("menu");
        for (const Kind kind : {Kind::Flat, Kind::Masked}) {
            const QString name = kind == Kind::Flat ? "flat" : "masked";
            const QList<QPair<QString, bool>> gestures = {
                {"held", true},       {"held, moved under the distance", true},
                {"moved", false},     {"tap", false},
                {"cancelled", false}, {"touch pad", false}};
            for (const auto &[gesture, menu] : gestures) {
                QTest::newRow(qPrintable(name + ", " + gesture)) << kind << gesture << menu;
            }
        }
    }
    void touch() {
        QFETCH(Kind, kind);
        QFETCH(QString, gesture);
        QFETCH(bool, menu);
        Probe probe = make(kind);
        QWidget *window = _host.get();
        const bool pad = gesture == QLatin1String("touch pad");
        QTest::QTouchEventSequence finger = QTest::touchEvent(window, pad ? _pad : _screen);
        const QPoint start(30, 12);
        const QPoint global = probe.edit()->mapToGlobal(start);

        finger.press(0, start, probe.edit()).commit();
        if (pad) {
            QVERIFY(!probe.touch().pressed());
            QVERIFY(!probe.touch().timer().isActive());
        } else {
            QVERIFY(probe.touch().pressed());
            QVERIFY(probe.touch().timer().isActive());
            QCOMPARE(probe.touch().timer().interval(), QApplication::startDragTime());
            // A touch focuses the input, as a click does.
            QVERIFY(probe.edit()->hasFocus());
        }
        const int distance = QApplication::startDragDistance();
        if (gesture == QLatin1String("moved")) {
            finger.move(0, start + QPoint(distance / 2, distance - distance / 2), probe.edit())
                .commit();
            QVERIFY(probe.touch().moved());
        } else if (gesture == QLatin1String("held, moved under the distance")) {
            finger.move(0, start + QPoint(distance - 1, 0), probe.edit()).commit();
            QVERIFY(!probe.touch().moved());
        }
        // The platform's drag time has passed (the touch pad never started the timer).
        if (gesture != QLatin1String("tap") && !pad) probe.onTouchTimer();
        if (gesture == QLatin1String("cancelled")) {
            QTouchEvent cancel(QEvent::TouchCancel, _screen);
            QApplication::sendEvent(probe.edit(), &cancel);
            QVERIFY(!probe.touch().pressed());
            QVERIFY(!probe.touch().timer().isActive());
        }
        finger
            .release(0,
                     gesture == QLatin1String("moved")
                         ? start + QPoint(distance / 2, distance - distance / 2)
                         : start,
                     probe.edit())
            .commit();

        QVERIFY(!probe.touch().pressed());
        QVERIFY(!probe.touch().timer().isActive());
        if (menu) {
            QCOMPARE(menusOf(probe), QList<QPoint>{global});
            const QList<PopupMenu *> menus = openMenus();
            QCOMPARE(menus.size(), 1);
            QCOMPARE(menus.front()->pos(),
                     QPoint(global.x(), global.y() - menus.front()->shadowMargins().top()));
        } else {
            QVERIFY(menusOf(probe).isEmpty());
            QVERIFY(openMenus().isEmpty());
        }
    }

    // The context menu is the program's popup menu of the line edit's actions; in the
    // password inputs Copy and Cut stay disabled however the text is selected.
    void contextMenu_data() {
        addKindColumn();
        QTest::addColumn<bool>("password");
        QTest::newRow("flat") << Kind::Flat << false;
        QTest::newRow("password flat") << Kind::Flat << true;
        QTest::newRow("masked") << Kind::Masked << false;
        QTest::newRow("password field") << Kind::Masked << true;
    }
    void contextMenu() {
        QFETCH(Kind, kind);
        QFETCH(bool, password);
        const Probe probe = make(kind, QString(), QStringLiteral("secret"), password);
        QCOMPARE(probe.edit()->echoMode(), password ? QLineEdit::Password : QLineEdit::Normal);
        QCOMPARE(probe.edit()->testAttribute(Qt::WA_InputMethodEnabled), !password);
        probe.edit()->setFocus();
        probe.edit()->selectAll();

        const QPoint at = probe.edit()->mapToGlobal(QPoint(20, 10));
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(20, 10), at);
        QApplication::sendEvent(probe.edit(), &e);
        const QList<PopupMenu *> menus = openMenus();
        QCOMPARE(menus.size(), 1);
        for (QWidget *w : QApplication::topLevelWidgets()) {
            QVERIFY(!(qobject_cast<QMenu *>(w) && w->isVisible()));
        }
        QAction *copy = menuAction(menus.front(), QStringLiteral("Copy"));
        QAction *cut = menuAction(menus.front(), QStringLiteral("Cut"));
        QAction *remove = menuAction(menus.front(), QStringLiteral("Delete"));
        QVERIFY(copy && cut && remove);
        QCOMPARE(copy->isEnabled(), !password);
        QCOMPARE(cut->isEnabled(), !password);
        QVERIFY(remove->isEnabled());
    }

    // moveToLeft mirrors x against the parent's width in right-to-left layout.
    void moveToLeft_data() {
        addKindColumn();
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<int>("x");
        QTest::newRow("flat, left to right") << Kind::Flat << false << 10;
        QTest::newRow("flat, right to left") << Kind::Flat << true << 190;
        QTest::newRow("masked, left to right") << Kind::Masked << false << 10;
        QTest::newRow("masked, right to left") << Kind::Masked << true << 190;
    }
    void moveToLeft() {
        QFETCH(Kind, kind);
        QFETCH(bool, rtl);
        QFETCH(int, x);
        const RtlGuard guard(rtl);
        TWidget parent;
        parent.resize(300, 100);
        Probe probe = make(kind);
        probe.edit()->setParent(&parent);
        probe.edit()->resize(100, 30);
        probe.moveToLeft(10, 7);
        QCOMPARE(probe.edit()->pos(), QPoint(x, 7));
    }

    // The masked field's placeholder is drawn mirrored in right-to-left layout: while it
    // slides out it moves left instead of right. (The text is drawn in the background colour,
    // so only the placeholder leaves ink.)
    void maskedPlaceholderMirrored_data() {
        QTest::addColumn<bool>("rtl");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void maskedPlaceholderMirrored() {
        QFETCH(bool, rtl);
        const RtlGuard guard(rtl);
        style::InputField st = *_maskedStyle;
        st.textColor = style::Color(kBg);
        MaskedInputField field(_host.get(), st, QStringLiteral("Passcode"));
        field.move(10, 10);
        field.show();
        const QRect band(0, 0, field.width(), field.height() - 3);
        const QImage rest =
            saveShot(field.grab(), QStringLiteral("masked_placeholder_rest_%1").arg(rtl));
        const int restRight = inkColumns(rest, band).second;
        QVERIFY(restRight > 0);

        field.setText(QStringLiteral("1"));
        step(kDuration / 2);
        QCOMPARE(field.placeholderShift(), kShift / 2);
        const QImage moving =
            saveShot(field.grab(), QStringLiteral("masked_placeholder_shift_%1").arg(rtl));
        // Give or take the anti-aliasing of a glyph edge.
        const int expected = restRight + (rtl ? -1 : 1) * kShift / 2;
        QVERIFY2(qAbs(inkColumns(moving, band).second - expected) <= 1,
                 qPrintable(QString::number(inkColumns(moving, band).second)));
        step(kDuration);
    }

    // Entering the input is a leave to a child for a TWidget parent, leaving it the way back.
    void pointerCrossing_data() {
        addKindColumn();
        QTest::newRow("flat") << Kind::Flat;
        QTest::newRow("masked") << Kind::Masked;
    }
    void pointerCrossing() {
        QFETCH(Kind, kind);
        const Probe probe = make(kind);
        QCOMPARE(probe.flat ? probe.flat->tparent() : probe.masked->tparent(), _host.get());
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(probe.edit(), &enter);
        QCOMPARE(_host->leftToChild, 1);
        QCOMPARE(_host->enteredFromChild, 0);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(probe.edit(), &leave);
        QCOMPARE(_host->enteredFromChild, 1);
    }

    // Edits, program changes and selection changes refresh the window's edit menu, once one
    // is registered (also when it came after the input).
    void globalMenu_data() {
        addKindColumn();
        QTest::newRow("flat") << Kind::Flat;
        QTest::newRow("masked") << Kind::Masked;
    }
    void globalMenu() {
        QFETCH(Kind, kind);
        const Probe probe = make(kind);
        probe.edit()->setFocus();
        QTest::keyClicks(probe.edit(), QStringLiteral("ab")); // nobody to call yet

        FakeGlobalMenu menu;
        const ScopedGlobalMenu useMenu(&menu);
        QTest::keyClick(probe.edit(), Qt::Key_C);
        QVERIFY(menu.calls > 0);
        int before = menu.calls;
        probe.edit()->selectAll();
        QVERIFY(menu.calls > before);
        before = menu.calls;
        probe.edit()->setText(QStringLiteral("xyz"));
        QVERIFY(menu.calls > before);
    }

    // The style proxy paints no frame or panel and lays the text out in the widget less the
    // text margins, each side margin reduced by 2 and the top and bottom ones by 1. Other
    // widgets get the common style's answer.
    void styleProxy_data() {
        addKindColumn();
        QTest::newRow("flat") << Kind::Flat;
        QTest::newRow("masked") << Kind::Masked;
    }
    void styleProxy() {
        QFETCH(Kind, kind);
        const Probe probe = make(kind);
        const QMargins margins =
            kind == Kind::Flat ? flatStyle().textMargins : _maskedStyle->textMargins;
        const QRect expected = probe.edit()->rect().adjusted(
            margins.left() - 2, margins.top() - 1, 2 - margins.right(), 1 - margins.bottom());
        QCOMPARE(probe.textRect(), expected);

        QStyle *style = probe.edit()->style();
        QStyleOptionFrame option;
        option.initFrom(probe.edit());
        option.lineWidth = 1;
        QCOMPARE(style->subElementRect(QStyle::SE_LineEditContents, &option, probe.edit()),
                 expected);
        QLineEdit plain;
        plain.resize(probe.edit()->size());
        option.initFrom(&plain);
        QCOMPARE(style->subElementRect(QStyle::SE_LineEditContents, &option, &plain),
                 QCommonStyle().subElementRect(QStyle::SE_LineEditContents, &option, &plain));

        QImage image(probe.edit()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            option.initFrom(probe.edit());
            for (const auto element : {QStyle::PE_PanelLineEdit, QStyle::PE_FrameLineEdit,
                                       QStyle::PE_Frame, QStyle::PE_FrameFocusRect}) {
                style->drawPrimitive(element, &option, &p, probe.edit());
            }
        }
        QCOMPARE(inkColumns(image, image.rect(), Qt::transparent), qMakePair(-1, -1));

        // One proxy per input class, shared by all its inputs.
        const Probe second = make(kind);
        QCOMPARE(second.edit()->style(), style);
        QVERIFY(style != make(kind == Kind::Flat ? Kind::Masked : Kind::Flat).edit()->style());
    }
};

QTEST_MAIN(InputsTest)
#include "tst_inputs.moc"
