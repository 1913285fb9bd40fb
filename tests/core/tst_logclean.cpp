/*
 * Tests the upkeep of the log folder: clearing old files, collecting the files of a time range
 * into an archive and packing files and folders given by name. Files get chosen modification
 * times, because clearing and collecting go by those. Archives are read back through Python's
 * zipfile, while clearing is judged by what is left in the folder. The log itself is opened only
 * where a test needs it, since an open log would add a file of its own.
 */
#include "core/logs.h"
#include "core/settings.h"

#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>
#include <utime.h>

using TestSupport::LogCapture;
using TestSupport::TempWorkingDir;

namespace {

// Creates missing parent folders, so names like "sub/inner.txt" work directly. It returns true
// once the modification time is set as well.
bool writeFile(const QString &path, const QByteArray &content, const QDateTime &modified) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(content);
    // Closed before the time is set, because data flushed later would move the modification time
    // to now.
    file.close();
    utimbuf times;
    times.actime = times.modtime = time_t(modified.toSecsSinceEpoch());
    return utime(QFile::encodeName(path).constData(), &times) == 0;
}

// Counted from the current moment, so 0 gives a file modified just now.
QDateTime daysAgo(int days) { return QDateTime::currentDateTime().addDays(-days); }

// The text names no zone, so it is read as local time.
QDateTime at(const char *text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The archive as read by Python's zipfile: [[name, compress type, content], ...], or an
// error text. A second zip reader shows that the archive is a standard one. The entries
// carry zeroed file information (minizip writes the zero date as 1980, month 1, day 0) and
// no attributes, extra fields or comments.
struct ZipListing {
    // Empty when the archive was read; otherwise the entries must not be relied on.
    QString error;
    // A list and not a map, as an archive may hold the same name twice.
    QList<QPair<QString, QByteArray>> entries;
    // Runs parallel to entries: the same index belongs to the same file.
    QList<int> compressTypes;
};

ZipListing readZip(const QString &path) {
    // testzip() reads every entry and checks its CRC. sys.exit() with a text prints it to the
    // error stream and ends with a non-zero code, which is how a finding reaches
    // ZipListing::error. Contents travel as hex because JSON cannot carry raw bytes.
    static const char script[] =
        "import json, sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "bad = z.testzip()\n"
        "if bad is not None:\n"
        "    sys.exit('bad entry ' + bad)\n"
        "for i in z.infolist():\n"
        "    if i.date_time != (1980, 1, 0, 0, 0, 0) or i.external_attr or i.extra or i.comment:\n"
        "        sys.exit('entry %s carries a date, extra fields or a comment' % i.filename)\n"
        "if z.comment:\n"
        "    sys.exit('archive comment')\n"
        "print(json.dumps([[i.filename, i.compress_type, z.read(i).hex()] for i in "
        "z.infolist()]))\n";
    QProcess python;
    // The path goes in as an argument, not as part of the script, so it needs no quoting; with -c
    // it arrives as sys.argv[1].
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(script), path});
    ZipListing result;
    // A python3 that cannot be started ends up here too, with nothing on its error stream. The
    // fallback text keeps the error from being empty, which callers would take for success.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        result.error = QString::fromUtf8(python.readAllStandardError());
        if (result.error.isEmpty()) result.error = QStringLiteral("python3 failed");
        return result;
    }
    const QJsonArray array = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    for (const auto &value : array) {
        const QJsonArray entry = value.toArray();
        result.entries.push_back(
            {entry.at(0).toString(), QByteArray::fromHex(entry.at(2).toString().toLatin1())});
        result.compressTypes.push_back(entry.at(1).toInt());
    }
    return result;
}

// Sorted, so the order inside the archive does not matter to the callers; duplicates are kept.
QStringList namesOf(const ZipListing &listing) {
    QStringList names;
    for (const auto &entry : listing.entries) names.push_back(entry.first);
    names.sort();
    return names;
}

} // namespace

class LogCleanTest : public QObject {
    Q_OBJECT

private slots:
    // Each file is "name:age in days"; the rows name what must remain afterwards.
    void clearFamilies_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("remaining");

        // Turns "log_%1.txt", 11, 30 into "log_0.txt:30" up to "log_10.txt:30". The names helper
        // below cuts the age off again to give the expected remains.
        auto many = [](const QString &pattern, int count, int age) {
            QStringList list;
            for (int i = 0; i < count; ++i)
                list.push_back(pattern.arg(i) + QStringLiteral(":%1").arg(age));
            return list;
        };
        auto names = [](const QStringList &files) {
            QStringList list;
            for (const QString &file : files) list.push_back(file.section(QLatin1Char(':'), 0, 0));
            return list;
        };

        // Ten files of a family are tolerated whatever their age. The eleventh makes the family
        // too large, and then all that are old enough go.
        const QStringList tenOld = many(QStringLiteral("log_%1.txt"), 10, 30);
        QTest::newRow("ten old files stay") << tenOld << names(tenOld);
        QTest::newRow("eleven old files all go")
            << many(QStringLiteral("log_%1.txt"), 11, 30) << QStringList();

        // Eight fresh and three old files make eleven, so fresh files count towards the limit but
        // are not deleted themselves. The rows place the age limit somewhere between one day and
        // eight.
        const QStringList fresh = many(QStringLiteral("xmpp_%1.txt"), 8, 1);
        QTest::newRow("only the old ones go")
            << (fresh + many(QStringLiteral("xmpp_old_%1.txt"), 3, 8)) << names(fresh);

        // The name fits two families. Counted with the ten log_ files it is the eleventh and goes;
        // as the sole _upd file it would have stayed.
        const QStringList freshLogs = many(QStringLiteral("log_%1.txt"), 10, 0);
        QTest::newRow("log_ wins over _upd")
            << (freshLogs + QStringList(QStringLiteral("log_x_upd:30"))) << names(freshLogs);

        // Counted with the ten videos, xmpp_a.log would make eleven old files and all would go.
        // That everything stays shows it is counted apart.
        const QStringList videos = many(QStringLiteral("video_%1.log"), 10, 30);
        QTest::newRow("xmpp_ wins over video")
            << (videos + QStringList(QStringLiteral("xmpp_a.log:30")))
            << (names(videos) + QStringList(QStringLiteral("xmpp_a.log")));

        // Four files of each ending are below the limit; only the sum of twelve exceeds it.
        QTest::newRow("update suffixes are one family")
            << (many(QStringLiteral("a%1_upd"), 4, 30) +
                many(QStringLiteral("b%1_upd.txt"), 4, 30) +
                many(QStringLiteral("c%1_upd.log"), 4, 30))
            << QStringList();

        // Eleven old files of each kind, enough to be cleared if they formed a family. They differ
        // in extension, in what precedes the name, in upper case, in being collected archives or
        // in a leading dot.
        const QStringList strangers = many(QStringLiteral("video_%1.txt"), 11, 30) +
                                      many(QStringLiteral("my_video_%1.log"), 11, 30) +
                                      many(QStringLiteral("LOG_%1.txt"), 11, 30) +
                                      many(QStringLiteral("user_%1_logs.zip"), 11, 30) +
                                      many(QStringLiteral(".log_%1.txt"), 11, 30);
        QTest::newRow("no family, never deleted") << strangers << names(strangers);
    }
    void clearFamilies() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, remaining);

        // The log stays closed, so no file of its own joins the count or the listing.
        TempWorkingDir dir(false);
        for (const QString &file : files) {
            const QString name = file.section(QLatin1Char(':'), 0, 0);
            const int age = file.section(QLatin1Char(':'), 1, 1).toInt();
            QVERIFY(writeFile(dir.logFolder() + name, "x", daysAgo(age)));
        }
        logsClear();

        // Hidden files have to be listed too, or the ".log_" names would seem deleted.
        QStringList left = QDir(dir.logFolder()).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        remaining.sort();
        QCOMPARE(left, remaining);
    }

    void clearWithoutFolderDoesNothing() {
        // Clearing must not create the folder it finds missing.
        TempWorkingDir dir(false);
        logsClear();
        QVERIFY(!QDir(dir.logFolder()).exists());
    }

    // Files modified within the range (both ends included) are packed, an earlier archive
    // among them; the archive reads back with another zip reader.
    void collectionPacksTheRange() {
        TempWorkingDir dir;
        const QString folder = dir.logFolder();
        // This file and log_c.txt sit on the first and last second of the range; log_before.txt
        // and log_after.txt lie one second outside it. Together they show that both ends belong to
        // the range.
        QVERIFY(writeFile(folder + QStringLiteral("log_a.txt"), "first day\n",
                          at("2020-01-01 00:00:00")));
        // Several thousand bytes give the compression something to work on and must come back
        // unchanged.
        QVERIFY(writeFile(folder + QStringLiteral("xmpp_b.txt"), QByteArray(5000, 'b'),
                          at("2020-01-01 12:30:00")));
        QVERIFY(writeFile(folder + QStringLiteral("u_2019_logs.zip"), "PK old",
                          at("2020-01-01 13:00:00")));
        QVERIFY(writeFile(folder + QStringLiteral("log_c.txt"), "last second\n",
                          at("2020-01-01 23:59:59")));
        QVERIFY(
            writeFile(folder + QStringLiteral("log_before.txt"), "x", at("2019-12-31 23:59:59")));
        QVERIFY(
            writeFile(folder + QStringLiteral("log_after.txt"), "x", at("2020-01-02 00:00:00")));
        // Its time is within the range, yet it is not expected in the archive: a collection takes
        // files of the log folder itself and does not go into subfolders.
        QVERIFY(writeFile(folder + QStringLiteral("sub/log_inner.txt"), "x",
                          at("2020-01-01 12:00:00")));

        LogCapture capture;
        // The two times carry a fourth field after the seconds, unlike the texts that at() reads.
        const QString zipName =
            logsCollection(QStringLiteral("alice_mac"), QStringLiteral("2020-01-01 00:00:00:00"),
                           QStringLiteral("2020-01-01 23:59:59:00"));
        QVERIFY(zipName.startsWith(QStringLiteral("alice_mac_")));
        QVERIFY(zipName.endsWith(QStringLiteral("_logs.zip")));
        // Six number fields separate prefix and ending, with month, day and time padded to two
        // digits, unlike in the names of the log files.
        QVERIFY(
            QRegularExpression(
                QStringLiteral("^alice_mac_\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_logs\\.zip$"))
                .match(zipName)
                .hasMatch());
        QVERIFY(capture.contains(QStringLiteral(
            "LogsCollectionTask::logsCollection: 2020-01-01 00:00:00:00->2020-01-01 23:59:59:00")));

        const ZipListing listing = readZip(folder + zipName);
        QVERIFY2(listing.error.isEmpty(), qPrintable(listing.error));
        QCOMPARE(namesOf(listing),
                 (QStringList{QStringLiteral("log_a.txt"), QStringLiteral("log_c.txt"),
                              QStringLiteral("u_2019_logs.zip"), QStringLiteral("xmpp_b.txt")}));
        for (const auto &entry : listing.entries) {
            if (entry.first == QStringLiteral("xmpp_b.txt"))
                QCOMPARE(entry.second, QByteArray(5000, 'b'));
            if (entry.first == QStringLiteral("log_a.txt"))
                QCOMPARE(entry.second, QByteArray("first day\n"));
        }
        for (const int type : listing.compressTypes) QCOMPARE(type, 8); // deflate
    }

    void collectionFailures_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // An empty text means that the row makes no claim about the log.
        QTest::addColumn<QString>("logged");
        const QString from = QStringLiteral("2020-01-01 00:00:00:00"),
                      to = QStringLiteral("2020-01-01 23:59:59:00");
        // The one dated file is from 2020, so nothing falls into a range in 2001, and a collection
        // without files counts as failed.
        QTest::newRow("empty range")
            << QStringLiteral("p") << QStringLiteral("2001-01-01 00:00:00:00")
            << QStringLiteral("2001-01-02 00:00:00:00") << QStringLiteral("logs file pack failed.");
        QTest::newRow("unreadable times")
            << QStringLiteral("p") << QStringLiteral("yesterday") << QStringLiteral("today")
            << QStringLiteral("logs file pack failed.");
        // The prefix becomes the start of a file name. One that could lead to another folder is
        // refused, though the range of these rows does contain a file.
        QTest::newRow("prefix with a slash")
            << QStringLiteral("../../escape") << from << to << QString();
        QTest::newRow("prefix with dots") << QStringLiteral("..") << from << to << QString();
        QTest::newRow("absolute prefix")
            << QStringLiteral("/tmp/escape") << from << to << QString();
    }
    void collectionFailures() {
        QFETCH(QString, prefix);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, logged);

        TempWorkingDir dir;
        QVERIFY(writeFile(dir.logFolder() + QStringLiteral("log_a.txt"), "x",
                          at("2020-01-01 10:00:00")));
        // Listed before the call and compared afterwards, so that anything left beside the log
        // folder would show.
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        LogCapture capture;
        // The empty name is the sign of failure; the listing below makes sure that no half-made
        // archive stays behind either.
        QCOMPARE(logsCollection(prefix, from, to), QString());
        if (!logged.isEmpty()) QVERIFY(capture.contains(logged));
        QVERIFY(QDir(dir.logFolder()).entryList({QStringLiteral("*.zip")}, QDir::Files).isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void collectionWithoutFolder() {
        TempWorkingDir dir(false);
        QCOMPARE(logsCollection(QStringLiteral("p"), QStringLiteral("2020-01-01 00:00:00:00"),
                                QStringLiteral("2020-01-02 00:00:00:00")),
                 QString());
    }

    // Symbolic links are never followed, neither listed in the folder nor met inside a
    // packed folder, and hidden files are left out even when named.
    void packerSkipsLinksAndHiddenFiles() {
        TempWorkingDir dir;
        QTemporaryDir outside;
        const QString secret = outside.path() + QStringLiteral("/secret.txt");
        // Dated within the range, so a link to it is not left out merely because of its time.
        QVERIFY(writeFile(secret, "private", at("2020-01-01 10:00:00")));
        const QString folder = dir.logFolder();
        QVERIFY(writeFile(folder + QStringLiteral("log_a.txt"), "a", at("2020-01-01 10:00:00")));
        QVERIFY(
            writeFile(folder + QStringLiteral(".hidden_log.txt"), "h", at("2020-01-01 10:00:00")));
        QVERIFY(QFile::link(secret, folder + QStringLiteral("log_link.txt")));
        // If this link were followed, secret.txt would turn up in the archive.
        QVERIFY(QFile::link(outside.path(), folder + QStringLiteral("linked_dir")));
        QVERIFY(
            writeFile(folder + QStringLiteral("sub/inner.txt"), "i", at("2020-01-01 10:00:00")));
        QVERIFY(QFile::link(secret, folder + QStringLiteral("sub/inner_link.txt")));
        // A pipe with no writer would block the packer on opening it.
        QCOMPARE(
            mkfifo(QFile::encodeName(folder + QStringLiteral("sub/pipe.log")).constData(), 0600),
            0);
        QCOMPARE(
            mkfifo(QFile::encodeName(folder + QStringLiteral("named_pipe.log")).constData(), 0600),
            0);

        const QString collected =
            logsCollection(QStringLiteral("p"), QStringLiteral("2020-01-01 00:00:00:00"),
                           QStringLiteral("2020-01-01 23:59:59:00"));
        QVERIFY(!collected.isEmpty());
        ZipListing listing = readZip(folder + collected);
        QVERIFY2(listing.error.isEmpty(), qPrintable(listing.error));
        // Just the plain visible file is left: the link, the hidden file, the pipe and the
        // subfolder's content are all absent.
        QCOMPARE(namesOf(listing), QStringList(QStringLiteral("log_a.txt")));

        // Everything unsuitable is passed over without failing the call, as long as something
        // remains to pack. Here that is inner.txt, reached through "sub" and stored under its base
        // name alone.
        QVERIFY(logsPacker({QStringLiteral("log_link.txt"), QStringLiteral("linked_dir"),
                            QStringLiteral(".hidden_log.txt"), QStringLiteral("sub"),
                            QStringLiteral("../../"), QStringLiteral("named_pipe.log")},
                           QStringLiteral("named.zip")));
        listing = readZip(folder + QStringLiteral("named.zip"));
        QVERIFY2(listing.error.isEmpty(), qPrintable(listing.error));
        QCOMPARE(namesOf(listing), QStringList(QStringLiteral("inner.txt")));
    }

    // Folders are expanded; the same base name reached twice gives two entries. The working
    // directory is given with a "./" inside, as a caller may set it before it is settled.
    void packerExpandsFolders() {
        TempWorkingDir dir;
        // The test goes on using the plain path for its own files, so the packer has to arrive at
        // the same folder by way of the "./" form.
        cSetWorkingDir(dir.path() + QStringLiteral("./"));
        const QString folder = dir.logFolder();
        QVERIFY(writeFile(folder + QStringLiteral("same.txt"), "top", at("2020-01-01 10:00:00")));
        QVERIFY(
            writeFile(folder + QStringLiteral("sub/same.txt"), "inner", at("2020-01-01 10:00:00")));
        QVERIFY(writeFile(folder + QStringLiteral("sub/deeper/other.txt"), "deep",
                          at("2020-01-01 10:00:00")));
        // A name that does not exist is skipped and the call still succeeds.
        QVERIFY(logsPacker(
            {QStringLiteral("same.txt"), QStringLiteral("sub"), QStringLiteral("missing.txt")},
            QStringLiteral("out.zip")));
        const ZipListing listing = readZip(folder + QStringLiteral("out.zip"));
        QVERIFY2(listing.error.isEmpty(), qPrintable(listing.error));
        // Folder names are not kept in the entries, so the file at the top and the one in "sub"
        // both appear as same.txt, and other.txt comes up from two levels down.
        QCOMPARE(namesOf(listing),
                 (QStringList{QStringLiteral("other.txt"), QStringLiteral("same.txt"),
                              QStringLiteral("same.txt")}));
    }

    void packerRefusals() {
        TempWorkingDir dir;
        QVERIFY(
            writeFile(dir.logFolder() + QStringLiteral("a.txt"), "a", at("2020-01-01 10:00:00")));
        // Three refusals: nothing to pack, no archive name, and an archive name that leads out of
        // the log folder. For the last one the next check looks where "../out.zip" would have
        // landed.
        QVERIFY(!logsPacker({}, QStringLiteral("out.zip")));
        QVERIFY(!logsPacker({QStringLiteral("a.txt")}, QString()));
        QVERIFY(!logsPacker({QStringLiteral("a.txt")}, QStringLiteral("../out.zip")));
        QVERIFY(!QFile::exists(dir.path() + QStringLiteral("out.zip")));
        // Made after the earlier refusals, so the message found below belongs to the last call.
        LogCapture capture;
        // A name that names an existing folder cannot become the archive.
        QVERIFY(QDir().mkpath(dir.logFolder() + QStringLiteral("taken.zip")));
        QVERIFY(!logsPacker({QStringLiteral("a.txt")}, QStringLiteral("taken.zip")));
        QVERIFY(capture.contains(QStringLiteral("create zip file taken.zip failed")));
    }
};

QTEST_GUILESS_MAIN(LogCleanTest)
#include "tst_logclean.moc"
