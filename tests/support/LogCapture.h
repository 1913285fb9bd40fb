#pragma once

// What the debug log wrote while one object lived: use it to show that a line was logged,
// or that a secret never reached the log. Header-only: it reads the files of the working
// directory's "DebugLogs" folder (see TempWorkingDir), so it needs no hook in the log.

#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

namespace TestSupport {

class LogCapture {
public:
    LogCapture() {
        for (const QFileInfo &info : logFiles()) _start.insert(info.fileName(), info.size());
    }

    // The text appended to the debug-log files since construction, file by file.
    QString text() const {
        QString result;
        for (const QFileInfo &info : logFiles()) {
            QFile file(info.absoluteFilePath());
            if (!file.open(QIODevice::ReadOnly)) continue;
            file.seek(_start.value(info.fileName(), 0));
            result += QString::fromUtf8(file.readAll());
        }
        return result;
    }

    QStringList lines() const { return text().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    // Whether a line from the end of its opening brackets on ("] I   text") holds `needle`:
    // the time, thread and entry number within them are left out, whose digits a short needle
    // (four digits of a phone number, say) matches now and then.
    bool contains(const QString &needle) const {
        if (needle.isEmpty()) return true;
        for (const QString &line : lines()) {
            const int from = line.startsWith(QLatin1Char('[')) ? line.indexOf(QLatin1Char(']')) : 0;
            if (line.midRef(from).contains(needle)) return true;
        }
        return false;
    }

private:
    static QFileInfoList logFiles() {
        return QDir(cWorkingDir() + QStringLiteral("DebugLogs"))
            .entryInfoList({QStringLiteral("log_*.txt")}, QDir::Files, QDir::Name);
    }

    QHash<QString, qint64> _start;
};

} // namespace TestSupport
