#pragma once

#include <QString>

namespace Xmpp {

// One chat-list entry: the chat, its first unread and last shown message, the unread
// count and the last message's time.
struct Dialog {
    QString peer;
    QString firstUnread;
    QString lastMessage;
    quint32 unreadCount = 0;
    quint64 time = 0;
};

} // namespace Xmpp
