// Starts the way the program does (crash-loop guard, then crash capture) in the working folder
// its first argument names, prints the crash counter, and then crashes as its second argument
// says: "segv", "bus", "fpe", "ill", "abrt", "overflow" or "none" (exits normally). Further
// arguments are ignored; a crash dump must not carry them.

#include "core/logs.h"
#include "core/settings.h"
#include "files/TessalyCrash.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

volatile int *volatile gNowhere = nullptr;

// A real fault: the sanitizers would otherwise report the null store and exit.
extern "C" __attribute__((noinline, no_sanitize("undefined", "address"))) void
crashInNamedFunction() {
    *gNowhere = 42;
    __asm__ volatile("" ::: "memory");
}

// Recurses until the stack is gone, on purpose.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winfinite-recursion"
#endif
__attribute__((noinline)) int overflow(int depth) {
    volatile char pad[4096];
    pad[0] = char(depth);
    return overflow(depth + 1) + pad[0];
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    cForceWorkingDir(QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/'));
    TessalyCrash::checkCrashCount();
    QFile counter(cWorkingDir() + QStringLiteral("zdata/crashCount.log"));
    std::printf("count %s\n",
                counter.open(QIODevice::ReadOnly) ? counter.readAll().constData() : "none");
    std::fflush(stdout);
    TessalyCrash::init();

    const char *mode = argv[2];
    if (!std::strcmp(mode, "segv")) crashInNamedFunction();
    else if (!std::strcmp(mode, "overflow")) return overflow(0);
    else if (!std::strcmp(mode, "abrt")) std::abort();
    else if (!std::strcmp(mode, "bus")) raise(SIGBUS);
    else if (!std::strcmp(mode, "fpe")) raise(SIGFPE);
    else if (!std::strcmp(mode, "ill")) raise(SIGILL);
    TessalyCrash::destory();
    return 0;
}
