/*
 * Locates test files through environment variables read anew on each call, with the current
 * directory as the fallback.
 */
#include "support/TestSupport.h"

#include <QFile>

namespace TestSupport {

QString sourceDir() {
    const QByteArray dir = qgetenv("TESSALY_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(".") : QString::fromLocal8Bit(dir);
}

QString binaryDir() {
    const QByteArray dir = qgetenv("TESSALY_BINARY_DIR");
    return dir.isEmpty() ? QStringLiteral(".") : QString::fromLocal8Bit(dir);
}

QString fixturePath(const QString &relative) {
    return sourceDir() + QStringLiteral("/tests/") + relative;
}

QByteArray readFixture(const QString &relative) {
    QFile f(fixturePath(relative));
    // An empty fixture also satisfies isEmpty(), so that check cannot tell it from a missing one.
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

} // namespace TestSupport
