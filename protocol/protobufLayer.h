#pragma once

// Payload framing: a message of the wire schema travels as the Base64 text of its
// protobuf encoding. Builders return that text; parsers take it and never fail: they
// return whatever could be decoded, so callers test the presence of the fields they
// need (for a reply: `result`, then its return_code) before using a message.
//
// The payload areas (protobuf::messageSync, protobuf::KeyBundle, ...) live in the
// payload*.h headers beside this one. The functions keep no state and may be called
// from any thread.

#include <QByteArray>
#include <QString>

#include <string>

namespace google {
namespace protobuf {
class MessageLite;
class Message;
} // namespace protobuf
} // namespace google

namespace protobuf {

// The payload text of a message: Base64 (standard alphabet, "=" padding, no line
// breaks) of its wire encoding. No required-field test is made: the message is written
// with whatever fields are present. A message without any field gives an empty text.
QByteArray base64ByteArrayFrom(const google::protobuf::MessageLite *message);

// The raw wire encoding, without Base64 (used for the encrypted-message head).
QByteArray byteArrayFrom(const google::protobuf::MessageLite *message);

// Tolerant Base64 decoding of payload text: every character outside the alphabet
// ("=", line breaks and spaces included) is skipped, bits that do not make a whole
// byte at the end are dropped. Never fails; text that is not Base64 gives fewer bytes.
QByteArray decodeBase64Payload(const QByteArray &text);

// The same decoding of a text that comes in pieces (an answer of tens of megabytes, read
// from the stream bit by bit): the bits of a piece that make no whole byte yet wait for
// the next one, so the bytes are those decodeBase64Payload gives for the whole text.
// Characters beyond Latin-1 are outside the alphabet.
class Base64PayloadDecoder {
public:
    void feed(const char *text, int size);
    void feed(const QChar *text, int size);
    // Whether any piece was fed, an empty one included.
    bool fed() const { return m_fed; }
    // The bytes so far; the decoder starts afresh.
    QByteArray take();

private:
    template <typename Unit>
    void feedUnits(const Unit *from, const Unit *end);

    QByteArray m_out;
    int m_size = 0;
    quint32 m_buffer = 0;
    int m_bits = 0;
    bool m_fed = false;
};

namespace detail {
// Text fields are written as the UTF-8 bytes of the Qt string.
std::string utf8(const QString &text);
// Bytes fields take every byte of the array, zero bytes included.
std::string rawBytes(const QByteArray &bytes);
// Partial parse: clear, merge every field found; no required-field test.
bool parsePartial(google::protobuf::MessageLite &message, const QByteArray &bytes);
// Full parse: the same, then the required-field test (the protobuf library logs the
// missing fields). The message keeps every field read either way.
bool parseComplete(google::protobuf::MessageLite &message, const QByteArray &bytes);
// Whole parse: every byte read as fields and every required field present. Writes no log
// line of its own; on false the message holds whatever was read.
bool parseWhole(google::protobuf::MessageLite &message, const QByteArray &bytes);
} // namespace detail

// Tolerant parse of payload text into the given message; returns that message.
template <typename T>
const T &responseObjFrom(const QByteArray &text, T &message) {
    detail::parsePartial(message, decodeBase64Payload(text));
    return message;
}

// The two parser shapes every payload area uses.
template <typename T>
T tolerantFrom(const QByteArray &text) {
    T message;
    responseObjFrom(text, message);
    return message;
}

template <typename T>
T strictFrom(const QByteArray &text) {
    T message;
    detail::parseComplete(message, decodeBase64Payload(text));
    return message;
}

// Sends the protobuf library's own log lines (for example the names of the required
// fields missing from a strictly parsed reply) to the debug log instead of standard
// error. The library writes type and field names there, never field values. Call once
// at start; later calls change nothing.
void routeLibraryLogToDebugLog();

// One-line text form of a message for the debug log. Key material and secrets never
// appear in it: every bytes field (keys, ciphertext, encrypted heads) is shown only by
// its length, and the secret text fields (passcodes, key data, upload tokens, lock
// patterns) are hidden the same way. Use this, never the library's DebugString(), for
// any message that may reach a log.
QString debugText(const google::protobuf::Message &message);

} // namespace protobuf
