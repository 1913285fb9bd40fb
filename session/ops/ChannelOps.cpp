// The session manager's channel requests: search by keyword or by a shared card,
// subscribe, unsubscribe, and page through a channel's articles or the top articles.
// Found channels enter the peer registry; articles go to the views as compact JSON.

#include "session/login/XmppManager.h"

#include "protocol/BotChannelIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/payloadBotChannel.h"
#include "session/ops/FoundPeers.h"
#include "session/ops/OperationSteps.h"
#include "session/peer/Channel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Xmpp {
namespace {

// Searches, subscribing and unsubscribing use this wait; the two article queries take
// kArticleWait, three times as long (30 against 10), with the same number of tries. As with any
// request here, the slot gets the request object back and takes the id or channel name for its
// signal from there.
constexpr quint16 kWait = 10;
constexpr quint16 kArticleWait = 30;
constexpr quint16 kTries = 3;

// Each of these texts serves twice: in the line for a call made offline and in the failure texts
// of the matching slot. Both searches share this one, so their lines read alike.
const QString kSearch = QStringLiteral("search channel");
const QString kSubscribe = QStringLiteral("subscribe channel");
const QString kUnsubscribe = QStringLiteral("unsubscribe channel");
const QString kHistory = QStringLiteral("query channel article history");
const QString kTop = QStringLiteral("query channel top article");

// The bytes are read as UTF-8 over the string's full length; an empty string gives an empty
// QString.
QString utf8(const std::string &text) { return QString::fromStdString(text); }

// One article as the article views read it. Members the record lacks: "update_time" 0,
// "channel_name" empty, "allow_forwarding" left out.
QJsonObject articleJson(const wire::Article &article) {
    // QJsonObject keeps its members sorted by key, so the order of the inserts does not show in
    // the JSON text.
    QJsonObject json;
    json.insert(QStringLiteral("article_id"), utf8(article.article_id()));
    json.insert(QStringLiteral("channel_inner_id"), utf8(article.channel_inner_id()));
    json.insert(QStringLiteral("title"), utf8(article.title()));
    json.insert(QStringLiteral("digest"), utf8(article.digest()));
    json.insert(QStringLiteral("title_img_key"), utf8(article.title_img_key()));
    // The cast settles on one QJsonValue constructor; an unsigned 64-bit number would fit several
    // of them equally well and not compile.
    json.insert(QStringLiteral("update_time"), qint64(article.update_time()));
    json.insert(QStringLiteral("channel_name"), utf8(article.channel_name()));
    // An explicit false is still written. A reader can thus tell "not allowed" from a record that
    // says nothing, which a plain default would merge.
    if (article.has_allow_forwarding())
        json.insert(QStringLiteral("allow_forwarding"), article.allow_forwarding());
    return json;
}

// toJson returns UTF-8 bytes, so they must be decoded as such or titles outside ASCII would be
// garbled. An empty array gives "[]", not an empty string.
QString compact(const QJsonArray &array) {
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace

QString XmppManager::searchChannelByKey(const QString &key, bool exact) {
    if (!connectedElseLog(this, disconnectLine(kSearch))) return QString();
    return sendPayloadIq(m_iqManager, new SearchChannelByKey(key),
                         protobuf::Channel::searchChannelRequest(key, exact),
                         resultCallback(&XmppManager::onSearchChannel), kWait, kTries);
}

// The channel id stands in for the key in the same request class, so onSearchChannel serves both
// searches and reports the id as the key.
QString XmppManager::searchChannelFromCard(const QString &channelId) {
    if (!connectedElseLog(this, disconnectLine(kSearch))) return QString();
    return sendPayloadIq(m_iqManager, new SearchChannelByKey(channelId),
                         protobuf::Channel::searchChannelByCardRequest(channelId),
                         resultCallback(&XmppManager::onSearchChannel), kWait, kTries);
}

void XmppManager::onSearchChannel(XmppResult result, JxStanza *stanza) {
    const ReplyTexts texts = failureTexts(kSearch);
    // A null here means that there is no id or key to report, so the slot ends with no signal.
    auto *iq = requestOf<SearchChannelByKey>(stanza, texts.nullIq);
    if (!iq) return;
    wire::ChannelQueryResponse response;
    const IqReply reply = readIqReply(result, iq, texts, &response);
    QStringList found;
    // Registration runs only on an ok reply and before the signal. Unlike the bot search, the last
    // argument accepts each record without comparing versions, so a channel already held takes
    // whatever the search brought.
    if (reply.ok())
        found = registerFoundPeers<Channel>(
            response.channels(), &Peers::channel, &Peers::addChannel,
            &PeerEvents::peersChannelsUpdated,
            [](const Channel &, const wire::ChannelInfo &) { return true; });
    emit searchChannelResult(iq->id(), iq->key(), found, int(reply.code), reply.text);
}

QString XmppManager::subscribeChannel(const QString &channelName) {
    if (!connectedElseLog(this, disconnectLine(kSubscribe))) return QString();
    return sendPayloadIq(m_iqManager, new SubscribeChannel(channelName),
                         protobuf::Channel::subscribeChannel(channelName),
                         resultCallback(&XmppManager::onSubscribeChannel), kWait, kTries);
}

void XmppManager::onSubscribeChannel(XmppResult result, JxStanza *stanza) {
    const ReplyTexts texts = failureTexts(kSubscribe);
    auto *iq = requestOf<SubscribeChannel>(stanza, texts.nullIq);
    if (!iq) return;
    wire::SubscribeChannelResponse response;
    const IqReply reply = readIqReply(result, iq, texts, &response);
    // The name comes from the request, as the response's own fields are not read. The registry is
    // changed first, so a directly connected listener of the signal below already sees the
    // subscription.
    if (reply.ok()) peerData()->addSubscribedChannel(iq->channelName(), true);
    emit subscribeChannelResult(iq->channelName(), int(reply.code), reply.text);
}

QString XmppManager::unsubscribeChannel(const QString &channelName) {
    if (!connectedElseLog(this, disconnectLine(kUnsubscribe))) return QString();
    return sendPayloadIq(m_iqManager, new UnsubscribeChannel(channelName),
                         protobuf::Channel::unsubscribeChannel(channelName),
                         resultCallback(&XmppManager::onUnsubscribeChannel), kWait, kTries);
}

void XmppManager::onUnsubscribeChannel(XmppResult result, JxStanza *stanza) {
    const ReplyTexts texts = failureTexts(kUnsubscribe);
    auto *iq = requestOf<UnsubscribeChannel>(stanza, texts.nullIq);
    if (!iq) return;
    wire::UnSubscribeChannelResponse response;
    const IqReply reply = readIqReply(result, iq, texts, &response);
    // Only an ok reply removes the channel; after a failure or a timeout it stays subscribed in
    // the registry and the signal carries the code and text.
    if (reply.ok()) peerData()->removeSubscribedChannel(iq->channelName(), true);
    emit unsubscribeChannelResult(iq->channelName(), int(reply.code), reply.text);
}

// The index and length go into the payload only, not into the request object. The result signal
// therefore cannot repeat them, and a caller with several pages under way has to tell them apart
// by the request id.
QString XmppManager::queryChannelArticleHistory(const QString &channelName, quint64 index,
                                                quint64 len) {
    if (!connectedElseLog(this, disconnectLine(kHistory))) return QString();
    return sendPayloadIq(
        m_iqManager, new ChannelHistoryQuery(channelName),
        protobuf::Channel::queryChannelArticleHistoryRequest(channelName, index, len),
        resultCallback(&XmppManager::onQueryChannelArticleHistoryResult), kArticleWait, kTries);
}

void XmppManager::onQueryChannelArticleHistoryResult(XmppResult result, JxStanza *stanza) {
    const ReplyTexts texts = failureTexts(kHistory, false);
    auto *iq = requestOf<ChannelHistoryQuery>(stanza, texts.nullIq);
    if (!iq) return;
    wire::ChannelArticleHistoryQueryResponse response;
    const IqReply reply = readIqReply(result, iq, texts, &response);
    QStringList articles;
    // On a failed reply the total stays 0 and the list empty, the same as for a channel without
    // articles; the code tells the two apart.
    quint64 total = 0;
    if (reply.ok()) {
        // The total is the server's own count, not the number of articles in this page. Each
        // article becomes a JSON array of its own with one element: articles A and B give two
        // strings, "[{A}]" and "[{B}]".
        total = response.totalcount();
        for (const wire::Article &article : response.articles())
            articles.append(compact(QJsonArray{articleJson(article)}));
    }
    emit queryChannelArticleHistoryResult(iq->id(), iq->channelName(), articles, total,
                                          int(reply.code), reply.text);
}

// This query concerns no single channel, so its request carries no name and the result is matched
// by the id alone.
QString XmppManager::queryChannelTopArticle(quint64 index, quint64 len) {
    if (!connectedElseLog(this, disconnectLine(kTop))) return QString();
    return sendPayloadIq(m_iqManager, new ChannelTopArticleQuery,
                         protobuf::Channel::queryChannelTopArticleRequest(index, len),
                         resultCallback(&XmppManager::onQueryChannelTopArticleResult), kArticleWait,
                         kTries);
}

void XmppManager::onQueryChannelTopArticleResult(XmppResult result, JxStanza *stanza) {
    const ReplyTexts texts = failureTexts(kTop, false);
    auto *iq = requestOf<ChannelTopArticleQuery>(stanza, texts.nullIq);
    if (!iq) return;
    wire::TopArticleQueryResponse response;
    const IqReply reply = readIqReply(result, iq, texts, &response);
    // This stays an empty string on failure, while an ok reply without articles gives "[]".
    QString articlesJson;
    quint64 total = 0;
    if (reply.ok()) {
        total = response.totalcount();
        // Here the whole page becomes one array in one string, unlike the history: articles A and
        // B give "[{A},{B}]". A view that reads both signals has to expect both shapes.
        QJsonArray all;
        for (const wire::Article &article : response.articles()) all.append(articleJson(article));
        articlesJson = compact(all);
    }
    emit queryChannelTopArticleResult(iq->id(), articlesJson, total, int(reply.code), reply.text);
}

} // namespace Xmpp
