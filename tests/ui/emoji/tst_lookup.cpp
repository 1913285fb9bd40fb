// Emoji found in text: keycaps, flags, joined sequences and skin tones at the edges of what
// the text holds; the emoticons; the copy with every emoji replaced. Each lookup is also run
// with its end one unit early, on a copy that ends there, so that a read past the end shows as
// another answer (and, under the address sanitizer, as an overflow).

#include "support/Ucs4Text.h"
#include "ui/emoji/emojiconfig.h"
#include "ui/emoji/emojitable.h"

#include <QProcess>
#include <QtTest>

#include <memory>

using TestSupport::fromUcs4;

namespace {

// The text's units in a heap block of exactly that size.
std::unique_ptr<QChar[]> exactCopy(const QString &text, int size) {
    // No terminating null is added, unlike in a QString, so the unit after the last one lies
    // outside the block. The size is raised to at least one unit; the callers here pass 1 or more.
    std::unique_ptr<QChar[]> copy(new QChar[size_t(qMax(size, 1))]);
    std::copy(text.constData(), text.constData() + size, copy.get());
    return copy;
}

// The defaults mean that nothing was found. The table of fromText expects length 0 together with
// key 0, so a failed lookup must leave the length at 0.
struct Found {
    EmojiPtr emoji = nullptr;
    int length = 0;
};

Found lookup(const QChar *from, const QChar *end) {
    Found found;
    found.emoji = emojiFromText(from, end, found.length);
    return found;
}

// Every lookup of a text ending one unit early reads as on a copy that stops there.
void checkEndOneEarly(const QString &text) {
    // Cutting a text of one unit would leave an empty range, so such texts are not checked.
    if (text.size() < 2) {
        return;
    }
    // The cut may split a surrogate pair. For '1', U+FE0F, U+20E3 the size becomes 2: the original
    // still has U+20E3 just behind the end, the copy has nothing there, and both must give the
    // same answer.
    const int size = text.size() - 1;
    const auto copy = exactCopy(text, size);
    const Found early = lookup(text.constData(), text.constData() + size);
    const Found alone = lookup(copy.get(), copy.get() + size);
    // A failed check returns from this helper only; the test is marked as failed, but the caller
    // goes on with its next statement.
    QVERIFY2(early.emoji == alone.emoji && early.length == alone.length, qPrintable(text));
    QVERIFY(emojiGet(text.constData(), text.constData() + size) ==
            emojiGet(copy.get(), copy.get() + size));
    // Both ends start as null and both codes as 0, so a lookup that finds no emoticon leaves codes
    // that compare equal.
    const QChar *earlyEnd = nullptr, *aloneEnd = nullptr;
    uint32 earlyCode = 0, aloneCode = 0;
    emojiFind(text.constData(), text.constData() + size, earlyEnd, earlyCode);
    emojiFind(copy.get(), copy.get() + size, aloneEnd, aloneCode);
    QCOMPARE(earlyCode, aloneCode);
    if (earlyCode) {
        // The two ends point into different buffers, so their distances from the start are
        // compared, and only when an emoticon was found.
        QCOMPARE(earlyEnd - text.constData(), aloneEnd - copy.get());
    }
}

} // namespace

// The data-driven tests give the expected key and length for chosen texts, while
// everyRowEndOneEarly goes through the whole table and checks only that the cut text and its copy
// agree.
class EmojiLookupTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots, so the emoji code is set up before the first lookup.
    void initTestCase() { emojiInit(); }

    // The emoji found at the start of a text (as its key, 0 for none) and the units it covers.
    void fromText_data() {
        QTest::addColumn<QString>("text");
        // Keys are built from UTF-16 units, 16 bits each: '1' and U+20E3 give 0x3120E3, and a flag
        // fills all 64 bits with its two surrogate pairs. The joined sequences here have keys of
        // the form 0xFFFF0000 plus a small number.
        QTest::addColumn<quint64>("key");
        QTest::addColumn<int>("length");
        // These are 11 UTF-16 units, as the three code points above U+FFFF take two each. The rows
        // below cut the text by units, not by code points.
        const uint kiss[] = {0x1F469, 0x200D, 0x2764, 0xFE0F, 0x200D, 0x1F48B, 0x200D, 0x1F469};
        QString kissText;
        for (const uint code : kiss) {
            kissText += fromUcs4({code});
        }
        QTest::newRow("digit") << QStringLiteral("1") << quint64(0) << 0;
        QTest::newRow("digit, selector") << fromUcs4({'1', 0xFE0F}) << quint64(0) << 0;
        QTest::newRow("keycap") << fromUcs4({'1', 0x20E3}) << quint64(0x3120E3) << 2;
        // The selector counts in the length but not in the key, so this row has the key of the one
        // above and is one unit longer.
        QTest::newRow("keycap with selector")
            << fromUcs4({'1', 0xFE0F, 0x20E3}) << quint64(0x3120E3) << 3;
        QTest::newRow("keycap * with selector, text after")
            << fromUcs4({'*', 0xFE0F, 0x20E3, 'a'}) << quint64(0x2A20E3) << 3;
        QTest::newRow("flag") << fromUcs4({0x1F1E8, 0x1F1F3, 'x'}) << quint64(0xD83CDDE8D83CDDF3ULL)
                              << 4;
        // The second letter has only its high surrogate here, so the pair is incomplete and the
        // first letter alone is no emoji.
        QTest::newRow("flag cut after three units")
            << fromUcs4({0x1F1E8}) + QChar(0xD83C) << quint64(0) << 0;
        QTest::newRow("letters that make no flag")
            << fromUcs4({0x1F1E6, 0x1F1E6}) << quint64(0) << 0;
        QTest::newRow("regional letter before a smiley")
            << fromUcs4({0x1F1E8, 0x1F600}) << quint64(0) << 0;
        // A joined text that fits no sequence falls back to its first emoji: only the man is
        // taken, 2 units, and the rest is left to the next lookup.
        QTest::newRow("man, woman, boy is no sequence")
            << fromUcs4({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F466}) << quint64(0xD83DDC68U) << 2;
        QTest::newRow("family of four")
            << fromUcs4({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467, 0x200D, 0x1F466})
            << quint64(0xFFFF0001U) << 11;
        // The first three members are a sequence of their own, 2+1+2+1+2 = 8 units; the joiner and
        // the man after it are not counted.
        QTest::newRow("three members taken before a fourth that fits none")
            << fromUcs4({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467, 0x200D, 0x1F468})
            << quint64(0xFFFF0000U) << 8;
        QTest::newRow("kiss") << kissText << quint64(0xFFFF0010U) << 11;
        // Ten units end inside the last surrogate pair, so the sequence is incomplete and only the
        // first woman is found.
        QTest::newRow("kiss with ten units left") << kissText.left(10) << quint64(0xD83DDC69U) << 2;
        // The first six units run up to and including the second joiner; a woman put there in
        // place of the kiss mark makes a shorter sequence of 8 units.
        QTest::newRow("couple with heart")
            << kissText.left(6) + fromUcs4({0x1F469}) << quint64(0xFFFF000EU) << 8;
        QTest::newRow("eye in speech bubble")
            << fromUcs4({0x1F441, 0x200D, 0x1F5E8, 0x1F600}) << quint64(0xFFFF0012U) << 5;
        QTest::newRow("index up, light skin")
            << fromUcs4({0x261D, 0x1F3FB}) << quint64(0x261DD83CDFFBULL) << 3;
        // A selector may stand before the skin tone, after it or in both places: the key stays the
        // same and the length grows from 3 to 4 or 5.
        QTest::newRow("index up, selector, light skin")
            << fromUcs4({0x261D, 0xFE0F, 0x1F3FB}) << quint64(0x261DD83CDFFBULL) << 4;
        QTest::newRow("index up, light skin, selector")
            << fromUcs4({0x261D, 0x1F3FB, 0xFE0F}) << quint64(0x261DD83CDFFBULL) << 4;
        QTest::newRow("index up, both selectors")
            << fromUcs4({0x261D, 0xFE0F, 0x1F3FB, 0xFE0F}) << quint64(0x261DD83CDFFBULL) << 5;
        QTest::newRow("thumbs up, dark skin")
            << fromUcs4({0x1F44D, 0x1F3FF}) << quint64(0xD83DDC4DD83CDFFFULL) << 4;
        QTest::newRow("thumbs up before a smiley")
            << fromUcs4({0x1F44D, 0x1F600}) << quint64(0xD83DDC4DU) << 2;
        QTest::newRow("skin tone alone") << fromUcs4({0x1F3FB}) << quint64(0) << 0;
        QTest::newRow("copyright with selector") << fromUcs4({0xA9, 0xFE0F}) << quint64(0xA9) << 2;
        QTest::newRow("smiley") << fromUcs4({0x1F600, 'a'}) << quint64(0xD83DDE00U) << 2;
        QTest::newRow("letter") << QStringLiteral("a") << quint64(0) << 0;
        QTest::newRow("han") << QStringLiteral("\u4E2D") << quint64(0) << 0;
        QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) << quint64(0) << 0;
        QTest::newRow("high surrogate before a letter")
            << QString(QChar(0xD83D)) + QLatin1Char('a') << quint64(0) << 0;
    }
    void fromText() {
        QFETCH(QString, text);
        QFETCH(quint64, key);
        QFETCH(int, length);
        const Found found = lookup(text.constData(), text.constData() + text.size());
        // Rows that find nothing expect key 0, so this also relies on emojiKey giving 0 for a null
        // emoji.
        QCOMPARE(emojiKey(found.emoji), key);
        QCOMPARE(found.length, length);
        checkEndOneEarly(text);
    }

    // A keycap read with its selector is written without it.
    void keycapString() {
        const QString text = fromUcs4({'1', 0xFE0F, 0x20E3});
        const Found found = lookup(text.constData(), text.constData() + text.size());
        QCOMPARE(emojiString(found.emoji), fromUcs4({'1', 0x20E3}));
    }

    // Every row's own text, with a selector and a letter after it, read with its end one
    // unit early.
    void everyRowEndOneEarly() {
        for (int i = 0; i < EmojiTable::kRowCount; ++i) {
            const QString text = emojiString(EmojiTable::kRows + i);
            // The three texts put the early end at three places: inside the row's own text, just
            // before the selector and just after it. For a keycap '1', U+20E3 the lookup sees '1',
            // then the whole keycap, then the keycap with its selector.
            checkEndOneEarly(text);
            checkEndOneEarly(text + QChar(0xFE0F));
            checkEndOneEarly(text + QChar(0xFE0F) + QLatin1Char('a'));
        }
    }

    void emoticons_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("end"); // where the text ends for the lookup
        QTest::addColumn<uint>("code");
        QTest::addColumn<int>("length");
        const QVector<QPair<const char *, uint>> all = {
            {"3(", 0x1F614},     {"3-)", 0x1F60C},   {"8-)", 0x1F60D},    {"8o", 0x1F632},
            {"8|", 0x1F633},     {":'(", 0x1F622},   {":((", 0x1F629},    {":-(", 0x1F61E},
            {":-)", 0x1F60A},    {":-*", 0x1F61A},   {":-D", 0x1F603},    {":-p", 0x1F60B},
            {":X", 0x1F637},     {":]", 0x1F60F},    {":_(", 0x1F62D},    {":dislike:", 0x1F44E},
            {":grin:", 0x1F601}, {":joy:", 0x1F602}, {":kiss:", 0x1F48B}, {":like:", 0x1F44D},
            {":o", 0x1F628},     {":ok:", 0x1F44C},  {":up:", 0x261D},    {":v:", 0x270C},
            {":|", 0x1F610},     {";-)", 0x1F609},   {";-P", 0x1F61C},    {";o", 0x1F630},
            {"<3", 0x2764},      {">(", 0x1F620},    {">((", 0x1F621},    {"B-)", 0x1F60E},
            {"O:)", 0x1F607},    {"xD", 0x1F606},    {"}:)", 0x1F608},
        };
        // Notices an emoticon dropped from the list or added to it, which the loop below would not
        // show.
        QCOMPARE(all.size(), 35);
        for (const auto &emoticon : all) {
            const QString text = QString::fromLatin1(emoticon.first);
            // The end includes the added space and letter, so the length shows that they are not
            // taken: ":-)" is looked up in 5 units and covers 3.
            QTest::newRow(emoticon.first)
                << text + QStringLiteral(" x") << text.size() + 2 << emoticon.second << text.size();
        }
        // Without its closing colon ":ok:" does not match, and the shorter ":o" at the same place
        // is found instead, 2 units long.
        QTest::newRow(":ok ending after the k") << QStringLiteral(":ok") << 3 << 0x1F628u << 2;
        QTest::newRow(":ok: ending after the k") << QStringLiteral(":ok:") << 3 << 0x1F628u << 2;
        QTest::newRow(":ok followed by a space") << QStringLiteral(":ok ") << 4 << 0x1F628u << 2;
        // The longest emoticon wins; the next row ends the same text after two units, and the
        // shorter one is found.
        QTest::newRow(">(( over >(") << QStringLiteral(">((") << 3 << 0x1F621u << 3;
        QTest::newRow(">( ending early") << QStringLiteral(">((") << 2 << 0x1F620u << 2;
        // Case matters: ":-p" and ";-P" are in the list above, ":-P" is not.
        QTest::newRow("capital P is none") << QStringLiteral(":-P") << 3 << 0u << 0;
        QTest::newRow("cut short") << QStringLiteral(":like:") << 5 << 0u << 0;
        QTest::newRow("letter") << QStringLiteral("abc") << 3 << 0u << 0;
    }
    void emoticons() {
        QFETCH(QString, text);
        QFETCH(int, end);
        QFETCH(uint, code);
        QFETCH(int, length);
        // Found in the text as given, and in a copy that ends where the lookup must stop.
        const auto copy = exactCopy(text, end);
        // The cast gives both pointers the same type, which the braced list needs. The first still
        // has the rest of the text behind its end, the second has nothing there.
        for (const QChar *from : {text.constData(), static_cast<const QChar *>(copy.get())}) {
            const QChar *emoticonEnd = nullptr;
            uint32 found = 0;
            emojiFind(from, from + end, emoticonEnd, found);
            if (!code) {
                QCOMPARE(found, 0u);
                // When nothing is found, the end pointer must be left null as well.
                QVERIFY(!emoticonEnd);
                continue;
            }
            // emojiGet is given a code point up to U+FFFF as it is and a higher one as its
            // surrogate pair in 32 bits: U+2764 stays 0x2764, U+1F60A becomes 0xD83DDE0A.
            EmojiPtr expected = emojiGet(QString::fromUcs4(&code, 1).size() == 2
                                             ? (uint32(QChar::highSurrogate(code)) << 16) |
                                                   QChar::lowSurrogate(code)
                                             : code);
            // Without this check two null results would compare as equal below.
            QVERIFY(expected);
            QVERIFY(emojiGet(found) == expected);
            QCOMPARE(int(emoticonEnd - from), length);
        }
    }

    void replaceText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("keycap with selector is one")
            << fromUcs4({'a', '1', 0xFE0F, 0x20E3, 'b'}) << QStringLiteral("a[emoji]b");
        // The letter between the two halves keeps them from forming a pair; each is copied through
        // unchanged.
        QTest::newRow("unpaired surrogates stay")
            << QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("z") + QChar(0xDE00)
            << QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("z") + QChar(0xDE00);
        // Digits, # and * can begin a keycap, but without U+20E3 they stay text.
        QTest::newRow("no emoji") << QStringLiteral("plain text, 1 2 3 #*")
                                  << QStringLiteral("plain text, 1 2 3 #*");
        QTest::newRow("empty") << QString() << QString();
        // The ten code points hold three emoji: the smiley, the thumb with its skin tone and
        // selector, and the flag of two letters.
        QTest::newRow("mixed") << fromUcs4({'h', 'i', ' ', 0x1F600, 0x1F44D, 0x1F3FD, 0xFE0F,
                                            0x1F1E8, 0x1F1F3, '!'})
                               << QStringLiteral("hi [emoji][emoji][emoji]!");
        // This family is no sequence, so each member is replaced alone and the joiners between
        // them stay in the text.
        QTest::newRow("sequence and what follows")
            << fromUcs4({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F466, 0xA9})
            << QStringLiteral("[emoji]\u200D[emoji]\u200D[emoji][emoji]");
        QTest::newRow("emoticons stay") << QStringLiteral(":-) <3") << QStringLiteral(":-) <3");
    }
    void replaceText() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(emojiReplaceText(text, QStringLiteral("[emoji]")), expected);
    }

    // The program that prints what it finds in the texts of its command line.
    void printProgram() {
        // The emoji start at units 1, 4 and 7: the smiley takes two units, the space one and the
        // keycap three.
        const QString text = fromUcs4({'a', 0x1F600, ' ', '1', 0xFE0F, 0x20E3, 0x1F44D, 0x1F3FD});
        QProcess process;
        process.start(QStringLiteral(TESSALY_EMOJI_PRINT), {text});
        QVERIFY2(process.waitForFinished(30000), qPrintable(process.errorString()));
        QCOMPARE(process.exitCode(), 0);
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        const EmojiPtr smiley = emojiGet(0xD83DDE00U);
        // Four of the five lines are listed. The one for the thumb is checked by its start and end
        // alone, so the last entry here stands for the fifth line of the output.
        const QStringList expected = {
            QStringLiteral("text: ") + text,
            QStringLiteral("  at 1: row %1, cell %2,%3, length 2, key d83dde00, "
                           "emoji://e.d83dde00")
                .arg(smiley - EmojiTable::kRows)
                .arg(smiley->column)
                .arg(smiley->row),
            QStringLiteral("  at 4: row 166, cell %1,%2, length 3, key 3120e3, emoji://e.3120e3")
                .arg(EmojiTable::kRows[166].column)
                .arg(EmojiTable::kRows[166].row),
            QStringLiteral("replaced: a[emoji] [emoji][emoji]"),
        };
        // Skipping empty parts drops the piece after the final newline.
        const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Returns on a mismatch, so the lines can be indexed up to 4 below.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.mid(0, 3), expected.mid(0, 3));
        // The row and the cell are left open; the position, length, key and image name are fixed.
        QVERIFY2(lines[3].startsWith(QLatin1String("  at 7: row ")) &&
                     lines[3].endsWith(QLatin1String("length 4, key d83ddc4dd83cdffd, "
                                                     "emoji://e.d83ddc4dd83cdffd")),
                 qPrintable(lines[3]));
        QCOMPARE(lines[4], expected[3]);
    }
};

QTEST_GUILESS_MAIN(EmojiLookupTest)
#include "tst_lookup.moc"
