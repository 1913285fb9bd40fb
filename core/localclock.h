#pragma once

// The local time of a moment, worked out once for each second. Turning a time into local
// time makes the C library look at the zone again: without a TZ variable that is a stat
// of the zone file for every call, and the logs turn the time of every line they write.
// Each thread keeps the second it asked for last, with the TZ variable it was worked out
// under, so a zone set by the process is taken at its next line.

#include <QString>
#include <QtGlobal>

#include <ctime>

// The local broken-down time of the second `when`; false when the C library cannot
// convert it (`out` is then left as it was).
bool localTimeOfSecond(time_t when, tm *out);

// The same for a time in milliseconds since 1970 (UTC), with the milliseconds into the
// second (0 to 999) in `millis`.
bool localTimeOfMs(qint64 msSinceEpoch, tm *out, int *millis);

// The current local date and time in the toolkit's text form (as
// QDateTime::currentDateTime().toString(Qt::TextDate) gives it), with the current time in
// milliseconds since 1970 (UTC) when asked; the text is made again when the second changes.
QString currentTextDate(qint64 *msSinceEpoch = nullptr);
