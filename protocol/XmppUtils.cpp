/*
 * Pure functions that split underscore-joined names, turn value words into booleans and back, and
 * convert lists and maps to or from text.
 */
#include "protocol/XmppUtils.h"

#include "protocol/xmppHeader.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace Xmpp {
namespace Utils {

namespace Value = Constants::Common::Value;

QString groupNameToCreator(const QString &name) { return name.section(QLatin1Char('_'), 0, 0); }

QString groupNameToCreateTime(const QString &name) {
    const QStringList parts = name.split(QLatin1Char('_'));
    // "u1_1700" gives "1700", but "a_b_1700" has three parts and gives empty text, although
    // groupNameToCreator still returns "a" for it.
    return parts.size() == 2 ? parts.at(1) : QString();
}

// Other text, the empty one included, reads as false, so a missing value looks like an explicit
// "false".
bool boolByTruth(const QString &text) { return text == Value::xTrue; }

QString truthByBool(bool value) { return value ? Value::xTrue : Value::xFalse; }

bool boolBySwitch(const QString &text) { return text == Value::SwitchOn; }

QString switchByBool(bool value) { return value ? Value::SwitchOn : Value::SwitchOff; }

bool boolByState(const QString &text) { return text == Value::SwitchOpen; }

QString stateByBool(bool value) { return value ? Value::SwitchOpen : Value::SwitchClose; }

QString stringByList(const QStringList &list) {
    return QLatin1Char('[') + list.join(QLatin1String(", ")) + QLatin1Char(']');
}

QString stringByMap(const QVariantMap &map) {
    QStringList entries;
    // QVariantMap iterates in key order, so the text does not depend on the order of insertion.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        entries << it.key() + QLatin1String(": ") + it.value().toString();
    return QLatin1Char('{') + entries.join(QLatin1String(", ")) + QLatin1Char('}');
}

QStringList fromJsonArrayString(const QString &json) {
    QStringList out;
    // Malformed JSON gives a null document whose array is empty, so the result is an empty list.
    const QJsonArray array = QJsonDocument::fromJson(json.toUtf8()).array();
    for (const QJsonValue &v : array) out << v.toString();
    return out;
}

QString bindingIdToOrvoType(const QString &bindingId) {
    return bindingId.section(QLatin1Char('_'), 0, 0);
}

} // namespace Utils
} // namespace Xmpp
