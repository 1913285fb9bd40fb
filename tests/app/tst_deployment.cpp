/*
 * Checks how a deployment ini file is read and applied. Each case writes its own file into a
 * temporary directory, hands the path to the loaders and then looks at the process-wide state they
 * fill: protocol settings, legacy settings, file hosts and the update key. The first group
 * compares the separate readers on the same bytes, the others go through loadDeploymentSettings,
 * which must apply everything or nothing. As that state outlives a case, it is reset after every
 * data row, and the checks on refused files rely on that reset.
 */
#include "app/UpdatePackage.h"
#include "app/deployment.h"
#include "core/deploymentfile.h"
#include "crypto/legacysettings.h"
#include "files/QNConf.h"
#include "protocol/DeploymentSettings.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/UpdatePackages.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Forty characters, used for both appKey and secretKey. It is distinctive enough to be searched
// for in the captured log, where a refusal must not repeat it.
const QString kKey40 = QStringLiteral("aB3dE5gH7jK9mN1pQ3sT5vW7yZ9_bC2eF4hJ6kL8");
// A complete, acceptable legacy section: 64 characters of key and 32 of iv. It ends with a
// newline, so further sections can be appended directly.
const QString kLegacy = QStringLiteral("[legacy]\nkey=%1\niv=%2\n")
                            .arg(QString(64, QLatin1Char('a')), QString(32, QLatin1Char('b')));

// Returns the path of the written file, or an empty string when it cannot be opened. The bytes are
// on disk once this returns, because the QFile destructor flushes and closes the file.
QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes) {
    const QString path = dir.filePath(QStringLiteral("deployment.ini"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write(bytes);
    return path;
}

// The seed fixes the sequence, so a failing row can be repeated with the same bytes. bounded(256)
// yields 0 to 255, so control characters and invalid UTF-8 both occur.
QByteArray randomBytes(int size, quint32 seed) {
    QRandomGenerator gen(seed);
    QByteArray out(size, '\0');
    for (char &c : out) c = char(gen.bounded(256));
    return out;
}

} // namespace

class DeploymentTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this after each data row, not just after each test function. Without it a value
    // applied by an accepted row would still be there when a later row expects a refused file to
    // leave nothing.
    void cleanup() {
        Xmpp::DeploymentSettings::reset();
        Orvo::resetLegacySettings();
        // The setters return whether they took the value; the empty string has to be accepted, as
        // it is what clears the setting.
        QVERIFY(QNConf::setUploadHost(QString()));
        QVERIFY(QNConf::setDumpDownloadBase(QString()));
        QVERIFY(QNConf::setWallpaperList(QString()));
        UpdateKey::set(QByteArray());
    }

    // Every reader of one file sees the same verdict, however often it is read.
    void verdict_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("reason");
        QTest::newRow("good") << QByteArray("; a comment\n[protocol]\nnamespaceBase = "
                                            "\"https://im.example.org\"\n")
                              << true << QString();
        // An empty file is valid: it sets nothing and is no error.
        QTest::newRow("empty") << QByteArray() << true << QString();
        QTest::newRow("unclosed section")
            << QByteArray("[protocol\nnamespaceBase=https://im.example.org\n") << false
            << QStringLiteral("line 1: section not closed");
        QTest::newRow("not key = value") << QByteArray("[protocol]\nnamespaceBase\n") << false
                                         << QStringLiteral("line 2: neither");
        QTest::newRow("bad utf-8") << QByteArray("[protocol]\nnamespaceBase=\xff\xfe\n") << false
                                   << QStringLiteral("not UTF-8");
        // The explicit length keeps the NUL in the data: 10 characters of section, the NUL and the
        // newline make 12. Without it QByteArray would stop at the NUL and hold a well-formed
        // section line.
        QTest::newRow("NUL") << QByteArray("[protocol]\0\n", 12) << false
                             << QStringLiteral("control characters");
        // The reason stays open for these rows, since it depends on which fault the reader meets
        // first; the message must still name the path.
        for (quint32 seed = 1; seed <= 4; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("random bytes %1").arg(seed)))
                << randomBytes(4096, seed) << false << QString();
    }
    void verdict() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = writeFile(dir, bytes);
        // The second round reads the same file with the state the first one left behind, so a
        // verdict that depended on an earlier load would show.
        for (int round = 0; round < 2; ++round) {
            QString error;
            QCOMPARE(DeploymentFile::open(path, &error).has_value(), accepted);
            if (!accepted) {
                QVERIFY2(error.contains(path), qPrintable(error));
                QVERIFY2(error.contains(reason), qPrintable(error));
            }
            // Acceptance here means well-formed, not that the reader found its own section: the
            // good row has no legacy section, yet loadLegacySettings must return true.
            QCOMPARE(Xmpp::DeploymentSettings::load(path), accepted);
            QCOMPARE(Orvo::loadLegacySettings(path), accepted);
        }
    }

    // The file is taken whole or not at all, with one log line naming it and the fault.
    void wholeOrNothing_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<bool>("applied");
        // One arg call fills both places of %1, and it binds to the literal before kLegacy is
        // added.
        QTest::newRow("all good") << QStringLiteral("[protocol]\nnamespaceBase=https://im.example."
                                                    "org\n[fileServer]\nappKey=%1\nsecretKey=%1\n"
                                                    "uploadHost=https://up.example.org\n"
                                                    "dumpDownloadBase=https://dl.example.org\n"
                                                    "wallpaperList=https://cdn.example.org/"
                                                    "wallpaper.json\n")
                                             .arg(kKey40) +
                                         kLegacy
                                  << true;
        QTest::newRow("bad base, good legacy key")
            << QStringLiteral("[protocol]\nnamespaceBase=im.example.org\n") + kLegacy << false;
        // The refused row that carries the file server keys, so it is the one that shows they are
        // neither kept nor written to the log.
        QTest::newRow("good base and keys, bad legacy IV")
            << QStringLiteral("[protocol]\nnamespaceBase=https://im.example.org\n[fileServer]\n"
                              "appKey=%1\nsecretKey=%1\n[legacy]\nkey=%2\niv=abc\n")
                   .arg(kKey40, QString(64, QLatin1Char('a')))
            << false;
        QTest::newRow("good values, plain-http upload host")
            << QStringLiteral("[protocol]\nnamespaceBase=https://im.example.org\n[fileServer]\n"
                              "uploadHost=http://up.example.org\n") +
                   kLegacy
            << false;
        QTest::newRow("good values, dump download base not a web address")
            << QStringLiteral("[protocol]\nnamespaceBase=https://im.example.org\n[fileServer]\n"
                              "dumpDownloadBase=ftp://dl.example.org\n") +
                   kLegacy
            << false;
        QTest::newRow("good values, plain-http wallpaper list")
            << QStringLiteral("[protocol]\nnamespaceBase=https://im.example.org\n[fileServer]\n"
                              "wallpaperList=http://cdn.example.org/wallpaper.json\n") +
                   kLegacy
            << false;
        // The fault comes after all the good values, so a loader that applied values while still
        // parsing would be caught.
        QTest::newRow("good values, unclosed section later")
            << QStringLiteral("[protocol]\nnamespaceBase=https://im.example.org\n") + kLegacy +
                   QStringLiteral("[other\n")
            << false;
    }
    void wholeOrNothing() {
        QFETCH(QString, ini);
        QFETCH(bool, applied);
        TestSupport::TempWorkingDir work;
        TestSupport::LogCapture log;
        QTemporaryDir dir;
        const QString path = writeFile(dir, ini.toUtf8());
        QCOMPARE(loadDeploymentSettings(path), applied);
        QCOMPARE(Orvo::hasLegacySettings(), applied);
        QCOMPARE(Xmpp::DeploymentSettings::fileServerAppKey().isEmpty(), !applied);
        // Comparing with the good value and then with the flag lets refused rows pass with
        // whatever the default is, as long as it is not the file's value.
        QCOMPARE(Xmpp::DeploymentSettings::namespaceBase() ==
                     QStringLiteral("https://im.example.org"),
                 applied);
        QCOMPARE(QNConf::uploadHost() == QStringLiteral("https://up.example.org"), applied);
        // The file gives this address without a final slash; the stored value has one.
        QCOMPARE(QNConf::dumpDownloadBase() == QStringLiteral("https://dl.example.org/"), applied);
        QCOMPARE(QNConf::wallpaperList() ==
                     QStringLiteral("https://cdn.example.org/wallpaper.json"),
                 applied);
        if (!applied) {
            const QStringList refused =
                log.lines().filter(QStringLiteral("Deployment settings refused"));
            QCOMPARE(refused.size(), 1);
            QVERIFY2(refused.first().contains(path), qPrintable(refused.first()));
            QVERIFY(!log.contains(kKey40));
        }
    }

    // The update key is a PEM file named in [update]; only a 1024-bit RSA public key is
    // taken, and a refused key refuses the whole file.
    void updateKey_data() {
        // bits and form go to the key generator; form is the openssl option that selects the
        // public key's PEM encoding.
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("value"); // "<key>" stands for the key file's path
        QTest::addColumn<bool>("applied");
        QTest::newRow("PKCS#1, absolute") << 1024 << "-RSAPublicKey_out"
                                          << "<key>" << true;
        // A relative path counts from the directory of the ini file, where the test puts a copy of
        // the key.
        QTest::newRow("SubjectPublicKeyInfo, relative") << 1024 << "-pubout"
                                                        << "keys/public.pem" << true;
        QTest::newRow("2048 bits") << 2048 << "-RSAPublicKey_out"
                                   << "<key>" << false;
        // Becomes the real key path with .missing appended, a file that was never created.
        QTest::newRow("missing file") << 1024 << "-RSAPublicKey_out"
                                      << "<key>.missing" << false;
        QTest::newRow("private key file") << 1024 << "-RSAPublicKey_out"
                                          << "<private>" << false;
        QTest::newRow("empty value") << 1024 << "-RSAPublicKey_out"
                                     << "" << false;
    }
    void updateKey() {
        QFETCH(int, bits);
        QFETCH(QString, form);
        QFETCH(QString, value);
        QFETCH(bool, applied);
        TestSupport::TempWorkingDir work;
        TestSupport::RsaKeyFiles key;
        QVERIFY(key.generate(bits, form));
        QTemporaryDir dir;
        // QFile::copy does not create directories, so keys has to exist first.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("keys"))));
        QVERIFY(QFile::copy(key.publicPath(), dir.filePath(QStringLiteral("keys/public.pem"))));
        value.replace(QStringLiteral("<key>"), key.publicPath());
        value.replace(QStringLiteral("<private>"), key.privatePath());
        const QString path = writeFile(
            dir, (QStringLiteral("[protocol]\nnamespaceBase=https://im.example.org\n[update]\n"
                                 "publicKey=") +
                  value + QLatin1Char('\n'))
                     .toUtf8());
        QCOMPARE(loadDeploymentSettings(path), applied);
        QCOMPARE(UpdateKey::get(), applied ? key.publicPem() : QByteArray());
        // The base in this file is good in every row, so its absence after a bad key shows that
        // the whole file was refused.
        QCOMPARE(Xmpp::DeploymentSettings::namespaceBase() ==
                     QStringLiteral("https://im.example.org"),
                 applied);
    }

    // A deployment file reached through a link (scripts/run links the user's file into the
    // bundle): its relative paths are the real file's, not the link's.
    void throughALink() {
        TestSupport::TempWorkingDir work;
        TestSupport::RsaKeyFiles key;
        QVERIFY(key.generate(1024, QStringLiteral("-RSAPublicKey_out")));
        // Only the real directory gets a keys folder. Resolving keys/public.pem against the link's
        // directory would find no file, and the load would fail.
        QTemporaryDir real, bundle;
        QVERIFY(QDir().mkpath(real.filePath(QStringLiteral("keys"))));
        QVERIFY(QFile::copy(key.publicPath(), real.filePath(QStringLiteral("keys/public.pem"))));
        const QString file = writeFile(real, "[update]\npublicKey=keys/public.pem\n");
        const QString link = bundle.filePath(QStringLiteral("deployment.ini"));
        QVERIFY(QFile::link(file, link));
        QVERIFY(loadDeploymentSettings(link));
        QCOMPARE(UpdateKey::get(), key.publicPem());
    }
};

// Runs under a QCoreApplication, so no display is needed; a case using widgets or pixmaps would
// need QTEST_MAIN.
QTEST_GUILESS_MAIN(DeploymentTest)
#include "tst_deployment.moc"
