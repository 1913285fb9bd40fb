#pragma once

// The shared corpus of message stanzas and their meaning (tests/servers/fixtures/
// stanza_readings.json), which the local service's tests read as well: its cases with the
// placeholders filled in for one account of `domain` (header only).

#include "protocol/IqNamespace.h"
#include "session/message/XmppProperties.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QVector>

namespace MessageTest {

struct StanzaReading {
    QString name;
    QString road; // "chat" or "groupchat"
    QString stanza;
    QJsonObject reading;
};

// The peers of the corpus as this client meets them: u2 writes to the own account u1 in a
// one-to-one chat, and to the group u1_1 as its member, whose room sends it on.
inline QString fillReading(QString text, const QString &road, const QString &domain) {
    const bool group = road == QLatin1String("groupchat");
    const QString room = QStringLiteral("u1_1@conference.") + domain;
    const QString to = group ? room : QString(QStringLiteral("u1@") + domain);
    const QString from = group ? QString(room + QStringLiteral("/u2"))
                               : QString(QStringLiteral("u2@") + domain + QStringLiteral("/pc"));
    // The one-to-one "with" is the addressee as the sender names it: this account.
    const std::pair<const char *, QString> fills[] = {
        {"{ns}", Xmpp::XmppProperties::xmlns()},
        {"{receipts}", Xmpp::serverReceiptsNamespace()},
        {"{domain}", domain},
        {"{to}", to},
        {"{from}", from},
        {"{with}", to},
        {"{room}", room},
        {"{uid}", QStringLiteral("m-read")},
        {"{other}", QStringLiteral("m-other")},
        {"{self}", QStringLiteral("u1")},
    };
    for (const auto &fill : fills) text.replace(QLatin1String(fill.first), fill.second);
    return text;
}

inline QVector<StanzaReading> stanzaReadings(const QString &domain) {
    QFile file(QStringLiteral(TESSALY_STANZA_READINGS));
    if (!file.open(QIODevice::ReadOnly)) qFatal("the stanza corpus cannot be read");
    const QJsonArray cases =
        QJsonDocument::fromJson(file.readAll()).object().value("cases").toArray();
    QVector<StanzaReading> out;
    for (const QJsonValue &value : cases) {
        const QJsonObject c = value.toObject();
        StanzaReading r;
        r.name = c.value("name").toString();
        r.road = c.value("road").toString();
        r.stanza = fillReading(c.value("stanza").toString(), r.road, domain);
        const QByteArray reading = QJsonDocument(c.value("reading").toObject()).toJson();
        r.reading = QJsonDocument::fromJson(
                        fillReading(QString::fromUtf8(reading), r.road, domain).toUtf8())
                        .object();
        out << r;
    }
    if (out.isEmpty()) qFatal("the stanza corpus holds no case");
    return out;
}

} // namespace MessageTest
