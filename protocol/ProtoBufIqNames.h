#pragma once

// The custom IQs whose payload is a protobuf message of the wire schema, one header per
// family (AccountIqs.h, SessionIqs.h, FileIqs.h, ...). Each is a thin ProtoBufBaseIQ that
// fixes its IQ type, sometimes its element and namespace, and keeps the parameters of its
// request so that the result handler, which receives this same object with the reply
// parsed into it, can read back what was asked.
//
// eleName and xlns name the payload element and namespace of a class. Classes whose
// constructor does not apply them are given them by the sending operation:
//   iq->setEle(Xmpp::CreateGroupVote::eleName); iq->setXmlns(Xmpp::CreateGroupVote::xlns);

#include "protocol/IqNamespace.h"
#include "protocol/ProtoBufBaseIQ.h"

// Declares the eleName and xlns statics of a class; the family source defines them with
// TX_IQ_DEFINE (protocol/ProtoBufIqSupport.h).
#define TX_IQ_NAMES                                                                                \
public:                                                                                            \
    static const QString eleName;                                                                  \
    static const IqXmlns xlns;
