/*
 * Builds the security-key requests as Base64 protobuf text and parses the query's answer; deleting
 * and querying yield identical text, so the payload alone does not tell which is meant.
 */
#include "protocol/payloadAccount.h"

namespace protobuf {

using detail::utf8;

// ---- security-key record ----

QByteArray velsk::deleteVelskRequest(const QString &userName) {
    wire::OfVelskDataRequestForQR request;
    request.set_username(utf8(userName));
    return base64ByteArrayFrom(&request);
}

QByteArray velsk::queryVelskRequest(const QString &userName) {
    return deleteVelskRequest(userName);
}

wire::OfVelskDataResponse velsk::queryVelskResponseFrom(const QByteArray &text) {
    return strictFrom<wire::OfVelskDataResponse>(text);
}

} // namespace protobuf
