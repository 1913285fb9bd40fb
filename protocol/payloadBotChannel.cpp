/*
 * Turns channel, bot and workspace calls into Base64 protobuf text and turns received text back
 * into wire messages. The builders share three local helpers: one for requests that hold nothing
 * but an inner id, and one each for channel and bot queries, where a query type tells how the
 * filter is to be read. Each function works only on its arguments, so there is no shared state and
 * no order of calls. Sending the text and matching an answer to its request are left to the
 * caller, who must also pick the parser that fits the message.
 */
#include "protocol/payloadBotChannel.h"

namespace protobuf {

using detail::utf8;

namespace {

// Works for a generated message type that has an inner_id string field. The type cannot be deduced
// from the argument, so callers name it: subscribing and unsubscribing differ here only in that
// type.
template <typename Request>
QByteArray innerIdOnly(const QString &innerId) {
    Request request;
    request.set_inner_id(utf8(innerId));
    return base64ByteArrayFrom(&request);
}

// Carries names, public ids and inner ids alike in the one filter field; the type must therefore
// match what the caller put there.
QByteArray channelQuery(const QString &filter, wire::ChannelQueryRequestType type) {
    wire::ChannelQueryRequest request;
    request.set_filter(utf8(filter));
    request.set_query_type(type);
    return base64ByteArrayFrom(&request);
}

QByteArray botQuery(const QString &filter, wire::BotQueryRequestType type) {
    wire::BotQueryRequest request;
    request.set_filter(utf8(filter));
    request.set_query_type(type);
    return base64ByteArrayFrom(&request);
}

} // namespace

// ---- channels ----

QByteArray Channel::searchChannelRequest(const QString &filter, bool exact) {
    return channelQuery(filter, exact ? wire::ExactChannelNameOrId : wire::SubChannelNameOrId);
}

// The inner id travels as the filter, and ChannelInnerIdType is what keeps it from being matched
// as a name.
QByteArray Channel::searchChannelByCardRequest(const QString &innerId) {
    return channelQuery(innerId, wire::ChannelInnerIdType);
}

QByteArray Channel::subscribeChannel(const QString &innerId) {
    return innerIdOnly<wire::SubscribeChannelRequest>(innerId);
}

QByteArray Channel::unsubscribeChannel(const QString &innerId) {
    return innerIdOnly<wire::UnSubscribeChannelRequest>(innerId);
}

// The range is passed on as given, without a check: index 20 and count 10 become index = 20 and
// len = 10.
QByteArray Channel::queryChannelArticleHistoryRequest(const QString &innerId, quint64 index,
                                                      quint64 count) {
    wire::ChannelArticleHistoryQueryRequest request;
    request.set_channel_inner_id(utf8(innerId));
    request.set_index(index);
    request.set_len(count);
    return base64ByteArrayFrom(&request);
}

// Names no channel, unlike the history query: only the range is sent.
QByteArray Channel::queryChannelTopArticleRequest(quint64 index, quint64 count) {
    wire::TopArticleQueryRequest request;
    request.set_index(index);
    request.set_len(count);
    return base64ByteArrayFrom(&request);
}

wire::ChannelQueryResponse Channel::channelQueryResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::ChannelQueryResponse>(text);
}

// Subscribe and unsubscribe answers are parsed strictly for channels but tolerantly for bots, so
// the two families are not interchangeable when a damaged answer matters.
wire::SubscribeChannelResponse Channel::subscribeChannelResponseFrom(const QByteArray &text) {
    return strictFrom<wire::SubscribeChannelResponse>(text);
}

wire::UnSubscribeChannelResponse Channel::unsubscribeChannelResponseFrom(const QByteArray &text) {
    return strictFrom<wire::UnSubscribeChannelResponse>(text);
}

wire::ChannelUnSubscribePrecense Channel::channelUnSubscribePrecenseFrom(const QByteArray &text) {
    return strictFrom<wire::ChannelUnSubscribePrecense>(text);
}

wire::ChannelArticleHistoryQueryResponse
Channel::channelArticleHistoryQueryResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::ChannelArticleHistoryQueryResponse>(text);
}

wire::TopArticleQueryResponse Channel::channelTopArticleQueryResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::TopArticleQueryResponse>(text);
}

// ---- bots ----

QByteArray Bot::searchBotRequest(const QString &filter, bool exact) {
    // With exact false, the type is SubBotNameOrId; the filter text itself is the same in both
    // cases.
    return botQuery(filter, exact ? wire::ExactBotNameOrId : wire::SubBotNameOrId);
}

QByteArray Bot::searchBotByCardRequest(const QString &innerId) {
    return botQuery(innerId, wire::BotInnerIdType);
}

QByteArray Bot::subscribeBot(const QString &innerId) {
    return innerIdOnly<wire::SubscribeBotRequest>(innerId);
}

QByteArray Bot::unsubscribeBot(const QString &innerId) {
    return innerIdOnly<wire::UnSubscribeBotRequest>(innerId);
}

// An empty list, or one of null entries only, still gives a valid request with no records.
QByteArray Bot::allBotsInfoSyncRequest(const QList<QSharedPointer<LocalBotInfo>> &bots) {
    wire::AllBotsInfoSyncRequest request;
    for (const QSharedPointer<LocalBotInfo> &bot : bots) {
        // A null entry leaves no gap: of three bots with the second null, two records are written,
        // so a record's position need not equal its index in the list.
        if (!bot) continue;
        // The new record belongs to the request and is filled in place; it must not be deleted
        // here.
        wire::BotSyncInfo *info = request.add_mybot();
        info->set_inner_id(utf8(bot->innerID));
        info->set_versioncode(bot->versionCode);
    }
    return base64ByteArrayFrom(&request);
}

wire::AllBotsInfoSyncResponse Bot::allBotsInfoSyncResponse(const QByteArray &text) {
    return tolerantFrom<wire::AllBotsInfoSyncResponse>(text);
}

wire::BotQueryResponse Bot::botQueryResponse(const QByteArray &text) {
    return tolerantFrom<wire::BotQueryResponse>(text);
}

wire::SubscribeBotResponse Bot::subscribeBotResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::SubscribeBotResponse>(text);
}

wire::UnSubscribeBotResponse Bot::unSubscribeBotResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::UnSubscribeBotResponse>(text);
}

wire::BotInfoUpdatePresence Bot::botInfoUpdatePresence(const QByteArray &text) {
    return tolerantFrom<wire::BotInfoUpdatePresence>(text);
}

wire::BotSubscribePresence Bot::botSubscribePresence(const QByteArray &text) {
    return tolerantFrom<wire::BotSubscribePresence>(text);
}

wire::BotUnSubscribePresence Bot::botUnSubscribePresence(const QByteArray &text) {
    return tolerantFrom<wire::BotUnSubscribePresence>(text);
}

// ---- workspace ----

QByteArray Workspace::getWorkspaceRequest() {
    wire::ExternalApplicationsRequest request;
    // The platform is a constant, so repeated calls build the same request.
    request.set_app_plt(wire::OSX);
    return base64ByteArrayFrom(&request);
}

wire::ExternalApplicationsResponse Workspace::getWorkspaceResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::ExternalApplicationsResponse>(text);
}

} // namespace protobuf
