#pragma once

// Real end-to-end key bundles for tests: fresh SM2 key pairs for the identity key, the
// sign key and the 100 one-time keys, loaded whole (own or group bundle) or public halves
// only (a contact's bundle) into a key-bundle manager. Header-only: it calls the crypto
// library, which every test that uses it links; the process needs an InitOpenSSL.

#include "crypto/keybundle.h"
#include "crypto/tsl_encrypt.h"
#include "support/fakes/ScopedInstall.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace TestSupport {

struct E2EKeyBundle {
    QString name;
    SMKeyPair identity; // (private, public)
    SMKeyPair sign;
    QList<SMKeyPair> onetime; // 100 pairs, index = position

    static SMKeyPair newPair() {
        unsigned char *pub = nullptr;
        unsigned char *priv = nullptr;
        SMKeyPair pair;
        // A rejected random number is rare; try again.
        for (int attempt = 0; attempt < 8 && pair.first.isEmpty(); ++attempt) {
            if (tsl_generate_key_pair(&pub, &priv) == 1) {
                pair = SMKeyPair(QByteArray(reinterpret_cast<const char *>(priv), 32),
                                 QByteArray(reinterpret_cast<const char *>(pub), 64));
                tsl_free(pub, 64);
                tsl_free(priv, 32);
                pub = priv = nullptr;
            }
        }
        return pair;
    }

    static E2EKeyBundle generate(const QString &name) {
        E2EKeyBundle b;
        b.name = name;
        b.identity = newPair();
        b.sign = newPair();
        for (int i = 0; i < SMKeysBundle::kOnetimeKeyCount; ++i) b.onetime.append(newPair());
        return b;
    }

    // Private and public halves: the own bundle, or a group's bundle.
    void loadEntire(KeyBundleManager &m) const {
        m.setIDKey(name, identity.first, identity.second);
        m.setSignKey(name, sign.first, sign.second);
        for (int i = 0; i < onetime.size(); ++i)
            m.setOTKey(name, i, onetime.at(i).first, onetime.at(i).second);
    }

    // Public halves only: a contact's bundle as the server hands it out.
    void loadPublic(KeyBundleManager &m) const {
        m.setIDPublicKey(name, identity.second);
        m.setSignPublicKey(name, sign.second);
        for (int i = 0; i < onetime.size(); ++i) m.setOTPublicKey(name, i, onetime.at(i).second);
    }
};

// Two parties and a group as their two devices see them: each side holds its own bundle
// whole, the other party's public halves and the group's bundle whole.
struct E2ETwoSides {
    E2EKeyBundle a, b, group;
    KeyBundleManager sideA, sideB;

    void generate(const QString &nameA, const QString &nameB, const QString &groupName) {
        a = E2EKeyBundle::generate(nameA);
        b = E2EKeyBundle::generate(nameB);
        group = E2EKeyBundle::generate(groupName);
        a.loadEntire(sideA);
        b.loadPublic(sideA);
        group.loadEntire(sideA);
        b.loadEntire(sideB);
        a.loadPublic(sideB);
        group.loadEntire(sideB);
    }
};

// Points KeyBundleManager::shareInstance() at a manager (filled with the bundles above) for
// the life of one guard.
using ScopedKeyBundleManager = ScopedInstall<KeyBundleManager, &KeyBundleManager::setShareInstance>;

} // namespace TestSupport
