#include "main/mainscreens.h"

#include "app/appaccessors.h"
#include "main/mainwidget.h"

MainScreen *MainScreens::createMain(QWidget *parent) { return new MainWidget(parent, App::wnd()); }
