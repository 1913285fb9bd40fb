#include "session/traffic/EmptyOlderPages.h"

#include <QMutexLocker>

#include <algorithm>

namespace Xmpp {

namespace {

// Pages remembered at once at the most: a sign-in that meets this many empty pages starts
// again rather than growing without end (each then is asked once more at the most).
constexpr int kRemembered = 4096;

QString keyOf(const QString &peer, int start) {
    return QStringLiteral("%1#%2").arg(peer).arg(start);
}

} // namespace

void EmptyOlderPages::storedNothing(const QString &peer, int start, int next) {
    // Only a step down: a page that named numbers above its own start leads nowhere.
    if (start <= 0 || next >= start) return;
    QMutexLocker lock(&m_mutex);
    if (m_next.size() >= kRemembered) m_next.clear();
    m_next.insert(keyOf(peer, start), std::max(next, 0));
}

int EmptyOlderPages::startFrom(const QString &peer, int start) const {
    QMutexLocker lock(&m_mutex);
    // Each step goes down, so the walk ends.
    while (start > 0) {
        const auto it = m_next.constFind(keyOf(peer, start));
        if (it == m_next.constEnd()) break;
        start = *it;
    }
    return std::max(start, 0);
}

void EmptyOlderPages::nothingFrom(const QString &peer, int number) {
    if (number < 1) number = 1;
    QMutexLocker lock(&m_mutex);
    const auto it = m_nothingFrom.constFind(peer);
    if (it != m_nothingFrom.constEnd() && *it <= number) return;
    if (m_nothingFrom.size() >= kRemembered) m_nothingFrom.clear();
    m_nothingFrom.insert(peer, number);
}

int EmptyOlderPages::nothingFrom(const QString &peer) const {
    QMutexLocker lock(&m_mutex);
    return m_nothingFrom.value(peer, 0);
}

void EmptyOlderPages::newestStoredNothing(const QString &peer, quint64 time) {
    QMutexLocker lock(&m_mutex);
    if (m_newestTimes.size() >= kRemembered && !m_newestTimes.contains(peer)) m_newestTimes.clear();
    m_newestTimes.insert(peer, time);
}

std::optional<quint64> EmptyOlderPages::takeNewestTime(const QString &peer) {
    QMutexLocker lock(&m_mutex);
    const auto it = m_newestTimes.find(peer);
    if (it == m_newestTimes.end()) return std::nullopt;
    const quint64 time = *it;
    m_newestTimes.erase(it);
    return time;
}

void EmptyOlderPages::forget() {
    QMutexLocker lock(&m_mutex);
    m_next.clear();
    m_nothingFrom.clear();
    m_newestTimes.clear();
}

} // namespace Xmpp
