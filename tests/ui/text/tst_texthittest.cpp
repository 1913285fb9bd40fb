// Lookups on a laid-out text: the link and the symbol under a point, and selection widening.

#include "textfixture.h"

#include "ui/text/textstyle.h"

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

    void skipBlock() {
        Text text;
        text.setText(font(), QStringLiteral("ab"), _textPlainOptions);
        text.setSkipBlock(30, 40);
        const int x = int(advance(QStringLiteral("ab"))) + 10;
        // The line is 40 high, the font band starts (40 − 16) / 2 = 12 below its top.
        const Symbol above = symbolAt(text, x, 2, 300);
        QCOMPARE(above.symbol, 0);
        QVERIFY(!above.after && !above.upon);
        const Symbol over = symbolAt(text, x, 20, 300);
        QCOMPARE(over.symbol, 2);
        QVERIFY(over.after && !over.upon);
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
};

QTEST_MAIN(TextHitTest)
#include "tst_texthittest.moc"
