#pragma once

// Payloads of sessions: the reason the server gives for ending the login session, and
// the group video-call invitation.
//
// A builder writes exactly the fields its comment names; parsers are tolerant or strict
// as noted.

#include "protocol/protobufLayer.h"
#include "protocol/wire/session.pb.h"

#include <QStringList>

namespace protobuf {

namespace login {
wire::EndSessionInfo EndSessionInfoFrom(const QByteArray &text); // strict
} // namespace login

namespace MCU {
// {callId, subject, memberlist, pushlist, type = VideoMcu}
QByteArray mcuVideoInviteRequest(const QString &callId, const QString &subject,
                                 const QStringList &members, const QStringList &pushList);
} // namespace MCU

} // namespace protobuf
