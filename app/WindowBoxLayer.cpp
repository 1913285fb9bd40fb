#include "app/WindowBoxLayer.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "ui/boxes/LayeredWidget.h"

namespace {

TWindow *windowFor(LayeredWidget *box) {
    TWindow *window = App::wnd();
    if (!window) {
        LOG_W(QStringLiteral("Box Error: no main window to show a box on"));
        delete box;
    }
    return window;
}

} // namespace

int WindowBoxLayer::windowHeight() const {
    const TWindow *window = App::wnd();
    if (!window) return -1;
    // The layer covers the window's body, under its menu bar: a box measured by the whole
    // window stood out of the layer at both ends, over the menu bar and off the bottom.
    return window->body() ? window->body()->height() : window->height();
}

void WindowBoxLayer::showLayer(LayeredWidget *box, bool forceFast, bool hold, bool noShadow) {
    if (TWindow *window = windowFor(box)) window->showLayer(box, forceFast, hold, noShadow);
}

void WindowBoxLayer::replaceLayer(LayeredWidget *box, bool forceFast, bool hold, bool noShadow) {
    if (TWindow *window = windowFor(box)) window->replaceLayer(box, forceFast, hold, noShadow);
}

void WindowBoxLayer::hideLayer(bool fast) {
    if (TWindow *window = App::wnd()) window->hideLayer(fast);
}
