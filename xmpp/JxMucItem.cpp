/*
 * Maps the item of a multi-user chat between its XML element and plain fields. Affiliation and
 * role travel as words on the wire and as enum values in memory; two word tables, indexed by those
 * values, serve both directions. Reading lowers the case before the look-up, and writing goes back
 * through the same tables.
 */
#include "JxMucItem.h"

#include "JxChildren.h"
#include "JxUtils.h"

#include <QDomElement>
#include <QXmlStreamWriter>

namespace {
// Position is the enum value, so entries must stay in the enum's order: "owner" is at 5,
// OwnerAffiliation. The word "none" is a real value (2), distinct from unspecified (0).
const char *const affiliations[] = {"", "outcast", "none", "member", "admin", "owner"};
const char *const roles[] = {"", "none", "visitor", "participant", "moderator"};
} // namespace

JxMucItem::Affiliation JxMucItem::affiliationFromString(const QString &text) {
    // Stops before index 0, so the empty placeholder is never matched; empty or unknown text falls
    // through to unspecified.
    for (int i = OwnerAffiliation; i > UnspecifiedAffiliation; --i) {
        if (text == QLatin1String(affiliations[i])) return Affiliation(i);
    }
    return UnspecifiedAffiliation;
}

QString JxMucItem::affiliationToString(Affiliation affiliation) {
    // Keeps the index inside the table: a cast value such as 6 would read past its end.
    if (affiliation <= UnspecifiedAffiliation || affiliation > OwnerAffiliation) return QString();
    return QLatin1String(affiliations[affiliation]);
}

JxMucItem::Role JxMucItem::roleFromString(const QString &text) {
    for (int i = ModeratorRole; i > UnspecifiedRole; --i) {
        if (text == QLatin1String(roles[i])) return Role(i);
    }
    return UnspecifiedRole;
}

QString JxMucItem::roleToString(Role role) {
    if (role <= UnspecifiedRole || role > ModeratorRole) return QString();
    return QLatin1String(roles[role]);
}

bool JxMucItem::isNull() const {
    return m_actor.isEmpty() && m_jid.isEmpty() && m_nick.isEmpty() && m_reason.isEmpty() &&
           m_affiliation == UnspecifiedAffiliation && m_role == UnspecifiedRole;
}

void JxMucItem::parse(const QDomElement &element) {
    // Lowered first because the look-up is case-sensitive: "Owner" becomes "owner" and gives 5.
    // Every field is assigned, so a reused item keeps nothing from an earlier parse.
    m_affiliation =
        affiliationFromString(element.attribute(QStringLiteral("affiliation")).toLower());
    m_jid = element.attribute(QStringLiteral("jid"));
    m_nick = element.attribute(QStringLiteral("nick"));
    m_role = roleFromString(element.attribute(QStringLiteral("role")).toLower());
    // In the item's own namespace; one given twice is taken as none given.
    const JxChild actor = jxSingleChild(element, QStringLiteral("actor"), element.namespaceURI());
    const JxChild reason = jxSingleChild(element, QStringLiteral("reason"), element.namespaceURI());
    m_actor = actor.repeated ? QString() : actor.element.attribute(QStringLiteral("jid"));
    m_reason = reason.repeated ? QString() : reason.element.text();
}

void JxMucItem::toXml(QXmlStreamWriter *writer) const {
    writer->writeStartElement(QStringLiteral("item"));
    helperToXmlAddAttribute(writer, QStringLiteral("affiliation"),
                            affiliationToString(m_affiliation));
    helperToXmlAddAttribute(writer, QStringLiteral("jid"), m_jid);
    helperToXmlAddAttribute(writer, QStringLiteral("nick"), m_nick);
    helperToXmlAddAttribute(writer, QStringLiteral("role"), roleToString(m_role));
    // The actor is written only for its JID, the one thing parse takes from it.
    if (!m_actor.isEmpty()) {
        writer->writeStartElement(QStringLiteral("actor"));
        writer->writeAttribute(QStringLiteral("jid"), m_actor);
        writer->writeEndElement();
    }
    if (!m_reason.isEmpty()) helperToXmlAddTextElement(writer, QStringLiteral("reason"), m_reason);
    writer->writeEndElement();
}
