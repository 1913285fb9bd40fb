#include "main/mainshell.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "ui/boxes/LayeredWidget.h"

#include <utility>

namespace {

MainShell *registeredShell = nullptr;
MainEventBoxes *registeredBoxes = nullptr;

} // namespace

MainShell::~MainShell() = default;

bool MainShell::windowActive() const {
    const TWindow *window = App::wnd();
    return window && window->isActive(false);
}

void MainShell::notifyMsg(const QString &text, const QString &msgUid) {
    if (TWindow *window = App::wnd()) window->notifyMsg(text, msgUid);
}

void MainShell::showTrayTips(const QString &text) {
    if (TWindow *window = App::wnd()) window->showTrayTips(text);
}

void MainShell::showLayer(LayeredWidget *box, bool hold, bool noShadow) {
    if (!box) return;
    if (TWindow *window = App::wnd()) {
        window->showLayer(box, false, hold, noShadow);
    } else {
        box->deleteLater();
    }
}

void MainShell::replaceLayer(LayeredWidget *box) {
    if (!box) return;
    if (TWindow *window = App::wnd()) {
        window->replaceLayer(box);
    } else {
        box->deleteLater();
    }
}

void MainShell::showLayerLast(LayeredWidget *box) {
    if (!box) return;
    if (TWindow *window = App::wnd()) {
        window->showLayerLast(box);
    } else {
        box->deleteLater();
    }
}

void MainShell::updateCounter() {
    if (TWindow *window = App::wnd()) window->updateCounter();
}

void MainShell::logOut() { App::logOut(); }

MainShell *mainShell() {
    static MainShell windowShell;
    return registeredShell ? registeredShell : &windowShell;
}

MainShell *setMainShell(MainShell *shell) { return std::exchange(registeredShell, shell); }

MainEventBoxes::~MainEventBoxes() = default;

MainEventBoxes *mainEventBoxes() { return registeredBoxes; }

MainEventBoxes *setMainEventBoxes(MainEventBoxes *boxes) {
    return std::exchange(registeredBoxes, boxes);
}
