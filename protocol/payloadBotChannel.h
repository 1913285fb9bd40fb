#pragma once

// Payloads of channels, bots and the workspace applications.
//
// A builder writes exactly the fields its comment names; parsers are tolerant or strict
// as noted.

#include "protocol/protobufLayer.h"
#include "protocol/wire/botChannel.pb.h"

#include <QList>
#include <QSharedPointer>

namespace protobuf {

namespace Channel {
// {filter, query_type}: ExactChannelNameOrId when exact, else SubChannelNameOrId
QByteArray searchChannelRequest(const QString &filter, bool exact);
// {filter = inner id, query_type = ChannelInnerIdType}
QByteArray searchChannelByCardRequest(const QString &innerId);
QByteArray subscribeChannel(const QString &innerId);   // {inner_id}
QByteArray unsubscribeChannel(const QString &innerId); // {inner_id}
QByteArray queryChannelArticleHistoryRequest(const QString &innerId, quint64 index, quint64 count);
QByteArray queryChannelTopArticleRequest(quint64 index, quint64 count);
wire::ChannelQueryResponse channelQueryResponseFrom(const QByteArray &text);             // tolerant
wire::SubscribeChannelResponse subscribeChannelResponseFrom(const QByteArray &text);     // strict
wire::UnSubscribeChannelResponse unsubscribeChannelResponseFrom(const QByteArray &text); // strict
// The payload of the channel-subscribed push; strict.
wire::ChannelUnSubscribePrecense channelUnSubscribePrecenseFrom(const QByteArray &text);
wire::ChannelArticleHistoryQueryResponse
channelArticleHistoryQueryResponseFrom(const QByteArray &text); // tolerant
wire::TopArticleQueryResponse
channelTopArticleQueryResponseFrom(const QByteArray &text); // tolerant
} // namespace Channel

namespace Bot {
// One bot the client already knows, for the bot sync.
struct LocalBotInfo {
    quint64 versionCode = 0;
    QString innerID;
};

QByteArray searchBotRequest(const QString &filter, bool exact);
QByteArray searchBotByCardRequest(const QString &innerId);
QByteArray subscribeBot(const QString &innerId);
QByteArray unsubscribeBot(const QString &innerId);
// {myBot: one BotSyncInfo{versioncode, inner_id} per entry, in order}; null entries skipped
QByteArray allBotsInfoSyncRequest(const QList<QSharedPointer<LocalBotInfo>> &bots);
// All tolerant.
wire::AllBotsInfoSyncResponse allBotsInfoSyncResponse(const QByteArray &text);
wire::BotQueryResponse botQueryResponse(const QByteArray &text);
wire::SubscribeBotResponse subscribeBotResponseFrom(const QByteArray &text);
wire::UnSubscribeBotResponse unSubscribeBotResponseFrom(const QByteArray &text);
wire::BotInfoUpdatePresence botInfoUpdatePresence(const QByteArray &text);
wire::BotSubscribePresence botSubscribePresence(const QByteArray &text);
wire::BotUnSubscribePresence botUnSubscribePresence(const QByteArray &text);
} // namespace Bot

namespace Workspace {
QByteArray getWorkspaceRequest(); // {app_plt = OSX}
wire::ExternalApplicationsResponse getWorkspaceResponseFrom(const QByteArray &text); // tolerant
} // namespace Workspace

} // namespace protobuf
