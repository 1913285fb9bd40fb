// The browser helper program: started by the main program without arguments, it connects to
// the main program's local socket and does what its messages say. "test" with an optional
// address shows the window without a main program.

#include "webhelper/lanternix/LanternixEntry.h"

#include <QApplication>
#include <QStringList>

#include <unistd.h>

int main(int argc, char *argv[]) {
    lanternix::prepareEngineSandbox(unsigned(::geteuid()));
    QApplication app(argc, argv);
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromUtf8(argv[i]);
    return lanternix::run(arguments);
}
