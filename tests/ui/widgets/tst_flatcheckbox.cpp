// Check boxes and radio buttons: sizes, clicks, the picture table in both modes, radio
// groups of both classes, and the ring and dot of the drawn radio button.

#include "core/settings.h"
#include "support/PixelChecks.h"
#include "support/WidgetEvents.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatcheckbox.h"

#include <QtTest>
#include <memory>

using namespace TestSupport;

namespace {

using Icon = const QPixmap &(Ui::MediaServices::*)() const;
using M = Ui::MediaServices;

struct Layer {
    style::sprite cell;
    Icon icon = nullptr;
    double opacity = 1;
};

class PaintLog : public Radiobutton {
public:
    using Radiobutton::Radiobutton;
    QVector<QRect> rects;

protected:
    void paintEvent(QPaintEvent *e) override {
        rects << e->rect();
        Radiobutton::paintEvent(e);
    }
};

} // namespace

Q_DECLARE_METATYPE(Layer)

class CheckboxTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

    void step(int ms) { _env->step(ms); }

    static style::flatCheckbox boxStyle(bool checkedCellsDiffer) {
        style::flatCheckbox st = st::cbDefFlat;
        if (checkedCellsDiffer) st.checkedOverIcon = style::sprite(164, 68, 22, 22);
        return st;
    }

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    void sizes() {
        FlatCheckbox box(nullptr, QStringLiteral("Remember me"), false, st::cbDefFlat);
        QCOMPARE(box.width(),
                 int(st::cbDefFlat.textLeft + st::cbDefFlat.font->width("Remember me") + 2));
        QCOMPARE(box.height(), int(st::cbDefFlat.height));
        style::flatCheckbox st = st::cbDefFlat;
        st.height = 0;
        st.width = 77;
        FlatCheckbox sized(nullptr, QString(), false, st);
        QCOMPARE(sized.size(), QSize(77, qMax(st.font->height, st.icon.pxHeight())));
    }

    void disabledClickChangesNothing() {
        FlatCheckbox box(nullptr, QStringLiteral("x"), false, st::cbDefFlat);
        Radiobutton radio(nullptr, QStringLiteral("disabled"), 1, QStringLiteral("x"), false,
                          st::defaultRadiobutton);
        for (Button *b : {static_cast<Button *>(&box), static_cast<Button *>(&radio)}) {
            b->setDisabled(true);
            QSignalSpy clicks(b, &Button::clicked);
            sendClick(b);
            QCOMPARE(clicks.count(), 1);
        }
        QVERIFY(!box.checked());
        QVERIFY(!radio.checked());
    }

    // Each row: the state, and the layers expected over the widget.
    void pictures_data() {
        QTest::addColumn<bool>("spriteMode");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("cellsDiffer"); // checkedIcon != checkedOverIcon
        QTest::addColumn<int>("hoverMs");      // of the 200 ms fade; -1 no hover
        QTest::addColumn<QVector<Layer>>("layers");
        const style::flatCheckbox plain = boxStyle(false), differ = boxStyle(true);
        const double half = plain.transition(1., 0.5);
        for (const bool sprite : {true, false}) {
            const char *mode = sprite ? "sprite, " : "icon, ";
            auto row = [&](const char *name) {
                return &QTest::newRow(QByteArray(QByteArray(mode) + name).constData());
            };
            *row("disabled checked")
                << sprite << true << true << false << -1
                << QVector<Layer>{{plain.checkedDisabledIcon, &M::checkedGrayIcon}};
            *row("disabled unchecked")
                << sprite << true << false << false << 100
                << QVector<Layer>{{plain.disabledIcon, &M::uncheckedGrayIcon}};
            *row("checked, one cell, hovered")
                << sprite << false << true << false << 100
                << QVector<Layer>{{plain.checkedIcon, &M::checkedIcon}};
            *row("unchecked at rest") << sprite << false << false << false << -1
                                      << QVector<Layer>{{plain.icon, &M::uncheckedGrayIcon}};
            *row("unchecked half hovered")
                << sprite << false << false << false << 100
                << QVector<Layer>{{plain.icon, &M::uncheckedGrayIcon},
                                  {plain.overIcon, &M::uncheckedIcon, half}};
            *row("unchecked hovered") << sprite << false << false << false << 200
                                      << QVector<Layer>{{plain.overIcon, &M::uncheckedIcon}};
            *row("checked, two cells, half hovered")
                << sprite << false << true << true << 100
                << QVector<Layer>{{differ.checkedIcon, &M::checkedIcon},
                                  {differ.checkedOverIcon, &M::checkedIcon, half}};
        }
    }
    void pictures() {
        QFETCH(bool, spriteMode);
        QFETCH(bool, disabled);
        QFETCH(bool, checked);
        QFETCH(bool, cellsDiffer);
        QFETCH(int, hoverMs);
        QFETCH(QVector<Layer>, layers);
        const style::flatCheckbox st = boxStyle(cellsDiffer);
        FlatCheckbox box(nullptr, QString(), checked, st, spriteMode);
        if (disabled) box.setDisabled(true);
        if (hoverMs >= 0) {
            sendEnter(&box);
            step(hoverMs);
        }
        const QString name =
            QStringLiteral("checkbox_") +
            QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("\\W+"), "_");
        const QImage drawn = saveShot(myGrab(&box), name);

        QImage expected(box.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            Painter p(&expected);
            for (const Layer &layer : layers) {
                p.setOpacity(layer.opacity);
                if (spriteMode) {
                    p.drawSprite(st.iconPos, layer.cell);
                } else {
                    p.drawPixmap(st.iconPos, (_env->media.get()->*layer.icon)());
                }
            }
        }
        QCOMPARE(drawn, expected.convertToFormat(QImage::Format_ARGB32));
        QImage blank(drawn.size(), drawn.format());
        blank.fill(Qt::transparent);
        QVERIFY(drawn != blank);
    }

    // One table for both classes: each row makes buttons, acts, and checks every member.
    void groups_data() {
        QTest::addColumn<bool>("flat");
        for (const bool flat : {true, false})
            QTest::newRow(flat ? "flat radio buttons" : "radio buttons") << flat;
    }
    void groups() {
        QFETCH(bool, flat);
        if (flat) {
            checkGroups<FlatRadiobutton>(flatRadiobuttons(), [](const QString &g, int v, bool c) {
                return new FlatRadiobutton(nullptr, g, v, QStringLiteral("x"), c, st::cbDefFlat);
            });
        } else {
            checkGroups<Radiobutton>(radiobuttons(), [](const QString &g, int v, bool c) {
                return new Radiobutton(nullptr, g, v, QStringLiteral("x"), c,
                                       st::defaultRadiobutton);
            });
        }
    }

    void classesNeverShareAGroup() {
        FlatRadiobutton flat(nullptr, QStringLiteral("shared"), 1, QString(), true, st::cbDefFlat);
        Radiobutton drawn(nullptr, QStringLiteral("shared"), 2, QString(), true,
                          st::defaultRadiobutton);
        QVERIFY(flat.checked());
        QVERIFY(drawn.checked());
        QCOMPARE(flatRadiobuttons().find(QStringLiteral("shared"))->val(), 1);
        QCOMPARE(radiobuttons().find(QStringLiteral("shared"))->val(), 2);
    }

    // o 0.5, c 0: the ring halfway between rest and over; checked: the dot inside its inset.
    void radioPixels() {
        Radiobutton r(nullptr, QStringLiteral("pixels"), 1, QStringLiteral("Option"), false,
                      st::defaultRadiobutton);
        sendEnter(&r);
        step(int(st::defaultRadiobutton.duration / 2));
        QImage image = saveShot(myGrab(&r), QStringLiteral("radio_half_over"));
        const QColor white(255, 255, 255);
        const QColor ring = strongestInk(image, QRect(0, 8, 3, 6), white);
        const QColor expectedRing = mixColor(QColor(217, 217, 217), QColor(191, 191, 191), 0.5);
        QVERIFY2(closeColor(ring, expectedRing, 4), qPrintable(ring.name()));
        QCOMPARE(image.pixelColor(11, 11), white); // no dot

        sendLeave(&r);
        step(200);
        r.setChecked(true);
        step(200);
        image = saveShot(myGrab(&r), QStringLiteral("radio_checked"));
        const QColor active(78, 179, 238);
        QCOMPARE(image.pixelColor(11, 11), active);
        const int inset = int(st::defaultRadiobutton.dotInset / 10);
        QVERIFY(closeColor(image.pixelColor(inset + 2, 11), active, 4));
        QCOMPARE(image.pixelColor(inset - 2, 11), white); // the gap between ring and dot
    }

    void radioRepaintsOnlyItsRing() {
        style::Radiobutton st = st::defaultRadiobutton;
        PaintLog r(nullptr, QStringLiteral("repaint"), 1, QStringLiteral("Some option"), false, st);
        r.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r));
        QApplication::processEvents();
        r.rects.clear();
        r.setChecked(true);
        step(30);
        QTRY_VERIFY(!r.rects.isEmpty());
        for (const QRect &rect : r.rects) QVERIFY(r.checkRect().contains(rect));
    }

    void zeroDurationEndsOnFirstFrame() {
        style::Radiobutton st = st::defaultRadiobutton;
        st.duration = 0;
        Radiobutton r(nullptr, QStringLiteral("instant"), 1, QString(), false, st);
        r.setChecked(true);
        step(0);
        const QImage image = saveShot(myGrab(&r), QStringLiteral("radio_instant"));
        QCOMPARE(image.pixelColor(11, 11), QColor(78, 179, 238));
        QCOMPARE(anim::manager()->activeCount(), 0);
    }

private:
    template <typename T, typename Make>
    void checkGroups(Radiobuttons<T> &registry, Make make) {
        const QString g = QStringLiteral("group");
        {
            std::unique_ptr<T> zeroA(make(g, 0, true)), zeroB(make(g, 0, false));
            QCOMPARE(registry.find(g)->val(), 0);
            zeroB->setChecked(true);
            QVERIFY(zeroA->checked() && zeroB->checked()); // equal values check apart

            // A new checked member of another value unchecks both value-0 members.
            std::unique_ptr<T> one(make(g, 1, true));
            QVERIFY(!zeroA->checked() && !zeroB->checked());
            QCOMPARE(registry.find(g)->val(), 1);

            // The holder cannot uncheck itself, also by a click; changed() twice, checked both
            // times for other listeners.
            QList<bool> seen;
            QObject::connect(one.get(), &T::changed, [&] { seen << one->checked(); });
            one->setChecked(false);
            QVERIFY(one->checked());
            sendClick(one.get());
            QVERIFY(one->checked());
            QCOMPARE(seen, (QList<bool>{true, true, true, true}));
            QCOMPARE(registry.find(g)->val(), 1);

            // Checking a value-0 member again unchecks the holder.
            zeroA->setChecked(true);
            QVERIFY(!one->checked());
            QCOMPARE(registry.find(g)->val(), 0);
        }
        // The last member gone, the group is gone; a new one of that name starts at 0.
        QVERIFY(!registry.find(g));
        std::unique_ptr<T> fresh(make(g, 3, false));
        QCOMPARE(registry.find(g)->val(), 0);
    }
};

QTEST_MAIN(CheckboxTest)
#include "tst_flatcheckbox.moc"
