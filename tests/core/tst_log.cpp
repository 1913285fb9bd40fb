/*
 * Drives the debug log through its LOG_ macros and debugLogWrite, then reads the result back from
 * the log files or from a capture and takes the lines apart with one shared pattern. A temporary
 * working directory gives a test its own log folder and opens the log, unless it is built with
 * false. The clock is not faked: tests reach another day or quarter hour by changing the TZ
 * variable, and tests that predict the name of the current file run again if a quarter hour ends
 * meanwhile. Entry numbers go on from file to file, so the tests compare differences between
 * numbers and not fixed values.
 */
#include "core/logs.h"
#include "core/settings.h"

#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <ctime>
#include <functional>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::TempWorkingDir;

namespace {

// Captures the entry number, then level with tags and text, then source name and source line.
// "[12:00:00.000 01-0000042] I   msg (unit.cpp : 42)" gives "0000042", "I   msg", "unit.cpp" and
// "42". The second group is greedy and the end is anchored, so parentheses inside the text stay
// with the text.
const QString kLinePattern = QStringLiteral(
    "^\\[\\d{2}:\\d{2}:\\d{2}\\.\\d{3} \\d{2,}-(\\d{7,})\\] (.*) \\(([^()]*) : (\\d+)\\)$");

// What the log is expected to use at one moment: the name changes every quarter hour, the stamp
// once a day.
struct LocalNow {
    QString fileName; // log_Y_M_D_HH_MM.txt
    int stamp;        // yyyymmdd
};

// Works out name and stamp independently of the log. At 14:37 the slot is 877 / 15 = 58, and 58 *
// 15 = 870 minutes gives back 14 and 30, so the name ends in "_14_30.txt". It uses local time and
// thus follows a zone set through TimeZone.
LocalNow localNow() {
    const time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    const int slot = (local.tm_hour * 60 + local.tm_min) / 15;
    LocalNow result;
    result.stamp = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
    // Hour and minute are padded to two digits, month and day are not: 5 March 2024 at 14:37 gives
    // log_2024_3_5_14_30.txt, while the stamp of that day is 20240305.
    result.fileName = QStringLiteral("log_%1_%2_%3_%4_%5.txt")
                          .arg(local.tm_year + 1900)
                          .arg(local.tm_mon + 1)
                          .arg(local.tm_mday)
                          .arg(slot * 15 / 60, 2, 10, QLatin1Char('0'))
                          .arg(slot * 15 % 60, 2, 10, QLatin1Char('0'));
    return result;
}

// Runs body again when a quarter hour ended while it ran (its files then split in two).
bool withinOneSlot(const std::function<void()> &body) {
    // The body may run up to three times, so it has to build its own directory and log on each
    // run. The names compared hold the date as well as the slot; false means that the slot changed
    // during every attempt.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString before = localNow().fileName;
        body();
        if (localNow().fileName == before) return true;
    }
    return false;
}

// A folder that does not exist gives an empty list.
QStringList logFiles(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral("log_*.txt")}, QDir::Files, QDir::Name);
}

QStringList readLines(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Dropping empty parts removes the piece behind the final newline, so the size of the list is
    // the number of written lines.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Changes the time zone of the whole process for the length of a scope and restores it at the end,
// so the tests that run later see the original local time.
class TimeZone {
public:
    // The initialisers save the old value before the body overwrites it.
    explicit TimeZone(const QByteArray &tz)
        : _had(qEnvironmentVariableIsSet("TZ")), _old(qgetenv("TZ")) {
        set(tz);
    }
    ~TimeZone() {
        // Unset and empty are different states: an empty TZ means UTC, while an unset one means
        // the system's zone. That is why the flag is kept beside the value.
        if (_had) {
            qputenv("TZ", _old);
        } else {
            qunsetenv("TZ");
        }
        // localtime_r is not required to look at TZ again by itself, so each change of the
        // variable is followed by tzset().
        tzset();
    }
    // May be called again in the middle of a test to shift the local clock; the saved value stays
    // the one from before construction.
    void set(const QByteArray &tz) {
        qputenv("TZ", tz);
        tzset();
    }

private:
    bool _had;
    QByteArray _old;
};

} // namespace

class LogTest : public QObject {
    Q_OBJECT

private slots:
    void linesBeforeOpeningAreDropped() {
        // With false the log stays closed, and a line written now must not even create the folder.
        TempWorkingDir dir(false);
        LOG_E(QStringLiteral("nobody hears this"));
        QVERIFY(!QDir(dir.logFolder()).exists());
    }

    void fileOfTheQuarterHourStartsWithTheDateStamp() {
        QVERIFY(withinOneSlot([] {
            TempWorkingDir dir;
            LOG_I(QStringLiteral("first"));
            const LocalNow now = localNow();
            QCOMPARE(logFiles(dir.logFolder()), QStringList(now.fileName));
            const QStringList lines = readLines(dir.logFolder() + now.fileName);
            // One line for the date stamp and one for the entry, so opening a fresh file adds no
            // banner.
            QCOMPARE(lines.size(), 2);
            QCOMPARE(lines.at(0), QString::number(now.stamp));
            QVERIFY(lines.at(1).contains(QStringLiteral(" first (tst_log.cpp : ")));
        }));
    }

    // The slot starts unset, so the very first line opens a file even in the first quarter
    // hour of the day.
    void firstQuarterHourOfTheDayOpensAFile() {
        const QDateTime utc = QDateTime::currentDateTimeUtc();
        const int minutes = utc.time().hour() * 60 + utc.time().minute();
        // Minutes to add to UTC to reach 00:07. At 10:00 UTC, 7 - 600 = -593, which becomes 847 or
        // 14:07, and 10:00 plus 14:07 is 00:07 of the next day. The inner addition is needed
        // because % keeps the minus sign; the outer % brings 1447 at 00:00 UTC back to 7.
        const int east = ((7 - minutes) % 1440 + 1440) % 1440; // local time becomes 00:07
        // POSIX zone strings count westward, so the minus sign puts the zone east of UTC. Aiming
        // at 00:07 leaves at least seven minutes before the slot ends, enough to do without
        // withinOneSlot().
        TimeZone zone(QStringLiteral("<ABC>-%1:%2")
                          .arg(east / 60, 2, 10, QLatin1Char('0'))
                          .arg(east % 60, 2, 10, QLatin1Char('0'))
                          .toLatin1());
        TempWorkingDir dir;
        LOG_I(QStringLiteral("just after midnight"));
        const QStringList files = logFiles(dir.logFolder());
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.at(0).endsWith(QStringLiteral("_00_00.txt")), qPrintable(files.at(0)));
    }

    void lineFormat_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("text");
        // The middle column is the pattern's second group, spaces included, so the rows pin the
        // exact spacing around empty fields.
        QTest::addColumn<QString>("middle");
        const QString m = QStringLiteral("msg");
        QTest::newRow("debug") << 10 << 0 << QString() << m << QStringLiteral("D   msg");
        QTest::newRow("info") << 20 << 0 << QString() << m << QStringLiteral("I   msg");
        QTest::newRow("warning") << 30 << 0 << QString() << m << QStringLiteral("W   msg");
        QTest::newRow("error") << 40 << 0 << QString() << m << QStringLiteral("E   msg");
        // Module 1 writes two names and has three spaces in front of them, where modules 2 to 7
        // have two.
        QTest::newRow("file transfer")
            << 10 << 1 << QString() << m << QStringLiteral("D   [FileUpload][FileDownLoad] msg");
        QTest::newRow("file download")
            << 10 << 2 << QString() << m << QStringLiteral("D  [FileDownLoad] msg");
        QTest::newRow("file upload")
            << 20 << 3 << QString() << m << QStringLiteral("I  [FileUpload] msg");
        QTest::newRow("web browser")
            << 20 << 4 << QString() << m << QStringLiteral("I  [WebBroswer] msg");
        QTest::newRow("db") << 30 << 5 << QString() << m << QStringLiteral("W  [DB] msg");
        QTest::newRow("secret key")
            << 40 << 6 << QString() << m << QStringLiteral("E  [SecretKey] msg");
        QTest::newRow("data encrypt")
            << 40 << 7 << QString() << m << QStringLiteral("E  [DataEncrypt] msg");
        // A number that stands for no module still gets its line, written as if there were no
        // module.
        QTest::newRow("unknown module") << 20 << 99 << QString() << m << QStringLiteral("I   msg");
        // Two spaces follow a tag when the module is missing; with a module, as in the next row,
        // its name stands between them.
        QTest::newRow("free tag") << 10 << 0 << QStringLiteral("MediaView") << m
                                  << QStringLiteral("D  [MediaView]  msg");
        QTest::newRow("tag and module")
            << 20 << 5 << QStringLiteral("crash") << m << QStringLiteral("I  [crash] [DB] msg");
        // Place markers inside the text or the tag are written as they are.
        QTest::newRow("markers in text") << 20 << 0 << QString() << QStringLiteral("50%6 %1 %7 %%2")
                                         << QStringLiteral("I   50%6 %1 %7 %%2");
        QTest::newRow("markers in tag") << 20 << 0 << QStringLiteral("%5") << QStringLiteral("%3")
                                        << QStringLiteral("I  [%5]  %3");
        QTest::newRow("non-ascii")
            << 20 << 0 << QString() << QString::fromUtf8("\xe4\xbd\xa0\xe5\xa5\xbd")
            << QString::fromUtf8("I   \xe4\xbd\xa0\xe5\xa5\xbd");
    }
    void lineFormat() {
        QFETCH(int, level);
        QFETCH(int, module);
        QFETCH(QString, tag);
        QFETCH(QString, text);
        QFETCH(QString, middle);

        // The log is opened before the capture starts, and the capture must then hold exactly one
        // line, the entry itself.
        TempWorkingDir dir;
        LogCapture capture;
        // Calls the function behind the macros directly, so that the test chooses the path and the
        // line number. The folders are cut off: "src/some/unit.cpp" has to come out as "unit.cpp".
        debugLogWrite("src/some/unit.cpp", 42, text, DebugLogModule(module), tag,
                      DebugLogLevel(level));
        const QStringList lines = capture.lines();
        QCOMPARE(lines.size(), 1);
        const QRegularExpressionMatch match = QRegularExpression(kLinePattern).match(lines.at(0));
        QVERIFY2(match.hasMatch(), qPrintable(lines.at(0)));
        QCOMPARE(match.captured(2), middle);
        QCOMPARE(match.captured(3), QStringLiteral("unit.cpp"));
        QCOMPARE(match.captured(4), QStringLiteral("42"));
    }

    void sourceBaseName_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("slashes") << QByteArray("a/b/c") << QStringLiteral("c");
        // As soon as the path holds a backslash, the cut is made after the last backslash and
        // slashes are ignored, so "x\\y/z" keeps "y/z".
        QTest::newRow("backslash wins over later slashes")
            << QByteArray("x\\y/z") << QStringLiteral("y/z");
        QTest::newRow("backslashes")
            << QByteArray("C:\\src\\unit.cpp") << QStringLiteral("unit.cpp");
        QTest::newRow("bare") << QByteArray("unit.cpp") << QStringLiteral("unit.cpp");
    }
    void sourceBaseName() {
        QFETCH(QByteArray, path);
        QFETCH(QString, name);
        TempWorkingDir dir;
        LogCapture capture;
        debugLogWrite(path.constData(), 7, QStringLiteral("x"), DebugLogModuleNone, QString(),
                      DebugLogLevelInfo);
        QVERIFY2(capture.text().endsWith(QStringLiteral(" (") + name + QStringLiteral(" : 7)\n")),
                 qPrintable(capture.text()));
    }

    // A second start in the same quarter hour appends after a banner; the date stamp is not
    // written again and the entry numbers go on.
    void reopeningAppendsAfterBanner() {
        QVERIFY(withinOneSlot([] {
            TempWorkingDir dir;
            LOG_I(QStringLiteral("before restart"));
            logsClose();
            LOG_I(QStringLiteral("while closed"));
            logsInit();
            LOG_I(QStringLiteral("after restart"));

            const LocalNow now = localNow();
            const QStringList lines = readLines(dir.logFolder() + now.fileName);
            // Stamp, first entry, three banner lines and last entry make six; the line written
            // while the log was closed is missing.
            QCOMPARE(lines.size(), 6);
            QCOMPARE(lines.at(0), QString::number(now.stamp));
            QVERIFY(lines.at(1).contains(QStringLiteral("before restart")));
            QCOMPARE(lines.at(2), QString(64, QLatin1Char('-')));
            QCOMPARE(lines.at(3), QStringLiteral("NEW LOGGING INSTANCE STARTED!!!"));
            QCOMPARE(lines.at(4), QString(64, QLatin1Char('-')));
            QVERIFY(lines.at(5).contains(QStringLiteral("after restart")));
            const QRegularExpression pattern(kLinePattern);
            const int first = pattern.match(lines.at(1)).captured(1).toInt();
            // The difference of exactly one shows that the dropped line used up no number.
            QCOMPARE(pattern.match(lines.at(5)).captured(1).toInt(), first + 1);
        }));
    }

    // A file of the same name left from another day is restarted, not appended to.
    void fileFromAnotherDayIsRewritten() {
        QVERIFY(withinOneSlot([] {
            // Built with false so that the stale file is in place before logsInit() looks for
            // today's. Its first line, the date stamp, is what sets it apart from the file in the
            // reopening test.
            TempWorkingDir dir(false);
            const LocalNow now = localNow();
            QVERIFY(QDir().mkpath(dir.logFolder()));
            QFile stale(dir.logFolder() + now.fileName);
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("19990101\nstale line\n");
            stale.close();

            logsInit();
            LOG_I(QStringLiteral("fresh"));
            const QStringList lines = readLines(dir.logFolder() + now.fileName);
            QCOMPARE(lines.size(), 2);
            QCOMPARE(lines.at(0), QString::number(now.stamp));
            QVERIFY(lines.at(1).contains(QStringLiteral("fresh")));
        }));
    }

    // The same quarter hour of a later day goes into a new file of that day, and the entry
    // numbers continue across the files.
    void laterDaySameSlotStartsNewFile() {
        TimeZone zone("UTC0");
        TempWorkingDir dir;
        LOG_I(QStringLiteral("today"));
        // An offset of 24 hours keeps the time of day and so the slot number; just the date
        // differs, and the log has to notice that too.
        zone.set("<ABC>-24"); // the same wall-clock time, one day later
        LOG_I(QStringLiteral("tomorrow"));

        const QStringList files = logFiles(dir.logFolder());
        QCOMPARE(files.size(), 2);
        QStringList todayLines, tomorrowLines;
        for (const QString &file : files) {
            const QStringList lines = readLines(dir.logFolder() + file);
            // Told apart by content, not by position: the names have unpadded months and days, so
            // log_2024_3_10 sorts before log_2024_3_9.
            if (lines.join(QLatin1Char('\n')).contains(QStringLiteral("tomorrow"))) {
                tomorrowLines = lines;
            } else {
                todayLines = lines;
            }
        }
        QCOMPARE(todayLines.size(), 2);
        QCOMPARE(tomorrowLines.size(), 2);
        // The day is added on a QDate and not on the number, since 20240131 is followed by
        // 20240201.
        QCOMPARE(tomorrowLines.at(0).toInt(),
                 QDate::fromString(todayLines.at(0), QStringLiteral("yyyyMMdd"))
                     .addDays(1)
                     .toString(QStringLiteral("yyyyMMdd"))
                     .toInt());
        const QRegularExpression pattern(kLinePattern);
        const int first = pattern.match(todayLines.at(1)).captured(1).toInt();
        QCOMPARE(pattern.match(tomorrowLines.at(1)).captured(1).toInt(), first + 1);
    }

    // A file that cannot be opened drops the lines of its quarter hour; the next quarter
    // hour tries again.
    void failedOpeningIsRetriedAtTheNextSlot() {
        TimeZone zone("UTC0");
        TempWorkingDir dir(false);
        QFile blocker(dir.path() + QStringLiteral("DebugLogs")); // a file where the folder belongs
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        logsInit();
        LOG_I(QStringLiteral("lost"));
        QVERIFY(QFile::remove(blocker.fileName()));
        // The obstacle is gone by now, but the failed opening counts for the whole slot, so this
        // line is lost as well.
        LOG_I(QStringLiteral("lost as well, same quarter hour"));
        zone.set("<ABC>-24"); // the next day: a new slot
        LOG_I(QStringLiteral("kept"));

        const QStringList files = logFiles(dir.logFolder());
        QCOMPARE(files.size(), 1);
        const QStringList lines = readLines(dir.logFolder() + files.at(0));
        // Stamp and "kept": the two lost lines are not held back and written later.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(1).contains(QStringLiteral("kept")));
    }

    // A line written "soon" is kept in its place among the others: it reaches the file with
    // the next line written at once, at the end of the event loop's turn, or when the log
    // closes (the program's end), whichever comes first.
    void linesWrittenSoonAreAllKeptInOrder_data() {
        QTest::addColumn<QString>("then"); // what brings the lines to the file
        QTest::newRow("a line written at once") << QStringLiteral("line");
        QTest::newRow("the event loop's turn") << QStringLiteral("turn");
        QTest::newRow("the log closing") << QStringLiteral("close");
    }

    void linesWrittenSoonAreAllKeptInOrder() {
        QFETCH(QString, then);
        QVERIFY(withinOneSlot([&then] {
            TempWorkingDir dir;
            LOG_I(QStringLiteral("before"));
            // Starts after "before", which is therefore absent from the expected texts.
            LogCapture capture;
            for (int i = 0; i < 3; ++i) LOG_I_SOON(QStringLiteral("soon %1").arg(i));
            if (then == QLatin1String("line")) LOG_I(QStringLiteral("at once"));
            else if (then == QLatin1String("turn")) QCoreApplication::processEvents();
            else logsClose();
            QStringList texts;
            const QRegularExpression pattern(kLinePattern);
            for (const QString &line : capture.lines()) {
                const QRegularExpressionMatch match = pattern.match(line);
                QVERIFY2(match.hasMatch(), qPrintable(line));
                texts << match.captured(2).trimmed();
            }
            QStringList expected{QStringLiteral("I   soon 0"), QStringLiteral("I   soon 1"),
                                 QStringLiteral("I   soon 2")};
            // The line written at once comes last, although it is what sends the earlier ones to
            // the file.
            if (then == QLatin1String("line")) expected << QStringLiteral("I   at once");
            QCOMPARE(texts, expected);
        }));
    }

    // Lines from several threads come out whole, with entry numbers that have no gaps and
    // rise in the order of the lines.
    void wholeLinesFromManyThreads() {
        TempWorkingDir dir;
        LogCapture capture;
        const int threadCount = 8, perThread = 250;
        // A long payload makes torn or mixed lines visible, because each text has to end in all
        // 300 characters.
        const QString payload(300, QLatin1Char('x'));
        std::vector<QThread *> threads;
        for (int t = 0; t < threadCount; ++t) {
            // The thread number is captured by value, as the loop variable changes and ends before
            // the threads run. perThread needs no capture, being a constant known at compile time.
            threads.push_back(QThread::create([t, payload] {
                for (int i = 0; i < perThread; ++i) {
                    LOG_D(QStringLiteral("thread %1 line %2 %3").arg(t).arg(i).arg(payload));
                }
            }));
        }
        for (QThread *thread : threads) thread->start();
        for (QThread *thread : threads) {
            // A QThread must have finished before it is deleted.
            thread->wait();
            delete thread;
        }

        const QRegularExpression pattern(kLinePattern);
        QList<int> entries;
        QVector<int> perThreadCount(threadCount, 0);
        int previous = -1; // within one file the numbers follow the order of the lines
        for (const QString &line : capture.lines()) {
            // A stamp such as "20240305" survives the trip through a number unchanged. An entry
            // begins with a bracket, so toInt() gives 0 and the texts differ.
            if (line == QString::number(line.toInt())) { // date stamp of a new file
                previous = -1;
                continue;
            }
            const QRegularExpressionMatch match = pattern.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            QVERIFY(match.captured(2).endsWith(payload));
            const int entry = match.captured(1).toInt();
            if (previous >= 0) QCOMPARE(entry, previous + 1);
            previous = entry;
            entries.push_back(entry);
            ++perThreadCount[match.captured(2).section(QLatin1Char(' '), 4, 4).toInt()];
        }
        QCOMPARE(entries.size(), threadCount * perThread);
        std::sort(entries.begin(), entries.end());
        // After sorting, the 8 * 250 = 2000 numbers must follow one another without gap or repeat,
        // also across a change of file, where the check inside the loop starts afresh.
        for (int i = 1; i < entries.size(); ++i) QCOMPARE(entries.at(i), entries.at(i - 1) + 1);
        for (int count : perThreadCount) QCOMPARE(count, perThread);
    }
};

// The QCoreApplication made here is also what lets processEvents() deliver the lines written
// "soon".
QTEST_GUILESS_MAIN(LogTest)
#include "tst_log.moc"
