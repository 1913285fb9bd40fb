#include "session/traffic/MissingPulls.h"

#include "core/logs.h"

namespace Xmpp {

namespace {

// Pulls remembered at once at the most: a session that asks for this many different gaps
// starts counting again rather than growing without end.
constexpr int kRemembered = 4096;

} // namespace

bool MissingPulls::mayAsk(const QString &peer, quint64 start, qint64 length, qint64 nowMs) {
    const QString key = QStringLiteral("%1#%2#%3").arg(peer).arg(start).arg(length);
    QMutexLocker lock(&m_mutex);
    if (m_tries.size() >= kRemembered && !m_tries.contains(key)) m_tries.clear();
    Tries &tries = m_tries[key];
    if (tries.count >= kTries) return false;
    if (m_spaced && tries.count > 0 && nowMs - tries.lastMs < kSpacingMs[tries.count - 1]) {
        LOG_I(QStringLiteral("pull of %1 from %2 (%3) asked again too soon, not sent")
                  .arg(peer)
                  .arg(start)
                  .arg(length));
        return false;
    }
    ++tries.count;
    tries.lastMs = nowMs;
    if (tries.count == kTries)
        LOG_W(QStringLiteral("pull of %1 from %2 (%3) asked %4 times: the last try, then given "
                             "up")
                  .arg(peer)
                  .arg(start)
                  .arg(length)
                  .arg(kTries));
    return true;
}

void MissingPulls::forget() {
    QMutexLocker lock(&m_mutex);
    m_tries.clear();
}

} // namespace Xmpp
