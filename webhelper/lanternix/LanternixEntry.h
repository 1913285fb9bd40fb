#pragma once

// The helper program's start: how its command line selects the mode, and the name of the
// main program's socket, computed from the helper's own folder exactly as the main program
// computes it from where it expects the helper.

#include <QString>
#include <QStringList>

namespace lanternix {

// The folder prefix of the socket name: "/tmp/".
QString psServerPrefix();
// The fixed GUID text the main program appends to the name too.
const QString &cGUIDStr();
// The socket name for the helper's executable folder.
QString socketName(const QString &executableFolder);
// Whether the folder is the executable folder of a helper bundle ("…/Lanternix.app/Contents/
// MacOS"), the only place from which the main program's server can be found.
bool insideBundle(const QString &executableFolder);

// The page of the test mode when none is given.
constexpr char TestPage[] = "https://www.bing.com/";

struct StartMode {
    bool test = false;
    QString url; // test mode only
};
// The arguments after the program's name: "test" (exactly) alone or with one address is the
// test mode; anything else, three arguments or more included, the normal mode.
StartMode startMode(const QStringList &arguments);

// The web engine refuses to start with its sandbox when the program runs as root (so would
// every page): for root the sandbox is switched off, and the debug output says so. Called
// before the application object exists; a sandbox switched off already stays so.
void prepareEngineSandbox(unsigned effectiveUid);

// The whole program: the application object must exist. Returns the exit code.
int run(const QStringList &arguments);

} // namespace lanternix
