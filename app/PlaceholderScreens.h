#pragma once

// The shell's own stand-ins for the window parts that layers above it provide: a plain
// title strip, the interim sign-in form (SignInForm) and a main screen that says what is not
// there yet. The main screen does only the content's first step of a session: the first load
// of the chat list from the account's databases, which starts the fetch of the session's
// data. The program replaces them by registering its provider (setWindowScreens). No settings
// page and no lock screen stand in. Their lines are not in the language table: they go when
// the real screens come.

#include "app/WindowScreens.h"

// The screens' background with the program's name as the heading a third of the way down and
// one line below it.
void placeholderPaintHeading(QWidget *widget, const QString &line);

class PlaceholderScreens : public WindowScreens {
public:
    TitleBar *createTitle(QWidget *parent) override;
    IntroScreen *createIntro(QWidget *parent) override;
    MainScreen *createMain(QWidget *parent) override;
    SettingsScreen *createSettings(QWidget *parent) override;
    PasscodeScreen *createPasscode(QWidget *parent) override;
};
