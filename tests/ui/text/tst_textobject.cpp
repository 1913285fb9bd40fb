/*
 * Checks how texts are split into blocks and words, wrapped at a width, given a height, copied and
 * assigned links and directions. Most layout checks take a pixel width from a sample string, lay a
 * text out at that width and compare countHeight with a number of font lines, so expected values
 * follow the loaded fonts instead of fixed pixel counts. Qt Test runs the slots in the order they
 * are declared, and a slot named with _data fills the table for the slot of the same name. The
 * current text style is global state shared by the slots, so a test that changes it has to put the
 * default back.
 */
#include "core/settings.h"
#include "core/textcommands.h"
#include "textfixture.h"
#include "ui/text/textlinks.h"
#include "ui/text/textstyle.h"

#include <QRandomGenerator>
#include <QtTest>

using textfixture::font;
using textfixture::fromUcs4;

namespace {

// Builds one text block over the whole string, outside any Text. The default minResize is far
// wider than the strings used here, so no word is cut unless a test passes a smaller limit. The
// length goes through uint16, so the string must stay under 65536 code units.
TextBlock measure(const QString &str, int flags = 0, QFixed minResize = 0x7FFFFF) {
    return TextBlock(font(), str, minResize, 0, uint16(str.size()), uchar(flags), style::Color(),
                     0);
}

// The result leaves out leading and trailing spaces, which a block keeps as padding; a string of
// spaces alone measures 0.
QFixed widthOf(const QString &word) { return measure(word).f_width(); }

int lineHeight() { return font()->height; }

// The lines of a text laid out at a width, each as it reads: its white space trimmed, its
// no-break spaces shown as '~'.
QStringList shownLines(const Text &text, int width) {
    // The line count comes from dividing the height by the font height, so this works only while
    // every line is exactly one font line high: a taller style or a tall skip block would give a
    // wrong count.
    QStringList out;
    const QString &plain = text.plainText();
    const int lines = text.countHeight(width) / lineHeight();
    int from = 0;
    for (int k = 1; k <= lines; ++k) {
        uint16 next = uint16(plain.size());
        if (k < lines) {
            bool after = false, upon = false;
            // Asks for the symbol at the left edge, halfway down the line after line k; its index
            // is where line k ends. For k = 1 the point lies 1.5 line heights down, in the second
            // line. The last line has no successor and ends at the end of the text.
            text.getSymbol(next, after, upon, 0, k * lineHeight() + lineHeight() / 2, width);
        }
        // The order matters: trimmed() also strips U+00A0, so a no-break space at which a line
        // ends vanishes, while one inside the line survives to become '~'. Replacing first would
        // leave a '~' at the line ends.
        out << plain.mid(from, next - from).trimmed().replace(QChar(0x00A0), QLatin1Char('~'));
        from = next;
    }
    return out;
}

// Block types and flags as "t:flags", "n", "e", "s", joined by spaces.
QString describeBlocks(const Text &text) {
    QStringList parts;
    for (const ITextBlock *block : text.blocks()) {
        switch (block->type()) {
        case TextBlockTypeNewline: parts << QStringLiteral("n"); break;
        case TextBlockTypeEmoji: parts << QStringLiteral("e"); break;
        case TextBlockTypeSkip: parts << QStringLiteral("s"); break;
        default:
            parts << (block->flags() ? QStringLiteral("t%1").arg(block->flags(), 0, 16)
                                     : QStringLiteral("t"));
        }
        // The link index is appended to the part just added, so an unflagged text block with link
        // 1 reads "t@1".
        if (block->lnkIndex()) {
            parts.last() += QStringLiteral("@%1").arg(block->lnkIndex());
        }
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TextObjectTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots; if it fails, Qt Test skips the rest. The check for no
    // style has to stand here, because the first setText makes the default style current.
    void initTestCase() {
        // Before anything sets a text, no style is current.
        QCOMPARE(textstyleCurrent(), nullptr);
        textfixture::loadFonts();
    }
    void cleanupTestCase() { style::stopManager(); }

    void currentStyle() {
        Text text;
        text.setText(font(), QStringLiteral("x"));
        QCOMPARE(textstyleCurrent(), &st::defaultTextStyle);
        // The current style is kept as a pointer to this local object, so the test must select
        // another style before it returns, or the pointer would outlive the object.
        style::textStyle tall = st::defaultTextStyle;
        tall.lineHeight = 40;
        textstyleSet(&tall);
        QCOMPARE(textstyleCurrent(), &tall);
        // The height at a width is counted under the style current at the call.
        Text wrapped(10);
        wrapped.setText(font(), QStringLiteral("aaaa bbbb"));
        QCOMPARE(wrapped.minHeight(), 40);
        // Passing null selects the default style, not "no style".
        textstyleSet(nullptr);
        QCOMPARE(textstyleCurrent(), &st::defaultTextStyle);
        // One pixel under the natural width pushes "bbbb" to a second line. The text was set under
        // the 40 pixel style, yet its height now counts in font lines. The minimal resize width of
        // 10 given to the constructor keeps this narrower width from being raised.
        QCOMPARE(wrapped.countHeight(wrapped.maxWidth() - 1), 2 * lineHeight());
        textstyleSet(&tall);
        // Restoring has the same effect as setting null, and also drops the last pointer to the
        // local style.
        textstyleRestore();
        QCOMPARE(textstyleCurrent(), &st::defaultTextStyle);
    }

    // Null and empty differ: a text that was never set is null, one set to an empty string with a
    // valid font is empty but not null. Both have zero height at any width asked for here.
    void emptyAndNull() {
        Text text;
        QVERIFY(text.isNull());
        QVERIFY(text.isEmpty());
        QCOMPARE(text.maxWidth(), 0);
        QCOMPARE(text.countHeight(100), 0);
        text.setText(font(), QString());
        QVERIFY(!text.isNull());
        QVERIFY(text.isEmpty());
        QVERIFY(!text.hasLinks());
        QCOMPARE(text.minHeight(), 0);
        // White space at the ends is dropped together with the line break in it, so no block
        // remains, not even a newline block.
        text.setText(font(), QStringLiteral("   \n  "));
        QVERIFY(text.isEmpty());
        QVERIFY(text.blocks().isEmpty());
        // Without a font nothing is measured: the text is null and empty, never a crash.
        text.setText(style::Font(), QStringLiteral("abc"));
        QVERIFY(text.isNull() && text.isEmpty());
        QCOMPARE(text.countHeight(10), 0);
    }

    void paragraphs() {
        Text text;
        // Two breaks in a row give two newline blocks, and the paragraph between them is empty but
        // still takes a line: 3 lines in total.
        text.setText(font(), QStringLiteral("a\n\nb"));
        VERIFY_TEXT(text);
        QCOMPARE(describeBlocks(text), QStringLiteral("t n n t"));
        QCOMPARE(text.minHeight(), 3 * lineHeight());
        QCOMPARE(text.countHeight(text.maxWidth()), text.minHeight());
        QCOMPARE(text.countHeight(text.maxWidth() + 100), text.minHeight());

        // A rich text may end in a break: the empty last line adds no height.
        Text trailing;
        // The colour command follows the break, so the break is not the last character of the
        // source.
        trailing.setText(font(), QStringLiteral("a\n") + textcmdStopColor(),
                         {TextParseMultiline | TextParseRichText, 0, 0, Qt::LayoutDirectionAuto});
        QCOMPARE(trailing.minHeight(), lineHeight());

        Text single;
        single.setText(font(), QStringLiteral("a\nb"), _textPlainOptions);
        QCOMPARE(single.minHeight(), 2 * lineHeight());
        Text flat;
        // Without TextParseMultiline the break turns into a space and the text stays on one line;
        // the plain options above keep it as a break.
        flat.setText(font(), QStringLiteral("a\nb"), {0, 0, 0, Qt::LayoutDirectionAuto});
        QCOMPARE(flat.plainText(), QStringLiteral("a b"));
        QCOMPARE(flat.minHeight(), lineHeight());
    }

    void wrapping_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("fitting"); // the width is this text's natural width...
        QTest::addColumn<int>("delta");       // ...plus this many pixels
        QTest::addColumn<int>("lines");

        // At the width of "a b" the first paragraph takes 1 line and the second takes 2 ("a b",
        // "a"), 3 together. One pixel less splits each pair: 2 + 3 = 5 lines.
        const QString a = QString(15, QLatin1Char('a')), b = QString(15, QLatin1Char('b'));
        // A longer second paragraph keeps the width below the natural one.
        const QString twoParagraphs = a + " " + b + "\n" + a + " " + b + " " + a;
        QTest::newRow("two words just fit") << twoParagraphs << a + " " + b << 0 << 3;
        QTest::newRow("one pixel less") << twoParagraphs << a + " " + b << -1 << 5;
        // The space after b would pass the right edge, but it hangs there without moving b down,
        // so only "ccc" goes to a second line.
        QTest::newRow("trailing space never wraps")
            << a + " " + b + " ccc" << a + " " + b << 0 << 2;
        // The longest run of "x" that still fits in 200 pixels, the minimal resize width, so
        // it is never broken: with a word on either side it stands on its own line.
        int n = 1;
        // Stops at the largest n whose run is at most 200 pixels wide, since n + 1 letters are
        // already too wide. "aa bb" is narrower than 200, so the row is laid out at the minimal
        // width and reads "aa", the run, "bb".
        while (widthOf(QString(n + 1, QLatin1Char('x'))) <= QFixed(200)) {
            ++n;
        }
        QTest::newRow("over-wide word alone")
            << "aa " + QString(n, QLatin1Char('x')) + " bb" << QStringLiteral("aa bb") << 0 << 3;
        // The colour command starts a new block, so the two spaces become that block's left
        // padding instead of the right padding of the word before. The line must be able to end
        // there all the same.
        QTest::newRow("left padding after a command")
            << a + textcmdStartColor(1, 2, 3) + "  " + b << a + " " + b << -1 << 2;
    }
    void wrapping() {
        QFETCH(QString, source);
        QFETCH(QString, fitting);
        QFETCH(int, delta);
        QFETCH(int, lines);
        const TextParseOptions options = {TextParseMultiline | TextParseRichText, 0, 0,
                                          Qt::LayoutDirectionAuto};
        // Both texts share the options and the minimal width, so the reference's natural width is
        // a fair measure for the source. A pixel taken off by delta matters only where that width
        // is above 200.
        Text text(200), reference(200);
        text.setText(font(), source, options);
        reference.setText(font(), fitting, options);
        VERIFY_TEXT(text);
        QCOMPARE(text.countHeight(reference.maxWidth() + delta), lines * lineHeight());
        // Below the minimal resize width the text wraps as at that width.
        QCOMPARE(text.countHeight(1), text.countHeight(200));
    }

    // A no-break space joins the words beside it: where a plain space lets the line end
    // between them, they move to the next line together, and the space stays as written.
    void noBreakSpace_data() {
        // Traced at the width of "aa bb": with a plain space the lines are "aa bb" and "cc dd";
        // with a no-break space they are "aa", "bb cc" and "dd", because "bb" leaves the first
        // line to stay with "cc".
        QTest::addColumn<QChar>("space");
        QTest::addColumn<int>("lines");
        QTest::newRow("plain space") << QChar(QLatin1Char(' ')) << 2;
        QTest::newRow("no-break space") << QChar(0x00A0) << 3;
        QTest::newRow("narrow no-break space") << QChar(0x202F) << 3;
    }
    void noBreakSpace() {
        QFETCH(QChar, space);
        QFETCH(int, lines);
        // "aa bb" fills the line: "bb" and "cc" can share a line only after "aa".
        const int width = widthOf(QStringLiteral("aa bb")).ceil().toInt();
        const QString source = QStringLiteral("aa bb") + space + QStringLiteral("cc dd");
        Text text(width);
        text.setText(font(), source);
        VERIFY_TEXT(text);
        QCOMPARE(text.countHeight(width), lines * lineHeight());
        QCOMPARE(text.plainText(), source);
        // Both spaces end a word; only the plain one lets a line end there at will.
        const TextBlock joined = measure(QStringLiteral("bb") + space + QStringLiteral("cc"));
        QCOMPARE(joined.words().size(), 2);
        // The joined mark sits on the word before the no-break space. The last word has nothing
        // after it and is not joined.
        QCOMPARE(joined.words().at(0).joined(), space != QLatin1Char(' '));
        QVERIFY(!joined.words().at(1).joined());
    }

    // Words joined by no-break spaces keep to one line where they fit one; a run of them
    // wider than its line (text pasted from a web page) ends its lines at those spaces as a
    // plain text would, and only a single word wider than the line is cut. '~' is U+00A0;
    // the width is that of `fills` and a little.
    void noBreakLines_data() {
        // An empty `lines` tells the test to take its expectation from the same source with plain
        // spaces. A filled list is compared as shown by shownLines, without the no-break spaces at
        // which a line ended.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("fills");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("pasted sentence")
            << "keeps~running~past~the~end~of~its~line"
            << "keeps running past" << QStringList{"keeps~running~past", "the~end~of~its~line"};
        // No line list: the lines of the same text with plain spaces.
        QTest::newRow("pasted sentence after a word")
            << "Re: keeps~running~past~the~end~of~its~line"
            << "keeps running past" << QStringList();
        QTest::newRow("pasted paragraph") << "In~the~morning~the~tram~keeps~running~past~"
                                             "the~old~market~and~over~the~river~bridge."
                                          << "the morning" << QStringList();
        // The line has room for the opening half of the name, but the whole name fits on a line of
        // its own, so it moves down unsplit and "now" follows it.
        QTest::newRow("quoted name moves whole")
            << QString::fromUtf8("leave the group \u00abOak~Ring\u00bb now")
            << QString::fromUtf8("leave the group \u00abOak")
            << QStringList{"leave the group", QString::fromUtf8("\u00abOak~Ring\u00bb now")};
        // The first two words do not fit side by side, so the joined name is met when the line
        // already starts with the second word. It still moves whole, which leaves "bbbbbbbb"
        // alone.
        QTest::newRow("quoted name after a line's first word")
            << QString::fromUtf8("aaaaaaaa bbbbbbbb \u00abOak~Ring\u00bb")
            << QString::fromUtf8("bbbbbbbb \u00abOak")
            << QStringList{"aaaaaaaa", "bbbbbbbb", QString::fromUtf8("\u00abOak~Ring\u00bb")};
        // Twelve letters on a line eight wide: the word leaves "ab" behind, then fills a line with
        // 8 and puts the remaining 4 on the next.
        QTest::newRow("pieces of a long word as before")
            << QString("ab ") + QString(12, 'x') << QString(8, 'x')
            << QStringList{"ab", QString(8, 'x'), QString(4, 'x')};
    }
    void noBreakLines() {
        QFETCH(QString, source);
        QFETCH(QString, fills);
        QFETCH(QStringList, lines);
        source.replace(QLatin1Char('~'), QChar(0x00A0));
        // The 2 spare pixels absorb rounding and stay below the width of another letter, so the
        // line still ends where `fills` does.
        const int width = widthOf(fills).ceil().toInt() + 2;
        Text text(10), plain(10); // as a message bubble: a word wider than 10 pixels may be cut
        text.setText(font(), source);
        VERIFY_TEXT(text);
        QStringList shown = shownLines(text, width);
        if (lines.isEmpty()) {
            plain.setText(font(), QString(source).replace(QChar(0x00A0), QLatin1Char(' ')));
            lines = shownLines(plain, width);
            // Guards the comparison: if the plain text hardly wrapped, equal lists would prove
            // little.
            QVERIFY(lines.size() > 2);
            // The plain twin has spaces where this text shows '~', so the marks are turned back
            // before comparing.
            shown.replaceInStrings(QStringLiteral("~"), QStringLiteral(" "));
        }
        QCOMPARE(shown, lines);
    }

    // A word wider than its line is cut into pieces, also within joined words: the words
    // before it keep their own line, the one after it follows its last piece.
    void overlongWordInJoinedRun() {
        const QString word(40, QLatin1Char('x'));
        const int width = widthOf(QString(12, QLatin1Char('x'))).ceil().toInt();
        Text text(10);
        text.setText(font(), QStringLiteral("aa\u00A0") + word + QStringLiteral("\u00A0bb"));
        VERIFY_TEXT(text);
        // With 12 letters to a line, the 40 letters make pieces of 12, 12, 12 and 4. Together with
        // "aa" that is 5 lines, the last being the 4 letters followed by "~bb".
        const QStringList lines = shownLines(text, width);
        QVERIFY2(lines.size() >= 5, qPrintable(lines.join('|')));
        QCOMPARE(lines.first(), QStringLiteral("aa"));
        QVERIFY(lines.last().endsWith(QStringLiteral("x~bb")));
        // Joined again, the lines must give back every letter, so no piece is lost or repeated.
        // Only the space after "aa" is missing, trimmed at its line's end; the one before "bb" is
        // inside a line and stays.
        QCOMPARE(lines.join(QString()), QStringLiteral("aa") + word + QStringLiteral("~bb"));
    }

    void brokenLongWordMovesWhole() {
        const QString word = QString(60, QLatin1Char('x'));
        Text alone(100), after(100);
        alone.setText(font(), word);
        after.setText(font(), QStringLiteral("aa ") + word);
        // A word that has to be cut starts on a fresh line instead of filling the rest of the line
        // after "aa", so the height is exactly one line more than for the word alone. The widths
        // stay above the minimal 100.
        for (int width : {150, 200, 300}) {
            QCOMPARE(after.countHeight(width), lineHeight() + alone.countHeight(width));
        }
        // On its own line a broken word fills each line: about width/line pieces.
        const int lines = alone.countHeight(150) / lineHeight();
        // Division rounded up: a natural width of 420 gives 569 / 150 = 3 lines.
        QCOMPARE(lines, (alone.maxWidth() + 149) / 150);
        // With the default minimal resize width every height is the minimal one.
        Text never;
        never.setText(font(), QStringLiteral("aa ") + word);
        QCOMPARE(never.countHeight(10), never.minHeight());
    }

    void blocks_data() {
        QTest::addColumn<QString>("str");
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("lspaces"); // left padding in spaces
        QTest::addColumn<int>("rspaces"); // right padding in spaces

        QTest::newRow("two words") << "ab cd" << 2 << 0 << 0;
        QTest::newRow("two leading spaces") << "  ab" << 1 << 2 << 0;
        QTest::newRow("trailing space") << "ab " << 1 << 0 << 1;
        // With no word to carry them, the spaces all count as left padding and the right padding
        // stays 0.
        QTest::newRow("spaces only") << "   " << 0 << 3 << 0;
    }
    void blocks() {
        QFETCH(QString, str);
        QFETCH(int, words);
        QFETCH(int, lspaces);
        QFETCH(int, rspaces);
        const TextBlock block = measure(str);
        // A space cannot be measured alone, as a block of spaces has width 0, so it is taken as a
        // difference: if "a a" is 19 wide and "a" is 7.5, the space is 4.
        const QFixed space = widthOf(QStringLiteral("a a")) - 2 * widthOf(QStringLiteral("a"));
        QCOMPARE(block.words().size(), words);
        QCOMPARE(block.f_lpadding(), space * lspaces);
        QCOMPARE(block.f_rpadding(), space * rspaces);
        QFixed sum = 0;
        for (const TextWord &word : block.words()) {
            sum += word.f_width() + word.f_rpadding();
            QVERIFY(word.f_rbearing() <= 0);
        }
        if (words) {
            // The trailing space belongs to both the last word and the block, and the block's
            // width leaves it out. Left padding is not part of the width either.
            QCOMPARE(block.words().back().f_rpadding(), block.f_rpadding());
            QCOMPARE(block.f_width(), sum - block.f_rpadding());
        } else {
            QCOMPARE(block.f_width(), QFixed(0));
        }
        if (words == 2) {
            QCOMPARE(block.words().at(0).f_rpadding(), space);
            // In "ab cd" the letters "ab" take positions 0 and 1 and the space takes 2, so the
            // second word starts at 3: words do not include the space before them.
            QCOMPARE(block.words().at(1).from(), uint16(3));
        }
    }

    void longWordPieces_data() {
        QTest::addColumn<QString>("word");
        QTest::newRow("latin") << QString(40, QLatin1Char('w'));
        // Here one visible character takes two code units, a letter with its accent or, in the
        // next row, a surrogate pair. A cut by code units could fall inside one.
        QTest::newRow("combining") << QString(QStringLiteral("e\u0301")).repeated(30);
        QTest::newRow("surrogates") << fromUcs4({0x1D400}).repeated(30);
    }
    void longWordPieces() {
        QFETCH(QString, word);
        const QFixed whole = measure(word).f_width();
        // The limit of 100 makes the block cut the word, while `whole` was measured uncut.
        const TextBlock block = measure(word, 0, 100);
        const auto &words = block.words();
        QVERIFY(words.size() > 2);
        QVERIFY(-words.first().f_width() <= 100);
        QFixed sum = 0;
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
        for (int i = 0; i < words.size(); ++i) {
            const QFixed w = words.at(i).f_width();
            // The sign of a width carries meaning: a negative one marks a piece that the next
            // entry continues, and the last piece is not negative. Code that adds up widths has to
            // take the absolute value, as the sum below does.
            QVERIFY((i + 1 < words.size()) ? (w < 0) : (w >= 0));
            sum += (w < 0) ? -w : w;
            graphemes.setPosition(words.at(i).from());
            // A piece may start only where a grapheme starts, otherwise an accent would be parted
            // from its letter or a surrogate pair split.
            QVERIFY(graphemes.isAtBoundary());
        }
        // Cutting must not change the total: the pieces add up to the uncut word, and the block
        // reports that same width.
        QCOMPARE(sum, whole);
        QCOMPARE(block.f_width(), whole);
    }

    void bearingClamped() {
        // fromFixed takes raw units of 1/64 pixel, so the limit of 0x7FFF is just under 512
        // pixels. Values beyond it must stop at the limit: plain truncation to 16 bits would turn
        // -100000 into 31072 and flip its sign.
        QCOMPARE(TextWord(0, 0, QFixed::fromFixed(-100000)).f_rbearing(),
                 QFixed::fromFixed(-0x7FFF));
        QCOMPARE(TextWord(0, 0, QFixed::fromFixed(100000)).f_rbearing(), QFixed::fromFixed(0x7FFF));
    }

    void blockFonts() {
        const QString code = QStringLiteral("iiii");
        // Code and pre blocks share one width for this string, and adding bold or italic leaves it
        // unchanged. The comparison with unflagged text below shows that the code font really
        // differs, without which the equalities would say nothing.
        const QFixed mono = measure(code, TextBlockFlagCode).f_width();
        QCOMPARE(measure(code, TextBlockFlagCode | TextBlockFlagBold).f_width(), mono);
        QCOMPARE(measure(code, TextBlockFlagPre | TextBlockFlagItalic).f_width(), mono);
        QVERIFY(measure(code).f_width() != mono);
        QVERIFY(measure(QStringLiteral("mmmm"), TextBlockFlagBold).f_width() >
                measure(QStringLiteral("mmmm")).f_width());
    }

    void cloneEveryKind() {
        // The blocks below share this string by position: text from 0 for 5 characters, the skip
        // block's '_' at 5 and the break at 6.
        const QString str = QStringLiteral("ab cd_\n");
        QVector<ITextBlock *> blocks = {
            new TextBlock(font(), str, 0x7FFFFF, 0, 5, TextBlockFlagItalic, style::Color(), 3),
            new EmojiBlock(font(), str, 0, 2, 0, style::Color(), 0, nullptr),
            new SkipBlock(font(), str, 5, 30, 20, 2),
            new NewlineBlock(font(), str, 6, 1),
        };
        // The emoji's width comes from the style constants, its size plus padding on both sides,
        // and not from the characters it covers.
        QCOMPARE(blocks.at(1)->f_width(), QFixed(int(st::emojiSize + 2 * st::emojiPadding)));
        for (ITextBlock *block : blocks) {
            ITextBlock *copy = block->clone();
            const int type = block->type(), flags = block->flags(), link = block->lnkIndex();
            const QFixed width = block->f_width();
            const int words =
                type == TextBlockTypeText ? static_cast<TextBlock *>(block)->words().size() : -1;
            // The original's values are saved and the original freed before the copy is read, so a
            // copy that still leaned on the original's memory would be caught.
            delete block;
            QCOMPARE(copy->type(), type);
            QCOMPARE(copy->flags(), flags);
            QCOMPARE(int(copy->lnkIndex()), link);
            QCOMPARE(copy->f_width(), width);
            if (type == TextBlockTypeText) {
                QCOMPARE(static_cast<TextBlock *>(copy)->words().size(), words);
            } else if (type == TextBlockTypeSkip) {
                QCOMPARE(static_cast<SkipBlock *>(copy)->height(), 20);
            }
            delete copy;
        }
    }

    void skipBlocks() {
        Text text;
        text.setText(font(), QStringLiteral("hello"));
        const int width = text.maxWidth();
        // The skip block takes part in the text as a trailing '_', so plainText grows by one
        // character, and it reserves at least its own width.
        text.setSkipBlock(30, 10);
        VERIFY_TEXT(text);
        QCOMPARE(text.plainText(), QStringLiteral("hello_"));
        QVERIFY(text.hasSkipBlock());
        QVERIFY(text.maxWidth() >= width + 30);
        ITextBlock *first = text.blocks().back();
        text.setSkipBlock(30, 10);
        // Setting the same size again keeps the very same block object, hence the comparison of
        // pointers.
        QCOMPARE(text.blocks().back(), first); // unchanged
        // A new size replaces the old block instead of adding a second '_'. The block is taller
        // than the text, so it decides the height.
        text.setSkipBlock(40, 50);
        QCOMPARE(text.plainText(), QStringLiteral("hello_"));
        QCOMPARE(text.minHeight(), 50);
        text.removeSkipBlock();
        QCOMPARE(text.plainText(), QStringLiteral("hello"));
        QVERIFY(!text.hasSkipBlock());
        QCOMPARE(text.maxWidth(), width);
        // Removing a skip block that is not there does nothing; above all it must not cut off the
        // "o".
        text.removeSkipBlock();
        QCOMPARE(text.plainText(), QStringLiteral("hello"));

        Text empty;
        empty.setText(font(), QString());
        // A skip block alone makes a text non-empty, and the text then has exactly the block's
        // size, with no font line added.
        empty.setSkipBlock(25, 12);
        QVERIFY(!empty.isEmpty());
        QCOMPARE(empty.maxWidth(), 25);
        QCOMPARE(empty.minHeight(), 12);
    }

    void linksAndCopies() {
        Text text;
        text.setText(font(), textcmdLink(2, QStringLiteral("two")),
                     {TextParseRichText, 0, 0, Qt::LayoutDirectionAuto});
        // Link indices count from 1 and the list is as long as the highest index used, so one link
        // with index 2 gives two slots, both null until setLink fills them.
        QCOMPARE(text.links().size(), 2);
        const TextLinkPtr link(new TextLink(QStringLiteral("http://a.example")));
        // Indices 0 and 3 lie outside 1 to 2, so both calls are ignored: no slot is filled and the
        // list does not grow.
        text.setLink(0, link);
        text.setLink(3, link);
        QVERIFY(!text.links().at(0) && !text.links().at(1));
        QCOMPARE(text.links().size(), 2);
        text.setLink(2, link);
        QCOMPARE(text.links().at(1), link);

        auto copy = std::make_unique<Text>(text);
        // A copy shares the link objects but owns its blocks, so either text can be freed without
        // harming the other.
        QCOMPARE(copy->links().at(1).data(), link.data());
        QVERIFY(copy->blocks().first() != text.blocks().first());
        Text assigned;
        for (int i = 0; i < 3; ++i) {
            assigned = *copy; // each assignment frees the blocks held before
        }
        // Frees the source first, so the checks below show that the assigned text stands on its
        // own.
        copy.reset();
        QCOMPARE(assigned.plainText(), QStringLiteral("two"));
        QCOMPARE(assigned.links().at(1).data(), link.data());
        QCOMPARE(assigned.countHeight(10), text.countHeight(10));
        Text &self = assigned;
        // Assigning a text to itself must keep its blocks; freeing the old ones before copying
        // would lose them.
        assigned = self;
        QCOMPARE(assigned.blocks().size(), text.blocks().size());
    }

    void directions_data() {
        // The numbers are Qt::LayoutDirection values: 0 left to right, 1 right to left, 2
        // automatic.
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("optionsDir");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        const QString hebrew = QStringLiteral("\u05e9\u05dc\u05d5\u05dd");
        QTest::newRow("ltr then rtl") << "hello\n" + hebrew << 2 << 0 << 1;
        QTest::newRow("forced rtl") << "hello\n" + hebrew << 1 << 1 << 1;
        // Digits and spaces have no strong direction, so the first paragraph stays at 2, while the
        // letters of the second settle it as 0.
        QTest::newRow("digits stay automatic") << "123 45\nabc" << 2 << 2 << 0;
    }
    void directions() {
        QFETCH(QString, source);
        QFETCH(int, optionsDir);
        QFETCH(int, first);
        QFETCH(int, second);
        Text text;
        text.setText(font(), source, {TextParseMultiline, 0, 0, Qt::LayoutDirection(optionsDir)});
        QCOMPARE(int(text.startDirection()), first);
        // The first paragraph keeps its direction in the text itself, a later one in the newline
        // block before it. The cast relies on each source giving one text block and then the
        // break, so that block 1 is the newline.
        const auto *newline = static_cast<const NewlineBlock *>(text.blocks().at(1));
        QCOMPARE(int(newline->nextDirection()), second);
    }
};

// The class is declared in a source file, so the moc output has to be included after it for the
// slots to be found.
QTEST_MAIN(TextObjectTest)
#include "tst_textobject.moc"
