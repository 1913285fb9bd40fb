#pragma once

// The texts of media sizes, transfer progress and durations that the interface shows beside
// files, pictures, voice messages and videos. Every division truncates toward zero: tenths
// are cut, never rounded. The full 64-bit range is taken: no size makes a product overflow.

#include <QString>

// A byte count as text: below 1024 the plain number and " B"; below 1 MiB tenths of a
// kilobyte ("1.5 KB"); above that tenths of a megabyte ("5120.0 MB" for 5 GiB, MB being the
// largest unit).
QString formatSizeText(qint64 size);

// The compact form with no space before the unit and always one decimal: "0.0B", "9.9KB",
// "5120.0GB" (GB being the largest unit).
QString formatSizeTextEx(qint64 size);

// Transfer progress through the language text "lng_save_downloaded": both numbers in the
// unit that the total chooses ("0.5 / 2.0 MB", "1 / 2 KB", "0 / 100 B"). The ready count is
// held within 0 … total.
QString formatDownloadText(qint64 ready, qint64 total);

// A duration in seconds: "00:07", "59:59", "1:02:05"; hours only when there are some.
QString formatDurationText(qint64 seconds);

// "<duration>, <size>" through the language text "lng_duration_and_size".
QString formatDurationAndSizeText(qint64 seconds, qint64 size);
