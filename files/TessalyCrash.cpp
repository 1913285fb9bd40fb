#include "files/TessalyCrash.h"

#include "core/logs.h"
#include "core/settings.h"
#include "core/version.h"
#include "files/FileUploader.h"
#include "platform/CrashCapture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <thread>

namespace TessalyCrash {
namespace {

std::atomic<long long> gResetDelayMs{120000};
std::atomic<int> gResetThreads{0};
// Touched only on the user-interface thread.
QStringList gLastCrashIDs;

QString dataFolder() { return cWorkingDir() + QStringLiteral("zdata"); }
QString counterPath() { return dataFolder() + QStringLiteral("/crashCount.log"); }
QString dumpsFolder() { return dataFolder() + QStringLiteral("/dumps"); }
QString countedPath() { return dumpsFolder() + QStringLiteral("/counted.log"); }
QString completedFolder() { return dumpsFolder() + QStringLiteral("/completed"); }
QString completedDumpPath(const QString &crashId) {
    return completedFolder() + QLatin1Char('/') + crashId + QStringLiteral(".dmp");
}

// Finished dumps: regular files named "*.dmp" in any case, links excluded, by name ignoring
// case.
QStringList finishedDumps() {
    QDir completed(completedFolder());
    if (!completed.exists()) return {};
    QStringList names;
    const QFileInfoList entries = completed.entryInfoList(
        {QStringLiteral("*.dmp")}, QDir::Files | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (!entry.isSymLink() && entry.isFile()) names << entry.fileName();
    }
    return names;
}

long long readCount(QFile &file) {
    bool ok = false;
    const long long n = QString::fromUtf8(file.readAll()).toLongLong(&ok);
    return ok ? n : 0;
}

// The working folder must be known and absolute: a relative "zdata" would name a folder of
// whatever the current directory is, and the wipe must stay inside the working folder.
bool haveWorkingFolder() {
    const QString dir = cWorkingDir();
    return !dir.isEmpty() && QDir::isAbsolutePath(dir);
}

} // namespace

void setCrashCountResetDelay(std::chrono::milliseconds delay) { gResetDelayMs = delay.count(); }

int crashCountResetThreads() { return gResetThreads.load(); }

void addCrashCount() {
    QFile file(counterPath());
    if (!file.open(QIODevice::ReadWrite)) return;
    const long long n = readCount(file);
    file.resize(0);
    file.seek(0);
    file.write(QByteArray::number(n + 1));
    file.close();
}

void checkCrashCount() {
    if (!haveWorkingFolder()) return;
    const QStringList dumps = finishedDumps();
    if (!dumps.isEmpty()) {
        QSet<QString> counted;
        QFile record(countedPath());
        if (record.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : record.readAll().split('\n'))
                if (!line.isEmpty()) counted.insert(QString::fromUtf8(line));
            record.close();
        }
        bool fresh = false;
        for (const QString &name : dumps) fresh = fresh || !counted.contains(name);
        if (fresh) {
            addCrashCount();
            // Only the dumps still present are kept in the record.
            if (record.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                record.write(dumps.join('\n').toUtf8());
                record.close();
            }
        }
    }

    QFile file(counterPath());
    if (!file.open(QIODevice::ReadOnly)) return;
    const long long n = readCount(file);
    file.close();
    if (n > 3) {
        DeleteDir(dataFolder());
    } else if (n > 0) {
        ++gResetThreads;
        // Detached: a joinable thread still running when the program exits would end it.
        std::thread([path = counterPath(), delay = gResetDelayMs.load()] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            QFile::remove(path);
        }).detach();
    }
}

void DeleteDir(const QString &path) {
    if (path.isEmpty()) return;
    const QFileInfo self(path);
    if (self.isSymLink()) {
        QFile::remove(self.absoluteFilePath());
        return;
    }
    if (!self.isDir()) return;
    QDir dir(self.absoluteFilePath());
    // Hidden entries are not listed, so they stay; System lists broken links too.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isDir()) QFile::remove(entry.absoluteFilePath());
        else DeleteDir(entry.absoluteFilePath());
    }
    // Only the folder itself: a folder above it is never removed, even when left empty.
    dir.rmdir(dir.absolutePath());
}

void init() {
    if (!haveWorkingFolder()) return;
    const QMap<QString, QString> annotations{
        {QStringLiteral("platForm"), cUpdatePlatform()},
        {QStringLiteral("version"), QString::fromUtf8(appVersionStr())},
    };
    const QString database = dumpsFolder();
    if (!QDir().mkpath(database)) return;
    const QString handler =
        cExeDir() + cExeName() + QStringLiteral("/Contents/Helpers/crashpad_handler");
    CrashCaptureClient client;
    if (client.StartHandler(handler, database, QString(), annotations, {}, false))
        (void)client.UseHandler();
}

void destory() {}

QString dumpFileObj::dumpName() const {
    return QStringList{time, account, version, discovery, platform}.join(QLatin1Char('-'));
}

QStringList lastCrashIDs() { return gLastCrashIDs; }

void checkAndReportDumpFiles() {
    LOG_TAG(DebugLogLevelInfo, QStringLiteral("crash"), QStringLiteral("check report dump file"));
    if (!haveWorkingFolder()) return;
    const QStringList dumps = finishedDumps();
    if (dumps.isEmpty()) return;
    gLastCrashIDs.clear();
    // The search for the suffix respects case: "x.DMP" keeps its whole name.
    const auto crashIdOf = [](const QString &name) {
        const int suffix = name.indexOf(QStringLiteral(".dmp"));
        return suffix < 0 ? name : name.left(suffix);
    };
    for (const QString &name : dumps) gLastCrashIDs << crashIdOf(name);
    QDateTime last;
    for (const QString &name : dumps) {
        // The name holds no identifier of its own: two dumps reported in one millisecond
        // would be stored as one object, so each takes a later moment than the one before.
        QDateTime now = QDateTime::currentDateTime();
        if (last.isValid() && now <= last) now = last.addMSecs(1);
        last = now;
        dumpFileObj record;
        record.time = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss zzz"));
        record.version = QString::fromUtf8(appVersionStr());
        record.platform = cUpdatePlatform();
        record.crashId = crashIdOf(name);
        reportDumpFile(record);
    }
    LOG_TAG(DebugLogLevelInfo, QStringLiteral("crash"), QStringLiteral("dump file reported"));
}

void reportDumpFile(dumpFileObj record) {
    const QString path = completedDumpPath(record.crashId);
    LOG_TAG(DebugLogLevelDebug, QStringLiteral("crash"), QStringLiteral("report dump ") + path);
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        gLastCrashIDs.removeOne(record.crashId);
        reportDumpFileCompleteCheck();
        return;
    }
    const QByteArray data = file.readAll();
    file.close();
    FileUploader *uploader = App::uploader();
    if (!uploader) {
        // The dump stays for a run that can send it, and the folder is kept.
        LOG_E(QStringLiteral("crash dump %1 not reported: no uploader").arg(record.crashId));
        return;
    }
    uploader->uploadDumpFile(record.crashId, record.dumpName(), data,
                             [](bool ok, QString crashId) { reportDumpFileResult(ok, crashId); });
}

void reportDumpFileResult(bool ok, QString crashId) {
    // A failed dump stays for the next start, and so does the folder.
    if (!ok) return;
    QFile::remove(completedDumpPath(crashId));
    gLastCrashIDs.removeOne(crashId);
    reportDumpFileCompleteCheck();
}

void reportDumpFileCompleteCheck() {
    if (gLastCrashIDs.isEmpty()) cleanCrash();
}

void cleanCrash() {
    if (!haveWorkingFolder()) return;
    const QString folder = completedFolder();
    DeleteDir(folder);
    (void)QDir().mkdir(folder);
}

} // namespace TessalyCrash
