#pragma once

// A main window with faked screens (tests/support/fakes), registered as App::wnd() for its
// life and shown: with the main content, or with the sign-in steps. What the screens are asked
// goes to `log`, cleared once the window shows. Header-only.

#include "support/ShownWindow.h"
#include "support/fakes/FakeWindowScreens.h"

#include <memory>

namespace TestSupport {

struct ContentWorld {
    CallLog log;
    FakeWindowScreens screens{&log};
    ScopedWindowScreens useScreens{&screens};
    ShownWindow shown;
    std::unique_ptr<TWindow> &window = shown.window;

    explicit ContentWorld(bool main = true) : shown(main) { log.clear(); }
    MainScreen *main() const { return window->mainWidget(); }
};

} // namespace TestSupport
