#pragma once

// The notice that the machine may have slept: the kernel's own, where it gives one, instead of
// a poll. A timer of the wall clock that is cancelled when that clock moves against the
// monotonic one (timerfd with TFD_TIMER_CANCEL_ON_SET) wakes the program at the moment of a
// resume from suspend (and of the clock being set), not at the next tick of a poll. Where
// the kernel refuses such a timer, a poll every two seconds stands in.

#include <QObject>
#include <QTimer>

class QSocketNotifier;

class SleepNotice : public QObject {
    Q_OBJECT

public:
    explicit SleepNotice(QObject *parent = nullptr);
    ~SleepNotice() override;

    // Whether the notice comes from the kernel (false: the poll).
    bool fromKernel() const { return !_poll.isActive(); }

signals:
    // The wall clock moved against the monotonic one, or the poll's time came: the receiver
    // tells a sleep from anything else (checkSleep()).
    void maybeSlept();

private:
    bool arm();
    void onNotice();

    int _fd = -1;
    QSocketNotifier *_notifier = nullptr;
    QTimer _poll;
};
