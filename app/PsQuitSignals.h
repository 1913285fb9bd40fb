#pragma once

// While it exists, the signals by which the system or a terminal ask a program to end
// (SIGINT, SIGTERM, SIGHUP) quit the application as its Quit does, through the event loop:
// the teardown and the log's last line run as after any quit. The handler only writes a byte
// to a pipe; once the application object exists, watch() lets its event loop read it. Made
// first thing in the process, so that a signal during the start waits for the loop.

#include <QObject>

#include <csignal>
#include <memory>

class QSocketNotifier;

class PsQuitSignals : public QObject {
    Q_OBJECT

public:
    PsQuitSignals();
    ~PsQuitSignals() override;

    // Reads the pipe from the event loop from now on (needs the application object).
    void watch();

private:
    void onSignal();

    int _pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> _notifier;
    struct sigaction _previous[3];
};
