#pragma once

// An X server of a test program's own, for checks where a real X server matters (the web
// engine's pages, the real pointer of xdotool, pictures of the screen with ImageMagick's
// import). Made in main before the application object: it starts Xvfb, which picks a free
// display and writes its number to our pipe (-displayfd), and points DISPLAY and the Qt
// platform at it. Without Xvfb nothing changes and the program stays on the platform CTest
// gave it (offscreen). The server ends with this object, and with the test process if that
// dies first.
//
// The X keyboard library hands strndup an unterminated bounded name, which the sanitizer's
// strict string check reports inside that library: a test on this server runs with
// "strict_string_checks=0" appended to ASAN_OPTIONS by CTest.

#include <QString>

#include <sys/types.h>

namespace TestSupport {

class XvfbDisplay {
public:
    explicit XvfbDisplay(const char *screen = "1024x768x24");
    // Two X screens of one server (":<number>.0" and ":<number>.1"), which the toolkit
    // shows as two screens on separate desktops.
    XvfbDisplay(const char *screen0, const char *screen1);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    bool running() const { return !_display.isEmpty(); }
    // ":<number>", or empty when no server runs.
    QString display() const { return _display; }

private:
    void start(const char *screen0, const char *screen1);

    pid_t _server = -1;
    QString _display;
};

} // namespace TestSupport
