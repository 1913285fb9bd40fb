#pragma once

// A fresh temporary working directory for the program, for the life of one object.
// Header-only: it calls the core library, which every test that uses it links.

#include "core/logs.h"
#include "core/settings.h"

#include <QDir>
#include <QTemporaryDir>

namespace TestSupport {

// Points the working directory (cWorkingDir) at a new temporary folder and, when openLog
// is set, opens the debug log there (logsInit). The destructor closes the log, restores
// the previous working directory and process current directory, and removes the folder.
class TempWorkingDir {
public:
    explicit TempWorkingDir(bool openLog = true)
        : _previousWorkingDir(cWorkingDir()),
          _previousCurrent(QDir::currentPath()),
          _openLog(openLog) {
        logsClose();
        cForceWorkingDir(QDir(_dir.path()).absolutePath() + QLatin1Char('/'));
        if (_openLog) logsInit();
    }
    ~TempWorkingDir() {
        logsClose();
        cSetWorkingDir(_previousWorkingDir);
        QDir::setCurrent(_previousCurrent);
    }
    TempWorkingDir(const TempWorkingDir &) = delete;
    TempWorkingDir &operator=(const TempWorkingDir &) = delete;

    bool isValid() const { return _dir.isValid(); }

    // The working directory, ending in "/".
    QString path() const { return QDir(_dir.path()).absolutePath() + QLatin1Char('/'); }

    // The debug-log folder, ending in "/" (it exists once the log is open).
    QString logFolder() const { return path() + QStringLiteral("DebugLogs/"); }

private:
    QTemporaryDir _dir;
    QString _previousWorkingDir;
    QString _previousCurrent;
    bool _openLog;
};

} // namespace TestSupport
