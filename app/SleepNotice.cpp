#include "app/SleepNotice.h"

#include "core/logs.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

constexpr int kPollMs = 2000;
// The wall-clock time the timer is set for: never reached, it only waits to be cancelled.
constexpr time_t kNever = time_t(4102444800); // 2100-01-01

} // namespace

SleepNotice::SleepNotice(QObject *parent) : QObject(parent) {
    _fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (_fd >= 0 && arm()) {
        _notifier = new QSocketNotifier(_fd, QSocketNotifier::Read, this);
        connect(_notifier, &QSocketNotifier::activated, this, &SleepNotice::onNotice);
        return;
    }
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    LOG_W(QStringLiteral("Clock: no notice of a resume from the kernel, polling for a sleep"));
    connect(&_poll, &QTimer::timeout, this, &SleepNotice::maybeSlept);
    _poll.start(kPollMs);
}

SleepNotice::~SleepNotice() {
    delete _notifier;
    if (_fd >= 0) ::close(_fd);
}

bool SleepNotice::arm() {
    itimerspec when{};
    when.it_value.tv_sec = kNever;
    return timerfd_settime(_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr) == 0;
}

void SleepNotice::onNotice() {
    // A cancelled timer reads ECANCELED; the read clears the notice, and the timer is set
    // again for the next one.
    uint64_t expirations = 0;
    while (::read(_fd, &expirations, sizeof expirations) > 0) {}
    if (!arm()) {
        LOG_W(QStringLiteral("Clock: the resume notice could not be set again, polling"));
        _notifier->setEnabled(false);
        connect(&_poll, &QTimer::timeout, this, &SleepNotice::maybeSlept, Qt::UniqueConnection);
        _poll.start(kPollMs);
    }
    emit maybeSlept();
}
