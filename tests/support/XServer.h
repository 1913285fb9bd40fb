#pragma once

// An X server of the test's own: Xvfb picks a free display itself and writes its number once
// it accepts clients (never a fixed display number), optionally with the openbox window
// manager. It does not reset when a client leaves, which would refuse the next tool's
// connection meanwhile. Both stop with the object. Header-only.

#include "servers/OwnedProcess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

// Skips the running test function when one of the named programs is not installed, naming it.
#define TESSALY_SKIP_WITHOUT_TOOLS(...)                                                            \
    do {                                                                                           \
        QString missingTool_;                                                                      \
        if (!TestSupport::XServer::haveTools(QStringList{__VA_ARGS__}, &missingTool_))             \
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(missingTool_)));            \
    } while (false)

namespace TestSupport {

class XServer {
public:
    // Whether every named tool is installed; `missing` names the first that is not.
    static bool haveTools(const QStringList &tools, QString *missing) {
        for (const QString &tool : tools) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                *missing = tool;
                return false;
            }
        }
        return true;
    }

    ~XServer() { stop(); }

    // Starts the server (`screen` as WIDTHxHEIGHTxDEPTH, `dpi` 0 for the server's own, with
    // `serverArgs` after the others) and, with `windowManager`, openbox on it, ready to manage
    // windows. False when either failed.
    bool start(const QString &screen = QStringLiteral("1280x1024x24"), bool windowManager = true,
               int dpi = 0, const QStringList &serverArgs = QStringList()) {
        QStringList args{QStringLiteral("-displayfd"), QStringLiteral("1"),
                         QStringLiteral("-noreset"),   QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"),        QStringLiteral("-screen"),
                         QStringLiteral("0"),          screen};
        if (dpi > 0) args << QStringLiteral("-dpi") << QString::number(dpi);
        args << serverArgs;
        _server.start(QStringLiteral("Xvfb"), args);
        if (!_server.waitForStarted(kWaitMs)) return false;
        QElapsedTimer waited;
        waited.start();
        while (!_server.canReadLine() && waited.elapsed() < kWaitMs) _server.waitForReadyRead(200);
        const QByteArray number = _server.readLine().trimmed();
        if (number.isEmpty()) return false;
        _display = QStringLiteral(":") + QString::fromLatin1(number);
        if (!windowManager) return true;
        _manager.setProcessEnvironment(environment());
        _manager.start(QStringLiteral("openbox"), QStringList());
        if (!_manager.waitForStarted(kWaitMs)) return false;
        // Ready once it has taken the root window's EWMH support property.
        waited.restart();
        while (waited.elapsed() < kWaitMs) {
            if (run(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains(QLatin1String("window id"))) {
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    QString display() const { return _display; }

    // The environment of a program on this server: its display, the toolkit's X platform.
    QProcessEnvironment
    environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const {
        base.insert(QStringLiteral("DISPLAY"), _display);
        base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        addSanitizerOptions(base);
        return base;
    }

    // The X keyboard library hands strndup a bounded name without a terminator, which the
    // strict string check reports inside that library: a program on any X server runs without
    // that check.
    static void addSanitizerOptions(QProcessEnvironment &env) {
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                       QStringLiteral(":strict_string_checks=0"));
    }

    // Runs an X tool on this server and gives its standard output (empty when it failed).
    QString run(const QString &tool, const QStringList &args) const {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(tool, args);
        if (!process.waitForFinished(kWaitMs) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            return QString();
        }
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }

    // Where a window is on the screen and its size, as xwininfo reads them (-1 for what it
    // did not say).
    QRect windowGeometry(const QString &id) const {
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        auto number = [&info](const char *label) {
            const QRegularExpression line(QLatin1String(label) + QStringLiteral(":\\s+(-?\\d+)"));
            const QRegularExpressionMatch m = line.match(info);
            return m.hasMatch() ? m.captured(1).toInt() : -1;
        };
        return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                     number("Width"), number("Height"));
    }

    void stop() {
        for (QProcess *process : {&_manager, &_server}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

private:
    // Waits are bounded so that a broken server fails instead of hanging.
    static constexpr int kWaitMs = 20000;

    TestServers::OwnedProcess _server;
    TestServers::OwnedProcess _manager;
    QString _display;
};

} // namespace TestSupport
