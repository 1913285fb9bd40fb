#pragma once

// The registries' connected test account (u1 with contact u2 and group u1_1) with a bundle
// store of its own, and the message pulls read back from the requests the fixture
// recorded. Header-only.

#include "crypto/keybundle.h"
#include "protocol/wire/messageSync.pb.h"
#include "session/peer/Peer.h"
#include "session/registry/ConnectedSession.h"
#include "support/SessionFixture.h"
#include "support/fakes/E2EKeyBundles.h"

#include <QStringList>

namespace TrafficTest {

// Bytes of the right lengths for a peer's bundle: enough for hasKeyBundle, which looks
// only at what is there. `entire` adds the private halves, which the own account and a
// group need.
inline void loadBundle(KeyBundleManager &keys, const QString &peer, bool entire) {
    const QByteArray priv = entire ? QByteArray(32, 'p') : QByteArray();
    (void)keys.setIDKey(peer, priv, QByteArray(64, 'i'));
    (void)keys.setSignKey(peer, priv, QByteArray(64, 's'));
    for (int i = 0; i < SMKeysBundle::kOnetimeKeyCount; ++i)
        (void)keys.setOTKey(peer, i, priv, QByteArray(64, 'o'));
}

// The message pulls the fixture's engine wrote, as "session,start,length" read back from
// their requests. An older-history pull leaves half a second after it is released.
inline QStringList sentPulls(const TestSupport::SessionFixture &fx) {
    QStringList out;
    for (const TestSupport::SentStanza &s : fx.iqs()) {
        if (s.element != QLatin1String("sessionmessage")) continue;
        const auto r = s.payload<wire::ChatSessionMessageGetRequest>();
        out << QStringLiteral("%1,%2,%3")
                   .arg(QString::fromStdString(r.sessionid()))
                   .arg(qint64(r.messageseqno()))
                   .arg(r.len());
    }
    return out;
}

struct BundledSession : RegistryTest::ConnectedSession {
    KeyBundleManager keys;
    TestSupport::ScopedKeyBundleManager installKeys{&keys};

    // A bundle as the peer's kind needs it: whole for the own account and groups, the
    // public halves for a contact.
    void giveBundle(const QString &peer) {
        loadBundle(keys, peer, peer == Xmpp::selfName() || Xmpp::Peer::checkNameIsGroup(peer));
    }
    QStringList pulls() const { return sentPulls(fx); }
};

} // namespace TrafficTest
