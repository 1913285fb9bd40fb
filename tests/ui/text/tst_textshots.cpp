// Pictures of painted texts (saved in the build's test-output folder), checked on the pixels
// that carry each look: the colours and face of entities, the emoji cell, a right-to-left
// line's alignment and the selection background.

#include "support/PixelChecks.h"
#include "support/TextDemoWidget.h"
#include "support/WidgetShots.h"
#include "textfixture.h"

#include "ui/text/textemojiplaceholder.h"
#include "ui/text/textstyle.h"

#include <QPainter>

using namespace TestSupport;
using textfixture::font;
using textfixture::fromUcs4;

namespace {

const TextParseOptions kEntities = {TextParseLinks | TextParseMentions | TextParseHashtags |
                                        TextParseMono | TextParseMultiline,
                                    0, 0, Qt::LayoutDirectionAuto};

// The smallest mean difference per pixel between the picture around the box and the word
// drawn there in the given face, in the code colour, over start offsets of an eighth of a
// pixel within a pixel and a half of the box's left edge.
qreal bestMatch(const QImage &shot, const QRect &box, const QFont &face, const QString &word) {
    const QRect area = box.adjusted(-3, 0, 3, 0).intersected(shot.rect());
    const QImage picture = shot.copy(area);
    qreal best = 1e9;
    for (int step = -12; step <= 12; ++step) {
        QImage drawn(area.size(), QImage::Format_ARGB32);
        drawn.fill(Qt::white);
        QPainter p(&drawn);
        p.setFont(face);
        p.setPen(QColor(0x77, 0x77, 0x77));
        p.drawText(QPointF(box.left() - area.left() + step / 8., font()->ascent), word);
        p.end();
        qint64 sum = 0;
        for (int y = 0; y < area.height(); ++y) {
            for (int x = 0; x < area.width(); ++x) {
                const QColor a = picture.pixelColor(x, y), b = drawn.pixelColor(x, y);
                sum += qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) +
                       qAbs(a.blue() - b.blue());
            }
        }
        best = qMin(best, qreal(sum) / (area.width() * area.height()));
    }
    return best;
}

} // namespace

class TextShotsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        textfixture::loadFonts();
        _initDefault();
    }
    void cleanupTestCase() { style::stopManager(); }

    // "Visit example.com, #tag @alice `code`" and an emoji in a 320-pixel widget, marked as a
    // message arrives (a hashtag is detected only at a text's start): the hashtag green, the
    // code grey in the monospace face, the emoji's placeholder cell where the emoji stands.
    void entitiesAndEmoji() {
        textfixture::ScopedTinyEmoji emoji;
        const QString source =
            QStringLiteral("Visit example.com, #tag @alice code ") + fromUcs4({0x1F600});
        const QList<EntityInText> entities = {
            EntityInText(EntityInTextUrl, 6, 11), EntityInText(EntityInTextHashtag, 19, 4),
            EntityInText(EntityInTextMention, 24, 6), EntityInText(EntityInTextCode, 31, 4)};
        TextDemoWidget widget(nullptr, font(), source, kEntities, 320, entities);
        const Text &text = widget.text();
        const QImage shot = saveShot(widget.grab(), QStringLiteral("text_entities"));
        QCOMPARE(shot.width(), 320);

        const QString plain = text.plainText();
        const int tag = plain.indexOf(QStringLiteral("#tag"));
        const int code = plain.indexOf(QStringLiteral("code"));
        QVERIFY(tag > 0 && code > tag);

        const QRect tagBox = widget.symbolsBox(tag, tag + 4);
        QVERIFY(!tagBox.isNull());
        QVERIFY2(closeColor(strongestInk(shot, tagBox, Qt::white), QColor(0x68, 0xC7, 0x7A), 6),
                 qPrintable(strongestInk(shot, tagBox, Qt::white).name()));

        const QRect codeBox = widget.symbolsBox(code, code + 4);
        QVERIFY(!codeBox.isNull());
        QVERIFY2(closeColor(strongestInk(shot, codeBox, Qt::white), QColor(0x77, 0x77, 0x77), 6),
                 qPrintable(strongestInk(shot, codeBox, Qt::white).name()));
        // Drawn in the monospace face: its own rendering of the word matches the picture far
        // better than the proportional face's, wherever the word's fractional start lies.
        QFont monoFace(QStringLiteral("DejaVu Sans Mono"));
        monoFace.setPixelSize(font()->qfont.pixelSize());
        const qreal mono = bestMatch(shot, codeBox, monoFace, QStringLiteral("code"));
        const qreal sans = bestMatch(shot, codeBox, font()->qfont, QStringLiteral("code"));
        qInfo("difference per pixel: monospace %.2f, proportional %.2f", mono, sans);
        QVERIFY2(mono * 3 < sans, qPrintable(QStringLiteral("%1 / %2").arg(mono).arg(sans)));

        // The emoji cell: the placeholder's disc centre at the middle of the emoji's box.
        const int emojiAt = plain.size() - 2;
        const QRect emojiBox = widget.symbolsBox(emojiAt, emojiAt + 2);
        const int emojiTop = emojiBox.top();
        QVERIFY(!emojiBox.isNull());
        const TextEmojiSprite *sprite = textEmojiSprite();
        QVERIFY(sprite);
        int emojiLength = 0;
        const QRect cell =
            sprite->cell(emojiFromText(source.constData() + source.size() - 2,
                                       source.constData() + source.size(), emojiLength));
        QCOMPARE(emojiLength, 2);
        const QColor disc = sprite->sheet().toImage().pixelColor(cell.center());
        const int emojiY = emojiTop + int((font()->height - st::emojiSize) / 2.0);
        const QPoint centre(emojiBox.left() + st::emojiSize / 2, emojiY + st::emojiSize / 2);
        QVERIFY2(closeColor(shot.pixelColor(centre), disc, 2),
                 qPrintable(shot.pixelColor(centre).name() + QLatin1Char('/') + disc.name()));
    }

    // A Hebrew line of automatic direction stands flush right.
    void hebrewFlushRight() {
        const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD");
        TextDemoWidget widget(nullptr, font(), hebrew, _textPlainOptions, 320);
        const QImage shot = saveShot(widget.grab(), QStringLiteral("text_hebrew"));
        const auto ink = inkColumns(shot, shot.rect());
        const qreal advance = QFontMetricsF(font()->qfont).horizontalAdvance(hebrew);
        QVERIFY(ink.first >= 0);
        QVERIFY2(ink.second >= 320 - 3, qPrintable(QString::number(ink.second)));
        QVERIFY2(ink.first >= 320 - advance - 3, qPrintable(QString::number(ink.first)));
    }

    // The selected word on the style's selection colour, nothing outside it.
    void selectionColour() {
        const QString source = QStringLiteral("alpha beta gamma");
        TextDemoWidget widget(nullptr, font(), source, _textPlainOptions, 320);
        widget.select(6, 10);
        const QImage shot = saveShot(widget.grab(), QStringLiteral("text_selection"));
        const QColor selection = st::defaultTextStyle.extraColor->color;
        const QRect box = widget.symbolsBox(6, 10);
        QVERIFY(!box.isNull());
        int onSelection = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (closeColor(shot.pixelColor(x, y), selection, 1)) {
                    QVERIFY2(box.adjusted(-1, 0, 1, 0).contains(x, y),
                             qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                    ++onSelection;
                }
            }
        }
        // Most of the word's box is background between the glyphs.
        QVERIFY(onSelection > box.width() * box.height() / 2);
    }
};

QTEST_MAIN(TextShotsTest)
#include "tst_textshots.moc"
