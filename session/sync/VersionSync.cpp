// The version-coded synchronisation of the account data: the requests of all sections and
// of one section, and the result handler that applies the sections in a fixed order,
// keeps the lists whole after a full section, stores the new versions and carries the
// bootstrap after login on to the bot information.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "protocol/JidNames.h"
#include "protocol/SessionTextIqs.h"
#include "protocol/payloadConfigSync.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/ops/IqRequest.h"
#include "session/registry/Peers.h"
#include "session/sync/ConfigVersions.h"
#include "session/sync/FriendsSection.h"

#include "protocol/protobufLayer.h"
#include "xmpp/JxClient.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <optional>

namespace Xmpp {
namespace {

using protobuf::configSync::configSyncItem;
using protobuf::configSync::SyncOption;

constexpr quint64 kStoredVersion = ~quint64(0);

QString ownBareJid() { return Utils::nameToBareJid(selfName(), server().xmppDomain); }

// The answers of the account-data requests in flight whose payload is decoded while the
// stream reads it, by stanza id: the payload of an organisation's friends is tens of
// megabytes of Base64, which never stands in memory as text then. An answer that came some
// other way (a test's engine, a stream started afresh meanwhile) leaves its decoder unfed.
QHash<QString, std::shared_ptr<protobuf::Base64PayloadDecoder>> &streamedAnswers() {
    static QHash<QString, std::shared_ptr<protobuf::Base64PayloadDecoder>> answers;
    return answers;
}

void streamAnswer(JxClient *client, const IqSent &sent) {
    if (!client || !sent.written || sent.id.isEmpty()) return;
    auto decoder = std::make_shared<protobuf::Base64PayloadDecoder>();
    QHash<QString, std::shared_ptr<protobuf::Base64PayloadDecoder>> &answers = streamedAnswers();
    // The stream holds the latest requests only: so does this table.
    if (answers.size() >= 32) answers.clear();
    answers.insert(sent.id, decoder);
    client->takeAnswerText(sent.id, QStringLiteral("result"), [decoder](const QStringRef &text) {
        decoder->feed(text.unicode(), text.size());
    });
}

// The answer, from the payload decoded on the way, else from its text.
protobuf::configSync::SyncAnswer syncAnswer(SyncConfigIQ &iq) {
    const std::shared_ptr<protobuf::Base64PayloadDecoder> decoder = streamedAnswers().take(iq.id());
    if (!decoder || !decoder->fed())
        return protobuf::configSync::SyncAnswer(
            protobuf::decodeBase64Payload(iq.response().toLatin1()));
    return protobuf::configSync::SyncAnswer(decoder->take());
}

// The names of `before` that `after` no longer lists, in their order.
QStringList vanished(const QStringList &before, const QStringList &after) {
    // A set: an organisation's lists hold thousands of names.
    const QSet<QString> kept(after.cbegin(), after.cend());
    QStringList gone;
    for (const QString &name : before)
        if (!kept.contains(name)) gone.append(name);
    return gone;
}

} // namespace

void XmppManager::connectSyncSignals() {
    connect(this, &XmppManager::allSyncFetched, this, &XmppManager::onAllSyncFetched);
    connect(this, &XmppManager::fetchAllBotInfoResult, this, &XmppManager::onAllBotInfoFetched);
}

bool XmppManager::allSyncWithVersion() {
    ConfigVersions &record = userConfigVersion(ownBareJid());
    SyncOption option;
    for (int item = 0; item < protobuf::configSync::SyncItemCount; ++item)
        option[configSyncItem(item)] = *record.slot(item);
    const QByteArray text = protobuf::configSync::syncRequestWithVersion(option);
    if (text.isEmpty()) {
        LOG_E(QStringLiteral("allSyncWithVersion failed"));
        return false;
    }
    auto *iq = new SyncConfigIQ(QString::fromLatin1(text), SyncConfigIQ::SyncAll);
    const IqSent sent =
        sendIq(m_iqManager, iq, resultCallback(&XmppManager::onConfigSyncResult), 60, 3);
    streamAnswer(m_client, sent);
    return sent.written;
}

namespace {

// One section's request: the stored version stands in for the marker.
bool singleSync(XmppManager *manager, XmppIqManager *engine, quint64 version, configSyncItem item,
                const char *failure) {
    if (version == kStoredVersion) version = *userConfigVersion(ownBareJid()).slot(item);
    const QByteArray text = protobuf::configSync::singleSyncRequestWithVersion(version, item);
    if (text.isEmpty()) {
        LOG_E(QLatin1String(failure));
        return false;
    }
    auto *iq = new SyncConfigIQ(QString::fromLatin1(text), SyncConfigIQ::SyncSingle);
    const IqSent sent =
        sendIq(engine, iq, manager->resultCallback(&XmppManager::onConfigSyncResult), 30, 3);
    streamAnswer(manager->client(), sent);
    return sent.written;
}

} // namespace

bool XmppManager::syncPublicInfoWithVersion(quint64 version) {
    return singleSync(this, m_iqManager, version, protobuf::configSync::SyncMyPublic,
                      "syncPublicInfoWithVersion failed");
}

bool XmppManager::syncPrivateInfoWithVersion(quint64 version) {
    return singleSync(this, m_iqManager, version, protobuf::configSync::SyncMyPrivate,
                      "syncPrivateInfoWithVersion failed");
}

bool XmppManager::syncPondraInfoWithVersion(quint64 version) {
    return singleSync(this, m_iqManager, version, protobuf::configSync::SyncOrvoPondra,
                      "syncPondraInfoWithVersion failed");
}

bool XmppManager::syncFriendInfoWithVersion(quint64 version) {
    return singleSync(this, m_iqManager, version, protobuf::configSync::SyncFriends,
                      "syncFriendInfoWithVersion failed");
}

bool XmppManager::syncGroupInfoWithVersion(const QString &, quint64 version) {
    return singleSync(this, m_iqManager, version, protobuf::configSync::SyncMucRooms,
                      "syncGroupInfoWithVersion failed");
}

bool XmppManager::syncChannelInfoWithVersion(quint64 version) {
    return singleSync(this, m_iqManager, version, protobuf::configSync::SyncChannels,
                      "syncChannelInfoWithVersion failed");
}

bool XmppManager::syncGlobalParamWithVersion(quint64 version) {
    return singleSync(this, m_iqManager, version, protobuf::configSync::SyncGlobalParams,
                      "global param version error");
}

void XmppManager::onConfigSyncResult(XmppResult result, JxStanza *stanza) {
    auto *iq = dynamic_cast<SyncConfigIQ *>(stanza);
    const QString id = stanza ? stanza->id() : QString();
    if (result != XmppResultSuccess || !iq) {
        streamedAnswers().remove(id);
        LOG_E(QStringLiteral("config sync fetched %1 failed(%2)").arg(id).arg(int(result)));
        return;
    }
    LOG_I(QStringLiteral("config sync result."));
    const protobuf::configSync::SyncAnswer answer = syncAnswer(*iq);
    const wire::AllSyncResponse &response = answer.response();
    if (!response.has_result()) {
        LOG_I(QStringLiteral("config sync result. no result"));
        return;
    }
    // The sections are applied whatever the code says; the code is kept for the reader.
    if (response.result().return_code() != 0)
        LOG_W(QStringLiteral("config sync result. return code %1")
                  .arg(response.result().return_code()));

    const QString jid = ownBareJid();
    ConfigVersions &record = userConfigVersion(jid);
    Peers *peers = peerData();
    // The sections change the own lists entry by entry: each is stored once, before the
    // versions are (a list lost to a crash in between is fetched again in whole).
    std::optional<Peers::ListStoreHold> holdStores(std::in_place, peers);
    // A whole section (stored version 0) replaces its list: what it no longer names goes.
    if (response.has_friendssyncresponse()) {
        LOG_I(QStringLiteral("config sync result. has_friendssyncresponse"));
        const QStringList before = peers->contacts();
        const bool whole = record.friendsVersion == 0;
        if (whole) peers->setContacts(QStringList(), true);
        // Each friend is read from the answer's bytes as it is applied.
        applyFriendsSection(this, answer);
        if (whole)
            for (const QString &name : vanished(before, peers->contacts()))
                peers->removeContact(name, true);
        record.friendsVersion = response.friendssyncresponse().versioncode();
        emit contactsFetched();
    }
    if (response.has_mucroomsyncresponse()) {
        LOG_I(QStringLiteral("config sync result. has_mucroomsyncresponse"));
        const QStringList before = peers->joinedGroups();
        const bool whole = record.groupsVersion == 0;
        if (whole) peers->setJoinedGroups(QStringList(), true);
        onGroupsInfoSync(&response.mucroomsyncresponse());
        if (whole)
            for (const QString &name : vanished(before, peers->joinedGroups()))
                peers->removeGroup(name, true);
        record.groupsVersion = response.mucroomsyncresponse().versioncode();
        emit groupsFetched();
    }
    if (response.has_userpublicsyncresponse()) {
        LOG_I(QStringLiteral("config sync result. has_userpublicsyncresponse"));
        onPublicInfoSync(&response.userpublicsyncresponse());
        record.publicVersion = response.userpublicsyncresponse().versioncode();
    }
    if (response.has_userprivatesyncresponse()) {
        LOG_I(QStringLiteral("config sync result. has_userprivatesyncresponse"));
        onPrivateInfoSync(&response.userprivatesyncresponse());
        record.privateVersion = response.userprivatesyncresponse().versioncode();
    }
    if (response.has_orvopondrasyncresponse()) {
        LOG_I(QStringLiteral("config sync result. has_orvopondrasyncresponse"));
        onCustomerServerSync(&response.orvopondrasyncresponse());
        record.assistantVersion = response.orvopondrasyncresponse().versioncode();
    }
    if (response.has_channelssyncresponse()) {
        LOG_I(QStringLiteral("config sync result. has_channelssyncresponse"));
        const QStringList before = peers->subsribedChannels();
        const bool whole = record.channelsVersion == 0;
        if (whole) peers->setSubscribedChannels(QStringList(), true);
        onChannelInfoSync(&response.channelssyncresponse());
        // The list was emptied already: only the listeners are told.
        if (whole)
            for (const QString &name : vanished(before, peers->subsribedChannels()))
                emit peersSubscribedChannelsRemoved(name);
        record.channelsVersion = response.channelssyncresponse().versioncode();
    }
    if (response.has_globalparamssyncresponse()) {
        onGlobalParamSync(&response.globalparamssyncresponse());
        record.globalParamsVersion = response.globalparamssyncresponse().versioncode();
    }
    holdStores.reset();
    if (iq->syncConfigType() == SyncConfigIQ::SyncAll) emit allSyncFetched();
    (void)saveConfigVersion(jid);
}

void XmppManager::onAllSyncFetched() { fetchAllBotInfo(); }

void XmppManager::resetSyncVersion() {
    const QString jid = ownBareJid();
    ConfigVersions &record = userConfigVersion(jid);
    for (int item = 0; item < protobuf::configSync::SyncItemCount; ++item) *record.slot(item) = 0;
    (void)saveConfigVersion(jid);
}

void XmppManager::releaseSyncVersion() { releaseConfigVersion(ownBareJid()); }

} // namespace Xmpp
