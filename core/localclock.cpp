#include "core/localclock.h"

#include <QByteArray>

#include <cstdlib>
#include <limits>

namespace {

struct KeptSecond {
    time_t second = std::numeric_limits<time_t>::min();
    QByteArray zone;
    bool zoneSet = false;
    tm local{};
};

thread_local KeptSecond kept;

} // namespace

bool localTimeOfSecond(time_t when, tm *out) {
    const char *zone = std::getenv("TZ");
    const bool zoneSet = zone != nullptr;
    const bool sameZone = zoneSet == kept.zoneSet && (!zoneSet || kept.zone == zone);
    if (when != kept.second || !sameZone) {
        tm local{};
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
    int rest = int(msSinceEpoch % 1000);
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    if (!localTimeOfSecond(time_t(seconds), out)) return false;
    if (millis) *millis = rest;
    return true;
}
