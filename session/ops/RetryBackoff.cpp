#include "session/ops/RetryBackoff.h"

#include <algorithm>

namespace Xmpp {

RetryBackoff::RetryBackoff(int firstMs, int maxMs, QObject *parent)
    : QObject(parent), m_firstMs(firstMs), m_maxMs(std::max(firstMs, maxMs)), m_nextMs(firstMs) {
    connect(&m_timer, &QTimer::timeout, this, &RetryBackoff::fire);
}

void RetryBackoff::start() {
    stop();
    m_nextMs = m_firstMs;
}

void RetryBackoff::schedule() {
    m_pendingMs = m_nextMs;
    m_timer.start(m_pendingMs);
    m_nextMs = std::min(m_maxMs, m_nextMs > m_maxMs / 2 ? m_maxMs : m_nextMs * 2);
}

void RetryBackoff::stop() {
    m_timer.stop();
    m_pendingMs = 0;
}

bool RetryBackoff::isPending() const { return m_pendingMs != 0; }

int RetryBackoff::pendingMs() const { return m_pendingMs; }

void RetryBackoff::fire() {
    if (!isPending()) return;
    stop();
    emit due();
}

} // namespace Xmpp
