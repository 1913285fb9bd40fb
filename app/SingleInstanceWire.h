#pragma once

// The wire of the single-instance socket, apart from the sockets: the payload escaping, the
// cutting of a client's input into commands, and the reading of one command. What a later
// start writes is outside input to the running instance; this part only reads and writes
// text, so that every byte sequence can be checked against it alone.
//
// A command is a word and a payload ended by ";": "SEND:", "OPEN:", "ToPhone:", "ToGroup:" and
// "ToShare:" carry an escaped payload, "CMD:" a plain one ("CMD:show"). Plain ASCII: a
// payload's units below 0x20, above 0x7F, "%" and ";" travel as "%" and four lower-case
// hexadecimal digits.

#include <QByteArray>
#include <QList>
#include <QString>

namespace SingleInstanceWire {

// The payload escaping, and its reverse: "%" and four hexadecimal digits become the unit they
// give; any other "%" (too near the end, or not followed by four digits) stays as it is.
QString escape(const QString &text);
QString unescape(const QString &text);

// The complete commands at the front of `buffer`, without their ";", in order (empty ones
// too); what follows the last ";" stays in `buffer` for the next bytes.
QList<QByteArray> takeCommands(QByteArray *buffer);

enum class Kind { External, Send, Open, ToPhone, ToGroup, ToShare, Unknown };

struct Command {
    Kind kind = Kind::Unknown;
    // Unescaped, but for External (the plain word after "CMD:") and Unknown (the whole text).
    QString payload;
};

// One command as the running instance reads it (the bytes decoded as the local 8-bit text).
Command readCommand(const QByteArray &bytes);

// The command's bytes with its ";".
QByteArray writeCommand(Kind kind, const QString &payload);

// A command as a log line shows it: its word, and its payload by length only.
QString commandForLog(const QString &command);

// Whether `phone` is a number the contact lookup takes: ASCII digits only, at least one.
bool isPhoneNumber(const QString &phone);

} // namespace SingleInstanceWire
