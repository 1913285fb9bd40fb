/*
 * Runs the platform functions for paths, locale, program launches, file moves, deletion, heaps and
 * link registration against real files, child processes and environment variables. initTestCase
 * builds an installed bundle under _root that the program path tests resolve; the other tests make
 * what they need in folders of their own. The locale source, log writer, bundle path, environment
 * and current folder are shared by the whole process, so a test that changes one sets it back. A
 * check that root would pass wrongly goes through runAsNobody, which starts this same program
 * again for a single function.
 */
#include "platform/platform.h"
#include "support/FileBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <malloc.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with this macro, Clang through __has_feature. The feature
// test sits in an #if of its own because a preprocessor without __has_feature could not parse the
// call on the same line.
#define TESSALY_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSALY_TEST_ASAN 1
#endif
#endif

using TestSupport::readFileBytes;
using TestSupport::writeFileAt;

namespace {

// The argc and argv of a main function, built from a string list. The pointers lead into the bytes
// that storage owns, so storage must not change once they are taken and the object must outlive
// every use of argv().
struct Args {
    explicit Args(const QStringList &list) {
        for (const QString &arg : list) storage.push_back(QFile::encodeName(arg));
        for (QByteArray &arg : storage) pointers.push_back(arg.data());
        // The closing null that C promises after the last argument. argc() counts storage, so it
        // leaves this one out: an empty list gives argc 0 and an argv holding just the null.
        pointers.push_back(nullptr);
    }
    int argc() const { return int(storage.size()); }
    char **argv() { return pointers.data(); }

    std::vector<QByteArray> storage;
    std::vector<char *> pointers;
};

// Set this before the call under test: readInjectedLocale hands out whatever it holds at that
// moment.
PsLocale injectedLocale;
PsLocale readInjectedLocale() { return injectedLocale; }

// Lines pile up across tests, so a test clears the list before it installs recordLog.
QStringList platformLog;
void recordLog(const QString &line) { platformLog << line; }

// 0 stands for a path that cannot be read. A hard link or a rename keeps the number, a fresh copy
// gets a new one, which is how moveFile tells them apart.
ino_t inode(const QString &path) {
    struct stat st;
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Runs a program to its end; its standard output, or a null array when it failed.
QByteArray run(const QString &program, const QStringList &args, const QProcessEnvironment &env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    // waitForFinished is false for a program that never started as well as for one still running
    // after 30 seconds; the latter is killed when process goes out of scope.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return QByteArray();
    return process.readAllStandardOutput();
}

// Runs one test function of this program again, in a child process as the user nobody: a
// copy of the program and a temporary folder of nobody's own in a folder anyone may enter.
// Fails the calling test unless the child ran the function and it passed.
void runAsNobody(const char *function) {
    // A failing check in here returns from this helper only, though it marks the running test as
    // failed. The caller therefore has to return right after the call.
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    QVERIFY2(!setpriv.isEmpty(), "setpriv (util-linux) is needed to leave root");
    const struct passwd *nobody = getpwnam("nobody");
    QVERIFY2(nobody, "there is no user nobody");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // QTemporaryDir opens its folder to the owner alone. Others get read and enter but not write,
    // enough for nobody to reach the program and the folder inside.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
    const QString program = dir.path() + QStringLiteral("/tst_platform");
    // The program runs from a copy because the folder it was built in may be closed to nobody.
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    const QString temp = dir.path() + QStringLiteral("/tmp");
    QVERIFY(QDir().mkpath(temp));
    // root made this folder, so without the change of owner the child could not create its own
    // temporary folders in it.
    QCOMPARE(chown(QFile::encodeName(temp).constData(), nobody->pw_uid, nobody->pw_gid), 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QTemporaryDir in the child follows TMPDIR. HOME moves along with it, or the child would
    // inherit root's home.
    env.insert(QStringLiteral("TMPDIR"), temp);
    env.insert(QStringLiteral("HOME"), temp);
    QProcess child;
    child.setProcessEnvironment(env);
    // Both streams land in one buffer, so the message of a failed check below carries all the
    // child printed.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(temp);
    // Changing user and group is not enough: --clear-groups also drops root's supplementary
    // groups, which could still grant access. The "--" ends setpriv's own options, and the
    // function name is the argument by which Qt Test runs just that function.
    child.start(setpriv,
                {QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                 QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups"),
                 QStringLiteral("--"), program, QLatin1String(function)});
    QVERIFY2(child.waitForFinished(120000), "the child process did not end");
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
    // The exit code alone is no proof, since a skipped function also ends with 0. The PASS line
    // for this very function has to be there.
    QVERIFY2(output.contains("PASS   : PlatformTest::" + QByteArray(function) + "()"),
             output.constData());
}

} // namespace

class PlatformTest : public QObject {
    Q_OBJECT

    QTemporaryDir _root;
    QString _exe;

private slots:
    void initTestCase() {
        QVERIFY(_root.isValid());
        // <root>/opt/Tessaly.app/Contents/MacOS/Tessaly: the installed bundle.
        QVERIFY(QDir().mkpath(_root.path() + QStringLiteral("/opt/Tessaly.app/Contents/MacOS")));
        _exe = _root.path() + QStringLiteral("/opt/Tessaly.app/Contents/MacOS/Tessaly");
        QFile file(_exe);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // An empty file with the execute bit is enough: the tests resolve this path and never run
        // it.
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
    }

    void executablePaths_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("dir"); // relative to the root, or empty
        QTest::addColumn<QString>("name");
        QTest::newRow("no arguments") << QStringList() << QString() << QString();
        // Here argc is 1 and argv[0] is an empty string; in the row above argc is 0 and argv[0] is
        // null. Both must give empty answers.
        QTest::newRow("empty program path") << QStringList(QString()) << QString() << QString();
        QTest::newRow("missing file")
            << QStringList(QStringLiteral("/no/such/Tessaly")) << QString() << QString();
        // The answers describe the bundle, not the binary in it: from
        // <root>/opt/Tessaly.app/Contents/MacOS/Tessaly the folder is <root>/opt/ and the name is
        // Tessaly.app. The second argument must play no part.
        QTest::newRow("absolute")
            << QStringList{QStringLiteral("<root>/opt/Tessaly.app/Contents/MacOS/Tessaly"),
                           QStringLiteral("-debug")}
            << QStringLiteral("/opt/") << QStringLiteral("Tessaly.app");
        QTest::newRow("uncleaned")
            << QStringList(
                   QStringLiteral("<root>/opt/./Tessaly.app/../Tessaly.app/Contents/MacOS/Tessaly"))
            << QStringLiteral("/opt/") << QStringLiteral("Tessaly.app");
    }
    void executablePaths() {
        QFETCH(QStringList, args);
        QFETCH(QString, dir);
        QFETCH(QString, name);
        // The canonical root goes into the argument and the expected folder alike, so a temporary
        // folder reached through a link cannot make them differ.
        const QString root = QDir(_root.path()).canonicalPath();
        for (QString &arg : args) arg.replace(QStringLiteral("<root>"), root);
        Args argv(args);
        // An empty column means no answer at all, so the root is not put before it.
        const QString expectedDir = dir.isEmpty() ? QString() : root + dir;
        QCOMPARE(psCurrentExeDirectory(argv.argc(), argv.argv()), expectedDir);
        QCOMPARE(psCurrentExeName(argv.argc(), argv.argv()), name);
    }

    void relativeProgramPath() {
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(_root.path() + QStringLiteral("/opt")));
        Args argv({QStringLiteral("./Tessaly.app/Contents/MacOS/Tessaly")});
        const QString dir = psCurrentExeDirectory(argv.argc(), argv.argv());
        const QString name = psCurrentExeName(argv.argc(), argv.argv());
        // The current folder belongs to the whole process, and a failing QCOMPARE returns at once,
        // so it is set back before the answers are compared.
        QDir::setCurrent(previous);
        // The system reports the current folder with links resolved, hence the canonical root on
        // the expected side.
        QCOMPARE(dir, QDir(_root.path()).canonicalPath() + QStringLiteral("/opt/"));
        QCOMPARE(name, QStringLiteral("Tessaly.app"));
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
        // The XDG rules accept absolute paths only, so a relative value must lead to the same
        // folder as no value.
        QTest::newRow("relative is ignored")
            << QByteArray("rel/data")
            << QDir::homePath() + QStringLiteral("/.local/share/Tessaly/");
    }
    void dataFolder() {
        QFETCH(QByteArray, xdg);
        QFETCH(QString, expected);
        const QByteArray old = qgetenv("XDG_DATA_HOME");
        // qgetenv gives an empty array both for an unset variable and for an empty one; this flag
        // lets the restore below tell them apart.
        const bool had = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        // The empty array of the "unset" row stands for taking the variable away, not for setting
        // it to nothing.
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
        // Asking for the path must not create the folder. The unset row is let off, as its answer
        // lies under the home folder.
        QVERIFY(!QDir(QStringLiteral("/srv/data/Tessaly")).exists() || xdg.isEmpty());
    }

    // The language follows the locale's own country, not the defaulted one.
    void locale_data() {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expectedCountry");
        QTest::addColumn<QString>("expectedLanguage");
        // The country wins over the language: CN gives zh although the locale says en.
        QTest::newRow("CN, en") << "CN"
                                << "en"
                                << "CN"
                                << "zh";
        // CN is only the default country here, so it must not turn the language into zh; de stays.
        QTest::newRow("none, de") << ""
                                  << "de"
                                  << "CN"
                                  << "de";
        // With no language and a country that decides nothing, the fallback zh is the answer.
        QTest::newRow("US, none") << "US"
                                  << ""
                                  << "US"
                                  << "zh";
        QTest::newRow("DE, de") << "DE"
                                << "de"
                                << "DE"
                                << "de";
    }
    void locale() {
        QFETCH(QString, country);
        QFETCH(QString, language);
        injectedLocale = PsLocale{country, language};
        psSetLocaleSource(readInjectedLocale);
        platformLog.clear();
        psSetLogWriter(recordLog);
        const QString gotCountry = psCurrentCountry();
        const QString gotLanguage = psCurrentLanguage();
        // Source and writer go back before the first QTEST, which returns on failure and would
        // otherwise leave them in place for the tests after this one.
        psSetLocaleSource(nullptr);
        psSetLogWriter(nullptr);
        QTEST(gotCountry, "expectedCountry");
        QTEST(gotLanguage, "expectedLanguage");
        // contains() on a list wants a whole equal line. The log shows the country as the source
        // gave it: in the "none, de" row the line ends after the colon and space, though the
        // answer was CN.
        QVERIFY(platformLog.contains(QStringLiteral("objc_currentCountry: ") + country));
    }

    // The toolkit's locale names: the C (POSIX) locale, untranslated, speaks English and so
    // does not fall back to DefaultLanguage; a name without a country keeps its language.
    void localeNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("current");
        QTest::newRow("C") << "C"
                           << ""
                           << "en"
                           << "en";
        QTest::newRow("POSIX") << "POSIX"
                               << ""
                               << "en"
                               << "en";
        QTest::newRow("en_US") << "en_US"
                               << "US"
                               << "en"
                               << "en";
        QTest::newRow("zh_CN") << "zh_CN"
                               << "CN"
                               << "zh"
                               << "zh";
        QTest::newRow("de") << "de"
                            << ""
                            << "de"
                            << "de";
    }
    void localeNames() {
        QFETCH(QString, name);
        const PsLocale got = psLocaleFromName(name);
        QTEST(got.country, "country");
        QTEST(got.language, "language");
        // Feeding the parsed name back as the locale source checks both steps together. For "C"
        // the parser gives en and the answer stays en; had it left the language empty, the answer
        // would be zh, as in the "US, none" row above.
        injectedLocale = got;
        psSetLocaleSource(readInjectedLocale);
        const QString current = psCurrentLanguage();
        psSetLocaleSource(nullptr);
        QTEST(current, "current");
    }

    // The helper counts as installed as a folder or as a file; its launch passes no
    // arguments, and a helper that is missing or cannot run gives false with its line.
    void browserHelper() {
        QTemporaryDir dir;
        const QString bundle = dir.path() + QStringLiteral("/Tessaly.app");
        const QString helper = bundle + QStringLiteral("/Contents/WebBroswer/Lanternix.app");
        QVERIFY(QDir().mkpath(bundle + QStringLiteral("/Contents/WebBroswer")));
        // Set with a trailing slash, the path must read back without one.
        psSetMainBundlePath(bundle + QLatin1Char('/'));
        QCOMPARE(psMainBundlePath(), bundle);
        platformLog.clear();
        psSetLogWriter(recordLog);
        // Only the folder around the helper exists so far, which must not count as the helper
        // being installed.
        QVERIFY(!psCheckWebbroswer());
        QVERIFY(!objc_execWebBroswer());
        QVERIFY(
            platformLog.last().startsWith(QStringLiteral("Task not launched while executing ")));
        QVERIFY(writeFileAt(helper, "file"));
        QVERIFY(psCheckWebbroswer());
        // The file has to go first, because the next line needs a folder of the same name.
        QVERIFY(QFile::remove(helper));
        QVERIFY(QDir().mkpath(helper + QStringLiteral("/Contents/MacOS")));
        QVERIFY(psCheckWebbroswer());

        // A script at the helper's path records its arguments.
        const QString record = dir.path() + QStringLiteral("/argv");
        const QString program = helper + QStringLiteral("/Contents/MacOS/Lanternix");
        // The script writes the number of its arguments, a colon and the arguments joined by
        // spaces, so a launch without any leaves "0:".
        QVERIFY(writeFileAt(
            program, "#!/bin/sh\necho \"$#:$*\" > '" + QFile::encodeName(record) + "'\n",
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(objc_execWebBroswer());
        // The launch does not wait for the program, and the shell creates the record before echo
        // fills it, so the test waits for content and not just for the file.
        QTRY_VERIFY(QFile::exists(record) && !readFileBytes(record).isEmpty());
        QCOMPARE(readFileBytes(record), QByteArray("0:\n"));

        // Arguments are passed as they stand: no shell reads them.
        QVERIFY(psLaunchDetached(program, {QStringLiteral("a b"), QStringLiteral("$(id);x")}));
        // The record of the first launch is still there, so this waits for the content to change.
        // The count shows what the joined text cannot: a shell would have split "a b" and run the
        // rest, while 2 means both arguments arrived whole.
        QTRY_COMPARE(readFileBytes(record), QByteArray("2:a b $(id);x\n"));
        QVERIFY(!psLaunchDetached(dir.path() + QStringLiteral("/missing"), {}));
        QVERIFY(writeFileAt(dir.path() + QStringLiteral("/plain"), "#!/bin/sh\n"));
        // A file that is there but cannot be run must be reported just like a missing one.
        QVERIFY(!psLaunchDetached(dir.path() + QStringLiteral("/plain"), {}));
        psSetLogWriter(nullptr);
        psSetMainBundlePath(QString());
    }

    // A launch that is waited for tells whether the program ran and ended well: exit code 0
    // only; an error code, a crash or a program that cannot run is a failure. Arguments are
    // passed as they stand.
    void launchReported_data() {
        QTest::addColumn<QByteArray>("script"); // empty: no program at the path
        QTest::addColumn<bool>("ok");
        QTest::newRow("exit 0") << QByteArray("exit 0") << true;
        QTest::newRow("exit 3, as xdg-open without a browser") << QByteArray("exit 3") << false;
        // The shell kills itself, so it ends by a signal and has no exit code of its own to
        // report.
        QTest::newRow("killed") << QByteArray("kill -9 $$") << false;
        QTest::newRow("missing") << QByteArray() << false;
    }
    void launchReported() {
        QFETCH(QByteArray, script);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        const QString program = dir.path() + QStringLiteral("/opener");
        const QString record = dir.path() + QStringLiteral("/argv");
        if (!script.isEmpty()) {
            // The arguments are recorded before the row's own line runs, so even the killed script
            // leaves its record for the check at the end.
            QVERIFY(writeFileAt(
                program,
                "#!/bin/sh\necho \"$#:$*\" > '" + QFile::encodeName(record) + "'\n" + script + "\n",
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        // Empty until the callback has run, which keeps "no answer yet" apart from the answer
        // false.
        std::optional<bool> answer;
        psLaunchReported(program, {QStringLiteral("a b"), QStringLiteral("$(id);x")},
                         [&answer](bool result) { answer = result; });
        QVERIFY(!answer); // never from within the call
        // The wait runs the event loop, through which the answer arrives.
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, ok);
        if (!script.isEmpty()) QCOMPARE(readFileBytes(record), QByteArray("2:a b $(id);x\n"));
    }

    void moveFile_data() {
        QTest::addColumn<QString>("target"); // "absent", "file", "folder"
        QTest::newRow("absent target: renamed") << "absent";
        QTest::newRow("present target: replaced") << "file";
        QTest::newRow("folder target: refused") << "folder";
    }
    void moveFile() {
        QFETCH(QString, target);
        QTemporaryDir dir;
        const QString from = dir.path() + QStringLiteral("/from");
        const QString to = dir.path() + QStringLiteral("/to");
        const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                QFileDevice::ExeOwner | QFileDevice::ExeGroup;
        QVERIFY(writeFileAt(from, "new contents", executable));
        // Taken before the move, since afterwards nothing is left at the old path to ask.
        const ino_t sourceInode = inode(from);
        if (target == QLatin1String("file"))
            QVERIFY(writeFileAt(to, "old", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // The folder has something in it, so the check after the move can tell that its contents
        // survived.
        if (target == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(to + QStringLiteral("/inner")));
        const bool moved = objc_moveFile(from, to);
        if (target == QLatin1String("folder")) {
            QVERIFY(!moved);
            // A refused move leaves both sides as they were: the source keeps its contents and the
            // folder its entry.
            QCOMPARE(readFileBytes(from), QByteArray("new contents"));
            QVERIFY(QFileInfo(to + QStringLiteral("/inner")).isDir());
            return;
        }
        QVERIFY(moved);
        QVERIFY(!QFile::exists(from));
        QCOMPARE(readFileBytes(to), QByteArray("new contents"));
        // The mode is the source's, so a moved program stays executable.
        QCOMPARE(QFile(to).permissions() & 0x7077, executable & 0x7077);
        // The same inode shows that the file was renamed and not copied. The row with a present
        // target checks contents and mode only.
        if (target == QLatin1String("absent")) QCOMPARE(inode(to), sourceInode);
    }

    void moveFileOntoUnwritableFolder() {
        // Root writes into any folder: as root the check runs in a child process as nobody.
        if (geteuid() == 0) {
            runAsNobody(QTest::currentTestFunction());
            return;
        }
        QTemporaryDir dir;
        const QString locked = dir.path() + QStringLiteral("/locked");
        QVERIFY(QDir().mkpath(locked));
        // The target has to be written before the folder is locked, as nothing can be created in
        // it afterwards.
        QVERIFY(writeFileAt(locked + QStringLiteral("/to"), "old"));
        QVERIFY(writeFileAt(dir.path() + QStringLiteral("/from"), "new"));
        // Read and enter remain, write goes: the target can still be found, but replacing a name
        // needs write access to its folder.
        QVERIFY(QFile(locked).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QVERIFY(
            !objc_moveFile(dir.path() + QStringLiteral("/from"), locked + QStringLiteral("/to")));
        // Writable again, so that QTemporaryDir can clear the folder away at the end.
        QFile(locked).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ExeOwner);
        QCOMPARE(readFileBytes(dir.path() + QStringLiteral("/from")), QByteArray("new"));
    }

    // A link is removed itself; what it points to stays.
    void deleteDir() {
        QTemporaryDir dir;
        const QString kept = dir.path() + QStringLiteral("/kept");
        QVERIFY(QDir().mkpath(kept + QStringLiteral("/sub")));
        QVERIFY(writeFileAt(kept + QStringLiteral("/sub/file"), "x"));
        const QString tree = dir.path() + QStringLiteral("/tree");
        QVERIFY(QDir().mkpath(tree + QStringLiteral("/a/b")));
        // One link lies deep in the tree and one is itself the path to delete; both lead to the
        // folder that must survive.
        QVERIFY(QFile::link(kept, tree + QStringLiteral("/a/link")));
        QVERIFY(QFile::link(kept, dir.path() + QStringLiteral("/toplink")));
        psDeleteDir(tree);
        psDeleteDir(dir.path() + QStringLiteral("/toplink"));
        // A path that does not exist must pass without harm.
        psDeleteDir(dir.path() + QStringLiteral("/missing"));
        QVERIFY(!QFileInfo::exists(tree));
        // isSymLink asks about the link itself, so one left dangling would be noticed; exists()
        // follows links and would report it as gone.
        QVERIFY(!QFileInfo(dir.path() + QStringLiteral("/toplink")).isSymLink());
        QCOMPARE(readFileBytes(kept + QStringLiteral("/sub/file")), QByteArray("x"));
    }

    // Threads that start allocating after the call get no heaps of their own beyond the two
    // (glibc's arenas, counted in malloc_info's report). The sanitizers' allocator has none.
    void heapsLimited() {
#ifdef TESSALY_TEST_ASAN
        QSKIP("the sanitizers' allocator");
#endif
        // Counts the arenas by their opening tags in the XML report. -1 means no report could be
        // opened, which the check of before catches.
        const auto heaps = [] {
            char *text = nullptr;
            size_t size = 0;
            FILE *report = open_memstream(&text, &size);
            if (!report) return -1;
            (void)malloc_info(0, report);
            // The stream's text and size are sure to be up to date only after fclose or a flush,
            // so it is closed before they are read. The buffer belongs to the caller, hence the
            // free below.
            fclose(report);
            const int count = QByteArray(text, int(size)).count("<heap nr=");
            free(text);
            return count;
        };
        // An arena comes into being when a thread allocates, so the limit must stand before the
        // workers start.
        psLimitHeaps();
        const int before = heaps();
        QVERIFY(before >= 1);
        // Three threads allocating at once (one after another, each would take over the heap
        // the one before left).
        std::atomic<int> allocated{0};
        // Each worker holds its blocks until the counter reaches 3, which forces all three to be
        // allocating threads at the same time.
        std::vector<std::thread> workers;
        for (int t = 0; t < 3; ++t) {
            workers.emplace_back([&allocated] {
                std::vector<void *> blocks;
                for (int i = 0; i < 1000; ++i) blocks.push_back(malloc(256));
                ++allocated;
                while (allocated < 3) std::this_thread::yield();
                for (void *block : blocks) free(block);
            });
        }
        for (std::thread &worker : workers) worker.join();
        // glibc keeps an arena after its thread has ended, so counting after the joins still sees
        // them all. The limit does not remove arenas that existed before: with before at 1 up to 2
        // are fine, with before at 4 up to 4.
        QVERIFY2(heaps() <= qMax(before, 2), qPrintable(QString::number(heaps())));
    }

    void cleanupAnswers() {
        QCOMPARE(psCleanup(), 0);
        QCOMPARE(psFixPrevious(), 0);
        // The escape %20 becomes a space. A raw space and an escape that is not hexadecimal, such
        // as %zz, make the input malformed, and the answer is then empty.
        QCOMPARE(psConvertFileUrl(QStringLiteral("/tmp/a%20b")), QStringLiteral("/tmp/a b"));
        QCOMPARE(psConvertFileUrl(QStringLiteral("/tmp/a b")), QString());
        QCOMPARE(psConvertFileUrl(QStringLiteral("/tmp/%zz")), QString());
    }

    // The registration names our entry as the handler in the user's folders, and the
    // entry's command passes a link as one argument even from a path with a space.
    void customScheme() {
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (gio.isEmpty()) QSKIP("no gio");
        QTemporaryDir dir;
        const QString data = dir.path() + QStringLiteral("/data"),
                      config = dir.path() + QStringLiteral("/config");
        QVERIFY(QDir().mkpath(config));
        // An association made by someone else is already there; registering must add to this file
        // and not replace it.
        QVERIFY(writeFileAt(config + QStringLiteral("/mimeapps.list"),
                            "[Added Associations]\ntext/plain=other.desktop;\n"));
        // The space in the folder's name tests the quoting of the program's path in the entry's
        // command.
        const QString install = dir.path() + QStringLiteral("/my apps");
        QVERIFY(QDir().mkpath(install));
        const QString record = dir.path() + QStringLiteral("/argv");
        const QString program = install + QStringLiteral("/Tessaly");
        // Each argument goes on its own line in brackets, so one split at a space would show as
        // two lines.
        QVERIFY(
            writeFileAt(program,
                        "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" +
                            QFile::encodeName(record) + "'\n",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        // The variables point into the temporary folder just around this call, so the registration
        // writes there and not into the real user's settings.
        const bool registered = objc_registerCustomScheme(program);
        qputenv("XDG_DATA_HOME", oldData);
        qputenv("XDG_CONFIG_HOME", oldConfig);
        QVERIFY(registered);
        QVERIFY(readFileBytes(config + QStringLiteral("/mimeapps.list"))
                    .contains("text/plain=other.desktop;"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        // No such folder exists, so the entries installed on the machine cannot answer for ours.
        env.insert(QStringLiteral("XDG_DATA_DIRS"), dir.path() + QStringLiteral("/none"));
        const QByteArray answer =
            run(gio, {QStringLiteral("mime"), QStringLiteral("x-scheme-handler/ov")}, env);
        QVERIFY2(
            answer.contains("Default application for “x-scheme-handler/ov”: tessaly.desktop") ||
                answer.contains("tessaly.desktop"),
            answer.constData());
        // The first line of gio's answer names the default handler and later lines list the
        // registered ones, so being merely listed is not enough.
        QVERIFY(answer.split('\n').first().contains("tessaly.desktop"));
        run(gio,
            {QStringLiteral("launch"), data + QStringLiteral("/applications/tessaly.desktop"),
             QStringLiteral("ov://chat?x=1 2")},
            env);
        // gio may return before the program has written its record, so the test waits for it.
        QTRY_VERIFY(!readFileBytes(record).isEmpty());
        // Two arguments arrive: the "--" that the entry's command puts before the link, then the
        // link in one piece. Had its space split it, there would be a third line.
        QCOMPARE(readFileBytes(record), QByteArray("[--]\n[ov://chat?x=1 2]\n"));
    }
};

// No display is needed, which also lets the child started by runAsNobody run this main as another
// user.
QTEST_GUILESS_MAIN(PlatformTest)
#include "tst_platform.moc"
