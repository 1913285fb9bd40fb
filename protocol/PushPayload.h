#pragma once

// Pushes change local data (delete a chat, a message, a subscription) on the server's word
// alone, so a push is acted on only when its payload decodes completely: every byte read
// as fields of its message and every required field there. A truncated payload, trailing
// bytes that are no field, or a missing required field leave the push refused: nothing
// changes and one log line names the push and the payload's length (never its content).
// The tolerant parsers of the payload layer stay for replies, whose callers test the
// fields they need.

#include "protocol/protobufLayer.h"

#include <QString>

#include <optional>

namespace protobuf {

// Logs the refusal of a push (its namespace or property name, the payload's length).
void refusePushPayload(const QString &push, int length);

// The push's message when its payload text (Base64 of the message) decodes completely;
// otherwise none, and the refusal is logged.
template <typename T>
std::optional<T> pushPayloadFrom(const QString &push, const QByteArray &text) {
    T message;
    if (detail::parseWhole(message, decodeBase64Payload(text))) return message;
    refusePushPayload(push, text.size());
    return std::nullopt;
}

} // namespace protobuf
