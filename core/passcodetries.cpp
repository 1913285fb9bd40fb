#include "core/passcodetries.h"

namespace {

constexpr int32 kFreeTries = 3;
constexpr uint64 kWaitStepMs = 5000;
constexpr int32 kLongestWaitTries = 8; // 30 s from eight failures on

} // namespace

bool passcodeCanTry(int32 badTries, uint64 lastTry) {
    if (badTries < kFreeTries) return true;
    const int32 steps = qMin(badTries, kLongestWaitTries) - kFreeTries + 1;
    const uint64 elapsed = getms(true) - lastTry;
    return elapsed >= kWaitStepMs * uint64(steps);
}
