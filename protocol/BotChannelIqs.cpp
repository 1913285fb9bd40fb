#include "protocol/BotChannelIqs.h"

#include "protocol/ProtoBufIqSupport.h"

namespace Xmpp {

TX_IQ_DEFINE(SearchChannelByKey, "querychannel", "querychannel")
TX_IQ_DEFINE(SubscribeChannel, "subscribechannel", "subscribechannel")
TX_IQ_DEFINE(UnsubscribeChannel, "unsubscribechannel", "unsubscribechannel")
TX_IQ_DEFINE(ChannelHistoryQuery, "channelarticlehistory", "channelarticlehistory")
TX_IQ_DEFINE(ChannelTopArticleQuery, "toparticle", "toparticle")
TX_IQ_DEFINE(SearchBotByKey, "querybot", "querybot")
TX_IQ_DEFINE(SubscribeBot, "subscribebot", "subscribebot")
TX_IQ_DEFINE(UnsubscribeBot, "unsubscribebot", "unsubscribebot")
TX_IQ_DEFINE(SyncAllBotsInfo, "allbotsinfosync", "allbotsinfosync")
TX_IQ_DEFINE(RequestWorkspaceIQ, "externalapplications", "externalapplications")

SearchChannelByKey::SearchChannelByKey(QString key) : m_key(key) { setRequestType(JxIq::Get); }
SearchChannelByKey::~SearchChannelByKey() = default;

SubscribeChannel::SubscribeChannel(QString channel) : m_channel(channel) {
    setRequestType(JxIq::Set);
}
SubscribeChannel::~SubscribeChannel() = default;

UnsubscribeChannel::UnsubscribeChannel(QString channel) : m_channel(channel) {
    setRequestType(JxIq::Set);
}
UnsubscribeChannel::~UnsubscribeChannel() = default;

ChannelHistoryQuery::ChannelHistoryQuery(QString channel) : m_channel(channel) {
    setRequestType(JxIq::Get);
}
ChannelHistoryQuery::~ChannelHistoryQuery() = default;

ChannelTopArticleQuery::ChannelTopArticleQuery() { setRequestType(JxIq::Get); }
ChannelTopArticleQuery::~ChannelTopArticleQuery() = default;

SearchBotByKey::SearchBotByKey(QString key) : m_key(key) { setRequestType(JxIq::Get); }
SearchBotByKey::~SearchBotByKey() = default;

SubscribeBot::SubscribeBot(QString bot) : m_bot(bot) { setRequestType(JxIq::Set); }
SubscribeBot::~SubscribeBot() = default;

UnsubscribeBot::UnsubscribeBot(QString bot) : m_bot(bot) { setRequestType(JxIq::Set); }
UnsubscribeBot::~UnsubscribeBot() = default;

SyncAllBotsInfo::SyncAllBotsInfo() { setRequestType(JxIq::Get); }
SyncAllBotsInfo::~SyncAllBotsInfo() = default;

RequestWorkspaceIQ::RequestWorkspaceIQ() {
    setRequestType(JxIq::Get);
    detail::ownNames(this);
}
RequestWorkspaceIQ::~RequestWorkspaceIQ() = default;

} // namespace Xmpp
