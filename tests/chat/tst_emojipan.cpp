// The emoji panel: the recent list with its use counts and the delayed settings write, the
// skin-tone picker's press, hold and release flows, the grid's selection values, hit test and
// picker placement (also right to left), remembered tones in the category cells, and the
// panel's show and hide triggers, tabs, sticky titles, height and overlap test.

#include "app/AppResources.h"
#include "chat/EmojiPan.h"
#include "core/settings.h"
#include "support/WidgetEvents.h"
#include "support/WidgetShots.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeEmojiSettingsWriter.h"
#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatcheckbox.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(EmojiPtr)

using namespace TestSupport;

namespace {

constexpr int kStep = EmojiPanInner::kSectionStep;

// A single-shot timer of the panel runs out now.
void fire(const QTimer &timer) {
    auto *t = const_cast<QTimer *>(&timer);
    t->stop();
    QMetaObject::invokeMethod(t, "timeout");
}

bool hasTones(EmojiPtr e) { return e && (e->color & 0xFFFF0000U) == 0xFFFF0000U; }

// The positions in the people section of emoji with skin tones, and of those without.
QVector<int> peoplePositions(bool toned) {
    QVector<int> result;
    const EmojiPack people = emojiPack(dbietPeople);
    for (int i = 0; i < people.size(); ++i) {
        if (hasTones(people[i]) == toned) result.push_back(i);
    }
    return result;
}

EmojiPtr tone(EmojiPtr base, int form) {
    static const uint32 modifiers[] = {0,           0xD83CDFFBU, 0xD83CDFFCU,
                                       0xD83CDFFDU, 0xD83CDFFEU, 0xD83CDFFFU};
    return form ? emojiGet(base, modifiers[form]) : base;
}

QStringList names(const RecentEmojiPack &list) {
    QStringList out;
    for (const auto &e : list)
        out << QStringLiteral("%1:%2").arg(emojiKey(e.first), 0, 16).arg(e.second);
    return out;
}

} // namespace

class TestEmojiPan : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pick_data();
    void pick();
    void saveAfterLastPick();
    void picksWhileOpen();

    void pickerWithoutTone();
    void pickerWithTone();
    void pickerPlainFormRemembered();
    void pickerPressOnOneFormReleaseOnAnother();
    void pickerShowEmojiIgnores_data();
    void pickerShowEmojiIgnores();

    void hoverFades();
    void hitTest_data();
    void hitTest();
    void rangeChecked();
    void substitution_data();
    void substitution();
    void pickerPlacement_data();
    void pickerPlacement();

    void buttonTriggers();
    void panelLeave();
    void fadeReverses();
    void hideOnHiddenPanel();
    void tabsAndScroll();
    void stickyTitles();
    void maxHeight();
    void overlaps();
    void shots();

private:
    void makePan();
    // The fades move on by ms on the test clock.
    void step(int ms) {
        _clock.advance(ms);
        anim::manager()->timeout();
    }
    void showPan() {
        _pan->showStart();
        step(200);
    }
    EmojiPanInner *inner() const { return _pan->inner(); }
    // Mouse events on the grid at the centre of a cell, as the window system delivers them.
    QPoint cellCenter(int selection) const { return inner()->emojiRect(selection).center(); }
    void gridMouse(QEvent::Type type, QPoint pos) {
        sendMouse(inner(), type, pos, Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton);
    }
    void press(int selection) { gridMouse(QEvent::MouseButtonPress, cellCenter(selection)); }
    void release(int selection) { gridMouse(QEvent::MouseButtonRelease, cellCenter(selection)); }
    void hover(int selection) {
        sendMouse(inner(), QEvent::MouseMove, cellCenter(selection), Qt::NoButton, Qt::NoButton);
    }
    // A release of the grid's press over form i of the picker.
    void releaseOnForm(int i) {
        EmojiColorPicker *picker = inner()->picker();
        const QPoint global = picker->mapToGlobal(picker->formRect(i).center());
        gridMouse(QEvent::MouseButtonRelease, inner()->mapFromGlobal(global));
    }
    // The first toned people emoji in a row below the top of the grid, so that its picker
    // has room above.
    int tonedCell() const {
        for (int position : peoplePositions(true)) {
            if (position >= 7) return kStep + position;
        }
        return -1;
    }

    FakeClock _clock;
    std::unique_ptr<ScopedClock> _useClock;
    std::unique_ptr<App::BuiltInMedia> _media;
    FakeEmojiSettingsWriter _writer;
    std::unique_ptr<ScopedEmojiSettingsWriter> _useWriter;
    std::unique_ptr<QWidget> _window;
    EmojiPan *_pan = nullptr;
};

void TestEmojiPan::initTestCase() {
    qRegisterMetaType<EmojiPtr>("EmojiPtr");
    _useClock = std::make_unique<ScopedClock>(&_clock);
    _useWriter = std::make_unique<ScopedEmojiSettingsWriter>(&_writer);
    style::startManager();
    anim::startManager();
    _media = std::make_unique<App::BuiltInMedia>();
    _media->initMedia();
    QVERIFY(emojiPackCount(dbietPeople) > 100);
}

void TestEmojiPan::cleanupTestCase() {
    _media->deinitMedia(true);
    _media.reset();
    anim::stopManager();
}

void TestEmojiPan::init() {
    cSetRtl(false);
    cRefRecentEmojis().clear();
    cSetRecentEmojisPreload(RecentEmojisPreload());
    cRefEmojiVariants().clear();
    QCOMPARE(cGetRecentEmojis().size(), 34); // the built-in list
    _writer.writes.clear();
    _window = std::make_unique<QWidget>();
    _window->resize(500, 500);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    makePan();
}

void TestEmojiPan::makePan() {
    delete _pan;
    _pan = new EmojiPan(_window.get());
    _pan->move(0, 0);
    _pan->hide();
}

void TestEmojiPan::cleanup() {
    _window.reset();
    _pan = nullptr;
    cSetRtl(false);
}

// The pick on the recent list: counts, the halving and the order, by positions in the people
// section (a position past the list is an emoji not in it yet).
void TestEmojiPan::pick_data() {
    QTest::addColumn<QList<int>>("counts"); // of people emoji 0, 1, ...
    QTest::addColumn<int>("picked");        // people position
    QTest::addColumn<QList<int>>("order");  // people positions afterwards
    QTest::addColumn<QList<int>>("after");  // their counts

    QList<int> full, fullOrder, fullAfter;
    for (int i = 0; i < 42; ++i) full << (i < 5 ? 3 : 1);
    for (int i = 0; i < 5; ++i) fullOrder << i;
    fullOrder << 50;
    for (int i = 5; i < 41; ++i) fullOrder << i;
    for (int i = 0; i < 5; ++i) fullAfter << 3;
    for (int i = 5; i < 42; ++i) fullAfter << 1;
    QTest::newRow("42 and a new one: the last goes, the new one leads the count-1 entries")
        << full << 50 << fullOrder << fullAfter;
    QTest::newRow("reaching 32769 halves all, 1 stays 1")
        << QList<int>{40, 32768, 3, 1} << 1 << QList<int>{1, 0, 2, 3}
        << QList<int>{16384, 20, 1, 1};
    QTest::newRow("a stored 65535 saturates, then halves")
        << QList<int>{65535, 10} << 0 << QList<int>{0, 1} << QList<int>{32767, 5};
    QTest::newRow("equal counts: the last picked first")
        << QList<int>{2, 1, 1} << 2 << QList<int>{2, 0, 1} << QList<int>{2, 2, 1};
    QTest::newRow("a greater count stays ahead")
        << QList<int>{5, 1} << 1 << QList<int>{0, 1} << QList<int>{5, 2};
    QTest::newRow("new one into a short list")
        << QList<int>{2, 1} << 9 << QList<int>{0, 9, 1} << QList<int>{2, 1, 1};
}

void TestEmojiPan::pick() {
    QFETCH(QList<int>, counts);
    QFETCH(int, picked);
    QFETCH(QList<int>, order);
    QFETCH(QList<int>, after);
    const EmojiPack people = emojiPack(dbietPeople);
    RecentEmojiPack &recent = cRefRecentEmojis();
    recent.clear();
    for (int i = 0; i < counts.size(); ++i)
        recent.push_back(qMakePair(people[i], ushort(counts[i])));

    QSignalSpy selected(inner(), &EmojiPanInner::selected);
    inner()->selectEmoji(people[picked]);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).value<EmojiPtr>(), people[picked]);

    RecentEmojiPack expected;
    for (int i = 0; i < order.size(); ++i)
        expected.push_back(qMakePair(people[order[i]], ushort(after[i])));
    QCOMPARE(names(cGetRecentEmojis()), names(expected));
}

// Several picks: one write, 3 s after the last, with the list as it then stands; a skin-tone
// variant is recorded as itself, apart from its base.
void TestEmojiPan::saveAfterLastPick() {
    const EmojiPtr base = emojiPack(dbietPeople).at(tonedCell() - kStep);
    const EmojiPtr variant = tone(base, 3);
    QVERIFY(variant != base);
    inner()->selectEmoji(base);
    _clock.advance(1000);
    inner()->selectEmoji(variant);
    QVERIFY(inner()->saveTimer().isActive());
    QCOMPARE(inner()->saveTimer().interval(), 3000);
    QVERIFY(inner()->saveTimer().isSingleShot());
    QVERIFY(inner()->saveTimer().remainingTime() > 2500); // restarted by the last pick
    QVERIFY(_writer.writes.isEmpty());
    fire(inner()->saveTimer());
    QCOMPARE(_writer.writes.size(), 1);
    const RecentEmojiPack &written = _writer.writes.at(0).recent;
    int bases = 0, variants = 0;
    for (const auto &e : written) {
        if (e.first == base) ++bases;
        if (e.first == variant) ++variants;
    }
    QCOMPARE(bases, 1);
    QCOMPARE(variants, 1);
    QVERIFY(!inner()->saveTimer().isActive());
}

// Picks made while the panel stays open reorder the stored list at once; the section shown
// keeps its order until the next show or tab click.
void TestEmojiPan::picksWhileOpen() {
    showPan();
    const EmojiPtr before = inner()->emojiAt(0);
    const EmojiPtr picked = inner()->emojiAt(20);
    QVERIFY(picked && picked != before);
    for (int i = 0; i < 40; ++i) {
        hover(20);
        press(20);
        release(20);
    }
    QCOMPARE(cGetRecentEmojis().first().first, picked);
    QCOMPARE(cGetRecentEmojis().first().second, ushort(41));
    QCOMPARE(inner()->emojiAt(0), before);
    QCOMPARE(inner()->emojiAt(20), picked);

    sendClick(_pan->tab(dbietNature), QPoint(5, 5));
    QCOMPARE(inner()->emojiAt(0), picked);

    cRefRecentEmojis().move(0, 5);
    _pan->hideStart();
    step(200);
    QVERIFY(_pan->isHidden());
    QCOMPARE(inner()->emojiAt(0), picked);
    showPan();
    QCOMPARE(inner()->emojiAt(0), cGetRecentEmojis().first().first);
    QVERIFY(inner()->emojiAt(0) != picked);
}

// No tone remembered: the press opens the picker at once, the release keeps it open and
// inserts nothing, the next press anywhere in the grid only closes it.
void TestEmojiPan::pickerWithoutTone() {
    showPan();
    const int cell = tonedCell();
    QSignalSpy selected(inner(), &EmojiPanInner::selected);
    QSignalSpy disabled(inner(), &EmojiPanInner::disableScroll);
    EmojiColorPicker *picker = inner()->picker();

    hover(cell);
    press(cell);
    QVERIFY(picker->isVisible());
    QCOMPARE(inner()->pickerCell(), cell);
    QCOMPARE(picker->form(0), inner()->emojiAt(cell));
    QCOMPARE(disabled.size(), 1);
    QCOMPARE(disabled.at(0).at(0).toBool(), true);
    step(200);
    QCOMPARE(picker->opacity(), 1.);
    release(cell);
    QVERIFY(picker->isVisible());
    QVERIFY(!picker->hiding());
    QCOMPARE(selected.size(), 0);

    // Another cell: still only closes the picker.
    const int other = kStep + peoplePositions(false).first();
    hover(other);
    press(other);
    release(other);
    QCOMPARE(selected.size(), 0);
    QVERIFY(picker->hiding());
    step(200);
    QVERIFY(picker->isHidden());
    QCOMPARE(inner()->pickerCell(), -1);
    QCOMPARE(disabled.last().at(0).toBool(), false);
    QVERIFY(cEmojiVariants().isEmpty());
}

// A tone remembered: the cell shows it; a click under 500 ms inserts it; a 500 ms hold opens
// the picker, a release over a form picks and remembers that form, a release outside closes
// it and inserts nothing.
void TestEmojiPan::pickerWithTone() {
    const int cell = tonedCell();
    const EmojiPtr base = emojiPack(dbietPeople).at(cell - kStep);
    cRefEmojiVariants().insert(base->code, emojiKey(tone(base, 3)));
    makePan();
    showPan();
    QCOMPARE(inner()->emojiAt(cell), tone(base, 3));
    QSignalSpy selected(inner(), &EmojiPanInner::selected);
    EmojiColorPicker *picker = inner()->picker();

    hover(cell);
    press(cell);
    QVERIFY(picker->isHidden());
    QVERIFY(inner()->showPickerTimer().isActive());
    QCOMPARE(inner()->showPickerTimer().interval(), 500);
    release(cell);
    QVERIFY(!inner()->showPickerTimer().isActive());
    QVERIFY(picker->isHidden());
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).value<EmojiPtr>(), tone(base, 3));

    hover(cell);
    press(cell);
    fire(inner()->showPickerTimer());
    QVERIFY(picker->isVisible());
    step(200);
    hover(cell);
    releaseOnForm(2);
    QCOMPARE(selected.size(), 2);
    QCOMPARE(selected.at(1).at(0).value<EmojiPtr>(), tone(base, 2));
    QCOMPARE(cEmojiVariants().value(base->code), emojiKey(tone(base, 2)));
    QCOMPARE(inner()->emojiAt(cell), tone(base, 2));
    QVERIFY(picker->hiding());
    // The pointer back on the fading picker does not bring it back.
    sendEnter(picker);
    QVERIFY(picker->hiding());
    step(200);
    QVERIFY(picker->isHidden());

    hover(cell);
    press(cell);
    fire(inner()->showPickerTimer());
    step(200);
    const int far = kStep + 7 * 6; // a cell rows away, under the picker's row
    gridMouse(QEvent::MouseButtonRelease, cellCenter(far));
    QCOMPARE(selected.size(), 2);
    QVERIFY(picker->hiding());
    step(200);
    QVERIFY(picker->isHidden());
    QCOMPARE(cEmojiVariants().value(base->code), emojiKey(tone(base, 2)));
}

// The plain form is remembered too: later presses need the hold.
void TestEmojiPan::pickerPlainFormRemembered() {
    showPan();
    const int cell = tonedCell();
    const EmojiPtr base = inner()->emojiAt(cell);
    QSignalSpy selected(inner(), &EmojiPanInner::selected);
    EmojiColorPicker *picker = inner()->picker();
    hover(cell);
    press(cell);
    release(cell);
    step(200);
    // Now on the picker itself: press and release on the plain form.
    sendMouse(picker, QEvent::MouseButtonPress, picker->formRect(0).center());
    sendMouse(picker, QEvent::MouseButtonRelease, picker->formRect(0).center(), Qt::LeftButton,
              Qt::NoButton);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).value<EmojiPtr>(), base);
    QCOMPARE(cEmojiVariants().value(base->code), emojiKey(base));
    step(200);
    QVERIFY(picker->isHidden());

    hover(cell);
    press(cell);
    QVERIFY(picker->isHidden());
    QVERIFY(inner()->showPickerTimer().isActive());
    release(cell);
}

void TestEmojiPan::pickerPressOnOneFormReleaseOnAnother() {
    showPan();
    const int cell = tonedCell();
    QSignalSpy selected(inner(), &EmojiPanInner::selected);
    EmojiColorPicker *picker = inner()->picker();
    hover(cell);
    press(cell);
    release(cell);
    step(200);
    sendMouse(picker, QEvent::MouseButtonPress, picker->formRect(1).center());
    sendMouse(picker, QEvent::MouseButtonRelease, picker->formRect(4).center(), Qt::LeftButton,
              Qt::NoButton);
    QCOMPARE(selected.size(), 0);
    QVERIFY(picker->hiding());
    QVERIFY(cEmojiVariants().isEmpty());
}

void TestEmojiPan::pickerShowEmojiIgnores_data() {
    QTest::addColumn<uint>("code");
    QTest::newRow("no skin tones") << uint(0xD83DDE00U);
    QTest::newRow("regional letter") << uint(0xD83CDDE6U);
    QTest::newRow("unknown") << uint(0x41U);
    QTest::newRow("zero") << 0U;
}

void TestEmojiPan::pickerShowEmojiIgnores() {
    QFETCH(uint, code);
    EmojiColorPicker picker;
    picker.showEmoji(code);
    QVERIFY(picker.isHidden());
    QVERIFY(!picker.fading());
    QCOMPARE(picker.form(0), EmojiPtr(nullptr));
    // After a real one, another ignored code leaves its forms.
    const EmojiPtr base = emojiPack(dbietPeople).at(tonedCell() - kStep);
    picker.showEmoji(base->code);
    QCOMPARE(picker.form(5), tone(base, 5));
    picker.hideStart(true);
    picker.showEmoji(code);
    QVERIFY(picker.isHidden());
    QCOMPARE(picker.form(0), base);
}

// Highlights fade in and out over 200 ms; a cell left before its highlight was full starts
// its fade-out from full strength.
void TestEmojiPan::hoverFades() {
    showPan();
    const int a = kStep + 3, b = kStep + 4;
    hover(a);
    QCOMPARE(inner()->hovered(), a);
    step(100);
    QCOMPARE(inner()->hoverValue(a), 0.5);
    hover(b);
    step(0);
    QCOMPARE(inner()->hoverValue(a), 1.);
    QCOMPARE(inner()->hoverValue(b), 0.);
    step(50);
    QCOMPARE(inner()->hoverValue(a), 0.75);
    QCOMPARE(inner()->hoverValue(b), 0.25);
    step(150);
    QCOMPARE(inner()->hoverValue(a), 0.);
    QCOMPARE(inner()->hoverValue(b), 1.);
    QVERIFY(!inner()->animating());
    // Leaving the grid fades the last one out.
    sendLeave(inner());
    QCOMPARE(inner()->hovered(), -1);
    step(200);
    QCOMPARE(inner()->hoverValue(b), 0.);
}

// Selection value = section × 40000 + position; the cell under the pointer, also right to
// left, where the first emoji of a row is at the right.
void TestEmojiPan::hitTest_data() {
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("position");
    for (bool r : {false, true}) {
        const char *dir = r ? "rtl" : "ltr";
        QTest::addRow("%s recent first", dir) << r << 0 << 0;
        QTest::addRow("%s people first", dir) << r << 1 << 0;
        QTest::addRow("%s people second row last column", dir) << r << 1 << 13;
        QTest::addRow("%s symbols last", dir) << r << 7 << emojiPackCount(dbietSymbols) - 1;
    }
}

void TestEmojiPan::hitTest() {
    QFETCH(bool, rightToLeft);
    QFETCH(int, section);
    QFETCH(int, position);
    cSetRtl(rightToLeft);
    makePan();
    showPan();
    const int selection = section * kStep + position;
    const QRect cell = inner()->emojiRect(selection);
    const int padding = int(st::emojiPanPadding);
    const QSize size = st::emojiPanSize;
    const int column = position % 7;
    const int left = rightToLeft ? inner()->width() - padding - (column + 1) * size.width()
                                 : padding + column * size.width();
    QCOMPARE(cell, QRect(left,
                         inner()->sectionTop(section) + int(st::emojiPanHeader) +
                             (position / 7) * size.height(),
                         size.width(), size.height()));
    for (QPoint p : {cell.center(), cell.topLeft(), cell.bottomRight()}) {
        sendMouse(inner(), QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
        QCOMPARE(inner()->hovered(), selection);
    }
    // In a title band, in the padding beside the grid and past the last emoji: nothing.
    const int titleY = inner()->sectionTop(section) + 5;
    const int sideX = rightToLeft ? inner()->width() - 3 : 3;
    const int rows = (inner()->sectionCount(section) + 6) / 7;
    const int lastRowY =
        inner()->sectionTop(section) + int(st::emojiPanHeader) + (rows - 1) * size.height() + 5;
    const int lastColumnX =
        rightToLeft ? padding + 3 : inner()->width() - padding - 3 - size.width() / 2;
    for (QPoint p : {QPoint(cell.center().x(), titleY), QPoint(sideX, cell.center().y())}) {
        sendMouse(inner(), QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
        QCOMPARE(inner()->hovered(), -1);
    }
    if (inner()->sectionCount(section) % 7) {
        sendMouse(inner(), QEvent::MouseMove, QPoint(lastColumnX, lastRowY), Qt::NoButton,
                  Qt::NoButton);
        QCOMPARE(inner()->hovered(), -1);
    }
}

// Out-of-range values never reach the lists: not as rectangles, emoji or picker cells.
void TestEmojiPan::rangeChecked() {
    showPan();
    for (int bad :
         {-1, 8 * kStep, 8 * kStep + 3, kStep + emojiPackCount(dbietPeople), 2 * kStep - 1}) {
        QVERIFY(inner()->emojiRect(bad).isNull());
        QCOMPARE(inner()->emojiAt(bad), EmojiPtr(nullptr));
        QCOMPARE(inner()->hoverValue(bad), 0.);
    }
    inner()->onShowPicker(); // no picker cell: nothing
    QVERIFY(inner()->picker()->isHidden());
}

// Remembered tones replace their base only in the category sections, and only when the
// stored key is a form of that very emoji.
void TestEmojiPan::substitution_data() {
    QTest::addColumn<int>("storedForm"); // -1: another emoji's key, -2: no emoji
    QTest::addColumn<int>("shownForm");
    QTest::newRow("a tone") << 4 << 4;
    QTest::newRow("the plain form") << 0 << 0;
    QTest::newRow("the key of another emoji") << -1 << 0;
    QTest::newRow("a key of no emoji") << -2 << 0;
}

void TestEmojiPan::substitution() {
    QFETCH(int, storedForm);
    QFETCH(int, shownForm);
    const QVector<int> toned = peoplePositions(true);
    const EmojiPack people = emojiPack(dbietPeople);
    const EmojiPtr base = people.at(toned.at(1));
    const EmojiPtr other = tone(people.at(toned.at(0)), 2);
    const uint64 key = storedForm >= 0    ? emojiKey(tone(base, storedForm))
                       : storedForm == -1 ? emojiKey(other)
                                          : (uint64(base->code) << 32) | 0x41U;
    cRefEmojiVariants().insert(base->code, key);
    cRefRecentEmojis().prepend(qMakePair(base, ushort(100)));
    makePan();
    showPan();
    QCOMPARE(inner()->emojiAt(kStep + toned.at(1)), tone(base, shownForm));
    QCOMPARE(inner()->emojiAt(0), base); // the recent section as stored
}

// The picker above the row, below it in the top row of the view; at the grid's left edge
// for column 0 and its right edge for column 6 (mirrored right to left).
void TestEmojiPan::pickerPlacement_data() {
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("topOfView");
    for (bool r : {false, true}) {
        for (int column : {0, 3, 6}) {
            for (bool top : {false, true}) {
                QTest::addRow("%s column %d%s", r ? "rtl" : "ltr", column, top ? " top row" : "")
                    << r << column << top;
            }
        }
    }
}

void TestEmojiPan::pickerPlacement() {
    QFETCH(bool, rightToLeft);
    QFETCH(int, column);
    QFETCH(bool, topOfView);
    cSetRtl(rightToLeft);
    makePan();
    showPan();
    int position = -1;
    for (int p : peoplePositions(true)) {
        if (p % 7 == column && p >= 14) {
            position = p;
            break;
        }
    }
    QVERIFY(position >= 0);
    const int cell = kStep + position;
    const int rowTop = inner()->emojiRect(cell).top();
    const int scrollTop = topOfView ? rowTop : rowTop - 150;
    _pan->scrollArea()->scrollToY(scrollTop);
    QCOMPARE(_pan->scrollArea()->scrollTop(), scrollTop);

    hover(cell);
    press(cell);
    EmojiColorPicker *picker = inner()->picker();
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->parentWidget(), _pan->scrollArea()->viewport());
    const int radius = int(st::msgRadius);
    const int expectedY =
        topOfView ? st::emojiPanSize.height() - radius : 150 - picker->height() + radius;
    QCOMPARE(picker->y(), expectedY);
    const int room = inner()->width() - picker->width();
    const int slot = rightToLeft ? 6 - column : column;
    QCOMPARE(picker->x(), qRound(room * slot / 6.));
    // The forms mirror too: the plain form at the right end right to left.
    QCOMPARE(picker->formRect(0).x() > picker->formRect(1).x(), rightToLeft);
    release(cell);
}

// The emoji button: entering shows, leaving starts a 0 ms timer that the panel's enter
// stops, a left press toggles.
void TestEmojiPan::buttonTriggers() {
    QWidget button(_window.get());
    button.setGeometry(400, 450, 30, 30);
    button.show();
    button.installEventFilter(_pan);

    sendEnter(&button);
    QVERIFY(_pan->isVisible());
    QVERIFY(_pan->fading());
    step(200);
    QVERIFY(!_pan->fading());
    QVERIFY(_pan->tab(dbietRecent)->isVisible());

    sendLeave(&button);
    QVERIFY(_pan->hideTimer().isActive());
    QCOMPARE(_pan->hideTimer().interval(), 0);
    sendEnter(_pan);
    QVERIFY(!_pan->hideTimer().isActive());
    QTest::qWait(20);
    QVERIFY(_pan->isVisible());
    QVERIFY(!_pan->fading());

    // A press while shown hides it (on the next turn of the loop).
    sendPress(&button);
    QVERIFY(_pan->hideTimer().isActive());
    fire(_pan->hideTimer());
    QVERIFY(_pan->hiding());
    // A press while it fades out shows it again; leaving the button during the fade-in
    // reverses at once.
    step(50);
    sendPress(&button);
    QVERIFY(!_pan->hiding());
    QVERIFY(_pan->fading());
    sendLeave(&button);
    QVERIFY(_pan->hiding());
    step(200);
    QVERIFY(_pan->isHidden());
    // A press on the hidden panel's button shows it; the button always gets its events.
    bool seen = false;
    QObject *const watched = &button;
    struct Seen : QObject {
        bool *flag;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::MouseButtonPress) *flag = true;
            return false;
        }
    } spy;
    spy.flag = &seen;
    watched->installEventFilter(&spy);
    sendPress(&button);
    QVERIFY(seen);
    QVERIFY(_pan->isVisible());
    QVERIFY(!_pan->hiding());
}

// Leaving the panel hides it after 300 ms unless the pointer comes back; a fade-out turns
// back when it does.
void TestEmojiPan::panelLeave() {
    showPan();
    sendLeave(_pan);
    QVERIFY(_pan->hideTimer().isActive());
    QCOMPARE(_pan->hideTimer().interval(), 300);
    sendEnter(_pan);
    QVERIFY(!_pan->hideTimer().isActive());
    sendLeave(_pan);
    fire(_pan->hideTimer());
    QVERIFY(_pan->hiding());
    // Even before the fade-out has stepped, the pointer coming back shows the panel.
    sendEnter(_pan);
    QVERIFY(!_pan->hiding());
    step(200);
    QVERIFY(_pan->isVisible());
    QVERIFY(!_pan->fading());
    QVERIFY(_pan->scrollArea()->isVisible());
}

// A fade started during another goes on from the current opacity for the full 150 ms.
void TestEmojiPan::fadeReverses() {
    _pan->showStart();
    step(75);
    QCOMPARE(_pan->opacity(), 0.5);
    _pan->hideStart();
    QVERIFY(_pan->hiding());
    step(75);
    QCOMPARE(_pan->opacity(), 0.25);
    _pan->showStart();
    step(75);
    QCOMPARE(_pan->opacity(), 0.625);
    step(75);
    QCOMPARE(_pan->opacity(), 1.);
    QVERIFY(!_pan->fading());
}

// hideStart() on a hidden panel (the chat screen calls it after every send) keeps it hidden;
// 150 ms later the invisible fade ends at the top with the recent tab checked.
void TestEmojiPan::hideOnHiddenPanel() {
    showPan();
    sendClick(_pan->tab(dbietObjects), QPoint(5, 5));
    QVERIFY(_pan->scrollArea()->scrollTop() > 0);
    _pan->hideStart();
    step(200);
    QVERIFY(_pan->isHidden());

    _pan->scrollArea()->show();
    _pan->scrollArea()->scrollToY(inner()->sectionTop(3));
    QVERIFY(_pan->tab(dbietFood)->checked());
    _pan->hideStart();
    QVERIFY(_pan->isHidden());
    step(140);
    QVERIFY(_pan->isHidden());
    QVERIFY(_pan->fading());
    step(10);
    QVERIFY(_pan->isHidden());
    QVERIFY(!_pan->fading());
    QCOMPARE(_pan->scrollArea()->scrollTop(), 0);
    QVERIFY(_pan->tab(dbietRecent)->checked());
    QVERIFY(!_pan->tab(dbietFood)->checked());
}

// Scrolling by hand into nature checks its tab without scrolling again; a tab click scrolls
// its section to the top.
void TestEmojiPan::tabsAndScroll() {
    showPan();
    ScrollArea *scroll = _pan->scrollArea();
    const int nature = inner()->sectionTop(2);
    scroll->scrollToY(nature + 30);
    QVERIFY(_pan->tab(dbietNature)->checked());
    QVERIFY(!_pan->tab(dbietRecent)->checked());
    QCOMPARE(scroll->scrollTop(), nature + 30);

    sendClick(_pan->tab(dbietTravel), QPoint(5, 5));
    QCOMPARE(scroll->scrollTop(), inner()->sectionTop(5));
    QVERIFY(_pan->tab(dbietTravel)->checked());
    QVERIFY(!_pan->tab(dbietNature)->checked());

    sendClick(_pan->tab(dbietSymbols), QPoint(5, 5));
    QCOMPARE(scroll->scrollTop(), inner()->sectionTop(7));
    QVERIFY(_pan->tab(dbietSymbols)->checked());

    sendClick(_pan->tab(dbietRecent), QPoint(5, 5));
    QCOMPARE(scroll->scrollTop(), 0);
    // The tabs: eight in one row, centred under the grid.
    const QRect first = _pan->tab(dbietRecent)->geometry();
    const QRect last = _pan->tab(dbietSymbols)->geometry();
    QCOMPARE(last.x() - first.x(), 7 * first.width());
    QCOMPARE(first.y(), last.y());
    QVERIFY(qAbs((first.x() - st::dropdownDef.padding.left()) -
                 (st::dropdownDef.padding.left() + int(st::emojiPanWidth) - last.right() - 1)) <=
            1);
}

// The title of the section in view sticks at y 0 with its background; the next title pushes
// it up and takes over.
void TestEmojiPan::stickyTitles() {
    showPan();
    const QVector<EmojiPanel *> &titles = _pan->panels();
    QCOMPARE(titles.size(), 8);
    QCOMPARE(titles[2]->shownText(), QStringLiteral("Nature"));
    QCOMPARE(titles[0]->shownText(), QStringLiteral("Frequently used"));
    ScrollArea *scroll = _pan->scrollArea();
    const int header = int(st::emojiPanHeader);
    const int nature = inner()->sectionTop(2);

    scroll->scrollToY(nature + 100);
    QCOMPARE(titles[2]->y(), 0);
    QVERIFY(!titles[2]->deleteVisible());
    QCOMPARE(titles[3]->y(), inner()->sectionTop(3) - nature - 100);

    scroll->scrollToY(inner()->sectionTop(3) - 10);
    QCOMPARE(titles[2]->y(), 10 - header);
    QCOMPARE(titles[3]->y(), 10);
    QVERIFY(!titles[3]->deleteVisible());
    scroll->scrollToY(inner()->sectionTop(3) - 2 * header);
    QVERIFY(titles[3]->deleteVisible());
    QCOMPARE(titles[2]->y(), 0);

    // A long title in the top band is elided to leave room for the switch.
    titles[6]->setText(QString(80, QLatin1Char('W')));
    QVERIFY(titles[6]->shownText().size() < 80);
}

// setMaxHeight: above the style maximum gives the maximum; the same value twice does nothing.
void TestEmojiPan::maxHeight() {
    const int maximum = int(st::emojiPanMaxHeight);
    const QMargins pad = st::dropdownDef.padding;
    _pan->setMaxHeight(maximum + 100);
    QCOMPARE(_pan->maxHeight(), maximum);
    QCOMPARE(_pan->height(), pad.top() + maximum + pad.bottom());

    _pan->setMaxHeight(300);
    QCOMPARE(_pan->height(), pad.top() + 300 + pad.bottom());
    const int tabHeight = _pan->tab(dbietRecent)->height();
    QCOMPARE(_pan->scrollArea()->height(), 300 - tabHeight);
    QCOMPARE(_pan->tab(dbietNature)->y(), pad.top() + 300 - tabHeight);

    struct Resizes : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::Resize) ++count;
            return false;
        }
    } resizes;
    _pan->installEventFilter(&resizes);
    _pan->scrollArea()->installEventFilter(&resizes);
    _pan->setMaxHeight(300);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(resizes.count, 0);
    _pan->setMaxHeight(maximum);
    QCOMPARE(_pan->scrollArea()->height(), maximum - tabHeight);
}

// overlaps: only while shown and not fading, and only the content (not the shadow padding).
void TestEmojiPan::overlaps() {
    const QRect content = _pan->rect().marginsRemoved(st::dropdownDef.padding);
    const QRect inside(_pan->mapToGlobal(content.topLeft() + QPoint(20, 20)), QSize(40, 40));
    const QRect padding(_pan->mapToGlobal(QPoint(2, 2)), QSize(10, 10));
    QVERIFY(!_pan->overlaps(inside));
    _pan->showStart();
    QVERIFY(!_pan->overlaps(inside));
    step(200);
    QVERIFY(_pan->overlaps(inside));
    QVERIFY(!_pan->overlaps(padding));
    QVERIFY(!_pan->overlaps(QRect(inside.topLeft(), QSize(1000, 10))));
    _pan->hideStart();
    QVERIFY(!_pan->overlaps(inside));
}

// The picker open over a row of hands and a title stuck at the top, saved to be looked at:
// all six forms are painted and the pressed cell keeps its highlight under the picker.
void TestEmojiPan::shots() {
    showPan();
    const int cell = tonedCell();
    const int rowTop = inner()->emojiRect(cell).top();
    _pan->scrollArea()->scrollToY(rowTop - 160);
    hover(cell);
    press(cell);
    step(200);
    EmojiColorPicker *picker = inner()->picker();
    QVERIFY(picker->isVisible() && !picker->fading());
    QCoreApplication::processEvents();
    const QImage shot = saveShot(_pan->grab(), QStringLiteral("emojipan_picker"));
    const qreal ratio = shot.devicePixelRatio();
    const QPoint pickerAt = picker->mapTo(_pan, QPoint());
    for (int i = 0; i < EmojiColorPicker::kFormCount; ++i) {
        const QRect form = picker->formRect(i).translated(pickerAt);
        int painted = 0;
        for (int y = form.top(); y <= form.bottom(); ++y) {
            for (int x = form.left(); x <= form.right(); ++x) {
                const QColor c = shot.pixelColor(int(x * ratio), int(y * ratio));
                if (c.saturation() > 60) ++painted;
            }
        }
        QVERIFY2(painted > 100, qPrintable(QStringLiteral("form %1: %2").arg(i).arg(painted)));
    }
    const QRect pressed = inner()->emojiRect(cell).translated(inner()->mapTo(_pan, QPoint()));
    QCOMPARE(shot.pixelColor(pressed.topLeft() + QPoint(4, 4)), st::emojiPanHover->color);
    release(cell);
    press(cell); // closes the picker, which keeps the grid from scrolling
    release(cell);
    step(200);
    QVERIFY(picker->isHidden());

    _pan->scrollArea()->scrollToY(inner()->sectionTop(3) - 20);
    QCoreApplication::processEvents();
    saveShot(_pan->grab(), QStringLiteral("emojipan_sticky"));
}

QTEST_MAIN(TestEmojiPan)
#include "tst_emojipan.moc"
