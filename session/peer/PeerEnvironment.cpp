/*
 * Keeps the two process-wide pointers through which peers reach the layers above them. The setters
 * swap with acquire-release order and the getters load with acquire, so a thread that sees an
 * installed object also sees what was written before its installation.
 */
#include "session/peer/PeerEnvironment.h"

#include <atomic>

namespace Xmpp {
namespace {

std::atomic<PeerEnvironment *> gEnvironment{nullptr};
std::atomic<PeerLookup *> gLookup{nullptr};

} // namespace

PeerImage::~PeerImage() = default;
PeerNameText::~PeerNameText() = default;
PeerEnvironment::~PeerEnvironment() = default;
PeerLookup::~PeerLookup() = default;

PeerEnvironment *peerEnvironment() { return gEnvironment.load(std::memory_order_acquire); }

PeerEnvironment *setPeerEnvironment(PeerEnvironment *environment) {
    return gEnvironment.exchange(environment, std::memory_order_acq_rel);
}

PeerLookup *peerLookup() { return gLookup.load(std::memory_order_acquire); }

PeerLookup *setPeerLookup(PeerLookup *lookup) {
    return gLookup.exchange(lookup, std::memory_order_acq_rel);
}

} // namespace Xmpp
