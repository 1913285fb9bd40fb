#pragma once

// An account database filled with many chats, as the storage layer writes them after a long
// use: `count` contacts u2000, u2001, … each with a nickname and one received text message
// stored through the message registry. Afterwards the registries are emptied and the peers
// reloaded from the database, so whoever reads the chats next reads them from storage, as
// after a restart. The account's databases must be open. Header-only; links `session`.

#include "session/message/Message.h"
#include "session/peer/User.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"

#include <QStringList>

namespace TestSupport {

inline QString storedChatName(int i) { return QStringLiteral("u%1").arg(2000 + i); }

// Returns the chats' peer names; a later chat has the newer messages. Every fourth nickname
// holds "an".
inline QStringList writeStoredChats(int count, int perChat = 1, qint64 firstSecond = 1700000000) {
    static const char *const words[] = {"about", "hello", "cabin", "note", "plan"};
    static const char *const first[] = {"Anna", "Bert", "Carl", "Dana"};
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString name = storedChatName(i);
        Xmpp::User user(name);
        user.setNickname(QStringLiteral("%1 %2").arg(QLatin1String(first[i % 4])).arg(i));
        names << name;
    }
    Xmpp::peerData()->setContacts(names, false);
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < perChat; ++k) {
            auto *m = new Xmpp::Message(QStringLiteral("%1-m%2").arg(names[i]).arg(k));
            m->setType(Xmpp::Message::Text);
            m->setContent(QStringLiteral("Message %1 %2 of chat %3")
                              .arg(QLatin1String(words[(i + k) % 5]))
                              .arg(k)
                              .arg(i));
            m->setWith(names[i]);
            m->setSrc(names[i]);
            m->setTimestamp(QString::number((firstSecond + qint64(i) * perChat + k) * 1000));
            m->setChatType(Xmpp::Message::SingleChat);
            m->setDir(Xmpp::Message::Recv);
            m->setReadState(Xmpp::Message::Unread);
            m->setState(Xmpp::Message::Success);
            m->setSeqNo(k + 1);
            Xmpp::messageData()->cacheMessage(names[i], m);
        }
    }
    Xmpp::messageData()->clear();
    Xmpp::peerData()->clear();
    Xmpp::peerData()->load();
    return names;
}

} // namespace TestSupport
