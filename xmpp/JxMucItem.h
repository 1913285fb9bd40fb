#pragma once

#include <QString>

class QDomElement;
class QXmlStreamWriter;

// The "item" of a multi-user chat user element: an occupant's affiliation and role,
// real JID and nickname, and the actor and reason of a change. Plain value.
class JxMucItem {
public:
    enum Affiliation : int {
        UnspecifiedAffiliation = 0,
        OutcastAffiliation,
        NoAffiliation,
        MemberAffiliation,
        AdminAffiliation,
        OwnerAffiliation
    };
    enum Role : int { UnspecifiedRole = 0, NoRole, VisitorRole, ParticipantRole, ModeratorRole };

    QString actor() const { return m_actor; }
    void setActor(const QString &actor) { m_actor = actor; }
    Affiliation affiliation() const { return m_affiliation; }
    void setAffiliation(Affiliation affiliation) { m_affiliation = affiliation; }
    QString jid() const { return m_jid; }
    void setJid(const QString &jid) { m_jid = jid; }
    QString nick() const { return m_nick; }
    void setNick(const QString &nick) { m_nick = nick; }
    QString reason() const { return m_reason; }
    void setReason(const QString &reason) { m_reason = reason; }
    Role role() const { return m_role; }
    void setRole(Role role) { m_role = role; }

    // Exact, case-sensitive look-ups; anything else gives 0 (unspecified).
    static Affiliation affiliationFromString(const QString &text);
    static QString affiliationToString(Affiliation affiliation);
    static Role roleFromString(const QString &text);
    static QString roleToString(Role role);

    bool isNull() const;

    void parse(const QDomElement &element);
    void toXml(QXmlStreamWriter *writer) const;

private:
    QString m_actor;
    Affiliation m_affiliation = UnspecifiedAffiliation;
    QString m_jid;
    QString m_nick;
    QString m_reason;
    Role m_role = UnspecifiedRole;
};
