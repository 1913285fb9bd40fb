// The country and server fields of the sign-in screens, on a test layer host: what the country
// field shows for a calling code and for a key, what it emits and remembers, that choosing
// closes a box that is up, the cut of a long name, the arrow's pixels under the text area,
// and the server field's press on its text area (which opens the server search box, a fake
// here) against one on the strip under it.

#include "lang/lang.h"
#include "main/intro/countries.h"
#include "main/intro/countryinput.h"
#include "session/login/Server.h"
#include "support/WidgetEvents.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "ui/boxes/AbstractBox.h"
#include "ui/style/style_auto.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace TestSupport;

namespace {

// Stands in for the server search box of a layer above the fields.
class FakeEnterpriseBox : public AbstractBox {
    Q_OBJECT

public:
    FakeEnterpriseBox() : AbstractBox(st::boxWidth) {
        setMaxHeight(200);
        ++made;
        last = this;
    }

    static int made;
    static QPointer<FakeEnterpriseBox> last;

signals:
    void eServerSearching();
    void eServerSelected();
};

int FakeEnterpriseBox::made = 0;
QPointer<FakeEnterpriseBox> FakeEnterpriseBox::last;

LayeredWidget *makeFakeEnterpriseBox() { return new FakeEnterpriseBox(); }

class ScopedEnterpriseBoxMaker {
public:
    explicit ScopedEnterpriseBoxMaker(EnterpriseBoxMaker *maker)
        : _before(setEnterpriseBoxMaker(maker)) {}
    ~ScopedEnterpriseBoxMaker() { setEnterpriseBoxMaker(_before); }

private:
    EnterpriseBoxMaker *_before;
};

// A grey page, as the sign-in screen's, under the field, so that the arrow shows.
struct Page {
    Page() {
        page.resize(400, 120);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(128, 128, 128));
        page.setPalette(palette);
        page.setAutoFillBackground(true);
    }
    QWidget page;
};

} // namespace

class CountryInputTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }
    void init() { lastValidISO.clear(); }

    void startsAsCountryCode() {
        CountryInput field(nullptr, st::introCountry);
        QCOMPARE(field.text(), QStringLiteral("Country Code"));
        QCOMPARE(field.size(), QSize(300, 40 + 7));
        QCOMPARE(countriesByCode().size(), 226);
        EnterpriseInput server(nullptr, st::introCountry);
        QCOMPARE(server.text(), QStringLiteral("Choose Server"));
        QCOMPARE(server.size(), field.size());
    }

    void chooseCode_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("iso");
        QTest::newRow("1") << "1"
                           << "USA"
                           << "US";
        QTest::newRow("7") << "7"
                           << "Russian Federation"
                           << "RU";
        QTest::newRow("599") << "599" << QString::fromUtf8("Cura\u00e7ao") << "CW";
        QTest::newRow("290") << "290"
                             << "Saint Helena"
                             << "SH2";
        QTest::newRow("empty") << ""
                               << "Country Code"
                               << "";
        QTest::newRow("999: no row") << "999"
                                     << "Invalid Country Code"
                                     << "";
    }
    void chooseCode() {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QFETCH(QString, iso);
        CountryInput field(nullptr, st::introCountry);
        QSignalSpy changed(&field, &CountryInput::codeChanged);
        field.onChooseCode(code);
        QCOMPARE(field.text(), shown);
        QCOMPARE(lastValidISO, iso);
        QCOMPARE(changed.count(), 0);
    }

    void chooseCountry_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("code");
        QTest::newRow("SH2") << "SH2" << true << "Saint Helena"
                             << "290";
        QTest::newRow("SH") << "SH" << true << "Saint Helena"
                            << "247";
        QTest::newRow("CN") << "CN" << true << "China"
                            << "86";
        QTest::newRow("cn: keys are upper case") << "cn" << false << "Country Code"
                                                 << "";
        QTest::newRow("empty") << "" << false << "Country Code"
                               << "";
    }
    void chooseCountry() {
        QFETCH(QString, key);
        QFETCH(bool, known);
        QFETCH(QString, shown);
        QFETCH(QString, code);
        CountryInput field(nullptr, st::introCountry);
        QSignalSpy changed(&field, &CountryInput::codeChanged);
        QCOMPARE(field.onChooseCountry(key), known);
        QCOMPARE(field.text(), shown);
        QCOMPARE(lastValidISO, known ? key : QString());
        QCOMPARE(changed.count(), known ? 1 : 0);
        if (known) QCOMPARE(changed.at(0).at(0).toString(), code);
    }

    void lastValidKeptThroughUnknown() {
        CountryInput field(nullptr, st::introCountry);
        QVERIFY(field.onChooseCountry(QStringLiteral("CN")));
        QCOMPARE(lastValidISO, QStringLiteral("CN"));
        field.onChooseCode(QStringLiteral("999"));
        QCOMPARE(field.text(), QStringLiteral("Invalid Country Code"));
        QCOMPARE(lastValidISO, QStringLiteral("CN"));
        QVERIFY(!field.onChooseCountry(QStringLiteral("cn")));
        QCOMPARE(field.text(), QStringLiteral("Invalid Country Code"));
        QCOMPARE(lastValidISO, QStringLiteral("CN"));
    }

    // Either choice closes the box that is up on the window.
    void choosingClosesTheLayer() {
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        CountryInput field(nullptr, st::introCountry);
        QPointer<FakeEnterpriseBox> box = new FakeEnterpriseBox();
        Ui::showLayer(box, true);
        QCOMPARE(layer.current, box.data());
        field.onChooseCode(QStringLiteral("86"));
        QVERIFY(layer.hiding);
        _env->clock.advance(1000);
        anim::manager()->timeout();
        QVERIFY(!box);

        box = new FakeEnterpriseBox();
        Ui::showLayer(box, true);
        QVERIFY(!field.onChooseCountry(QStringLiteral("zz")));
        QVERIFY(layer.hiding);
        QCOMPARE(layer.hideCalls, 2);
    }

    void longNameElided() {
        style::countryInput narrow = st::introCountry;
        narrow.width = 150;
        CountryInput field(nullptr, narrow);
        QVERIFY(field.onChooseCountry(QStringLiteral("VC")));
        const int room = 150 - narrow.textMargins.left() - narrow.textMargins.right();
        QVERIFY2(field.text().endsWith(QChar(0x2026)), qPrintable(field.text()));
        QVERIFY(field.text().startsWith(QStringLiteral("Saint")));
        QVERIFY(narrow.font->width(field.text()) <= room);
        // A name that fits stays whole.
        QVERIFY(field.onChooseCountry(QStringLiteral("CN")));
        QCOMPARE(field.text(), QStringLiteral("China"));
    }

    // The text area in the background colour, the arrow under it pointing down, the page
    // around the arrow.
    void arrowPixels() {
        Page page;
        CountryInput field(&page.page, st::introCountry);
        field.move(20, 20);
        QVERIFY(field.onChooseCountry(QStringLiteral("CN")));
        const QImage image = saveShot(page.page.grab(), QStringLiteral("main_countryinput_arrow"));
        const QColor white(255, 255, 255), grey(128, 128, 128);
        const QPoint at(20, 20);
        const int side = 14, high = 7;
        const int left = int((st::inpIntroCountryCode.width - side - 1) / 2);
        QCOMPARE(left, 27);
        // The text area, also right of the text.
        QCOMPARE(image.pixelColor(at + QPoint(1, 1)), white);
        QCOMPARE(image.pixelColor(at + QPoint(290, 38)), white);
        // The arrow: full width at its top row, one point at its middle near the bottom.
        QCOMPARE(image.pixelColor(at + QPoint(left + 1, 40)), white);
        QCOMPARE(image.pixelColor(at + QPoint(left + side - 2, 40)), white);
        QCOMPARE(image.pixelColor(at + QPoint(left + side / 2, 40 + high - 2)), white);
        // Beside it and below the slanted sides: the page.
        QCOMPARE(image.pixelColor(at + QPoint(left - 2, 41)), grey);
        QCOMPARE(image.pixelColor(at + QPoint(left + side + 2, 41)), grey);
        QCOMPARE(image.pixelColor(at + QPoint(left + 1, 40 + high - 1)), grey);
        QCOMPARE(image.pixelColor(at + QPoint(left + side - 1, 40 + high - 1)), grey);
        QCOMPARE(image.pixelColor(at + QPoint(200, 44)), grey);
        // The name is drawn in the painter's default black within the text area.
        int dark = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 100; ++x) {
                if (image.pixelColor(at + QPoint(x, y)).lightness() < 60) ++dark;
            }
        }
        QVERIFY(dark > 20);

        // A field of another style draws its own arrow, not the first field's.
        style::countryInput large = st::introCountry;
        large.side = QSize(24, 12);
        CountryInput second(&page.page, large);
        second.move(20, 20);
        field.hide();
        const QImage largeImage =
            saveShot(page.page.grab(), QStringLiteral("main_countryinput_largearrow"));
        const int largeLeft = int((st::inpIntroCountryCode.width - 24 - 1) / 2);
        QCOMPARE(largeImage.pixelColor(at + QPoint(largeLeft + 12, 40 + 10)), white);
        QCOMPARE(largeImage.pixelColor(at + QPoint(largeLeft + 1, 40 + 10)), grey);
        second.hide();

        // The server field draws no arrow.
        EnterpriseInput server(&page.page, st::introCountry);
        server.move(20, 70);
        const QImage serverImage =
            saveShot(page.page.grab(), QStringLiteral("main_countryinput_server"));
        QCOMPARE(serverImage.pixelColor(QPoint(20, 70) + QPoint(left + side / 2, 41)), grey);
        QCOMPARE(serverImage.pixelColor(QPoint(20, 70) + QPoint(1, 1)), white);
    }

    void serverFieldPress() {
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        ScopedEnterpriseBoxMaker useMaker(&makeFakeEnterpriseBox);
        const int madeBefore = FakeEnterpriseBox::made;
        Xmpp::server().serverInfo.name = QStringLiteral("Acme Works");

        EnterpriseInput field(nullptr, st::introCountry);
        QSignalSpy clicked(&field, &EnterpriseInput::clicked);
        QSignalSpy changed(&field, &EnterpriseInput::enterpriseChanged);
        QSignalSpy closed(&field, &EnterpriseInput::enterpriseBoxCloed);

        // The strip under the text area opens nothing.
        sendEnter(&field);
        sendMouse(&field, QEvent::MouseMove, QPoint(30, 43), Qt::NoButton);
        QCOMPARE(field.cursor().shape(), Qt::ArrowCursor);
        sendPress(&field, QPoint(30, 43));
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(FakeEnterpriseBox::made, madeBefore);
        QVERIFY(!layer.current);

        // The text area opens the box; its choice shows the server's name.
        sendMouse(&field, QEvent::MouseMove, QPoint(30, 10), Qt::NoButton);
        QCOMPARE(field.cursor().shape(), Qt::PointingHandCursor);
        sendPress(&field, QPoint(30, 10));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(FakeEnterpriseBox::made, madeBefore + 1);
        QVERIFY(FakeEnterpriseBox::last);
        QCOMPARE(layer.current, static_cast<LayeredWidget *>(FakeEnterpriseBox::last.data()));
        emit FakeEnterpriseBox::last->eServerSelected();
        QCOMPARE(field.text(), QStringLiteral("Acme Works"));
        QCOMPARE(changed.count(), 1);
        emit FakeEnterpriseBox::last->eServerSearching();
        QCOMPARE(field.text(), QStringLiteral("Choose Server"));
        QCOMPARE(changed.count(), 2);
        emit FakeEnterpriseBox::last->eServerSelected();
        QCOMPARE(closed.count(), 0);
        layer.hideLayer(true);
        QCOMPARE(closed.count(), 1);

        // Pressed again after a server was selected: a new box.
        sendPress(&field, QPoint(5, 39));
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(FakeEnterpriseBox::made, madeBefore + 2);
        QCOMPARE(layer.current, static_cast<LayeredWidget *>(FakeEnterpriseBox::last.data()));

        // Leaving resets the pointer.
        sendLeave(&field);
        QCOMPARE(field.cursor().shape(), Qt::ArrowCursor);
        layer.hideLayer(true);
        QCOMPARE(closed.count(), 2);
        Xmpp::server().serverInfo.clear();
    }

    // Without a server box to make, a press reports itself and opens nothing.
    void serverFieldWithoutBox() {
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        ScopedEnterpriseBoxMaker noMaker(nullptr);
        EnterpriseInput field(nullptr, st::introCountry);
        QSignalSpy clicked(&field, &EnterpriseInput::clicked);
        sendPress(&field, QPoint(30, 10));
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!layer.current);
        QCOMPARE(field.text(), QStringLiteral("Choose Server"));
    }
};

QTEST_MAIN(CountryInputTest)
#include "tst_countryinput.moc"
