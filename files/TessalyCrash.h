#pragma once

// Protection against crash loops, and crash capture. At start, before anything reads the
// data folder, checkCrashCount() counts starts that find new crash dumps; the fourth such
// start in a row, each within the reset delay of the previous one, wipes the data folder.
// init() then routes the process's crashes to the capture, which leaves finished dumps in
// "zdata/dumps/completed" for the reporting at the next start.

#include <QString>
#include <QStringList>

#include <chrono>

namespace TessalyCrash {

// The crash-loop guard. A start counts only dumps that no earlier start counted (their names
// are kept in "zdata/dumps/counted.log"): a dump kept because its upload failed is no new
// crash. With a counter of 4 or more the data folder "zdata" is wiped; with 1 to 3 a detached
// thread removes the counter after the reset delay. Does nothing without a working folder.
void checkCrashCount();
// Adds one to the counter "zdata/crashCount.log"; nothing when it cannot be opened.
void addCrashCount();
// Deletes the folder tree at `path`: hidden entries (and the folders that hold them) stay,
// links are removed as links and never followed, and nothing above `path` is removed. A link
// given as `path` is removed itself.
void DeleteDir(const QString &path);
// Starts the crash capture with the annotations "platForm" and "version" and the dump
// database "zdata/dumps"; a failed start leaves the process without capture.
void init();
// The last step of the process; nothing is left to do.
void destory();

// The report of one finished dump. At start no account is logged in and no server found, so
// `account` and `discovery` keep their defaults.
struct dumpFileObj {
    QString account = QStringLiteral("notlogin");
    QString time;
    QString version;
    QString discovery = QStringLiteral("notdiscover");
    QString platform;
    QString crashId;

    // The name the dump is stored under: time, account, version, discovery and platform
    // joined by "-".
    QString dumpName() const;
};

// Uploads every finished dump of "zdata/dumps/completed" through App::uploader(); each dump
// is deleted when its upload succeeds, and the folder is emptied once none is outstanding.
// A failed upload keeps its dump (and the folder) for the next start. User-interface thread.
void checkAndReportDumpFiles();
void reportDumpFile(dumpFileObj record);
void reportDumpFileResult(bool ok, QString crashId);
void reportDumpFileCompleteCheck();
// Deletes "zdata/dumps/completed" with its contents and makes it again, empty.
void cleanCrash();
// The crash identifiers of this run whose dumps are not yet reported.
QStringList lastCrashIDs();

// How long a run must last before the counter is reset (120 s); tests shorten it.
void setCrashCountResetDelay(std::chrono::milliseconds delay);
// Reset threads started so far in this process.
int crashCountResetThreads();

} // namespace TessalyCrash
