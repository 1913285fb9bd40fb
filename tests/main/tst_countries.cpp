// The country table, its two maps, the longest known code of typed digits and the digit groups
// of phone numbers. Debian's ISO 3166-1 list (iso-codes) and Google's phone number metadata
// (python3-phonenumbers) check every key and code of the table; that check is skipped when
// either is missing.

#include "core/phonenumbers.h"
#include "main/intro/countries.h"
#include "support/PythonScript.h"

#include <QSet>
#include <QtTest>

namespace {

// Names are stored as UTF-8 bytes, so they are decoded before any comparison. QString then
// compares code units, not a locale's alphabet.
QString rowName(const CountryInfo &info) { return QString::fromUtf8(info.name); }

// Scans the table itself and not the maps, so it works before they are built. An unknown key gives
// -1, and the callers index with the result unchecked, so pass only keys the table holds.
int rowOf(const char *iso2) {
    for (int i = 0; i < countriesCount; ++i) {
        if (qstrcmp(countries[i].iso2, iso2) == 0) return i;
    }
    return -1;
}

// Every key but SH2 is an alpha-2 code of the list, and every row's code is the country code
// the metadata gives for its key, but for the rows that differ on purpose: SH carries
// Ascension's 247, SH2 has no ISO key, IO carries Diego Garcia's 246 (which the metadata
// gives too) and the North American rows carry 1 and their area code.
const char kReferenceCheck[] = R"PY(
import json, sys
try:
    import phonenumbers
except ImportError:
    print("no python3-phonenumbers"); sys.exit(77)
try:
    with open("/usr/share/iso-codes/json/iso_3166-1.json", encoding="utf-8") as f:
        iso = {c["alpha_2"] for c in json.load(f)["3166-1"]}
except OSError:
    print("no iso-codes"); sys.exit(77)
bad = []
rows = [line.split("\t") for line in sys.stdin.read().splitlines()]
for key, code, name in rows:
    if key != "SH2" and key not in iso:
        bad.append("%s (%s): not an ISO 3166-1 code" % (key, name))
    if key in ("SH", "SH2"):
        continue
    expected = phonenumbers.country_code_for_region(key)
    if len(code) == 4 and code.startswith("1"):
        if expected != 1:
            bad.append("%s (%s): %s is no North American code (%d)" % (key, name, code, expected))
    elif str(expected) != code:
        bad.append("%s (%s): %s, the metadata says %d" % (key, name, code, expected))
print("%d rows checked" % len(rows))
if bad:
    print("\n".join(bad)); sys.exit(1)
)PY";

} // namespace

// Qt Test runs the slots in the order they are declared, and the first one depends on that. Where
// a slot shares its name with the global function it tests, the call needs the leading ::, since
// the slot's name hides the function inside the class.
class CountriesTest : public QObject {
    Q_OBJECT

private slots:
    // First of all: nothing here builds the maps before this runs.
    void findValidCodeNeedsBuiltMaps() {
        // Before the maps exist, even a plain known code such as 1 finds nothing. A test that
        // calls countriesByCode() and is placed above this one would make these two lines fail.
        QCOMPARE(::findValidCode(QStringLiteral("8613800000000")), QString());
        QCOMPARE(::findValidCode(QStringLiteral("1")), QString());
        QVERIFY(countriesByCode().size() > 0); // builds them
        QCOMPARE(::findValidCode(QStringLiteral("8613800000000")), QStringLiteral("86"));
    }

    void tableOrderAndNames() {
        // The array's real length and the separate constant are compared with the same number. A
        // new row changes 231 here, in mapsByKey() and in referenceCheck(), the last index 230 and
        // one of the length counts below; a row with a new code also changes 226 and 224.
        QCOMPARE(int(sizeof(countries) / sizeof(countries[0])), 231);
        QCOMPARE(countriesCount, 231);
        for (int i = 1; i < countriesCount; ++i) {
            // Code-point order; both Saint Helena rows are equal.
            QVERIFY2(rowName(countries[i - 1]) <= rowName(countries[i]),
                     qPrintable(rowName(countries[i])));
        }
        QCOMPARE(rowName(countries[0]), QStringLiteral("Afghanistan"));
        QCOMPARE(rowName(countries[230]), QStringLiteral("Zimbabwe"));
        const int rwanda = rowOf("RW");
        QCOMPARE(rowName(countries[rwanda + 1]), QString::fromUtf8("R\u00e9union"));
        QCOMPARE(rowName(countries[rowOf("SY") + 1]),
                 QString::fromUtf8("S\u00e3o Tom\u00e9 & Pr\u00edncipe"));
        // The name holds a grave accent, U+0060, where an apostrophe might be expected, and must
        // match exactly.
        QCOMPARE(rowName(countries[rowOf("CI")]), QString::fromUtf8("C\u00f4te d\u0060Ivoire"));
        QCOMPARE(rowName(countries[rowOf("CW")]), QString::fromUtf8("Cura\u00e7ao"));

        QSet<QString> keys;
        QHash<int, int> lengths;
        for (const CountryInfo &info : countries) {
            const QString key = QString::fromLatin1(info.iso2);
            QCOMPARE(key, key.toUpper());
            // A repeated key would leave the map by key with fewer entries than the table has
            // rows.
            QVERIFY2(!keys.contains(key), info.iso2);
            keys.insert(key);
            const QString code = QString::fromLatin1(info.code);
            // toULongLong() gives 0 for text that is not a number, so this also rejects a code
            // with a letter or a plus sign.
            QVERIFY2(!code.isEmpty() && code.toULongLong() > 0, info.code);
            ++lengths[code.size()];
        }
        // The four counts add up to 231 (6 + 44 + 160 + 21), so no code has another length. The
        // six are the four rows of code 1 and the two of code 7.
        QCOMPARE(lengths.value(1), 6);
        QCOMPARE(lengths.value(2), 44);
        QCOMPARE(lengths.value(3), 160);
        QCOMPARE(lengths.value(4), 21);
    }

    void maps_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("1: the last of four rows") << "1"
                                                  << "USA";
        QTest::newRow("7: the last of two rows") << "7"
                                                 << "Russian Federation";
        QTest::newRow("599: the last of two rows") << "599" << QString::fromUtf8("Cura\u00e7ao");
        QTest::newRow("86") << "86"
                            << "China";
        QTest::newRow("247") << "247"
                             << "Saint Helena";
        QTest::newRow("290") << "290"
                             << "Saint Helena";
        QTest::newRow("1340") << "1340"
                              << "US Virgin Islands";
    }
    void maps() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        // Rows that share a code take one entry, and the last row wins: 231 rows less three for
        // code 1, one for 7 and one for 599 leave 226.
        QCOMPARE(countriesByCode().size(), 226);
        const CountryInfo *info = countriesByCode().value(code);
        // value() gives a null pointer for a code the map lacks, so this stops the test before the
        // name is read.
        QVERIFY(info);
        QCOMPARE(QString::fromUtf8(info->name), name);
    }

    void mapsByKey() {
        const CountriesByISO2 &byKey = countriesByISO2();
        QCOMPARE(byKey.size(), 231);
        QCOMPARE(QString::fromLatin1(byKey.value("SH")->code), QStringLiteral("247"));
        QCOMPARE(QString::fromLatin1(byKey.value("SH2")->code), QStringLiteral("290"));
        QCOMPARE(QString::fromLatin1(byKey.value("IO")->code), QStringLiteral("246"));
        QCOMPARE(QString::fromLatin1(byKey.value("CA")->code), QStringLiteral("1"));
        QVERIFY(!byKey.contains(QStringLiteral("cn")));
        // Built once: the same rows afterwards.
        const CountryInfo *china = byKey.value("CN");
        // A further call must not replace the entries: the pointer taken before it still has to
        // equal the one the map gives.
        initCountries();
        QCOMPARE(countriesByISO2().value("CN"), china);
    }

    // The longest leading part that is a code wins. 12425551234 gives 1242 and not 1, while 1440
    // is cut back through 144 and 14 until 1 matches. With no match the result is empty.
    void findValidCode_data() {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("code");
        QTest::newRow("861") << "861"
                             << "86";
        QTest::newRow("1242 and more") << "12425551234"
                                       << "1242";
        QTest::newRow("12") << "12"
                            << "1";
        QTest::newRow("4: no code") << "4"
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("1340") << "1340"
                              << "1340";
        QTest::newRow("1345 and more") << "13455550000"
                                       << "1345";
        QTest::newRow("1440: no row carries it") << "1440"
                                                 << "1";
        QTest::newRow("7 and more") << "79161234567"
                                    << "7";
        QTest::newRow("5999") << "5999"
                              << "599";
    }
    // Needs the maps built, which the tests declared above it have done by now.
    void findValidCode() {
        QFETCH(QString, digits);
        QFETCH(QString, code);
        QCOMPARE(::findValidCode(digits), code);
    }

    // The first number of a result is the length of the country code, the rest are the sizes of
    // the digit groups after it: 7 gives 1, 3, 3, 2, 2, as in 7 916 123 45 67. An unrecognised
    // start gives an empty list, and a leading plus or space is not skipped.
    void phoneNumberParse_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QVector<int>>("groups");
        QTest::newRow("empty") << "" << QVector<int>();
        QTest::newRow("3") << "3" << QVector<int>();
        QTest::newRow("38") << "38" << QVector<int>();
        QTest::newRow("4") << "4" << QVector<int>();
        QTest::newRow("+7") << "+7" << QVector<int>();
        QTest::newRow(" 7") << " 7" << QVector<int>();
        QTest::newRow("7") << "7" << QVector<int>{1, 3, 3, 2, 2};
        QTest::newRow("79 and ten digits") << "791612345678" << QVector<int>{1, 3, 3, 2, 2};
        QTest::newRow("86") << "86" << QVector<int>{2, 3, 4, 4};
        QTest::newRow("44") << "44" << QVector<int>{2, 4, 6};
        QTest::newRow("49") << "49" << QVector<int>{2, 3, 8};
        QTest::newRow("91") << "91" << QVector<int>{2, 5, 5};
        QTest::newRow("380") << "380" << QVector<int>{3, 2, 3, 2, 2};
        QTest::newRow("247") << "247" << QVector<int>{3, 4};
        QTest::newRow("290") << "290" << QVector<int>{3, 2, 3};
        QTest::newRow("31") << "31" << QVector<int>{2, 1, 2, 2, 2, 2};
        QTest::newRow("1") << "1" << QVector<int>{1, 3, 3, 4};
        QTest::newRow("12") << "12" << QVector<int>{1, 3, 3, 4};
        QTest::newRow("124") << "124" << QVector<int>{1, 3, 3, 4};
        QTest::newRow("1249: no key") << "1249" << QVector<int>{1, 3, 3, 4};
        QTest::newRow("1242") << "1242" << QVector<int>{4, 3, 4};
        QTest::newRow("1876 and more") << "18765550000" << QVector<int>{4, 3, 4};
        // Grouping has its own keys, apart from the country table: findValidCode() cuts the same
        // 1440 down to 1.
        QTest::newRow("1440: a key no row carries") << "1440" << QVector<int>{4, 3, 4};
        QTest::newRow("1340: no key") << "1340" << QVector<int>{1, 3, 3, 4};
        QTest::newRow("1345: no key") << "1345" << QVector<int>{1, 3, 3, 4};
        // A code can be known without any grouping; the list then holds only the code's length.
        QTest::newRow("43: no groups") << "43" << QVector<int>{2};
        QTest::newRow("852: no groups") << "852" << QVector<int>{3};
        QTest::newRow("599: no groups") << "599" << QVector<int>{3};
        QTest::newRow("1x: what follows is never read") << "1x" << QVector<int>{1, 3, 3, 4};
        QTest::newRow("86 then a non-ASCII letter")
            << QString::fromUtf8("86\u00e9") << QVector<int>{2, 3, 4, 4};
        // U+0661 is the Arabic-Indic digit one. QChar::isDigit() accepts it, yet it must not count
        // as a 1 here.
        QTest::newRow("a non-ASCII letter first") << QString::fromUtf8("\u0661") << QVector<int>();
    }
    void phoneNumberParse() {
        QFETCH(QString, number);
        QFETCH(QVector<int>, groups);
        QCOMPARE(::phoneNumberParse(number), groups);
    }

    // The grouping table holds the codes of the country table, but 1340 and 1345, and the
    // two codes 1440 and 1445 that no row carries.
    void groupsCoverTheTable() {
        int grouped = 0;
        for (auto it = countriesByCode().cbegin(); it != countriesByCode().cend(); ++it) {
            const QVector<int> groups = ::phoneNumberParse(it.key());
            // These two codes are read as 1 followed by an area code, so their first group is 1
            // and not 4.
            const bool fallsBack =
                it.key() == QLatin1String("1340") || it.key() == QLatin1String("1345");
            // value(0) gives 0 for an empty list, so a code with no grouping entry fails the
            // comparison instead of reading out of range.
            QCOMPARE(groups.value(0), fallsBack ? 1 : it.key().size());
            if (!fallsBack) ++grouped;
        }
        // The 226 distinct codes less the two that fall back.
        QCOMPARE(grouped, 224);
    }

    void referenceCheck() {
        QByteArray rows;
        for (const CountryInfo &info : countries) {
            // One line per row with tabs between key, code and name, as the script splits it; a
            // tab or line break inside a name would break that. Starting from a QByteArray makes
            // each + join text.
            rows += QByteArray(info.iso2) + '\t' + info.code + '\t' + info.name + '\n';
        }
        const QString python = TestSupport::systemPython();
        if (python.isEmpty()) QSKIP("no /usr/bin/python3");
        const TestSupport::PythonResult result =
            TestSupport::runPython(QString::fromLatin1(kReferenceCheck), {}, rows);
        const QString output = QString::fromUtf8(result.output).trimmed();
        // This comes before the check of result.ok because the script exits with 77, not 0, when a
        // reference is missing. A real mismatch prints the row count first, so it cannot be taken
        // for a skip.
        if (output.startsWith(QLatin1String("no "))) QSKIP(qPrintable(output));
        QVERIFY2(result.ok, qPrintable(output + QLatin1Char('\n') + result.error));
        // Comparing the count shows that the script received the whole table, not just that it
        // found nothing wrong in what it read.
        QCOMPARE(output, QStringLiteral("231 rows checked"));
    }
};

// No widgets are used, so a plain core application is enough and no display is needed.
QTEST_GUILESS_MAIN(CountriesTest)
#include "tst_countries.moc"
