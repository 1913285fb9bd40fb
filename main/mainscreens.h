#pragma once

// The window's parts with the main content (MainWidget) as the signed-in screen. Every other
// part comes from the provider it wraps (the one registered before it, or the shell's
// placeholders), so the program can register it over any provider of the sign-in steps:
//
//     MainScreens screens(windowScreens());
//     setWindowScreens(&screens);

#include "app/WindowScreens.h"

class MainScreens : public WindowScreens {
public:
    // `inner` provides the other parts; it must outlive this provider.
    explicit MainScreens(WindowScreens *inner) : _inner(inner) {}

    TitleBar *createTitle(QWidget *parent) override { return _inner->createTitle(parent); }
    IntroScreen *createIntro(QWidget *parent) override { return _inner->createIntro(parent); }
    MainScreen *createMain(QWidget *parent) override;
    SettingsScreen *createSettings(QWidget *parent) override {
        return _inner->createSettings(parent);
    }
    PasscodeScreen *createPasscode(QWidget *parent) override {
        return _inner->createPasscode(parent);
    }

private:
    WindowScreens *_inner;
};
