#include "files/TessalyCrash.h"

#include "core/settings.h"
#include "core/version.h"
#include "platform/CrashCapture.h"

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

QString dataFolder() { return cWorkingDir() + QStringLiteral("zdata"); }
QString counterPath() { return dataFolder() + QStringLiteral("/crashCount.log"); }
QString dumpsFolder() { return dataFolder() + QStringLiteral("/dumps"); }
QString countedPath() { return dumpsFolder() + QStringLiteral("/counted.log"); }

// Finished dumps: regular files named "*.dmp", links excluded.
QStringList finishedDumps() {
    QDir completed(dumpsFolder() + QStringLiteral("/completed"));
    if (!completed.exists()) return {};
    QStringList names;
    const QFileInfoList entries =
        completed.entryInfoList({QStringLiteral("*.dmp")}, QDir::Files | QDir::System, QDir::Name);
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
        {QStringLiteral("version"), QString::fromUtf8(AppVersionStr)},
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

} // namespace TessalyCrash
