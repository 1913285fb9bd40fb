// Holding session work back until a peer's key bundle is known: whether the bundle is
// there, the bounded queries of a missing one, the outcome that runs or drops the queued
// work, and the key-check step of the bootstrap.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "crypto/keybundle.h"
#include "protocol/KeyBundleIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/payloadKeyBundle.h"
#include "session/login/sessionstate.h"
#include "session/ops/IqRequest.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "session/traffic/IqReply.h"

#include <memory>

namespace Xmpp {
namespace {

// The last attempt count that may still be followed by another query: attempts 0 to 6.
constexpr int kLastRetriedAttempt = 5;

// The texts of the two query forms, which differ only in the noun.
struct BundleTexts {
    QString noun; // "friend" or "muc room"
    QString text(const char *pattern) const { return QString::fromLatin1(pattern).arg(noun); }
};

BundleTexts textsFor(bool group) {
    return {group ? QStringLiteral("muc room") : QStringLiteral("friend")};
}

} // namespace

void XmppManager::connectKeyBundleSignals() {
    connect(this, &XmppManager::friendBundleQueried, this, &XmppManager::onFriendKeysQueried);
    connect(this, &XmppManager::mucroomBundleQueried, this, &XmppManager::onMucroomKeysQueried);
    connect(this, &XmppManager::peerBundleKeyQueried, this, &XmppManager::onPeerBundleKeysQueried);
}

bool XmppManager::hasKeyBundle(const QString &peer) {
    if (peer.isEmpty()) return false;
    KeyBundleManager *bundles = KeyBundleManager::shareInstance();
    if (Peer::checkNameIsUser(peer)) {
        if (peer == customerServer()) return true;
        if (peer == selfName()) return bundles->checkEntireKeyBundle(peer);
        return bundles->checkPublicKeyBundle(peer);
    }
    if (Peer::checkNameIsGroup(peer)) return bundles->checkEntireKeyBundle(peer);
    // Channels, bots and the assistant under its built-in name carry no end-to-end keys.
    return true;
}

void XmppManager::queryKeyBundle(const QString &peer) {
    if (peer.isEmpty() || KeyBundleManager::shareInstance()->isQuering(peer)) return;
    if (Peer::checkNameIsUser(peer)) {
        if (peer == customerServer()) return;
        if (peer == selfName()) {
            (void)queryMyKeyBundle(0);
            return;
        }
        (void)queryFriendKeyBundle(0, peer);
        return;
    }
    if (Peer::checkNameIsGroup(peer)) (void)queryMucroomKeyBundle(0, peer);
}

bool XmppManager::queryFriendKeyBundle(int times, const QString &user) {
    LOG_I(QStringLiteral("start to query friend %1 key bundle, times:%2").arg(user).arg(times));
    if (state() != 2) {
        LOG_I(QStringLiteral("query friend key bundle but lost connect %1").arg(state()));
        return false;
    }
    auto *iq = new FriendKeyBundleQuery(times, user);
    iq->setContent(QString::fromLatin1(protobuf::KeyBundle::friendE2EKeyBundleQueryRequest(user)));
    const IqSent sent =
        sendIq(m_iqManager, iq, resultCallback(&XmppManager::onQueryFriendKeyBundleResult), 30, 3);
    if (sent.written) KeyBundleManager::shareInstance()->addQuering(user);
    return sent.written;
}

bool XmppManager::queryMucroomKeyBundle(int times, const QString &group) {
    LOG_I(QStringLiteral("start to query muc room %1 key bundle, times:%2").arg(group).arg(times));
    if (state() != 2) {
        LOG_I(QStringLiteral("query muc room key bundle but lost connect %1").arg(state()));
        return false;
    }
    auto *iq = new MucroomKeyBundleQuery(times, group);
    iq->setContent(
        QString::fromLatin1(protobuf::KeyBundle::mucroomE2EKeyBundleQueryRequest(group)));
    const IqSent sent =
        sendIq(m_iqManager, iq, resultCallback(&XmppManager::onQueryMucroomBundleResult), 30, 3);
    if (sent.written) KeyBundleManager::shareInstance()->addQuering(group);
    return sent.written;
}

namespace {

// Reads a bundle answer and hands the bundle to the registered peer. True when the peer
// may be reported as done (its bundle stored, or a peer the registry does not hold), false
// when it must be asked again.
template <typename Response, typename Stored>
bool storeBundleAnswer(XmppManager *manager, bool group, XmppResult result, JxStanza *stanza,
                       const QString &name, Stored *(Peers::*lookup)(const QString &)) {
    const BundleTexts t = textsFor(group);
    const ReplyTexts texts{QString(), t.text("%2 query %1 key bundle failed(%3)"),
                           t.text("%2 query %1 key bundle timeout(%3)"),
                           t.text("query %1 key bundle failed !res.has_result()"), QString()};
    Response response;
    const IqReply reply = readIqReply(result, stanza, texts, &response);
    if (reply.code > 0)
        LOG_E(t.text("query %1 key bundle failed: %2, %3").arg(reply.code).arg(reply.text));
    if (!reply.ok()) return false;
    Stored *peer = (peerData()->*lookup)(name);
    if (!peer) return true;
    peer->setKeyBundle(protobuf::base64ByteArrayFrom(&response.keybundle()));
    // A bundle that still leaves the peer without keys is no success: the held-back pulls
    // would run, find no bundle, and ask again without end.
    if (manager->hasKeyBundle(name)) return true;
    LOG_E(t.text("query %1 key bundle failed: bundle incomplete"));
    return false;
}

} // namespace

void XmppManager::onQueryFriendKeyBundleResult(XmppResult result, JxStanza *stanza) {
    auto *query = dynamic_cast<FriendKeyBundleQuery *>(stanza);
    if (!query) {
        LOG_E(QStringLiteral("query friend key bundle! resultIq null"));
        return;
    }
    const bool done = storeBundleAnswer<wire::FriendE2EKeyBundleQueryResponse>(
        this, false, result, stanza, query->name(), &Peers::user);
    finishPeerKeyBundle(false, query->times(), query->name(), done);
}

void XmppManager::onQueryMucroomBundleResult(XmppResult result, JxStanza *stanza) {
    auto *query = dynamic_cast<MucroomKeyBundleQuery *>(stanza);
    if (!query) {
        LOG_E(QStringLiteral("query muc room key bundle! resultIq null"));
        return;
    }
    const bool done = storeBundleAnswer<wire::MucroomE2EKeyBundleQueryResponse>(
        this, true, result, stanza, query->name(), &Peers::group);
    finishPeerKeyBundle(true, query->times(), query->name(), done);
}

void XmppManager::finishPeerKeyBundle(bool group, int times, const QString &name, bool done) {
    if (!done && times <= kLastRetriedAttempt) {
        const bool sent =
            group ? queryMucroomKeyBundle(times + 1, name) : queryFriendKeyBundle(times + 1, name);
        if (sent) return;
    }
    if (!done) LOG_E(textsFor(group).text("query %1 key bundle! failed Times:%2").arg(times));
    KeyBundleManager::shareInstance()->removeQuering(name);
    if (group) emit mucroomBundleQueried(done, name);
    else emit friendBundleQueried(done, name);
}

void XmppManager::onFriendKeysQueried(bool result, const QString &name) {
    if (!result) {
        LOG_I(QStringLiteral("XmppManager::onFriendKeysQueried failed"));
        KeyBundleManager::shareInstance()->addQueryFialed(name);
    }
    emit peerBundleKeyQueried(result, name);
}

void XmppManager::onMucroomKeysQueried(bool result, const QString &name) {
    if (!result) {
        LOG_I(QStringLiteral("XmppManager::onMucroomKeysQueried failed"));
        KeyBundleManager::shareInstance()->addQueryFialed(name);
    }
    emit peerBundleKeyQueried(result, name);
}

void XmppManager::onPeerBundleKeysQueried(bool result, const QString &peername) {
    // Taken out first: the work runs without the table's lock and may queue again.
    const QList<QueryKeyBundleInfo *> entries = takeInfoAfterKeyBundle(peername);
    if (entries.isEmpty()) return;
    std::vector<std::unique_ptr<QueryKeyBundleInfo>> owned;
    owned.reserve(size_t(entries.size()));
    for (QueryKeyBundleInfo *entry : entries) owned.emplace_back(entry);
    for (const auto &entry : owned) {
        switch (entry->kind) {
        case QueryKeyBundleInfo::FetchOldHistory:
            // A dropped or unsent older-history pull must not keep the chat from asking again.
            if (!result ||
                !execFetchSessionOldHistoryMsg(entry->sessionId, entry->start, entry->count))
                endOlderHistoryPull(sessionIDToName(entry->sessionId));
            break;
        case QueryKeyBundleInfo::RequestChatMsg:
            if (result)
                (void)execRequestChatMsg(entry->sessionId, quint64(qint64(entry->start)),
                                         qint64(entry->count));
            break;
        default: break;
        }
    }
}

void XmppManager::insertInfoAfterKeyBundle(QueryKeyBundleInfo *entry) {
    m_keyBundleWaits.insert(entry);
}

QList<XmppManager::QueryKeyBundleInfo *> XmppManager::takeInfoAfterKeyBundle(const QString &peer) {
    return m_keyBundleWaits.take(QStringLiteral("%1_%2").arg(selfName(), peer));
}

void XmppManager::checkKeys() {
    KeyBundleManager *bundles = KeyBundleManager::shareInstance();
    bundles->clearQueringList();
    bundles->clearQueryFailedList();
    checkFriendKeys();
}

void XmppManager::checkFriendKeys() { checkMucroomKeys(); }

void XmppManager::checkMucroomKeys() {
    // Bundles are asked on demand; this step only carries the bootstrap on.
    emit peersContactsFetched();
    emit peersGroupsFetched();
    m_sessionFetchTime = QDateTime::currentDateTime();
    (void)queryOrvoCloudCapacity();
    (void)fetchSessions();
}

} // namespace Xmpp
