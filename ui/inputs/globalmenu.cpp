/*
 * Holds one process-wide pointer to the registered menu; the refresh goes through it and does
 * nothing while it is null.
 */
#include "ui/inputs/globalmenu.h"

namespace Ui {
namespace {

GlobalMenu *globalMenuInstance = nullptr;

} // namespace

GlobalMenu::~GlobalMenu() = default;

GlobalMenu *globalMenu() { return globalMenuInstance; }

GlobalMenu *setGlobalMenu(GlobalMenu *menu) {
    GlobalMenu *before = globalMenuInstance;
    globalMenuInstance = menu;
    return before;
}

void updateGlobalMenu() {
    if (globalMenuInstance) globalMenuInstance->updateGlobalMenu();
}

} // namespace Ui
