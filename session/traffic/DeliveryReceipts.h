#pragma once

// The delivery receipt a received one-to-one message is answered with. Sending it is the
// receipts' work, which is not part of the session manager yet; the receive road and the
// loader of older history ask for it through this interface. Until an implementation is
// installed no receipt goes out and the manager logs that where it would send one.
// Called on the user-interface thread and on the pulled-history thread.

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
