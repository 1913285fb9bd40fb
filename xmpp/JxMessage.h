#pragma once

#include "JxStanza.h"

#include <QDateTime>

class JxMessagePrivate;

// The message stanza with chat states, XHTML-IM, receipts, delayed delivery, attention,
// room invitations and chat markers. Every child it does not interpret is kept, in
// document order, among the extensions and written back after the standard children.
class JxMessage : public JxStanza {
public:
    enum Type : int { Error = 0, Normal, Chat, GroupChat, Headline };
    enum State : int { None = 0, Active, Inactive, Gone, Composing, Paused };
    enum Marker : int { NoMarker = 0, Received, Displayed, Acknowledged };

    JxMessage(const QString &from = QString(), const QString &to = QString(),
              const QString &body = QString(), const QString &thread = QString());
    JxMessage(const JxMessage &other);
    ~JxMessage() override;
    JxMessage &operator=(const JxMessage &other);

    JxMessage::Type type() const;
    void setType(JxMessage::Type type);
    QString body() const;
    void setBody(const QString &body);
    QString subject() const;
    void setSubject(const QString &subject);
    QString thread() const;
    void setThread(const QString &thread);
    // Inner markup of the XHTML-IM body. Written as markup only when it is a well-formed
    // fragment; anything else goes out as escaped text.
    QString xhtml() const;
    void setXhtml(const QString &xhtml);
    JxMessage::State state() const;
    void setState(JxMessage::State state);
    QDateTime stamp() const;
    void setStamp(const QDateTime &stamp);

    bool isAttentionRequested() const;
    void setAttentionRequested(bool requested);
    bool isReceiptRequested() const;
    // Asking for a receipt gives a message without an id the next generated one.
    void setReceiptRequested(bool requested);
    QString receiptId() const;
    void setReceiptId(const QString &id);

    QString mucInvitationJid() const;
    void setMucInvitationJid(const QString &jid);
    QString mucInvitationPassword() const;
    void setMucInvitationPassword(const QString &password);
    QString mucInvitationReason() const;
    void setMucInvitationReason(const QString &reason);

    bool isMarkable() const;
    void setMarkable(bool markable);
    JxMessage::Marker marker() const;
    void setMarker(JxMessage::Marker marker);
    QString markedId() const;
    void setMarkerId(const QString &id);
    QString markedThread() const;
    void setMarkedThread(const QString &thread);

    // Reads every child it knows by name and namespace (body, subject and thread in the
    // stanza's own one). A second child of a kind it reads makes the stanza malformed.
    void parse(const QDomElement &element) override;
    // Why the last parse found the stanza malformed ("two body elements"), empty when it
    // was not: a reader that acts on the message refuses a malformed one whole.
    QString malformed() const;
    void toXml(QXmlStreamWriter *writer) const override;

private:
    QSharedDataPointer<JxMessagePrivate> d;
};
