#pragma once

// A virtual X server of the test's own (Xvfb on a free display, which it reports through
// -displayfd) and one program shown on it that reports on standard output, one line each.
// The driver reads those lines, moves the pointer and types with xdotool through the server,
// takes pictures of the screen with ImageMagick's import and runs other X tools (xclip).
// Waits are bounded so that a broken program fails instead of hanging; nothing is asserted
// about how long anything takes.

#include "servers/OwnedProcess.h"
#include "support/XServer.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QStringList>

namespace TestSupport {

class XServerSession {
public:
    static constexpr int kWaitMs = 10000;
    // A sanitized program's start (its libraries mapped, its window shown) under a full
    // parallel test run took longer than the other waits allow; the wait ends at "ready".
    static constexpr int kStartMs = 30000;

    ~XServerSession() { stop(); }

    // The first of the tools that is not installed, or an empty string.
    static QString missingTool(const QStringList &tools) {
        for (const QString &tool : tools) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) return tool;
        }
        return QString();
    }

    // Starts the server (`screen` as WIDTHxHEIGHTxDEPTH); false (with the reason in error())
    // when it does not come up.
    bool startServer(const QString &screen = QStringLiteral("640x480x24")) {
        // The server does not reset when its last client leaves, which would refuse the next
        // tool's connection meanwhile.
        _server.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"),
                       QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                       screen, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!_server.waitForStarted(kWaitMs)) return fail(QStringLiteral("Xvfb did not start"));
        QElapsedTimer waited;
        waited.start();
        while (!_server.canReadLine() && waited.elapsed() < kWaitMs) {
            _server.waitForReadyRead(200);
        }
        const QByteArray number = _server.readLine().trimmed();
        if (number.isEmpty()) return fail(QStringLiteral("Xvfb did not report its display"));

        _env = QProcessEnvironment::systemEnvironment();
        _env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number));
        _env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        XServer::addSanitizerOptions(_env);
        return true;
    }

    // Starts the program on the server (ending one started before) and waits for its line
    // "ready" (at most waitMs).
    bool startProgram(const QString &path, const QStringList &args, int waitMs = kStartMs) {
        stopProcess(_program);
        _lines.clear();
        _seen = 0;
        _program.setProcessEnvironment(_env);
        _program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _program.start(path, args);
        if (!_program.waitForStarted(kWaitMs)) return fail(path + QStringLiteral(" did not start"));
        if (!waitForLine(QStringLiteral("ready"), waitMs)) {
            return fail(QStringLiteral("no \"ready\" from ") + path + QLatin1Char('\n') +
                        _lines.join(QLatin1Char('\n')));
        }
        return true;
    }

    void stop() {
        stopProcess(_program);
        stopProcess(_server);
    }

    // Reads the program's lines until one starting with the prefix arrives after the line
    // the previous wait found; false when none comes within the bound (waitMs) or the program
    // ended.
    bool waitForLine(const QString &prefix, int waitMs = kWaitMs) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < waitMs) {
            for (int k = _seen; k < _lines.size(); ++k) {
                if (_lines[k].startsWith(prefix)) {
                    _seen = k + 1;
                    return true;
                }
            }
            if (_program.state() == QProcess::NotRunning) return false;
            _program.waitForReadyRead(100);
            while (_program.canReadLine()) {
                _lines << QString::fromUtf8(_program.readLine()).chopped(1);
            }
        }
        return false;
    }

    // The last line starting with the prefix, or an empty string.
    QString lineStarting(const QString &prefix) const {
        for (int k = _lines.size() - 1; k >= 0; --k) {
            if (_lines[k].startsWith(prefix)) return _lines[k];
        }
        return QString();
    }

    // The place of a part, from the program's last line "geometry <name> x y width height".
    QRect geometry(const QString &name) const {
        const QStringList parts =
            lineStarting(QStringLiteral("geometry ") + name + QLatin1Char(' ')).split(' ');
        if (parts.size() != 6) return QRect();
        return QRect(parts[2].toInt(), parts[3].toInt(), parts[4].toInt(), parts[5].toInt());
    }

    // Runs an X tool on the server; its standard output, or a null array when it failed.
    QByteArray run(const QString &tool, const QStringList &args) const {
        QProcess process;
        process.setProcessEnvironment(_env);
        process.start(tool, args);
        if (!process.waitForFinished(kWaitMs) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            return QByteArray();
        }
        QByteArray out = process.readAllStandardOutput();
        if (out.isNull()) out = QByteArray("");
        return out;
    }

    // A line to the program's standard input.
    bool tell(const QString &line) {
        _program.write((line + QLatin1Char('\n')).toUtf8());
        return _program.waitForBytesWritten(kWaitMs);
    }

    bool xdotool(const QStringList &args) const {
        return !run(QStringLiteral("xdotool"), args).isNull();
    }

    // The whole screen as the X server holds it.
    QImage screen() const {
        return QImage::fromData(
                   run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                  QStringLiteral("png:-")}),
                   "PNG")
            .convertToFormat(QImage::Format_ARGB32);
    }

    const QStringList &lines() const { return _lines; }
    // The environment that reaches the server, for a second program of the test's own.
    const QProcessEnvironment &environment() const { return _env; }
    const QString &error() const { return _error; }

private:
    bool fail(const QString &error) {
        _error = error;
        return false;
    }

    static void stopProcess(QProcess &process) {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    TestServers::OwnedProcess _server;
    TestServers::OwnedProcess _program;
    QProcessEnvironment _env;
    QStringList _lines;
    int _seen = 0;
    QString _error;
};

} // namespace TestSupport
