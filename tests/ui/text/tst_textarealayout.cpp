// The layout of the text areas' documents. Wherever no no-break space joins words it lays a
// document out as the toolkit's own layout does (the reference: the same lines, rectangles,
// size and positions under the pointer); words joined by no-break spaces end their lines as
// in a message bubble, with the lines the bubble's tests expect.

#include "textfixture.h"
#include "ui/text/textarealayout.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QtTest>

namespace {

QFixed widthOf(const QString &word) {
    const TextBlock block(textfixture::font(), word, 0x7FFFFF, 0, uint16(word.size()), 0,
                          style::Color(), 0);
    return block.f_width();
}

// A document in the test font at a page width, its root frame with margins as a text area
// sets them. In the text '#' is an inline image as an emoji's, on the baseline, '@' one as a
// mention's, on the line's bottom, and '%' one in the middle of the line.
void fill(QTextDocument &doc, bool ours, const QString &text, qreal width, int margin,
          Qt::Alignment alignment) {
    doc.setDefaultFont(textfixture::font()->qfont);
    doc.setDocumentMargin(0);
    if (ours) {
        TextAreaLayout::install(&doc);
    }
    QTextCursor c(&doc);
    int from = 0;
    for (int i = 0; i <= text.size(); ++i) {
        const QChar ch = (i < text.size()) ? text.at(i) : QChar();
        if (i < text.size() && ch != '#' && ch != '@' && ch != '%') {
            continue;
        }
        c.insertText(text.mid(from, i - from), QTextCharFormat());
        from = i + 1;
        if (i < text.size()) {
            QTextImageFormat image;
            image.setName(QStringLiteral("image"));
            image.setWidth(ch == '#' ? 18 : 40);
            image.setHeight(ch == '#' ? 18 : 24);
            image.setVerticalAlignment(ch == '#'   ? QTextCharFormat::AlignBaseline
                                       : ch == '@' ? QTextCharFormat::AlignBottom
                                                   : QTextCharFormat::AlignMiddle);
            c.insertImage(image);
        }
    }
    QTextFrameFormat frame = doc.rootFrame()->frameFormat();
    frame.setLeftMargin(margin);
    frame.setRightMargin(margin + 3);
    frame.setTopMargin(margin + 1);
    frame.setBottomMargin(margin + 2);
    doc.rootFrame()->setFrameFormat(frame);
    if (alignment) {
        QTextCursor all(&doc);
        all.select(QTextCursor::Document);
        QTextBlockFormat block;
        block.setAlignment(alignment);
        all.mergeBlockFormat(block);
    }
    doc.setTextWidth(width);
}

// Every paragraph's rectangle and lines, and the document's size.
QString geometry(QTextDocument &doc) {
    QString out;
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QRectF r = layout->blockBoundingRect(block);
        out += QStringLiteral("paragraph %1,%2 %3x%4\n")
                   .arg(r.x())
                   .arg(r.y())
                   .arg(r.width())
                   .arg(r.height());
        const QTextLayout *lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            out += QStringLiteral("  %1+%2 at %3,%4 %5x%6 text %7 [%8]\n")
                       .arg(line.textStart())
                       .arg(line.textLength())
                       .arg(line.x())
                       .arg(line.y())
                       .arg(line.width())
                       .arg(line.height())
                       .arg(line.naturalTextWidth())
                       .arg(block.text().mid(line.textStart(), line.textLength()));
        }
    }
    return out + QStringLiteral("size %1x%2").arg(doc.size().width()).arg(doc.size().height());
}

// A line as it reads: white space at its end trimmed (the spaces a line ends at), '~' for
// U+00A0 and '^' for U+202F. A line that starts with a no-break space shows it.
QString shown(QString line) {
    while (!line.isEmpty() && line.back().isSpace()) {
        line.chop(1);
    }
    return line.replace(QChar(0x00A0), QLatin1Char('~')).replace(QChar(0x202F), QLatin1Char('^'));
}

QStringList shownLines(QTextDocument &doc) {
    QStringList out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        doc.documentLayout()->blockBoundingRect(block); // the toolkit's lays out when asked
        const QTextLayout *lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            out << shown(block.text().mid(line.textStart(), line.textLength()));
        }
    }
    return out;
}

// The lines of a message bubble of the text at the width (a word wider than 10 pixels may
// be cut, as in a bubble).
QStringList bubbleLines(const QString &source, int width) {
    Text text(10);
    text.setText(textfixture::font(), source);
    const QString &plain = text.plainText();
    const int lineHeight = textfixture::font()->height;
    const int lines = text.countHeight(width) / lineHeight;
    QStringList out;
    int from = 0;
    for (int k = 1; k <= lines; ++k) {
        uint16 next = uint16(plain.size());
        if (k < lines) {
            bool after = false, upon = false;
            text.getSymbol(next, after, upon, 0, k * lineHeight + lineHeight / 2, width);
        }
        out << shown(plain.mid(from, next - from));
        from = next;
    }
    return out;
}

} // namespace

class TextAreaLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { textfixture::loadFonts(); }
    void cleanupTestCase() { style::stopManager(); }

    // At narrow to wide pages, with and without margins, aligned three ways.
    void asToolkit_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("sentence")
            << "Hello world, this is a plain sentence that wraps over several lines.";
        QTest::newRow("word wider than a line")
            << "averyveryverylongwordthatfitsnolinewhatsoeverandiscut and words after it";
        QTest::newRow("paragraphs, one empty") << "first one\nsecond with more words\n\nfourth";
        QTest::newRow("spaces at the ends") << "trailing spaces      \n   leading spaces";
        QTest::newRow("Hebrew") << QString::fromUtf8(
            "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u05d6\u05d4 \u05d8\u05e7\u05e1"
            "\u05d8 \u05d1\u05e2\u05d1\u05e8\u05d9\u05ea \u05e9\u05e6\u05e8\u05d9\u05da "
            "\u05dc\u05d4\u05ea\u05e4\u05e8\u05e7 \u05dc\u05e9\u05d5\u05e8\u05d5\u05ea");
        QTest::newRow("both directions")
            << QString::fromUtf8("English \u05e2\u05d1\u05e8\u05d9\u05ea and more words here");
        QTest::newRow("ideographs") << QString::fromUtf8(
            "\u4e2d\u6587\u6587\u672c\u6ca1\u6709\u7a7a\u683c\u9700\u8981\u5728\u4efb\u4f55"
            "\u5730\u65b9\u65ad\u884c\u8fd9\u662f\u4e00\u4e2a\u5f88\u957f\u7684\u53e5\u5b50");
        QTest::newRow("tabs") << "tabs\tand\tmore\ttabs in the text";
        QTest::newRow("images") << "emoji # images # inline#here and## more";
        QTest::newRow("mentions, middle images") << "to @ and @, see % here%and @ there";
        QTest::newRow("hyphens, slashes, a link")
            << "well-known hyphen-ated words/with/slashes and https://example.com/a/long/path";
    }
    void asToolkit() {
        QFETCH(QString, text);
        for (const qreal width : {60., 123.5, 200., 317.}) {
            for (const int margin : {0, 5}) {
                for (const Qt::Alignment alignment :
                     {Qt::Alignment(), Qt::Alignment(Qt::AlignHCenter),
                      Qt::Alignment(Qt::AlignRight)}) {
                    QTextDocument toolkit, ours;
                    fill(toolkit, false, text, width, margin, alignment);
                    fill(ours, true, text, width, margin, alignment);
                    const QString where = QStringLiteral("width %1 margin %2 alignment %3: ")
                                              .arg(width)
                                              .arg(margin)
                                              .arg(int(alignment));
                    QCOMPARE(where + geometry(ours), where + geometry(toolkit));
                    QString hits;
                    for (qreal y = -5; y < toolkit.size().height() + 10; y += 3.7) {
                        for (qreal x = -5; x < width + 10; x += 4.3) {
                            for (const auto accuracy : {Qt::FuzzyHit, Qt::ExactHit}) {
                                const QPointF point(x, y);
                                const int expected =
                                    toolkit.documentLayout()->hitTest(point, accuracy);
                                const int got = ours.documentLayout()->hitTest(point, accuracy);
                                if (got != expected) {
                                    hits += QStringLiteral("(%1,%2,%3): %4 not %5 ")
                                                .arg(x)
                                                .arg(y)
                                                .arg(int(accuracy))
                                                .arg(got)
                                                .arg(expected);
                                }
                            }
                        }
                    }
                    QCOMPARE(where + hits, where);
                }
            }
        }
    }

    // A run of joined words many lines wide (text pasted from a web page) ends its lines
    // where the same text with plain spaces ends them in the toolkit's layout, and its lines
    // stand as high and where those do, though the widths its lines end at are measured from
    // the run in one pass and the toolkit's word breaking ends each line at a join. (The
    // lines' widths differ: the toolkit counts a no-break space at a line's end as text.) '~'
    // is U+00A0.
    void longRunAsPlainWords_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("words") << QString("in~the~morning~a~tram~keeps~running~past~the~old~"
                                          "market~and~over~a~wide~bridge~")
                                          .repeated(6) +
                                      "end";
        QTest::newRow("ligatures, after plain words")
            << "Re: fw: " +
                   QString("the~office~staff~filed~the~affluent~waffle~orders~").repeated(8) +
                   "end";
        QTest::newRow("spaces doubled, a word wider than a narrow line")
            << QString("two~~spaces~here~and~averyveryverylongword~there~").repeated(8) + "end";
        QTest::newRow("accents and combining marks")
            << QString::fromUtf8("caf\u00e9~na\u00efve~x\u0301y~r\u00e9sum\u00e9~").repeated(12) +
                   "end";
        // Words typed after the pasted run, or a space: the run no longer ends the paragraph.
        QTest::newRow("more words after the run")
            << QString("in~the~morning~a~tram~keeps~running~past~the~old~market~").repeated(6) +
                   "end more words";
        QTest::newRow("a space after the run")
            << QString("the~office~staff~filed~the~affluent~waffle~orders~").repeated(8) + "end ";
        QTest::newRow("spaces and a word after the run, words before it")
            << "Re: fw: " + QString("two~~spaces~here~and~averyveryverylongword~").repeated(8) +
                   "end   x";
    }
    void longRunAsPlainWords() {
        QFETCH(QString, source);
        source.replace(QLatin1Char('~'), QChar(0x00A0));
        const QString plainText = QString(source).replace(QChar(0x00A0), QLatin1Char(' '));
        const auto lines = [](QTextDocument &doc) -> QString {
            QString out;
            for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
                const QTextLayout *layout = block.layout();
                for (int i = 0; i < layout->lineCount(); ++i) {
                    const QTextLine line = layout->lineAt(i);
                    out += QStringLiteral("%1+%2 at %3 height %4\n")
                               .arg(line.textStart())
                               .arg(line.textLength())
                               .arg(line.y())
                               .arg(line.height());
                }
            }
            return out + QStringLiteral("height %1").arg(doc.size().height());
        };
        for (const qreal width : {77., 123.5, 200., 317.}) {
            QTextDocument toolkit, ours;
            fill(toolkit, false, plainText, width, 5, Qt::Alignment());
            fill(ours, true, source, width, 5, Qt::Alignment());
            toolkit.documentLayout()->documentSize(); // the toolkit's lays out when asked
            const QString where = QStringLiteral("width %1: ").arg(width);
            QCOMPARE(where + lines(ours), where + lines(toolkit));
        }
    }

    // Joined words keep to one line where they fit one; a run of them wider than its line
    // ends its lines at those spaces as a plain text would (no line list: the lines of the
    // same text with plain spaces, in the toolkit's layout), and only a single word wider
    // than the line is cut. The rows and lines are the bubbles'; '~' is U+00A0, '^' U+202F;
    // the page is as wide as `fills` and a little.
    void joinedWords_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("fills");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("pasted sentence")
            << "keeps~running~past~the~end~of~its~line"
            << "keeps running past t" << QStringList{"keeps~running~past", "the~end~of~its~line"};
        QTest::newRow("narrow no-break spaces")
            << "keeps^running^past^the^end^of^its^line"
            << "keeps running past t" << QStringList{"keeps^running^past", "the^end^of^its^line"};
        QTest::newRow("pasted sentence after a word")
            << "Re: keeps~running~past~the~end~of~its~line"
            << "keeps running past t" << QStringList();
        QTest::newRow("pasted paragraph") << "In~the~morning~the~tram~keeps~running~past~"
                                             "the~old~market~and~over~the~river~bridge."
                                          << "the morning t" << QStringList();
        QTest::newRow("plain and no-break spaces")
            << "we met at~the~Oak~Ring and~then~walked~home~along~the~river~in~the~rain"
            << "and then walked h"
            << QStringList{"we met", "at~the~Oak~Ring", "and~then~walked", "home~along~the",
                           "river~in~the~rain"};
        QTest::newRow("quoted name moves whole")
            << QString::fromUtf8("leave the group \u00abOak~Ring\u00bb now")
            << QString::fromUtf8("leave the group \u00abOak")
            << QStringList{"leave the group", QString::fromUtf8("\u00abOak~Ring\u00bb now")};
        // Many lines of one run, far wider than two lines: each line's end is found from the
        // run's words without the toolkit going through the rest of the run; "ffi" and "fl"
        // are ligatures of the face, a glyph for more than one character.
        QTest::newRow("long pasted paragraph")
            << QString("the~office~staff~filed~the~affluent~waffle~orders~").repeated(12) + "end"
            << "the office staff" << QStringList();
        QTest::newRow("joined words that fit one line")
            << "see~you~soon"
            << "see you soon" << QStringList{"see~you~soon"};
        QTest::newRow("word wider than its line, cut")
            << QString("ab ") + QString(12, 'x') << QString(8, 'x')
            << QStringList{"ab", QString(8, 'x'), QString(4, 'x')};
        QTest::newRow("word wider than its line among joined words")
            << "aa~" + QString(20, 'x') + "~bb" << QString(8, 'x')
            << QStringList{"aa", QString(8, 'x'), QString(8, 'x'), "xxxx~bb"};
    }
    void joinedWords() {
        QFETCH(QString, source);
        QFETCH(QString, fills);
        QFETCH(QStringList, lines);
        source.replace(QLatin1Char('~'), QChar(0x00A0)).replace(QLatin1Char('^'), QChar(0x202F));
        const int width = widthOf(fills).ceil().toInt() + 2;
        // The page: the line and the frame's right margin of 3.
        QTextDocument doc;
        fill(doc, true, source, width + 3, 0, Qt::Alignment());
        const QStringList field = shownLines(doc);
        QCOMPARE(field, bubbleLines(source, width));
        if (lines.isEmpty()) {
            QTextDocument plain;
            fill(plain, false, QString(source).replace(QChar(0x00A0), QLatin1Char(' ')), width + 3,
                 0, Qt::Alignment());
            lines = shownLines(plain);
            QVERIFY(lines.size() > 2);
            QCOMPARE(QStringList(field).replaceInStrings(QStringLiteral("~"), QStringLiteral(" ")),
                     lines);
        } else {
            QCOMPARE(field, lines);
        }
        // Only the lines changed: the document holds what was written.
        QCOMPARE(doc.toRawText(), source);
    }
};

QTEST_MAIN(TextAreaLayoutTest)
#include "tst_textarealayout.moc"
