#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QObject>
#include <QSharedPointer>
#include <QVector>

#include "session/message/ChatMessage.h"
#include "session/sync/StanzaMessages.h"

class QThread;

namespace Xmpp {

// Parses and decrypts received chat stanzas on a thread of its own, in arrival order. A
// stanza crosses to it as a document of its own, copied from the received element: no DOM
// node is ever shared between threads (the copy is handed over whole, and the sending side
// keeps no handle to it). It comes back as a shared ChatMessage.
class MessageWorker : public QObject {
    Q_OBJECT

public:
    // Moves itself to `thread` and starts it.
    explicit MessageWorker(QThread *thread);

    // Copies the element into a document of its own and queues that to the worker thread.
    // A pulled stanza comes with the state the server gave it (ChatMessage::pulledStatus).
    void handleChatStanza(const QDomElement &element, int pulledStatus = -1);
    // Queues the document itself (a pulled message's), with what the service keeps beside it:
    // once parsed, a stanza that disagrees with its entry is restamped with the entry's number
    // and time, or refused (takeServiceEntry). The document is taken over: `document` is left
    // null, and the caller must hold no other handle into it (an element of it let go on the
    // caller's thread could meet the worker's thread freeing the tree). Nothing of the entry
    // is shared with the caller.
    void handleOwnDocument(QDomDocument &&document, int pulledStatus, const ServiceEntry &entry);
    // Lets the messages go on the worker thread, where they were made: freed there, their
    // many small blocks go back to that thread's own memory, not through another's.
    void release(QVector<QSharedPointer<Xmpp::ChatMessage>> messages);

    // The element as UTF-8 XML without indentation, each namespace declared where it
    // first applies, so that loading the bytes with namespace processing gives the same
    // names, namespaces, attributes and text.
    static QByteArray stanzaBytes(const QDomElement &element);

signals:
    void handleChatDocument(QDomDocument document, int pulledStatus);
    // On the worker thread, once the message is parsed and no longer changed here.
    void receiveChatMessage(QSharedPointer<Xmpp::ChatMessage> message);

public slots:
    void onHandleChatDocument(QDomDocument document, int pulledStatus);
};

} // namespace Xmpp

Q_DECLARE_METATYPE(QSharedPointer<Xmpp::ChatMessage>)
Q_DECLARE_METATYPE(QDomDocument)
