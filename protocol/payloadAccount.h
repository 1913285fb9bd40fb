#pragma once

// Payloads of the own account: the software security-key record.
//
// A builder writes exactly the fields its comment names; parsers are tolerant or strict
// as noted.

#include "protocol/protobufLayer.h"
#include "protocol/wire/account.pb.h"

namespace protobuf {

namespace velsk {
QByteArray deleteVelskRequest(const QString &userName);                   // {username}
QByteArray queryVelskRequest(const QString &userName);                    // same text
wire::OfVelskDataResponse queryVelskResponseFrom(const QByteArray &text); // strict
} // namespace velsk

} // namespace protobuf
