#pragma once

// Finding users and groups by a search text: gets to the service domain carrying
// UserBasicGetRequest / MucroomBasicGetRequest {filter} in Base64, in "userbasic" and
// "mucroombasic". Found users become, or update, users of the peer registry; found groups
// are new objects outside the registry, owned by the shared pointers handed out.

#include "protocol/XmppIq.h"

#include <QSharedPointer>
#include <QVector>

namespace Xmpp {

class Peer;

using PeerRefs = QVector<QSharedPointer<Peer>>;

// A peer the registry owns, as a shared pointer that never deletes it.
QSharedPointer<Peer> registryPeerRef(Peer *peer);

class UsersSearchIq : public XmppIq {
public:
    explicit UsersSearchIq(const QString &filter);
    ~UsersSearchIq() override;

    // The registry's users found, in the reply's order (success with return_code 0 only).
    QVector<Peer *> users() const;
    QString filter() const;
    // An id the caller keeps here and reads back with the result; never sent.
    QString nextId() const;
    void setNextId(const QString &id);

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

private:
    QString m_nextId;
    QString m_filter;
    QVector<Peer *> m_users;
};

class GroupsSearchIq : public XmppIq {
public:
    explicit GroupsSearchIq(const QString &filter);
    ~GroupsSearchIq() override;

    // The handed-in peers, then the groups found in the reply's order. Groups the own user
    // belongs to are left out; their owners become known users of the registry.
    PeerRefs groups() const;
    // Whether a successful reply listed any group, also one left out.
    bool groupFound() const;
    // Whether the server's search succeeded (a response with return_code 0).
    bool searchSucceeded() const;
    QString filter() const;
    // Put before the groups found; before the reply only.
    void addPeers(const PeerRefs &peers);

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

private:
    QString m_filter;
    PeerRefs m_groups;
    bool m_groupFound = false;
    bool m_succeeded = false;
};

} // namespace Xmpp
