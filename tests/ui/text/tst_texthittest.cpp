// Lookups on a laid-out text: the link and the symbol under a point, and selection widening.

#include "textfixture.h"

#include "ui/text/textstyle.h"

#include <QGlyphRun>
#include <QTextLayout>

using textfixture::font;

namespace {

struct Symbol {
    int symbol;
    bool after;
    bool upon;
};

Symbol symbolAt(const Text &text, int x, int y, int width) {
    uint16 symbol = 0xFFFF;
    bool after = true, upon = true;
    text.getSymbol(symbol, after, upon, x, y, width);
    return {symbol, after, upon};
}

qreal advance(const QString &s) { return QFontMetricsF(font()->qfont).horizontalAdvance(s); }

} // namespace

class TextHitTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        textfixture::loadFonts();
        _initDefault();
    }
    void cleanupTestCase() { style::stopManager(); }

    void guards() {
        Text null;
        const Symbol none = symbolAt(null, 5, 5, 100);
        QCOMPARE(none.symbol, 0);
        QVERIFY(!none.after && !none.upon);
        QVERIFY(!null.link(5, 5, 100));

        Text text;
        text.setText(font(), QStringLiteral("example.com"));
        QVERIFY(text.link(5, 5, 300));
        QVERIFY(!text.link(300, 5, 300)); // x = width
        QVERIFY(!text.link(-1, 5, 300));
        QVERIFY(!text.link(5, -1, 300));
        QCOMPARE(text.linkLeft(5, 5, 300, 400), text.link(5, 5, 300));
        const Symbol left = symbolAt(text, -5, 5, 300);
        QCOMPARE(left.symbol, 0);
        QVERIFY(!left.after && !left.upon);
        const Symbol below = symbolAt(text, 5, 100, 300);
        QCOMPARE(below.symbol, text.plainText().size());
        QVERIFY(!below.after && !below.upon);
    }

    void linkCopySurvivesNewText() {
        Text text;
        text.setText(font(), QStringLiteral("see example.com"));
        const int x = int(advance(QStringLiteral("see example")));
        TextLinkPtr link;
        bool inText = false;
        text.getState(link, inText, x, 5, 300);
        QVERIFY(link && inText);
        text.getState(link, inText, 2, 5, 300);
        QVERIFY(!link && inText);
        TextLinkPtr kept = text.link(x, 5, 300);
        QVERIFY(kept);
        text.setText(font(), QStringLiteral("plain"));
        QVERIFY(kept->encoded().contains(QStringLiteral("example.com")));
    }

    // The centre of every character of a line gives that character, standing before it.
    void centresGiveTheirSymbols() {
        Text text;
        const QString source = QStringLiteral("Hello, world");
        text.setText(font(), source, _textPlainOptions);
        for (int i = 0; i < source.size(); ++i) {
            const qreal x = advance(source.left(i)) + advance(source.mid(i, 1)) / 2 - 0.5;
            const Symbol hit = symbolAt(text, int(x), 5, 500);
            QCOMPARE(hit.symbol, i);
            QVERIFY(hit.upon);
        }
        const Symbol right = symbolAt(text, 490, 5, 500);
        QCOMPARE(right.symbol, source.size() - 1);
        QVERIFY(right.after && !right.upon); // after the text's last symbol
    }

    void wrappedLineEndsWithItsSpace() {
        Text text(0);
        text.setText(font(), QStringLiteral("aaaa bbbb"), _textPlainOptions);
        const int width = int(advance(QStringLiteral("aaaa bb")));
        const Symbol hit = symbolAt(text, width - 1, 5, width);
        QCOMPARE(hit.symbol, 4);
        QVERIFY(hit.after && hit.upon);
        const Symbol last = symbolAt(text, width - 1, font()->height + 5, width);
        QCOMPARE(last.symbol, 8);
        QVERIFY(last.after && !last.upon);
    }

    // Over the skip block ending a text: left to right, the symbol before it with after true;
    // right to left, the line start with after false. The block keeps level 0, so it stands
    // at the right end of the line in both directions (where the time marks are drawn).
    void skipBlock_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("symbol");
        QTest::addColumn<bool>("after");
        QTest::newRow("left to right") << QStringLiteral("ab") << 2 << true;
        QTest::newRow("right to left") << QStringLiteral("\u05D0\u05D1") << 0 << false;
    }
    void skipBlock() {
        QFETCH(QString, source);
        QFETCH(int, symbol);
        QFETCH(bool, after);
        Text text;
        text.setText(font(), source, _textPlainOptions);
        text.setSkipBlock(30, 40);
        const int width = 300;
        const bool rtl = source.at(0).direction() == QChar::DirR;
        const int x = rtl ? width - 15 : int(advance(source)) + 10;
        // The line is 40 high, the font band starts (40 − 20) / 2 = 10 below its top.
        const Symbol above = symbolAt(text, x, 2, width);
        QCOMPARE(above.symbol, 0);
        QVERIFY(!above.after && !above.upon);
        const Symbol over = symbolAt(text, x, 20, width);
        QCOMPARE(over.symbol, symbol);
        QCOMPARE(over.after, after);
        QVERIFY(!over.upon);
        QVERIFY(!text.link(x, 20, width));
    }

    // One glyph for three characters ("ffi" in DejaVu Sans): each character owns a third of
    // the advance, and the point's side of that third's middle gives after.
    void ligatureThirds_data() {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("symbol");
        QTest::addColumn<bool>("after");
        QTest::newRow("10 %") << 10 << 0 << false;
        QTest::newRow("25 %") << 25 << 0 << true;
        QTest::newRow("40 %") << 40 << 1 << false;
        QTest::newRow("60 %") << 60 << 1 << true;
        QTest::newRow("90 %") << 90 << 2 << true;
    }
    void ligatureThirds() {
        QFETCH(int, percent);
        QFETCH(int, symbol);
        QFETCH(bool, after);
        // Large enough that whole-pixel points fall well inside each share.
        const style::Font big(48, 0, 0);
        Text text;
        text.setText(big, QStringLiteral("ffi"), _textPlainOptions);
        QTextLayout layout(QStringLiteral("ffi"), big->qfont);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QCOMPARE(layout.glyphRuns().value(0).glyphIndexes().size(), 1);
        const qreal full = QFontMetricsF(big->qfont).horizontalAdvance(QStringLiteral("ffi"));
        const Symbol hit = symbolAt(text, int(full * percent / 100), 5, 500);
        QCOMPARE(hit.symbol, symbol);
        QCOMPARE(hit.after, after);
        QVERIFY(hit.upon);
    }

    void adjustSelection_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("resultFrom");
        QTest::addColumn<int>("resultTo");
        const QString words = QStringLiteral("one two\nthree");
        QTest::newRow("word") << words << int(TextSelectWords) << 5 << 5 << 4 << 7;
        QTest::newRow("space alone") << words << int(TextSelectWords) << 3 << 3 << 3 << 4;
        QTest::newRow("paragraph") << words << int(TextSelectParagraphs) << 1 << 1 << 0 << 7;
        QTest::newRow("newline alone") << words << int(TextSelectParagraphs) << 7 << 7 << 7 << 8;
        QTest::newRow("last paragraph") << words << int(TextSelectParagraphs) << 9 << 9 << 8 << 13;
        QTest::newRow("symbols beyond the end")
            << words << int(TextSelectSymbols) << 2 << 40 << 2 << 12;
        QTest::newRow("words beyond the end")
            << words << int(TextSelectWords) << 9 << 40 << 8 << 13;
        QTest::newRow("from past the end") << words << int(TextSelectWords) << 20 << 30 << 20 << 30;
        QTest::newRow("reversed") << words << int(TextSelectWords) << 5 << 2 << 5 << 2;
    }
    void adjustSelection() {
        QFETCH(QString, source);
        QFETCH(int, type);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, resultFrom);
        QFETCH(int, resultTo);
        Text text;
        text.setText(font(), source, _textPlainOptions);
        const uint32 packed = text.adjustSelection(uint16(from), uint16(to), TextSelectType(type));
        QCOMPARE(int(packed >> 16), resultFrom);
        QCOMPARE(int(packed & 0xFFFF), resultTo);
    }

    // Lookups keep the laid-out lines between calls: after every change (width, alignment,
    // skip block, new text) each answer equals that of a fresh copy, which keeps nothing.
    void keptLinesFollowChanges() {
        Text text(10);
        text.setText(font(), QStringLiteral("first words of example.com here\nsecond paragraph of "
                                            "a longer text that wraps\n\u05D0\u05D1 \u05D2"));
        const auto sameAsFresh = [&](int width, Qt::Alignment align) {
            const Text fresh(text);
            for (int y = -2; y < text.countHeight(width) + 4; y += 3) {
                for (int x = -4; x < width + 4; x += 3) {
                    uint16 a = 0, b = 0;
                    bool aAfter, aUpon, bAfter, bUpon;
                    text.getSymbol(a, aAfter, aUpon, x, y, width, align);
                    Text(fresh).getSymbol(b, bAfter, bUpon, x, y, width, align);
                    if (a != b || aAfter != bAfter || aUpon != bUpon ||
                        text.link(x, y, width, align) != Text(fresh).link(x, y, width, align)) {
                        return false;
                    }
                }
            }
            return true;
        };
        QVERIFY(sameAsFresh(120, Qt::AlignLeft));
        QVERIFY(sameAsFresh(200, Qt::AlignLeft));
        QVERIFY(sameAsFresh(200, Qt::AlignRight));
        text.setSkipBlock(180, 30); // wraps to a line of its own
        QVERIFY(sameAsFresh(200, Qt::AlignRight));
        text.removeSkipBlock();
        QVERIFY(sameAsFresh(200, Qt::AlignRight));
        text.setText(font(), QStringLiteral("short"));
        QVERIFY(sameAsFresh(200, Qt::AlignLeft));
    }
};

QTEST_MAIN(TextHitTest)
#include "tst_texthittest.moc"
