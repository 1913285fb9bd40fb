#include "lang/mediatexts.h"

namespace {

// value / unit in tenths, cut: "<whole>.<tenth> <unit>". The division comes first, so the
// largest sizes cannot overflow the multiplication by ten.
QString tenths(qint64 size, qint64 unit, const char *name) {
    const qint64 whole = size / unit;
    const qint64 tenth = (size % unit) * 10 / unit;
    return QStringLiteral("%1.%2 %3").arg(whole).arg(tenth).arg(QLatin1String(name));
}

} // namespace

QString formatSizeText(qint64 size) {
    if (size >= 1048576) return tenths(size, 1048576, "MB");
    if (size < 1024) return QStringLiteral("%1 B").arg(size);
    return tenths(size, 1024, "KB");
}
