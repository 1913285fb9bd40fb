#pragma once

// The texts of media sizes that the interface shows beside files and pictures.

#include <QString>

// A byte count as text: below 1024 the plain number and " B"; below 1 MiB tenths of a
// kilobyte ("1.5 KB"); above that tenths of a megabyte ("5120.0 MB" for 5 GiB, MB being the
// largest unit). Tenths are cut, never rounded. The full 64-bit range is taken: a file of
// 2 GiB or more reads its real size.
QString formatSizeText(qint64 size);
