// The emoji table as a whole: its shape, every row's round trips through keys, image names and
// text, the stored keys of fixed emoji, the categories, the sheet choice and the recent list,
// and every row against Debian's Unicode emoji data.

#include "core/emojilookup.h"
#include "core/settings.h"
#include "support/TestSupport.h"
#include "support/Ucs4Text.h"
#include "ui/emoji/emojiconfig.h"
#include "ui/emoji/emojitable.h"

#include <QFile>
#include <QSet>
#include <QtTest>

using TestSupport::fromUcs4;

namespace {

// The code points of a text without its U+FE0F, as the emoji data files list them.
QVector<uint> withoutSelector(const QString &text) {
    // Both sides of the comparison in rowsAreUnicodeEmoji drop the selector: 0x2764, 0xFE0F
    // becomes 0x2764 alone and is then looked up as a single code point.
    QVector<uint> result;
    for (const uint code : text.toUcs4()) {
        if (code != 0xFE0F) {
            result.push_back(code);
        }
    }
    return result;
}

// The variants of one base lie in five neighbouring rows, in the order of kModifiers.
const int kVariantsOf = 5;
// U+1F3FB to U+1F3FF as the table packs them: the high surrogate in the upper 16 bits, the low one
// in the lower. U+1F3FB is the pair D83C DFFB, hence 0xD83CDFFB.
const uint32 kModifiers[kVariantsOf] = {0xD83CDFFBU, 0xD83CDFFCU, 0xD83CDFFDU, 0xD83CDFFEU,
                                        0xD83CDFFFU};
// Lengths in UTF-16 units, by sequence number. Entry 0, man, woman and girl with two U+200D
// between them, takes 2 + 1 + 2 + 1 + 2 = 8; entry 18, the eye in a speech bubble, takes 2 + 1 + 2
// = 5.
const int kSequenceLengths[19] = {8, 11, 11, 11, 8, 8, 11, 11, 11, 8,
                                  8, 11, 11, 11, 8, 8, 11, 11, 5};

// The color field has three forms: 0 for a row without skin tones, 0xFFFF in the upper half for a
// base whose lower half is the row of its first variant, and the modifier itself for a variant.
// The base 0x261D holds 0xFFFF040D, as its variants start at row 1037.
bool isVariant(const EmojiData &row) {
    return row.color && (row.color & 0xFFFF0000U) != 0xFFFF0000U;
}

} // namespace

// The slots share the program's global emoji state, and Qt Test runs them in declaration order
// after initTestCase. A failed check returns from its slot at once, so a setting that must be
// restored even then has to be restored before the checks.
class EmojiTableTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // These three checks must come before emojiInit(): until then no sheet is chosen and
        // lookups find nothing, neither by a single code nor by the two letters of a flag.
        QCOMPARE(EIndex, -1);
        QVERIFY(!emojiGet(0xA9U));
        QVERIFY(!emojiGet(0xD83CDDE8U, 0xD83CDDF3U));
        emojiInit();
    }

    // The kinds in their row ranges, the anchor rows, the cells, the variants, the selector
    // count and the categories, in one pass over the rows.
    void shape() {
        // The row limits written as numbers below belong to this count; a row added or removed
        // shifts them.
        QCOMPARE(EmojiTable::kRowCount, 1604);
        const EmojiData *rows = EmojiTable::kRows;
        const QString keycaps = QStringLiteral("#*0123456789");
        QSet<int> cells;
        int postfixed = 0, bases = 0, variants = 0;
        // For each row, the base that claimed it as a variant, or -1 while none has.
        QVector<int> variantOf(EmojiTable::kRowCount, -1);
        for (int i = 0; i < EmojiTable::kRowCount; ++i) {
            const EmojiData &row = rows[i];
            const QByteArray where = "row " + QByteArray::number(i);
            // The sheet is a grid of 40 columns and 41 rows, 1640 cells for 1604 emoji.
            QVERIFY2(row.column < 40 && row.row < 41, where.constData());
            // Numbers the cells line by line, so two rows on one cell give the same number. Column
            // 4 in row 32 is 32 * 40 + 4 = 1284.
            const int cell = row.row * 40 + row.column;
            QVERIFY2(!cells.contains(cell), QByteArray(where + " shares its cell").constData());
            cells.insert(cell);
            QVERIFY2(row.postfix == 0 || row.postfix == 0xFE0F, where.constData());
            postfixed += row.postfix ? 1 : 0;
            // True when the upper half is a high surrogate, D800 to DBFF, so the code is a whole
            // surrogate pair. Keycaps such as 0x2320E3 and the 0xFFFF sequence codes fall outside.
            const bool pair = row.code >= 0xD8000000U && row.code < 0xDC000000U;
            if (i < 163) {
                // A length of 1 holds even for rows with a postfix: the U+FE0F is not counted in
                // length.
                QVERIFY2(row.code < 0x10000 && row.length == 1 && !isVariant(row),
                         where.constData());
            } else if (i < 175) {
                // A keycap packs its character above U+20E3: '#' is 0x23, so row 163 has 0x2320E3,
                // and row 174 ends the run with '9'.
                QCOMPARE(row.code, (uint32(keycaps.at(i - 163).unicode()) << 16) | 0x20E3U);
                QVERIFY2(row.length == 2 && !row.color && !row.postfix, where.constData());
            } else if (i < 1018) {
                QVERIFY2(pair && row.length == 2 && !isVariant(row), where.constData());
            } else if (i < 1037) {
                // A joined sequence does not fit into 32 bits, so its code is only a number under
                // 0xFFFF: row 1018 is 0xFFFF0000 and row 1036 is 0xFFFF0012. emojiGetSequence
                // turns the number into text.
                QCOMPARE(row.code, 0xFFFF0000U | uint32(i - 1018));
                QCOMPARE(int(row.length), kSequenceLengths[i - 1018]);
                QVERIFY2(!row.color && !row.postfix, where.constData());
            } else if (i < 1067) {
                // Thirty rows, five variants for each of the six bases below 0x10000.
                QVERIFY2(isVariant(row) && row.code < 0x10000, where.constData());
            } else if (i < 1314) {
                QVERIFY2(pair && row.secondCode && row.length == 4 && !row.color,
                         where.constData());
                // Both halves of a flag must be regional letters, U+1F1E6 to U+1F1FF, whose low
                // surrogates run from DDE6 to DDFF.
                for (const uint32 letter : {row.code, row.secondCode}) {
                    QVERIFY2(letter >= 0xD83CDDE6U && letter <= 0xD83CDDFFU, where.constData());
                }
            } else {
                // The last 290 rows are the variants of the other 58 bases.
                QVERIFY2(isVariant(row) && pair, where.constData());
            }
            if (i < 1067 || i >= 1314) {
                // Only flags use secondCode; a variant keeps its modifier in color.
                QVERIFY2(!row.secondCode, where.constData());
            }
            if (row.color && !isVariant(row)) {
                ++bases;
                const int first = int(row.color & 0xFFFF);
                // Checked before the loop, which indexes rows and variantOf up to first + 4.
                QVERIFY2(first + kVariantsOf <= EmojiTable::kRowCount, where.constData());
                for (int k = 0; k < kVariantsOf; ++k) {
                    const EmojiData &variant = rows[first + k];
                    QCOMPARE(variant.color, kModifiers[k]);
                    // A variant repeats its base's code, so the code alone cannot tell the two
                    // apart.
                    QCOMPARE(variant.code, row.code);
                    QCOMPARE(variant.postfix, row.postfix);
                    // The modifier is a surrogate pair, two more units: a base of length 1 has
                    // variants of length 3.
                    QCOMPARE(int(variant.length), row.length + 2);
                    // Fails when two bases point at overlapping runs of variants.
                    QCOMPARE(variantOf[first + k], -1);
                    variantOf[first + k] = i;
                }
            }
            variants += isVariant(row) ? 1 : 0;
        }
        // 64 bases with five tones each make the 320 variants. A claimed row has a modifier as its
        // color, so 320 claimed rows leave no variant without a base.
        QCOMPARE(bases, 64);
        QCOMPARE(variants, 320);
        QCOMPARE(variantOf.count(-1), EmojiTable::kRowCount - 320); // each variant has a base
        QCOMPARE(postfixed, 101);
        // The bases whose variants fill rows 1037 to 1066, in table order; base k owns the five
        // rows from 1037 + 5 * k.
        const uint32 bmpBases[] = {0x261D, 0x26F9, 0x270A, 0x270B, 0x270C, 0x270D};
        for (int k = 0; k < 6; ++k) {
            QCOMPARE(rows[variantOf[1037 + 5 * k]].code, bmpBases[k]);
        }

        QCOMPARE(rows[0].code, 0xA9U);
        // Fixed cells tie the table to the sheet's layout: a shift of all cells together would
        // still pass the uniqueness check above.
        QCOMPARE(QPoint(rows[0].column, rows[0].row), QPoint(4, 32));
        QCOMPARE(rows[1].code, 0xAEU);
        QCOMPARE(QPoint(rows[1].column, rows[1].row), QPoint(5, 32));
        QCOMPARE(rows[163].code, 0x2320E3U);
        QCOMPARE(QPoint(rows[163].column, rows[163].row), QPoint(25, 31));

        // The counts add up to 1284, which is 1604 rows less the 320 variants.
        const int counts[7] = {204, 147, 67, 57, 115, 178, 516};
        QVector<int> listed(EmojiTable::kRowCount, 0);
        for (int tab = dbietPeople; tab <= dbietSymbols; ++tab) {
            QCOMPARE(emojiPackCount(DBIEmojiTab(tab)), counts[tab]);
            const EmojiPack pack = emojiPack(DBIEmojiTab(tab));
            QCOMPARE(pack.size(), counts[tab]);
            for (EmojiPtr emoji : pack) {
                // The subtraction gives a row number only because the packs point into the table
                // itself, not at copies.
                ++listed[int(emoji - rows)];
            }
        }
        for (int i = 0; i < EmojiTable::kRowCount; ++i) {
            // Each base or plain emoji is in exactly one category, once; variants are in none and
            // are reached through their base.
            QVERIFY2(listed[i] == (isVariant(rows[i]) ? 0 : 1), QByteArray::number(i).constData());
        }
        // One past the last category gives an empty pack.
        QCOMPARE(emojiPackCount(DBIEmojiTab(7)), 0);
    }

    // Every row comes back from its key, its image name and its text, alone and inside text.
    void roundTrips() {
        const QString replacement = QStringLiteral("[emoji]");
        for (int i = 0; i < EmojiTable::kRowCount; ++i) {
            EmojiPtr emoji = EmojiTable::kRows + i;
            const QByteArray where = "row " + QByteArray::number(i);
            const uint64 key = emojiKey(emoji);
            QVERIFY2(emojiFromKey(key) == emoji, where.constData());
            const QString url = emojiUrl(emoji);
            // The name is the prefix plus the key in lower-case hexadecimal without leading zeros.
            QCOMPARE(url, QStringLiteral("emoji://e.") + QString::number(key, 16));
            QVERIFY2(emojiFromUrl(url) == emoji, where.constData());
            const QString text = emojiString(emoji);
            // Starts at a value no match can have, so a length left unset is noticed.
            int length = -1;
            QVERIFY2(emojiFromText(text.constData(), text.constData() + text.size(), length) ==
                         emoji,
                     where.constData());
            QCOMPARE(length, text.size());
            // The letters on both sides show that the match takes the whole text, a final U+FE0F
            // included, and nothing beyond it.
            QCOMPARE(
                emojiReplaceText(QStringLiteral("a") + text + QStringLiteral("b"), replacement),
                QStringLiteral("a[emoji]b"));
            // The other kinds are left out: a variant's code finds its base, flags with the same
            // first letter share a code, and sequences are looked up by number in keysAndNames.
            if (!isVariant(*emoji) && emoji->code < 0xFFFF0000U && !emoji->secondCode) {
                QVERIFY2(emojiGet(emoji->code) == emoji, where.constData());
            }
        }
    }

    // Keys are stored in the settings: these must never change, whatever the table's rows.
    void storedKeys_data() {
        // A key is the code alone for single emoji, keycaps and sequences. Variants and flags put
        // the code in the upper 32 bits and the modifier or second letter in the lower.
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint64>("key");
        QTest::newRow("copyright") << fromUcs4({0xA9}) << quint64(0xA9);
        // The selector in the text leaves no trace in the key.
        QTest::newRow("heart") << fromUcs4({0x2764, 0xFE0F}) << quint64(0x2764);
        QTest::newRow("grinning face") << fromUcs4({0x1F600}) << quint64(0xD83DDE00);
        QTest::newRow("thumbs up") << fromUcs4({0x1F44D}) << quint64(0xD83DDC4D);
        QTest::newRow("thumbs up, light skin")
            << fromUcs4({0x1F44D, 0x1F3FB}) << quint64(0xD83DDC4DD83CDFFBULL);
        // A base below 0x10000 still moves up by 32 bits, giving 0x261D above D83CDFFF.
        QTest::newRow("index up, dark skin")
            << fromUcs4({0x261D, 0x1F3FF}) << quint64(0x261DD83CDFFFULL);
        QTest::newRow("keycap #") << fromUcs4({0x23, 0x20E3}) << quint64(0x2320E3);
        QTest::newRow("flag of China")
            << fromUcs4({0x1F1E8, 0x1F1F3}) << quint64(0xD83CDDE8D83CDDF3ULL);
        QTest::newRow("family man, woman, girl")
            << fromUcs4({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467}) << quint64(0xFFFF0000U);
        // The key holds the sequence's number, 0x12 = 18, so reordering the sequences would change
        // what stored keys mean.
        QTest::newRow("eye in speech bubble")
            << fromUcs4({0x1F441, 0x200D, 0x1F5E8}) << quint64(0xFFFF0012U);
    }
    void storedKeys() {
        QFETCH(QString, text);
        QFETCH(quint64, key);
        int length = 0;
        EmojiPtr emoji = emojiFromText(text.constData(), text.constData() + text.size(), length);
        // Returns on null, before emojiKey is given the pointer.
        QVERIFY(emoji);
        QCOMPARE(length, text.size());
        QCOMPARE(emojiKey(emoji), key);
        QVERIFY(emojiFromKey(key) == emoji);
    }

    void keysAndNames() {
        EmojiPtr thumbsUp = emojiGet(0xD83DDC4DU);
        QVERIFY(thumbsUp);
        EmojiPtr light = emojiGet(thumbsUp, 0xD83CDFFBU);
        QCOMPARE(emojiKey(light), quint64(0xD83DDC4DD83CDFFBULL));
        QCOMPARE(emojiUrl(light), QStringLiteral("emoji://e.d83ddc4dd83cdffb"));
        // The name is not padded to a fixed width: 0xA9 gives just "a9".
        QVERIFY(emojiUrl(emojiGet(0xA9U)).endsWith(QLatin1String(".a9")));
        for (int n = 0; n < 19; ++n) {
            EmojiPtr sequence = emojiGet(0xFFFF0000U | uint32(n));
            QVERIFY(sequence);
            QCOMPARE(emojiKey(sequence), quint64(0xFFFF0000U | uint32(n)));
            QCOMPARE(emojiString(sequence), emojiGetSequence(n));
        }
        // 0x13 is 19, one past the last sequence.
        QVERIFY(!emojiGet(0xFFFF0013U));
        QVERIFY(emojiGetSequence(19).isEmpty() && emojiGetSequence(-1).isEmpty());

        QVERIFY(!emojiFromKey(0));
        QVERIFY(!emojiFromUrl(QStringLiteral("emoji://e.")));
        QVERIFY(!emojiFromUrl(QStringLiteral("emoji://e.zz")));
        // The whole remainder must be hexadecimal: "a9" would be a valid key, but the letters
        // after it make the name invalid.
        QVERIFY(!emojiFromUrl(QStringLiteral("emoji://e.a9zz")));
        // Shorter than the prefix, so there is no key part to read.
        QVERIFY(!emojiFromUrl(QStringLiteral("emoji")));
        // A base's key with a second part that is no modifier finds the base.
        QVERIFY(emojiFromKey(0xD83DDC4D00000007ULL) == thumbsUp);
        // A regional letter alone is no emoji, with or without a second letter that fits.
        QVERIFY(!emojiFromKey(0xD83CDDE8U));
        QVERIFY(!emojiFromKey(0xD83CDDE6D83CDDE6ULL));
    }

    void skinTones() {
        EmojiPtr base = emojiGet(0x261DU);
        QVERIFY(base && base->color);
        // The lower half of a base's color is the row of its lightest variant; here it is 1037,
        // and the darkest is row 1041.
        const int first = int(base->color & 0xFFFF);
        QVERIFY(emojiGet(base, 0xD83CDFFBU) == EmojiTable::kRows + first);
        QVERIFY(emojiGet(base, 0xD83CDFFFU) == EmojiTable::kRows + first + 4);
        // A second code that is no modifier gives the base back, be it another emoji or, on the
        // next line, the value just below the first modifier.
        QVERIFY(emojiGet(base, 0xD83DDE00U) == base);
        QVERIFY(emojiGet(base, 0xD83CDFFAU) == base);
        QVERIFY(emojiGet(EmojiPtr(nullptr), 0xD83CDFFBU) == nullptr);
        EmojiPtr plain = emojiGet(0xD83DDE00U);
        // An emoji without tones ignores the modifier.
        QVERIFY(emojiGet(plain, 0xD83CDFFBU) == plain);
        EmojiPtr variant = EmojiTable::kRows + first + 2;
        // A variant is not switched to another tone: the third one stays itself when asked for the
        // first.
        QVERIFY(emojiGet(variant, 0xD83CDFFBU) == variant);
        // A variant of a postfixed base is written base, modifier, U+FE0F.
        QCOMPARE(base->postfix, ushort(0xFE0F));
        QCOMPARE(emojiString(variant), fromUcs4({0x261D, 0x1F3FD, 0xFE0F}));
    }

    void sheetChoice_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("retina");
        QTest::addColumn<int>("index");
        QTest::newRow("100 %") << int(dbisOne) << false << 0;
        QTest::newRow("125 %") << int(dbisOneAndQuarter) << false << 1;
        QTest::newRow("150 %") << int(dbisOneAndHalf) << false << 2;
        QTest::newRow("200 %") << int(dbisTwo) << false << 3;
        // High density picks index 3 whatever the scale, so the two rows differ only in scale.
        QTest::newRow("high density at 100 %") << int(dbisOne) << true << 3;
        QTest::newRow("high density at 150 %") << int(dbisOneAndHalf) << true << 3;
    }
    void sheetChoice() {
        QFETCH(int, scale);
        QFETCH(bool, retina);
        QFETCH(int, index);
        // The settings are global. They are put back right after emojiInit(), before the first
        // check that could leave the slot.
        const DBIScale realScale = cRealScale();
        const bool wasRetina = cRetina();
        cSetRealScale(DBIScale(scale));
        cSetRetina(retina);
        emojiInit();
        cSetRealScale(realScale);
        cSetRetina(wasRetina);
        QCOMPARE(EIndex, index);
        QCOMPARE(ESize, EmojiSizes[index]);
        QCOMPARE(EName, QString::fromLatin1(EmojiNames[index]));
        // 18, 22, 27 and 36 pixels belong to 100, 125, 150 and 200 %; 45 is used only as the large
        // sheet beside 36.
        const int sizes[] = {18, 22, 27, 36, 45};
        QCOMPARE(ESize, sizes[index]);
        // The large sheet is the next one; both are resources of the program.
        QVERIFY(EIndex + 1 < kEmojiSheetCount);
        QVERIFY(QFile::exists(EName));
        QVERIFY(QFile::exists(QString::fromLatin1(EmojiNames[EIndex + 1])));
        // Chooses the sheet again for the restored settings, so the following slots do not see
        // this row's choice.
        emojiInit();
    }

    // Nothing stored: the recent list holds the 34 built-in emoji; the recent tab follows the
    // list as it changes, the categories stay.
    void recentList() {
        // Both the list and its preload must be empty, or stored entries would take the place of
        // the built-in ones.
        cRefRecentEmojis().clear();
        cSetRecentEmojisPreload(RecentEmojisPreload());
        QVERIFY(emojiLookup());
        const RecentEmojiPack &recent = cGetRecentEmojis();
        QCOMPARE(recent.size(), 34);
        const uint32 first[] = {0xD83DDE02U, 0xD83DDE18U, 0x2764U, 0xD83DDE0DU};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(recent.at(i).first->code, first[i]);
        }
        QCOMPARE(recent.back().first->code, 0xD83DDE15U);
        QCOMPARE(emojiPackCount(dbietRecent), 34);
        QVERIFY(emojiPack(dbietRecent).front() == recent.front().first);

        // Changes the list directly, with no call that announces it; the recent pack has to notice
        // the new size and front by itself.
        cRefRecentEmojis().push_front(qMakePair(emojiGet(0xA9U), ushort(5)));
        QCOMPARE(emojiPackCount(dbietRecent), 35);
        QVERIFY(emojiPack(dbietRecent).front() == emojiGet(0xA9U));
        // Shrinking must show as well, not only growth.
        cRefRecentEmojis().resize(3);
        QCOMPARE(emojiPackCount(dbietRecent), 3);
        QCOMPARE(emojiPackCount(dbietPeople), 204);
        QCOMPARE(emojiPackCount(dbietSymbols), 516);
        cRefRecentEmojis().clear();
    }

    // Every row's text is an emoji of Debian's Unicode data: a listed sequence, or a single
    // code point with the Emoji property (compared without U+FE0F, as the data lists both).
    void rowsAreUnicodeEmoji() {
        const QString folder = QStringLiteral("/usr/share/unicode/emoji/");
        QSet<QVector<uint>> sequences;
        QSet<uint> emojiProperty;
        for (const char *name :
             {"emoji-sequences.txt", "emoji-zwj-sequences.txt", "emoji-data.txt"}) {
            QFile file(folder + QLatin1String(name));
            // Missing data files make the test fail rather than skip.
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            const bool properties = QByteArray(name) == "emoji-data.txt";
            while (!file.atEnd()) {
                const QByteArray line = file.readLine();
                // Cuts the trailing comment, then splits the fields. Blank and comment-only lines
                // leave one field and are skipped.
                const QList<QByteArray> fields = line.split('#').front().split(';');
                if (fields.size() < 2) {
                    continue;
                }
                const QByteArray codes = fields.at(0).trimmed();
                // Other properties in this file, such as Emoji_Presentation, would blur the check.
                if (properties && fields.at(1).trimmed() != "Emoji") {
                    continue;
                }
                if (codes.contains("..")) {
                    // Splitting "231A..231B" at the dots gives "231A", an empty part and "231B",
                    // so the first and last parts are the two inclusive ends.
                    const QList<QByteArray> range = codes.split('.');
                    for (uint c = range.front().toUInt(nullptr, 16);
                         c <= range.back().toUInt(nullptr, 16); ++c) {
                        if (properties) {
                            emojiProperty.insert(c);
                        } else {
                            sequences.insert({c});
                        }
                    }
                    continue;
                }
                QVector<uint> sequence;
                for (const QByteArray &code : codes.split(' ')) {
                    // Repeated spaces give empty parts, and U+FE0F is dropped just as
                    // withoutSelector drops it from the rows.
                    if (!code.isEmpty() && code.toUInt(nullptr, 16) != 0xFE0F) {
                        sequence.push_back(code.toUInt(nullptr, 16));
                    }
                }
                if (properties) {
                    emojiProperty.insert(sequence.front());
                } else {
                    sequences.insert(sequence);
                }
            }
        }
        // Catches files that open but parse to little or nothing, before the rows are blamed for
        // it.
        QVERIFY(sequences.size() > 1000 && emojiProperty.size() > 1000);
        for (int i = 0; i < EmojiTable::kRowCount; ++i) {
            const QVector<uint> codes = withoutSelector(emojiString(EmojiTable::kRows + i));
            const bool listed = (codes.size() == 1) ? emojiProperty.contains(codes.front())
                                                    : sequences.contains(codes);
            QVERIFY2(
                listed,
                qPrintable(
                    QStringLiteral("row %1: %2").arg(i).arg(emojiString(EmojiTable::kRows + i))));
        }
    }
};

// Runs without a GUI application, so the sheet files are only checked for existence here and no
// pixmap is loaded.
QTEST_GUILESS_MAIN(EmojiTableTest)
#include "tst_table.moc"
