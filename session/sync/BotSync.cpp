// The subscribed bots brought up to date after the account data: the bots held in memory
// go out with the versions of their stored information, the server answers with the bots
// to add, to update and to drop, and whatever the answer, the bootstrap goes on with the
// key check.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "protocol/BotChannelIqs.h"
#include "protocol/payloadBotChannel.h"
#include "session/ops/IqRequest.h"
#include "session/peer/Bot.h"
#include "session/registry/Peers.h"
#include "session/sync/ConfigVersions.h"
#include "session/sync/SyncState.h"
#include "session/sync/UserSettings.h"

namespace Xmpp {

QString g_fetchAllBotsID;

namespace {

QString text(const std::string &s) { return QString::fromStdString(s); }

// The registry takes a copy; the temporary writes nothing itself.
void registerBot(Peers *peers, const wire::BotInfo &info) {
    Bot temporary(text(info.inner_id()));
    temporary.setAutoSave(false);
    temporary.parse(info);
    peers->addBot(&temporary, true);
}

} // namespace

void XmppManager::fetchAllBotInfo() {
    const QList<QSharedPointer<LocalBotInfo>> known = peerData()->localSubsribedBotsInfo();
    QList<QSharedPointer<protobuf::Bot::LocalBotInfo>> request;
    // Versions stored in an older format (a first login among them) are not trusted: the
    // server then sends every subscribed bot as new.
    if (!isLastDBOld(userSettingsName())) {
        for (const QSharedPointer<LocalBotInfo> &bot : known) {
            auto entry = QSharedPointer<protobuf::Bot::LocalBotInfo>::create();
            entry->innerID = bot->innerID();
            entry->versionCode = bot->versionCode();
            request.append(entry);
        }
    }
    auto *iq = new SyncAllBotsInfo();
    iq->setEle(SyncAllBotsInfo::eleName);
    iq->setXmlns(SyncAllBotsInfo::xlns);
    iq->setContent(QString::fromLatin1(protobuf::Bot::allBotsInfoSyncRequest(request)));
    g_fetchAllBotsID = iq->id();
    (void)sendIq(m_iqManager, iq, resultCallback(&XmppManager::onFetchAllBotInfo), 30, 3);
}

void XmppManager::onFetchAllBotInfo(XmppResult result, JxStanza *stanza) {
    auto *iq = dynamic_cast<SyncAllBotsInfo *>(stanza);
    if (!iq) {
        LOG_W(QStringLiteral("fetch all bot info failed! resultIq null"));
        return;
    }
    const QString id = iq->id();
    if (result == XmppResultFailure) {
        LOG_W(QStringLiteral("%1 fetch all bot failed(%2)").arg(id).arg(int(result)));
        emit fetchAllBotInfoResult(id, -1, orvoErrorCodeToString(-1));
        return;
    }
    if (result == XmppResultTimeout) {
        LOG_W(QStringLiteral("%1 fetch all bot failed timeout(%2)").arg(id).arg(int(result)));
        emit fetchAllBotInfoResult(id, -2, orvoErrorCodeToString(-2));
        return;
    }
    const wire::AllBotsInfoSyncResponse response =
        protobuf::Bot::allBotsInfoSyncResponse(iq->result().toLatin1());
    if (!response.has_result()) {
        LOG_E(QStringLiteral(" fetch all bot failed !res.has_result()"));
        emit fetchAllBotInfoResult(id, -1, orvoErrorCodeToString(-1));
        return;
    }
    if (response.result().return_code() != 0) {
        LOG_E(QStringLiteral(" fetch all bot failed."));
        emit fetchAllBotInfoResult(id, int(response.result().return_code()),
                                   text(response.result().description()));
        return;
    }
    Peers *peers = peerData();
    for (const wire::BotInfo &info : response.addbots()) {
        registerBot(peers, info);
        const QString name = text(info.inner_id());
        peers->addSubscribedBot(name, true);
        // Told also for a bot subscribed already: its information may have changed.
        emit peersSubscribedBotsAdded(name);
    }
    for (const wire::BotInfo &info : response.updatebots()) registerBot(peers, info);
    // Unsubscribed only: the bot's information stays stored.
    for (const std::string &id : response.deletebots()) {
        const QString name = text(id);
        peers->removeSubscribedBot(name, true);
        emit peersSubscribedBotsRemoved(name);
    }
    emit fetchAllBotInfoResult(id, 0, QString());
}

void XmppManager::onAllBotInfoFetched(QString id, int, QString) {
    if (id.isEmpty() || id != g_fetchAllBotsID) return;
    checkKeys();
    g_fetchAllBotsID.clear();
}

} // namespace Xmpp
