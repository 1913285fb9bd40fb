#pragma once

// The main window started the way the application object starts it (init, then the main
// content or the sign-in steps, then the first show) and registered as App::wnd() for the
// helper's life. The fakes of the window's parts must be installed before it is made;
// `beforeShow` does what a test needs of the window before its first show.

#include "app/appaccessors.h"
#include "app/window.h"

#include <functional>
#include <memory>

namespace TestSupport {

class ShownWindow {
public:
    explicit ShownWindow(bool main = true,
                         const std::function<void(TWindow &)> &beforeShow = nullptr)
        : window(std::make_unique<TWindow>()), _previous(App::setWnd(window.get())) {
        window->createWinId();
        window->init();
        if (main) {
            window->setupMain(false);
        } else {
            window->setupIntro(false, false);
        }
        if (beforeShow) beforeShow(*window);
        window->firstShow();
    }
    ~ShownWindow() {
        App::setWnd(_previous);
        window.reset();
    }
    ShownWindow(const ShownWindow &) = delete;
    ShownWindow &operator=(const ShownWindow &) = delete;

    std::unique_ptr<TWindow> window;

private:
    TWindow *_previous;
};

} // namespace TestSupport
