#include "app/PsQuitSignals.h"

#include "app/appaccessors.h"
#include "core/logs.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace {

const int quitSignalNumbers[3] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t quitSignalPipe = -1;

void quitSignalHandler(int number) {
    const int fd = quitSignalPipe;
    if (fd < 0) return;
    const char byte = char(number);
    // Nothing can be done about a full pipe: a quit is on its way then.
    (void)!::write(fd, &byte, 1);
}

} // namespace

PsQuitSignals::PsQuitSignals() {
    if (::pipe2(_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        LOG_W(QStringLiteral("Application Error: no pipe for the quit signals"));
        return;
    }
    quitSignalPipe = _pipe[1];
    struct sigaction action = {};
    action.sa_handler = quitSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) sigaction(quitSignalNumbers[i], &action, &_previous[i]);
}

void PsQuitSignals::watch() {
    if (_pipe[0] < 0 || _notifier) return;
    _notifier = std::make_unique<QSocketNotifier>(_pipe[0], QSocketNotifier::Read);
    connect(_notifier.get(), &QSocketNotifier::activated, this, &PsQuitSignals::onSignal);
}

PsQuitSignals::~PsQuitSignals() {
    if (_pipe[0] < 0) return;
    for (int i = 0; i < 3; ++i) sigaction(quitSignalNumbers[i], &_previous[i], nullptr);
    quitSignalPipe = -1;
    _notifier.reset();
    ::close(_pipe[0]);
    ::close(_pipe[1]);
}

void PsQuitSignals::onSignal() {
    char bytes[16];
    const ssize_t read = ::read(_pipe[0], bytes, sizeof(bytes));
    if (read <= 0) return;
    LOG_I(QStringLiteral("Application Info: quitting on signal %1").arg(int(bytes[0])));
    App::quit();
}
