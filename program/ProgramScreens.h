#pragma once

// The window's parts as the program makes them (MainScreens over the sign-in steps' screens),
// with the walk of the narrow interfaces (ProgramSeams.h) once the window has made its title
// bar, for the seams of the start, and each time it has made the signed-in content, for the
// seams of that content: both once the event loop is back, when the window's making is done.
//
// User-interface thread only.

#include "main/mainscreens.h"

class ProgramScreens : public MainScreens {
public:
    using MainScreens::MainScreens;

    TitleBar *createTitle(QWidget *parent) override;
    MainScreen *createMain(QWidget *parent) override;

private:
    bool _startChecked = false;
};
