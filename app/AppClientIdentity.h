#pragma once

// This client's identity as the message model asks for it: fresh random unique ids, and
// the XMPP resource every login and every sent message names.

#include "session/message/ClientIdentity.h"

class AppClientIdentity : public Xmpp::ClientIdentity {
public:
    QString clientMsgUniqueId() override;
    QString resource() override;
};

namespace App {

// The platform word, ".", and the MD5 of the machine's id followed by the working folder:
// stable for one machine and one data folder, different between two data folders. The
// machine's id is the hardware address of its first interface that is up and not the
// loopback, else a random id made once per process.
QString resource();

} // namespace App
