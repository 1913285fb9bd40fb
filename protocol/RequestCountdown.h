#pragma once

// The countdown shared by the two request engines (custom IQs and tracked presences):
// per pending id, the seconds left before the next send and the sends left. A pass takes
// one second off every countdown; a countdown that reaches its end is due for a resend
// while sends are left and times out otherwise.

#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>

#include <functional>

namespace Xmpp {

class RequestCountdown {
public:
    struct Resend {
        QString id;
        // The counters as they stood when the resend fell due.
        quint16 waitLeft;
        quint16 triesLeft;
    };
    struct Pass {
        QList<Resend> resends;
        QStringList timeouts;
    };

    void start(const QString &id, quint16 wait, quint16 tries);
    void remove(const QString &id);
    bool contains(const QString &id) const;

    // One second for every id in ascending order. `fullWait` gives the wait an id starts
    // again with after a resend, or -1 to leave that id out of the pass. A wait of W with
    // T tries sends T times in all (tries of 0 count as 1), W passes apart, and times out
    // W × T passes after the first send. A timed-out id keeps its counters until removed.
    Pass tick(const std::function<int(const QString &)> &fullWait);

private:
    QMap<QString, QPair<quint16, quint16>> m_counters; // id -> (wait left, tries left)
};

} // namespace Xmpp
