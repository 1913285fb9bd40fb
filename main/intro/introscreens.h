#pragma once

// The window's parts with the sign-in screen: the login container (IntroWidget) in place of the
// shell's placeholder. The other parts are the shell's (PlaceholderScreens): its title bar and
// lock screen; the program wraps this provider in those of the signed-in content (MainScreens)
// and the settings page (SettingsScreens), which stand where the shell has only placeholders.

#include "app/PlaceholderScreens.h"

class IntroScreens : public PlaceholderScreens {
public:
    IntroScreen *createIntro(QWidget *parent) override;
};
