// The saved-accounts file, read back and written against the openssl command as the
// independent reference of its 528-byte AES-256-CBC blocks.

#include "core/types.h"
#include "crypto/legacysettings.h"
#include "protocol/xmppHeader.h"
#include "session/registry/AccountManager.h"

#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/OpenSslEnc.h"
#include "support/TempWorkingDir.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest/QtTest>

using XmppStorage::AccountManager;

namespace {

// Checks the saved-accounts store from both sides: files it writes are decrypted by the openssl
// command, and files encrypted by openssl are given to it to read. The helpers build and undo the
// block format, while a store with a fixed clock makes the time rules repeatable. Tests usually
// write or change the file through one store object and then open a second one on the same path,
// so that the result comes from disk and not from memory. A key file sits beside the accounts file
// and has to be in place before a prepared file can be read. Times are in milliseconds: 24 * 60 *
// 60 * 1000 = 86400000.
constexpr qint64 kDay = 86400000;
constexpr qint64 kNow = 1700000000000;
const QString kSession = Xmpp::XmppSaslMechanism::XmppSaslMechanismZIRADESKTOP;
const QString kPassword = Xmpp::XmppSaslMechanism::XmppSaslMechanismZIRADESKTOPSIGNATUREPWD;

// The block format made by openssl: 512-byte zero-filled blocks, each encrypted alone.
QByteArray opensslEncrypt(const QByteArray &plain, const QByteArray &key, const QByteArray &iv) {
    // 513 bytes give two rounds: bytes 0 to 511, then one byte followed by 511 zeros. Empty input
    // gives no block at all.
    QByteArray out;
    for (int at = 0; at < plain.size(); at += 512) {
        QByteArray block = plain.mid(at, 512);
        block.append(QByteArray(512 - block.size(), '\0'));
        // Each block starts again from the same IV, with no chaining from the block before. The
        // padding of a full 512-byte block adds 16 bytes, hence 528 per block.
        out += TestSupport::opensslEnc(block, key, iv);
    }
    return out;
}

// The reverse of opensslEncrypt(). The zero fill of the last block cannot be told from data, so
// the caller passes the true length.
QByteArray opensslDecrypt(const QByteArray &cipher, int size, const QByteArray &key,
                          const QByteArray &iv) {
    QByteArray out;
    // Takes whole 528-byte blocks only; a shorter remainder at the end is ignored.
    for (int at = 0; at + 528 <= cipher.size(); at += 528)
        out += TestSupport::opensslEnc(cipher.mid(at, 528), key, iv, true);
    return out.left(size);
}

// Replaces the store's clock, so that sign-in times and validity periods are measured from kNow
// instead of the machine's time.
class Clocked : public AccountManager {
public:
    explicit Clocked(const QString &path) : AccountManager(path) {}
    qint64 time = kNow;

protected:
    qint64 now() const override { return time; }
};

// One entry of the list as the file holds it, with both times set to `active`. The times go in as
// double, which is exact for millisecond values of this size.
QJsonObject account(const QString &name, qint64 active) {
    return QJsonObject{{"username", name},
                       {"password", ""},
                       {"loginType", kSession},
                       {"activeTime", double(active)},
                       {"lastManualLoginTime", double(active)},
                       {"passwrodSavedDuration", 0}};
}

} // namespace

// QtTest runs init() and cleanup() around each test function, and around each row of a data-driven
// one, so no row sees the files of another.
class AccountsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        _dir.reset(new TestSupport::TempWorkingDir());
        // The path is joined without a separator, so the directory's path has to end in one for
        // the file to land inside it.
        _path = _dir->path() + QStringLiteral("zdata/accounts");
        QDir().mkpath(_dir->path() + QStringLiteral("zdata"));
    }
    void cleanup() {
        // The legacy pair is process-wide. A failed check returns from the test function at once,
        // so the reset is repeated here, where it runs in any case.
        Orvo::resetLegacySettings();
        _dir.reset();
    }

    // The key file made at first use: 32 key and 16 IV bytes, random, owner-only.
    void keyAndFilesArePrivate() {
        Clocked store(_path);
        // The first save creates both files examined below.
        store.saveAccount(QStringLiteral("u1"));
        const QByteArray key = TestSupport::readFileBytes(store.keyFilePath());
        QCOMPARE(key.size(), 48);
        QVERIFY(key != QByteArray(48, '\0'));
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        for (const QString &file : {store.filePath(), store.keyFilePath()}) {
            const auto perms = QFileInfo(file).permissions();
            // Qt may also report the rights of the current user, which repeat the owner's here, so
            // those bits are masked out. Any group, other or execute bit left over fails the
            // comparison.
            QCOMPARE(perms & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerOnly);
        }
        // Another installation makes another key.
        TestSupport::TempWorkingDir other;
        QDir().mkpath(other.path() + "zdata");
        Clocked second(other.path() + "zdata/accounts");
        // The same account name as in the first directory, so the key cannot differ merely because
        // the content does.
        second.saveAccount(QStringLiteral("u1"));
        QVERIFY(TestSupport::readFileBytes(second.keyFilePath()) != key);
    }

    // What the store writes, decrypted by openssl: the JSON list under the members of the
    // format, the password member spelled as the format spells it; no password in the log.
    void writtenFileReadByOpenssl() {
        // Capturing starts before the store exists, so that messages from its construction are
        // covered too.
        TestSupport::LogCapture log;
        {
            Clocked store(_path);
            store.saveAccount(QStringLiteral("u7"));
            store.updateUserLoginType(QStringLiteral("u7"), kPassword);
            store.updateUserPassword(QStringLiteral("u7"), QStringLiteral("s3cret-pass"));
            store.updateUserPasswordDuration(QStringLiteral("u7"), 7 * kDay);
            store.setCurrentUser(QStringLiteral("u7"));
        }
        // The outer object is plain JSON; only its "data" member is encrypted, as base64 text.
        const QJsonObject outer =
            QJsonDocument::fromJson(TestSupport::readFileBytes(_path)).object();
        QCOMPARE(outer.value("ver").toInt(), 1);
        QCOMPARE(outer.value("tmpl").toString(), QStringLiteral("u7"));
        const int size = outer.value("size").toInt();
        const QByteArray cipher = QByteArray::fromBase64(outer.value("data").toString().toLatin1());
        // Rounds the size up to whole blocks: 200 bytes give 1 block and 528 bytes, 513 give 2 and
        // 1056.
        QCOMPARE(cipher.size(), (size + 511) / 512 * 528);
        const QByteArray keyFile = TestSupport::readFileBytes(_path + ".key");
        // The key file is the 32-byte key directly followed by the 16-byte IV.
        const QByteArray plain = opensslDecrypt(cipher, size, keyFile.left(32), keyFile.mid(32));
        const QJsonArray list = QJsonDocument::fromJson(plain).array();
        QCOMPARE(list.size(), 1);
        const QJsonObject a = list.at(0).toObject();
        QCOMPARE(a.value("username").toString(), QStringLiteral("u7"));
        QCOMPARE(a.value("password").toString(), QStringLiteral("s3cret-pass"));
        QCOMPARE(a.value("loginType").toString(), kPassword);
        QCOMPARE(qint64(a.value("passwrodSavedDuration").toDouble()), 7 * kDay);
        QCOMPARE(qint64(a.value("lastManualLoginTime").toDouble()), kNow);
        QVERIFY(!log.contains(QStringLiteral("s3cret-pass")));

        // A new object on the same path has to find the values in the file.
        Clocked again(_path);
        QCOMPARE(again.userPassword(QStringLiteral("u7")), QStringLiteral("s3cret-pass"));
        QCOMPARE(again.currentUser(), QStringLiteral("u7"));
    }

    // Plain lists of 512 and 513 bytes made by openssl: one and two blocks, and the list
    // comes back cut to exactly its size (a zero byte left over would spoil the JSON).
    void blockBoundaries_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("cipher");
        QTest::newRow("512") << 512 << 528;
        QTest::newRow("513") << 513 << 1056;
    }
    void blockBoundaries() {
        QFETCH(int, size);
        QFETCH(int, cipher);
        const QByteArray key(32, '\x11'), iv(16, '\x22');
        // Written before the store is opened, so that it uses this known pair instead of making a
        // random one.
        QVERIFY(TestSupport::writeFileBytes(_path + ".key", key + iv));
        QByteArray plain = "[" + QJsonDocument(account("u3", 5)).toJson(QJsonDocument::Compact);
        // JSON allows spaces before the closing bracket, so they stretch the list to the wanted
        // length without changing its meaning. With 200 bytes so far and a size of 512, 311 spaces
        // and the bracket follow.
        plain += QByteArray(size - plain.size() - 1, ' ') + "]";
        // Also catches an entry that has outgrown the size, where no spaces could make it fit.
        QCOMPARE(plain.size(), size);
        const QByteArray data = opensslEncrypt(plain, key, iv);
        QCOMPARE(data.size(), cipher);
        const QJsonObject outer{{"size", size},
                                {"data", QString::fromLatin1(data.toBase64())},
                                {"ver", 1},
                                {"tmpl", "u3"}};
        QVERIFY(TestSupport::writeFileBytes(_path,
                                            QJsonDocument(outer).toJson(QJsonDocument::Compact)));
        Clocked store(_path);
        QCOMPARE(store.getAccountList(), QStringList{QStringLiteral("u3")});
        QCOMPARE(store.userLoginType(QStringLiteral("u3")), kSession);
    }

    // A file of 12 accounts keeps the 10 most recently active at the next change and
    // lists 5.
    void twelveAccounts() {
        const QByteArray key(32, '\x33'), iv(16, '\x44');
        QVERIFY(TestSupport::writeFileBytes(_path + ".key", key + iv));
        QJsonArray list;
        // Activity rises with the number, so u12 is the most recent and u1 and u2 are the ones to
        // go.
        for (int i = 1; i <= 12; ++i) list.append(account(QStringLiteral("u%1").arg(i), i * 1000));
        const QByteArray plain = QJsonDocument(list).toJson(QJsonDocument::Compact);
        const QJsonObject outer{
            {"size", plain.size()},
            {"data", QString::fromLatin1(opensslEncrypt(plain, key, iv).toBase64())},
            {"ver", 1},
            {"tmpl", "u1"}};
        QVERIFY(TestSupport::writeFileBytes(_path,
                                            QJsonDocument(outer).toJson(QJsonDocument::Compact)));
        {
            Clocked store(_path);
            QCOMPARE(store.getAccountList(), (QStringList{"u12", "u11", "u10", "u9", "u8"}));
            // Reading alone is not the change that trims the list; setting the current user causes
            // the write that does.
            store.setCurrentUser(QStringLiteral("u12"));
        }
        Clocked reread(_path);
        // sort() gives all the accounts kept, whereas getAccountList() stops at five.
        const QStringList kept = reread.sort();
        QCOMPARE(kept.size(), 10);
        QVERIFY(!kept.contains("u1") && !kept.contains("u2"));
        // An account that was dropped answers like an unknown one, with an empty login type.
        QCOMPARE(reread.userLoginType(QStringLiteral("u2")), QString());
    }

    void autoLogin_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("password");
        // Both durations are in milliseconds. The row values must have exactly the column's type,
        // hence the qint64(0) below.
        QTest::addColumn<qint64>("validity");
        QTest::addColumn<qint64>("signedInAgo");
        QTest::addColumn<bool>("allowed");
        const qint64 week = 7 * kDay;
        // A session sign-in depends on neither a saved password nor a validity period.
        QTest::newRow("session, no password") << kSession << "" << qint64(0) << kDay << true;
        QTest::newRow("password 6 days ago") << kPassword << "pw" << week << 6 * kDay << true;
        QTest::newRow("password 8 days ago") << kPassword << "pw" << week << 8 * kDay << false;
        // The limit is inclusive: an age equal to the validity still passes.
        QTest::newRow("exactly the validity") << kPassword << "pw" << week << week << true;
        // A negative age puts the sign-in one day after kNow. It is below the validity, yet must
        // be refused.
        QTest::newRow("sign-in in the future") << kPassword << "pw" << week << -kDay << false;
        QTest::newRow("no password saved") << kPassword << "" << week << kDay << false;
        QTest::newRow("validity 0") << kPassword << "pw" << qint64(0) << kDay << false;
        QTest::newRow("unknown type") << ""
                                      << "pw" << week << kDay << false;
    }
    void autoLogin() {
        QFETCH(QString, type);
        QFETCH(QString, password);
        QFETCH(qint64, validity);
        QFETCH(qint64, signedInAgo);
        QFETCH(bool, allowed);
        Clocked store(_path);
        const QString name = QStringLiteral("u5");
        // The sign-in time is set directly: 6 days ago is 1700000000000 - 518400000 =
        // 1699481600000. The updates that follow must leave it as it is, or the rows about age
        // would lose their meaning.
        store.addAcount(name, kNow - signedInAgo);
        store.updateUserLoginType(name, type);
        store.updateUserPassword(name, password);
        store.updateUserPasswordDuration(name, validity);
        QCOMPARE(store.userCanAutoLogin(name), allowed);
        QVERIFY(!store.userCanAutoLogin(QStringLiteral("u404")));
    }

    // An unchanged password leaves the file alone; the activity time always rewrites it.
    void writesOnlyOnChange() {
        Clocked store(_path);
        store.saveAccount(QStringLiteral("u1"));
        store.updateUserPassword(QStringLiteral("u1"), QStringLiteral("pw"));
        store.updateUserActiveTime(QStringLiteral("u1"));
        // With the file gone, its reappearance shows that a write took place.
        QVERIFY(QFile::remove(_path));
        store.updateUserPassword(QStringLiteral("u1"), QStringLiteral("pw"));
        // An update for an unknown account neither adds it nor writes.
        store.updateUserLoginType(QStringLiteral("u404"), kSession);
        QVERIFY(!QFile::exists(_path));
        // The clock still reads kNow, so even an activity time of equal value is written.
        store.updateUserActiveTime(QStringLiteral("u1"));
        QVERIFY(QFile::exists(_path));
    }

    // A file of an earlier version, under the deployment's legacy pair, is read; the next
    // write moves it to the installation's own key and the legacy pair no longer matters.
    void legacyPairOnlyReads() {
        const QByteArray legacyKey(32, '\x55'), legacyIv(16, '\x66');
        // The pair must be set before the store reads the file, as this directory has no key file
        // yet.
        QVERIFY(Orvo::cSetLegacyKey(legacyKey));
        QVERIFY(Orvo::cSetLegacyIV(legacyIv));
        const QByteArray plain =
            QJsonDocument(QJsonArray{account("u9", 9)}).toJson(QJsonDocument::Compact);
        const QJsonObject outer{
            {"size", plain.size()},
            {"data", QString::fromLatin1(opensslEncrypt(plain, legacyKey, legacyIv).toBase64())},
            {"ver", 1},
            {"tmpl", "u9"}};
        QVERIFY(TestSupport::writeFileBytes(_path,
                                            QJsonDocument(outer).toJson(QJsonDocument::Compact)));
        {
            Clocked store(_path);
            QCOMPARE(store.getAccountList(), QStringList{QStringLiteral("u9")});
            // The activity time is used because it writes even when nothing else has changed.
            store.updateUserActiveTime(QStringLiteral("u9"));
        }
        const QJsonObject written =
            QJsonDocument::fromJson(TestSupport::readFileBytes(_path)).object();
        const QByteArray cipher =
            QByteArray::fromBase64(written.value("data").toString().toLatin1());
        // The old pair must no longer yield any text from the new data.
        QVERIFY(
            opensslDecrypt(cipher, written.value("size").toInt(), legacyKey, legacyIv).isEmpty());
        // Without the legacy pair, the second store can read the list only with the installation's
        // own key.
        Orvo::resetLegacySettings();
        Clocked reread(_path);
        QCOMPARE(reread.getAccountList(), QStringList{QStringLiteral("u9")});
    }

    // A damaged file is dropped with one line saying why, and replaced at the next write.
    void damagedFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("why");
        // The rows go from the outside inwards: the file, its JSON, the object, the size and at
        // last the encrypted list.
        QTest::newRow("empty") << QByteArray() << "is empty";
        QTest::newRow("not JSON") << QByteArray("garbage") << "is no JSON or cut short";
        QTest::newRow("cut short")
            << QByteArray("{\"size\":10,\"data\":\"AAAA") << "is no JSON or cut short";
        QTest::newRow("no object") << QByteArray("[1,2]") << "holds no JSON object";
        QTest::newRow("size 0") << QByteArray(R"({"size":0,"data":"","ver":1})")
                                << "gives no usable size";
        QTest::newRow("undecryptable")
            << QByteArray(R"({"size":10,"data":")") + QByteArray(528, 'x').toBase64() + "\"}"
            << "the account list cannot be read";
        // 99999 bytes would need 196 blocks, or 103488 bytes of cipher, but only one block of 528
        // is there.
        QTest::newRow("size too large")
            << QByteArray(R"({"size":99999,"data":")") + QByteArray(528, 'x').toBase64() + "\"}"
            << "the account list cannot be read";
    }
    void damagedFiles() {
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        QVERIFY(TestSupport::writeFileBytes(_path, content));
        TestSupport::LogCapture log;
        Clocked store(_path);
        QVERIFY(store.getAccountList().isEmpty());
        // Exactly one line: opening the store and asking for the list must not report the same
        // damage twice.
        QCOMPARE(log.text().count(QStringLiteral("saved accounts: ")), 1);
        QVERIFY2(log.contains(why), qPrintable(log.text()));
        // The damage must not block later use: a save writes a good file, which the second store
        // then reads.
        store.saveAccount(QStringLiteral("u1"));
        Clocked reread(_path);
        QCOMPARE(reread.getAccountList(), QStringList{QStringLiteral("u1")});
    }

private:
    // Being a member, it is set up before the first test function and lasts until the test object
    // goes.
    InitOpenSSL _openssl; // the random key of the installation
    // Emptied by cleanup(), so one directory is gone before init() makes the next.
    QScopedPointer<TestSupport::TempWorkingDir> _dir;
    QString _path;
};

// Runs the tests without a GUI application. The include below it is needed because a class with
// Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(AccountsTest)
#include "tst_accounts.moc"
