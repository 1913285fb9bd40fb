// Painting a rich text, checked through a recording paint device: which text items are drawn
// where, in which pen and font, and which rectangles are filled.

#include "support/RecordingPaintDevice.h"
#include "textfixture.h"

#include "core/textcommands.h"
#include "ui/text/textemojisprite.h"
#include "ui/text/textlinks.h"
#include "ui/text/textpainter.h"
#include "ui/text/textstyle.h"

#include <QPainter>

#include <optional>

using textfixture::font;
using textfixture::fromUcs4;

namespace {

struct Painted {
    QVector<RecordedText> texts;
    QVector<RecordedFill> fills;
    QVector<RecordedPixmap> pixmaps;
};

Painted paint(const Text &text, int width, Qt::Alignment align = Qt::AlignLeft, int yFrom = 0,
              int yTo = -1, uint16 selFrom = 0, uint16 selTo = 0, QRect clip = QRect()) {
    RecordingPaintDevice device;
    QPainter p(&device);
    if (!clip.isNull()) {
        p.setClipRect(clip);
    }
    text.draw(p, 0, 0, width, align, yFrom, yTo, selFrom, selTo);
    p.end();
    return {device.engine.texts, device.engine.fills, device.engine.pixmaps};
}

QString joined(const QVector<RecordedText> &texts) {
    QStringList parts;
    for (const auto &t : texts) {
        parts << t.text;
    }
    return parts.join(QLatin1Char('|'));
}

// Distinct baselines of the painted text items, top to bottom.
QVector<qreal> baselines(const QVector<RecordedText> &texts) {
    QVector<qreal> result;
    for (const auto &t : texts) {
        if (!result.contains(t.position.y())) {
            result.push_back(t.position.y());
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

class OneCellSprite : public TextEmojiSprite {
public:
    OneCellSprite() : _sheet(36, 18) { _sheet.fill(Qt::yellow); }
    const QPixmap &sheet() const override { return _sheet; }
    QRect cell(const EmojiData *) const override { return QRect(18, 0, 18, 18); }

private:
    QPixmap _sheet;
};

} // namespace

class TextPainterTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        textfixture::loadFonts();
        _initDefault();
    }
    void cleanupTestCase() { style::stopManager(); }
    void cleanup() {
        setTextlnkOver(TextLinkPtr());
        textlnkDown(TextLinkPtr());
    }

    void scriptMaps() {
        QCOMPARE(int(script_to_hbscript(QChar::Script_Latin)), 0);
        QCOMPARE(int(script_to_hbscript(QChar::Script_Common)), 0);
        QCOMPARE(int(script_to_hbscript(QChar::Script_Greek)), 1);
        QCOMPARE(int(script_to_hbscript(QChar::Script_Nko)), 27);
        QCOMPARE(int(script_to_hbscript(QChar::Script_Inherited)), 28);
        QCOMPARE(int(hbscript_to_script(0)), int(QChar::Script_Common));
        QCOMPARE(int(hbscript_to_script(200)), int(QChar::Script_Common));
        int kept = 0;
        for (int s = 0; s < 256; ++s) {
            const int back = hbscript_to_script(script_to_hbscript(uchar(s)));
            if (back == s) {
                ++kept;
            } else {
                QCOMPARE(back, int(QChar::Script_Common));
            }
        }
        QCOMPARE(kept, 29); // the 28 listed scripts and Common itself
    }

    void emptyTextPaintsNothing() {
        Text text;
        text.setText(font(), QString());
        const Painted painted = paint(text, 300);
        QVERIFY(painted.texts.isEmpty());
        QVERIFY(painted.fills.isEmpty());
    }

    // Items follow the scripts the older shaper told apart, and the blocks.
    void itemisation_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("items");
        QTest::newRow("latin, han and digits") << QStringLiteral("ab\u4E2D12") << "ab\u4E2D12";
        QTest::newRow("latin then greek") << QStringLiteral("ab\u03B1\u03B2") << "ab|\u03B1\u03B2";
        QTest::newRow("greek full stop joins")
            << QStringLiteral("\u03B1\u03B2.") << QStringLiteral("\u03B1\u03B2.");
        QTest::newRow("link its own item")
            << QStringLiteral("see example.com now") << "see |example.com| now";
    }
    void itemisation() {
        QFETCH(QString, source);
        QFETCH(QString, items);
        // Qt draws the characters a font lacks from a fallback font, as items of their own:
        // with font merging off the recorded items are the engine's alone, whichever fonts
        // are installed.
        QFont &qfont = font()->qfont;
        const QFont::StyleStrategy strategy = qfont.styleStrategy();
        qfont.setStyleStrategy(QFont::StyleStrategy(strategy | QFont::NoFontMerging));
        Text text;
        text.setText(font(), source);
        const QString painted = joined(paint(text, 1000).texts);
        qfont.setStyleStrategy(strategy);
        QCOMPARE(painted, items);
    }

    void longBlockCutInto4096Items() {
        Text text;
        text.setText(font(), QString(5000, QLatin1Char('x')), _textPlainOptions);
        const Painted painted = paint(text, 1000000);
        QCOMPARE(painted.texts.size(), 2);
        QCOMPARE(painted.texts[0].text.size(), 4096);
        QCOMPARE(painted.texts[1].text.size(), 904);
        QVERIFY(painted.texts[1].position.x() > painted.texts[0].position.x());
    }

    void firstLineAtAscentAndStateRestored() {
        Text text;
        text.setText(font(), QStringLiteral("Hello world"));
        RecordingPaintDevice device;
        QPainter p(&device);
        const QPen pen(Qt::red);
        const QFont before(QStringLiteral("DejaVu Sans Mono"), 9);
        p.setPen(pen);
        p.setFont(before);
        const QFont resolved = p.font();
        text.draw(p, 10, 20, 500);
        QCOMPARE(p.pen(), pen);
        QCOMPARE(p.font(), resolved);
        p.end();
        const auto &texts = device.engine.texts;
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts[0].text, QStringLiteral("Hello world"));
        QCOMPARE(texts[0].position, QPointF(10, 20 + font()->ascent));
        QCOMPARE(texts[0].pen.color(), QColor(Qt::red)); // the starting pen
    }

    // Lines outside the band are skipped; one that reaches into it is painted.
    void bands_data() {
        QTest::addColumn<int>("yFrom");
        QTest::addColumn<int>("yTo");
        QTest::addColumn<QRect>("clip");
        QTest::addColumn<QString>("painted");
        const int h = font()->height;
        QTest::newRow("whole") << 0 << -1 << QRect() << "one|two|three";
        QTest::newRow("ends above the first line") << 0 << 0 << QRect() << "";
        QTest::newRow("below the first line") << h << -1 << QRect() << "two|three";
        QTest::newRow("middle only") << h << 2 * h << QRect() << "two";
        QTest::newRow("clipped strip") << 0 << -1 << QRect(0, h + 5, 500, 20) << "two|three";
    }
    void bands() {
        QFETCH(int, yFrom);
        QFETCH(int, yTo);
        QFETCH(QRect, clip);
        QFETCH(QString, painted);
        Text text;
        text.setText(font(), QStringLiteral("one\ntwo\nthree"));
        QCOMPARE(joined(paint(text, 500, Qt::AlignLeft, yFrom, yTo, 0, 0, clip).texts), painted);
    }

    // The font band sits in the middle of a taller line, the odd pixel below it.
    void verticalOffset_data() {
        QTest::addColumn<int>("lineHeight");
        QTest::addColumn<int>("offset");
        QTest::newRow("20 for 16") << 20 << 2;
        QTest::newRow("19 for 16") << 19 << 1;
        QTest::newRow("font's own") << 0 << 0;
    }
    void verticalOffset() {
        QFETCH(int, lineHeight);
        QFETCH(int, offset);
        // The size of the test face that is 16 pixels high.
        std::optional<style::Font> sixteen;
        for (int size = 8; size < 20 && !sixteen; ++size) {
            if (style::Font(size, 0, 0)->height == 16) {
                sixteen = style::Font(size, 0, 0);
            }
        }
        QVERIFY(sixteen);
        style::textStyle tall = st::defaultTextStyle;
        tall.lineHeight = lineHeight;
        textstyleSet(&tall);
        Text text;
        text.setText(*sixteen, QStringLiteral("one\ntwo"), _textPlainOptions);
        const Painted painted = paint(text, 300);
        textstyleRestore();
        const int line = qMax(lineHeight, 16);
        const int ascent = (*sixteen)->ascent;
        QCOMPARE(baselines(painted.texts),
                 (QVector<qreal>{qreal(offset + ascent), qreal(line + offset + ascent)}));
    }

    void alignment_data() {
        QTest::addColumn<int>("align");
        QTest::addColumn<bool>("rtlText");
        QTest::addColumn<QString>("where");
        QTest::newRow("left ltr") << int(Qt::AlignLeft) << false << "left";
        QTest::newRow("right ltr") << int(Qt::AlignRight) << false << "right";
        QTest::newRow("left rtl") << int(Qt::AlignLeft) << true << "right";
        QTest::newRow("right rtl") << int(Qt::AlignRight) << true << "left";
        QTest::newRow("centre") << int(Qt::AlignHCenter) << false << "centre";
    }
    void alignment() {
        QFETCH(int, align);
        QFETCH(bool, rtlText);
        QFETCH(QString, where);
        Text text;
        TextParseOptions options = _textPlainOptions;
        options.dir = rtlText ? Qt::RightToLeft : Qt::LeftToRight;
        text.setText(font(), QStringLiteral("abc"), options);
        const int width = 300;
        const QFixed free =
            QFixed(width) -
            QFixed::fromReal(QFontMetricsF(font()->qfont).horizontalAdvance(QStringLiteral("abc")));
        const Painted painted = paint(text, width, Qt::Alignment(align));
        QCOMPARE(painted.texts.size(), 1);
        const qreal x = painted.texts[0].position.x();
        if (where == QLatin1String("left")) {
            QCOMPARE(x, 0.);
        } else if (where == QLatin1String("right")) {
            QCOMPARE(x, free.toReal());
        } else {
            QCOMPARE(x, qreal((free / 2).round().toInt()));
        }
    }

    void trailingSpacesAreNotLaidOut() {
        Text text;
        text.setText(font(), QStringLiteral("ab   \n \nc"));
        QCOMPARE(joined(paint(text, 500).texts), QStringLiteral("ab| |c"));
    }

    // Painted lines × line height agree with the height query at widths it does not raise.
    void linesAgreeWithHeightQuery() {
        QRandomGenerator random(7);
        const QStringList words = {QStringLiteral("alpha"), QStringLiteral("be"),
                                   QStringLiteral("gamma-delta"), QStringLiteral("x"),
                                   QStringLiteral("verylongwordwithoutanybreaks")};
        for (int round = 0; round < 40; ++round) {
            QString source;
            const int count = 3 + random.bounded(20);
            for (int i = 0; i < count; ++i) {
                source += words[random.bounded(words.size())];
                source += random.bounded(8) ? QStringLiteral(" ") : QStringLiteral("\n");
            }
            Text text(0);
            text.setText(font(), source.trimmed(), _textPlainOptions);
            const int width = 40 + random.bounded(200);
            const Painted painted = paint(text, width);
            const int lines = text.countHeight(width) / font()->height;
            // Every line holds at least one text item; empty lines come only from "\n\n".
            QCOMPARE(baselines(painted.texts).size(), lines);
        }
    }

    void wrapsBelowMinResizeWidth() {
        Text text(400);
        text.setText(font(), QStringLiteral("one two three four"), _textPlainOptions);
        QCOMPARE(text.countHeight(30), font()->height);
        QVERIFY(baselines(paint(text, 30).texts).size() > 1);
    }

    // A selection across a line break fills the empty side where it continues, never before
    // the first line or after the last.
    void crossLineSelection() {
        Text text;
        text.setText(font(), QStringLiteral("ab\ncd"), _textPlainOptions);
        const QColor selection = st::defaultTextStyle.extraColor->color;
        const int width = 300;
        const Painted painted = paint(text, width, Qt::AlignLeft, 0, -1, 1, 4);
        QVector<QRectF> rects;
        for (const auto &fill : painted.fills) {
            QCOMPARE(fill.color, selection);
            rects.push_back(fill.rect);
        }
        const qreal a = QFontMetricsF(font()->qfont).horizontalAdvance(QStringLiteral("a"));
        const qreal ab = QFontMetricsF(font()->qfont).horizontalAdvance(QStringLiteral("ab"));
        const qreal c = QFontMetricsF(font()->qfont).horizontalAdvance(QStringLiteral("c"));
        const int h = font()->height;
        // Line 1: the empty part right of "ab", then "b"; line 2: "c" only.
        QCOMPARE(rects.size(), 3);
        QCOMPARE(rects[0].left(), QFixed::fromReal(ab).toReal());
        QCOMPARE(rects[0].right(), qreal(width));
        QCOMPARE(rects[0].top(), 0.);
        QVERIFY(qAbs(rects[1].left() - a) < 0.05 && qAbs(rects[1].right() - ab) < 0.05);
        QCOMPARE(rects[2].top(), qreal(h));
        QVERIFY(qAbs(rects[2].left()) < 0.05 && qAbs(rects[2].right() - c) < 0.05);

        // Selecting all of it fills nothing outside the glyphs of the first and last lines.
        const Painted all = paint(text, width, Qt::AlignLeft, 0, -1, 0, 5);
        for (const auto &fill : all.fills) {
            if (fill.rect.top() >= h) {
                QVERIFY(fill.rect.right() < width - 1);
            }
        }
    }

    // A selection ending inside a ligature covers its share of the ligature's advance.
    void halfLigature() {
        Text text;
        text.setText(font(), QStringLiteral("fi"), _textPlainOptions);
        const Painted whole = paint(text, 300, Qt::AlignLeft, 0, -1, 0, 2);
        const Painted half = paint(text, 300, Qt::AlignLeft, 0, -1, 0, 1);
        QCOMPARE(whole.fills.size(), 1);
        QCOMPARE(half.fills.size(), 1);
        const qreal full = whole.fills[0].rect.width();
        const qreal part = half.fills[0].rect.width();
        QVERIFY(part > 0 && part < full);
        if (QFontMetricsF(font()->qfont).horizontalAdvance(QStringLiteral("fi")) !=
            QFontMetricsF(font()->qfont).horizontalAdvance(QStringLiteral("f")) +
                QFontMetricsF(font()->qfont).horizontalAdvance(QStringLiteral("i"))) {
            QVERIFY(qAbs(part - full / 2) < 0.05);
        }
    }

    void linkAndCodePens() {
        Text text;
        QList<EntityInText> entities = {
            EntityInText(EntityInTextUrl, 0, 11),
            EntityInText(EntityInTextHashtag, 12, 4),
            EntityInText(EntityInTextCode, 17, 4),
        };
        text.setMarkedText(
            font(), QStringLiteral("example.com #tag code"), entities,
            {TextParseLinks | TextParseHashtags | TextParseMono, 0, 0, Qt::LayoutDirectionAuto});
        const auto &style = st::defaultTextStyle;
        const Painted painted = paint(text, 1000);
        QHash<QString, RecordedText> byText;
        for (const auto &t : painted.texts) {
            byText.insert(t.text.trimmed(), t);
        }
        QCOMPARE(byText.value(QStringLiteral("example.com")).pen.color(), style.linkColor->color);
        QCOMPARE(byText.value(QStringLiteral("#tag")).pen.color(), QColor(0x68, 0xC7, 0x7A));
        const RecordedText code = byText.value(QStringLiteral("code"));
        QCOMPARE(code.pen.color(), QColor(0x77, 0x77, 0x77));
        QCOMPARE(code.font.family(), textMonofont()->qfont.family());

        // Hovered and pressed at once: the pressed colour and the hovered (underlined) font.
        const TextLinkPtr link = text.links().at(0);
        setTextlnkOver(link);
        textlnkDown(link);
        const Painted down = paint(text, 1000);
        QCOMPARE(down.texts[0].pen.color(), style.linkDownColor->color);
        QVERIFY(down.texts[0].font.underline());
        // Hovered while another is pressed: the plain link font and colour.
        textlnkDown(text.links().at(1));
        const Painted other = paint(text, 1000);
        QCOMPARE(other.texts[0].pen.color(), style.linkColor->color);
        QVERIFY(!other.texts[0].font.underline());
        // The hashtag stays green when pressed.
        setTextlnkOver(text.links().at(1));
        for (const auto &t : paint(text, 1000).texts) {
            if (t.text.trimmed() == QLatin1String("#tag")) {
                QCOMPARE(t.pen.color(), QColor(0x68, 0xC7, 0x7A));
            }
        }
    }

    // A command link not yet filled is neither hovered nor pressed while nothing is.
    void nullLinkIsNotPressed() {
        Text text;
        text.setText(font(), QStringLiteral("a ") + textcmdLink(1, QStringLiteral("label")),
                     {TextParseRichText, 0, 0, Qt::LayoutDirectionAuto});
        QCOMPARE(text.links().size(), 1);
        QVERIFY(!text.links().at(0));
        const Painted painted = paint(text, 1000);
        for (const auto &t : painted.texts) {
            if (t.text == QLatin1String("label")) {
                QCOMPARE(t.pen.color(), st::defaultTextStyle.linkColor->color);
                QVERIFY(!t.font.underline());
            }
        }
    }

    // With no sheet registered, emoji draw from the placeholder: one cell of the emoji size
    // inside its sheet, the same cell for the same emoji.
    void placeholderSpriteDraws() {
        textfixture::TinyEmoji tables;
        setTextEmojiTables(&tables);
        Text text;
        text.setText(font(), fromUcs4({0x1F600, 0x20, 0x1F60E, 0x20, 0x1F600}), _textPlainOptions);
        const Painted painted = paint(text, 300);
        setTextEmojiTables(nullptr);
        QCOMPARE(painted.pixmaps.size(), 3);
        const QRectF sheet(QPointF(), textEmojiSprite()->sheet().size());
        for (const auto &pixmap : painted.pixmaps) {
            QCOMPARE(pixmap.source.size(), QSizeF(st::emojiSize, st::emojiSize));
            QVERIFY(sheet.contains(pixmap.source));
        }
        QCOMPARE(painted.pixmaps[0].source, painted.pixmaps[2].source);
    }

    void emojiCellAndSelection() {
        textfixture::TinyEmoji tables;
        setTextEmojiTables(&tables);
        OneCellSprite sprite;
        setTextEmojiSprite(&sprite);
        Text text;
        text.setText(font(), fromUcs4({0x1F600, 0x20, 0x61}), _textPlainOptions);
        setTextEmojiTables(nullptr);
        const Painted painted = paint(text, 300, Qt::AlignLeft, 0, -1, 0, 2);
        setTextEmojiSprite(nullptr);
        QCOMPARE(painted.pixmaps.size(), 1);
        QCOMPARE(painted.pixmaps[0].source, QRectF(18, 0, 18, 18));
        // Emoji top: (font height − emoji size) / 2, truncated.
        const int top = int((font()->height - st::emojiSize) / 2.0);
        QCOMPARE(painted.pixmaps[0].target.topLeft(), QPointF(0, top));
        // A font lower than the emoji: the truncation goes toward zero.
        QCOMPARE(int((15 - st::emojiSize) / 2.0), -1);
        // The emoji without its space: only the image is filled.
        QCOMPARE(painted.fills.size(), 1);
        QCOMPARE(painted.fills[0].rect, QRectF(0, 0, st::emojiSize, font()->height));
        // With its space: the whole item.
        setTextEmojiSprite(&sprite);
        const Painted both = paint(text, 300, Qt::AlignLeft, 0, -1, 0, 3);
        // The space alone: only the space's part right of the image.
        const Painted space = paint(text, 300, Qt::AlignLeft, 0, -1, 2, 3);
        setTextEmojiSprite(nullptr);
        QCOMPARE(both.fills.size(), 1);
        QVERIFY(both.fills[0].rect.width() > st::emojiSize);
        QCOMPARE(space.fills.size(), 1);
        QCOMPARE(space.fills[0].rect.left(), qreal(st::emojiSize));
        QCOMPARE(space.fills[0].rect.right(), both.fills[0].rect.right());
    }
};

QTEST_MAIN(TextPainterTest)
#include "tst_textpainter.moc"
