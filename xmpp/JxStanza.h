#pragma once

#include <QAtomicInteger>
#include <QList>
#include <QSharedDataPointer>
#include <QString>

#include <functional>

#include "JxElement.h"

class QDomElement;
class QXmlStreamWriter;
class JxStanzaPrivate;
class JxExtendedAddressPrivate;

// One "address" of XEP-0033 extended addressing. Value type, shared record.
class JxExtendedAddress {
public:
    JxExtendedAddress();
    JxExtendedAddress(const JxExtendedAddress &other);
    ~JxExtendedAddress();
    JxExtendedAddress &operator=(const JxExtendedAddress &other);

    QString description() const;
    void setDescription(const QString &description);
    QString jid() const;
    void setJid(const QString &jid);
    QString type() const;
    void setType(const QString &type);
    bool isDelivered() const;
    void setDelivered(bool delivered);

    // Both type and jid are set.
    bool isValid() const;

    void parse(const QDomElement &element);
    void toXml(QXmlStreamWriter *writer) const;

private:
    QSharedDataPointer<JxExtendedAddressPrivate> d;
};

// Common base of IQ, message and presence: addresses, id, language, the stanza error,
// extended addresses and the child elements a concrete stanza does not interpret.
// Polymorphic value type: copies share one record until one of them changes.
class JxStanza {
public:
    class Error {
    public:
        enum Type : int { NoType = -1, Cancel = 0, Continue, Modify, Auth, Wait };
        enum Condition : int {
            NoCondition = -1,
            BadRequest = 0,
            Conflict,
            FeatureNotImplemented,
            Forbidden,
            Gone,
            InternalServerError,
            ItemNotFound,
            JidMalformed,
            NotAcceptable,
            NotAllowed,
            NotAuthorized,
            PaymentRequired,
            RecipientUnavailable,
            Redirect,
            RegistrationRequired,
            RemoteServerNotFound,
            RemoteServerTimeout,
            ResourceConstraint,
            ServiceUnavailable,
            SubscriptionRequired,
            UndefinedCondition,
            UnexpectedRequest
        };

        Error() = default;

        int code() const { return m_code; }
        void setCode(int code) { m_code = code; }
        Type type() const { return m_type; }
        void setType(Type type) { m_type = type; }
        Condition condition() const { return m_condition; }
        void setCondition(Condition condition) { m_condition = condition; }
        QString text() const { return m_text; }
        void setText(const QString &text) { m_text = text; }

        QString getTypeStr() const;
        QString getConditionStr() const;
        void setTypeFromStr(const QString &type);
        void setConditionFromStr(const QString &condition);

        // True when toXml writes an element: a type or a condition is set.
        bool isWritten() const;

        void parse(const QDomElement &element);
        void toXml(QXmlStreamWriter *writer) const;

    private:
        int m_code = 0;
        Type m_type = NoType;
        Condition m_condition = NoCondition;
        QString m_text;
    };

    JxStanza(const QString &from = QString(), const QString &to = QString());
    JxStanza(const JxStanza &other);
    virtual ~JxStanza();
    JxStanza &operator=(const JxStanza &other);

    QString to() const;
    void setTo(const QString &to);
    QString from() const;
    void setFrom(const QString &from);
    QString id() const;
    void setId(const QString &id);
    QString lang() const;
    void setLang(const QString &lang);

    Error error() const;
    void setError(const Error &error);

    QList<JxElement> extensions() const;
    void setExtensions(const QList<JxElement> &extensions);

    QList<JxExtendedAddress> extendedAddresses() const;
    void setExtendedAddresses(const QList<JxExtendedAddress> &addresses);

    // Sets the id to "jx" followed by the next value of the process-wide counter.
    void generateAndSetNextId();

    virtual void parse(const QDomElement &element);
    virtual void toXml(QXmlStreamWriter *writer) const = 0;

    // The shared tail of every stanza: extended addresses, then the extensions. An
    // extension that is the received form of the stanza error is left out when the
    // error itself is written, so a parsed stanza never carries its error twice.
    void extensionsToXml(QXmlStreamWriter *writer) const;

    // Process-wide counter of generated ids; never reset.
    static QAtomicInteger<quint32> s_uniqeIdNo;

protected:
    // The same tail, leaving out the extensions for which `skip` is true as well.
    void extensionsToXml(QXmlStreamWriter *writer,
                         const std::function<bool(const JxElement &)> &skip) const;

    // Whether an extension is the stanza's own error element in received form.
    static bool isErrorExtension(const JxElement &element);

private:
    QSharedDataPointer<JxStanzaPrivate> d;
};
