#pragma once

// A child process that, with everything it starts, ends with the process that started it,
// however that one ends: its own end, a failed check, an abort (a test function's timeout), a
// signal or SIGKILL. The child leads a process group of its own, which what it starts stays
// in (scripts without job control, an X server and its window manager, Prosody, Python), and
// is named to the keeper: a small process forked at the first such child, which lives on only
// to end the groups left when the process that started them has gone. It ends each in order:
// SIGTERM to the child (a script's trap then ends what it started, a program quits as from
// its menu), and for what is left of the group after a grace time SIGTERM, then SIGKILL.
//
//   TestServers::OwnedProcess server;  // where a QProcess was, used the same
//   server.start(QStringLiteral("Xvfb"), args);

#include <QProcess>

#include <sys/types.h>

namespace TestServers {

class OwnedProcess : public QProcess {
public:
    explicit OwnedProcess(QObject *parent = nullptr);
    // Kills the child, as a QProcess does, then ends what is left of its group (endGroup).
    ~OwnedProcess() override;

    // Ends the child and everything of its group in order: SIGTERM to the child and up to
    // `graceMs` for the group to go, then as endGroup.
    void stopGroup(int graceMs);
    // Ends them at once: SIGKILL to the child, SIGTERM to what is left of its group, and
    // SIGKILL after a moment. Waits for the child's end.
    void endGroup();

protected:
    void setupChildProcess() override;

private:
    // Takes the running child's group when none is known yet.
    void noteGroup();
    // Whether anything of the child's group is left, the group still the child's.
    bool groupIsOurs() const;

    pid_t _group = 0;
    unsigned long long _start = 0; // the child's start time, which tells it from a later one
};

} // namespace TestServers
