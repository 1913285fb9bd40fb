#pragma once

// What the box tests share: a working folder and the widget environment for the whole run
// (start), a fresh layer host installed for each test (enter, leave), and show(), which puts
// a box on the layer and lets its fade-in end.

#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"

#include <memory>

namespace TestSupport {

struct BoxLayerWorld {
    void start() {
        dir = std::make_unique<TempWorkingDir>();
        env = std::make_unique<WidgetTestEnv>();
    }
    void enter() {
        layer = std::make_unique<FakeBoxLayer>();
        useLayer = std::make_unique<ScopedBoxLayer>(layer.get());
    }
    void leave() {
        useLayer.reset();
        layer.reset();
    }
    template <typename Box>
    Box *show(Box *box, bool hold = false) {
        Ui::showLayer(box, false, hold);
        env->step(300);
        return box;
    }

    std::unique_ptr<TempWorkingDir> dir;
    std::unique_ptr<WidgetTestEnv> env;
    std::unique_ptr<FakeBoxLayer> layer;
    std::unique_ptr<ScopedBoxLayer> useLayer;
};

} // namespace TestSupport
