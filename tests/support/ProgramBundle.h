#pragma once

// The real Tessaly program in a temporary bundle tree of its own: the built executable linked
// at "Tessaly.app/Contents/MacOS/Tessaly", a deployment file that keeps discovery and the
// network probe on this machine (nothing listens there), and a fake Updater script that
// records its arguments. Each run gets a temporary data folder ("-workdir"), XDG data and
// configuration folders (the "ov" link registration writes there) and its log is read back.
// A run ends by the program itself or by SIGTERM, which quits it like Quit. Header-only.

#include "servers/OwnedProcess.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>

namespace TestSupport {

class ProgramBundle {
public:
    static QString builtProgram() {
        return binaryDir() + QStringLiteral("/Tessaly.app/Contents/MacOS/Tessaly");
    }

    // The bundle with its deployment file and fake Updater; false when the program is not built.
    bool create() {
        if (!QFile::exists(builtProgram()) || !_root.isValid()) return false;
        const QString bundle = _root.path() + QStringLiteral("/Tessaly.app/Contents/");
        if (!QDir().mkpath(bundle + QStringLiteral("MacOS")) ||
            !QDir().mkpath(bundle + QStringLiteral("Resources")) ||
            !QDir().mkpath(bundle + QStringLiteral("Frameworks"))) {
            return false;
        }
        if (!QFile::link(builtProgram(), program())) return false;
        QFile deployment(bundle + QStringLiteral("Resources/deployment.ini"));
        if (!deployment.open(QIODevice::WriteOnly)) return false;
        deployment.write("[login]\ndiscoveryHost = 127.0.0.1:9\nprobeHost = localhost\n");
        deployment.close();
        QFile updater(bundle + QStringLiteral("Frameworks/Updater"));
        if (!updater.open(QIODevice::WriteOnly)) return false;
        updater.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/updater-args\"\n");
        updater.close();
        updater.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                               QFileDevice::ExeOwner);
        _environment = QProcessEnvironment::systemEnvironment();
        _environment.insert(QStringLiteral("XDG_DATA_HOME"), xdgData());
        _environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                            _root.path() + QStringLiteral("/config"));
        // The minimal platform frees its screen at exit, which the leak checker would report.
        _environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal"));
        return true;
    }

    // The folder that holds the bundle.
    QString root() const { return _root.path(); }
    QString program() const {
        return _root.path() + QStringLiteral("/Tessaly.app/Contents/MacOS/Tessaly");
    }
    QString workdir() const { return _root.path() + QStringLiteral("/work/"); }
    QString xdgData() const { return _root.path() + QStringLiteral("/data"); }
    QString updaterArgsFile() const {
        return _root.path() + QStringLiteral("/Tessaly.app/Contents/Frameworks/updater-args");
    }
    QProcessEnvironment &environment() { return _environment; }

    // Starts the program on the bundle's data folder with `args` after "-workdir <folder>".
    bool start(const QStringList &args = {}, bool withWorkdir = true) {
        QDir().mkpath(workdir());
        _process.setProcessEnvironment(_environment);
        QStringList all;
        if (withWorkdir) all << QStringLiteral("-workdir") << workdir();
        _logBefore = log().size();
        _process.start(program(), all + args);
        return _process.waitForStarted(kWaitMs);
    }

    // The live copy of the data folder's settings file (the newer of its two), or empty.
    QString settingsFile() const {
        const QDir dir(workdir() + QStringLiteral("zdata"));
        const QStringList copies = dir.entryList(
            {QStringLiteral("settings0"), QStringLiteral("settings1")}, QDir::Files, QDir::Time);
        return copies.isEmpty() ? QString() : dir.filePath(copies.first());
    }
    // Which copy that is and when it was written: changes with every write of the file.
    QString settingsStamp() const {
        const QString path = settingsFile();
        return path + QLatin1Char(' ') +
               QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch());
    }

    // Every debug-log file of the data folder, concatenated.
    QString log(const QString &folder = QString()) const {
        const QString logs = (folder.isEmpty() ? workdir() : folder) + QStringLiteral("DebugLogs/");
        QString text;
        for (const QString &name :
             QDir(logs).entryList({QStringLiteral("log_*.txt")}, QDir::Files, QDir::Name)) {
            QFile file(logs + name);
            if (file.open(QIODevice::ReadOnly)) text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    // Waits until the log of this run (written since the last start) holds `line`, or the
    // program ended.
    bool waitForLog(const QString &line, const QString &folder = QString()) {
        QElapsedTimer waited;
        waited.start();
        const int from = folder.isEmpty() ? _logBefore : 0;
        while (waited.elapsed() < kWaitMs) {
            if (log(folder).indexOf(line, from) >= 0) return true;
            if (_process.state() == QProcess::NotRunning)
                return log(folder).indexOf(line, from) >= 0;
            _process.waitForFinished(100);
        }
        return false;
    }

    // Asks the program to end (SIGTERM) and gives its exit code; -1 when it did not end.
    int stop() {
        if (_process.state() != QProcess::NotRunning) ::kill(pid_t(_process.processId()), SIGTERM);
        return finish();
    }
    // Waits for the program to end by itself; its exit code, -1 when it did not end normally.
    int finish() {
        if (!_process.waitForFinished(kWaitMs)) {
            _process.kill();
            _process.waitForFinished(kWaitMs);
            return -1;
        }
        _standardError = QString::fromLocal8Bit(_process.readAllStandardError());
        return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
    }
    QString standardError() const { return _standardError; }
    qint64 processId() const { return _process.processId(); }

private:
    // Bounded so that a broken program fails instead of hanging; nothing is asserted about
    // how long anything takes (sanitizer builds start slowly).
    static constexpr int kWaitMs = 120000;

    QTemporaryDir _root;
    TestServers::OwnedProcess _process;
    QProcessEnvironment _environment;
    QString _standardError;
    int _logBefore = 0; // the length of the data folder's log before the last start
};

} // namespace TestSupport
