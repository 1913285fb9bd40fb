/*
 * Copies the keys of a protobuf key bundle into the key-bundle manager or into a single SMKeys
 * object. The public variants pass over an empty key and carry on, while the private variant stops
 * at the first pair with an empty half. Each key goes to the manager in a call of its own, so
 * storing a bundle is not one atomic step.
 */
#include "crypto/keybundleloader.h"

#include "crypto/keybundle.h"
#include "protocol/wire/keyBundle.pb.h"

#include <string>

namespace Orvo {
namespace {

// The explicit length matters: key bytes may include zero, which would cut a C string short.
QByteArray bytesOf(const std::string &s) { return QByteArray(s.data(), int(s.size())); }

} // namespace

int storePublicKeyBundle(KeyBundleManager &manager, const QString &name,
                         const wire::E2EKeysPublicBundle &bundle) {
    int stored = 0;
    const QByteArray identity = bytesOf(bundle.identitykey().publickey());
    if (!identity.isEmpty()) {
        manager.setIDPublicKey(name, identity);
        ++stored;
    }
    const QByteArray sign = bytesOf(bundle.signedkey().publickey());
    if (!sign.isEmpty()) {
        manager.setSignPublicKey(name, sign);
        ++stored;
    }
    // Entries past the 100th are dropped, because a bundle has only the indices 0 to 99.
    const int count = std::min(bundle.onetimeprekeys_size(), SMKeysBundle::kOnetimeKeyCount);
    for (int i = 0; i < count; ++i) {
        const QByteArray key = bytesOf(bundle.onetimeprekeys(i).publickey());
        // A gap does not shift later keys: with entry 1 empty, entry 2 is still stored under index
        // 2. The setter is not called for the gap, so nothing is erased there.
        if (key.isEmpty()) continue;
        manager.setOTPublicKey(name, i, key);
        ++stored;
    }
    return stored;
}

int storePublicKeyBundle(SMKeys &keys, const wire::E2EKeysPublicBundle &bundle) {
    int stored = 0;
    const QByteArray identity = bytesOf(bundle.identitykey().publickey());
    if (!identity.isEmpty()) {
        keys.setIDPublicKey(identity);
        ++stored;
    }
    const QByteArray sign = bytesOf(bundle.signedkey().publickey());
    if (!sign.isEmpty()) {
        keys.setSignPublicKey(sign);
        ++stored;
    }
    const int count = std::min(bundle.onetimeprekeys_size(), SMKeysBundle::kOnetimeKeyCount);
    for (int i = 0; i < count; ++i) {
        const QByteArray key = bytesOf(bundle.onetimeprekeys(i).publickey());
        if (key.isEmpty()) continue;
        keys.setOnetimePublicKey(i, key);
        ++stored;
    }
    return stored;
}

bool publicKeyBundleComplete(const wire::E2EKeysPublicBundle &bundle) {
    if (bundle.identitykey().publickey().empty() || bundle.signedkey().publickey().empty())
        return false;
    // Must precede the loop, which reads entries 0 to 99 by index and would run past the end of a
    // shorter list.
    if (bundle.onetimeprekeys_size() < SMKeysBundle::kOnetimeKeyCount) return false;
    for (int i = 0; i < SMKeysBundle::kOnetimeKeyCount; ++i)
        if (bundle.onetimeprekeys(i).publickey().empty()) return false;
    return true;
}

bool storePrivateKeyBundle(KeyBundleManager &manager, const QString &name,
                           const wire::E2EKeysPrivateBundle &bundle) {
    const auto pairOf = [](const auto &key) {
        return SMKeyPair(bytesOf(key.privatekey()), bytesOf(key.publickey()));
    };
    const SMKeyPair identity = pairOf(bundle.identitykey());
    // Tested before the first setter, so a bundle without a whole identity pair changes nothing in
    // the manager.
    if (identity.first.isEmpty() || identity.second.isEmpty()) return false;
    manager.setIDKey(name, identity.first, identity.second);
    const SMKeyPair sign = pairOf(bundle.signedkey());
    if (sign.first.isEmpty() || sign.second.isEmpty()) return false;
    manager.setSignKey(name, sign.first, sign.second);
    // A short list is accepted: 40 whole pairs fill indices 0 to 39 and the result is still true,
    // so true does not mean that all 100 are there.
    const int count = std::min(bundle.onetimeprekeys_size(), SMKeysBundle::kOnetimeKeyCount);
    for (int i = 0; i < count; ++i) {
        const SMKeyPair pair = pairOf(bundle.onetimeprekeys(i));
        if (pair.first.isEmpty() || pair.second.isEmpty()) return false;
        manager.setOTKey(name, i, pair.first, pair.second);
    }
    return true;
}

} // namespace Orvo
