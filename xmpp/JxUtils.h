#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QXmlStreamWriter;

// Stateless helpers of the XMPP layer: JID parts (plain, case-sensitive character
// searches: no stringprep), XEP-0082 date-time texts and strong random values.
class JxUtils {
public:
    static QString jidToBareJid(const QString &jid);
    static QString jidToResource(const QString &jid);
    // The node of the bare JID: an "@" inside the resource never counts.
    static QString jidToUser(const QString &jid);
    static QString jidToDomain(const QString &jid);

    // XEP-0082 DateTime ("2019-03-05T09:12:03.5+02:00") to UTC; invalid when unreadable.
    static QDateTime datetimeFromString(const QString &str);
    // Always UTC with "Z"; milliseconds only when non-zero.
    static QString datetimeToString(const QDateTime &dt);
    // "Z", "+hh:mm" or "-hh:mm" to seconds east of UTC; 0 for anything else.
    static int timezoneOffsetFromString(const QString &str);
    static QString timezoneOffsetToString(int secs);

    // Uniform in 0 .. N-1 for 0 < N <= 2147483647, from the crypto library's generator.
    static int generateRandomInteger(int N);
    // `length` strong random bytes (empty for length <= 0).
    static QByteArray generateRandomBytes(int length);
};

// Writes the attribute only when the value is non-empty.
void helperToXmlAddAttribute(QXmlStreamWriter *writer, const QString &name, const QString &value);
// Always writes the element: empty when the value is empty, else with the (escaped) text.
void helperToXmlAddTextElement(QXmlStreamWriter *writer, const QString &name, const QString &value);

// Version text of the XMPP layer.
QString JxVersion();
