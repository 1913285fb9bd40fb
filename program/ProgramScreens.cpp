/*
 * Lets the base class make the title bar and the content, then queues a seam check on the
 * application object with a zero timer.
 */
#include "program/ProgramScreens.h"

#include "program/ProgramSeams.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace {

void checkLater(ProgramSeams::Stage stage) {
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [stage] { ProgramSeams::checkSeams(stage); });
}

} // namespace

TitleBar *ProgramScreens::createTitle(QWidget *parent) {
    TitleBar *title = MainScreens::createTitle(parent);
    // exchange gives back the old flag, so later title bars queue no check.
    if (!std::exchange(_startChecked, true)) checkLater(ProgramSeams::Stage::Start);
    return title;
}

MainScreen *ProgramScreens::createMain(QWidget *parent) {
    MainScreen *content = MainScreens::createMain(parent);
    checkLater(ProgramSeams::Stage::SignedIn);
    return content;
}
