// A test that drives a program of this build must not pass without it under scripts/test:
// there every program was built first, so a missing one is a lost build step. Such tests
// check for their program with TESSALY_REQUIRE_BUILT (support/BuiltProgram.h), which fails
// under scripts/test and skips only for a person running the test by hand.

#include "support/BuiltProgram.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Set for the child run of this program that checks for a program that is not there.
const char kChild[] = "TESSALY_BUILT_PROGRAM_CHILD";

} // namespace

class BuiltProgramsTest : public QObject {
    Q_OBJECT

private slots:
    // No test skips itself for a program of the build by hand-written means.
    void noOwnSkips() {
        const QString root = TestSupport::sourceDir() + QStringLiteral("/tests");
        QVERIFY(QFileInfo(root).isDir());
        const QRegularExpression skip(QStringLiteral("(QSKIP|qSkip)\\s*\\([^;]*not built"));
        QStringList found;
        QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QString text = QString::fromUtf8(file.readAll());
            if (text.contains(skip)) found << QDir(root).relativeFilePath(path);
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char(' '))));
    }

    // The child's case: a program that is not there.
    void missingProgram() {
        if (!qEnvironmentVariableIsSet(kChild)) return; // only in the child runs below
        TESSALY_REQUIRE_BUILT(QStringLiteral("/nonexistent/tessaly-program"), "the program");
        QFAIL("a missing program was taken for a built one");
    }

    // Under scripts/test the missing program fails the test; by hand it skips it.
    void missingFailsUnderTheSuite_data() {
        QTest::addColumn<bool>("suite");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("scripts/test")
            << true << 1 << "FAIL!  : BuiltProgramsTest::missingProgram()";
        QTest::newRow("by hand") << false << 0 << "SKIP   : BuiltProgramsTest::missingProgram()";
    }
    void missingFailsUnderTheSuite() {
        if (qEnvironmentVariableIsSet(kChild)) return;
        QFETCH(bool, suite);
        QFETCH(int, exitCode);
        QFETCH(QString, verdict);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
        if (suite) env.insert(QStringLiteral("TESSALY_TESTS_NEED_PROGRAMS"), QStringLiteral("1"));
        else env.remove(QStringLiteral("TESSALY_TESTS_NEED_PROGRAMS"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("missingProgram")});
        QVERIFY(child.waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(child.readAll());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == exitCode, qPrintable(said));
        QVERIFY2(said.contains(verdict), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("the program is not built (/nonexistent/")),
                 qPrintable(said));
    }
};

QTEST_GUILESS_MAIN(BuiltProgramsTest)
#include "tst_builtprograms.moc"
