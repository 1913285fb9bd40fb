#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include "JxIq.h"

class QXmlStreamWriter;

// The roster query of RFC 6121, section 2 ("jabber:iq:roster"), without versioning.
class JxRosterIq : public JxIq {
public:
    class Item {
    public:
        enum SubscriptionType : int {
            None = 0,
            From = 1,
            To = 2,
            Both = 3,
            Remove = 4,
            NotSet = 8
        };

        QString bareJid() const { return m_bareJid; }
        void setBareJid(const QString &bareJid) { m_bareJid = bareJid; }
        SubscriptionType subscriptionType() const { return m_subscriptionType; }
        void setSubscriptionType(SubscriptionType type) { m_subscriptionType = type; }
        QString name() const { return m_name; }
        void setName(const QString &name) { m_name = name; }
        // The "ask" attribute, verbatim ("subscribe" while an own request is pending).
        QString subscriptionStatus() const { return m_subscriptionStatus; }
        void setSubscriptionStatus(const QString &status) { m_subscriptionStatus = status; }
        QSet<QString> groups() const { return m_groups; }
        void setGroups(const QSet<QString> &groups) { m_groups = groups; }

        // The wire text of the type; empty for NotSet and (with a warning) for values outside the
        // table.
        QString getSubscriptionTypeStr() const;
        // Empty text gives NotSet; an unknown text logs a warning and keeps the type.
        void setSubscriptionTypeFromStr(const QString &type);

        void parse(const QDomElement &element);
        void toXml(QXmlStreamWriter *writer) const;

    private:
        QString m_bareJid;
        SubscriptionType m_subscriptionType = NotSet;
        QString m_name;
        QString m_subscriptionStatus;
        QSet<QString> m_groups;
    };

    explicit JxRosterIq(JxIq::Type type = JxIq::Get);

    void addItem(const Item &item) { m_items.append(item); }
    QList<Item> items() const { return m_items; }

    // The first "query" child is in "jabber:iq:roster".
    static bool isRosterIq(const QDomElement &element);

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

private:
    QList<Item> m_items;
};
