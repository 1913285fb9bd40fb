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
    return window ? window->height() : -1;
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
