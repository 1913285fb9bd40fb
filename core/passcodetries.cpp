#include "core/passcodetries.h"

namespace {

constexpr uint64 kWaitStepMs = 5000;
constexpr int32 kLongestWaitTries = 8; // 30 s from eight failures on

} // namespace

bool passcodeCanTry(int32 badTries, uint64 lastTry) {
    if (badTries < kPasscodeFreeTries) return true;
    const int32 steps = qMin(badTries, kLongestWaitTries) - kPasscodeFreeTries + 1;
    const uint64 elapsed = getms(true) - lastTry;
    return elapsed >= kWaitStepMs * uint64(steps);
}
