// The session manager's requests around the cloud stores: the capacity of the personal
// store, of a group's store and of all single chats, the object store's upload token and
// the chunk store's upload plan.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "protocol/FileIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/payloadFiles.h"
#include "session/login/sessionstate.h"
#include "session/ops/IqRequest.h"
#include "session/peer/Peer.h"
#include "session/registry/Peers.h"
#include "session/traffic/IqReply.h"

namespace Xmpp {
namespace {

// The peer a capacity answer is about: the own name alone stands for all single chats.
QString capacityPeer(const QString &sessionId, bool *total) {
    *total = !sessionId.isEmpty() && sessionId == selfName();
    // The flag is set before it is read here. For the own name "ann", the id "ann" sets it and
    // comes back unchanged, while "ann_team" leaves it false and goes through sessionIDToName. An
    // empty id never counts as the total, even while the own name is empty too.
    return *total ? sessionId : sessionIDToName(sessionId);
}

} // namespace

QString XmppManager::sendCapacityQuery(const QString &sessionId) {
    // The state is checked before the request is created, so a call in any other state allocates
    // nothing and returns an empty string.
    if (state() != 2) return QString();
    // The session id is kept in the request because the slot works out from it which peer the
    // answer is about and which pair of capacities to set.
    auto *iq = new SeaweedfsSessionCapacityQuery(sessionId);
    iq->setEle(SeaweedfsSessionCapacityQuery::eleName);
    iq->setXmlns(SeaweedfsSessionCapacityQuery::xlns);
    // Latin-1 turns each byte into exactly one character, so the builder's output passes into the
    // string without any decoding.
    iq->setContent(QString::fromLatin1(protobuf::CloudFS::requestSeaweedfsCapacity(sessionId)));
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onQueryOrvoCloudCapacityResult), 10,
                  3)
        .idIfWritten();
}

QString XmppManager::queryOrvoCloudCapacity() {
    // The personal store is the session of the own name with itself: "ann" asks for "ann_ann". The
    // arg call with two values fills both places in one pass, so a percent sign in a name is not
    // taken for a place marker.
    return sendCapacityQuery(QStringLiteral("%1_%2").arg(selfName(), selfName()));
}

QString XmppManager::queryGroupCloudCapacity(const QString &group) {
    return sendCapacityQuery(QStringLiteral("%1_%2").arg(selfName(), group));
}

// The bare own name, with no second part, is what capacityPeer later recognises as the total of
// all single chats. Adding a part here would send the answer to the ordinary capacity fields.
QString XmppManager::queryTotalSingleCloudCapacity() { return sendCapacityQuery(selfName()); }

void XmppManager::onQueryOrvoCloudCapacityResult(XmppResult result, JxStanza *stanza) {
    // The cast gives null both for a null stanza and for one of another class. No peer can be
    // named then, so the signal goes out with an empty name.
    auto *query = dynamic_cast<SeaweedfsSessionCapacityQuery *>(stanza);
    if (!query) {
        LOG_W(QStringLiteral("query Orvo Cloud Capacity failed! resultIq null"));
        emit sessionOrvoCloudCapacityUpdate(false, QString(), orvoErrorCodeToString(-1));
        return;
    }
    bool total = false;
    // This must come before the reply is read, since the failure signal further down already needs
    // the peer name.
    const QString peerName = capacityPeer(query->sessionId(), &total);
    if (peerName.isEmpty()) {
        LOG_E(QStringLiteral("query Orvo Cloud Capacity failed! peerName null"));
        emit sessionOrvoCloudCapacityUpdate(false, QString(), orvoErrorCodeToString(-1));
        return;
    }
    // The texts are given by position. The last four are for failure, timeout, a missing result
    // and a refusal; the missing request has been dealt with above.
    const ReplyTexts texts{QString(),
                           QStringLiteral("%1 query Orvo Cloud Capacity failed failed(%2)"),
                           QStringLiteral("%1 query Orvo Cloud Capacity failed timeout(%2)"),
                           QStringLiteral("query Orvo Cloud Capacity failed !res.has_result()"),
                           QStringLiteral("query Orvo Cloud Capacity failed.")};
    wire::GetSeaweedfsCapacityResponse response;
    const IqReply reply = readIqReply(result, stanza, texts, &response);
    if (!reply.ok()) {
        emit sessionOrvoCloudCapacityUpdate(false, peerName, reply.text);
        return;
    }
    Peer *peer = peerData()->peer(peerName);
    if (!peer) return;
    // Only what the answer carries changes; the rest keeps its last value.
    if (response.has_currentcapacity()) {
        // The flag decides which pair is written. For the own name "ann", an answer for "ann" sets
        // the single-chat totals, and one for "ann_ann" or "ann_team" sets the plain capacity of
        // the peer it names.
        if (total) peer->setCurrentCapacitySingleTotal(response.currentcapacity());
        else peer->setCurrentCapacity(response.currentcapacity());
    }
    if (response.has_maxcapacity()) {
        if (total) peer->setMaxCapacitySingleTotal(response.maxcapacity());
        else peer->setMaxCapacity(response.maxcapacity());
    }
    // The values are stored before the signal, which carries none of them: a listener reads them
    // from the peer. The last argument is the request id here but the error text on failure.
    emit sessionOrvoCloudCapacityUpdate(true, peerName, reply.id);
}

bool XmppManager::requestUploadToken(const QString &peer, const QString &policy,
                                     unsigned long long size, UploadTokenCallback callback) {
    // In any other state the callback runs at once, before this method returns false, so a caller
    // must be ready for it inside the call itself. An empty callback is skipped.
    if (state() != 2) {
        if (callback) callback(false, QString(), -1, QString());
        return false;
    }
    wire::ChatType type = wire::ChannelChat;
    // The first match wins, and a name that fits no test stays a channel. The customer server is
    // tested before the bots, so it counts as a single chat even if its name would also pass as a
    // bot's.
    if (Peer::checkNameIsUser(peer)) type = wire::SingleChat;
    else if (Peer::checkNameIsGroup(peer)) type = wire::GroupChat;
    else if (peer == customerServer()) type = wire::SingleChat;
    else if (Peer::checkNameIsBot(peer)) type = wire::BotChat;
    // The callback is moved into the request, so it must not be used below this line; the result
    // slot reaches it through the request.
    auto *iq = new requestUploadTokenIq(peer, std::move(callback));
    iq->setEle(requestUploadTokenIq::eleName);
    iq->setXmlns(requestUploadTokenIq::xlns);
    iq->setContent(QString::fromUtf8(
        protobuf::uploadVendor::requestUploadToken(policy, 43200, peer, type, size)));
    // The engine keeps the IQ, and with it the callback, until the result slot has run.
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onRequestUploadtokenResult), 10, 60)
        .written;
}

void XmppManager::onRequestUploadtokenResult(XmppResult result, JxStanza *stanza) {
    // The callback lives in the request, so without one there is nobody to call and only the log
    // line remains.
    auto *request = dynamic_cast<requestUploadTokenIq *>(stanza);
    if (!request) {
        LOG_W(QStringLiteral("request upload token failed! resultIq null"));
        return;
    }
    const ReplyTexts texts{QString(), QStringLiteral("%1 request upload token failed(%2)"),
                           QStringLiteral("%1 request upload token failed timeout(%2)"),
                           QStringLiteral("request upload token failed !res.has_result()"),
                           QStringLiteral("request upload token failed.")};
    wire::GetUploadToketResponse response;
    const IqReply reply = readIqReply(result, stanza, texts, &response);
    if (!reply.ok()) {
        // The callback gets the code and the error text on failure; on success it gets code 0 and
        // the request id in the text's place.
        request->callBack(false, QString(), int(reply.code), reply.text);
        return;
    }
    // An ok reply may still come without a token. That counts as a failure with code -1, so the
    // caller never gets success without the field being present.
    if (!response.has_uploadtoken()) {
        LOG_E(QStringLiteral("request upload token failed."));
        request->callBack(false, QString(), -1, orvoErrorCodeToString(-1));
        return;
    }
    // The token is a credential: it goes to the caller and nowhere else.
    request->callBack(true, QString::fromStdString(response.uploadtoken()), 0, reply.id);
}

QString XmppManager::requestSeaweedUploadToken(const QString &peer, unsigned long long size) {
    if (state() != 2) {
        LOG_W(QStringLiteral("request seaweed fid failed! xmpp disconnect"));
        return QString();
    }
    // The own name comes first and the peer second, as in the capacity queries: "ann" and "team"
    // give "ann_team".
    const QString sessionId = QStringLiteral("%1_%2").arg(selfName(), peer);
    auto *iq = new SeaweedfsUploadTokenRequest(sessionId, size);
    iq->setEle(SeaweedfsUploadTokenRequest::eleName);
    iq->setXmlns(SeaweedfsUploadTokenRequest::xlns);
    // The type goes only with channels and bots; the builder leaves it out otherwise.
    wire::ChatType type = wire::SingleChat;
    // A name that is neither a bot's nor a channel's, such as a group's, keeps the single-chat
    // value.
    if (Peer::checkNameIsBot(peer)) type = wire::BotChat;
    else if (Peer::checkNameIsChannel(peer)) type = wire::ChannelChat;
    iq->setContent(
        QString::fromLatin1(protobuf::CloudFS::requestSeaweedfsUploadToken(sessionId, size, type)));
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onRequestSeaweedUploadToken), 10, 3)
        .idIfWritten();
}

void XmppManager::onRequestSeaweedUploadToken(XmppResult result, JxStanza *stanza) {
    if (!dynamic_cast<SeaweedfsUploadTokenRequest *>(stanza)) {
        LOG_W(QStringLiteral("request seaweed fid failed! resultIq null"));
        return;
    }
    const ReplyTexts texts{QString(), QStringLiteral("%1 request seaweed fid failed(%2)"),
                           QStringLiteral("%1 request seaweed fid failed timeout(%2)"),
                           QStringLiteral("request seaweed fid failed !res.has_result()"),
                           QStringLiteral("request seaweed fid failed.")};
    wire::GetSeaweedfsUploadTokenResponse response;
    // The stanza was only checked for its class above; the id for the signals comes from the
    // reply, so a caller matches them by the string it got from requestSeaweedUploadToken.
    const IqReply reply = readIqReply(result, stanza, texts, &response);
    if (!reply.ok()) {
        emit getSeaweedChunksUploadTokenFailed(reply.id, int(reply.code), reply.text);
        return;
    }
    // Both the file id and the public address are needed for an upload, so an ok reply with either
    // one empty is reported as failed with code -1.
    if (response.fid().empty() || response.publicurl().empty()) {
        LOG_E(QStringLiteral("request seaweed fid failed."));
        emit getSeaweedChunksUploadTokenFailed(reply.id, -1, orvoErrorCodeToString(-1));
        return;
    }
    // Empty chunk ids are dropped and the others keep their order: "a", "", "b" gives a list of
    // two. The list may also be empty, and the success signal still goes out.
    QStringList chunks;
    for (const std::string &chunk : response.chunkfidlist())
        if (!chunk.empty()) chunks.append(QString::fromStdString(chunk));
    // A chunk size of 0 also stands for a reply that named none, so a listener has to check it
    // before dividing by it.
    emit getSeaweedChunksUploadTokenSucc(reply.id, QString::fromStdString(response.publicurl()),
                                         QString::fromStdString(response.fid()),
                                         response.has_chunksize() ? response.chunksize() : 0,
                                         chunks);
}

} // namespace Xmpp
