#pragma once

#include "JxDataForm.h"
#include "JxIq.h"

#include <QByteArray>
#include <QStringList>

class JxDiscoveryIqPrivate;

// A service-discovery query, information or items, with the extended information form,
// and the entity-capabilities verification string computed from its content.
class JxDiscoveryIq : public JxIq {
public:
    enum QueryType : int { DiscoInfo = 0, DiscoItems };

    class Identity {
    public:
        QString category() const { return m_category; }
        void setCategory(const QString &category) { m_category = category; }
        QString language() const { return m_language; }
        void setLanguage(const QString &language) { m_language = language; }
        QString name() const { return m_name; }
        void setName(const QString &name) { m_name = name; }
        QString type() const { return m_type; }
        void setType(const QString &type) { m_type = type; }

    private:
        QString m_category;
        QString m_language;
        QString m_name;
        QString m_type;
    };

    class Item {
    public:
        QString jid() const { return m_jid; }
        void setJid(const QString &jid) { m_jid = jid; }
        QString name() const { return m_name; }
        void setName(const QString &name) { m_name = name; }
        QString node() const { return m_node; }
        void setNode(const QString &node) { m_node = node; }

    private:
        QString m_jid;
        QString m_name;
        QString m_node;
    };

    JxDiscoveryIq(JxIq::Type type = JxIq::Get);
    JxDiscoveryIq(const JxDiscoveryIq &other);
    ~JxDiscoveryIq() override;
    JxDiscoveryIq &operator=(const JxDiscoveryIq &other);

    QStringList features() const;
    void setFeatures(const QStringList &features);
    QList<Identity> identities() const;
    void setIdentities(const QList<Identity> &identities);
    QList<Item> items() const;
    void setItems(const QList<Item> &items);
    JxDataForm form() const;
    void setForm(const JxDataForm &form);
    QString queryNode() const;
    void setQueryNode(const QString &node);
    QueryType queryType() const;
    void setQueryType(QueryType type);

    // The raw SHA-1 of the capabilities string built from identities, features and form.
    QByteArray verificationString() const;

    // True when the first "query" child is in one of the two discovery namespaces.
    static bool isDiscoveryIq(const QDomElement &element);

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

private:
    QSharedDataPointer<JxDiscoveryIqPrivate> d;
};
