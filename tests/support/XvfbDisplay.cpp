#include "support/XvfbDisplay.h"

#include "support/ReportingChild.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace TestSupport {

XvfbDisplay::XvfbDisplay(const char *screen) {
    const ReportingChild child = startReportingChild([screen](int fd) {
        // It reports each display it finds taken while it looks for a free one.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDERR_FILENO);
        const std::string number = std::to_string(fd);
        execlp("Xvfb", "Xvfb", "-displayfd", number.c_str(), "-noreset", "-nolisten", "tcp",
               "-screen", "0", screen, static_cast<char *>(nullptr));
    });
    _server = child.pid;
    if (child.line.isEmpty()) return;
    _display = QLatin1Char(':') + child.line;
    setenv("DISPLAY", _display.toLatin1().constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}

XvfbDisplay::~XvfbDisplay() { endReportingChild(_server); }

} // namespace TestSupport
