#include "servers/OwnedProcess.h"

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace TestServers {

namespace {

// How long the keeper gives the children to end what they started, then their groups.
constexpr int kChildGraceMs = 15000;
constexpr int kGroupGraceMs = 5000;
// After SIGTERM to a group, the moment before SIGKILL.
constexpr int kGroupTermMs = 2000;
constexpr int kMaxGroups = 4096;

// This process's end of the keeper's socket; -1 while there is no keeper.
int keeperSocket = -1;

// Everything the keeper does runs after a fork of a process with threads: only calls that are
// safe there (no allocation, no locks), and no library code but the system calls.

// The start time of the process (the 22nd field of its stat file, clock ticks since boot),
// which tells a process from a later one with the same number; 0 when there is none.
unsigned long long startTimeOf(pid_t pid) {
    if (pid <= 0) return 0;
    char path[40] = "/proc/";
    char digits[12];
    int n = 0;
    for (unsigned long v = static_cast<unsigned long>(pid); v; v /= 10)
        digits[n++] = char('0' + v % 10);
    int at = 6;
    while (n) path[at++] = digits[--n];
    for (const char *tail = "/stat"; *tail;) path[at++] = *tail++;
    path[at] = '\0';
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buffer[1024];
    const ssize_t got = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (got <= 0) return 0;
    buffer[got] = '\0';
    // The name in parentheses may hold spaces and parentheses: the fields follow the last ')'.
    const char *p = nullptr;
    for (const char *c = buffer; *c; ++c)
        if (*c == ')') p = c;
    if (!p) return 0;
    int field = 2;
    for (++p; *p && field < 22; ++p)
        if (*p == ' ') ++field;
    unsigned long long ticks = 0;
    for (; *p >= '0' && *p <= '9'; ++p) ticks = ticks * 10 + unsigned(*p - '0');
    return ticks;
}

void sleepMs(int ms) { poll(nullptr, 0, ms); }

// Whether any process of the group is left (a zombie counts until its parent took it).
bool groupLeft(pid_t group) { return group > 0 && kill(-group, 0) == 0; }

struct Group {
    pid_t leader;             // the child, whose number is the group's
    unsigned long long start; // the child's start time
};

// Whether the group is still this process's: its leader is the child it was told of, or
// gone (what is left of the group then is the child's: a group's number is not given to a
// new process while a member holds it).
bool stillOurs(const Group &g) {
    const unsigned long long now = startTimeOf(g.leader);
    return now == 0 || now == g.start;
}

// Drops the groups that have gone; the number left.
int prune(Group *groups, int count) {
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (stillOurs(groups[i]) && groupLeft(groups[i].leader)) groups[kept++] = groups[i];
    return kept;
}

// Waits until every group has gone or the time is over; the number left.
int awaitGroups(Group *groups, int count, int ms) {
    for (int waited = 0; (count = prune(groups, count)) > 0 && waited < ms; waited += 100)
        sleepMs(100);
    return count;
}

void endGroups(Group *groups, int count) {
    count = prune(groups, count);
    // The child ends what it started; a group whose child has gone has nobody to do that.
    for (int i = 0; i < count; ++i)
        kill(startTimeOf(groups[i].leader) != 0 ? groups[i].leader : -groups[i].leader, SIGTERM);
    count = awaitGroups(groups, count, kChildGraceMs);
    for (int i = 0; i < count; ++i) kill(-groups[i].leader, SIGTERM);
    count = awaitGroups(groups, count, kGroupGraceMs);
    for (int i = 0; i < count; ++i) kill(-groups[i].leader, SIGKILL);
}

// Closes every descriptor but the socket, which becomes descriptor 3: a pipe or socket of
// the test held open here would keep its other end waiting (a child's standard input, the
// test's output to CTest).
int keepOnly(int socket) {
    if (socket != 3) {
        dup2(socket, 3);
        close(socket);
    }
#ifdef SYS_close_range
    if (syscall(SYS_close_range, 4u, ~0u, 0u) == 0) return 3;
#endif
    rlimit limit{};
    const rlim_t last = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                            ? limit.rlim_cur
                            : 65536;
    for (rlim_t fd = 4; fd < last; ++fd) close(int(fd));
    return 3;
}

[[noreturn]] void keep(int socket) {
    socket = keepOnly(socket);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
        if (null > 3) close(null);
    }
    // Out of the starter's group, and deaf to the signals that end it: Ctrl+C in a terminal or
    // a signal to its group must leave the keeper to do its work.
    setpgid(0, 0);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    for (const int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2})
        sigaction(s, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    static Group groups[kMaxGroups];
    int count = 0;
    for (;;) {
        pollfd wanted{socket, POLLIN, 0};
        const int ready = poll(&wanted, 1, 500);
        if (ready < 0 && errno != EINTR) break;
        count = prune(groups, count);
        if (ready <= 0) continue;
        int32_t pid = 0;
        const ssize_t got = recv(socket, &pid, sizeof pid, 0);
        if (got == 0) break; // the starter has gone
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            break;
        }
        if (got == sizeof pid && pid > 0 && count < kMaxGroups)
            groups[count++] = {pid_t(pid), startTimeOf(pid_t(pid))};
    }
    endGroups(groups, count);
    _exit(0);
}

void startKeeper() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
    const pid_t keeper = fork();
    if (keeper == 0) keep(ends[1]);
    close(ends[1]);
    if (keeper < 0) {
        close(ends[0]);
        return;
    }
    keeperSocket = ends[0];
}

} // namespace

OwnedProcess::OwnedProcess(QObject *parent) : QProcess(parent) {
    static std::once_flag keeper;
    std::call_once(keeper, startKeeper);
    connect(this, &QProcess::started, this, [this] {
        _group = 0;
        noteGroup();
    });
}

OwnedProcess::~OwnedProcess() { endGroup(); }

void OwnedProcess::noteGroup() {
    if (_group != 0 || processId() <= 0) return;
    _group = pid_t(processId());
    _start = startTimeOf(_group);
}

bool OwnedProcess::groupIsOurs() const {
    return _group > 0 && stillOurs({_group, _start}) && groupLeft(_group);
}

void OwnedProcess::stopGroup(int graceMs) {
    noteGroup();
    QElapsedTimer waited;
    waited.start();
    if (state() != QProcess::NotRunning) {
        terminate();
        waitForFinished(graceMs);
    }
    // What the child started may still be ending in its own order.
    while (groupIsOurs() && waited.elapsed() < graceMs) QThread::msleep(50);
    endGroup();
}

void OwnedProcess::endGroup() {
    noteGroup();
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished(kGroupTermMs);
    }
    if (!groupIsOurs()) return;
    ::kill(-_group, SIGTERM);
    QElapsedTimer waited;
    for (waited.start(); groupIsOurs() && waited.elapsed() < kGroupTermMs;) QThread::msleep(50);
    if (groupIsOurs()) ::kill(-_group, SIGKILL);
}

void OwnedProcess::setupChildProcess() {
    // Between fork and exec: only calls that are safe there.
    setpgid(0, 0);
    if (keeperSocket >= 0) {
        const int32_t pid = int32_t(getpid());
        (void)send(keeperSocket, &pid, sizeof pid, MSG_NOSIGNAL);
    }
}

} // namespace TestServers
