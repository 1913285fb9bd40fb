#pragma once

// The window's parts with the real sign-in screen: the login container in place of the shell's
// interim form; the other parts stay the shell's placeholders until they are built.

#include "app/PlaceholderScreens.h"

class IntroScreens : public PlaceholderScreens {
public:
    IntroScreen *createIntro(QWidget *parent) override;
};
