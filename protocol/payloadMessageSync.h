#pragma once

// Payloads of the chat-session traffic: pulling messages and states, clearing unread
// counts, deleting sessions and messages, the changed-session sync, group attention and
// pinned messages, their pushes, and the two structured message bodies (channel article
// lists and web-page share cards) between their JSON form and the wire.

#include "protocol/protobufLayer.h"
#include "protocol/wire/messageSync.pb.h"

#include <QList>

namespace protobuf {
namespace messageSync {

// One locally known session for the changed-session sync.
struct ChangedMessageSyncInfoData {
    QString sessionId;
    quint64 firstSeqNo = 0;
    quint64 lastSeqNo = 0;
    quint32 unreadCount = 0;
};

// Builders (payload text). Every field named is written, empty text and zero included.
QByteArray sessionMessageSync(const QString &sessionId, quint64 seqNo, qint64 len);
QByteArray messageStatusRequest(const QString &sessionId, quint64 firstSeqNo, quint64 lastSeqNo);
QByteArray sessionCleanUnread(const QString &sessionId);
// The delete-session request. Its bytes equal those of sessionCleanUnread for the same
// session (both messages hold only field 1), but it is built from its own message.
QByteArray sessionDelete(const QString &sessionId);
QByteArray sessionMsgsDelete(const QString &sessionId, const QList<quint64> &seqNos);
QByteArray changedMessageSyncRequest(const QList<ChangedMessageSyncInfoData> &sessions,
                                     bool channels, bool bots);
QByteArray groupAttentionMessageGet(const QString &sessionId, quint64 seqNo, qint64 len);
QByteArray attentionMessageManagement(const QString &sessionId, const QList<quint64> &seqNos,
                                      bool cancel);
QByteArray groupUnconfirmedTopMessageGet(const QString &sessionId, quint64 seqNo, qint64 len);
QByteArray groupTopMessageConfirm(const QString &sessionId, const QList<quint64> &seqNos);

// JSON array of article objects -> Articles payload; invalid JSON or a non-array gives an
// empty list, hence an empty text.
QByteArray channelArticles(const QString &json);
// JSON share-card object -> OVWebShare payload; all seven fields always written (values
// trimmed); invalid JSON gives seven empty strings.
QByteArray shareBeans(const QString &json);

// Parsers (tolerant unless noted).
wire::ChatSessionMessageGetResponse chatSessionMessageResponseFrom(const QByteArray &text);
wire::ChatSessionMessageStatusGetResponse messageStatusResponseFrom(const QByteArray &text);
wire::ChatSessionCleanUnreadResponse chatSessionCleanUnreadResponseFrom(const QByteArray &text);
wire::ChatSessionDeleteResponse chatsessionDeleteResponseFrom(const QByteArray &text);
wire::ChatMessageDeleteResponse chatMessageDeleteResponseFrom(const QByteArray &text);
// strict
wire::ChangedMessageSyncResponse changedMessageSyncResponseFrom(const QByteArray &text);
wire::GroupAttentionMessageGetResponse groupAttentionMessageGetResponseFrom(const QByteArray &text);
wire::GroupUnconfirmedTopMessageGetResponse
groupUnconfirmedTopMessageGetResponseFrom(const QByteArray &text);
wire::ChatSessionCleanUnreadPresence chatSessionCleanUnreadPresenceFrom(const QByteArray &text);
wire::ChatSessionDeletePresence chatsessionDeletePresenceFrom(const QByteArray &text);
wire::ChatMessageDeletePresence chatMessageDeletePresenceFrom(const QByteArray &text);
wire::CleanAllMessageForUserPresenece cleanAllMessageForUserPreseneceFrom(QByteArray text);
wire::AttentionMessageManagementPresence
attentionMessageManagementPresenceFrom(const QByteArray &text);
wire::GroupTopMessageConfirmPresence groupTopMessageConfirmPresenceFrom(const QByteArray &text);
wire::Articles channelArticlesFrom(QByteArray text);
wire::OVWebShare shareBeanParseFrom(QByteArray text);

} // namespace messageSync
} // namespace protobuf
