/*
 * Checks text on its way out of an input: cleaned, given emoji, trimmed, split into parts of
 * limited length, and read back from a Text with its links expanded or not. Most cases are rows of
 * a _data slot, which the slot of the same name fetches by column name, so a column added in one
 * must be fetched in the other. The functions under test change a string and its entity list
 * together. Each check therefore compares the string and then the list, flattened by describe() so
 * that a failure prints readable ranges.
 */
#include "core/settings.h"
#include "textfixture.h"
#include "ui/text/textlinks.h"
#include "ui/text/textsending.h"

#include <QtTest>

using textfixture::font;
using textfixture::fromUcs4;

namespace {

// "type:offset:length[:text]" joined by spaces.
QString describe(const QList<EntityInText> &entities) {
    // The type is written as its enum number, so expected strings depend on the enum's order: 0 is
    // a URL, 1 a custom URL, 2 an email, 3 a hashtag, 4 a mention, 5 a bot command, 6 bold, 7
    // italic and 9 preformatted. Reordering the enum breaks these strings though behaviour is
    // unchanged. An empty list gives an empty string.
    QStringList parts;
    for (const auto &e : entities) {
        parts << QStringLiteral("%1:%2:%3").arg(int(e.type)).arg(e.offset).arg(e.length) +
                     (e.text.isEmpty() ? QString() : (QLatin1Char(':') + e.text));
    }
    return parts.join(QLatin1Char(' '));
}

// The whole set goes to setMarkedText, while prepare() passes only the flags.
const TextParseOptions kAll = {TextParseMultiline | TextParseLinks | TextParseMentions |
                                   TextParseHashtags | TextParseBotCommands | TextParseMono,
                               0, 0, Qt::LayoutDirectionAuto};

} // namespace

class TextSendingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { textfixture::loadFonts(); }
    // Runs once after the last slot and pairs with the font loading in initTestCase.
    void cleanupTestCase() { style::stopManager(); }

    void extraction_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<EntityInText>>("entities");
        QTest::addColumn<QString>("none");
        QTest::addColumn<QString>("shortened");
        QTest::addColumn<QString>("all");
        QTest::addColumn<QString>("original"); // originalEntities()

        // 33 UTF-16 units long, which is the length expected below once the link is written in
        // full.
        const QString longUrl = QStringLiteral("http://example.com/very/long/path");
        QTest::newRow("url shown as itself")
            << "see http://example.com/a end"
            << QList<EntityInText>{EntityInText(EntityInTextUrl, 4, 20)}
            << "see http://example.com/a end"
            << "see http://example.com/a end"
            << "see http://example.com/a end"
            << "0:4:20";
        // The shown text is the start of the address plus "...", 24 units in all. It counts as a
        // shortened link, so both expanding modes write the full address. The entity comes back as
        // a plain URL whose length, 33, is measured in the expanded text.
        QTest::newRow("shortened shown text")
            << "go http://example.com/ve... now"
            << QList<EntityInText>{EntityInText(EntityInTextCustomUrl, 3, 24, longUrl)}
            << "go http://example.com/ve... now"
            << "go " + longUrl + " now"
            << "go " + longUrl + " now"
            << "0:3:33";
        // The shown words are not a cut form of the address, so the shortened mode leaves them
        // alone and only the full mode adds the address in brackets. The entity keeps range 6:4,
        // measured without that addition, and carries the address itself.
        QTest::newRow("text of its own")
            << "click here ok"
            << QList<EntityInText>{EntityInText(EntityInTextCustomUrl, 6, 4, "http://x.com")}
            << "click here ok"
            << "click here ok"
            << "click here ( http://x.com ) ok"
            << "1:6:4:http://x.com";
        // The last link contains an @ but must stay one URL of 16 units, not turn into an email or
        // a mention.
        QTest::newRow("mention hashtag bot email")
            << "@bob #tag /cmd me@x.com http://u@x.com/p"
            << QList<EntityInText>{EntityInText(EntityInTextMention, 0, 4),
                                   EntityInText(EntityInTextHashtag, 5, 4),
                                   EntityInText(EntityInTextBotCommand, 10, 4),
                                   EntityInText(EntityInTextEmail, 15, 8),
                                   EntityInText(EntityInTextUrl, 24, 16)}
            << "@bob #tag /cmd me@x.com http://u@x.com/p"
            << "@bob #tag /cmd me@x.com http://u@x.com/p"
            << "@bob #tag /cmd me@x.com http://u@x.com/p"
            << "4:0:4 3:5:4 5:10:4 2:15:8 0:24:16";
        // Ranges 0-3, 3-15 and 15-18 meet without a gap, so an entity has to be closed at the very
        // position where the next one opens.
        QTest::newRow("styles touch a link")
            << "ab http://x.com cd"
            << QList<EntityInText>{EntityInText(EntityInTextItalic, 0, 3),
                                   EntityInText(EntityInTextUrl, 3, 12),
                                   EntityInText(EntityInTextBold, 15, 3)}
            << "ab http://x.com cd"
            << "ab http://x.com cd"
            << "ab http://x.com cd"
            << "7:0:3 0:3:12 6:15:3";
    }
    void extraction() {
        QFETCH(QString, source);
        QFETCH(QList<EntityInText>, entities);
        QFETCH(QString, none);
        QFETCH(QString, shortened);
        QFETCH(QString, all);
        QFETCH(QString, original);
        Text text;
        text.setMarkedText(font(), source, entities, kAll);
        VERIFY_TEXT(text);
        // 0xFFFF lies beyond the end of these texts and selects up to the end.
        QCOMPARE(text.original(0, 0xFFFF, Text::ExpandLinksNone), none);
        QCOMPARE(text.original(0, 0xFFFF, Text::ExpandLinksShortened), shortened);
        QCOMPARE(text.original(0, 0xFFFF, Text::ExpandLinksAll), all);
        QCOMPARE(describe(text.originalEntities()), original);
    }

    void selectionsAndSkips() {
        Text text;
        text.setMarkedText(
            font(), QStringLiteral("go here now"),
            {EntityInText(EntityInTextCustomUrl, 3, 4, QStringLiteral("http://x.com"))}, kAll);
        // A selection that cuts the link writes the selected part of its shown text.
        QCOMPARE(text.original(4, 9, Text::ExpandLinksAll), QStringLiteral("ere n"));
        // An empty selection and a reversed one both give an empty string.
        QCOMPARE(text.original(5, 5, Text::ExpandLinksAll), QString());
        QCOMPARE(text.original(6, 2, Text::ExpandLinksAll), QString());
        // A skip block adds to the layout but must add no character to the extracted text and
        // shift no entity.
        text.setSkipBlock(20, 10);
        QCOMPARE(text.original(0, 0xFFFF, Text::ExpandLinksAll),
                 QStringLiteral("go here ( http://x.com ) now"));
        QCOMPARE(describe(text.originalEntities()), QStringLiteral("1:3:4:http://x.com"));
        Text empty;
        QCOMPARE(empty.original(), QString());
        QVERIFY(empty.originalEntities().isEmpty());
    }

    void clean_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<EntityInText>>("entities");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("moved");
        QTest::newRow("crlf") << "a\r\nb"
                              << QList<EntityInText>{EntityInText(EntityInTextBold, 2, 2)} << "a\nb"
                              << "6:1:2";
        // 0x10 and 0x07 each become a space while 0x03 is kept. The literal is broken before "b"
        // because b is a hex digit and would otherwise be read as part of the \x03 escape.
        QTest::newRow("controls") << "a\x10\x07\x03"
                                     "b"
                                  << QList<EntityInText>()
                                  << "a  \x03"
                                     "b"
                                  << "";
        // One tab becomes two spaces, so the bold range that contains it grows from 3 to 4 and the
        // italic one after it moves from 4 to 5.
        QTest::newRow("tab moves ranges")
            << "a\tb c"
            << QList<EntityInText>{EntityInText(EntityInTextBold, 0, 3),
                                   EntityInText(EntityInTextItalic, 4, 1)}
            << "a  b c"
            << "6:0:4 7:5:1";
        // Bold covers units 1 to 3. Removing the carriage return at 2 must shorten it to 1, or it
        // would reach past the end of "ab".
        QTest::newRow("range ending on a removed cr")
            << "ab\r" << QList<EntityInText>{EntityInText(EntityInTextBold, 1, 2)} << "ab"
            << "6:1:1";
    }
    void clean() {
        QFETCH(QString, text);
        QFETCH(QList<EntityInText>, entities);
        QFETCH(QString, result);
        QFETCH(QString, moved);
        // Both arguments are changed in place.
        cleanTextWithEntities(text, entities);
        QCOMPARE(text, result);
        QCOMPARE(describe(entities), moved);
    }

    void prepare() {
        QList<EntityInText> entities;
        QCOMPARE(prepareTextWithEntities(QStringLiteral("  \t \r\n "), entities, kAll.flags),
                 QString());
        QVERIFY(entities.isEmpty());
        // The list is still empty here, so the link is found by parsing. Its offset refers to the
        // finished text: "see" plus the two spaces made from the tab put it at 5.
        const QString prepared = prepareTextWithEntities(QStringLiteral("  see\thttp://x.com \r\n"),
                                                         entities, kAll.flags);
        QCOMPARE(prepared, QStringLiteral("see  http://x.com"));
        QCOMPARE(describe(entities), QStringLiteral("0:5:12"));
    }

    void emoticons_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<EntityInText>>("entities");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("moved");
        // Each of these emoji takes two UTF-16 units. Replacing ":)" therefore moves nothing after
        // it, while replacing "8-)" moves what follows back by one.
        const QString smile = fromUcs4({0x1F600}), cool = fromUcs4({0x1F60E});
        QTest::newRow("between spaces")
            << "a :) b" << QList<EntityInText>{EntityInText(EntityInTextBold, 5, 1)}
            << "a " + smile + " b"
            << "6:5:1";
        QTest::newRow("glued to a letter") << "a8-) x" << QList<EntityInText>() << "a8-) x"
                                           << "";
        QTest::newRow("followed by a letter") << "x :Dy" << QList<EntityInText>() << "x :Dy"
                                              << "";
        QTest::newRow("in a link")
            << "http://x.com/:)" << QList<EntityInText>{EntityInText(EntityInTextUrl, 0, 15)}
            << "http://x.com/:)"
            << "0:0:15";
        // The link's range starts at 2, on the emoticon's closing bracket. The two overlap, so
        // neither text nor range may change.
        QTest::newRow("touching a link")
            << "8-)http://x.com" << QList<EntityInText>{EntityInText(EntityInTextUrl, 2, 13)}
            << "8-)http://x.com"
            << "0:2:13";
        // Bold covers 4 to 7 before and 3 to 6 after: the start moves back by one and the length
        // stays 3.
        QTest::newRow("entity at the end keeps its end")
            << "8-) abc" << QList<EntityInText>{EntityInText(EntityInTextBold, 4, 3)}
            << cool + " abc"
            << "6:3:3";
    }
    void emoticons() {
        QFETCH(QString, text);
        QFETCH(QList<EntityInText>, entities);
        QFETCH(QString, result);
        QFETCH(QString, moved);
        // Has to stay alive while replaceEmojis() runs, hence a named local and not a temporary.
        textfixture::ScopedTinyEmoji emoji;
        QCOMPARE(replaceEmojis(text, entities), result);
        QCOMPARE(describe(entities), moved);
    }

    void skinTone() {
        textfixture::ScopedTinyEmoji emoji;
        // The surrogate pair of U+1F44D packed into 32 bits, high half first. The map's value
        // holds this pair in its upper 32 bits and the skin tone's pair in the lower. The widening
        // to uint64 must come before the shift, since shifting a 32-bit value by 32 is undefined.
        const uint32 code = 0xD83DDC4D;
        cRefEmojiVariants().insert(code, (uint64(code) << 32) | 0xD83CDFFB);
        QList<EntityInText> entities;
        QCOMPARE(replaceEmojis(QStringLiteral("ok :D"), entities),
                 QStringLiteral("ok ") + fromUcs4({0x1F44D, 0x1F3FB}));
        // The variants map is shared state, so the entry is taken out again. The same input then
        // gives the emoji without a tone.
        cRefEmojiVariants().remove(code);
        QCOMPARE(replaceEmojis(QStringLiteral("ok :D"), entities),
                 QStringLiteral("ok ") + fromUcs4({0x1F44D}));
    }

    void trim() {
        QString text = QStringLiteral("  word  ");
        QList<EntityInText> entities = {EntityInText(EntityInTextBold, 2, 4),
                                        EntityInText(EntityInTextItalic, 6, 2)};
        // Two leading spaces go, so bold moves from 2 to 0. Italic covered only the trailing
        // spaces and stays in the list with length 0 at the new end, 4.
        trimTextWithEntities(text, entities);
        QCOMPARE(text, QStringLiteral("word"));
        QCOMPARE(describe(entities), QStringLiteral("6:0:4 7:4:0"));
        text = QStringLiteral("   ");
        // The list still holds the two ranges from above; a text of nothing but spaces must empty
        // it too.
        trimTextWithEntities(text, entities);
        QVERIFY(text.isEmpty() && entities.isEmpty());
    }

    void split_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<EntityInText>>("entities");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("sending");
        QTest::addColumn<QString>("sendingEntities");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("leftEntities");

        // Three emoji of two units and two joiners of one: 8 units that must stay together.
        const QString family = fromUcs4({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467});
        QTest::newRow("exactly the limit")
            << "abcdefghij" << QList<EntityInText>() << 10 << "abcdefghij"
            << ""
            << ""
            << "";
        QTest::newRow("one over") << "abcdefghijk" << QList<EntityInText>() << 10 << "abcdefghij"
                                  << ""
                                  << "k"
                                  << "";
        // The newline at 6 is preferred to the sentence end at 10, though that would fill the
        // part. The newline itself stays with the remainder.
        QTest::newRow("paragraph before a later sentence end")
            << "aaaaaa\nbb. cc dd" << QList<EntityInText>() << 10 << "aaaaaa"
            << ""
            << "\nbb. cc dd"
            << "";
        // Spaces stand at 8 and 11 within the limit of 12. The earlier one wins because it follows
        // a full stop.
        QTest::newRow("space after a sentence end wins")
            << "aaaaaaa. bb cc dd" << QList<EntityInText>() << 12 << "aaaaaaa."
            << ""
            << " bb cc dd"
            << "";
        // A preformatted range may be cut: 2-16 becomes 2-10 in the part and 0-6 in the remainder,
        // whose offsets count from its own start.
        QTest::newRow("pre split in two")
            << "abcdefghijklmnop" << QList<EntityInText>{EntityInText(EntityInTextPre, 2, 14)} << 10
            << "abcdefghij"
            << "9:2:8"
            << "klmnop"
            << "9:0:6";
        // The cut at 10 falls inside the link at 3-16. Neither half is a usable address, so both
        // lose the entity, while bold moves from 17 to 7.
        QTest::newRow("link dropped from both")
            << "ab cdefghijklmno x"
            << QList<EntityInText>{EntityInText(EntityInTextUrl, 3, 13),
                                   EntityInText(EntityInTextBold, 17, 1)}
            << 10 << "ab cdefghi"
            << ""
            << "jklmno x"
            << "6:7:1";
        // A cut at 10 would fall two units into the sequence, so the part ends before it, at 8.
        QTest::newRow("emoji sequence never cut")
            << "abcdefgh" + family << QList<EntityInText>() << 10 << "abcdefgh"
            << "" << family << "";
        // The sequence needs 8 units and the limit is 2. It is sent whole, over the limit, because
        // an empty part would leave a sending loop without progress.
        QTest::newRow("one sequence wider than the window")
            << family + "ab" << QList<EntityInText>() << 2 << family << ""
            << "ab"
            << "";
    }
    void split() {
        QFETCH(QString, text);
        QFETCH(QList<EntityInText>, entities);
        QFETCH(int, limit);
        QFETCH(QString, sending);
        QFETCH(QString, sendingEntities);
        QFETCH(QString, left);
        QFETCH(QString, leftEntities);
        textfixture::ScopedTinyEmoji emoji;
        QString sendingText;
        QList<EntityInText> sendingList;
        // The text and entities passed in are left holding the remainder.
        QVERIFY(textSplit(sendingText, sendingList, text, entities, limit));
        QCOMPARE(sendingText, sending);
        QCOMPARE(describe(sendingList), sendingEntities);
        QCOMPARE(text, left);
        QCOMPARE(describe(entities), leftEntities);
    }

    void splitLoopEnds() {
        textfixture::ScopedTinyEmoji emoji;
        QString sending = QStringLiteral("s"), left;
        QList<EntityInText> sendingList, leftList;
        QVERIFY(!textSplit(sending, sendingList, left, leftList, 10));
        left = QStringLiteral("abc");
        // A limit of 0 returns false and, as the checks below show, leaves both strings untouched.
        QVERIFY(!textSplit(sending, sendingList, left, leftList, 0));
        QCOMPARE(sending, QStringLiteral("s"));
        QCOMPARE(left, QStringLiteral("abc"));

        // The sender loops until false: every part takes something, and the parts add up.
        const QString family = fromUcs4({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467});
        // 13 units repeated 50 times, 650 in all. With a limit of 3, each 8-unit sequence has to
        // go out as an oversized part.
        left = QString(family + QStringLiteral("a b. ")).repeated(50);
        const QString whole = left;
        QString joined;
        int parts = 0;
        while (textSplit(sending, sendingList, left, leftList, 3)) {
            QVERIFY(!sending.isEmpty());
            joined += sending;
            // Parts are not empty, so 650 units can give at most 650 of them. The bound turns an
            // endless loop into a failure.
            QVERIFY(++parts < 1000);
        }
        // Spaces at the cuts must survive as well, in one part or the next.
        QCOMPARE(joined, whole);
    }

    void replaceString() {
        QString text = QStringLiteral("a -- b --c --");
        QList<EntityInText> entities = {EntityInText(EntityInTextBold, 7, 3),
                                        EntityInText(EntityInTextItalic, 11, 2)};
        // With the last argument true, only the first "--" is replaced, having a space on both
        // sides. The second touches a letter and the third ends the text. One unit is lost, so the
        // ranges at 7 and 11 move to 6 and 10.
        replaceStringWithEntities(QLatin1String("--"), QChar(0x2014), text, entities, true);
        QCOMPARE(text, QStringLiteral("a \u2014 b --c --"));
        QCOMPARE(describe(entities), QStringLiteral("6:6:3 7:10:2"));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TextSendingTest)
#include "tst_textsending.moc"
