#pragma once

// The environment of a test run on the real web engine: the engine's profile, caches and
// certificate store live in a home of the run's own; it draws through Qt Quick's software
// renderer with the GPU off, and refuses its sandbox to root. Called in main before the
// application object; helper programs that the test starts inherit it. Header-only.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <unistd.h>

namespace WebEngineRun {

inline bool prepare(const QTemporaryDir &home) {
    if (!home.isValid()) return false;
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
