/*
 * Keeps the installed switch in one atomic pointer, read and replaced without a mutex.
 */
#include "session/sync/SecurityModeSwitch.h"

#include <atomic>

namespace Xmpp {
namespace {
std::atomic<SecurityModeSwitch *> gSwitch{nullptr};
}

SecurityModeSwitch::~SecurityModeSwitch() = default;

SecurityModeSwitch *securityModeSwitch() { return gSwitch.load(std::memory_order_acquire); }

SecurityModeSwitch *setSecurityModeSwitch(SecurityModeSwitch *modeSwitch) {
    // Release makes the switch's earlier setup visible to threads that load it.
    return gSwitch.exchange(modeSwitch, std::memory_order_acq_rel);
}

} // namespace Xmpp
