/*
 * Writes the debug log into files that change every quarter hour, deletes old logs and packs
 * chosen ones into a zip. A line goes through appendLine under one mutex, which first lets
 * logsInitDebug switch files when the slot or the day has changed; it is then flushed at once or
 * by a call queued to the application's thread. logsInit has to come first: it settles the working
 * directory, opens the file and only then raises the flag that the writers test, and logsClose
 * lowers it again. Clean-up and packing read the folder directly, without holding the mutex.
 */
#include "core/logs.h"

#include <cstdio>

#include "core/localclock.h"
#include "core/settings.h"
#include "core/types.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>
#include <QThread>

#include <minizip/zip.h>

#include <atomic>
#include <cstring>
#include <ctime>

namespace {

QFile debugLog;
// Null while no file is open. It writes into debugLog, so it is deleted before debugLog is closed.
QTextStream *debugLogStream = nullptr;
// Set by logsInit, cleared by logsClose. While set, every line tries the rotation, so a
// file that could not be opened is tried again at the next quarter hour.
std::atomic<bool> debugLogStarted{false};
// Guards the file, the stream, the slot, the counter and flushPosted once logging has started. It
// is not recursive, so code that runs while it is held must not write a log line; logsInitDebug
// reports a failed opening on standard error instead.
QMutex debugLogMutex;
int32 part = -1;    // quarter-hour slot of the open file, 0..95
int32 partDay = -1; // date stamp (yyyymmdd) of the open file
// Runs on when the file changes, so the numbering continues from one file into the next.
int32 logEntry = 0;
bool logDebugEnable = true;

// The static of this type in logsInit closes the log at a normal exit. It is constructed after the
// file and stream variables above, so it is destroyed before them and logsClose still finds them
// alive.
struct _StreamCreator {
    ~_StreamCreator() { logsClose(); }
};

bool debugEnable() { return logDebugEnable; }

QString debuglogModuleMap(DebugLogModule module) {
    switch (module) {
    case DebugLogModuleFileTransfer: return QStringLiteral(" [FileUpload][FileDownLoad]");
    case DebugLogModuleFileDownload: return QStringLiteral("[FileDownLoad]");
    case DebugLogModuleFileUpload: return QStringLiteral("[FileUpload]");
    case DebugLogModuleWebBrowser: return QStringLiteral("[WebBroswer]");
    case DebugLogModuleDB: return QStringLiteral("[DB]");
    case DebugLogModuleSecretKey: return QStringLiteral("[SecretKey]");
    case DebugLogModuleDataEncrypt: return QStringLiteral("[DataEncrypt]");
    default: return QString();
    }
}

QString debuglogLevelMap(DebugLogLevel level) {
    switch (level) {
    case DebugLogLevelDebug: return QStringLiteral("D");
    case DebugLogLevelInfo: return QStringLiteral("I");
    case DebugLogLevelWarning: return QStringLiteral("W");
    case DebugLogLevelError: return QStringLiteral("E");
    }
    return QString();
}

QString mapTag(const QString &tag) {
    return tag.isEmpty() ? QString() : (QStringLiteral(" [") + tag + QLatin1Char(']'));
}

// "[hh:mm:ss.zzz thread-entry]"; called with the mutex held, so the entry numbers follow
// the order of the lines.
QString debugLogEntryStart() {
    // The local time of the second is kept (see core/localclock.h): the zone is not looked
    // up again for every line.
    tm local{};
    int millis = 0;
    QString time;
    if (localTimeOfMs(QDateTime::currentMSecsSinceEpoch(), &local, &millis)) {
        char text[16];
        // "hh:mm:ss.zzz" takes 12 characters and a terminating zero, which fit in the 16; snprintf
        // would cut anything longer.
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                      local.tm_sec, millis);
        time = QString::fromLatin1(text);
    } else {
        time = QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"));
    }
    // The thread handle serves as a plain decimal number. The widths below are minimums: entry 12
    // shows as 0000012, and longer numbers are not cut.
    const uint64 thread = uint64(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    return QStringLiteral("[") + time + QLatin1Char(' ') +
           QStringLiteral("%1").arg(thread, 2, 10, QLatin1Char('0')) + QLatin1Char('-') +
           QStringLiteral("%1").arg(++logEntry, 7, 10, QLatin1Char('0')) + QLatin1Char(']');
}

// Keeps what follows the last separator, a backslash being looked for first: "core/logs.cpp" gives
// "logs.cpp". A null pointer gives an empty name.
QString sourceBaseName(const char *file) {
    const QString path = QString::fromUtf8(file ? file : "");
    const int backslash = path.lastIndexOf(QLatin1Char('\\'));
    if (backslash >= 0) return path.mid(backslash + 1);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) return path.mid(slash + 1);
    return path;
}

// Joined without a separator, so it relies on the working directory ending in '/', as logsInit
// leaves it.
QString logFolder() { return cWorkingDir() + QStringLiteral("DebugLogs/"); }

} // namespace

// Fills the caller's own tm, where plain localtime would use a buffer shared by the threads.
// Returns null when the time cannot be converted.
tm *mylocaltime(tm *out, const time_t *t) { return localtime_r(t, out); }

namespace {

// A flush of lines written with debugLogWriteSoon is waiting for the event loop.
bool flushPosted = false;

// Called with the mutex held. False when the line was dropped.
bool appendLine(const char *file, int line, const QString &text, DebugLogModule module,
                const QString &tag, DebugLogLevel level) {
    // Tested again under the mutex, because logsClose may have run between the caller's test and
    // its lock. A relaxed load is enough here: the mutex already orders it after that store.
    if (!debugEnable() || !debugLogStarted.load(std::memory_order_relaxed)) return false;

    // May delete and replace debugLogStream, so the pointer is looked at only after this call. It
    // stays null when the new file could not be opened, and the line is dropped.
    logsInitDebug();
    if (!debugLogStream) return false;

    const QString name = sourceBaseName(file);

    // Filled in one pass: place markers inside the text or the tag stay as they are.
    QString out;
    out.reserve(text.size() + 96);
    out += debugLogEntryStart();
    out += QLatin1Char(' ');
    out += debuglogLevelMap(level);
    out += QLatin1Char(' ');
    out += mapTag(tag);
    out += QLatin1Char(' ');
    out += debuglogModuleMap(module);
    out += QLatin1Char(' ');
    out += text;
    out += QStringLiteral(" (");
    out += name;
    out += QStringLiteral(" : ");
    out += QString::number(line);
    out += QStringLiteral(")\n");

    *debugLogStream << out;
    return true;
}

} // namespace

void debugLogWrite(const char *file, int line, const QString &text, DebugLogModule module,
                   const QString &tag, DebugLogLevel level) {
    // The acquire load pairs with the release store in logsInit: a thread that sees the flag set
    // also sees the working directory and the stream prepared before it. Lines from before the
    // start or after the close are dropped without taking the mutex.
    if (!debugEnable() || !debugLogStarted.load(std::memory_order_acquire)) return;
    QMutexLocker lock(&debugLogMutex);
    // Lines waiting from debugLogWriteSoon go out with this one, in their order.
    if (appendLine(file, line, text, module, tag, level)) debugLogStream->flush();
}

void debugLogWriteSoon(const char *file, int line, const QString &text, DebugLogModule module,
                       const QString &tag, DebugLogLevel level) {
    if (!debugEnable() || !debugLogStarted.load(std::memory_order_acquire)) return;
    QMutexLocker lock(&debugLogMutex);
    if (!appendLine(file, line, text, module, tag, level)) return;
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is nothing to queue the later flush to, so the line goes
    // out now.
    if (!app) {
        debugLogStream->flush();
        return;
    }
    // One queued flush serves all the lines added before it runs: a burst of 500 lines posts a
    // single call.
    if (flushPosted) return;
    flushPosted = true;
    // Queued to the application's thread: it runs once the events waiting now are handled.
    QMetaObject::invokeMethod(
        app,
        [] {
            // Runs after the writer has let the mutex go, so it takes it anew. The stream may have
            // been closed or replaced meanwhile, hence the null test. Clearing the flag under the
            // same lock as the flush means that a line added afterwards posts a new call.
            QMutexLocker later(&debugLogMutex);
            flushPosted = false;
            if (debugLogStream) debugLogStream->flush();
        },
        Qt::QueuedConnection);
}

// Opens the file of the current quarter hour, or returns at once when that slot is already
// recorded. It takes no lock itself: appendLine calls it with the mutex held, and logsInit calls
// it before raising the flag, while writers still turn back.
void logsInitDebug() {
    tm local;
    // When the time cannot be converted, the file in use simply stays in use.
    if (!localTimeOfSecond(time(nullptr), &local)) return;

    // 14:50 gives (14 * 60 + 50) / 15 = 59; the suffix below turns 59 back into the start of the
    // slot, 14_45.
    const int32 slot = (local.tm_hour * 60 + local.tm_min) / 15;
    const int32 year = local.tm_year + 1900, month = local.tm_mon + 1, day = local.tm_mday;
    const int32 stamp = year * 10000 + month * 100 + day;

    // Keyed on the day as well: the same quarter hour of a later day is a new file.
    if (slot == part && stamp == partDay) return;
    // Recorded before the opening is tried. After a failure the following lines return at the test
    // above, so a folder that cannot be written costs one attempt each quarter hour and not one
    // for each line.
    part = slot;
    partDay = stamp;

    const QString suffix = QStringLiteral("_%1_%2_%3_%4_%5")
                               .arg(year)
                               .arg(month)
                               .arg(day)
                               .arg(slot * 15 / 60, 2, 10, QLatin1Char('0'))
                               .arg(slot * 15 % 60, 2, 10, QLatin1Char('0'));

    if (debugLogStream) {
        // Deleting the stream writes out what it still buffers, so this has to come before the
        // file is closed.
        delete debugLogStream;
        debugLogStream = nullptr;
        debugLog.close();
    }

    debugLog.setFileName(logFolder() + QStringLiteral("log") + suffix + QStringLiteral(".txt"));

    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Text;
    if (debugLog.exists()) {
        if (debugLog.open(QIODevice::ReadOnly | QIODevice::Text)) {
            bool ok = false;
            // The first line of a log file is its day stamp. An equal stamp means the file was
            // begun earlier in this same slot, so it is continued; otherwise the mode stays at
            // WriteOnly, which empties the file.
            const int32 first = QString::fromUtf8(debugLog.readLine()).trimmed().toInt(&ok);
            if (ok && first == stamp) mode |= QIODevice::Append;
            debugLog.close();
        }
    }

    if (!debugLog.open(mode)) {
        // Made only after a first failure. mkdir creates just the last folder of the path, so the
        // working directory itself must already exist.
        QDir().mkdir(cWorkingDir() + QStringLiteral("DebugLogs"));
        debugLog.open(mode);
    }

    if (!debugLog.isOpen()) {
        // Said once: the log retries every quarter hour, and a folder that cannot be written
        // usually stays so.
        static bool told = false;
        if (!told) {
            told = true;
            fprintf(stderr, "Tessaly: cannot write the debug log %s: %s\n",
                    QFile::encodeName(debugLog.fileName()).constData(),
                    debugLog.errorString().toLocal8Bit().constData());
        }
    }

    if (debugLog.isOpen()) {
        debugLogStream = new QTextStream(&debugLog);
        debugLogStream->setCodec("UTF-8");
        // A continued file gets a banner between the two runs. A fresh one gets the stamp as its
        // first line, which the next opening reads back to choose its mode.
        if (mode & QIODevice::Append) {
            const QString rule(64, QLatin1Char('-'));
            *debugLogStream << rule << "\n"
                            << "NEW LOGGING INSTANCE STARTED!!!\n"
                            << rule << "\n";
        } else {
            *debugLogStream << QStringLiteral("%1\n").arg(stamp);
        }
        debugLogStream->flush();
    }
}

// Lowers the flag while holding the mutex, so a writer waiting for the lock finds it cleared in
// appendLine and drops its line. A second call finds no stream and changes nothing further.
void logsClose() {
    QMutexLocker lock(&debugLogMutex);
    if (debugLogStream) {
        delete debugLogStream;
        debugLogStream = nullptr;
        debugLog.close();
    }
    debugLogStarted.store(false, std::memory_order_release);
    // The next opening starts a file, whatever quarter hour it is.
    part = -1;
    partDay = -1;
}

// mkpath also creates missing parent folders. An empty name is stored but creates nothing.
void cForceWorkingDir(const QString &dir) {
    cSetWorkingDir(dir);
    if (!dir.isEmpty()) QDir().mkpath(dir);
}

void logsInit() {
    static _StreamCreator streamCreator;
    (void)streamCreator;

    // A working directory chosen on the command line is kept when its folder exists
    // (tests and side-by-side installations isolate themselves with it).
    const QString chosen = cWorkingDir();
    // The data folder steps in when no directory was chosen or the chosen one does not exist.
    if (chosen.isEmpty() || !QDir(chosen).exists()) {
        cForceWorkingDir(psAppDataPath());
    }
    // Made absolute before setCurrent below changes what a relative path means. The final '/' is
    // needed because file names are appended directly.
    cForceWorkingDir(QDir(cWorkingDir()).absolutePath() + QLatin1Char('/'));

    // The file is opened before the flag is raised; the other way round, another thread could
    // enter logsInitDebug at the same time as this one.
    logsInitDebug();
    debugLogStarted.store(true, std::memory_order_release);

    QDir::setCurrent(cWorkingDir());

    QString name = cExeName();
    name.remove(QRegularExpression(QStringLiteral(".app$")));
    const QString target = cWorkingDir() + name;
    // An existing file of that name is left alone. An empty name is passed over because the target
    // would then be the working directory itself.
    if (!name.isEmpty() && !QFileInfo::exists(target)) {
        if (QFile::copy(QStringLiteral(":/gui/art/tessaly_icon256.png"), target)) {
            LOG_W(QStringLiteral("App Info: Icon copied to 'zdata'"));
        }
    }
}

// ---- Clean-up -------------------------------------------------------------------------

namespace {

// FamilyCount sizes the array in logsClear. FamilyNone stands after it and is no valid index, so
// such files must be left out before the array is used.
enum LogFamily { FamilyDebug, FamilyXmpp, FamilyUpdate, FamilyVideo, FamilyCount, FamilyNone };

// Prefixes are tested before the "_upd" endings, so "xmpp_1_upd.txt" belongs to FamilyXmpp. A name
// that fits no family is never deleted by logsClear.
LogFamily familyOf(const QString &name) {
    if (name.startsWith(QLatin1String("log_"))) return FamilyDebug;
    if (name.startsWith(QLatin1String("xmpp_"))) return FamilyXmpp;
    if (name.endsWith(QLatin1String("_upd")) || name.endsWith(QLatin1String("_upd.txt")) ||
        name.endsWith(QLatin1String("_upd.log"))) {
        return FamilyUpdate;
    }
    if (name.startsWith(QLatin1String("video_")) && name.endsWith(QLatin1String(".log"))) {
        return FamilyVideo;
    }
    return FamilyNone;
}

// Up to 10 files of a family stay whatever their age. Above that, each one past kOldAgeMs goes: of
// 12 files with 5 old ones, 7 remain.
const int kFamilyKeep = 10;
const qint64 kOldAgeMs = 604800000LL; // 7 days

} // namespace

void logsClear() {
    const QDir dir(logFolder());
    if (!dir.exists()) return;

    QList<QFileInfo> families[FamilyCount];
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo &info : entries) {
        if (!info.isFile() || info.isSymLink()) continue;
        const LogFamily family = familyOf(info.fileName());
        if (family != FamilyNone) families[family].push_back(info);
    }
    for (const auto &family : families) {
        if (family.size() <= kFamilyKeep) continue;
        for (const QFileInfo &info : family) {
            const qint64 modified = info.lastModified().toMSecsSinceEpoch();
            // Age counts from the last change to the file, not from the date in its name.
            if (modified < QDateTime::currentMSecsSinceEpoch() - kOldAgeMs &&
                QFileInfo::exists(info.absoluteFilePath())) {
                QFile::remove(info.absoluteFilePath());
            }
        }
    }
}

// ---- Collection -----------------------------------------------------------------------

namespace {

// A plain name: no folder part, nothing that climbs out of the log folder.
bool isPlainName(const QString &name) {
    // Two dots are refused wherever they stand, so "a..b" fails as well. An empty name passes.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String(".."));
}

} // namespace

// Picks the log files last changed between the two times, both ends included, and returns the bare
// name of the zip made in the log folder, or an empty string on failure. The ":00" closing the
// format is literal text, so both times must end with it.
QString logsCollection(const QString &prefix, const QString &from, const QString &to) {
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss:00");
    const QDateTime fromTime = QDateTime::fromString(from, format);
    const QDateTime toTime = QDateTime::fromString(to, format);
    LOG_I(QStringLiteral("LogsCollectionTask::logsCollection: %1->%2").arg(from, to));

    if (!isPlainName(prefix)) {
        LOG_E(QStringLiteral("logs collection prefix rejected."));
        return QString();
    }

    const QDir dir(cWorkingDir() + QStringLiteral("DebugLogs"));
    if (!dir.exists()) {
        LOG_W(QStringLiteral("debug logs path does not exists."));
        return QString();
    }

    QStringList names;
    // A time that cannot be read leaves the list empty; logsPacker then returns false and the
    // caller gets an empty string.
    if (fromTime.isValid() && toTime.isValid()) {
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoSymLinks);
        for (const QFileInfo &info : entries) {
            if (info.isSymLink()) continue;
            const QDateTime modified = info.lastModified();
            if (modified >= fromTime && modified <= toTime) names.push_back(info.fileName());
        }
    }

    const QString zipName =
        prefix + QDateTime::currentDateTime().toString(QStringLiteral("_yyyy_MM_dd_hh_mm_ss_")) +
        QStringLiteral("logs.zip");
    if (logsPacker(names, zipName)) return zipName;

    LOG_E(QStringLiteral("logs file pack failed."));
    return QString();
}

// Resolves the names, replaces folders by the files in them and writes these into a new zip in the
// log folder. A file that cannot be opened or added is passed over, so true means that the archive
// was created, not that it holds every file asked for.
bool logsPacker(const QStringList &names, const QString &zipName) {
    const QString folder = logFolder();

    // Names are relative to the log folder; one that climbs out of it is not packed.
    const QString inside = QDir::cleanPath(folder) + QLatin1Char('/');
    QFileInfoList list;
    for (const QString &name : names) {
        // cleanPath works out ".." within the text, so "../x" ends up outside the folder and fails
        // the prefix test. The '/' at the end of `inside` keeps a sibling such as "DebugLogs2"
        // from matching.
        const QString path = QDir::cleanPath(folder + name);
        if (path.startsWith(inside)) list.push_back(QFileInfo(path));
    }

    if (names.isEmpty() || !validString(zipName) || !isPlainName(zipName)) return false;

    // Expand folders until a pass changes nothing. Symbolic links are dropped wherever
    // they stand: following one could pack files from anywhere the user can read. So are
    // entries that are neither files nor folders: reading a pipe or a device would block.
    for (bool changed = true; changed;) {
        // Each pass replaces folders by their children, one level at a time. The name "a" for a
        // folder holding only b.txt takes two passes: the first puts b.txt in its place, the
        // second finds nothing to change.
        changed = false;
        QFileInfoList next;
        for (const QFileInfo &info : list) {
            if (info.isSymLink() || !info.isReadable() || info.isHidden() ||
                !(info.isFile() || info.isDir())) {
                changed = true;
                continue;
            }
            if (info.isDir()) {
                const QFileInfoList inner = QDir(info.absoluteFilePath())
                                                .entryInfoList(QDir::AllEntries | QDir::NoSymLinks |
                                                               QDir::NoDotAndDotDot | QDir::Hidden);
                // Hidden children are listed here as well, and the test above drops them in the
                // next pass.
                for (const QFileInfo &child : inner) next.push_back(child);
                changed = true;
                continue;
            }
            next.push_back(info);
        }
        list = next;
    }

    const QString zipPath = folder + zipName;
    LOG_I(QStringLiteral("logs collect packFilePath:%1").arg(zipPath));

    zipFile zip =
        zipOpen2(QFile::encodeName(zipPath).constData(), APPEND_STATUS_CREATE, nullptr, nullptr);
    if (!zip) {
        LOG_E(QStringLiteral("create zip file %1 failed").arg(zipName));
        return false;
    }

    for (const QFileInfo &info : list) {
        // Empty when the file has vanished since it was listed.
        const QString path = info.canonicalFilePath();
        if (path.isEmpty()) continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray data = file.readAll();
        file.close();

        // An entry carries the file name alone, without the folders it was found in.
        const QByteArray entryName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toUtf8();
        zip_fileinfo fileInfo;
        // zipOpenNewFileInZip reads the date and attribute fields, which would otherwise hold
        // whatever was on the stack.
        memset(&fileInfo, 0, sizeof(fileInfo));
        bool ok = zipOpenNewFileInZip(zip, entryName.constData(), &fileInfo, nullptr, 0, nullptr, 0,
                                      nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION) == ZIP_OK;
        if (ok) {
            ok = zipWriteInFileInZip(zip, data.constData(), unsigned(data.size())) == ZIP_OK;
            // The entry is closed even when the write failed. The close stands first in the
            // expression so that && cannot skip it, and `ok` after it keeps an earlier failure.
            ok = (zipCloseFileInZip(zip) == ZIP_OK) && ok;
        }
        if (!ok) LOG_E(QStringLiteral("add file %1 in zip failed").arg(path));
    }

    zipClose(zip, nullptr);
    return true;
}
