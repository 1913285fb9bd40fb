#pragma once

// What a widget test needs around its widgets: the style table, the animation manager on a
// clock the test moves, and the media registry's fake. Built in initTestCase (after the
// application object exists), dropped in cleanupTestCase.

#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeMediaServices.h"
#include "ui/animation/animation.h"

#include <memory>

namespace TestSupport {

class WidgetTestEnv {
public:
    WidgetTestEnv() : _useClock(&clock) {
        style::startManager();
        anim::startManager();
        media = std::make_unique<FakeMediaServices>();
        _useMedia = std::make_unique<ScopedMediaServices>(media.get());
    }
    ~WidgetTestEnv() {
        _useMedia.reset();
        anim::stopManager();
    }

    // Moves the clock on and runs one pass of the animation manager.
    void step(int ms) {
        clock.advance(uint64(ms));
        anim::manager()->timeout();
    }

    FakeClock clock;
    std::unique_ptr<FakeMediaServices> media;

private:
    ScopedClock _useClock;
    std::unique_ptr<ScopedMediaServices> _useMedia;
};

} // namespace TestSupport
