/*
 * Runs Xvfb as a child for the object's lifetime and points this process's environment at it. The
 * child reports its display number on a descriptor it is handed, and that line becomes DISPLAY, so
 * construct the object before anything connects to X.
 */
#include "support/XvfbDisplay.h"

#include "support/ReportingChild.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace TestSupport {

XvfbDisplay::XvfbDisplay(const char *screen) { start(screen, nullptr); }

XvfbDisplay::XvfbDisplay(const char *screen0, const char *screen1) { start(screen0, screen1); }

void XvfbDisplay::start(const char *screen0, const char *screen1) {
    const ReportingChild child = startReportingChild([screen0, screen1](int fd) {
        // It reports each display it finds taken while it looks for a free one.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDERR_FILENO);
        const std::string number = std::to_string(fd);
        if (screen1) {
            // A successful execlp does not return, so the one-screen call below is then not
            // reached.
            execlp("Xvfb", "Xvfb", "-displayfd", number.c_str(), "-noreset", "-nolisten", "tcp",
                   "-screen", "0", screen0, "-screen", "1", screen1, static_cast<char *>(nullptr));
        }
        execlp("Xvfb", "Xvfb", "-displayfd", number.c_str(), "-noreset", "-nolisten", "tcp",
               "-screen", "0", screen0, static_cast<char *>(nullptr));
    });
    // Stored before the check so that the destructor gets the pid even when no display was
    // reported.
    _server = child.pid;
    if (child.line.isEmpty()) return;
    _display = QLatin1Char(':') + child.line;
    setenv("DISPLAY", _display.toLatin1().constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}

XvfbDisplay::~XvfbDisplay() { endReportingChild(_server); }

} // namespace TestSupport
