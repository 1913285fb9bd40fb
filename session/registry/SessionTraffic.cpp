/*
 * Holds the process-wide traffic pointer, swapped atomically, and sizes history pulls.
 */
#include "session/registry/SessionTraffic.h"

#include <atomic>

namespace Xmpp {
namespace {
std::atomic<SessionTraffic *> gTraffic{nullptr};
}

SessionTraffic::~SessionTraffic() = default;

HistoryPull missingHistoryPull(qint64 local, qint64 newer) {
    // With local 100, newer 120 gives start 100, length 20; newer 121 gives start 121, length -20.
    if (newer - local <= kPulledHistoryPage) return {quint64(local), newer - local};
    return {quint64(newer), -kPulledHistoryPage};
}

SessionTraffic *sessionTraffic() { return gTraffic.load(std::memory_order_acquire); }

SessionTraffic *setSessionTraffic(SessionTraffic *traffic) {
    return gTraffic.exchange(traffic, std::memory_order_acq_rel);
}

} // namespace Xmpp
