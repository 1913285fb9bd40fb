#pragma once

// Points a process-wide accessor at a test object for the life of one guard, and gives the
// accessor back what it held before. Every fake of tests/support/fakes is installed this way:
//
//     FakeClock clock;
//     ScopedClock useClock(&clock);
//
// The setter takes the new object and returns the one it replaces.

namespace TestSupport {

template <typename T, T *(*Setter)(T *)>
class ScopedInstall {
public:
    explicit ScopedInstall(T *object) : _before(Setter(object)) {}
    ~ScopedInstall() { Setter(_before); }
    ScopedInstall(const ScopedInstall &) = delete;
    ScopedInstall &operator=(const ScopedInstall &) = delete;

private:
    T *_before;
};

} // namespace TestSupport
