/*
 * Turns commands into bytes for the single-instance socket and back, holding no state of its own.
 * Input goes through takeCommands, which cuts at semicolons, and then readCommand, which finds the
 * word in a table and unescapes the payload; writeCommand uses the same table the other way. The
 * cutting relies on escape leaving no semicolon inside a payload.
 */
#include "app/SingleInstanceWire.h"

#include <algorithm>

namespace SingleInstanceWire {
namespace {

struct SingleInstanceWord {
    Kind kind;
    const char *text;
};
// The first matching prefix wins, and case counts. No word here is the start of another, so their
// order does not matter; a new word has to keep that true. Unknown has no entry, so writeCommand
// gives no bytes for it.
constexpr SingleInstanceWord kSingleInstanceWords[] = {
    {Kind::External, "CMD:"},    {Kind::Send, "SEND:"},       {Kind::Open, "OPEN:"},
    {Kind::ToPhone, "ToPhone:"}, {Kind::ToGroup, "ToGroup:"}, {Kind::ToShare, "ToShare:"},
};

int wireHexDigit(QChar c) {
    const ushort unit = c.unicode();
    if (unit >= '0' && unit <= '9') return unit - '0';
    if (unit >= 'a' && unit <= 'f') return unit - 'a' + 10;
    if (unit >= 'A' && unit <= 'F') return unit - 'A' + 10;
    return -1;
}

} // namespace

QString escape(const QString &text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const ushort unit = c.unicode();
        // A ";" becomes "%003b". A character outside the basic plane is two units and so becomes
        // two escapes.
        if (unit < 0x20 || unit > 0x7F || unit == '%' || unit == ';') {
            result += QLatin1Char('%');
            result += QStringLiteral("%1").arg(unit, 4, 16, QLatin1Char('0'));
        } else {
            result += c;
        }
    }
    return result;
}

QString unescape(const QString &text) {
    QString result;
    result.reserve(text.size());
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        // Four characters must follow the "%": "%0025" has them and decodes to "%", while "%002"
        // is kept as text.
        if (text.at(i) != QLatin1Char('%') || i + 4 >= size) {
            result += text.at(i);
            continue;
        }
        // Only four digits are an escape: anything else would decode to a unit the writer
        // never meant, where the text as it stands is the better guess.
        int unit = 0;
        for (int k = 1; k <= 4 && unit >= 0; ++k) {
            const int digit = wireHexDigit(text.at(i + k));
            unit = digit < 0 ? -1 : unit * 16 + digit;
        }
        if (unit < 0) {
            result += text.at(i);
            continue;
        }
        result += QChar(ushort(unit));
        i += 4;
    }
    return result;
}

QList<QByteArray> takeCommands(QByteArray *buffer) {
    // From "a;b;c" this returns "a" and "b" and leaves "c" in the buffer.
    const int end = buffer->lastIndexOf(';');
    if (end < 0) return {};
    // ";" is never part of a UTF-8 sequence, so whole commands decode alone.
    const QByteArray whole = buffer->left(end);
    buffer->remove(0, end + 1);
    return whole.split(';');
}

Command readCommand(const QByteArray &bytes) {
    const QString text = QString::fromLocal8Bit(bytes);
    for (const SingleInstanceWord &word : kSingleInstanceWords) {
        const QLatin1String start(word.text);
        if (!text.startsWith(start)) continue;
        const QString payload = text.mid(start.size());
        return {word.kind, word.kind == Kind::External ? payload : unescape(payload)};
    }
    return {Kind::Unknown, text};
}

QByteArray writeCommand(Kind kind, const QString &payload) {
    for (const SingleInstanceWord &word : kSingleInstanceWords) {
        if (word.kind != kind) continue;
        // An External payload is written unescaped, so it must not contain ";": the reader would
        // cut the command there.
        const QString text = kind == Kind::External ? payload : escape(payload);
        return QByteArray(word.text) + text.toLocal8Bit() + ';';
    }
    return QByteArray();
}

QString commandForLog(const QString &command) {
    if (command == QLatin1String("CMD:show")) return command;
    const int colon = command.indexOf(QLatin1Char(':'));
    // A colon this far in does not end one of the known words, so the text before it may be
    // payload and is not logged.
    if (colon < 0 || colon > 16) return QStringLiteral("(%1 characters)").arg(command.size());
    return command.left(colon + 1) +
           QStringLiteral("(%1 characters)").arg(command.size() - colon - 1);
}

bool isPhoneNumber(const QString &phone) {
    return !phone.isEmpty() && std::all_of(phone.begin(), phone.end(), [](QChar c) {
        return c.unicode() >= '0' && c.unicode() <= '9';
    });
}

} // namespace SingleInstanceWire
