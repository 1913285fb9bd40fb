/*
 * Pins down the exact results of the JID, date, time zone, random and XML helpers, mostly through
 * tables of input and expected output. QtTest runs the private slots one by one; where a slot has
 * a twin ending in _data, that twin runs first and fills named rows, and the slot then runs once
 * per row. QFETCH reads a row by column name and type, so both must match the addColumn calls. The
 * random, round trip, XML and version checks have no table and build their input inline. No state
 * is kept in the class, so the slots do not depend on each other.
 */
#include "xmpp/JxUtils.h"

#include <QtTest>

#include <algorithm>
#include <cstdlib>

class TestJxUtils : public QObject {
    Q_OBJECT
private slots:
    void jidParts_data();
    void jidParts();
    void datetimeFromString_data();
    void datetimeFromString();
    void datetimeToString_data();
    void datetimeToString();
    void datetimeRoundTrip();
    void timezoneOffsetFromString_data();
    void timezoneOffsetFromString();
    void timezoneOffsetToString_data();
    void timezoneOffsetToString();
    void randomInteger();
    void randomBytes();
    void xmlHelpers();
    void version();
};

void TestJxUtils::jidParts_data() {
    QTest::addColumn<QString>("jid");
    QTest::addColumn<QString>("bare");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("resource");
    QTest::newRow("full") << "u@d/r"
                          << "u@d"
                          << "u"
                          << "d"
                          << "r";
    // The first slash ends the bare JID; later slashes belong to the resource, so "r/s" stays
    // whole.
    QTest::newRow("resource with slash") << "u@d/r/s"
                                         << "u@d"
                                         << "u"
                                         << "d"
                                         << "r/s";
    // Without an "@" the whole bare JID is the domain and the user is empty, not the other way
    // round.
    QTest::newRow("domain only") << "d"
                                 << "d"
                                 << ""
                                 << "d"
                                 << "";
    // The user ends at the first "@" and the domain starts after the last one: "a@b@c" gives "a"
    // and "c", and the "b" appears only in the bare JID.
    QTest::newRow("two at signs") << "a@b@c/r"
                                  << "a@b@c"
                                  << "a"
                                  << "c"
                                  << "r";
    // An "@" inside the resource is no node separator: the user comes from the bare JID.
    QTest::newRow("at in resource") << "d/r@x"
                                    << "d"
                                    << ""
                                    << "d"
                                    << "r@x";
    QTest::newRow("user and at in resource") << "u@d/n@x"
                                             << "u@d"
                                             << "u"
                                             << "d"
                                             << "n@x";
    QTest::newRow("empty domain") << "u@"
                                  << "u@"
                                  << "u"
                                  << ""
                                  << "";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << ""
                           << "";
    // The helpers only split; they do no case folding, so callers comparing JIDs get the spelling
    // that was passed in.
    QTest::newRow("case kept") << "U@D/R"
                               << "U@D"
                               << "U"
                               << "D"
                               << "R";
}

void TestJxUtils::jidParts() {
    QFETCH(QString, jid);
    QFETCH(QString, bare);
    QFETCH(QString, user);
    QFETCH(QString, domain);
    QFETCH(QString, resource);
    QCOMPARE(JxUtils::jidToBareJid(jid), bare);
    QCOMPARE(JxUtils::jidToUser(jid), user);
    QCOMPARE(JxUtils::jidToDomain(jid), domain);
    QCOMPARE(JxUtils::jidToResource(jid), resource);
}

// Builds expected values in UTC, so the tables do not depend on the time zone of the machine
// running the tests.
static QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

void TestJxUtils::datetimeFromString_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: unreadable
    // The examples of XEP-0082 (DateTime profile).
    QTest::newRow("xep0082 utc") << "1969-07-21T02:56:15Z" << utc(1969, 7, 21, 2, 56, 15);
    // The offset is subtracted to reach UTC: 21:56:15 minus (-5 h) is 02:56:15 on the next day,
    // the same instant as the row above.
    QTest::newRow("xep0082 offset") << "1969-07-20T21:56:15-05:00" << utc(1969, 7, 21, 2, 56, 15);
    QTest::newRow("zulu") << "2019-03-05T09:12:03Z" << utc(2019, 3, 5, 9, 12, 3);
    QTest::newRow("half second plus two")
        << "2019-03-05T09:12:03.5+02:00" << utc(2019, 3, 5, 7, 12, 3, 500);
    // Digits past the third are cut, so .123456 becomes 123 ms; the negative offset adds 1 h 30
    // min, turning 09:12 into 10:42.
    QTest::newRow("micro cut not rounded")
        << "2019-03-05T09:12:03.123456-01:30" << utc(2019, 3, 5, 10, 42, 3, 123);
    // Rounding would carry .9999 into the next second, 09:12:04; cutting keeps 09:12:03.999.
    QTest::newRow("999 not rounded")
        << "2019-03-05T09:12:03.9999Z" << utc(2019, 3, 5, 9, 12, 3, 999);
    // A fraction that cannot be read does not spoil the timestamp: here and in the "garbage
    // fraction" row the whole seconds survive with 0 ms.
    QTest::newRow("comma fraction ignored")
        << "2019-03-05T09:12:03,5Z" << utc(2019, 3, 5, 9, 12, 3);
    QTest::newRow("garbage fraction") << "2019-03-05T09:12:03.abZ" << utc(2019, 3, 5, 9, 12, 3);
    QTest::newRow("crosses date") << "2019-01-01T00:30:00+01:00" << utc(2018, 12, 31, 23, 30, 0);
    // A clock time that is a daylight-saving gap in many local zones is still fine in UTC.
    QTest::newRow("dst gap time") << "2019-03-31T02:30:00Z" << utc(2019, 3, 31, 2, 30, 0);
    // A zone is required, either "Z" or an offset with a colon; text without one is rejected, not
    // taken as local time.
    QTest::newRow("no zone") << "2019-03-05T09:12:03" << QDateTime();
    QTest::newRow("compact zone") << "2019-03-05T09:12:03+0200" << QDateTime();
    QTest::newRow("short") << "2019-03-05Z" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
    QTest::newRow("bad month") << "2019-13-05T09:12:03Z" << QDateTime();
    QTest::newRow("bad time") << "2019-03-05T25:12:03Z" << QDateTime();
    QTest::newRow("space for T") << "2019-03-05 09:12:03Z" << QDateTime();
    // Has 20 characters and ends in "Z", just like a plain UTC timestamp, so length and suffix
    // alone must not be enough to accept it.
    QTest::newRow("words") << "this is not a dateZZ" << QDateTime();
}

void TestJxUtils::datetimeFromString() {
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const QDateTime got = JxUtils::datetimeFromString(text);
    // Validity is compared first because rows expecting an invalid result have nothing further to
    // check.
    QCOMPARE(got.isValid(), expected.isValid());
    if (expected.isValid()) {
        // QDateTime equality compares instants, so a local or offset result could pass the next
        // line; the UTC spec needs its own check.
        QCOMPARE(got.timeSpec(), Qt::UTC);
        QCOMPARE(got, expected);
        QCOMPARE(got.time().msec(), expected.time().msec());
    }
}

void TestJxUtils::datetimeToString_data() {
    QTest::addColumn<QDateTime>("dt");
    QTest::addColumn<QString>("text");
    // 7200 seconds is +02:00, so 09:12:03 here must be written as 07:12:03Z.
    const QDateTime plus2(QDate(2019, 3, 5), QTime(9, 12, 3), Qt::OffsetFromUTC, 7200);
    QTest::newRow("offset to utc") << plus2 << "2019-03-05T07:12:03Z";
    // A fraction is written only when there are milliseconds, and is padded to three digits: 7 ms
    // becomes .007, not .7.
    QTest::newRow("milliseconds") << plus2.addMSecs(7) << "2019-03-05T07:12:03.007Z";
    QTest::newRow("xep0082") << utc(1969, 7, 21, 2, 56, 15) << "1969-07-21T02:56:15Z";
    QTest::newRow("invalid") << QDateTime() << "";
}

void TestJxUtils::datetimeToString() {
    QFETCH(QDateTime, dt);
    QFETCH(QString, text);
    QCOMPARE(JxUtils::datetimeToString(dt), text);
}

void TestJxUtils::datetimeRoundTrip() {
    // The current time has millisecond resolution, which the text form keeps, so nothing is lost
    // on the way. The result is in UTC while the input is local; they compare equal as the same
    // instant.
    const QDateTime local = QDateTime::currentDateTime();
    const QDateTime back = JxUtils::datetimeFromString(JxUtils::datetimeToString(local));
    QCOMPARE(back, local);
}

void TestJxUtils::timezoneOffsetFromString_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("secs");
    QTest::newRow("xep0082 tzd") << "-05:00" << -18000;
    // The sign covers the minutes too: -(5 * 3600 + 30 * 60) = -19800. Applying it to the hours
    // alone would give -16200.
    QTest::newRow("minus half") << "-05:30" << -19800;
    QTest::newRow("plus one") << "+01:00" << 3600;
    QTest::newRow("Z") << "Z" << 0;
    // Text that does not match yields 0, the same value as "Z", so the return value alone does not
    // tell the two apart.
    QTest::newRow("one hour digit") << "+1:00" << 0;
    QTest::newRow("UTC") << "UTC" << 0;
    QTest::newRow("empty") << "" << 0;
    // The whole string must match; a valid offset with extra characters before or after it counts
    // as unreadable.
    QTest::newRow("trailing") << "+01:00x" << 0;
    QTest::newRow("leading") << "x+01:00" << 0;
}

void TestJxUtils::timezoneOffsetFromString() {
    QFETCH(QString, text);
    QFETCH(int, secs);
    QCOMPARE(JxUtils::timezoneOffsetFromString(text), secs);
}

void TestJxUtils::timezoneOffsetToString_data() {
    QTest::addColumn<int>("secs");
    QTest::addColumn<QString>("text");
    QTest::newRow("plus") << 19800 << "+05:30";
    QTest::newRow("minus") << -3600 << "-01:00";
    QTest::newRow("zero") << 0 << "Z";
    // "Z" is kept for exactly 0. An offset of 45 seconds is not zero, yet has no full minute, so
    // it prints as +00:00.
    QTest::newRow("seconds dropped") << 45 << "+00:00";
    // 86460 is one day (86400) plus 60 seconds; the day drops out and one minute remains.
    QTest::newRow("wraps the day") << 86460 << "+00:01";
    // INT_MIN has no positive counterpart in an int, so plainly negating it would overflow. The
    // text column holds just the expected prefix for this row.
    QTest::newRow("int min") << int(INT_MIN) << "-";
}

void TestJxUtils::timezoneOffsetToString() {
    QFETCH(int, secs);
    QFETCH(QString, text);
    if (secs == INT_MIN) {
        // Only that it neither crashes nor overflows (sanitizers watch).
        QVERIFY(JxUtils::timezoneOffsetToString(secs).startsWith(text));
        return;
    }
    QCOMPARE(JxUtils::timezoneOffsetToString(secs), text);
}

void TestJxUtils::randomInteger() {
    // Every value of a small range shows up, nothing outside it does.
    QVector<int> seen(256, 0);
    // 20000 draws over 256 values give about 78 hits each, so a value missing by pure chance is
    // practically impossible.
    for (int i = 0; i < 20000; ++i) {
        const int v = JxUtils::generateRandomInteger(256);
        // Must come before the increment: QVERIFY leaves the function on failure, which keeps a
        // bad value from indexing outside the vector.
        QVERIFY(v >= 0 && v < 256);
        ++seen[v];
    }
    QVERIFY(std::all_of(seen.begin(), seen.end(), [](int n) { return n > 0; }));
    // The upper bound is exclusive, so a bound of 1 leaves 0 as the sole result.
    for (int i = 0; i < 100; ++i) QCOMPARE(JxUtils::generateRandomInteger(1), 0);
    for (int i = 0; i < 100; ++i) {
        const int v = JxUtils::generateRandomInteger(2147483647);
        QVERIFY(v >= 0 && v < 2147483647);
    }
}

void TestJxUtils::randomBytes() {
    QCOMPARE(JxUtils::generateRandomBytes(0), QByteArray());
    // A negative count is treated like zero and gives an empty array.
    QCOMPARE(JxUtils::generateRandomBytes(-3), QByteArray());
    const QByteArray a = JxUtils::generateRandomBytes(32);
    const QByteArray b = JxUtils::generateRandomBytes(32);
    QCOMPARE(a.size(), 32);
    // Two 256-bit draws never agree unless the source repeats itself.
    QVERIFY(a != b);

    // Nonces must not follow the C library's or the toolkit's seedable generator: the
    // same seed before two draws must still give different bytes and integers.
    QVector<int> firstInts;
    QVector<int> secondInts;
    QByteArray firstBytes;
    QByteArray secondBytes;
    // Round 0 fills the first pair and round 1 the second, each straight after the same seeding.
    for (int round = 0; round < 2; ++round) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        qsrand(42);
        QT_WARNING_POP
        std::srand(42);
        (round ? secondBytes : firstBytes) = JxUtils::generateRandomBytes(32);
        // Sixteen draws of 30 bits make 480 bits per round, so equal lists cannot reasonably be
        // put down to chance.
        for (int i = 0; i < 16; ++i)
            (round ? secondInts : firstInts) << JxUtils::generateRandomInteger(1 << 30);
    }
    QVERIFY(firstBytes != secondBytes);
    QVERIFY(firstInts != secondInts);
}

void TestJxUtils::xmlHelpers() {
    QByteArray out;
    {
        // The inner block destroys the writer before the buffer is read. No writeStartDocument
        // call is made, so the output has no XML declaration.
        QXmlStreamWriter w(&out);
        w.writeStartElement(QStringLiteral("e"));
        // An empty value drops the attribute altogether, whereas the empty text element below is
        // still written, as a self-closing tag.
        helperToXmlAddAttribute(&w, QStringLiteral("empty"), QString());
        // Attributes have to be written before the first child element, since the stream writer
        // accepts them only while the start tag is open.
        helperToXmlAddAttribute(&w, QStringLiteral("a"), QStringLiteral("1&\""));
        helperToXmlAddTextElement(&w, QStringLiteral("none"), QString());
        helperToXmlAddTextElement(&w, QStringLiteral("t"), QStringLiteral("x<y"));
        w.writeEndElement();
    }
    QCOMPARE(QString::fromUtf8(out),
             QStringLiteral("<e a=\"1&amp;&quot;\"><none/><t>x&lt;y</t></e>"));
}

// The expected string is a literal, so it has to be changed together with the value JxVersion
// returns.
void TestJxUtils::version() { QCOMPARE(JxVersion(), QStringLiteral("0.9.3")); }

// Supplies a main with a core application only, so no display is needed. The moc include after it
// is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestJxUtils)
#include "tst_utils.moc"
