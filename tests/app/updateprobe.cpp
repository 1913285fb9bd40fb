// A short-lived program for the update test: with the working folder and the bundle's path
// as its arguments it starts the bundle's Updater to install, as the program does at quit,
// and exits, so that the Updater has a process of its own to wait for.

#include "app/ReadyUpdate.h"
#include "core/settings.h"
#include "platform/platform.h"

#include <QCoreApplication>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    cSetWorkingDir(QString::fromLocal8Bit(argv[1]));
    psSetMainBundlePath(QString::fromLocal8Bit(argv[2]));
    psExecUpdater();
    return 0;
}
