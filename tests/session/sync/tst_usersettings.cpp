// The per-account user settings: defaults, the stored record (read back through leveldb and
// SM4 outside the program, and checked against Python's struct), short and damaged records,
// the settings map, the lock words and the diagnostic line.

#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/sync/UserSettings.h"
#include "storage/localdb.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/StoredValues.h"
#include "support/TempWorkingDir.h"

#include <QtTest/QtTest>

#include <memory>

using namespace Xmpp;

namespace {

// Runs the per-account settings through their whole life: a cached entry is changed in place,
// written as one binary record, read back with or without a reload, filled from a map and printed
// as a diagnostic line. The tests compare a compact text made by flags, so one wrong or swapped
// value shows at its position. Stored bytes are checked against a second encoder in Python. The
// fixture opens a database for a new account before each test and closes it afterwards. A test
// that closes the database itself opens it again at its end.
const QByteArray kKey =
    QByteArray::fromHex("202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f");

// Every switch as a text of 14 digits in the stored order, with the lock kind as its digit.
QString flags(const UserSettings &s) {
    QString out;
    // The defaults read 000e0001111011: two switches off, lock kind 0, an empty pattern, three
    // switches off, four on, publicSwitch off and the two searchable switches on. Expected texts
    // in the tests depend on this order, so a new value here changes them all.
    for (bool b : {s.security.passcodeAuthTouchID, s.security.securityModeAutoClose})
        out += b ? '1' : '0';
    // The kinds used with this text are 0 to 3, one digit each. A kind of 10 or more would shift
    // each later position.
    out += QString::number(int(s.security.appLock));
    // isNull is asked first because a null QString is also empty; the other way round, n could
    // never appear. The letter hides the pattern's content, so a test that cares about the text
    // has to compare it separately.
    out += s.security.appLockPattern.isNull() ? 'n'
                                              : (s.security.appLockPattern.isEmpty() ? 'e' : 'p');
    for (bool b :
         {s.security.autoScanDorsk, s.security.screenshotPunish, s.security.secModeSwitchHidden,
          s.sendDestroyReceipts, s.sendRecvReadReceipts, s.showReceiptsLabel, s.showPhoneToContacts,
          s.publicSwitch, s.phoneSearchable, s.orvoIdSearchable})
        out += b ? '1' : '0';
    return out;
}

// The record as the data stream writes it: struct's big-endian booleans, a signed 32-bit
// lock kind and the pattern's byte length (UTF-16, all ones for a null string).
QByteArray structRecord(const QString &values) {
    // The text splits at the bar into 13 comma-separated numbers and the pattern. The numbers are
    // two switches, the lock kind and ten more switches. With > struct adds no padding, so an
    // empty pattern gives 6 + 4 + 0 + 10 = 20 bytes. The pattern written here is never null: an
    // empty one has length 0, not all ones. Hex output keeps the bytes intact on their way through
    // standard output.
    const TestSupport::PythonResult r = TestSupport::runPython(QStringLiteral(R"(
import struct, sys
v = [int(x) for x in sys.argv[1].split(',')]
pattern = sys.argv[2].encode('utf-16-be')
out = struct.pack('>??i', bool(v[0]), bool(v[1]), v[2])
out += struct.pack('>I', len(pattern)) + pattern
out += struct.pack('>' + '?' * 10, *[bool(x) for x in v[3:]])
sys.stdout.write(out.hex())
)"),
                                                               values.split(QLatin1Char('|')));
    // A failed script gives its error text in place of a record, so the comparison in the calling
    // test fails and prints the reason.
    return r.ok ? QByteArray::fromHex(r.output) : QByteArray("python failed: ") + r.error.toUtf8();
}

} // namespace

// Qt Test runs the private slots and calls init and cleanup around every data row, not just around
// every function. The helpers above the slots section are therefore not run as tests.
class TestUserSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::TempWorkingDir> m_dir;
    // One object serves the whole run, so the counter keeps rising and even two rows of the same
    // test get different accounts.
    int m_account = 0;
    QString m_jid;

    // Every test has an account of its own: the cache lives as long as the process.
    void openAccount() {
        m_jid = QStringLiteral("u%1@im.test").arg(++m_account);
        // A failing QVERIFY leaves only this helper, but the failure is recorded, and since init
        // is the caller Qt Test then skips the test function.
        QVERIFY(Local::DB::initDB(m_jid, kKey));
    }
    // Writes under the same key as the settings but goes round toRecord, so a test can plant bytes
    // that no save would produce. It leaves the cached entry alone, which is why the reader asks
    // for a reload.
    bool storeRaw(const QByteArray &record) {
        return Local::DB::setValueForKey(QStringLiteral("user:settings:") + m_jid, record);
    }

private slots:
    // The directory comes first and the database second; cleanup takes them down in the opposite
    // order, so the database is closed before its surroundings go.
    void init() {
        m_dir = std::make_unique<TestSupport::TempWorkingDir>();
        openAccount();
    }
    void cleanup() {
        Local::DB::closeDB();
        m_dir.reset();
    }

    void freshAccountHasTheDefaults() {
        const UserSettings &s = userSettings(m_jid);
        QCOMPARE(flags(s), QStringLiteral("000e0001111011"));
        QVERIFY(s.idCard.isNull());
        QCOMPARE(s.toString(),
                 QStringLiteral("User Settings: Security (passcodeAuthTouchID = off, "
                                "securityModeAutoClose off, appLock close, autoScanDorsk off, "
                                "secModeSwitchHidden off, screenshotPunish off), Privacy "
                                "(sendDestroyReceipts on, sendRecvReadReceipts on, "
                                "showReceiptsLabel on, showPhoneToContacts on), ID Searchable "
                                "(phoneSearchable on, orvoIdSearchable on, publicSwitch off)"));
        // Defaults are cached, not stored.
        QVERIFY(!Local::DB::valueForKey(QStringLiteral("user:settings:") + m_jid).isValid());
    }

    void ownNameIsTheBareJid() {
        setSelf(QStringLiteral("u77"));
        server().xmppDomain = QStringLiteral("im.example");
        QCOMPARE(userSettingsName(), QStringLiteral("u77@im.example"));
        // The own name is set through a free function and outlives this test object's state, so it
        // is emptied again for the tests that follow.
        setSelf(QString());
    }

    // Each value survives a save and a reload on its own (its neighbours keep the default),
    // so a swapped pair in the record shows.
    void eachValueSurvivesSaveAndReload_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("passcodeAuthTouchID") << "passcodeAuthTouchID"
                                             << "100e0001111011";
        QTest::newRow("securityModeAutoClose") << "securityModeAutoClose"
                                               << "010e0001111011";
        QTest::newRow("appLock") << "appLock"
                                 << "003e0001111011";
        // The lock kind stays 0 here: a pattern is kept even when the lock is not of the pattern
        // kind.
        QTest::newRow("appLockPattern") << "appLockPattern"
                                        << "000p0001111011";
        QTest::newRow("autoScanDorsk") << "autoScanDorsk"
                                       << "000e1001111011";
        QTest::newRow("screenshotPunish") << "screenshotPunish"
                                          << "000e0101111011";
        QTest::newRow("secModeSwitchHidden") << "secModeSwitchHidden"
                                             << "000e0011111011";
        // From here the switches that are on by default are turned off, since setting them to true
        // would prove nothing. publicSwitch is the exception, being off by default.
        QTest::newRow("sendDestroyReceipts") << "sendDestroyReceipts"
                                             << "000e0000111011";
        QTest::newRow("sendRecvReadReceipts") << "sendRecvReadReceipts"
                                              << "000e0001011011";
        QTest::newRow("showReceiptsLabel") << "showReceiptsLabel"
                                           << "000e0001101011";
        QTest::newRow("showPhoneToContacts") << "showPhoneToContacts"
                                             << "000e0001110011";
        QTest::newRow("publicSwitch") << "publicSwitch"
                                      << "000e0001111111";
        QTest::newRow("phoneSearchable") << "phoneSearchable"
                                         << "000e0001111001";
        QTest::newRow("orvoIdSearchable") << "orvoIdSearchable"
                                          << "000e0001111010";
    }
    void eachValueSurvivesSaveAndReload() {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        UserSettings &s = userSettings(m_jid);
        auto &sec = s.security;
        // The lambdas capture s and sec by reference, so they change the cached entry itself and
        // not a copy.
        const QMap<QString, std::function<void()>> change{
            {"passcodeAuthTouchID", [&] { sec.passcodeAuthTouchID = true; }},
            {"securityModeAutoClose", [&] { sec.securityModeAutoClose = true; }},
            {"appLock", [&] { sec.appLock = AppLockTypePattern; }},
            {"appLockPattern", [&] { sec.appLockPattern = QStringLiteral("1-5-9-6"); }},
            {"autoScanDorsk", [&] { sec.autoScanDorsk = true; }},
            {"screenshotPunish", [&] { sec.screenshotPunish = true; }},
            {"secModeSwitchHidden", [&] { sec.secModeSwitchHidden = true; }},
            {"sendDestroyReceipts", [&] { s.sendDestroyReceipts = false; }},
            {"sendRecvReadReceipts", [&] { s.sendRecvReadReceipts = false; }},
            {"showReceiptsLabel", [&] { s.showReceiptsLabel = false; }},
            {"showPhoneToContacts", [&] { s.showPhoneToContacts = false; }},
            {"publicSwitch", [&] { s.publicSwitch = true; }},
            {"phoneSearchable", [&] { s.phoneSearchable = false; }},
            {"orvoIdSearchable", [&] { s.orvoIdSearchable = false; }},
        };
        // A name missing from the map would yield an empty std::function, and calling that throws.
        // Every field name in the data rows therefore needs an entry above.
        change.value(field)();
        QVERIFY(saveUserSettings(m_jid));
        s = UserSettings(); // only the stored record can bring the value back
        UserSettings &back = userSettings(m_jid, true);
        // The reload must refill the same object. Callers hold references such as s and sec, which
        // would dangle or go stale if the entry were replaced.
        QCOMPARE(&back, &s);
        QCOMPARE(flags(back), expected);
        // flags shows only p for any non-empty pattern, so the text itself is compared here.
        if (field == QLatin1String("appLockPattern"))
            QCOMPARE(back.security.appLockPattern, QStringLiteral("1-5-9-6"));
    }

    // The cached entry is what callers change: without reload they see their change, also
    // when it was never saved; a reload brings back the stored state and no identity card.
    void cacheAndReload() {
        UserSettings &s = userSettings(m_jid);
        s.publicSwitch = true;
        QVERIFY(saveUserSettings(m_jid));
        // Set after the save on purpose: the store holds true for this switch and the cache false,
        // which tells the two sources apart below.
        s.sendRecvReadReceipts = false;
        s.idCard = QStringLiteral("110101199003070000");
        // Adding a second account must neither move the first entry nor share its values; the
        // address and the values of s are checked right after.
        UserSettings &other = userSettings(QStringLiteral("someone@im.test"));
        other.publicSwitch = false;
        QCOMPARE(&userSettings(m_jid), &s);
        QVERIFY(!userSettings(m_jid).sendRecvReadReceipts);
        QCOMPARE(userSettings(m_jid).idCard, QStringLiteral("110101199003070000"));

        UserSettings &reloaded = userSettings(m_jid, true);
        QCOMPARE(&reloaded, &s);
        QVERIFY(reloaded.publicSwitch);
        QVERIFY(reloaded.sendRecvReadReceipts);
        // The card number is not part of the record, so a reload has nothing to restore it from
        // and leaves it null.
        QVERIFY(reloaded.idCard.isNull());
    }

    // The stored bytes, read outside the program (plyvel and SM4), are the record Python's
    // struct makes: the defaults, and a record with every value changed. Neither the
    // identity card nor anything of the settings reaches the log.
    void storedRecordMatchesStruct_data() {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("values");
        QTest::newRow("defaults") << false << "0,0,0,0,0,0,1,1,1,1,0,1,1|";
        // Read receipts stay on: the two receipt switches differ, so their order shows.
        QTest::newRow("every other value changed")
            << true << "1,1,2,1,1,1,0,1,0,0,1,0,0|\u56fe-1-5-9";
    }
    void storedRecordMatchesStruct() {
        QFETCH(bool, changed);
        QFETCH(QString, values);
        // Capturing starts before the settings are touched, so whatever the save and the reload
        // log is included.
        TestSupport::LogCapture log;
        UserSettings &s = userSettings(m_jid);
        s.idCard = QStringLiteral("ID-0123456789");
        if (changed) {
            // The first character is outside ASCII: its two bytes, 56 fe, would reveal a wrong
            // byte order or a narrower encoding. The seven characters take 14 bytes, so this
            // record is 34 bytes long.
            s.security = {true, true, AppLockTypeDorsk, QStringLiteral("\u56fe-1-5-9"), true,
                          true, true};
            s.sendDestroyReceipts = s.showReceiptsLabel = false;
            s.showPhoneToContacts = s.phoneSearchable = s.orvoIdSearchable = false;
            s.publicSwitch = true;
        }
        // Compared in memory before anything is stored, so a failure here points at the encoding
        // and a failure further down at the storage.
        QCOMPARE(s.toRecord(), structRecord(values));
        QVERIFY(saveUserSettings(m_jid));
        (void)userSettings(m_jid, true);

        const QString path = Local::DB::infoDBPath(m_jid);
        const QString key = QStringLiteral("user:settings:") + m_jid;
        // leveldb lets only one process hold a database open, so it has to be closed before the
        // outside reader can open it.
        Local::DB::closeDB();
        QString error;
        const auto stored = TestSupport::readStoredValues(path, kKey, {key}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QByteArray bytes = stored.value(key).toByteArray();
        QCOMPARE(bytes, structRecord(values));
        // Looks for the start of the card number as UTF-16. The five bytes begin at the I, not at
        // its zero byte, and so match in either byte order. The explicit length is needed because
        // a plain C string would end at the first zero.
        QVERIFY(!bytes.contains(QByteArray("I\0D\0-", 5)));
        QVERIFY(!log.contains(QStringLiteral("ID-0123456789")));
        QVERIFY(!log.contains(QStringLiteral("1-5-9")));
        QVERIFY(Local::DB::initDB(m_jid, kKey));
    }

    // Values missing from a short or damaged record read as false, 0 or a null string;
    // nothing stored reads as the defaults.
    void shortAndDamagedRecords_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("expected");
        // Two bytes fill the first two switches. The missing pattern reads as null (n), unlike the
        // empty default (e), and switches that are on by default read as off.
        QTest::newRow("two switches") << QByteArray::fromHex("0101") << "110n0000000000";
        QTest::newRow("up to the lock kind")
            << QByteArray::fromHex("000000000003") << "003n0000000000";
        // The length announces 8 bytes but 2 follow. The half pattern is dropped whole, while the
        // lock kind read before it is kept.
        QTest::newRow("pattern cut short")
            << QByteArray::fromHex("000000000003000000080031") << "003n0000000000";
        // All ones in the length field mean null and take no further bytes, so the last two bytes
        // are autoScanDorsk and screenshotPunish.
        QTest::newRow("null pattern, then cut")
            << QByteArray::fromHex("010000000000ffffffff0101") << "100n1100000000";
        // UTF-16 text cannot have 3 bytes. Eight bytes of 01 follow, yet every later switch reads
        // 0: after a bad length nothing more is taken from the record.
        QTest::newRow("odd pattern length")
            << QByteArray::fromHex("000000000001000000030031000101010101010101")
            << "001n0000000000";
        // Announces 2147483646 bytes with a single one behind it; the outcome must be the same
        // null pattern as for any other cut.
        QTest::newRow("huge pattern length")
            << QByteArray::fromHex("0000000000017ffffffe00") << "001n0000000000";
        // Length 0 gives an empty pattern, ten switches follow, and the trailing ff is ignored.
        QTest::newRow("longer than 14 values")
            << QByteArray::fromHex("0101000000020000000001010101010101010101ff")
            << "112e1111111111";
    }
    void shortAndDamagedRecords() {
        QFETCH(QByteArray, record);
        QFETCH(QString, expected);
        QVERIFY(storeRaw(record));
        QCOMPARE(flags(userSettings(m_jid, true)), expected);
    }

    void storageRefusalIsReported() {
        userSettings(m_jid).publicSwitch = true;
        Local::DB::closeDB();
        TestSupport::LogCapture log;
        QVERIFY(!saveUserSettings(m_jid));
        QVERIFY(log.contains(QStringLiteral("user settings not stored")));
        // The failed save leaves the change in the cache, and reading it without a reload works
        // while the database is closed.
        QVERIFY(userSettings(m_jid).publicSwitch);
        QVERIFY(Local::DB::initDB(m_jid, kKey));
    }

    // Only the keys present change; a switch is on exactly for "on".
    void settingsMap_data() {
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty map") << QVariantMap{} << "000e0001111011";
        QTest::newRow("read receipts off alone")
            << QVariantMap{{"sendRecvReadReceipts", "off"}} << "000e0001011011";
        QTest::newRow("ON is not on") << QVariantMap{{"publicSwitch", "ON"}} << "000e0001111011";
        QTest::newRow("public on") << QVariantMap{{"publicSwitch", "on"}} << "000e0001111111";
        // Three of these four keys are names of real fields, but the map does not set them:
        // phoneSearchable and showPhoneToContacts stay on and autoScanDorsk stays off.
        QTest::newRow("unknown keys ignored") << QVariantMap{{"phoneSearchable", "off"},
                                                             {"showPhoneToContacts", "off"},
                                                             {"autoScanDorsk", "on"},
                                                             {"alias", "x"}}
                                              << "000e0001111011";
        QTest::newRow("lock and pattern")
            << QVariantMap{{"appLock", "pattern"}, {"appLockPattern", "3-2-1"}} << "003p0001111011";
        QTest::newRow("unknown lock word") << QVariantMap{{"appLock", "face"}} << "000e0001111011";
        // The receipt switches get three different words that are not "on", the empty one
        // included, and all end up off. Positions the map cannot reach keep their defaults, such
        // as the 1 of showPhoneToContacts.
        QTest::newRow("every switch")
            << QVariantMap{{"passcodeAuthTouchID", "on"}, {"securityModeAutoClose", "on"},
                           {"secModeSwitchHidden", "on"}, {"sendRecvReadReceipts", "no"},
                           {"sendDestroyReceipts", ""},   {"showReceiptsLabel", "off"},
                           {"publicSwitch", "on"}}
            << "110e0010001111";
    }
    void settingsMap() {
        QFETCH(QVariantMap, map);
        QFETCH(QString, expected);
        UserSettings s;
        s.load(map);
        QCOMPARE(flags(s), expected);
    }

    void lockWords_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("back");
        QTest::newRow("close") << "close" << 0 << "close";
        QTest::newRow("touchid") << "touchid" << 1 << "touchid";
        QTest::newRow("dorsk") << "dorsk" << 2 << "dorsk";
        QTest::newRow("pattern") << "pattern" << 3 << "pattern";
        // Words are matched with their case. One that does not match falls back to kind 0, so the
        // way back gives "close" and not the word put in.
        QTest::newRow("capital Pattern") << "Pattern" << 0 << "close";
        QTest::newRow("TouchID") << "TouchID" << 0 << "close";
        QTest::newRow("empty") << "" << 0 << "close";
    }
    void lockWords() {
        QFETCH(QString, word);
        QFETCH(int, kind);
        QFETCH(QString, back);
        QCOMPARE(int(UserSettings::appLockEnumByString(word)), kind);
        QCOMPARE(UserSettings::appLockStringByEnum(AppLockType(kind)), back);
        // 7 lies outside the four kinds, and the conversion still has to answer with a valid word.
        QCOMPARE(UserSettings::appLockStringByEnum(AppLockType(7)), QStringLiteral("close"));
    }

    void diagnosticLineShowsEverySwitchButNoSecret() {
        UserSettings s;
        // The sixth value is screenshotPunish, off here while its neighbours are on. The
        // diagnostic line prints it after secModeSwitchHidden, not before as here, so a mix-up of
        // the two would show.
        s.security = {true, false, AppLockTypeTouchID, QStringLiteral("9-8-7"), true, false, true};
        s.sendDestroyReceipts = false;
        s.showPhoneToContacts = false;
        s.orvoIdSearchable = false;
        s.publicSwitch = true;
        s.idCard = QStringLiteral("ID-42");
        // The whole line is compared, so a pattern or card number appearing anywhere in it would
        // fail the test.
        QCOMPARE(s.toString(),
                 QStringLiteral("User Settings: Security (passcodeAuthTouchID = on, "
                                "securityModeAutoClose off, appLock touchid, autoScanDorsk on, "
                                "secModeSwitchHidden on, screenshotPunish off), Privacy "
                                "(sendDestroyReceipts off, sendRecvReadReceipts on, "
                                "showReceiptsLabel on, showPhoneToContacts off), ID Searchable "
                                "(phoneSearchable on, orvoIdSearchable off, publicSwitch on)"));
        UserSettings copy(s);
        // Checked separately because the records compared next do not contain the card number and
        // would match without it.
        QCOMPARE(copy.idCard, QStringLiteral("ID-42"));
        QCOMPARE(copy.toRecord(), s.toRecord());
    }
};

// Starts a QCoreApplication without GUI support, so the test needs no display.
QTEST_GUILESS_MAIN(TestUserSettings)
#include "tst_usersettings.moc"
