// The legacy AES-256-CBC format, checked block by block against the openssl command.

#include "crypto/legacycrypt.h"
#include "crypto/legacysettings.h"

#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/OpenSslEnc.h"
#include "support/TempWorkingDir.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using TestSupport::opensslEnc;

QByteArray patterned(int size, int seed = 7) {
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i) out[i] = char((i * 31 + seed) & 0xff);
    return out;
}

using TestSupport::readFileBytes;
using TestSupport::writeFileBytes;

const char kTestKeyHex[] = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const char kTestIVHex[] = "f0e0d0c0b0a090807060504030201000";

} // namespace

class LegacyTest : public QObject {
    Q_OBJECT

private slots:
    // The program has no legacy key of its own: each test configures one, as a deployment
    // would.
    void init() {
        Orvo::resetLegacySettings();
        QVERIFY(Orvo::cSetLegacyKey(QByteArray::fromHex(kTestKeyHex)));
        QVERIFY(Orvo::cSetLegacyIV(QByteArray::fromHex(kTestIVHex)));
    }
    void cleanupTestCase() { Orvo::resetLegacySettings(); }

    void blocksMatchOpenssl_data();
    void blocksMatchOpenssl();
    void decryptionLengthRules();
    void brokenBlockFails();
    void settingsRefuseWrongSizes();
    void unconfiguredRefusesEverything();
    void settingsFromDeploymentFile_data();
    void settingsFromDeploymentFile();
    void legacyMessage_data();
    void legacyMessage();
    void legacyMessageRefusals_data();
    void legacyMessageRefusals();
    void legacyFileRoundTripAndNames();
    void legacyFileFailureLeavesNothing();
    void serialNumber();
};

void LegacyTest::blocksMatchOpenssl_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("customKey");
    QTest::newRow("1 byte") << 1 << false;
    QTest::newRow("511") << 511 << false;
    QTest::newRow("512 one block") << 512 << false;
    QTest::newRow("513 two blocks") << 513 << false;
    QTest::newRow("1000") << 1000 << false;
    QTest::newRow("1536 three blocks") << 1536 << false;
    QTest::newRow("configured key and IV") << 700 << true;
}

void LegacyTest::blocksMatchOpenssl() {
    QFETCH(int, size);
    QFETCH(bool, customKey);
    if (customKey) {
        QVERIFY(Orvo::cSetLegacyKey(patterned(32, 3)));
        QVERIFY(Orvo::cSetLegacyIV(patterned(16, 5)));
    }
    const QByteArray key = Orvo::cLegacyKey();
    const QByteArray iv = Orvo::cLegacyIV();
    const QByteArray plain = patterned(size);

    QByteArray cipher("keep");
    QVERIFY(Orvo::dataEncryption(plain, cipher));
    QVERIFY(cipher.startsWith("keep")); // appended, not replaced
    cipher.remove(0, 4);
    const int blocks = (size + 511) / 512;
    QCOMPARE(cipher.size(), blocks * 528);

    for (int b = 0; b < blocks; ++b) {
        QByteArray block = plain.mid(b * 512, 512);
        block.append(QByteArray(512 - block.size(), '\0'));
        const QByteArray expected = opensslEnc(block, key, iv);
        QCOMPARE(expected.size(), 528);
        QCOMPARE(cipher.mid(b * 528, 528).toHex(), expected.toHex());
    }

    QByteArray back;
    QVERIFY(Orvo::dataDecryption(cipher, back, quint32(size)));
    QCOMPARE(back, plain);
}

void LegacyTest::decryptionLengthRules() {
    const QByteArray plain = patterned(1000);
    QByteArray cipher;
    QVERIFY(Orvo::dataEncryption(plain, cipher));
    QCOMPARE(cipher.size(), 1056);

    // A length that does not fit the blocks cuts nothing: the zero filling comes back.
    TestSupport::TempWorkingDir workdir;
    QVERIFY(workdir.isValid());
    TestSupport::LogCapture log;
    QByteArray whole;
    QVERIFY(Orvo::dataDecryption(cipher, whole, 0));
    QVERIFY(log.contains(
        QStringLiteral("invalid data size. (encrypted data size 1056, origin data size 0)")));
    QCOMPARE(whole.size(), 1024);
    QCOMPARE(whole.left(1000), plain);
    QCOMPARE(whole.mid(1000), QByteArray(24, '\0'));

    QByteArray tooLong;
    QVERIFY(Orvo::dataDecryption(cipher, tooLong, 5000));
    QCOMPARE(tooLong.size(), 1024);

    // Bytes after the last whole block are ignored.
    QByteArray oneBlock;
    QVERIFY(Orvo::dataDecryption(cipher.left(1000), oneBlock, 512));
    QCOMPARE(oneBlock, plain.left(512));

    QByteArray none;
    QVERIFY(Orvo::dataEncryption(QByteArray(), none));
    QVERIFY(none.isEmpty());
    QVERIFY(Orvo::dataDecryption(QByteArray(), none, 0));
    QVERIFY(none.isEmpty());
}

void LegacyTest::brokenBlockFails() {
    QByteArray cipher;
    QVERIFY(Orvo::dataEncryption(patterned(600), cipher));
    cipher[1039] = char(cipher[1039] ^ 0x5a); // spoils the padding of the second block
    QByteArray plain;
    QVERIFY(!Orvo::dataDecryption(cipher, plain, 600));
    QCOMPARE(plain, patterned(600).left(512)); // the first block stays

    // A different key cannot read it either.
    QByteArray good;
    QVERIFY(Orvo::dataEncryption(patterned(100), good));
    QVERIFY(Orvo::cSetLegacyKey(patterned(32, 99)));
    QByteArray other;
    QVERIFY(!Orvo::dataDecryption(good, other, 100) || other != patterned(100));
}

void LegacyTest::settingsRefuseWrongSizes() {
    const QByteArray key = Orvo::cLegacyKey();
    const QByteArray iv = Orvo::cLegacyIV();
    QCOMPARE(key.size(), 32);
    QCOMPARE(iv.size(), 16);
    QVERIFY(!Orvo::cSetLegacyKey(QByteArray(31, 'k')));
    QVERIFY(!Orvo::cSetLegacyIV(QByteArray(17, 'i')));
    QCOMPARE(Orvo::cLegacyKey(), key);
    QCOMPARE(Orvo::cLegacyIV(), iv);
}

void LegacyTest::unconfiguredRefusesEverything() {
    // Data written under the deployment's key, then the key is gone: nothing is read or
    // written under some other key, and the log says why.
    QByteArray cipher;
    QVERIFY(Orvo::dataEncryption(patterned(700), cipher));
    const QString hex =
        QString::fromLatin1(opensslEnc("old text", Orvo::cLegacyKey(), Orvo::cLegacyIV()).toHex());
    QVERIFY(!hex.isEmpty());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString cipherPath = dir.filePath(QStringLiteral("c.bin"));
    QVERIFY(writeFileBytes(cipherPath, cipher));

    Orvo::resetLegacySettings();
    QVERIFY(!Orvo::hasLegacySettings());
    QVERIFY(Orvo::cLegacyKey().isEmpty() && Orvo::cLegacyIV().isEmpty());
    TestSupport::TempWorkingDir workdir;
    TestSupport::LogCapture log;

    QByteArray out("keep");
    QVERIFY(!Orvo::dataEncryption(patterned(10), out));
    QVERIFY(!Orvo::dataDecryption(cipher, out, 700));
    QCOMPARE(out, QByteArray("keep"));
    QVERIFY(Orvo::messageDecryption_old(hex).isEmpty());
    QString plainPath = dir.filePath(QStringLiteral("p.txt"));
    QCOMPARE(Orvo::fileDecryption(cipherPath, plainPath, 700), qint64(0));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("c.bin")});
    QCOMPARE(log.text().count(QStringLiteral(
                 "legacy key and IV not configured: legacy data cannot be read or written.")),
             4);

    // A key without its IV is not a configuration either.
    QVERIFY(Orvo::cSetLegacyKey(QByteArray::fromHex(kTestKeyHex)));
    QVERIFY(!Orvo::hasLegacySettings());
    QVERIFY(!Orvo::dataDecryption(cipher, out, 700));
    QVERIFY(Orvo::cSetLegacyIV(QByteArray::fromHex(kTestIVHex)));
    QVERIFY(Orvo::dataDecryption(cipher, out, 700));
    QCOMPARE(out.mid(4), patterned(700));
}

void LegacyTest::settingsFromDeploymentFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("configured");
    const QByteArray key = QByteArray("key=") + kTestKeyHex + "\n";
    const QByteArray iv = QByteArray("iv=") + kTestIVHex + "\n";
    QTest::newRow("key and IV") << "[legacy]\n" + key + iv << true << true;
    QTest::newRow("upper-case digits, beside other sections")
        << "[protocol]\nnamespaceBase=https://im.example.com\n[legacy]\nkey=" +
               QByteArray(kTestKeyHex).toUpper() + "\niv=" + QByteArray(kTestIVHex).toUpper() + "\n"
        << true << true;
    QTest::newRow("no legacy section")
        << QByteArray("[protocol]\nnamespaceBase=https://x.y\n") << true << false;
    QTest::newRow("key without IV") << "[legacy]\n" + key << false << false;
    QTest::newRow("IV without key") << "[legacy]\n" + iv << false << false;
    QTest::newRow("short key") << "[legacy]\nkey=" + QByteArray(kTestKeyHex).left(62) + "\n" + iv
                               << false << false;
    QTest::newRow("long IV") << "[legacy]\n" + key + "iv=" + kTestIVHex + "00\n" << false << false;
    QTest::newRow("not hexadecimal")
        << "[legacy]\nkey=" + QByteArray(kTestKeyHex).replace('a', 'g') + "\n" + iv << false
        << false;
}

void LegacyTest::settingsFromDeploymentFile() {
    QFETCH(QByteArray, content);
    QFETCH(bool, accepted);
    QFETCH(bool, configured);
    Orvo::resetLegacySettings();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("deployment.ini"));
    QVERIFY(writeFileBytes(path, content));

    QString error;
    QCOMPARE(Orvo::loadLegacySettings(path, &error), accepted);
    QCOMPARE(Orvo::hasLegacySettings(), configured);
    if (configured) {
        QCOMPARE(Orvo::cLegacyKey(), QByteArray::fromHex(kTestKeyHex));
        QCOMPARE(Orvo::cLegacyIV(), QByteArray::fromHex(kTestIVHex));
    } else {
        QVERIFY(Orvo::cLegacyKey().isEmpty() && Orvo::cLegacyIV().isEmpty());
    }
    if (!accepted) {
        QVERIFY(!error.isEmpty());
        QVERIFY(!error.contains(QLatin1String(kTestKeyHex).left(16), Qt::CaseInsensitive));
    }

    // A refused file leaves a configuration that was there untouched.
    QVERIFY(Orvo::cSetLegacyKey(patterned(32, 1)));
    QVERIFY(Orvo::cSetLegacyIV(patterned(16, 2)));
    Orvo::loadLegacySettings(path);
    QCOMPARE(Orvo::cLegacyKey(), configured ? QByteArray::fromHex(kTestKeyHex) : patterned(32, 1));
    QVERIFY(!Orvo::loadLegacySettings(dir.filePath(QStringLiteral("missing.ini")), &error));
}

void LegacyTest::legacyMessage_data() {
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<bool>("upperHex");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain text") << QByteArray("hello") << false << QStringLiteral("hello");
    QTest::newRow("upper-case hex, trimmed")
        << QByteArray("  \n hi there \r\n") << true << QStringLiteral("hi there");
    QTest::newRow("ends at a zero byte")
        << QByteArray("abc\0def", 7) << false << QStringLiteral("abc");
    QTest::newRow("utf-8") << QStringLiteral("\u4f60\u597d").toUtf8() << false
                           << QStringLiteral("\u4f60\u597d");
    QTest::newRow("largest plaintext")
        << QByteArray(16384, 'x') << false << QString(16384, QLatin1Char('x'));
}

void LegacyTest::legacyMessage() {
    QFETCH(QByteArray, plain);
    QFETCH(bool, upperHex);
    QFETCH(QString, expected);
    QByteArray hex = opensslEnc(plain, Orvo::cLegacyKey(), Orvo::cLegacyIV()).toHex();
    QVERIFY(!hex.isEmpty());
    if (upperHex) hex = hex.toUpper();
    QCOMPARE(Orvo::messageDecryption_old(QString::fromLatin1(hex)), expected);
}

void LegacyTest::legacyMessageRefusals_data() {
    QTest::addColumn<QString>("text");
    // Rows are made before init() runs: the configured values, named directly.
    const QByteArray key = QByteArray::fromHex(kTestKeyHex);
    const QByteArray iv = QByteArray::fromHex(kTestIVHex);
    QTest::newRow("empty") << QString();
    QTest::newRow("not hex") << QStringLiteral("zz00112233445566778899aabbccddeeff");
    QTest::newRow("odd length") << QStringLiteral("0011223");
    QTest::newRow("not a whole block") << QStringLiteral("00112233");
    QTest::newRow("over 16 KiB of plaintext")
        << QString::fromLatin1(opensslEnc(QByteArray(16385, 'y'), key, iv).toHex());
    QTest::newRow("far over 16 KiB")
        << QString::fromLatin1(opensslEnc(QByteArray(100000, 'y'), key, iv).toHex());
}

void LegacyTest::legacyMessageRefusals() {
    QFETCH(QString, text);
    QVERIFY(Orvo::messageDecryption_old(text).isEmpty());
}

void LegacyTest::legacyFileRoundTripAndNames() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Three pieces of 1,000 blocks or fewer; the last one cut to the stored length.
    const QByteArray plain = patterned(1200000 + 77);
    QByteArray cipher;
    QVERIFY(Orvo::dataEncryption(plain, cipher));
    const QString cipherPath = dir.filePath(QStringLiteral("c.bin"));
    QVERIFY(writeFileBytes(cipherPath, cipher));

    QVERIFY(writeFileBytes(dir.filePath(QStringLiteral("y")), "old"));
    QVERIFY(writeFileBytes(dir.filePath(QStringLiteral("y1")), "old"));
    QString out = dir.filePath(QStringLiteral("y"));
    TestSupport::TempWorkingDir workdir;
    TestSupport::LogCapture log;
    QCOMPARE(Orvo::fileDecryption(cipherPath, out, plain.size()), qint64(plain.size()));
    QVERIFY(log.contains(
        QStringLiteral("decrypt file(%1) success: cipher len %2, plain len %3")
            .arg(cipherPath, QString::number(cipher.size()), QString::number(plain.size()))));
    for (const QByteArray &secret : {Orvo::cLegacyKey(), Orvo::cLegacyIV()})
        QVERIFY(!log.text().contains(QString::fromLatin1(secret.toHex()), Qt::CaseInsensitive));
    QCOMPARE(out, dir.filePath(QStringLiteral("y12")));
    QCOMPARE(readFileBytes(out), plain);
    QCOMPARE(readFileBytes(dir.filePath(QStringLiteral("y"))), QByteArray("old"));

    QString missing = dir.filePath(QStringLiteral("z"));
    QCOMPARE(Orvo::fileDecryption(dir.filePath(QStringLiteral("nope")), missing, 10), qint64(0));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("z"))));
}

void LegacyTest::legacyFileFailureLeavesNothing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray plain = patterned(600000); // two pieces
    QByteArray cipher;
    QVERIFY(Orvo::dataEncryption(plain, cipher));
    cipher[cipher.size() - 1] = char(cipher[cipher.size() - 1] ^ 0x33); // breaks the last piece
    const QString cipherPath = dir.filePath(QStringLiteral("c.bin"));
    QVERIFY(writeFileBytes(cipherPath, cipher));
    QString out = dir.filePath(QStringLiteral("plain.txt"));
    QCOMPARE(Orvo::fileDecryption(cipherPath, out, plain.size()), qint64(0));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("c.bin")});
}

void LegacyTest::serialNumber() {
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QString serial = Orvo::serialNumberByUsername(QStringLiteral("u1001"));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(
        QRegularExpression(QStringLiteral("^orvo\\.sw_S[0-9a-f]{11}$")).match(serial).hasMatch());
    bool found = false;
    for (qint64 ms = before; ms <= after && !found; ++ms) {
        const QByteArray md5 = QCryptographicHash::hash(
            (QStringLiteral("u1001") + QString::number(ms)).toUtf8(), QCryptographicHash::Md5);
        found = serial.mid(9) == QString::fromLatin1(md5.toHex().left(11));
    }
    QVERIFY(found);
}

QTEST_GUILESS_MAIN(LegacyTest)
#include "tst_legacy.moc"
