/*
 * Checks which character classes a single UTF-16 code unit falls into. classesOf() asks the
 * predicates one after another and collects the names of those that say yes, and each row compares
 * the joined names with one string, so a predicate that wrongly turns true fails a row just as a
 * missing one does. The Oriya rule is a setting that outlives a single call, so the rows rely on
 * its default and the test that switches it on restores it afterwards.
 */
#include "core/textchars.h"

#include <QtTest>

namespace {

// The predicates a code unit answers true to, by name, in one fixed order.
QStringList classesOf(QChar ch) {
    // The order here is the order of the names in the expected strings, so moving or adding an
    // entry means changing the rows too. Two predicates are asked twice, plain and with the rich
    // flag: U+0010 gives "space trimmed replaced linkEnd", without spaceRich or trimmedRich.
    const struct {
        const char *name;
        bool value;
    } all[] = {
        {"space", chIsSpace(ch)},
        {"spaceRich", chIsSpace(ch, true)},
        {"bad", chIsBad(ch)},
        {"trimmed", chIsTrimmed(ch)},
        {"trimmedRich", chIsTrimmed(ch, true)},
        {"diac", chIsDiac(ch)},
        {"replaced", chReplacedBySpace(ch)},
        {"newline", chIsNewline(ch)},
        {"paragraph", chIsParagraphSeparator(ch)},
        {"linkEnd", chIsLinkEnd(ch)},
        {"almostLinkEnd", chIsAlmostLinkEnd(ch)},
        {"wordSep", chIsWordSeparator(ch)},
        {"sentenceEnd", chIsSentenceEnd(ch)},
        {"partEnd", chIsSentencePartEnd(ch)},
    };
    QStringList result;
    for (const auto &entry : all) {
        if (entry.value) result.push_back(QString::fromLatin1(entry.name));
    }
    return result;
}

// Sets the platform's Oriya rule for one scope.
class ScopedOriyaRule {
public:
    // _was is initialised before the body runs, so it holds the old value. The destructor puts it
    // back even when a failed QVERIFY leaves the scope early.
    explicit ScopedOriyaRule(bool on) : _was(cTextOriyaMarksBad()) { cSetTextOriyaMarksBad(on); }
    ~ScopedOriyaRule() { cSetTextOriyaMarksBad(_was); }

private:
    bool _was;
};

} // namespace

class TextCharsTest : public QObject {
    Q_OBJECT

private slots:
    // The telling code points: every predicate at once, plain and rich.
    void classes_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected");

        const QString spaceAll =
            QStringLiteral("space spaceRich trimmed trimmedRich linkEnd"); // plain white space
        QTest::newRow("U+0000") << 0x0000
                                << "space spaceRich bad trimmed trimmedRich replaced linkEnd";
        QTest::newRow("U+0003 control, not replaced") << 0x0003 << spaceAll;
        QTest::newRow("U+0009") << 0x0009 << "space spaceRich trimmed trimmedRich replaced linkEnd";
        QTest::newRow("U+000A") << 0x000A
                                << "space spaceRich trimmed trimmedRich newline paragraph "
                                   "linkEnd wordSep";
        QTest::newRow("U+000D") << 0x000D << "space spaceRich trimmed trimmedRich replaced linkEnd";
        QTest::newRow("U+0010 marker") << 0x0010 << "space trimmed replaced linkEnd";
        // The column holds QString and the type must match exactly; the cast makes sure of it even
        // where + yields a string-builder expression.
        QTest::newRow("U+0020") << 0x0020 << QString(spaceAll + QStringLiteral(" wordSep"));
        QTest::newRow("backslash joins") << 0x005C << "";
        QTest::newRow("low line joins") << 0x005F << "";
        QTest::newRow("hyphen splits") << 0x002D << "wordSep";
        QTest::newRow("full stop") << 0x002E << "almostLinkEnd wordSep sentenceEnd";
        QTest::newRow("comma") << 0x002C << "almostLinkEnd wordSep partEnd";
        QTest::newRow("semicolon") << 0x003B << "wordSep partEnd";
        QTest::newRow("letter") << 0x0061 << "";
        QTest::newRow("U+0085") << 0x0085 << "space spaceRich bad trimmed trimmedRich linkEnd";
        // Counts as a newline but, unlike U+000A, not as space, paragraph separator or word
        // separator.
        QTest::newRow("U+009C") << 0x009C << "newline linkEnd";
        QTest::newRow("U+00A0") << 0x00A0 << spaceAll;
        QTest::newRow("U+00AD") << 0x00AD << spaceAll;
        QTest::newRow("U+0301") << 0x0301 << "diac";
        QTest::newRow("U+0674 not Mn") << 0x0674 << "diac";
        QTest::newRow("U+0B4D rule off") << 0x0B4D << "diac";
        QTest::newRow("U+0B3E spacing mark") << 0x0B3E << "";
        QTest::newRow("U+200B") << 0x200B << "";
        QTest::newRow("U+2028") << 0x2028
                                << "space spaceRich bad trimmed trimmedRich replaced linkEnd";
        QTest::newRow("U+202C") << 0x202C << "bad trimmed trimmedRich replaced linkEnd";
        QTest::newRow("U+202D") << 0x202D << "replaced";
        QTest::newRow("U+3000") << 0x3000 << spaceAll;
        // The two neighbouring variation selectors differ: both are diac, but of the two just
        // U+FE0E is also bad, trimmed and a link end.
        QTest::newRow("U+FE0E") << 0xFE0E << "bad trimmed trimmedRich diac linkEnd";
        QTest::newRow("U+FE0F") << 0xFE0F << "diac";
        QTest::newRow("U+FFFC") << 0xFFFC << spaceAll;
        // The predicates see one unit at a time, so each half of a surrogate pair is judged alone.
        QTest::newRow("lone high half") << 0xD83D << "linkEnd";
        QTest::newRow("lone low half") << 0xDE00 << "linkEnd";
    }

    void classes() {
        QFETCH(int, code);
        QFETCH(QString, expected);
        QCOMPARE(classesOf(QChar(ushort(code))).join(QLatin1Char(' ')), expected);
        QCOMPARE(chMaxDiacAfterSymbol(), 2);
    }

    // The Oriya rule follows the platform policy value only: off by default (Linux), and
    // even when on, a spacing mark of the block is never bad.
    void oriyaRule() {
        QVERIFY(!cTextOriyaMarksBad());
        const QChar virama(ushort(0x0B4D)), spacing(ushort(0x0B3E)), latinMark(ushort(0x0301));
        {
            ScopedOriyaRule on(true);
            // Turning bad makes the virama trimmed and a link end too; with the rule off it is
            // diac and nothing else.
            QVERIFY(chIsBad(virama));
            QVERIFY(chIsTrimmed(virama));
            QVERIFY(chIsLinkEnd(virama));
            QVERIFY(!chIsBad(spacing));
            QVERIFY(!chIsBad(latinMark));
        }
        // The scope above has ended and restored the setting, so the answer has to follow the
        // current value and not a remembered one.
        QVERIFY(!chIsBad(virama));
    }
};

QTEST_GUILESS_MAIN(TextCharsTest)
#include "tst_textchars.moc"
