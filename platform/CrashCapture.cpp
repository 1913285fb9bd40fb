#include "platform/CrashCapture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 64;
constexpr size_t kPathSize = 4096;
constexpr size_t kHeaderSize = 2048;

// Everything the handler touches is prepared before a crash: fixed buffers, no allocation.
struct Prepared {
    char tempPath[kPathSize];
    char finalPath[kPathSize];
    char annotations[kHeaderSize]; // "key value\n" lines
    size_t annotationsSize = 0;
    uintptr_t base = 0;
    bool ready = false;
};

Prepared gPrepared;
QString gDumpId;
std::atomic<bool> gStarted{false};
std::atomic<bool> gCapturing{false};
void *gAltStack = nullptr;

int findBase(struct dl_phdr_info *info, size_t, void *data) {
    // The first object listed is the executable itself.
    *static_cast<uintptr_t *>(data) = uintptr_t(info->dlpi_addr);
    return 1;
}

// Async-signal-safe output helpers: they format into a caller's buffer.
struct Out {
    char buffer[256];
    size_t size = 0;
    void text(const char *s) {
        while (*s && size < sizeof(buffer)) buffer[size++] = *s++;
    }
    void hex(uintptr_t value) {
        text("0x");
        char digits[2 * sizeof(uintptr_t)];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value && n < int(sizeof(digits)));
        while (n > 0 && size < sizeof(buffer)) buffer[size++] = digits[--n];
    }
    void dec(long value) {
        if (value < 0) {
            text("-");
            value = -value;
        }
        char digits[24];
        int n = 0;
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value && n < int(sizeof(digits)));
        while (n > 0 && size < sizeof(buffer)) buffer[size++] = digits[--n];
    }
    void flush(int fd) {
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd, buffer + done, size - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        size = 0;
    }
};

void writeDump(int sig, const siginfo_t *info) {
    const int fd = ::open(gPrepared.tempPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    Out out;
    out.text("TSDUMP 1\nsignal ");
    out.dec(sig);
    out.text("\naddress ");
    out.hex(info ? uintptr_t(info->si_addr) : 0);
    out.text("\nthread ");
    out.dec(long(syscall(SYS_gettid)));
    out.text("\nbase ");
    out.hex(gPrepared.base);
    out.text("\n");
    out.flush(fd);
    if (gPrepared.annotationsSize) {
        const ssize_t n = ::write(fd, gPrepared.annotations, gPrepared.annotationsSize);
        (void)n;
    }
    void *frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    for (int i = 0; i < count; ++i) {
        out.text("frame ");
        out.hex(uintptr_t(frames[i]));
        out.text("\n");
        out.flush(fd);
    }
    out.text("end\n");
    out.flush(fd);
    ::fsync(fd);
    ::close(fd);
    // The finished name appears only once the dump is whole.
    ::rename(gPrepared.tempPath, gPrepared.finalPath);
}

void onCrash(int sig, siginfo_t *info, void *) {
    // A fault while a dump is being written (or in another thread meanwhile) writes nothing
    // more: it ends the process by its own signal.
    if (!gCapturing.exchange(true)) writeDump(sig, info);
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof(dfl));
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(sig);
}

bool copyPath(char (&target)[kPathSize], const QString &path) {
    const QByteArray bytes = QFile::encodeName(path);
    if (size_t(bytes.size()) >= kPathSize) return false;
    std::memcpy(target, bytes.constData(), size_t(bytes.size()) + 1);
    return true;
}

QString makeId() {
    // A fresh identifier per process, in the 8-4-4-4-12 form of a UUID.
    QString hex;
    for (int i = 0; i < 4; ++i)
        hex += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                        QLatin1Char('0'));
    return hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' +
           hex.mid(20, 12);
}

} // namespace

bool CrashCaptureClient::StartHandler(const QString &, const QString &database, const QString &,
                                      const QMap<QString, QString> &annotations,
                                      const QStringList &, bool) {
    if (gStarted.load()) return false;
    const QString completed = QDir(database).absoluteFilePath(QStringLiteral("completed"));
    if (!QDir().mkpath(completed)) return false;

    const QString id = makeId();
    if (!copyPath(gPrepared.tempPath,
                  QDir(database).absoluteFilePath(id + QStringLiteral(".tmp"))) ||
        !copyPath(gPrepared.finalPath, completed + '/' + id + QStringLiteral(".dmp")))
        return false;

    QByteArray lines;
    for (auto it = annotations.constBegin(); it != annotations.constEnd(); ++it) {
        QString key = it.key(), value = it.value();
        key.remove('\n').remove('\r').replace(' ', '_');
        value.remove('\n').remove('\r');
        lines += key.toUtf8() + ' ' + value.toUtf8() + '\n';
    }
    if (size_t(lines.size()) > kHeaderSize) return false;
    std::memcpy(gPrepared.annotations, lines.constData(), size_t(lines.size()));
    gPrepared.annotationsSize = size_t(lines.size());

    dl_iterate_phdr(findBase, &gPrepared.base);

    // A stack overflow leaves no stack to run the handler on: it gets one of its own.
    if (!gAltStack) {
        const size_t size = std::max<size_t>(SIGSTKSZ, 64 * 1024);
        gAltStack = ::operator new(size);
        stack_t stack;
        std::memset(&stack, 0, sizeof(stack));
        stack.ss_sp = gAltStack;
        stack.ss_size = size;
        if (sigaltstack(&stack, nullptr) != 0) return false;
    }
    // The unwinder loads its library on first use; that must not happen inside the handler.
    void *warm[4];
    backtrace(warm, 4);

    gDumpId = id;
    gPrepared.ready = true;
    gStarted = true;
    return true;
}

bool CrashCaptureClient::UseHandler() {
    if (!gPrepared.ready) return false;
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) sigaddset(&action.sa_mask, sig);
    for (int sig : kSignals) {
        if (sigaction(sig, &action, nullptr) != 0) return false;
    }
    return true;
}

QString CrashCaptureClient::nextDumpId() { return gDumpId; }
