// The entry of the Tessaly program. It brings the process-wide services up, installs what
// the layers above the shell provide into the shell's narrow interfaces (ProgramComposition),
// builds the application object, checks for a running instance of the data folder (which gets
// this start's requests, and this process ends), starts the application otherwise and runs the
// event loop; after the loop it takes everything down again. The exit code is the event
// loop's.

#include "app/ProcessEntry.h"
#include "app/PsQuitSignals.h"
#include "app/application.h"
#include "core/commandline.h"
#include "core/types.h"
#include "history/HistoryTexts.h"
#include "program/ProgramAllocator.h"
#include "program/ProgramComposition.h"
#include "program/UiProbe.h"

#include <QByteArray>
#include <QTextCodec>
#include <QtGlobal>

#include <memory>

int main(int argc, char *argv[]) {
    useProgramAllocator();
    // File names, arguments and local 8-bit texts are UTF-8 on this platform.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    // The maintenance runs come first: they touch nothing, not even the settings.
    if (const std::optional<int> result = ProcessEntry::maintenance(argc, argv)) return *result;

    InitOpenSSL openSSL;
    settingsParseArgs(argc, argv);

    PsQuitSignals quitSignals;
    ProcessEntry::start(argc, argv);
    // What the layers above the shell provide to its narrow interfaces.
    ProgramComposition composition;

    // Nothing in the program paints with OpenGL, yet the X11 platform would load the GL
    // stack for every window (some 50 MB of a software renderer where there is no GPU).
    // A user who set the integration keeps it.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", QByteArrayLiteral("none"));

    int result = 0;
    {
        // The conversations' histories, from before the application starts until after it
        // took its media down.
        ProgramComposition::Histories histories;
        // The toolkit sees the program path alone; the other arguments reached the program
        // through the settings. (A style argument naming no style only made the toolkit warn
        // on standard error at every start and keep its default style.)
        char *toolkitArgv[] = {argv[0], nullptr};
        int toolkitArgc = 1;
        Application application(toolkitArgc, toolkitArgv);
#ifdef TESSALY_UI_PROBE
        // What the tests that drive this program on an X server read of its screen.
        std::unique_ptr<UiProbe> probe;
        if (qEnvironmentVariableIsSet("TESSALY_UI_PROBE_SOCKET"))
            probe = std::make_unique<UiProbe>(qEnvironmentVariable("TESSALY_UI_PROBE_SOCKET"));
#endif
        // The history's text options take their limits from the style table it started.
        historyInit();
        quitSignals.watch();
        application.checkSingleInstance();
        result = ProcessEntry::run();
    }
    composition.takeDown();
    ProcessEntry::finish(result);
    return result;
}
