#include "session/registry/PeerEvents.h"

#include <atomic>

namespace Xmpp {
namespace {
std::atomic<PeerEvents *> gEvents{nullptr};
}

PeerEvents::~PeerEvents() = default;

PeerEvents *peerEvents() { return gEvents.load(std::memory_order_acquire); }

PeerEvents *setPeerEvents(PeerEvents *events) {
    return gEvents.exchange(events, std::memory_order_acq_rel);
}

} // namespace Xmpp
