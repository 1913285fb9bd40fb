// The text engine on the real emoji table and sheet: emoji blocks of parsed text, emoticons
// replaced when sending (with the chosen skin tone), splitting that never cuts an emoji, and
// painting that copies each emoji's own cell of the sheet.

#include "core/settings.h"
#include "support/RecordingPaintDevice.h"
#include "support/TextDemoWidget.h"
#include "support/Ucs4Text.h"
#include "support/WidgetShots.h"
#include "ui/emoji/emojiconfig.h"
#include "ui/emoji/emojisprite.h"
#include "ui/text/textsending.h"
#include "ui/text/textstyle.h"

#include <QFontDatabase>
#include <QPainter>
#include <QtTest>

#include <memory>

using TestSupport::fromUcs4;

namespace {

style::Font textFont() { return style::Font(14, 0, 0); }

// The emoji blocks of a text: each block's key in hexadecimal and the units it covers, in
// order: "d83dde00:2 a9:2".
QString emojiBlocks(const Text &text) {
    QStringList parts;
    const auto &blocks = text.blocks();
    for (int i = 0; i < blocks.size(); ++i) {
        const ITextBlock *block = blocks.at(i);
        if (block->type() != TextBlockTypeEmoji) {
            continue;
        }
        // A block stores only where it starts, so it ends where the next begins, or at the end of
        // the text for the last one. In "a", U+1F600, "b" the blocks start at 0, 1 and 3, so the
        // emoji covers 2 units.
        const int to = (i + 1 < blocks.size()) ? blocks.at(i + 1)->from() : text.plainText().size();
        // The cast relies on the type check above.
        const EmojiPtr emoji = static_cast<const EmojiBlock *>(block)->emoji();
        parts << QStringLiteral("%1:%2").arg(emojiKey(emoji), 0, 16).arg(to - block->from());
    }
    return parts.join(QLatin1Char(' '));
}

// True as soon as one pixel is not fully transparent. Without it, comparing two empty cells would
// count as a correct painting.
bool hasInk(const QImage &image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y))) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// The slots share one sprite, installed for the text engine in initTestCase and removed in
// cleanupTestCase.
class EmojiTextTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        style::startManager();
        // Fonts are loaded from fixed files, so that the layout does not depend on which fonts the
        // system would choose.
        for (const char *name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
            const QString path =
                QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QLatin1String(name);
            QVERIFY2(QFontDatabase::addApplicationFont(path) >= 0, qPrintable(path));
        }
        _initDefault();
        emojiInit();
        // The chosen sheet must have cells of the size the style lays out; the painting test
        // compares pixels and allows no scaling.
        QCOMPARE(ESize, int(st::emojiSize));
        QPixmap sheet(EName);
        QVERIFY2(!sheet.isNull(), qPrintable(EName));
        _sprite = std::make_unique<EmojiSprite>(sheet);
        // The engine gets a plain pointer while this class keeps ownership, so cleanupTestCase
        // resets it before the sprite is destroyed.
        setTextEmojiSprite(_sprite.get());
    }
    void cleanupTestCase() {
        setTextEmojiSprite(nullptr);
        style::stopManager();
    }

    void parsedBlocks_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("blocks");
        QTest::addColumn<QString>("plain");
        const QString family = fromUcs4({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467});
        QTest::newRow("smiley between letters")
            << fromUcs4({'a', 0x1F600, 'b'}) << "d83dde00:2" << fromUcs4({'a', 0x1F600, 'b'});
        // The selector inside the keycap counts in the block, 3 units, but not in the key. The
        // last "1" has no U+20E3 and stays text.
        QTest::newRow("keycap with selector") << fromUcs4({'1', 0xFE0F, 0x20E3, '1'}) << "3120e3:3"
                                              << fromUcs4({'1', 0xFE0F, 0x20E3, '1'});
        QTest::newRow("flag") << fromUcs4({0x1F1E8, 0x1F1F3}) << "d83cdde8d83cddf3:4"
                              << fromUcs4({0x1F1E8, 0x1F1F3});
        QTest::newRow("family") << family << "ffff0000:8" << family;
        // 2 + 1 + 2 = 5 units: the selector between base and modifier neither splits the emoji nor
        // changes its key.
        QTest::newRow("skin tone after a selector")
            << fromUcs4({0x1F44D, 0xFE0F, 0x1F3FD}) << "d83ddc4dd83cdffd:5"
            << fromUcs4({0x1F44D, 0xFE0F, 0x1F3FD});
        // Parsing adds the missing U+FE0F, so the plain text becomes one unit longer than the
        // source.
        QTest::newRow("postfix added")
            << fromUcs4({0x263A, 'x'}) << "263a:2" << fromUcs4({0x263A, 0xFE0F, 'x'});
        // The first selector is already there and is not doubled; the second is added.
        QTest::newRow("two in a row") << fromUcs4({0xA9, 0xFE0F, 0xAE}) << "a9:2 ae:2"
                                      << fromUcs4({0xA9, 0xFE0F, 0xAE, 0xFE0F});
        // Digits, # and * are emoji only as part of a keycap, and parsing leaves emoticons alone;
        // replaceEmojis handles those.
        QTest::newRow("no emoji") << QStringLiteral("1 # * :-)") << ""
                                  << "1 # * :-)";
    }
    void parsedBlocks() {
        QFETCH(QString, source);
        QFETCH(QString, blocks);
        QFETCH(QString, plain);
        Text text;
        text.setText(textFont(), source, _textPlainOptions);
        QCOMPARE(emojiBlocks(text), blocks);
        QCOMPARE(text.plainText(), plain);
    }

    void emoticonsReplaced_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::addColumn<quint64>("tone"); // the chosen variant of the thumbs up, 0 for none
        // Taken from emojiString, so the expected text includes the heart's U+FE0F.
        const QString heart = emojiString(emojiGet(0x2764U));
        QTest::newRow("smile and heart")
            << QStringLiteral(":-) and <3") << fromUcs4({0x1F60A}) + " and " + heart << quint64(0);
        QTest::newRow("glued to a word stays") << QStringLiteral("a8-)") << "a8-)" << quint64(0);
        QTest::newRow("capital P stays") << QStringLiteral(":-P") << ":-P" << quint64(0);
        // Both emoticons must be used up whole; a shorter match of ">((" would leave a bracket
        // behind.
        QTest::newRow("longest wins")
            << QStringLiteral(":ok: >((") << fromUcs4({0x1F44C, ' ', 0x1F621}) << quint64(0);
        QTest::newRow("like") << QStringLiteral(":like:") << fromUcs4({0x1F44D}) << quint64(0);
        QTest::newRow("like in the chosen tone")
            << QStringLiteral(":like:") << fromUcs4({0x1F44D, 0x1F3FD})
            << quint64(0xD83DDC4DD83CDFFDULL);
    }
    void emoticonsReplaced() {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QFETCH(quint64, tone);
        const uint32 thumbsUp = 0xD83DDC4DU;
        if (tone) {
            // The choice is stored under the base's code, and its value is the variant's full key.
            cRefEmojiVariants().insert(thumbsUp, tone);
        }
        QList<EntityInText> entities;
        const QString replaced = replaceEmojis(text, entities);
        // Removed before the check, which may return early, so the tone cannot reach the next data
        // row.
        cRefEmojiVariants().remove(thumbsUp);
        QCOMPARE(replaced, result);
    }

    void splitKeepsEmoji_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("sending");
        const QString family = fromUcs4({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467});
        // Each limit falls inside the emoji after the 8 letters. Here 10 lies behind the first
        // person, before the joiner; in the rows below, 9 cuts a surrogate pair and 10 cuts the
        // keycap before U+20E3.
        QTest::newRow("family") << "abcdefgh" + family << 10 << "abcdefgh";
        QTest::newRow("flag") << "abcdefgh" + fromUcs4({0x1F1E8, 0x1F1F3}) << 9 << "abcdefgh";
        QTest::newRow("keycap with selector")
            << "abcdefgh" + fromUcs4({'1', 0xFE0F, 0x20E3}) << 10 << "abcdefgh";
        QTest::newRow("skin tone") << "abcdefgh" + fromUcs4({0x1F44D, 0x1F3FD}) << 9 << "abcdefgh";
    }
    void splitKeepsEmoji() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, sending);
        QString sendingText, left = text;
        QList<EntityInText> sendingEntities, leftEntities;
        // The variable left is both input and output: it enters with the whole text and keeps what
        // was not sent.
        QVERIFY(textSplit(sendingText, sendingEntities, left, leftEntities, limit));
        QCOMPARE(sendingText, sending);
        // Nothing may be lost or added at the cut.
        QCOMPARE(sendingText + left, text);
    }

    // The painter copies each emoji's own cell of the sheet: the cells it asks for, and the
    // pixels that land in the picture.
    void paintedFromTheSheet() {
        const QString source =
            QStringLiteral("Tessaly ") +
            fromUcs4({0x1F600, ' ', 0x1F44D, 0x1F3FD, ' ', 0x1F1E8, 0x1F1F3, ' ', '1', 0xFE0F,
                      0x20E3, ' ', 0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467, ' ', 0x2764});
        // The emoji of the source in order, matched by index with the recorded pixmaps. The keycap
        // has no selector here, yet finds the same row.
        const QStringList texts = {fromUcs4({0x1F600}),
                                   fromUcs4({0x1F44D, 0x1F3FD}),
                                   fromUcs4({0x1F1E8, 0x1F1F3}),
                                   fromUcs4({'1', 0x20E3}),
                                   fromUcs4({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467}),
                                   fromUcs4({0x2764})};
        TestSupport::TextDemoWidget widget(nullptr, textFont(), source, _textPlainOptions, 400);

        RecordingPaintDevice device;
        QPainter recorder(&device);
        widget.text().draw(recorder, 0, 0, 400);
        recorder.end();
        const auto &pixmaps = device.engine.pixmaps;
        // One pixmap for each emoji; this also makes pixmaps[i] below valid.
        QCOMPARE(pixmaps.size(), texts.size());

        QImage picture(widget.size(), QImage::Format_ARGB32_Premultiplied);
        // On a transparent ground, drawing a cell leaves its exact pixels, alpha included, so it
        // can be compared with the sheet.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        // The same origin and width as in the recording, so the recorded targets apply to this
        // picture too.
        widget.text().draw(painter, 0, 0, 400);
        painter.end();
        // Both images need one format for a comparison pixel by pixel.
        const QImage sheet =
            _sprite->sheet().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < texts.size(); ++i) {
            int length = 0;
            EmojiPtr emoji =
                emojiFromText(texts[i].constData(), texts[i].constData() + texts[i].size(), length);
            QVERIFY(emoji);
            const QRect cell = _sprite->cell(emoji);
            QCOMPARE(cell.size(), QSize(ESize, ESize));
            QCOMPARE(pixmaps[i].source.toRect(), cell);
            const QRect target = pixmaps[i].target.toRect();
            QCOMPARE(target.size(), cell.size());
            QVERIFY2(picture.copy(target) == sheet.copy(cell), qPrintable(texts[i]));
            QVERIFY(hasInk(sheet.copy(cell)));
        }
        // For looking at: the line on white.
        QImage shot(widget.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::white);
        QPainter p(&shot);
        p.drawImage(0, 0, picture);
        p.end();
        TestSupport::saveShot(QPixmap::fromImage(shot), QStringLiteral("emoji_text"));
    }

private:
    std::unique_ptr<EmojiSprite> _sprite;
};

// Fonts, pixmaps and the widget need a GUI application, unlike the table test.
QTEST_MAIN(EmojiTextTest)
#include "tst_text.moc"
