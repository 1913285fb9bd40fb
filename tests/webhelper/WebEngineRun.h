#pragma once

// The environment of a test run on the real web engine: the engine's profile, caches and
// certificate store live in a home of the run's own; it draws through Qt Quick's software
// renderer with the GPU off, and refuses its sandbox to root. Called in main before the
// application object; helper programs that the test starts inherit it. Header-only.
//
// The run needs a session bus of its own (SessionBus, made before this call). Without one,
// under an X server, the D-Bus library starts a bus through dbus-launch from a child it forks
// off the program's D-Bus thread while the engine's threads run; in a sanitized build that
// child can hang in the sanitizer's allocator before its exec (a lock that another thread
// held at the fork), and the thread waiting for its answer hangs with it: the page is then
// never requested.

#include "support/SessionBus.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace WebEngineRun {

inline bool prepare(const QTemporaryDir &home, const TestSupport::SessionBus &bus) {
    if (!home.isValid()) return false;
    if (!bus.running()) {
        std::fprintf(stderr, "dbus-daemon is missing: the web engine's run needs a session bus\n");
        return false;
    }
    const QByteArray root = home.path().toUtf8();
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("HOME", root.constData(), 1);
    setenv("XDG_RUNTIME_DIR", QByteArray(root + "/runtime").constData(), 1);
    setenv("XDG_CONFIG_HOME", QByteArray(root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", QByteArray(root + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", QByteArray(root + "/cache").constData(), 1);
    setenv("QT_QUICK_BACKEND", "software", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
    if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    return true;
}

} // namespace WebEngineRun
