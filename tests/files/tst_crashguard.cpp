/*
 * Tests the crash-loop guard inside the test process: files are laid out in a temporary working
 * folder, TessalyCrash is called, and the counter and the remaining files are read back. The guard
 * works from three things on disk: the counter, the completed dumps, and the list of dumps already
 * counted. The reset delay and the number of reset threads belong to the process and outlast a
 * single test, so tests compare thread numbers before and after, and one that shortens the delay
 * sets it back. Deleting folders is tested apart, on a tree with hidden entries and links.
 */
#include "files/TessalyCrash.h"
#include "support/TempWorkingDir.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using TestSupport::TempWorkingDir;

namespace {

// Creates missing parent folders and replaces an existing file. A short write counts as failure,
// so a test does not go on with half a fixture.
bool writeAt(const QString &path, const QByteArray &bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The counter's content, or a null text when there is no counter file.
QString counter(const QString &workDir) {
    // The name is appended directly, so the working folder's path must end in a slash; this holds
    // for addDump too.
    QFile file(workDir + QStringLiteral("zdata/crashCount.log"));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

bool addDump(const QString &workDir, const QString &name) {
    return writeAt(workDir + QStringLiteral("zdata/dumps/completed/") + name, "TSDUMP 1\n");
}

} // namespace

class CrashGuardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Long enough that no reset lands while a row reads the counter; the reset itself
        // has a test of its own.
        TessalyCrash::setCrashCountResetDelay(std::chrono::minutes(10));
    }

    // A reset thread is expected just in the rows that end with a counter holding a number.
    // Without a counter, with text that is no number, or after a wipe there is nothing to reset.
    void guard_data() {
        QTest::addColumn<QString>("before"); // null: no counter file
        QTest::addColumn<QStringList>("dumps");
        QTest::addColumn<QStringList>("counted"); // dumps an earlier start counted
        QTest::addColumn<QString>("after");       // null: no counter; "wiped": no zdata
        QTest::addColumn<bool>("thread");
        const QString none;
        QTest::newRow("nothing") << none << QStringList() << QStringList() << none << false;
        QTest::newRow("a dump") << none << QStringList{"d1.dmp"} << QStringList() << "1" << true;
        // The dump is in the counted list, so it adds nothing and no counter file is created.
        QTest::newRow("a dump already counted")
            << none << QStringList{"d1.dmp"} << QStringList{"d1.dmp"} << none << false;
        // Of the two dumps only d2.dmp is new, so 1 becomes 2 and not 3.
        QTest::newRow("a new dump beside a counted one")
            << "1" << QStringList{"d1.dmp", "d2.dmp"} << QStringList{"d1.dmp"} << "2" << true;
        // Text that is no number stays as it is when there is no new dump.
        QTest::newRow("not a number") << "abc" << QStringList() << QStringList() << "abc" << false;
        // Nothing is added, but the thread still starts, so that an old count goes away once the
        // program has run long enough.
        QTest::newRow("2 without dumps") << "2" << QStringList() << QStringList() << "2" << true;
        // The name ends in .dmp, but a link is not counted even though its target is a real file.
        QTest::newRow("not a dump, a link")
            << none << QStringList{"link.dmp"} << QStringList() << none << false;
        // The new dump raises 3 to 4, which is the count that wipes the data folder.
        QTest::newRow("fourth start")
            << "3" << QStringList{"d4.dmp"} << QStringList() << "wiped" << false;
    }
    void guard() {
        QFETCH(QString, before);
        QFETCH(QStringList, dumps);
        QFETCH(QStringList, counted);
        QFETCH(QString, after);
        QFETCH(bool, thread);
        TempWorkingDir dir(false);
        const QString work = dir.path();
        QVERIFY(QDir().mkpath(work + QStringLiteral("zdata/dumps/completed")));
        QVERIFY(writeAt(work + QStringLiteral("beside.txt"), "kept"));
        QVERIFY(writeAt(work + QStringLiteral("zdata/settings"), "s"));
        if (!before.isNull()) QVERIFY(writeAt(work + "zdata/crashCount.log", before.toUtf8()));
        for (const QString &name : dumps) {
            if (name == QLatin1String("link.dmp")) {
                QVERIFY(writeAt(work + QStringLiteral("elsewhere.dmp"), "x"));
                QVERIFY(QFile::link(work + QStringLiteral("elsewhere.dmp"),
                                    work + QStringLiteral("zdata/dumps/completed/link.dmp")));
            } else {
                QVERIFY(addDump(work, name));
            }
        }
        // The counted list has one file name per line; the join leaves no line break after the
        // last.
        if (!counted.isEmpty())
            QVERIFY(writeAt(work + "zdata/dumps/counted.log", counted.join('\n').toUtf8()));

        // The number of threads keeps growing from row to row, so the difference across the call
        // is what tells whether this call started one.
        const int threads = TessalyCrash::crashCountResetThreads();
        TessalyCrash::checkCrashCount();

        QCOMPARE(TessalyCrash::crashCountResetThreads() - threads, thread ? 1 : 0);
        if (after == QLatin1String("wiped")) {
            QVERIFY(!QFileInfo::exists(work + QStringLiteral("zdata")));
        } else {
            QCOMPARE(counter(work), after);
            QVERIFY(QFileInfo::exists(work + QStringLiteral("zdata/settings")));
        }
        // The wipe stays inside the working folder.
        QVERIFY(QFileInfo::exists(work + QStringLiteral("beside.txt")));
        QVERIFY(QDir(work).exists());
    }

    // Four quick starts after four crashes wipe the data folder; the next start finds nothing.
    // A dump kept (its upload failed) is no new crash: restarts without a new dump never wipe.
    void crashLoop() {
        TempWorkingDir dir(false);
        const QString work = dir.path();
        QVERIFY(writeAt(work + QStringLiteral("zdata/settings"), "s"));
        QVERIFY(addDump(work, QStringLiteral("d1.dmp")));
        // The first start counts d1.dmp and records it as counted; the five others find nothing
        // new, so the counter stays at 1.
        for (int start = 0; start < 6; ++start) TessalyCrash::checkCrashCount();
        QCOMPARE(counter(work), QStringLiteral("1"));
        // Each round adds one dump and makes one start: the counter goes to 2 and 3, and the
        // fourth crash wipes the folder. No counter is left to compare then, hence the condition.
        for (int crash = 2; crash <= 4; ++crash) {
            QVERIFY(addDump(work, QStringLiteral("d%1.dmp").arg(crash)));
            TessalyCrash::checkCrashCount();
            if (crash < 4) QCOMPARE(counter(work), QString::number(crash));
        }
        QVERIFY(!QFileInfo::exists(work + QStringLiteral("zdata")));
        const int threads = TessalyCrash::crashCountResetThreads();
        // The start after a wipe must neither create the data folder again nor start a thread.
        TessalyCrash::checkCrashCount();
        QVERIFY(!QFileInfo::exists(work + QStringLiteral("zdata")));
        QCOMPARE(TessalyCrash::crashCountResetThreads(), threads);
    }

    // A run that lasts the delay removes the counter, whatever it holds by then.
    void counterResetAfterDelay() {
        TempWorkingDir dir(false);
        const QString work = dir.path();
        QVERIFY(writeAt(work + QStringLiteral("zdata/crashCount.log"), "2"));
        TessalyCrash::setCrashCountResetDelay(std::chrono::milliseconds(50));
        TessalyCrash::checkCrashCount();
        // Set back at once for the other tests. This relies on checkCrashCount having taken the 50
        // ms by the time it returns; a thread that read the delay later would wait ten minutes and
        // the check below would time out.
        TessalyCrash::setCrashCountResetDelay(std::chrono::minutes(10));
        QTRY_VERIFY(counter(work).isNull());
        // The reset takes the counter file alone, not the folder around it.
        QVERIFY(QDir(work + QStringLiteral("zdata")).exists());
    }

    // A null text means that no file is written, while "" makes an empty file; both count as 0 and
    // give 1.
    void addCrashCount_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("none") << QString() << "1";
        QTest::newRow("empty") << ""
                               << "1";
        // Text that is no number counts as 0 too. The file must be cut to the new length, or
        // "1bcdef" would remain.
        QTest::newRow("longer text shrinks") << "abcdef"
                                             << "1";
        // The new number has one digit more than the old, so the file has to grow.
        QTest::newRow("9") << "9"
                           << "10";
    }
    void addCrashCount() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        TempWorkingDir dir(false);
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("zdata")));
        if (!before.isNull())
            QVERIFY(writeAt(dir.path() + "zdata/crashCount.log", before.toUtf8()));
        TessalyCrash::addCrashCount();
        QCOMPARE(counter(dir.path()), after);
    }

    // Hidden entries and the folders that hold them stay; links go as links, their targets
    // stay; nothing above the given folder is removed.
    void deleteDir() {
        QTemporaryDir root;
        const QString base = root.path() + QStringLiteral("/parent");
        const QString tree = base + QStringLiteral("/tree");
        const QString outside = root.path() + QStringLiteral("/outside");
        QVERIFY(writeAt(outside + QStringLiteral("/target.txt"), "t"));
        QVERIFY(writeAt(tree + QStringLiteral("/plain/a.txt"), "a"));
        QVERIFY(writeAt(tree + QStringLiteral("/plain/deeper/b.txt"), "b"));
        QVERIFY(writeAt(tree + QStringLiteral("/keep/.hidden"), "h"));
        QVERIFY(writeAt(tree + QStringLiteral("/keep/c.txt"), "c"));
        // The file itself is not hidden. It stays because its folder is, and hidden folders are
        // not entered.
        QVERIFY(writeAt(tree + QStringLiteral("/.hiddendir/d.txt"), "d"));
        // Following this link would delete target.txt outside the tree, which is checked below.
        QVERIFY(QFile::link(outside, tree + QStringLiteral("/dirlink")));
        QVERIFY(QFile::link(outside + QStringLiteral("/target.txt"),
                            tree + QStringLiteral("/filelink")));
        QVERIFY(QFile::link(root.path() + QStringLiteral("/missing"),
                            tree + QStringLiteral("/broken")));

        TessalyCrash::DeleteDir(tree);

        QVERIFY(!QFileInfo::exists(tree + QStringLiteral("/plain")));
        QVERIFY(!QFileInfo::exists(tree + QStringLiteral("/keep/c.txt")));
        QVERIFY(QFileInfo::exists(tree + QStringLiteral("/keep/.hidden")));
        QVERIFY(QFileInfo::exists(tree + QStringLiteral("/.hiddendir/d.txt")));
        // The test asks for the link itself, because QFileInfo::exists follows links and would
        // report the broken one as missing even if it were still there.
        for (const char *link : {"/dirlink", "/filelink", "/broken"})
            QVERIFY2(!QFileInfo(tree + link).isSymLink(), link);
        QVERIFY(QFileInfo::exists(outside + QStringLiteral("/target.txt")));

        // Without hidden entries the folder goes, and its now empty parent stays.
        QVERIFY(QDir(tree + QStringLiteral("/.hiddendir")).removeRecursively());
        // The folder that held this file is now empty but still there, so the next call also has
        // to remove an empty subfolder before the tree can go.
        QVERIFY(QFile::remove(tree + QStringLiteral("/keep/.hidden")));
        TessalyCrash::DeleteDir(tree);
        QVERIFY(!QFileInfo::exists(tree));
        QVERIFY(QDir(base).exists());

        // A link given as the folder is removed itself.
        QVERIFY(QFile::link(outside, base + QStringLiteral("/top")));
        TessalyCrash::DeleteDir(base + QStringLiteral("/top"));
        QVERIFY(!QFileInfo(base + QStringLiteral("/top")).isSymLink());
        QVERIFY(QFileInfo::exists(outside + QStringLiteral("/target.txt")));
        // No check follows these two calls: they just have to return. To QDir an empty path means
        // the current folder, so it is a case of its own beside the missing folder.
        TessalyCrash::DeleteDir(QString());
        TessalyCrash::DeleteDir(root.path() + QStringLiteral("/missing"));
    }
};

QTEST_GUILESS_MAIN(CrashGuardTest)
#include "tst_crashguard.moc"
