#pragma once

// A main window with faked parts (screens and layer, tests/support/fakes), registered as
// App::wnd() for its life and shown: with the main content, or with the sign-in steps. What the
// parts are asked goes to `log`, cleared once the window shows. Header-only.

#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "support/fakes/FakeWindowLayer.h"
#include "support/fakes/FakeWindowScreens.h"

#include <memory>

namespace TestSupport {

struct ContentWorld {
    CallLog log;
    FakeWindowScreens screens{&log};
    ScopedWindowScreens useScreens{&screens};
    FakeWindowLayer layer{&log};
    ScopedWindowLayer useLayer{&layer};
    std::unique_ptr<TWindow> window = std::make_unique<TWindow>();
    TWindow *previous = App::setWnd(window.get());

    explicit ContentWorld(bool main = true) {
        window->createWinId();
        window->init();
        if (main) {
            window->setupMain(false);
        } else {
            window->setupIntro(false, false);
        }
        window->firstShow();
        log.clear();
    }
    ~ContentWorld() {
        App::setWnd(previous);
        window.reset();
    }
    MainScreen *main() const { return window->mainWidget(); }
};

} // namespace TestSupport
