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
#include "core/freedmemory.h"
#include "core/types.h"
#include "history/HistoryTexts.h"
#include "platform/platform.h"
#include "program/ProgramComposition.h"
#include "program/UiProbe.h"

#include <QByteArray>
#include <QTextCodec>
#include <QtGlobal>

#include <memory>
#include <string>

#ifdef TESSALY_JEMALLOC
#include <jemalloc/jemalloc.h>

// The program allocates through jemalloc: its objects of one size class share runs of pages,
// so the long-lived ones a burst of work leaves (the ten thousand users of a first sign-in,
// the messages of its history pull) stay packed, where glibc's heap left them scattered over
// pages the burst's freed texts and trees otherwise filled (after the pull some 40 MB of the
// heap's resident pages held under a third of live data, which no trim can give back). Two
// arenas, as glibc's heaps were limited to: one that every other thread shares (the pull's
// decoders among them), and the window's thread's own (ownArenaForThisThread).
extern "C" {
JEMALLOC_EXPORT const char *malloc_conf = "narenas:1";
}

namespace {

// The window's thread allocates in an arena of its own, which no other thread is given (an
// arena made by hand is never handed out): the threads that decode a pull make and free far
// more than they keep, and the messages, users and rows the window's thread keeps would
// otherwise share the runs of their size class with the decoders' short-lived texts and trees,
// and keep those runs' pages once the rest is freed (after the pull, the small classes' runs
// held 7 MB less for the same live data).
void ownArenaForThisThread() {
    unsigned arena = 0;
    size_t size = sizeof(arena);
    if (mallctl("arenas.create", &arena, &size, nullptr, 0) != 0) return;
    (void)mallctl("thread.arena", nullptr, nullptr, &arena, sizeof(arena));
}

// Gives every arena's unused dirty pages back to the system at once, instead of over the
// allocator's decay time.
void releaseAllocatorMemory() {
    static const std::string purge = "arena." + std::to_string(MALLCTL_ARENAS_ALL) + ".purge";
    (void)mallctl(purge.c_str(), nullptr, nullptr, nullptr, 0);
}

} // namespace
#endif

int main(int argc, char *argv[]) {
#ifdef TESSALY_JEMALLOC
    ownArenaForThisThread();
    FreedMemory::setReleaser(&releaseAllocatorMemory);
#else
    psLimitHeaps();
#endif
    // File names, arguments and local 8-bit texts are UTF-8 on this platform.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    // The maintenance runs come first: they touch nothing, not even the settings.
    if (const std::optional<int> result = ProcessEntry::maintenance(argc, argv)) return *result;

    InitOpenSSL openSSL;
    // A refused argument (said on standard error) ends the start before anything else.
    if (!settingsParseArgs(argc, argv)) return 2;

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
