#include "protocol/RequestCountdown.h"

namespace Xmpp {

void RequestCountdown::start(const QString &id, quint16 wait, quint16 tries) {
    m_counters.insert(id, qMakePair(wait, tries));
}

void RequestCountdown::remove(const QString &id) { m_counters.remove(id); }

bool RequestCountdown::contains(const QString &id) const { return m_counters.contains(id); }

RequestCountdown::Pass RequestCountdown::tick(const std::function<int(const QString &)> &fullWait) {
    Pass pass;
    for (auto it = m_counters.begin(); it != m_counters.end(); ++it) {
        const int wait = fullWait(it.key());
        if (wait < 0) continue;
        QPair<quint16, quint16> &left = it.value();
        if (left.first > 1) {
            --left.first;
        } else if (left.second <= 1) {
            pass.timeouts << it.key();
        } else {
            pass.resends << Resend{it.key(), left.first, left.second};
            --left.second;
            left.first = quint16(wait);
        }
    }
    return pass;
}

} // namespace Xmpp
