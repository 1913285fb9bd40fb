#pragma once

// Hands the key bundles of the wire messages to the key-bundle manager: a contact's
// public bundle, and a bundle with private keys (the own bundle, a group's bundle). The
// position of a one-time key in the list is its index.

#include <QString>

class KeyBundleManager;
class SMKeys;

namespace wire {
class E2EKeysPublicBundle;
class E2EKeysPrivateBundle;
} // namespace wire

namespace Orvo {

// Stores every present public key; an empty key is skipped. Returns how many were stored.
int storePublicKeyBundle(KeyBundleManager &manager, const QString &name,
                         const wire::E2EKeysPublicBundle &bundle);

// The same into one bundle: the public halves of the keys present. Returns how many.
int storePublicKeyBundle(SMKeys &keys, const wire::E2EKeysPublicBundle &bundle);

// Whether storing the bundle into an empty one (storePublicKeyBundle) leaves every public
// key of it present: the identity key, the sign key and one-time keys 0 to 99, each not
// empty. Reads no key's bytes.
bool publicKeyBundleComplete(const wire::E2EKeysPublicBundle &bundle);

// Stores the identity pair, the sign pair and each one-time pair in that order. A pair
// with an empty half fails the whole bundle (false); the pairs stored before it stay.
bool storePrivateKeyBundle(KeyBundleManager &manager, const QString &name,
                           const wire::E2EKeysPrivateBundle &bundle);

} // namespace Orvo
