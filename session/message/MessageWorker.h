#pragma once

#include <QByteArray>
#include <QObject>
#include <QSharedPointer>

#include "session/message/ChatMessage.h"

class QDomElement;
class QThread;

namespace Xmpp {

// Parses and decrypts received chat stanzas on a thread of its own, in arrival order. A
// stanza crosses to it as serialised bytes, never as a DOM node (DOM documents are not
// shared between threads), and comes back as a shared ChatMessage.
class MessageWorker : public QObject {
    Q_OBJECT

public:
    // Moves itself to `thread` and starts it.
    explicit MessageWorker(QThread *thread);

    // Serialises the element and queues it to the worker thread.
    void handleChatStanza(const QDomElement &element);

    // The element as UTF-8 XML without indentation, each namespace declared where it
    // first applies, so that loading the bytes with namespace processing gives the same
    // names, namespaces, attributes and text.
    static QByteArray stanzaBytes(const QDomElement &element);

signals:
    void handleChatElementString(QByteArray bytes);
    void receiveChatMessage(QSharedPointer<Xmpp::ChatMessage> message);

public slots:
    void onHandleChatElementString(QByteArray bytes);
};

} // namespace Xmpp

Q_DECLARE_METATYPE(QSharedPointer<Xmpp::ChatMessage>)
