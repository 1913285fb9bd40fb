#pragma once

// The main window's edit menu (Undo, Cut, Copy, Paste, Select All...) follows the focused
// input: after every edit, text change and selection change the inputs ask the window to
// re-evaluate it. The application shell registers the window here once it exists; until
// then, and after it unregisters, nothing is called.

namespace Ui {

class GlobalMenu {
public:
    virtual ~GlobalMenu();

    // Re-evaluates which edit commands apply to the widget with the keyboard focus.
    virtual void updateGlobalMenu() = 0;
};

// The registered menu, or null. Not owned; the setter returns the menu it replaces.
GlobalMenu *globalMenu();
GlobalMenu *setGlobalMenu(GlobalMenu *menu);

// Calls the registered menu's refresh; nothing while none is registered.
void updateGlobalMenu();

} // namespace Ui
