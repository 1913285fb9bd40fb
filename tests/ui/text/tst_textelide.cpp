// Painting a text cut to a number of lines, ending with "..." when more follows.

#include "support/RecordingPaintDevice.h"
#include "textfixture.h"

#include "ui/text/textstyle.h"

#include <QPainter>

using textfixture::font;

namespace {

struct Elided {
    QStringList texts;
    QVector<RecordedText> items;
};

Elided paintElided(const Text &text, int width, int lines, Qt::Alignment align = Qt::AlignLeft,
                   int yTo = -1, int removeFromEnd = 0) {
    RecordingPaintDevice device;
    QPainter p(&device);
    text.drawElided(p, 0, 0, width, lines, align, 0, yTo, removeFromEnd);
    p.end();
    Elided result;
    for (const auto &t : device.engine.texts) {
        result.texts << t.text;
    }
    result.items = device.engine.texts;
    return result;
}

qreal advance(const QString &s) { return QFontMetricsF(font()->qfont).horizontalAdvance(s); }

} // namespace

class TextElideTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        textfixture::loadFonts();
        _initDefault();
    }
    void cleanupTestCase() { style::stopManager(); }

    void elision_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("yTo");
        QTest::addColumn<QString>("painted");
        QTest::newRow("fits") << "one two" << 300 << 1 << -1 << "one two";
        QTest::newRow("a following paragraph") << "one\ntwo" << 300 << 1 << -1 << "one|...";
        QTest::newRow("two of three paragraphs")
            << "one\ntwo\nthree" << 300 << 2 << -1 << "one|two|...";
        QTest::newRow("band ends before the last allowed line")
            << "one\ntwo\nthree" << 300 << 3 << 10 << "one";
        QTest::newRow("zero lines") << "one" << 300 << 0 << -1 << "";
    }
    void elision() {
        QFETCH(QString, source);
        QFETCH(int, width);
        QFETCH(int, lines);
        QFETCH(int, yTo);
        QFETCH(QString, painted);
        Text text;
        text.setText(font(), source, _textPlainOptions);
        QCOMPARE(paintElided(text, width, lines, Qt::AlignLeft, yTo).texts.join('|'), painted);
    }

    // A word too long for the line is cut between glyphs and the cut line ends with "...".
    void brokenWordIsCut() {
        Text text(0);
        text.setText(font(), QString(40, QLatin1Char('a')), _textPlainOptions);
        const int width = int(advance(QString(10, QLatin1Char('a'))));
        const QString painted = paintElided(text, width, 1).texts.join(QString());
        QVERIFY2(painted.endsWith(QLatin1String("...")), qPrintable(painted));
        QVERIFY(advance(painted) <= width + 1);
        QVERIFY(painted.count(QLatin1Char('a')) >= 5);
    }

    void removeFromEndRightAligned() {
        Text text(0);
        text.setText(font(), QStringLiteral("one two three four five six seven eight"),
                     _textPlainOptions);
        const int width = 200;
        const Elided painted = paintElided(text, width, 1, Qt::AlignRight, -1, 40);
        QVERIFY(painted.texts.join(QString()).endsWith(QLatin1String("...")));
        const RecordedText &last = painted.items.back();
        const qreal right = last.position.x() + advance(last.text);
        QVERIFY2(qAbs(right - (width - 40)) < 1, qPrintable(QString::number(right)));
    }

    // The ellipsis after a line that ends where a link begins takes the link's pen.
    void ellipsisTakesTheNextBlocksLink() {
        Text text(0);
        text.setText(font(), QStringLiteral("see\nexample.com"));
        const Elided painted = paintElided(text, 300, 1);
        QCOMPARE(painted.texts.join('|'), QStringLiteral("see|..."));
        QCOMPARE(painted.items.back().pen.color(), QColor(Qt::black));

        Text linked(0);
        linked.setText(font(), QStringLiteral("see example.com and more"));
        const int width = int(advance(QStringLiteral("see example")));
        const Elided cut = paintElided(linked, width, 1);
        QVERIFY(cut.texts.join(QString()).endsWith(QLatin1String("...")));
        QCOMPARE(cut.items.back().pen.color(), st::defaultTextStyle.linkColor->color);
    }

    void blocksUnchangedAfterPainting() {
        Text text(0);
        text.setText(font(), QStringLiteral("one two\nthree four five"), _textPlainOptions);
        const QVector<ITextBlock *> before = text.blocks();
        paintElided(text, 60, 2);
        paintElided(text, 300, 1);
        QCOMPARE(text.blocks(), before);
    }

    void rightToLeftEllipsisOnTheLeft() {
        Text text(0);
        TextParseOptions options = _textPlainOptions;
        options.dir = Qt::RightToLeft;
        text.setText(font(), QStringLiteral("\u05D0\u05D1\u05D2\n\u05D3"), options);
        const Elided painted = paintElided(text, 300, 1);
        QCOMPARE(painted.items.size(), 2);
        const auto ellipsis = std::find_if(painted.items.begin(), painted.items.end(),
                                           [](const RecordedText &t) { return t.text == "..."; });
        QVERIFY(ellipsis != painted.items.end());
        for (const auto &t : painted.items) {
            if (t.text != QLatin1String("...")) {
                QVERIFY(ellipsis->position.x() < t.position.x());
            }
        }
    }
};

QTEST_MAIN(TextElideTest)
#include "tst_textelide.moc"
