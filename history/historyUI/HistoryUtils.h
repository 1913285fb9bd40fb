#pragma once

// The attention panel's small helpers: the local-day arithmetic that groups the tree's
// messages under day separators, and the size texts of its media bubbles (the program's one
// implementation in lang/mediatexts.h).

#include <QString>

class HistoryUtils {
public:
    HistoryUtils() = default;

    // Both in milliseconds since the epoch: the same calendar date in local time.
    static bool inSameDay(unsigned long long a, unsigned long long b);
    // The local midnight at which t's local date begins, in milliseconds since the epoch.
    static unsigned long long timeCutToDay(unsigned long long t);
    static QString formatSizeText(long long bytes);
    static QString formatDurationAndSizeText(long long seconds, long long bytes);
};
