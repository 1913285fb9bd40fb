#include "main/intro/introscreens.h"

#include "app/appaccessors.h"
#include "main/intro/introwidget.h"

IntroScreen *IntroScreens::createIntro(QWidget *parent) {
    return new IntroWidget(parent, App::wnd());
}
