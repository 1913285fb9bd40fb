#pragma once

// The program's debug log: one file per quarter hour in "DebugLogs" of the working
// directory, plus the clean-up and collection of that folder.
//
// Never pass a password, passcode, key, access token, session id or message content to
// it: log lengths or counts instead.

#include <QString>

#include <ctime>

class QStringList;

// Both take any int (a fixed underlying type), so a value from outside, such as a module
// number that a newer caller passes, is printed as unknown instead of being undefined.
enum DebugLogModule : int {
    DebugLogModuleNone = 0,
    DebugLogModuleFileTransfer = 1,
    DebugLogModuleFileDownload = 2,
    DebugLogModuleFileUpload = 3,
    DebugLogModuleWebBrowser = 4,
    DebugLogModuleDB = 5,
    DebugLogModuleSecretKey = 6,
    DebugLogModuleDataEncrypt = 7,
};

enum DebugLogLevel : int {
    DebugLogLevelDebug = 10,
    DebugLogLevelInfo = 20,
    DebugLogLevelWarning = 30,
    DebugLogLevelError = 40,
};

// Breaks `when` (seconds since 1970) into local time in `out`; safe on any thread. Null when
// the time cannot be represented.
tm *mylocaltime(tm *out, const time_t *when);

// Appends one line and flushes it. Thread-safe; never fails towards the caller. Lines
// written before logsInit() are dropped.
void debugLogWrite(const char *file, int line, const QString &text, DebugLogModule module,
                   const QString &tag, DebugLogLevel level);

// The same line, but it may wait in memory until the end of the current event-loop turn (or
// the next line written with debugLogWrite, or the log's closing, whichever comes first):
// for lines that come by the thousand in a burst, such as a contact's status, where one
// write to the file per line would cost the window its input. Nothing is dropped; without an
// event loop (no application object) the line is written at once.
void debugLogWriteSoon(const char *file, int line, const QString &text, DebugLogModule module,
                       const QString &tag, DebugLogLevel level);

// Call-site helpers: the source file and line are the caller's.
#define DEBUG_LOG_WRITE(level, module, tag, text)                                                  \
    debugLogWrite(__FILE__, __LINE__, (text), DebugLogModule(module), (tag), DebugLogLevel(level))
#define LOG_D(text) DEBUG_LOG_WRITE(DebugLogLevelDebug, DebugLogModuleNone, QString(), (text))
#define LOG_I(text) DEBUG_LOG_WRITE(DebugLogLevelInfo, DebugLogModuleNone, QString(), (text))
#define LOG_W(text) DEBUG_LOG_WRITE(DebugLogLevelWarning, DebugLogModuleNone, QString(), (text))
#define LOG_E(text) DEBUG_LOG_WRITE(DebugLogLevelError, DebugLogModuleNone, QString(), (text))
#define LOG_I_SOON(text)                                                                           \
    debugLogWriteSoon(__FILE__, __LINE__, (text), DebugLogModuleNone, QString(), DebugLogLevelInfo)
// With a module tag (DebugLogModule) at the given level.
#define LOG_MODULE(level, module, text) DEBUG_LOG_WRITE((level), (module), QString(), (text))
// With a free tag such as "MediaView" at the given level.
#define LOG_TAG(level, tag, text) DEBUG_LOG_WRITE((level), DebugLogModuleNone, (tag), (text))

// Opens the log at start: settles the working directory (the one given with "-workdir"
// when that folder exists, otherwise the application data folder), opens the file of the
// current quarter hour and makes the working directory the process's current directory.
void logsInit();

// Opens the file of the current quarter hour when the day or the quarter hour changed.
void logsInitDebug();

// Closes the current file; later lines are dropped until the log is opened again.
void logsClose();

// Stores dir as the working directory and creates it (with missing parents).
void cForceWorkingDir(const QString &dir);

// Deletes files older than 7 days from each family of log files in "DebugLogs" that holds
// more than 10 files.
void logsClear();

// Packs the files of "DebugLogs" modified within [from, to] ("yyyy-MM-dd hh:mm:ss:00",
// local time) into a zip archive in that folder. Returns the archive's file name, or an
// empty text on failure. The prefix must be a plain name (no "/", no "..").
QString logsCollection(const QString &prefix, const QString &from, const QString &to);

// Writes "DebugLogs/" + zipName from "DebugLogs/" + each of names (folders are expanded).
// Symbolic links are never followed. True when the archive was created and closed.
bool logsPacker(const QStringList &names, const QString &zipName);
