#pragma once

// The window's parts with the settings page (SettingsWidget) as the settings screen. Every
// other part comes from the provider it wraps, so the program registers it over the provider
// of the signed-in content:
//
//     SettingsScreens screens(windowScreens());
//     setWindowScreens(&screens);
//
// It is also where the wallpaper chooser reports a chosen wallpaper to the open page
// (BackgroundUpdateTarget): the page's preview is made again.

#include "app/WindowScreens.h"
#include "boxes/BackgroundBox.h"

class SettingsScreens : public WindowScreens, public BackgroundUpdateTarget {
public:
    // `inner` provides the other parts; it must outlive this provider.
    explicit SettingsScreens(WindowScreens *inner) : _inner(inner) {}

    TitleBar *createTitle(QWidget *parent) override { return _inner->createTitle(parent); }
    IntroScreen *createIntro(QWidget *parent) override { return _inner->createIntro(parent); }
    MainScreen *createMain(QWidget *parent) override { return _inner->createMain(parent); }
    SettingsScreen *createSettings(QWidget *parent) override;
    PasscodeScreen *createPasscode(QWidget *parent) override {
        return _inner->createPasscode(parent);
    }

    void needBackgroundUpdate(bool tile) override;

private:
    WindowScreens *_inner;
};
