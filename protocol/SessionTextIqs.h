#pragma once

// The session text IQs: each carries a payload the caller built (the Base64 of a schema
// message) in an element of its own and hands back the text of the reply's "result"
// without looking into it. All are requests of type get:
//
//   <ELEMENT xmlns="<base>/protocol/xmpp/iq/PATH"><req>PAYLOAD</req></ELEMENT>
//
// The reply is read from the first child named ELEMENT, whatever its namespace.

#include "protocol/XmppIq.h"

namespace Xmpp {

class SessionTextIq : public XmppIq {
public:
    ~SessionTextIq() override;

    QString payload() const;

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

protected:
    SessionTextIq(const char *element, const char *path, const QString &payload);
    // Where the reply text goes; the base keeps it as result().
    virtual void storeReply(const QString &text);

private:
    const char *m_element;
    const char *m_path;
    QString m_payload;
};

// Pulls messages of a session; the pull kind stays on the object for the result handler.
class ChatMsgReqeustIq : public SessionTextIq {
public:
    enum ChatMsgReqeustType : qint32 { NotSet = 0, PullNewer = 1, PullOlder = 2 };

    explicit ChatMsgReqeustIq(const QString &payload);
    ~ChatMsgReqeustIq() override;

    void setChatMsgRequestType(ChatMsgReqeustType type);
    ChatMsgReqeustType chatMsgRequestType() const;

private:
    ChatMsgReqeustType m_requestKind = NotSet;
};

// The delivery and read state of the own messages of a session.
class ChatMsgStatusReqeustIq : public SessionTextIq {
public:
    explicit ChatMsgStatusReqeustIq(const QString &payload);
    ~ChatMsgStatusReqeustIq() override;

    // The chat asked about: the answer's ids name messages of that chat only.
    QString peerName() const { return m_peerName; }
    void setPeerName(const QString &name) { m_peerName = name; }

private:
    QString m_peerName;
};

// Clears the server's unread count of a session ("session", "session#cleanunread").
class CleanSessionUnreadIq : public SessionTextIq {
public:
    explicit CleanSessionUnreadIq(const QString &payload);
    ~CleanSessionUnreadIq() override;
};

// Deletes a session on the server ("session", "session#delete").
class DeleteSessionIq : public SessionTextIq {
public:
    explicit DeleteSessionIq(const QString &payload);
    ~DeleteSessionIq() override;
};

// Deletes messages of a session with a peer.
class DeleteSessionMsgsIq : public SessionTextIq {
public:
    DeleteSessionMsgsIq(const QString &payload, const QString &peerName);
    ~DeleteSessionMsgsIq() override;

    QString peerName() const;

private:
    QString m_peerName;
};

// The version-coded synchronisation of account data. Its reply text is read only through
// response(); result() stays empty.
class SyncConfigIQ : public SessionTextIq {
public:
    enum SyncConfigType : qint32 { SyncSingle = 0, SyncAll = 1 };

    SyncConfigIQ(const QString &payload, SyncConfigType kind);
    ~SyncConfigIQ() override;

    QString response() const;
    SyncConfigType syncConfigType() const;

protected:
    void storeReply(const QString &text) override;

private:
    SyncConfigType m_kind;
    QString m_response;
};

} // namespace Xmpp
