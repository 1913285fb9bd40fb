#pragma once

// Runs a Python program as an independent reference or peer of a test. Header-only.
//
// The system interpreter is used (/usr/bin/python3), where the Debian python3-* packages
// of scripts/deps.sh are installed; another python3 on the PATH may not see them.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestSupport {

struct PythonResult {
    bool ok = false;
    QByteArray output;
    QString error; // the program's standard error, or why it could not run
};

inline QString systemPython() {
    const QString path = QStringLiteral("/usr/bin/python3");
    return QFile::exists(path) ? path : QString();
}

// Runs `python3 -c code args...` with input on its standard input; ok when it exited with 0.
inline PythonResult runPython(const QString &code, const QStringList &args = {},
                              const QByteArray &input = QByteArray(), int timeoutMs = 60000) {
    PythonResult result;
    const QString python = systemPython();
    if (python.isEmpty()) {
        result.error = QStringLiteral("no /usr/bin/python3");
        return result;
    }
    QProcess process;
    process.start(python, QStringList{QStringLiteral("-c"), code} + args);
    if (!process.waitForStarted(timeoutMs)) {
        result.error = process.errorString();
        return result;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.error = QStringLiteral("python3 did not finish");
        return result;
    }
    result.output = process.readAllStandardOutput();
    result.error = QString::fromUtf8(process.readAllStandardError());
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return result;
}

// Runs the Python program held in a file (a script beside a test) the same way.
inline PythonResult runPythonFile(const QString &path, const QStringList &args = {},
                                  const QByteArray &input = QByteArray(), int timeoutMs = 60000) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        PythonResult result;
        result.error = QStringLiteral("cannot read ") + path;
        return result;
    }
    return runPython(QString::fromUtf8(file.readAll()), args, input, timeoutMs);
}

} // namespace TestSupport
