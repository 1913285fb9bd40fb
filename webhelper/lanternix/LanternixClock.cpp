/*
 * Takes the time from the installed source, or from the system clock while none is set.
 */
#include "webhelper/lanternix/LanternixClock.h"

#include <QDateTime>

namespace {

LanternixClockSource clockSource = nullptr;

} // namespace

qint64 lanternixNow() { return clockSource ? clockSource() : QDateTime::currentMSecsSinceEpoch(); }

void setLanternixClock(LanternixClockSource source) { clockSource = source; }
