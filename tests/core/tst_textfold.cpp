/*
 * Checks accent folding, first unit by unit and then on whole strings. The Python script builds
 * the expected table from Unicode data and listed letters, independently of the C++ table, and
 * prints it as JSON; the first test then compares chNoAccent() with it for every 16-bit value. The
 * string tests show how two functions differ: textAccentFold() replaces letters and drops marks,
 * while textSearchKey() also lower-cases and trims. The table test needs Python with its ICU
 * module and fails, not skips, without them.
 */
#include "core/textchars.h"
#include "core/textfold.h"

#include "support/PythonScript.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// The folding table worked out independently: the canonical decompositions of Python's
// own Unicode data, with ICU's NFD as a second opinion, plus the further letters and the
// fullwidth forms as listed. Prints {"error": ...} or {"table": {code: letter}}.
const char kTableScript[] = R"PY(
import json, sys, unicodedata
try:
    import icu
    nfd = icu.Normalizer2.getNFDInstance()
except Exception as e:
    print(json.dumps({"error": "ICU for Python is missing: %s" % e})); sys.exit(0)
def starts_ascii(d): return bool(d) and d[0].isascii() and d[0].isalpha()
table, disagree = {}, []
for c in range(0x80, 0x10000):
    if 0xD800 <= c < 0xE000: continue
    mine, theirs = unicodedata.normalize("NFD", chr(c)), nfd.normalize(chr(c))
    if starts_ascii(mine) != starts_ascii(theirs) or (starts_ascii(mine) and mine[0] != theirs[0]):
        disagree.append(c)
    if starts_ascii(mine) and c not in (0x212A, 0x212B): table[c] = mine[0].lower()
group_a = len(table)
def span(a, b): return list(range(a, b + 1))
further = {
 "a": [0x01E2, 0x01E3, 0x01FC, 0x01FD, 0x023A, 0x1E9A, 0x2C65],
 "b": span(0x0180, 0x0183) + [0x0243, 0x0253, 0x1D6C],
 "c": [0x0187, 0x0188, 0x023B, 0x023C, 0x0255],
 "d": [0x00F0, 0x0110, 0x0111] + span(0x0189, 0x018C) + [0x0221, 0x0256, 0x0257, 0x1D6D],
 "e": [0x018E, 0x018F, 0x01DD, 0x0246, 0x0247, 0x025A, 0x025D],
 "f": [0x0191, 0x0192, 0x1D6E],
 "g": [0x0193, 0x01E4, 0x01E5, 0x0260],
 "h": [0x0126, 0x0127, 0x2C67, 0x2C68],
 "i": [0x0131, 0x0197, 0x0268],
 "j": [0x0237, 0x0248, 0x0249, 0x025F, 0x0284, 0x029D],
 "k": [0x0198, 0x0199, 0x2C69, 0x2C6A],
 "l": span(0x013F, 0x0142) + [0x019A, 0x0234, 0x023D] + span(0x026B, 0x026D) + span(0x2C60, 0x2C62),
 "m": [0x0271],
 "n": [0x019D, 0x019E, 0x0220, 0x0235, 0x0272, 0x0273],
 "o": [0x00D8, 0x00F8, 0x019F, 0x01FE, 0x01FF, 0x0275],
 "p": [0x01A4, 0x01A5, 0x2C63],
 "q": [0x024A, 0x024B, 0x02A0],
 "r": [0x024C, 0x024D] + span(0x027C, 0x027E) + [0x1D72, 0x1D73, 0x2C64],
 "s": [0x00DF, 0x0282, 0x1E9B],
 "t": [0x00DE, 0x00FE, 0x0166, 0x0167] + span(0x01AB, 0x01AE) + [0x0236, 0x023E, 0x0288, 0x1D75, 0x2C66],
 "u": [0x0244, 0x0289],
 "v": [0x01B2, 0x028B],
 "y": [0x01B3, 0x01B4, 0x024E, 0x024F, 0x028F],
 "z": [0x01B5, 0x01B6, 0x01BA, 0x01EE, 0x01EF, 0x0224, 0x0225, 0x0290, 0x0291, 0x2C6B, 0x2C6C],
}
group_b = 0
for letter, codes in further.items():
    for c in codes:
        if c in table: print(json.dumps({"error": "U+%04X in two groups" % c})); sys.exit(0)
        table[c] = letter; group_b += 1
for i in range(10): table[0xFF10 + i] = chr(ord("0") + i)
for i in range(26): table[0xFF21 + i] = chr(ord("A") + i); table[0xFF41 + i] = chr(ord("a") + i)
print(json.dumps({"groupA": group_a, "groupB": group_b, "disagree": disagree,
                  "table": {str(c): l for c, l in table.items()}}))
)PY";

} // namespace

class TextFoldTest : public QObject {
    Q_OBJECT

private slots:
    void tableAgainstUnicodeData() {
        const TestSupport::PythonResult python =
            TestSupport::runPython(QString::fromLatin1(kTableScript), {}, {}, 120000);
        QVERIFY2(python.ok, qPrintable(python.error));
        const QJsonObject result = QJsonDocument::fromJson(python.output).object();
        // The script reports its own troubles, such as a missing ICU module, as an "error" entry
        // and exits with status 0, so the check of ok does not cover them.
        QVERIFY2(!result.contains(QStringLiteral("error")),
                 qPrintable(result.value(QStringLiteral("error")).toString()));
        // Counts the codes whose canonical decomposition starts with an ASCII letter. The script
        // leaves out U+212A and U+212B, so chNoAccent() must give 0 for them. Unicode data with
        // more such decompositions would show up in this count.
        QCOMPARE(result.value(QStringLiteral("groupA")).toInt(), 488);
        QCOMPARE(result.value(QStringLiteral("groupB")).toInt(), 137);
        // Python's tables and ICU's agree on every decomposition that matters here.
        QCOMPARE(result.value(QStringLiteral("disagree")).toArray().size(), 0);

        const QJsonObject table = result.value(QStringLiteral("table")).toObject();
        // 488 + 137 + 62 fullwidth forms (10 digits, 26 capitals, 26 small letters) = 687. The sum
        // fits only if no fullwidth form replaced an earlier entry.
        QCOMPARE(table.size(), 687);
        int mismatches = 0;
        for (int code = 0; code <= 0xFFFF; ++code) {
            const QString letter = table.value(QString::number(code)).toString();
            // A code without an entry must give 0, so the loop also proves that nothing outside
            // the table folds; plain "a" gives 0, as it needs no change.
            const QChar expected = letter.isEmpty() ? QChar(0) : letter.at(0);
            if (chNoAccent(code) != expected && ++mismatches <= 10) {
                qWarning("U+%04X folds to U+%04X, expected U+%04X", code,
                         chNoAccent(code).unicode(), expected.unicode());
            }
        }
        QCOMPARE(mismatches, 0);
        // The parameter is wider than a code unit, so values beyond both ends have to be handled;
        // they give 0 as well.
        QCOMPARE(chNoAccent(0x10000), QChar(0));
        QCOMPARE(chNoAccent(-1), QChar(0));
    }

    void fold_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::addColumn<QString>("key");

        QTest::newRow("composed e acute") << "\u00E9"
                                          << "e"
                                          << "e";
        QTest::newRow("e and combining acute") << "e\u0301"
                                               << "e"
                                               << "e";
        // The table holds small letters for accented capitals, so folding alone already loses the
        // case here; an unaccented capital keeps it.
        QTest::newRow("capital E grave") << "\u00C8"
                                         << "e"
                                         << "e";
        // One unit folds to one unit at most, so the result is "s" and not "ss".
        QTest::newRow("sharp s") << "\u00DF"
                                 << "s"
                                 << "s";
        // None of the three capitals is in the table, so folding leaves them. The key is
        // lower-cased before it is folded: U+00D0 becomes U+00F0, which the table turns into "d",
        // while the two small ligatures have no entry.
        QTest::newRow("ligatures and eth stay") << "\u00C6\u0152\u00D0"
                                                << "\u00C6\u0152\u00D0"
                                                << "\u00E6\u0153d";
        QTest::newRow("small eth") << "\u00F0"
                                   << "d"
                                   << "d";
        QTest::newRow("Kelvin sign") << "\u212A"
                                     << "\u212A"
                                     << "k";
        // Left alone by folding, but lower-casing for the key gives U+00E5, which then folds to
        // "a".
        QTest::newRow("Angstrom sign") << "\u212B"
                                       << "\u212B"
                                       << "a";
        QTest::newRow("fullwidth A") << "\uFF21"
                                     << "A"
                                     << "a";
        QTest::newRow("fullwidth digit") << "\uFF17"
                                         << "7"
                                         << "7";
        // The breve is dropped as a mark. The composed letter of the next row stays, because the
        // table takes decompositions that start with an ASCII letter; the two spellings therefore
        // have different keys.
        QTest::newRow("i with breve, decomposed") << "\u0438\u0306"
                                                  << "\u0438"
                                                  << "\u0438";
        QTest::newRow("short i, composed") << "\u0439"
                                           << "\u0439"
                                           << "\u0439";
        QTest::newRow("high hamza dropped") << "a\u0674b"
                                            << "ab"
                                            << "ab";
        QTest::newRow("surrogate pair") << "x\U0001F600y"
                                        << "x\U0001F600y"
                                        << "x\U0001F600y";
        const QString half(QChar(ushort(0xD83D)));
        QTest::newRow("lone half stays") << QString(half + QStringLiteral("z\u00E9"))
                                         << QString(half + QLatin1Char('z') + QLatin1Char('e'))
                                         << QString(half + QLatin1Char('z') + QLatin1Char('e'));
        QTest::newRow("trimmed and lower-cased") << "  Ab\u00C9\t"
                                                 << "  Abe\t"
                                                 << "abe";
        QTest::newRow("white space only") << " \t\n"
                                          << " \t\n"
                                          << "";
    }

    void fold() {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QFETCH(QString, key);
        QCOMPARE(textAccentFold(text), folded);
        QCOMPARE(textSearchKey(text), key);
    }

    // Nothing to change: the input's own data comes back. Otherwise the text is shorter by
    // exactly the dropped marks.
    void sharingAndLength() {
        // The text has Cyrillic letters and a surrogate pair, so sharing has to work beyond ASCII
        // too.
        const QString unchanged = QStringLiteral("plain \u0416\u0436 \U0001F600 text");
        // Compares addresses, not text. constData() is used since a non-const data() could detach
        // and so give a new buffer.
        QCOMPARE(textAccentFold(unchanged).constData(), unchanged.constData());

        const QString marked = QStringLiteral("a\u0301\u0302b\u00E9c\u0674\u0327");
        int marks = 0;
        for (const QChar ch : marked) marks += (ch.unicode() >= 0x80 && chIsDiac(ch)) ? 1 : 0;
        QCOMPARE(marks, 4);
        const QString folded = textAccentFold(marked);
        // 8 units less 4 marks (U+0301, U+0302, U+0674, U+0327) leave 4. U+00E9 is replaced by one
        // unit and does not shorten the text.
        QCOMPARE(folded.size(), marked.size() - marks);
        QCOMPARE(folded, QStringLiteral("abec"));
        QCOMPARE(marked, QStringLiteral("a\u0301\u0302b\u00E9c\u0674\u0327")); // input untouched
    }
};

QTEST_GUILESS_MAIN(TextFoldTest)
#include "tst_textfold.moc"
