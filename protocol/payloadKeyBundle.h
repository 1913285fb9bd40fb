#pragma once

// Payloads of end-to-end encryption: key-bundle queries and their replies, the stored
// text form of a bundle, and the two layers of an encrypted chat message (the head,
// raw bytes, and the envelope, Base64 text).

#include "protocol/protobufLayer.h"
#include "protocol/wire/common.pb.h"
#include "protocol/wire/keyBundle.pb.h"

namespace protobuf {
namespace KeyBundle {

QByteArray friendE2EKeyBundleQueryRequest(const QString &userName);
QByteArray mucroomE2EKeyBundleQueryRequest(const QString &groupName);

wire::FriendE2EKeyBundleQueryResponse friendE2EKeyBundleQueryResponseFrom(const QByteArray &text);
wire::MucroomE2EKeyBundleQueryResponse mucroomE2EKeyBundleQueryResponseFrom(const QByteArray &text);
// The reply to the query for the user's own bundle.
wire::E2EKeyBundleQueryResponse e2eKeyBundleQueryResponseFrom(const QByteArray &text);

// A stored bundle text (made with protobuf::base64ByteArrayFrom) back into the bundle.
wire::E2EKeysPublicBundle e2eKeysPublicBundleFrom(const QByteArray &text);
wire::E2EKeysPrivateBundle e2eKeysPrivateBundle(const QByteArray &text);

// The raw head bytes: all five fields are always written (empty byte fields present
// with length 0), so the result is never empty. The 32-bit values are widened without
// sign, so 0xFFFFFFFF travels as that positive number, never as -1.
QByteArray e2eMessageHead(quint32 otkIndex, quint32 ratchetCount, const QByteArray &mf,
                          const QByteArray &signature, const QByteArray &hmac);
// Reads raw head bytes as they are (no Base64 step).
wire::E2EMessageHead e2eMessageHeadFrom(const QByteArray &bytes);

// The envelope payload text; head and content are written also when empty.
QByteArray e2eMessage(wire::E2EType type, const QByteArray &head, const QByteArray &content);
wire::E2EMessage e2eMessageFrom(const QByteArray &text);

} // namespace KeyBundle
} // namespace protobuf
