/*
 * Converts a tip to and from a JSON object whose member names must match in both directions.
 */
#include "session/registry/Tips.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Xmpp {

QString Tips::dump() const {
    const QJsonObject o{
        {QStringLiteral("type"), int(type)},
        {QStringLiteral("source"), source},
        {QStringLiteral("sourceNick"), sourceNick},
        {QStringLiteral("target"), target},
        {QStringLiteral("targetNick"), targetNick},
        {QStringLiteral("info"), info},
        {QStringLiteral("sw"), sw},
    };
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool Tips::load(const QString &text) {
    // Text that is no JSON object parses to an empty one, so every field is reset instead of
    // keeping its earlier value.
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    const auto str = [&o](const char *name) { return o.value(QLatin1String(name)).toString(); };
    const QJsonValue t = o.value(QLatin1String("type"));
    // A whole number outside the enum, such as 99, is kept as it is; a fraction such as 2.5
    // becomes 0.
    type = t.isDouble() ? Type(t.toInt()) : None;
    source = str("source");
    sourceNick = str("sourceNick");
    target = str("target");
    targetNick = str("targetNick");
    info = str("info");
    sw = o.value(QLatin1String("sw")).toBool(false);
    return true;
}

} // namespace Xmpp
