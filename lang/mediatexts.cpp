#include "lang/mediatexts.h"

#include "lang/lang.h"

#include <limits>

namespace {

// value × 10 / unit, cut, without forming value × 10: the division comes first, so the
// largest sizes cannot overflow the multiplication by ten.
qint64 tenthsOf(qint64 value, qint64 unit) {
    return (value / unit) * 10 + (value % unit) * 10 / unit;
}

// Tenths written "<whole>.<tenth>".
QString decimal(qint64 tenths) { return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10); }

} // namespace

QString formatSizeText(qint64 size) {
    if (size >= 1048576) return decimal(tenthsOf(size, 1048576)) + QLatin1String(" MB");
    if (size < 1024) return QStringLiteral("%1 B").arg(size);
    return decimal(tenthsOf(size, 1024)) + QLatin1String(" KB");
}

QString formatSizeTextEx(qint64 size) {
    static const char *const units[] = {"B", "KB", "MB", "GB"};
    // v is the size in tenths of the current unit; a size whose tenths do not fit 64 bits
    // starts one unit up, which gives the same cut value as dividing v.
    int index = 0;
    qint64 v = 0;
    if (size > std::numeric_limits<qint64>::max() / 10) {
        v = tenthsOf(size, 1024);
        index = 1;
    } else {
        v = size * 10;
    }
    while (v >= 10240 && index < 3) {
        v /= 1024;
        ++index;
    }
    return decimal(v) + QLatin1String(units[index]);
}

QString formatDownloadText(qint64 ready, qint64 total) {
    if (ready < 0) ready = 0;
    if (ready > total) ready = total;
    QString readyText, totalText, unit;
    if (total >= 1048576) {
        readyText = decimal(tenthsOf(ready, 1048576));
        totalText = decimal(tenthsOf(total, 1048576));
        unit = QStringLiteral("MB");
    } else if (total < 1024) {
        readyText = QString::number(ready);
        totalText = QString::number(total);
        unit = QStringLiteral("B");
    } else {
        readyText = QString::number(ready / 1024);
        totalText = QString::number(total / 1024);
        unit = QStringLiteral("KB");
    }
    return lng_save_downloaded(lt_ready, readyText, lt_total, totalText, lt_mb, unit);
}

QString formatDurationText(qint64 seconds) {
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 secs = seconds % 60;
    QString result;
    if (hours) result = QString::number(hours) + QLatin1Char(':');
    if (minutes < 10) result += QLatin1Char('0');
    result += QString::number(minutes) + QLatin1Char(':');
    if (secs < 10) result += QLatin1Char('0');
    return result + QString::number(secs);
}

QString formatDurationAndSizeText(qint64 seconds, qint64 size) {
    return lng_duration_and_size(lt_duration, formatDurationText(seconds), lt_size,
                                 formatSizeText(size));
}
