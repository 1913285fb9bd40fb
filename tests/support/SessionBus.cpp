/*
 * Runs dbus-daemon through startReportingChild, publishes the address it reports and ends it on
 * destruction.
 */
#include "support/SessionBus.h"

#include "support/ReportingChild.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace TestSupport {

SessionBus::SessionBus() {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const ReportingChild child = startReportingChild([](int fd) {
        const std::string print = "--print-address=" + std::to_string(fd);
        // --nofork keeps the daemon at the forked pid, which the destructor signals. If execlp
        // fails it returns, the child exits and the line stays empty.
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", print.c_str(),
               static_cast<char *>(nullptr));
    });
    _daemon = child.pid;
    _address = child.line;
    if (!_address.isEmpty()) setenv("DBUS_SESSION_BUS_ADDRESS", _address.toUtf8().constData(), 1);
}

SessionBus::~SessionBus() { endReportingChild(_daemon); }

} // namespace TestSupport
