#pragma once

// The pause before a request is asked again after it failed: it starts short and doubles
// with every failure up to a ceiling, so a server that keeps answering with errors is not
// flooded. One object is one chain of repetitions: start() begins a fresh chain, stop()
// ends it, and a pending repetition is dropped whenever the chain ends.

#include "core/types.h"

#include <QObject>

namespace Xmpp {

class RetryBackoff : public QObject {
    Q_OBJECT

public:
    RetryBackoff(int firstMs, int maxMs, QObject *parent = nullptr);

    // A fresh chain: the next pause is the first one again; nothing pending.
    void start();
    // Arms the next repetition after the current pause and doubles the pause (up to the
    // ceiling). Replaces a repetition already pending.
    void schedule();
    // Ends the chain: nothing pending, nothing fires.
    void stop();

    bool isPending() const;
    // The pause of the pending repetition (0 when none).
    int pendingMs() const;
    // The pause the next schedule() arms.
    int nextMs() const { return m_nextMs; }

    // What the timer runs when the pause is over; tests call it instead of waiting.
    void fire();

signals:
    void due();

private:
    SingleTimer m_timer;
    int m_firstMs;
    int m_maxMs;
    int m_nextMs;
    int m_pendingMs = 0;
};

} // namespace Xmpp
