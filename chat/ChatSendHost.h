#pragma once

// What the chat screen asks of the main content to send messages: every outgoing message goes
// through the content's sendMessage and every delivery result through its chatMessageSent;
// composed text through its sendTextMessage, which checks the right to send, splits long texts
// and finishes pending forwards. Besides, the share lookup and what a member chosen in the
// group member panel opens. The main content registers the host; without one nothing is
// sent and the chat screen logs that it could not.
//
// User-interface thread only.

#include <QString>
#include <QStringList>

class History;

namespace Xmpp {
class Group;
class Message;
class Peer;
} // namespace Xmpp

class ChatSendHost {
public:
    // Hands a stored message to the session: at once when the peer's key bundle is known,
    // else parked on the chat screen until it is.
    virtual void sendMessage(History *history, Xmpp::Message *message, bool attention) = 0;
    // The delivery result of the message `uid` (an Xmpp::XmppResult: 0 sent, 1 failed, 2
    // timed out).
    virtual void chatMessageSent(int result, const QString &uid) = 0;
    // Composed text into the history's chat, quoting `replyTo` and mentioning `atNames`;
    // true when a message was built and sent.
    virtual bool sendTextMessage(History *history, const QString &text, const QString &replyTo,
                                 const QStringList &atNames, bool attention) = 0;
    // Shows the chat list (in the narrow layout by leaving the chat).
    virtual void showDialogs() = 0;

    // Shares and the group member panel.
    // Looks the sharing application of the share message `uid` up on the application server;
    // the answer reaches the chat screen's onParseShareSuccess or onParseShareFailed.
    virtual void searchShareParth(const QString &appId, const QString &uid) = 0;
    // The share content that the lookup completed for the message uid (taken: asked once);
    // empty when it completed none.
    virtual QString takeCompletedShare(const QString &uid) = 0;
    // Opens the peer's profile page (the own account's is the settings page).
    virtual void showPeerProfile(Xmpp::Peer *peer) = 0;
    // Offers the user to send the peer a contact request.
    virtual void offerContactRequest(Xmpp::Peer *peer) = 0;

protected:
    ~ChatSendHost() = default;
};

namespace Chat {

// The registered host, or null. Not owned; the setter returns the one it replaces.
ChatSendHost *chatSendHost();
ChatSendHost *setChatSendHost(ChatSendHost *host);
// The message's sending failed: the host is told so (as a timeout, which the content shows as
// a failed send); without a host only the log says so.
void reportSendFailed(const QString &uid);

} // namespace Chat
