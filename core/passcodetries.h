#pragma once

// The throttle of passcode tries: after three failures each further try waits longer since
// the last failure, 5 s after three up to 30 s after eight or more. One rule for every pair of
// counters that a passcode keeps (the lock screen's local passcode, the security key's):
// the caller passes its count of failed tries and the getms(true) time of the last failure.
// A refused try must move neither counter, so waiting is measured from the last real failure.

#include "core/types.h"

// The failed tries allowed before any wait.
inline constexpr int32 kPasscodeFreeTries = 3;

// Whether a try is allowed now (getms(true)).
[[nodiscard]] bool passcodeCanTry(int32 badTries, uint64 lastTry);
