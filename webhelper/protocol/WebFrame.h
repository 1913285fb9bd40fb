#pragma once

// One message of the browser helper's socket: writing a frame, parsing one received piece,
// and reading payloads by their kind.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

struct WebFrame {
    QByteArray category;
    QByteArray name;
    QByteArray payload; // decoded from Base64
};

// "category:name:<Base64 of payload>;" as the bytes to hand to the socket in one write.
QByteArray encodeWebFrame(const char *category, const char *name, const QByteArray &payload);

// Parses one piece cut at ";" (without it). Pieces with fewer than two ":"-parts, an unknown
// category (compared exactly) or only two parts outside "event" give nothing. Parts after
// the third are ignored. The payload's Base64 decoding skips foreign characters.
std::optional<WebFrame> parseWebFramePiece(const QByteArray &piece);

// A text payload: UTF-8 up to the first NUL byte.
QString webPayloadText(const QByteArray &payload);

// A flag payload: the text trimmed, compared with "true" in any case.
bool webPayloadFlag(const QByteArray &payload);

// A JSON payload's top-level object; anything that is not an object gives an empty one.
QJsonObject webPayloadObject(const QByteArray &payload);
// A key read as a string: missing or not a string gives the empty string.
QString webJsonString(const QJsonObject &object, const QString &key);
// A key read as an array of strings: missing or not an array gives an empty list; elements
// that are not strings read as empty strings.
QStringList webJsonStringList(const QJsonObject &object, const QString &key);
// The bytes parsed as a JSON array; anything else gives an empty array.
QJsonArray webJsonArray(const QByteArray &bytes);
