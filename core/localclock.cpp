/*
 * Keeps two entries for each thread, the last second broken down and the last date text, so calls
 * within one second skip the conversion. Being thread_local, the entries need no lock; the price
 * is that each thread converts for itself.
 */
#include "core/localclock.h"

#include <QByteArray>
#include <QDateTime>

#include <cstdlib>
#include <limits>

namespace {

// zoneSet is kept beside zone because an unset TZ and an empty one are different settings, though
// both leave zone empty.
struct KeptSecond {
    time_t second = std::numeric_limits<time_t>::min();
    QByteArray zone;
    bool zoneSet = false;
    tm local{};
};

thread_local KeptSecond kept;

struct KeptText {
    qint64 second = std::numeric_limits<qint64>::min();
    QByteArray zone;
    bool zoneSet = false;
    QString text;
};

thread_local KeptText keptText;

} // namespace

bool localTimeOfSecond(time_t when, tm *out) {
    const char *zone = std::getenv("TZ");
    const bool zoneSet = zone != nullptr;
    const bool sameZone = zoneSet == kept.zoneSet && (!zoneSet || kept.zone == zone);
    if (when != kept.second || !sameZone) {
        tm local{};
        // The conversion goes into a scratch tm, so a failure leaves the kept entry whole.
        if (!localtime_r(&when, &local)) return false;
        kept.second = when;
        kept.zoneSet = zoneSet;
        kept.zone = zoneSet ? QByteArray(zone) : QByteArray();
        kept.local = local;
    }
    *out = kept.local;
    return true;
}

bool localTimeOfMs(qint64 msSinceEpoch, tm *out, int *millis) {
    // Rounded down, also before 1970.
    qint64 seconds = msSinceEpoch / 1000;
    // Division cuts toward zero: -1 ms gives second 0 and rest -1, corrected to second -1 and 999
    // ms.
    int rest = int(msSinceEpoch % 1000);
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    if (!localTimeOfSecond(time_t(seconds), out)) return false;
    if (millis) *millis = rest;
    return true;
}

QString currentTextDate(qint64 *msSinceEpoch) {
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (msSinceEpoch) *msSinceEpoch = ms;
    // The same downward rounding in one step: -1 gives (-1 - 999) / 1000 = -1.
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    const char *zone = std::getenv("TZ");
    const bool zoneSet = zone != nullptr;
    const bool sameZone = zoneSet == keptText.zoneSet && (!zoneSet || keptText.zone == zone);
    if (second != keptText.second || !sameZone || keptText.text.isEmpty()) {
        keptText.second = second;
        keptText.zoneSet = zoneSet;
        keptText.zone = zoneSet ? QByteArray(zone) : QByteArray();
        keptText.text = QDateTime::fromMSecsSinceEpoch(second * 1000).toString(Qt::TextDate);
    }
    return keptText.text;
}
