#pragma once

#include <QtGlobal>

// What this process holds in memory, for loose bounds in tests (the sanitizers add their
// own share, so bounds are best put on what one step adds).
namespace TestSupport {

// Resident now (VmRSS), in bytes; -1 when the system does not tell.
qint64 residentBytes();
// The most held resident since the start or the last resetPeakResident (VmHWM), in bytes;
// -1 when the system does not tell.
qint64 peakResidentBytes();
// Starts the peak over from what is resident now.
bool resetPeakResident();

} // namespace TestSupport
