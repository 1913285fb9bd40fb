#pragma once

// A D-Bus session bus of a test program's own (dbus-daemon --session), for code that talks to
// desktop services over the bus. Made in main before the application object: it starts the
// daemon, which writes its address to our pipe, and points DBUS_SESSION_BUS_ADDRESS at it, so
// the program's first use of the session bus connects there and never to the desktop's.
// Without dbus-daemon the address is unset and the program finds no session bus. The daemon
// ends with this object, and with the test process if that dies first.

#include <QString>

#include <sys/types.h>

namespace TestSupport {

class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    bool running() const { return !_address.isEmpty(); }
    QString address() const { return _address; }

private:
    pid_t _daemon = -1;
    QString _address;
};

} // namespace TestSupport
