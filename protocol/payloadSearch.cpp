#include "protocol/payloadSearch.h"

namespace protobuf {

using detail::utf8;

// ---- public directory and session files ----

namespace {
QByteArray publicGroupQuery(quint64 index, quint64 count, const QString &filter, bool onlyPublic) {
    wire::PublicMucGetRequest request;
    request.set_index(index);
    request.set_len(count);
    request.set_filter(utf8(filter));
    request.set_checkpublicswitch(onlyPublic);
    return base64ByteArrayFrom(&request);
}
} // namespace

QByteArray publicPeer::queryPublicGroup(quint64 index, quint64 count, const QString &filter) {
    return publicGroupQuery(index, count, filter, true);
}

QByteArray publicPeer::queryGroup(quint64 index, quint64 count, const QString &filter) {
    return publicGroupQuery(index, count, filter, false);
}

QByteArray publicPeer::queryPublicuser(quint64 index, quint64 count, const QString &filter,
                                       bool checkPublicSwitch) {
    wire::PublicUserGetRequest request;
    request.set_index(index);
    request.set_len(count);
    request.set_filter(utf8(filter));
    request.set_checkpublicswitch(checkPublicSwitch);
    return base64ByteArrayFrom(&request);
}

QByteArray publicPeer::querySessionFile(const QString &sessionId, wire::MessageContentType type,
                                        quint64 index, quint64 count, const QString &filter) {
    wire::MessageManagementGetRequest request;
    request.set_sessionid(utf8(sessionId));
    request.set_index(index);
    request.set_len(count);
    request.set_msgtype(type);
    request.set_filter(utf8(filter));
    return base64ByteArrayFrom(&request);
}

wire::PublicMucGetResponse publicPeer::publicGroupResponseFrom(const QByteArray &text) {
    return strictFrom<wire::PublicMucGetResponse>(text);
}

wire::PublicUserGetResponse publicPeer::publicUserResponseFrom(const QByteArray &text) {
    return strictFrom<wire::PublicUserGetResponse>(text);
}

wire::MessageManagementGetResponse
publicPeer::messageManagementGetRequestFrom(const QByteArray &text) {
    return strictFrom<wire::MessageManagementGetResponse>(text);
}

// ---- department directory ----

QByteArray Department::queryDepartmentPublicUser(quint64 departmentId, quint64 index, quint64 count,
                                                 const QString &) {
    wire::PublicUserDepartmentRequest request;
    request.set_departmentid(departmentId);
    request.set_needdepartmentid(true);
    request.set_index(index);
    request.set_len(count);
    return base64ByteArrayFrom(&request);
}

wire::PublicUserDepartmentResponse
Department::publicUserDepartmentResponseFrom(const QByteArray &text) {
    return strictFrom<wire::PublicUserDepartmentResponse>(text);
}

} // namespace protobuf
