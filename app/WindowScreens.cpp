#include "app/WindowScreens.h"

#include "app/PlaceholderScreens.h"
#include "app/appaccessors.h"
#include "app/window.h"

#include <utility>

namespace {

WindowScreens *registeredScreens = nullptr;

} // namespace

IntroScreen::~IntroScreen() {
    if (TWindow *window = App::wnd()) window->noIntro(this);
}

MainScreen::~MainScreen() {
    if (TWindow *window = App::wnd()) window->noMain(this);
}

PasscodeScreen::~PasscodeScreen() {
    if (TWindow *window = App::wnd()) window->noPasscode(this);
}

SettingsScreen::~SettingsScreen() {
    if (TWindow *window = App::wnd()) window->noSettings(this);
}

WindowScreens::~WindowScreens() = default;

WindowScreens *windowScreens() {
    static PlaceholderScreens placeholders;
    return registeredScreens ? registeredScreens : &placeholders;
}

WindowScreens *setWindowScreens(WindowScreens *screens) {
    return std::exchange(registeredScreens, screens);
}
