#pragma once

// The helper's wall clock in milliseconds since the epoch, for its rate limits (download
// hand-offs, list requests). Tests set their own; nullptr restores the system's.

#include <QtGlobal>

using LanternixClockSource = qint64 (*)();

qint64 lanternixNow();
void setLanternixClock(LanternixClockSource source);
