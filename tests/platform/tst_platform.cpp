#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace {

struct Args {
    explicit Args(const QStringList &list) {
        for (const QString &arg : list) storage.push_back(QFile::encodeName(arg));
        for (QByteArray &arg : storage) pointers.push_back(arg.data());
        pointers.push_back(nullptr);
    }
    int argc() const { return int(storage.size()); }
    char **argv() { return pointers.data(); }

    std::vector<QByteArray> storage;
    std::vector<char *> pointers;
};

} // namespace

class PlatformTest : public QObject {
    Q_OBJECT

    QTemporaryDir _root;
    QString _exe;

private slots:
    void initTestCase() {
        QVERIFY(_root.isValid());
        // <root>/opt/Tessaly/Tessaly: the install folder "Tessaly" plays the bundle.
        QVERIFY(QDir().mkpath(_root.path() + QStringLiteral("/opt/Tessaly")));
        _exe = _root.path() + QStringLiteral("/opt/Tessaly/Tessaly");
        QFile file(_exe);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
    }

    void executablePaths_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("dir"); // relative to the root, or empty
        QTest::addColumn<QString>("name");
        QTest::newRow("no arguments") << QStringList() << QString() << QString();
        QTest::newRow("empty program path") << QStringList(QString()) << QString() << QString();
        QTest::newRow("missing file")
            << QStringList(QStringLiteral("/no/such/Tessaly")) << QString() << QString();
        QTest::newRow("absolute") << QStringList{QStringLiteral("<root>/opt/Tessaly/Tessaly"),
                                                 QStringLiteral("-debug")}
                                  << QStringLiteral("/opt/") << QStringLiteral("Tessaly");
        QTest::newRow("uncleaned")
            << QStringList(QStringLiteral("<root>/opt/./Tessaly/../Tessaly/Tessaly"))
            << QStringLiteral("/opt/") << QStringLiteral("Tessaly");
    }
    void executablePaths() {
        QFETCH(QStringList, args);
        QFETCH(QString, dir);
        QFETCH(QString, name);
        const QString root = QDir(_root.path()).canonicalPath();
        for (QString &arg : args) arg.replace(QStringLiteral("<root>"), root);
        Args argv(args);
        const QString expectedDir = dir.isEmpty() ? QString() : root + dir;
        QCOMPARE(psCurrentExeDirectory(argv.argc(), argv.argv()), expectedDir);
        QCOMPARE(psCurrentExeName(argv.argc(), argv.argv()), name);
    }

    void relativeProgramPath() {
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(_root.path() + QStringLiteral("/opt")));
        Args argv({QStringLiteral("./Tessaly/Tessaly")});
        const QString dir = psCurrentExeDirectory(argv.argc(), argv.argv());
        const QString name = psCurrentExeName(argv.argc(), argv.argv());
        QDir::setCurrent(previous);
        QCOMPARE(dir, QDir(_root.path()).canonicalPath() + QStringLiteral("/opt/"));
        QCOMPARE(name, QStringLiteral("Tessaly"));
    }

    void dataFolder_data() {
        QTest::addColumn<QByteArray>("xdg");
        QTest::addColumn<QString>("expected");
        QTest::newRow("XDG_DATA_HOME")
            << QByteArray("/srv/data") << QStringLiteral("/srv/data/Tessaly/");
        QTest::newRow("trailing slash")
            << QByteArray("/srv/data/") << QStringLiteral("/srv/data/Tessaly/");
        QTest::newRow("unset") << QByteArray()
                               << QDir::homePath() + QStringLiteral("/.local/share/Tessaly/");
        QTest::newRow("relative is ignored")
            << QByteArray("rel/data")
            << QDir::homePath() + QStringLiteral("/.local/share/Tessaly/");
    }
    void dataFolder() {
        QFETCH(QByteArray, xdg);
        QFETCH(QString, expected);
        const QByteArray old = qgetenv("XDG_DATA_HOME");
        const bool had = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        if (xdg.isEmpty()) {
            qunsetenv("XDG_DATA_HOME");
        } else {
            qputenv("XDG_DATA_HOME", xdg);
        }
        const QString got = psAppDataPath();
        if (had) {
            qputenv("XDG_DATA_HOME", old);
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
        QCOMPARE(got, expected);
        QVERIFY(!QDir(QStringLiteral("/srv/data/Tessaly")).exists() || xdg.isEmpty());
    }
};

QTEST_GUILESS_MAIN(PlatformTest)
#include "tst_platform.moc"
