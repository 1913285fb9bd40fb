#include "session/message/MessageWorker.h"

#include "session/message/ChatMessage.h"

#include <QDomDocument>
#include <QTextStream>
#include <QThread>

namespace Xmpp {

MessageWorker::MessageWorker(QThread *thread) {
    moveToThread(thread);
    qRegisterMetaType<QSharedPointer<Xmpp::ChatMessage>>();
    connect(this, &MessageWorker::handleChatElementString, this,
            &MessageWorker::onHandleChatElementString);
    thread->start();
}

void MessageWorker::handleChatStanza(const QDomElement &element) {
    // A document of its own keeps the element's namespace declarations in the bytes.
    QDomDocument document;
    document.appendChild(document.importNode(element, true));
    emit handleChatElementString(document.toByteArray(-1));
}

void MessageWorker::onHandleChatElementString(QByteArray bytes) {
    auto message = QSharedPointer<ChatMessage>::create();
    QDomDocument document;
    // Bytes that are no XML leave an empty element: the message then has no chat type and
    // the receive road drops it.
    (void)document.setContent(bytes, true);
    message->parse(document.documentElement());
    emit receiveChatMessage(message);
}

} // namespace Xmpp
