#pragma once

// The shell's own stand-ins for the window parts that layers above it provide: a plain
// title strip, a sign-in screen and a main screen that each say what is not there yet. They
// do nothing that the real parts do; the program replaces them by registering its provider
// (setWindowScreens). No settings page and no lock screen stand in. Their lines are not in the
// language table: they go when the real screens come.

#include "app/WindowScreens.h"

class PlaceholderScreens : public WindowScreens {
public:
    TitleBar *createTitle(QWidget *parent) override;
    IntroScreen *createIntro(QWidget *parent) override;
    MainScreen *createMain(QWidget *parent) override;
    SettingsScreen *createSettings(QWidget *parent) override;
    PasscodeScreen *createPasscode(QWidget *parent) override;
};
