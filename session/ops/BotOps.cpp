// The session manager's bot requests: search by keyword or by a shared card, subscribe
// and unsubscribe. Found bots enter the peer registry; a held bot takes a record only at
// its own version or a newer one.

#include "session/login/XmppManager.h"

#include "protocol/BotChannelIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/payloadBotChannel.h"
#include "session/ops/FoundPeers.h"
#include "session/ops/OperationSteps.h"
#include "session/peer/Bot.h"

namespace Xmpp {
namespace {

// Each bot request goes out with this wait and this number of tries, after a connection check that
// ends an offline call with an empty string. The answer comes to a slot together with the request
// object, and the slot reads the key or the bot name from that object, not from the reply. Failure
// and success leave by the same signal, so a listener has to look at the code before it uses the
// rest.
constexpr quint16 kWait = 30;
constexpr quint16 kTries = 3;

const QString kSearch = QStringLiteral("search bot");
const QString kSubscribe = QStringLiteral("subscribe bot");
const QString kUnsubscribe = QStringLiteral("unsubscribe bot");

} // namespace

// The key goes out in the payload and also stays in the request, because onSearchBot hands it back
// beside the results.
QString XmppManager::searchBotByKey(const QString &key, bool exact) {
    // The offline lines of the two searches spell "Bot", as the log readers know them.
    if (!connectedElseLog(this, disconnectLine(QStringLiteral("search Bot")))) return QString();
    return sendPayloadIq(m_iqManager, new SearchBotByKey(key),
                         protobuf::Bot::searchBotRequest(key, exact),
                         resultCallback(&XmppManager::onSearchBot), kWait, kTries);
}

// Only the payload differs from the keyword search. The bot id takes the key's place in the same
// request class, so the shared slot reports it as the key in searchBotResult.
QString XmppManager::searchBotFromCard(const QString &botId) {
    if (!connectedElseLog(this, disconnectLine(QStringLiteral("search Bot from card"))))
        return QString();
    return sendPayloadIq(m_iqManager, new SearchBotByKey(botId),
                         protobuf::Bot::searchBotByCardRequest(botId),
                         resultCallback(&XmppManager::onSearchBot), kWait, kTries);
}

void XmppManager::onSearchBot(XmppResult result, JxStanza *stanza) {
    const ReplyTexts texts = failureTexts(kSearch);
    // Without a request of this class there is no id or key to report, so the slot ends with no
    // signal.
    auto *iq = requestOf<SearchBotByKey>(stanza, texts.nullIq);
    if (!iq) return;
    wire::BotQueryResponse response;
    const IqReply reply = readIqReply(result, iq, texts, &response);
    QStringList found;
    // The list stays empty unless the reply is ok. Found bots are registered before the signal
    // goes out, so a directly connected listener already finds them in the registry.
    if (reply.ok())
        found = registerFoundPeers<Bot>(response.bots(), &Peers::bot, &Peers::addBot,
                                        &PeerEvents::peersBotsUpdated,
                                        [](const Bot &held, const wire::BotInfo &info) {
                                            // With a bot held at version 7, a record at 7 or 8
                                            // passes and one at 6 does not. Equality has to pass,
                                            // or a record could not be refreshed within one
                                            // version.
                                            return info.versioncode() >= held.versioncode();
                                        });
    emit searchBotResult(iq->id(), iq->key(), found, int(reply.code), reply.text);
}

QString XmppManager::subscribeBot(const QString &botName) {
    if (!connectedElseLog(this, disconnectLine(kSubscribe))) return QString();
    return sendPayloadIq(m_iqManager, new SubscribeBot(botName),
                         protobuf::Bot::subscribeBot(botName),
                         resultCallback(&XmppManager::onSubscribeBot), kWait, kTries);
}

// The response is parsed but none of its fields are read here: the outcome is in the reply and the
// name in the request.
void XmppManager::onSubscribeBot(XmppResult result, JxStanza *stanza) {
    const ReplyTexts texts = failureTexts(kSubscribe);
    auto *iq = requestOf<SubscribeBot>(stanza, texts.nullIq);
    if (!iq) return;
    wire::SubscribeBotResponse response;
    const IqReply reply = readIqReply(result, iq, texts, &response);
    // The registry changes only on an ok reply and before the signal, so a directly connected
    // listener sees the new subscription.
    if (reply.ok()) peerData()->addSubscribedBot(iq->botName(), true);
    emit subscribeBotResult(iq->botName(), int(reply.code), reply.text);
}

QString XmppManager::unsubscribeBot(const QString &botName) {
    if (!connectedElseLog(this, disconnectLine(kUnsubscribe))) return QString();
    return sendPayloadIq(m_iqManager, new UnsubscribeBot(botName),
                         protobuf::Bot::unsubscribeBot(botName),
                         resultCallback(&XmppManager::onUnsubscribeBot), kWait, kTries);
}

void XmppManager::onUnsubscribeBot(XmppResult result, JxStanza *stanza) {
    const ReplyTexts texts = failureTexts(kUnsubscribe);
    auto *iq = requestOf<UnsubscribeBot>(stanza, texts.nullIq);
    if (!iq) return;
    wire::UnSubscribeBotResponse response;
    const IqReply reply = readIqReply(result, iq, texts, &response);
    // The bot leaves the subscribed ones only once the server has agreed; after a failure or a
    // timeout the registry stays as it was and just the signal tells of it.
    if (reply.ok()) peerData()->removeSubscribedBot(iq->botName(), true);
    emit unsubscribeBotResult(iq->botName(), int(reply.code), reply.text);
}

} // namespace Xmpp
