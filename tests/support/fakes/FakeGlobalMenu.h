#pragma once

// The main window's edit-menu refresh, counted: the inputs call it after edits, text changes
// and selection changes.

#include "support/fakes/ScopedInstall.h"
#include "ui/inputs/globalmenu.h"

namespace TestSupport {

class FakeGlobalMenu : public Ui::GlobalMenu {
public:
    void updateGlobalMenu() override { ++calls; }

    int calls = 0;
};

using ScopedGlobalMenu = ScopedInstall<Ui::GlobalMenu, &Ui::setGlobalMenu>;

} // namespace TestSupport
