#include "session/traffic/LaterSessionTraffic.h"

#include <atomic>

namespace Xmpp {
namespace {
std::atomic<LaterSessionTraffic *> gLater{nullptr};
}

LaterSessionTraffic::~LaterSessionTraffic() = default;

LaterSessionTraffic *laterSessionTraffic() { return gLater.load(std::memory_order_acquire); }

LaterSessionTraffic *setLaterSessionTraffic(LaterSessionTraffic *traffic) {
    return gLater.exchange(traffic, std::memory_order_acq_rel);
}

} // namespace Xmpp
