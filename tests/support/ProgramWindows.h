#pragma once

// The real program on an X server of the test's own (XServer): its environment there, and its
// main window as X tools see it (xdotool finds it by name, xwininfo measures it). Header-only.

#include "support/ProgramBundle.h"
#include "support/XServer.h"

#include <QElapsedTimer>
#include <QRect>
#include <QThread>

namespace TestSupport {

// The program's leak check on an X server: off, since the D-Bus library that the toolkit's X
// platform loads keeps a buffer to the end, which is not the program's leak.
inline void addProgramOnXSanitizerOptions(QProcessEnvironment &env) {
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
}

// The program on an X server of the test's own: its display, the toolkit's X platform, the
// sanitizer options there.
inline void programOnServer(ProgramBundle &bundle, const XServer &server) {
    bundle.environment() = server.environment(bundle.environment());
    addProgramOnXSanitizerOptions(bundle.environment());
}

// The main window: its id, and its position and size on the screen (from xwininfo).
struct XWindow {
    QString id;
    QRect geometry;
};

inline QRect xwininfoGeometry(const XServer &server, const QString &id) {
    return server.windowGeometry(id);
}

// Waits until the window (titled "Tessaly" in the language chosen, with a count after a space) is
// mapped at a size of at least 2 x 2 (Qt's leader window is 1 x 1);
// an empty id when it was not within `waitMs`.
inline XWindow waitForProgramWindow(const XServer &server, int waitMs) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < waitMs) {
        const QStringList ids =
            server
                .run(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--name"), QStringLiteral("^Tessaly( |$)")})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &id : ids) {
            const QRect geometry = xwininfoGeometry(server, id);
            if (geometry.width() > 1 && geometry.height() > 1) return {id, geometry};
        }
        QThread::msleep(100);
    }
    return {};
}

} // namespace TestSupport
