#pragma once

// The key bundles the service keeps for an account: made here, as the service's own key
// server does for a new account, since Prosody cannot make SM2 keys itself. Header-only: the
// local service and the tests that register accounts on Prosody use it; both link the
// crypto layer and the wire schema.

#include "crypto/tsl_encrypt.h"
#include "protocol/tessaly.pb.h"

#include <QByteArray>

#include <string>

namespace TestServers {

// One SM2 key pair as the client stores it: public 64 bytes, private 32 bytes.
inline bool serviceKeyPair(std::string *publicKey, std::string *privateKey) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        unsigned char *pub = nullptr;
        unsigned char *priv = nullptr;
        if (tsl_generate_key_pair(&pub, &priv) != 1) continue;
        publicKey->assign(reinterpret_cast<const char *>(pub), 64);
        privateKey->assign(reinterpret_cast<const char *>(priv), 32);
        tsl_free(pub, 64);
        tsl_free(priv, 32);
        return true;
    }
    return false;
}

// A fresh bundle with its private keys, serialised: what the account's own query returns;
// the module hands others its public halves.
inline QByteArray serviceNewBundle() {
    wire::E2EKeysPrivateBundle bundle;
    bool ok = serviceKeyPair(bundle.mutable_identitykey()->mutable_publickey(),
                             bundle.mutable_identitykey()->mutable_privatekey()) &&
              serviceKeyPair(bundle.mutable_signedkey()->mutable_publickey(),
                             bundle.mutable_signedkey()->mutable_privatekey());
    for (int i = 0; ok && i < 100; ++i) {
        wire::E2EOneTimeKey *key = bundle.add_onetimeprekeys();
        ok = serviceKeyPair(key->mutable_publickey(), key->mutable_privatekey());
    }
    return ok ? QByteArray::fromStdString(bundle.SerializeAsString()) : QByteArray();
}

} // namespace TestServers
