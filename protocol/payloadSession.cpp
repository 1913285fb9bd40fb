#include "protocol/payloadSession.h"

namespace protobuf {

using detail::utf8;

// ---- end of session ----

wire::EndSessionInfo login::EndSessionInfoFrom(const QByteArray &text) {
    return strictFrom<wire::EndSessionInfo>(text);
}

// ---- group video call ----

QByteArray MCU::mcuVideoInviteRequest(const QString &callId, const QString &subject,
                                      const QStringList &members, const QStringList &pushList) {
    wire::McuInviteRequest request;
    request.set_callid(utf8(callId));
    request.set_subject(utf8(subject));
    for (const QString &member : members) request.add_memberlist(utf8(member));
    for (const QString &name : pushList) request.add_pushlist(utf8(name));
    request.set_type(wire::VideoMcu);
    return base64ByteArrayFrom(&request);
}

} // namespace protobuf
