#pragma once

// Small text rules of the protocol vocabulary: what a group name encodes, and the value
// words ("true"/"false", "on"/"off", "open"/"close") read and written. Stateless; any thread.

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace Xmpp {
namespace Utils {

// A group name is the creator's user name, "_" and the creation time in milliseconds.
// The creator: the text before the first "_" (the whole name without one).
QString groupNameToCreator(const QString &name);
// The creation time text when the name has exactly two "_"-separated parts, else empty.
QString groupNameToCreateTime(const QString &name);

// True exactly for "true" (case-sensitive).
bool boolByTruth(const QString &text);
// "true" / "false".
QString truthByBool(bool value);
// True exactly for "on"; "on" / "off".
bool boolBySwitch(const QString &text);
QString switchByBool(bool value);
// True exactly for "open"; "open" / "close".
bool boolByState(const QString &text);
QString stateByBool(bool value);

// Debug forms: "[a, b]" and "{k: v, k2: v2}".
QString stringByList(const QStringList &list);
QString stringByMap(const QVariantMap &map);

// The elements of a JSON array text in order, as strings: an element that is not a string
// gives an empty string, so positions are kept; anything but an array gives nothing.
QStringList fromJsonArrayString(const QString &json);

// The kind word of a security-key binding id: the text before the first "_".
QString bindingIdToOrvoType(const QString &bindingId);

} // namespace Utils
} // namespace Xmpp
