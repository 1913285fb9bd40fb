#pragma once

// Tests that drive a program of this build (the Tessaly bundle, the Updater, tessaly-service,
// a probe) need it built. A person who runs one test by hand, before building that program,
// gets a skip that names it; under scripts/test, which builds everything first and says so
// with TESSALY_TESTS_NEED_PROGRAMS, a missing program means a build step was lost, and the
// test fails instead of passing without checking anything.
//
//     TESSALY_REQUIRE_BUILT(ProgramBundle::builtProgram(), "the program");

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <QtTest>

namespace TestSupport {

// Whether the run is one of scripts/test, where every program of the build must be there.
inline bool programsRequired() { return qEnvironmentVariableIsSet("TESSALY_TESTS_NEED_PROGRAMS"); }

// True when `path` exists; otherwise fails (scripts/test) or skips (by hand) the current test
// function with a message naming `what`, and gives false: the caller returns at once.
inline bool requireBuilt(const QString &path, const QString &what, const char *file, int line) {
    if (QFile::exists(path)) return true;
    const QByteArray message = QStringLiteral("%1 is not built (%2)").arg(what, path).toLocal8Bit();
    if (programsRequired()) {
        QTest::qFail(message.constData(), file, line);
    } else {
        QTest::qSkip(message.constData(), file, line);
    }
    return false;
}

} // namespace TestSupport

#define TESSALY_REQUIRE_BUILT(path, what)                                                          \
    do {                                                                                           \
        if (!TestSupport::requireBuilt((path), QStringLiteral(what), __FILE__, __LINE__)) return;  \
    } while (false)
