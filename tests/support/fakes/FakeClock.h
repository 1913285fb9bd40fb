#pragma once

// A clock the test moves by hand, for getms() and unixtime(). Timers of the toolkit still
// run on real time: drive timer-based code through its tick functions.

#include "core/types.h"
#include "support/fakes/ScopedInstall.h"

#include <atomic>

namespace TestSupport {

class FakeClock : public ClockSource {
public:
    explicit FakeClock(uint64 ms = 1000, int32 seconds = 1700000000) : _ms(ms), _seconds(seconds) {}

    uint64 monotonicMs() override { return _ms.load(); }
    int32 unixSeconds() override { return _seconds.load(); }
    // The wall clock's milliseconds: the set value, else the start of the current second.
    int64 unixMs() override {
        const int64 ms = _unixMs.load();
        return ms >= 0 ? ms : int64(_seconds.load()) * 1000;
    }

    void setMs(uint64 ms) { _ms.store(ms); }
    void setUnixtime(int32 seconds) { _seconds.store(seconds); }
    void setUnixMs(int64 ms) { _unixMs.store(ms); }
    // Moves both clocks on; whole seconds of the step reach the wall clock.
    void advance(uint64 ms) {
        _ms += ms;
        _seconds += int32(ms / 1000);
    }

private:
    std::atomic<uint64> _ms;
    std::atomic<int32> _seconds;
    std::atomic<int64> _unixMs{-1};
};

using ScopedClock = ScopedInstall<ClockSource, &setClockSource>;

} // namespace TestSupport
