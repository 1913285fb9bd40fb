#include "protocol/payloadKeyBundle.h"

namespace protobuf {
namespace KeyBundle {

using detail::rawBytes;
using detail::utf8;

QByteArray friendE2EKeyBundleQueryRequest(const QString &userName) {
    wire::FriendE2EKeyBundleQueryRequest request;
    request.set_username(utf8(userName));
    return base64ByteArrayFrom(&request);
}

QByteArray mucroomE2EKeyBundleQueryRequest(const QString &groupName) {
    wire::MucroomE2EKeyBundleQueryRequest request;
    request.set_mucroom(utf8(groupName));
    return base64ByteArrayFrom(&request);
}

wire::FriendE2EKeyBundleQueryResponse friendE2EKeyBundleQueryResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::FriendE2EKeyBundleQueryResponse>(text);
}

wire::MucroomE2EKeyBundleQueryResponse
mucroomE2EKeyBundleQueryResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::MucroomE2EKeyBundleQueryResponse>(text);
}

wire::E2EKeyBundleQueryResponse e2eKeyBundleQueryResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::E2EKeyBundleQueryResponse>(text);
}

wire::E2EKeysPublicBundle e2eKeysPublicBundleFrom(const QByteArray &text) {
    return tolerantFrom<wire::E2EKeysPublicBundle>(text);
}

wire::E2EKeysPrivateBundle e2eKeysPrivateBundle(const QByteArray &text) {
    return tolerantFrom<wire::E2EKeysPrivateBundle>(text);
}

QByteArray e2eMessageHead(quint32 otkIndex, quint32 ratchetCount, const QByteArray &mf,
                          const QByteArray &signature, const QByteArray &hmac) {
    wire::E2EMessageHead head;
    head.set_otkindex(qint64(quint64(otkIndex)));
    head.set_ratchetcount(qint64(quint64(ratchetCount)));
    head.set_message_mf(rawBytes(mf));
    head.set_message_signature(rawBytes(signature));
    head.set_message_hmac(rawBytes(hmac));
    return byteArrayFrom(&head);
}

wire::E2EMessageHead e2eMessageHeadFrom(const QByteArray &bytes) {
    wire::E2EMessageHead head;
    detail::parsePartial(head, bytes);
    return head;
}

QByteArray e2eMessage(wire::E2EType type, const QByteArray &head, const QByteArray &content) {
    wire::E2EMessage message;
    message.set_type(type);
    message.set_head(rawBytes(head));
    message.set_messagecontent(rawBytes(content));
    return base64ByteArrayFrom(&message);
}

wire::E2EMessage e2eMessageFrom(const QByteArray &text) {
    return tolerantFrom<wire::E2EMessage>(text);
}

} // namespace KeyBundle
} // namespace protobuf
