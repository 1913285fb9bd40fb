/*
 * Checks the sets of known protocols and top-level domains against keys computed independently by
 * Python. The name tables become string lists, pythonKeys() has them hashed in a separate process,
 * and keysAgainstZlib() compares the results with linkSetKey() and with the content and size of
 * the sets. membership() then asks the two lookup functions about single names, listed and
 * unlisted. The sets must be filled by initLinkSets() before any of this, which initTestCase()
 * does.
 */
#include "ui/text/linksets.h"

#include "support/PythonScript.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// A protocol added to the program's set has to be added here too, and the count of 5 in
// keysAgainstZlib() raised, or the size checks fail.
const char *const kProtocols[] = {"itmss", "http", "https", "ftp", "nv"};

const char *const kCountryDomains[] = {
    "ac", "ad", "ae", "af", "ag", "ai", "al", "am", "an", "ao", "aq", "ar", "as", "at", "au", "aw",
    "ax", "az", "ba", "bb", "bd", "be", "bf", "bg", "bh", "bi", "bj", "bm", "bn", "bo", "br", "bs",
    "bt", "bv", "bw", "by", "bz", "ca", "cc", "cd", "cf", "cg", "ch", "ci", "ck", "cl", "cm", "cn",
    "co", "cr", "cu", "cv", "cx", "cy", "cz", "de", "dj", "dk", "dm", "do", "dz", "ec", "ee", "eg",
    "eh", "er", "es", "et", "eu", "fi", "fj", "fk", "fm", "fo", "fr", "ga", "gd", "ge", "gf", "gg",
    "gh", "gi", "gl", "gm", "gn", "gp", "gq", "gr", "gs", "gt", "gu", "gw", "gy", "hk", "hm", "hn",
    "hr", "ht", "hu", "id", "ie", "il", "im", "in", "io", "iq", "ir", "is", "it", "je", "jm", "jo",
    "jp", "ke", "kg", "kh", "ki", "km", "kn", "kp", "kr", "kw", "ky", "kz", "la", "lb", "lc", "li",
    "lk", "lr", "ls", "lt", "lu", "lv", "ly", "ma", "mc", "md", "me", "mg", "mh", "mk", "ml", "mm",
    "mn", "mo", "mp", "mq", "mr", "ms", "mt", "mu", "mv", "mw", "mx", "my", "mz", "na", "nc", "ne",
    "nf", "ng", "ni", "nl", "no", "np", "nr", "nu", "nz", "om", "pa", "pe", "pf", "pg", "ph", "pk",
    "pl", "pm", "pn", "pr", "ps", "pt", "pw", "py", "qa", "re", "ro", "ru", "rs", "rw", "sa", "sb",
    "sc", "sd", "se", "sg", "sh", "si", "sj", "sk", "sl", "sm", "sn", "so", "sr", "ss", "st", "su",
    "sv", "sx", "sy", "sz", "tc", "td", "tf", "tg", "th", "tj", "tk", "tl", "tm", "tn", "to", "tp",
    "tr", "tt", "tv", "tw", "tz", "ua", "ug", "uk", "um", "us", "uy", "uz", "va", "vc", "ve", "vg",
    "vi", "vn", "vu", "wf", "ws", "ye", "yt", "yu", "za", "zm", "zw"};

const char *const kGenericDomains[] = {
    "arpa", "aero", "asia", "biz",  "cat", "com", "coop",   "info", "int", "jobs", "mobi", "museum",
    "name", "net",  "org",  "post", "pro", "tel", "travel", "xxx",  "edu", "gov",  "mil",  "local"};

// Hashed as the ASCII text they are, with no decoding: "xn--p1ai" and kCyrillic name the same
// domain but are two entries with a key each.
const char *const kPunycodeDomains[] = {"xn--lgbbat1ad8j",
                                        "xn--54b7fta0cc",
                                        "xn--fiqs8s",
                                        "xn--fiqz9s",
                                        "xn--wgbh1c",
                                        "xn--node",
                                        "xn--j6w193g",
                                        "xn--h2brj9c",
                                        "xn--mgbbh1a71e",
                                        "xn--fpcrj9c3d",
                                        "xn--gecrj9c",
                                        "xn--s9brj9c",
                                        "xn--xkc2dl3a5ee0h",
                                        "xn--45brj9c",
                                        "xn--mgba3a4f16a",
                                        "xn--mgbayh7gpa",
                                        "xn--80ao21a",
                                        "xn--mgbx4cd0ab",
                                        "xn--l1acc",
                                        "xn--mgbc0a9azcg",
                                        "xn--mgb9awbf",
                                        "xn--mgbai9azgqp6j",
                                        "xn--ygbi2ammx",
                                        "xn--wgbl6a",
                                        "xn--p1ai",
                                        "xn--mgberp4a5d4ar",
                                        "xn--90a3ac",
                                        "xn--yfro4i67o",
                                        "xn--clchc0ea0b2g2a9gcd",
                                        "xn--3e0b707e",
                                        "xn--fzc2c9e2c",
                                        "xn--xkc2al3hye2a",
                                        "xn--mgbtf8fl",
                                        "xn--kprw13d",
                                        "xn--kpry57d",
                                        "xn--o3cw4h",
                                        "xn--pgbs0dh",
                                        "xn--j1amh",
                                        "xn--mgbaam7a8h",
                                        "xn--mgb2ddes",
                                        "xn--ogbpf8fl"};

// Kept out of the tables above because names() reads those as Latin-1, which has no Cyrillic
// letters. It is in lower case, as the other names are.
const QString kCyrillic = QStringLiteral("\u0440\u0444");

// Taking the array by reference keeps its length N, which the range loop needs; a plain pointer
// parameter would lose it.
template <size_t N>
QStringList names(const char *const (&list)[N]) {
    QStringList result;
    for (const char *name : list) result.push_back(QString::fromLatin1(name));
    return result;
}

// zlib's CRC-32 of each name's UTF-16LE bytes, as signed 32-bit keys, worked out by Python.
QList<int> pythonKeys(const QStringList &list) {
    // The "-le" matters: plain 'utf-16' would put a byte order mark before each name and change
    // every key. "nv" is hashed as the bytes 6E 00 76 00.
    const char script[] = "import json, sys, zlib\n"
                          "names = json.loads(sys.stdin.read())\n"
                          "print(json.dumps([zlib.crc32(n.encode('utf-16-le')) for n in names]))\n";
    const TestSupport::PythonResult python = TestSupport::runPython(
        QString::fromLatin1(script), {}, QJsonDocument(QJsonArray::fromStringList(list)).toJson());
    QList<int> result;
    // A failed run gives an empty list, which the callers' size comparison turns into a test
    // failure.
    if (!python.ok) return result;
    for (const QJsonValue &value : QJsonDocument::fromJson(python.output).array()) {
        // Python prints the CRC unsigned, up to 4294967295, which a double holds exactly but
        // toInt() would reject as out of range. Going through quint32 wraps it to the signed key:
        // 4294967295 becomes -1.
        result.push_back(int(quint32(value.toDouble())));
    }
    return result;
}

} // namespace

// Qt Test runs initTestCase() once before the other slots and membership() once for each row of
// membership_data(). It pairs those two by name, so they must be renamed together.
class LinkSetsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { initLinkSets(); }

    // Every listed name's key, computed outside the program, is in its set, and the sets
    // hold nothing more; a second fill changes nothing.
    void keysAgainstZlib() {
        const QStringList protocols = names(kProtocols);
        const QStringList country = names(kCountryDomains), generic = names(kGenericDomains),
                          punycode = names(kPunycodeDomains);
        // These counts guard the tables in this test: 251 + 24 + 41 and the one Cyrillic name make
        // 317.
        QCOMPARE(country.size(), 251);
        QCOMPARE(generic.size(), 24);
        QCOMPARE(punycode.size(), 41);
        const QStringList domains = country + generic + punycode + QStringList{kCyrillic};
        QCOMPARE(domains.size(), 317);

        const QList<int> protocolKeys = pythonKeys(protocols), domainKeys = pythonKeys(domains);
        // Equal sizes also keep the at(i) calls below in range, as QCOMPARE leaves the function on
        // a mismatch.
        QCOMPARE(protocolKeys.size(), protocols.size());
        QCOMPARE(domainKeys.size(), domains.size());
        for (int i = 0; i != protocols.size(); ++i) {
            QCOMPARE(linkSetKey(protocols.at(i)), protocolKeys.at(i));
            // The lookup uses Python's key, not linkSetKey()'s, so the set's content is checked
            // apart from the program's own hashing.
            QVERIFY2(validProtocols().contains(protocolKeys.at(i)), qPrintable(protocols.at(i)));
        }
        for (int i = 0; i != domains.size(); ++i) {
            QCOMPARE(linkSetKey(domains.at(i)), domainKeys.at(i));
            QVERIFY2(validTopDomains().contains(domainKeys.at(i)), qPrintable(domains.at(i)));
        }
        QCOMPARE(validProtocols().size(), 5);
        // Each listed key was found above, so with no two names sharing a key an equal count
        // leaves no room for an unlisted one.
        QCOMPARE(validTopDomains().size(), 317);

        // A copy by value, so the second fill can't alter what it is compared with.
        const QSet<int> before = validTopDomains();
        initLinkSets();
        QCOMPARE(validProtocols().size(), 5);
        QCOMPARE(validTopDomains(), before);
    }

    void membership_data() {
        QTest::addColumn<bool>("protocol");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");

        // The tables hold lower case only, so the rows in capitals pass only if the lookups ignore
        // case.
        QTest::newRow("HTTP") << true << "HTTP" << true;
        QTest::newRow("Https") << true << "Https" << true;
        QTest::newRow("nv") << true << "nv" << true;
        QTest::newRow("file") << true << "file" << false;
        QTest::newRow("com in capitals") << false << "COM" << true;
        QTest::newRow("Cyrillic rf") << false << kCyrillic << true;
        // U+0420 U+0424 must be lowered to U+0440 U+0444, which a lowering of ASCII letters alone
        // would not do. The narrow literal is read as UTF-8 when it becomes a QString.
        QTest::newRow("Cyrillic RF in capitals") << false << "\u0420\u0424" << true;
        QTest::newRow("its punycode") << false << "xn--p1ai" << true;
        QTest::newRow("local") << false << "local" << true;
        // Two letters are not enough: a code is valid by being listed, not by its shape.
        QTest::newRow("unlisted code") << false << "zz" << false;
        QTest::newRow("unlisted generic") << false << "shop" << false;
        // "http" is in the protocol set, so this row fails if the two sets are ever mixed up.
        QTest::newRow("a protocol is no domain") << false << "http" << false;
    }

    void membership() {
        QFETCH(bool, protocol);
        QFETCH(QString, name);
        QFETCH(bool, valid);
        // The protocol column picks the lookup, and the name is passed bare, without "://" or a
        // leading dot.
        QCOMPARE(protocol ? isValidProtocol(name) : isValidTopDomain(name), valid);
    }
};

// Creates a QCoreApplication only, so this test runs without a display.
QTEST_GUILESS_MAIN(LinkSetsTest)
#include "tst_linksets.moc"
