#include "protocol/payloadMessageSync.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>

namespace protobuf {
namespace messageSync {

using detail::utf8;

namespace {

template <typename Request>
QByteArray sessionPage(const QString &sessionId, quint64 seqNo, qint64 len) {
    Request request;
    request.set_sessionid(utf8(sessionId));
    request.set_messageseqno(seqNo);
    request.set_len(len);
    return base64ByteArrayFrom(&request);
}

template <typename Request>
QByteArray sessionOnly(const QString &sessionId) {
    Request request;
    request.set_sessionid(utf8(sessionId));
    return base64ByteArrayFrom(&request);
}

template <typename Request>
void fillSeqNos(Request &request, const QString &sessionId, const QList<quint64> &seqNos) {
    request.set_sessionid(utf8(sessionId));
    for (quint64 seqNo : seqNos) request.add_seqnos(seqNo);
}

} // namespace

QByteArray sessionMessageSync(const QString &sessionId, quint64 seqNo, qint64 len) {
    return sessionPage<wire::ChatSessionMessageGetRequest>(sessionId, seqNo, len);
}

QByteArray messageStatusRequest(const QString &sessionId, quint64 firstSeqNo, quint64 lastSeqNo) {
    wire::ChatSessionMessageStatusGetRequest request;
    request.set_sessionid(utf8(sessionId));
    request.set_firstmessageseqno(firstSeqNo);
    request.set_lastmessageseqno(lastSeqNo);
    return base64ByteArrayFrom(&request);
}

QByteArray sessionCleanUnread(const QString &sessionId) {
    return sessionOnly<wire::ChatSessionCleanUnreadRequest>(sessionId);
}

QByteArray sessionDelete(const QString &sessionId) {
    return sessionOnly<wire::ChatSessionDeleteRequest>(sessionId);
}

QByteArray sessionMsgsDelete(const QString &sessionId, const QList<quint64> &seqNos) {
    wire::ChatMessageDeleteRequest request;
    fillSeqNos(request, sessionId, seqNos);
    return base64ByteArrayFrom(&request);
}

QByteArray changedMessageSyncRequest(const QList<ChangedMessageSyncInfoData> &sessions,
                                     bool channels, bool bots) {
    wire::ChangedMessageSyncRequest request;
    for (const ChangedMessageSyncInfoData &session : sessions) {
        wire::ChangedChatSessionInfo *info = request.add_changedsessionlist();
        info->set_sessionid(utf8(session.sessionId));
        info->set_firstmessageseqno(session.firstSeqNo);
        info->set_lastmessageseqno(session.lastSeqNo);
        info->set_unreadcount(session.unreadCount);
    }
    request.set_enablechannel(channels);
    request.set_enablebot(bots);
    return base64ByteArrayFrom(&request);
}

QByteArray groupAttentionMessageGet(const QString &sessionId, quint64 seqNo, qint64 len) {
    return sessionPage<wire::GroupAttentionMessageGetRequest>(sessionId, seqNo, len);
}

QByteArray attentionMessageManagement(const QString &sessionId, const QList<quint64> &seqNos,
                                      bool cancel) {
    wire::AttentionMessageManagementRequest request;
    fillSeqNos(request, sessionId, seqNos);
    request.set_cancel(cancel);
    return base64ByteArrayFrom(&request);
}

QByteArray groupUnconfirmedTopMessageGet(const QString &sessionId, quint64 seqNo, qint64 len) {
    return sessionPage<wire::GroupUnconfirmedTopMessageGetRequest>(sessionId, seqNo, len);
}

QByteArray groupTopMessageConfirm(const QString &sessionId, const QList<quint64> &seqNos) {
    wire::GroupTopMessageConfirmRequest request;
    fillSeqNos(request, sessionId, seqNos);
    return base64ByteArrayFrom(&request);
}

QByteArray channelArticles(const QString &json) {
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    const QJsonArray list = document.isArray() ? document.array() : QJsonArray();
    wire::Articles articles;
    for (const QJsonValue &element : list) {
        const QJsonObject object = element.toObject(); // a non-object reads as {}
        wire::Article *article = articles.add_articles();
        article->set_article_id(utf8(object.value(QLatin1String("article_id")).toString()));
        article->set_channel_inner_id(
            utf8(object.value(QLatin1String("channel_inner_id")).toString()));
        article->set_title(utf8(object.value(QLatin1String("title")).toString()));
        article->set_digest(utf8(object.value(QLatin1String("digest")).toString()));
        article->set_title_img_key(utf8(object.value(QLatin1String("title_img_key")).toString()));
        // A number or a string of digits; missing or null gives 0, which is not sent.
        const quint64 updateTime =
            object.value(QLatin1String("update_time")).toVariant().toULongLong();
        if (updateTime != 0) article->set_update_time(updateTime);
        article->set_channel_name(utf8(object.value(QLatin1String("channel_name")).toString()));
    }
    return base64ByteArrayFrom(&articles);
}

QByteArray shareBeans(const QString &json) {
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    const QJsonObject object = document.isObject() ? document.object() : QJsonObject();
    // Trimmed, and written as a C string: a value ends at its first NUL character.
    const auto value = [&object](const char *key) {
        const QByteArray bytes = object.value(QLatin1String(key)).toString().trimmed().toUtf8();
        return std::string(bytes.constData());
    };
    wire::OVWebShare share;
    share.set_appid(value("ov_share_app_id"));
    share.set_description(value("ov_share_web_des"));
    share.set_title(value("ov_share_web_title"));
    share.set_weblogourl(value("ov_share_app_icon"));
    share.set_weburl(value("ov_share_web_url"));
    share.set_appname(value("ov_share_app_name"));
    share.set_appsmallicon(value("ov_share_web_thumb"));
    return base64ByteArrayFrom(&share);
}

wire::ChatSessionMessageGetResponse chatSessionMessageResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::ChatSessionMessageGetResponse>(text);
}

wire::ChatSessionMessageStatusGetResponse messageStatusResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::ChatSessionMessageStatusGetResponse>(text);
}

wire::ChatSessionCleanUnreadResponse chatSessionCleanUnreadResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::ChatSessionCleanUnreadResponse>(text);
}

wire::ChatSessionDeleteResponse chatsessionDeleteResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::ChatSessionDeleteResponse>(text);
}

wire::ChatMessageDeleteResponse chatMessageDeleteResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::ChatMessageDeleteResponse>(text);
}

wire::ChangedMessageSyncResponse changedMessageSyncResponseFrom(const QByteArray &text) {
    return strictFrom<wire::ChangedMessageSyncResponse>(text);
}

wire::GroupAttentionMessageGetResponse
groupAttentionMessageGetResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::GroupAttentionMessageGetResponse>(text);
}

wire::GroupUnconfirmedTopMessageGetResponse
groupUnconfirmedTopMessageGetResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::GroupUnconfirmedTopMessageGetResponse>(text);
}

wire::ChatSessionCleanUnreadPresence chatSessionCleanUnreadPresenceFrom(const QByteArray &text) {
    return tolerantFrom<wire::ChatSessionCleanUnreadPresence>(text);
}

wire::ChatSessionDeletePresence chatsessionDeletePresenceFrom(const QByteArray &text) {
    return tolerantFrom<wire::ChatSessionDeletePresence>(text);
}

wire::ChatMessageDeletePresence chatMessageDeletePresenceFrom(const QByteArray &text) {
    return tolerantFrom<wire::ChatMessageDeletePresence>(text);
}

wire::CleanAllMessageForUserPresenece cleanAllMessageForUserPreseneceFrom(QByteArray text) {
    return tolerantFrom<wire::CleanAllMessageForUserPresenece>(text);
}

wire::AttentionMessageManagementPresence
attentionMessageManagementPresenceFrom(const QByteArray &text) {
    return tolerantFrom<wire::AttentionMessageManagementPresence>(text);
}

wire::GroupTopMessageConfirmPresence groupTopMessageConfirmPresenceFrom(const QByteArray &text) {
    return tolerantFrom<wire::GroupTopMessageConfirmPresence>(text);
}

wire::Articles channelArticlesFrom(QByteArray text) { return tolerantFrom<wire::Articles>(text); }

wire::OVWebShare shareBeanParseFrom(QByteArray text) {
    return tolerantFrom<wire::OVWebShare>(text);
}

} // namespace messageSync
} // namespace protobuf
