#pragma once

#include <QObject>

namespace Xmpp {

// A message of a chat as the client keeps it. The enumerations are declared to the object
// model so that their value names can be printed.
class Message {
    Q_GADGET

public:
    enum MessageStatus : int { Inprogress = 0, Success = 1, Error = 2, Hide = 3, Downloading = 4 };
    Q_ENUM(MessageStatus)

    enum ReadStatus : int {
        Read = 0,
        Unread = 1,
        Sent = 2,
        peerReceived = 3,
        peerRead = 4,
        peerDestroyed = 5,
        peerRemoteDestroyed = 6,
        peerRemoteDestroying = 7,
        peerGroupRemoteDestroyed = 8,
        peerGroupRemoteDestroying = 9,
        peerGroupRemoteDestroyingStart = 10,
        groupUnread = 11,
        groupSomeoneRead = 12,
        groupAllRead = 13,
        groupUnburnt = 14,
        groupSomeoneBurnt = 15,
        groupAllBurnt = 16
    };
    Q_ENUM(ReadStatus)

    enum ChatMessageType : int {
        Unknown = 0,
        Text = 1,
        Audio = 2,
        Image = 3,
        Video = 4,
        File = 5,
        Tips = 6,
        Card = 7,
        GroupVote = 8,
        GroupReview = 9,
        ChannelArticle = 10,
        Share = 11
    };
    Q_ENUM(ChatMessageType)

    enum MessageDir : int { Send = 0, Recv = 1 };
    Q_ENUM(MessageDir)

    enum ChatType : int { SingleChat = 0, GroupChat = 1, ChannelChat = 2, BotChat = 3 };
    Q_ENUM(ChatType)

    enum MessageBurnType : int { BurnNever = 0, BurnShould = 1 };
    Q_ENUM(MessageBurnType)
};

} // namespace Xmpp
