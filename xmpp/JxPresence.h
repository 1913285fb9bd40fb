#pragma once

#include "JxMucItem.h"
#include "JxStanza.h"

#include <QByteArray>
#include <QStringList>

class JxPresencePrivate;

// The presence stanza with entity capabilities, vCard-based avatar hashes and the two
// multi-user chat elements. Other children survive a read and write as extensions.
class JxPresence : public JxStanza {
public:
    enum Type : int {
        Error = 0,
        Available,
        Unavailable,
        Subscribe,
        Subscribed,
        Unsubscribe,
        Unsubscribed,
        Probe
    };
    enum AvailableStatusType : int { Online = 0, Away, XA, DND, Chat, Invisible };
    enum VCardUpdateType : int { UpdateNone = 0, UpdateNoPhoto, UpdatePhoto, UpdatePending };

    JxPresence(JxPresence::Type type = JxPresence::Available);
    JxPresence(const JxPresence &other);
    ~JxPresence() override;
    JxPresence &operator=(const JxPresence &other);

    JxPresence::Type type() const;
    void setType(JxPresence::Type type);
    AvailableStatusType availableStatusType() const;
    void setAvailableStatusType(AvailableStatusType type);
    int priority() const;
    void setPriority(int priority);
    QString statusText() const;
    void setStatusText(const QString &text);

    // Avatar hash as raw bytes (hexadecimal on the wire).
    QByteArray photoHash() const;
    void setPhotoHash(const QByteArray &hash);
    VCardUpdateType vCardUpdateType() const;
    void setVCardUpdateType(VCardUpdateType type);

    QString capabilityHash() const;
    void setCapabilityHash(const QString &hash);
    QString capabilityNode() const;
    void setCapabilityNode(const QString &node);
    // Verification string as raw bytes (Base64 on the wire).
    QByteArray capabilityVer() const;
    void setCapabilityVer(const QByteArray &ver);
    // Tokens of the legacy "ext" attribute: read, never written.
    QStringList capabilityExt() const;

    JxMucItem mucItem() const;
    void setMucItem(const JxMucItem &item);
    QString mucPassword() const;
    void setMucPassword(const QString &password);
    QList<int> mucStatusCodes() const;
    void setMucStatusCodes(const QList<int> &codes);
    bool isMucSupported() const;
    void setMucSupported(bool supported);

    // Why the last parse found the presence malformed ("two show elements"), empty when it
    // was not: a child the client acts on (show, status, priority, the room's user data and
    // its item, the picture's update and its photo, the capabilities) given twice, which the
    // client refuses whole rather than letting one of the two decide.
    QString malformed() const;

    void parse(const QDomElement &element) override;
    void toXml(QXmlStreamWriter *writer) const override;

private:
    QSharedDataPointer<JxPresencePrivate> d;
};
