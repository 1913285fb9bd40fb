#pragma once

// The delivery receipt a received one-to-one message is answered with. The receive road and
// the loader of older history send it through an installed implementation (tests record the
// receipts there); with none installed the session manager's own receipt serves. Called on
// the user-interface thread and on the pulled-history thread.

#include <QString>

namespace Xmpp {

class DeliveryReceipts {
public:
    virtual ~DeliveryReceipts();
    // Tells the peer that the message `uid` of the chat `with` arrived (no result wanted);
    // it sends nothing when the user's read-receipt setting is off.
    virtual void userMessageRecv(const QString &with, const QString &uid) = 0;
};

// The installed receipts, or null; not owned. The setter returns the one it replaces.
DeliveryReceipts *deliveryReceipts();
DeliveryReceipts *setDeliveryReceipts(DeliveryReceipts *receipts);

} // namespace Xmpp
