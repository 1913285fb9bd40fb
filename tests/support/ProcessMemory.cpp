#include "support/ProcessMemory.h"

#include <QFile>

namespace TestSupport {
namespace {
qint64 statusBytes(const QByteArray &key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith(key)) continue;
        bool ok = false;
        const qint64 kib = line.mid(key.size()).trimmed().split(' ').first().toLongLong(&ok);
        return ok ? kib * 1024 : -1;
    }
    return -1;
}
} // namespace

qint64 residentBytes() { return statusBytes(QByteArrayLiteral("VmRSS:")); }

qint64 peakResidentBytes() { return statusBytes(QByteArrayLiteral("VmHWM:")); }

bool resetPeakResident() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace TestSupport
