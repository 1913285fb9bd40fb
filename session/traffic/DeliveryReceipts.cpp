#include "session/traffic/DeliveryReceipts.h"

#include <atomic>

namespace Xmpp {
namespace {
std::atomic<DeliveryReceipts *> gReceipts{nullptr};
}

DeliveryReceipts::~DeliveryReceipts() = default;

DeliveryReceipts *deliveryReceipts() { return gReceipts.load(std::memory_order_acquire); }

DeliveryReceipts *setDeliveryReceipts(DeliveryReceipts *receipts) {
    return gReceipts.exchange(receipts, std::memory_order_acq_rel);
}

} // namespace Xmpp
