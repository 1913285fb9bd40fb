// The country chooser: the list's order with the last valid country first, the query's words
// against the beginnings of the name words (accents folded on both sides), a normalised query
// applied once, "Country not found", keyboard and pointer selection, what is chosen, and the
// box around the list with its search field and cancel button on a test layer host.

#include "lang/lang.h"
#include "main/intro/countries.h"
#include "main/intro/countryselectbox.h"
#include "support/WidgetEvents.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace TestSupport;

namespace {

// Gives the keys of the shown rows in display order, so one comparison checks which rows passed
// the filter and also how they are sorted.
QStringList keysOf(const CountrySelectInner &list) {
    QStringList keys;
    for (const CountryInfo *info : list.shown()) keys << QString::fromLatin1(info->iso2);
    return keys;
}

// Both metrics are plain ints because QCOMPARE needs its two arguments to be of one type. Row r
// covers the y range from skip() + r * rowHeight() up to, but not including, skip() + (r + 1) *
// rowHeight(); the position checks below rest on this.
int rowHeight() { return int(st::countryRowHeight); }
int skip() { return int(st::countriesSkip); }

} // namespace

// Qt Test runs the private slots in declaration order; a slot with a partner named with _data runs
// once per row of that data. The lists are built afresh in each test, while _env and the global
// lastValidISO outlive a single test.
class CountrySelectTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }
    // Runs before each test and each data row. lastValidISO is global, so a value left by one test
    // would otherwise change the first row of the next test's list.
    void init() { lastValidISO.clear(); }

    void lastValidFirst() {
        lastValidISO = QStringLiteral("CN");
        CountrySelectInner list;
        const QStringList keys = keysOf(list);
        QCOMPARE(keys.size(), 231);
        QCOMPARE(keys.mid(0, 3), (QStringList{"CN", "AF", "AL"}));
        // The last valid country is moved to the front, not copied there: the total stays 231 and
        // CN occurs once.
        QCOMPARE(keys.count(QStringLiteral("CN")), 1);
        QCOMPARE(list.selected(), 0);
        // The strip of skip() pixels is counted once, above the first row, whatever the number of
        // rows.
        QCOMPARE(list.height(), 231 * rowHeight() + skip());

        lastValidISO.clear();
        CountrySelectInner plain;
        QCOMPARE(keysOf(plain).first(), QStringLiteral("AF"));
        // The place of CN in the plain table order. With CN in front, the 42 rows before it each
        // move down by one.
        QCOMPARE(keysOf(plain).at(42), QStringLiteral("CN"));

        // A key of no row leaves the table order.
        lastValidISO = QStringLiteral("XX");
        CountrySelectInner unknown;
        QCOMPARE(keysOf(unknown), keysOf(plain));
    }

    void query_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("keys");
        // Each word of the query must begin some word of the name. "south" alone also finds ZA and
        // SS, as twoListsApart shows; the "k" leaves KR.
        QTest::newRow("south k") << "south k" << QStringList{"KR"};
        // US is not among the matches: its row is found by "us" further down, not by "united".
        QTest::newRow("united") << "united" << QStringList{"AE", "GB"};
        // Case and extra spaces do not count: this is applied as "united king", and a partial last
        // word is enough.
        QTest::newRow("United Kingdom, spaced") << "  United   KING " << QStringList{"GB"};
        QTest::newRow("bissau: after a hyphen") << "bissau" << QStringList{"GW"};
        // The matching word may stand anywhere in the name, and the matches keep the table's order
        // and are not ranked.
        QTest::newRow("guinea") << "guinea" << QStringList{"GQ", "GN", "GW", "PG"};
        QTest::newRow("words in any order") << "k south" << QStringList{"KR"};
        // Two rows match here and have different keys, so a key can be longer than two letters and
        // must not be cut to two.
        QTest::newRow("saint helena") << "saint helena" << QStringList{"SH", "SH2"};
        QTest::newRow("us") << "us" << QStringList{"VI", "US"};
        QTest::newRow("reunion: accents folded in names") << "reunion" << QStringList{"RE"};
        // fromUtf8 decodes the bytes the compiler stored for the escape, so the narrow execution
        // character set has to be UTF-8.
        QTest::newRow("Réunion typed with its accent")
            << QString::fromUtf8("R\u00e9union") << QStringList{"RE"};
        QTest::newRow("sao tome") << "sao tome" << QStringList{"ST"};
        QTest::newRow("cote d`ivoire") << "cote d`ivoire" << QStringList{"CI"};
        QTest::newRow("curacao") << "curacao" << QStringList{"CW"};
        QTest::newRow("bonaire, sint") << "bonaire, sint" << QStringList{"BQ"};
        QTest::newRow("zz: no word begins with z") << "zz" << QStringList{};
        // The match goes one way: the query word has to be a beginning of the name word. "china"
        // would fit inside "chinas", but that does not count.
        QTest::newRow("chinas: longer than every word") << "chinas" << QStringList{};
        QTest::newRow("xyz") << "xyz" << QStringList{};
    }
    void query() {
        QFETCH(QString, query);
        QFETCH(QStringList, keys);
        CountrySelectInner list;
        list.resize(320, list.height());
        list.updateFilter(query);
        QCOMPARE(keysOf(list), keys);
        // A new filter selects its first match, so Enter can choose at once; with no match the
        // selection is -1.
        QCOMPARE(list.selected(), keys.isEmpty() ? -1 : 0);
        // Four matches for "guinea" give 4 * rowHeight() + skip(). An empty result has a fixed
        // height of its own, which leaves room for the message.
        QCOMPARE(list.height(),
                 keys.isEmpty() ? int(st::noContactsHeight) : keys.size() * rowHeight() + skip());
        // Filtering changes the height only; the width given by the resize above has to survive
        // it.
        QCOMPARE(list.width(), 320);
    }

    void separatorsOnlyShowEverything_data() {
        QTest::addColumn<QString>("query");
        QTest::newRow("spaces and a hyphen") << "  -  ";
        QTest::newRow("a hyphen") << "-";
        QTest::newRow("punctuation") << " ,.( ) ";
    }
    void separatorsOnlyShowEverything() {
        QFETCH(QString, query);
        CountrySelectInner list;
        // Narrows the list to two rows first. A fresh list already shows all 231, so without this
        // step the final count would pass even if the second query were ignored.
        list.updateFilter(QStringLiteral("united"));
        list.updateFilter(query);
        QCOMPARE(list.filter(), QString());
        QCOMPARE(keysOf(list).size(), 231);
    }

    // The normalised query does not change, so nothing is applied again: the selection stays.
    void sameQueryAppliedOnce() {
        CountrySelectInner list;
        QSignalSpy scrolled(&list, &CountrySelectInner::mustScrollTo);
        list.updateFilter(QStringLiteral("United"));
        QCOMPARE(list.filter(), QStringLiteral("united"));
        list.selectSkip(1);
        QCOMPARE(list.selected(), 1);
        // The trailing spaces are dropped, which gives "united" again. Applying it a second time
        // would put the selection back to row 0.
        list.updateFilter(QStringLiteral("united  "));
        QCOMPARE(list.selected(), 1);
        // A query that really differs is applied: GB, which was row 1, is now the only row, and
        // the selection restarts at 0.
        list.updateFilter(QStringLiteral("united k"));
        QCOMPARE(list.selected(), 0);
        QCOMPARE(keysOf(list), QStringList{"GB"});
    }

    // The target is from + skipBy. Below zero it becomes 0, as in 3 - 40 = -37; at or past the row
    // count it becomes -1, as in 200 + 40 = 240 against 231 rows. With nothing shown it is -1 even
    // when moving up, so the empty list has to be handled before the clamp to 0.
    void keyboardSelection_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("skipBy");
        QTest::addColumn<int>("to");
        QTest::newRow("down from none: the first") << "" << -1 << 1 << 0;
        QTest::newRow("up from none: the first") << "" << -1 << -1 << 0;
        QTest::newRow("up on the first: kept") << "" << 0 << -1 << 0;
        QTest::newRow("down") << "" << 5 << 1 << 6;
        QTest::newRow("up") << "" << 5 << -1 << 4;
        QTest::newRow("down on the last: none") << "united" << 1 << 1 << -1;
        QTest::newRow("far past the last: none") << "" << 200 << 40 << -1;
        QTest::newRow("far before the first: the first") << "" << 3 << -40 << 0;
        QTest::newRow("nothing shown: none") << "zz" << -1 << 1 << -1;
        QTest::newRow("nothing shown, up: none") << "zz" << -1 << -1 << -1;
    }
    void keyboardSelection() {
        QFETCH(QString, query);
        QFETCH(int, from);
        QFETCH(int, skipBy);
        QFETCH(int, to);
        CountrySelectInner list;
        list.resize(320, list.height());
        list.updateFilter(query);
        // Reach the starting row: none by the pointer leaving, else by steps from the first.
        sendLeave(&list);
        QCOMPARE(list.selected(), -1);
        // Filtering selected row 0 and the leave cleared it, so steps count from -1: for a start
        // at 5, -1 + 6 = 5.
        if (from >= 0) list.selectSkip(from + 1);
        QCOMPARE(list.selected(), from);

        // Made only after the starting row is reached, so the signals of the setup are not
        // counted.
        QSignalSpy scrolled(&list, &CountrySelectInner::mustScrollTo);
        list.selectSkip(skipBy);
        QCOMPARE(list.selected(), to);
        if (to >= 0) {
            QCOMPARE(scrolled.count(), 1);
            // The signal carries the top and bottom of the selected row in the list's coordinates.
            // It is also sent when the selection stays on the first row, which brings that row
            // back into view.
            QCOMPARE(scrolled.at(0).at(0).toInt(), skip() + to * rowHeight());
            QCOMPARE(scrolled.at(0).at(1).toInt(), skip() + (to + 1) * rowHeight());
        } else {
            QCOMPARE(scrolled.count(), 0);
        }
    }

    void pageSelection_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("dir");
        QTest::addColumn<int>("to");
        // Only whole rows count: 3.5 rows of height give 3 steps, so 10 becomes 13 going down and
        // 7 going up. One pixel less than a row gives 0 steps and the selection stays at 10.
        QTest::newRow("3.5 rows down") << int(3.5 * rowHeight()) << 1 << 13;
        QTest::newRow("3.5 rows up") << int(3.5 * rowHeight()) << -1 << 7;
        QTest::newRow("under one row") << rowHeight() - 1 << 1 << 10;
        QTest::newRow("exactly one row") << rowHeight() << -1 << 9;
        QTest::newRow("past the last") << 300 * rowHeight() << 1 << -1;
    }
    void pageSelection() {
        QFETCH(int, height);
        QFETCH(int, dir);
        QFETCH(int, to);
        CountrySelectInner list;
        list.selectSkip(10);
        QCOMPARE(list.selected(), 10);
        list.selectSkipPage(height, dir);
        QCOMPARE(list.selected(), to);
    }

    void choose() {
        lastValidISO = QStringLiteral("CN");
        CountrySelectInner list;
        QSignalSpy chosen(&list, &CountrySelectInner::countryChosen);
        // Row 0 is selected from the start, so choosing without any movement gives CN. Two steps
        // down the order CN, AF, AL then give AL.
        list.chooseCountry();
        list.selectSkip(2);
        list.chooseCountry();
        list.updateFilter(QStringLiteral("saint hel"));
        list.selectSkip(1);
        list.chooseCountry();
        list.updateFilter(QStringLiteral("zz"));
        // With nothing selected the signal is still sent, carrying an empty key. Whoever receives
        // countryChosen has to be ready for that.
        list.chooseCountry();
        QCOMPARE(chosen.count(), 4);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("CN"));
        QCOMPARE(chosen.at(1).at(0).toString(), QStringLiteral("AL"));
        QCOMPARE(chosen.at(2).at(0).toString(), QStringLiteral("SH2"));
        QCOMPARE(chosen.at(3).at(0).toString(), QString());
    }

    // The pointer selects the row under it inside the viewport; leaving selects none; a
    // left press chooses.
    void pointer() {
        QWidget viewport;
        viewport.resize(320, 200);
        // Allocated with new because the viewport becomes its parent and deletes it.
        auto *list = new CountrySelectInner();
        list->setParent(&viewport);
        list->resize(320, list->height());
        list->move(0, -3 * rowHeight()); // scrolled by three rows
        QSignalSpy chosen(list, &CountrySelectInner::countryChosen);

        sendEnter(list);
        // Without mouse tracking Qt delivers moves only while a button is held. Entering turns it
        // on and leaving turns it off again.
        QVERIFY(list->hasMouseTracking());
        const int y = skip() + 4 * rowHeight() + rowHeight() / 2;
        sendMouse(list, QEvent::MouseMove, QPoint(50, y), Qt::NoButton);
        QCOMPARE(list->selected(), 4);
        // In the list but outside the viewport: none.
        sendMouse(list, QEvent::MouseMove, QPoint(50, skip() + 20 * rowHeight()), Qt::NoButton);
        QCOMPARE(list->selected(), -1);
        // The top strip: none.
        list->move(0, 0);
        // The last pixel above row 0.
        sendMouse(list, QEvent::MouseMove, QPoint(50, skip() - 1), Qt::NoButton);
        QCOMPARE(list->selected(), -1);
        // A right press moves the selection to the row under it but chooses nothing.
        sendMouse(list, QEvent::MouseButtonPress, QPoint(50, skip() + rowHeight() + 1),
                  Qt::RightButton, Qt::RightButton);
        QCOMPARE(list->selected(), 1);
        QCOMPARE(chosen.count(), 0);
        // The first pixel of row 2: a y exactly on the border belongs to the lower row.
        sendPress(list, QPoint(50, skip() + 2 * rowHeight()));
        QCOMPARE(list->selected(), 2);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("DZ"));
        sendLeave(list);
        QCOMPARE(list->selected(), -1);
        QVERIFY(!list->hasMouseTracking());
        // The keys take over from the pointer.
        list->selectSkip(1);
        list->updateSel();
        QCOMPARE(list->selected(), 0);
    }

    // Each list keeps its own rows: a second one with another first country and another query
    // leaves the first as it was.
    void twoListsApart() {
        lastValidISO = QStringLiteral("CN");
        CountrySelectInner first;
        first.updateFilter(QStringLiteral("united"));
        lastValidISO = QStringLiteral("US");
        CountrySelectInner second;
        QCOMPARE(keysOf(second).first(), QStringLiteral("US"));
        second.updateFilter(QStringLiteral("south"));
        QCOMPARE(keysOf(first), (QStringList{"AE", "GB"}));
        // Clearing the filter brings back this list's own order. CN is still first although
        // lastValidISO is now US, so the value is taken when a list is built and later changes do
        // not reach it.
        first.updateFilter(QString());
        QCOMPARE(keysOf(first).first(), QStringLiteral("CN"));
        QCOMPARE(keysOf(second), (QStringList{"ZA", "KR", "SS"}));
    }

    void paintsRowsAndNotFound() {
        CountrySelectInner list;
        list.resize(320, list.height());
        list.updateFilter(QStringLiteral("saint"));
        list.selectSkip(1);
        const QImage rows = saveShot(list.grab(QRect(0, 0, 320, list.height())),
                                     QStringLiteral("main_countryselect_rows"));
        const QColor over = st::countryRowBgOver->color;
        // The selected second row in its colour, the first in white, the top strip white.
        QCOMPARE(rows.pixelColor(318, skip() + rowHeight() + 2), over);
        QCOMPARE(rows.pixelColor(318, skip() + 2), QColor(Qt::white));
        QCOMPARE(rows.pixelColor(318, 1), QColor(Qt::white));
        QCOMPARE(rows.height(), 6 * rowHeight() + skip());

        list.updateFilter(QStringLiteral("zz"));
        const QImage none = saveShot(list.grab(), QStringLiteral("main_countryselect_none"));
        QCOMPARE(none.height(), int(st::noContactsHeight));
        int text = 0;
        for (int y = 0; y < none.height(); ++y) {
            for (int x = 0; x < none.width(); ++x) {
                if (none.pixelColor(x, y) != QColor(Qt::white)) ++text;
            }
        }
        // Counts pixels that are not white. This shows that something was drawn, not what it says;
        // the saved shot is there for that.
        QVERIFY(text > 30);
    }

    void box() {
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        // isVisible() is true only when the ancestors are shown too, so the window has to be up
        // before the checks below.
        layer.window.show();
        lastValidISO = QStringLiteral("CN");
        // A QPointer becomes null when the box is deleted, which is how the end of the test sees
        // that closing destroyed it.
        QPointer<CountrySelectBox> box = new CountrySelectBox();
        QSignalSpy chosen(box.data(), &CountrySelectBox::countryChosen);
        Ui::showLayer(box, true);
        QVERIFY(box->isVisible());
        QCOMPARE(box->width(), int(st::boxWidth));
        InputField *field = box->searchField();
        QVERIFY(field->isVisible());
        QCOMPARE(field->geometry().topLeft(), QPoint(0, int(st::boxTitleHeight)));
        QCOMPARE(field->width(), box->width());
        QVERIFY(!box->cancelButton()->isVisible());
        QCOMPARE(box->scrollArea()->geometry().top(), int(st::boxTitleHeight) + field->height());
        QCOMPARE(keysOf(*box->inner()).first(), QStringLiteral("CN"));
        saveShot(box->grab(), QStringLiteral("main_countryselect_box"));

        // Typing filters; the cancel button shows; Enter chooses the selected row.
        QTest::keyClicks(field->inner(), QStringLiteral("south k"));
        QCOMPARE(keysOf(*box->inner()), QStringList{"KR"});
        QVERIFY(box->cancelButton()->isVisible());
        settle();
        saveShot(box->grab(), QStringLiteral("main_countryselect_southk"));
        // Choosing only emits the signal here; the box stays open, and the rest of the test goes
        // on with it.
        QTest::keyClick(field->inner(), Qt::Key_Return);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("KR"));

        // Down past the only row selects none; Enter then chooses nothing.
        QTest::keyClick(field->inner(), Qt::Key_Down);
        QCOMPARE(box->inner()->selected(), -1);
        QTest::keyClick(field->inner(), Qt::Key_Enter);
        QCOMPARE(chosen.count(), 2);
        QCOMPARE(chosen.at(1).at(0).toString(), QString());

        // The cancel button empties the field: every row again.
        emit box->cancelButton()->clicked();
        QCOMPARE(field->getLastText(), QString());
        QCOMPARE(keysOf(*box->inner()).size(), 231);
        QVERIFY(!box->cancelButton()->isVisible());

        // Page Down by the area's whole rows, Up by one.
        const int page = box->scrollArea()->height() / rowHeight();
        QVERIFY(page > 1);
        QTest::keyClick(field->inner(), Qt::Key_PageDown);
        QCOMPARE(box->inner()->selected(), page);
        QTest::keyClick(field->inner(), Qt::Key_Up);
        QCOMPARE(box->inner()->selected(), page - 1);
        QVERIFY(box->scrollArea()->scrollTop() > 0);

        // No match: "Country not found", nothing selected, Enter chooses an empty key.
        QTest::keyClicks(field->inner(), QStringLiteral("zz"));
        // The scrolling left from Page Down has to go, or the short message could lie outside the
        // visible part.
        QCOMPARE(box->scrollArea()->scrollTop(), 0);
        QCOMPARE(box->inner()->selected(), -1);
        QTest::keyClick(field->inner(), Qt::Key_Return);
        QCOMPARE(chosen.count(), 3);
        QCOMPARE(chosen.at(2).at(0).toString(), QString());
        settle();
        saveShot(box->grab(), QStringLiteral("main_countryselect_notfound"));

        // Escape closes the box.
        QTest::keyClick(field->inner(), Qt::Key_Escape);
        // Escape only starts the hiding; the box is destroyed when the animation ends. The clock
        // is moved on and the animations are run by hand, so no real time is spent waiting.
        QVERIFY(layer.hiding);
        _env->clock.advance(1000);
        anim::manager()->timeout();
        QVERIFY(!box);
    }

    // The window's layer shows one box at a time: a second chooser takes the first's place.
    void oneChooserAtATime() {
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        QPointer<CountrySelectBox> first = new CountrySelectBox();
        Ui::showLayer(first, true);
        QTest::keyClicks(first->searchField()->inner(), QStringLiteral("united"));
        QPointer<CountrySelectBox> second = new CountrySelectBox();
        Ui::showLayer(second, true);
        // The first box is gone as soon as showLayer returns, with no clock step or event loop in
        // between.
        QVERIFY(!first);
        // The cast gives both sides of QCOMPARE the same pointer type.
        QCOMPARE(layer.current, static_cast<LayeredWidget *>(second.data()));
        // The query typed into the first box does not carry over to the second.
        QCOMPARE(keysOf(*second->inner()).size(), 231);
    }

private:
    // The placeholder's and the button's fades run out.
    void settle() {
        // Both calls are needed: the first moves the time past the end of the fades, the second
        // lets the animations notice it. A shot taken without them could catch a half-faded state.
        _env->clock.advance(1000);
        anim::manager()->timeout();
    }
};

// Creates the application object before the test object, which widgets require. The moc file is
// included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(CountrySelectTest)
#include "tst_countryselect.moc"
