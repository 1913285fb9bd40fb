// Colours, fonts and sprite cells as shared values: equal values share one data object,
// keys follow their bit layout, font variants reach the registry's objects, and a stop frees
// everything so that later values are new objects.

#include "core/settings.h"
#include "ui/style/style_auto.h"

#include <QFontInfo>
#include <QtTest>

// Checks that style colours, fonts and sprite cells act as handles on shared data, by building
// equal values in different ways and comparing the pointers from v() with the registries' entries.
// The slots share one started manager and its global registries, and QtTest runs them in the order
// they are declared. So familyRegistration counts on nothing before it having added a third
// family, and stopFreesEverything has to stay last, because it leaves the manager stopped and the
// table's handles empty.
class StyleCoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { style::startManager(); } // families 0 and 1 as at run time

    void colorsShareByValue_data() {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<bool>("shared");
        QTest::newRow("rgba and QColor")
            << QColor(0x12, 0x34, 0x56, 0xff) << QColor(0x12, 0x34, 0x56) << true;
        QTest::newRow("alpha is in the key")
            << QColor(255, 255, 255, 255) << QColor(255, 255, 255, 0) << false;
        QTest::newRow("one channel apart") << QColor(1, 2, 3) << QColor(1, 2, 4) << false;
    }
    void colorsShareByValue() {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(bool, shared);
        // One value is built from four channels and the other from a QColor, so a shared pointer
        // shows that both constructors arrive at the same key.
        const style::Color ca(uchar(a.red()), uchar(a.green()), uchar(a.blue()), uchar(a.alpha()));
        const style::Color cb(b);
        QCOMPARE(ca.v() == cb.v(), shared);
        QCOMPARE(ca != cb, !shared);
        QCOMPARE(ca->color, a);
        QCOMPARE(ca->pen.color(), a);
        QCOMPARE(ca->pen.width(), 1);
        QCOMPARE(ca->brush.color(), a);
        QCOMPARE(ca->brush.style(), Qt::SolidPattern);
    }

    void colorKey() {
        // Red takes the highest byte and alpha the lowest, so 0x12, 0x34, 0x56, 0xff read in order
        // as 0x123456ff.
        QCOMPARE(style::_colorKey(0x12, 0x34, 0x56, 0xff), 0x123456ffu);
        const style::Color c(0x12, 0x34, 0x56, 0xff);
        QCOMPARE(style::_colorsMap.value(0x123456ffu), c.v());
        style::Color copy(Qt::Uninitialized);
        QVERIFY(!copy);
        copy = c;
        QCOMPARE(copy.v(), c.v());
    }

    void fontKeysAndVariants() {
        // 8304 is 1 × 8192 + 14 × 8 + 0, which fits flags in the low three bits, size from bit 3
        // and family from bit 13. The bold variant below differs in the flags alone, hence 8305.
        QCOMPARE(style::_fontKey(14, 0, 1), 8304u);
        const style::Font regular(14, 0, 1);
        QCOMPARE(style::_fontsMap.value(8304), regular.v());
        style::Font bold = regular->bold();
        QCOMPARE(style::_fontsMap.value(8305), bold.v());
        QCOMPARE(bold->flags(), 1u);
        QVERIFY(bold->qfont.bold());

        // A variant the font already has is the font itself; clearing it reaches the regular
        // object any later constructor returns too.
        QCOMPARE(bold->bold(true), bold.v());
        QCOMPARE(bold->bold(false), regular.v());
        QCOMPARE(style::Font(14, 0, 1).v(), regular.v());

        // Both roads to flags 3 meet at one object, the registry's.
        const style::Font fresh(15, 0, 0);
        style::FontData *italicBold = fresh->italic()->bold();
        style::FontData *boldItalic = fresh->bold()->italic();
        QCOMPARE(italicBold, boldItalic);
        // Flags 3 is bold (1) plus italic (2). Asking by number for what was first reached through
        // variants must find the same object, or equal fonts would no longer compare equal by
        // pointer.
        QCOMPARE(style::Font(15, 3, 0).v(), italicBold);
        QVERIFY(italicBold->qfont.italic() && italicBold->qfont.bold());
        QCOMPARE(fresh->underline()->flags(), 4u);
        QVERIFY(fresh->underline()->qfont.underline());
    }

    // The precomputed metrics are Qt's own for the same font.
    void fontMetrics() {
        const style::Font f(14, 0, 0);
        const QFontMetrics m(f->qfont);
        QCOMPARE(f->qfont.pixelSize(), 14);
        QCOMPARE(f->height, m.height());
        QCOMPARE(f->ascent, m.ascent());
        QCOMPARE(f->descent, m.descent());
        QCOMPARE(f->spaceWidth, m.horizontalAdvance(QLatin1Char(' ')));
        QCOMPARE(f->ellipsisWidth, 3 * m.horizontalAdvance(QLatin1Char('.')));
        const QString text = QStringLiteral("Tessaly moves");
        QCOMPARE(f->width(text), m.horizontalAdvance(text));
        QCOMPARE(f->width(QLatin1Char('W')), m.horizontalAdvance(QLatin1Char('W')));
        // The width comes before the mode in elided, the reverse of Qt's elidedText.
        QCOMPARE(f->elided(text, 40, Qt::ElideRight), m.elidedText(text, Qt::ElideRight, 40));
    }

    void familyRegistration() {
        QCOMPARE(style::_fontFamilies.size(), 2);
        const style::Font a(12, 0, QStringLiteral("Open Sans Semibold"));
        QCOMPARE(a->family(), 1u);
        const style::Font mono(12, 0, QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(mono->family(), 2u);
        // A second size of a known family must find index 2 again instead of adding the name once
        // more, so the list ends at three.
        const style::Font again(13, 0, QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(again->family(), 2u);
        QCOMPARE(style::_fontFamilies.size(), 3);
    }

    void spriteCells_data() {
        QTest::addColumn<int>("factor");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QRect>("cell");
        QTest::addColumn<QRect>("expected");
        QTest::addColumn<QSize>("logical");
        QTest::addColumn<QSize>("pxSize");
        QTest::newRow("plain") << 1 << false << QRect(10, 20, 30, 40) << QRect(10, 20, 30, 40)
                               << QSize(30, 40) << QSize(30, 40);
        // 49 / 2 is 24.5: pxWidth cuts it to 24 while pxSize rounds it to 25. The stored cell
        // itself stays in sheet pixels.
        QTest::newRow("high density truncates, pxSize rounds")
            << 2 << false << QRect(0, 0, 49, 36) << QRect(0, 0, 49, 36) << QSize(24, 18)
            << QSize(25, 18);
        // The cell is mirrored within the 396 pixel sheet of 100 %: 396 - 10 - 30 = 356.
        QTest::newRow("right to left") << 1 << true << QRect(10, 20, 30, 40)
                                       << QRect(356, 20, 30, 40) << QSize(30, 40) << QSize(30, 40);
    }
    void spriteCells() {
        QFETCH(int, factor);
        QFETCH(bool, rightToLeft);
        QFETCH(QRect, cell);
        QFETCH(QRect, expected);
        QFETCH(QSize, logical);
        QFETCH(QSize, pxSize);
        cSetIntRetinaFactor(factor);
        cSetRtl(rightToLeft);
        const style::sprite s(cell.x(), cell.y(), cell.width(), cell.height());
        // The direction matters while the cell is constructed, so it can be reset at once; the
        // density is still read by pxWidth and pxSize and is reset after them. Both resets come
        // before the first QCOMPARE, which returns on failure and would otherwise leave the
        // settings changed for later rows.
        cSetRtl(false);
        const QSize width(s.pxWidth(), s.pxHeight());
        const QSize size = s.pxSize();
        cSetIntRetinaFactor(1);
        QCOMPARE(QRect(s), expected);
        QCOMPARE(width, logical);
        QCOMPARE(size, pxSize);
        QVERIFY(style::sprite().isNull());
    }

    // After the stop the registries are empty, the table's colours and fonts are empty, and
    // a value made afterwards is a new object.
    void stopFreesEverything() {
        const style::Font before(21, 0, 0);
        const uint key = style::_fontKey(21, 0, 0);
        QVERIFY(style::_fontsMap.contains(key));
        QVERIFY(bool(st::normalFont));
        style::stopManager();
        QVERIFY(style::_fontsMap.isEmpty());
        QVERIFY(style::_colorsMap.isEmpty());
        QVERIFY(!st::normalFont);
        QVERIFY(!st::mainGreen);
        QVERIFY(!st::scrollDef.barColor);
        QVERIFY(!st::defaultBoxButton.font);
        const style::Font after(21, 0, 0);
        // A count of one shows that nothing survived the stop. Comparing addresses with the
        // earlier font would prove little, since freed memory can be handed out again.
        QCOMPARE(style::_fontsMap.size(), 1);
        QCOMPARE(style::_fontsMap.value(key), after.v());
        QCOMPARE(after->size(), 21u);
        style::stopManager();
    }
};

QTEST_MAIN(StyleCoreTest)
#include "tst_core.moc"
