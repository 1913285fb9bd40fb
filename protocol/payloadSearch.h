#pragma once

// Payloads of the directory: public users and groups, the files of a session with a
// user, and the users of a department.
//
// A builder writes exactly the fields its comment names; parsers are tolerant or strict
// as noted.

#include "protocol/protobufLayer.h"
#include "protocol/wire/common.pb.h"
#include "protocol/wire/search.pb.h"

namespace protobuf {

namespace publicPeer {
// {index, len, filter, checkPublicSwitch = true}; the filter is written also when empty
QByteArray queryPublicGroup(quint64 index, quint64 count, const QString &filter);
// the same with checkPublicSwitch = false
QByteArray queryGroup(quint64 index, quint64 count, const QString &filter);
// {index, len, filter, checkPublicSwitch}
QByteArray queryPublicuser(quint64 index, quint64 count, const QString &filter,
                           bool checkPublicSwitch);
// {sessionId, index, len, msgtype, filter}
QByteArray querySessionFile(const QString &sessionId, wire::MessageContentType type, quint64 index,
                            quint64 count, const QString &filter);
wire::PublicMucGetResponse publicGroupResponseFrom(const QByteArray &text); // strict
wire::PublicUserGetResponse publicUserResponseFrom(const QByteArray &text); // strict
// The reply to querySessionFile, despite the name; strict.
wire::MessageManagementGetResponse messageManagementGetRequestFrom(const QByteArray &text);
} // namespace publicPeer

namespace Department {
// {departmentId, needDepartmentId = true, index, len}. The request has no field for the
// filter text: callers may pass it, it is not sent.
QByteArray queryDepartmentPublicUser(quint64 departmentId, quint64 index, quint64 count,
                                     const QString &filter = QString());
wire::PublicUserDepartmentResponse
publicUserDepartmentResponseFrom(const QByteArray &text); // strict
} // namespace Department

} // namespace protobuf
