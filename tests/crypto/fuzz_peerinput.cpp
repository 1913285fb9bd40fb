// libFuzzer target (built only with clang) for what peers send to the end-to-end layer, with
// fixed key pairs on both sides so that the decryption road is reached. The first byte picks:
//  0: a message body: the text in the input is sealed by the peer and the envelope garbled
//     at the positions the input names, then opened by the local side. An opened body is the
//     text sealed (never another), and a refused one leaves the receive chain as it was: the
//     untouched envelope still opens to its text.
//  1: a contact's public key bundle (protobuf bytes) stored for a new contact, then a message
//     sealed to it; keys of any length or content must not break sealing.
//  2: an attachment key block (head JSON), read, written back and read again to the same
//     fields; and the input as an encrypted head and as a quoted reply's cipher text.

#include "core/types.h"
#include "crypto/filecrypt.h"
#include "crypto/keybundle.h"
#include "crypto/keybundleloader.h"
#include "crypto/messagecrypt.h"
#include "crypto/messageenvelope.h"
#include "crypto/sm2.h"
#include "protocol/payloadKeyBundle.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

// Private keys: the local identity, sign and one-time key, then the peer's.
const char *const kPrivateKeys[6] = {
    "14886d39be75eb04e3e01a295022413680658d9a74538255ecca03d86f7d8aa3",
    "108c927f21e71b8f02c3f09b7d4d85740ddfa6bb2674a7eb18049a3f3ea8e042",
    "5152b23a6e5a089e5681ab2b679382da736ee2569f603703b1f161f499e36c0d",
    "dfdd5588f3d3b92fedc2ee6c9cf4572433e3a946debf1dbbd30f491fc8c76346",
    "49fb5ecf5ec4d6c78c3c0bdcad5944b324709183dab9627638324994c1001f72",
    "9a9875e83749905aacb8e7201873a3fe311d0186135354c325cd9b8f737d4d16",
};
const QString kLocal = QStringLiteral("fa");
const QString kPeer = QStringLiteral("fb");

const SMKeyPair *fixedKeys() {
    static SMKeyPair keys[6];
    static const bool made = [] {
        for (int i = 0; i < 6; ++i) {
            const QByteArray d = QByteArray::fromHex(kPrivateKeys[i]);
            QByteArray q(64, '\0'), reduced(32, '\0');
            if (ecc_make_key(reinterpret_cast<unsigned char *>(q.data()),
                             reinterpret_cast<unsigned char *>(reduced.data()),
                             reinterpret_cast<const unsigned char *>(d.constData())) != 1 ||
                reduced != d)
                return false;
            keys[i] = SMKeyPair(d, q);
        }
        return true;
    }();
    if (!made) std::abort();
    return keys;
}

// One side of the pair: its own keys whole, the other side's public halves.
void loadSide(KeyBundleManager &manager, bool local) {
    const SMKeyPair *keys = fixedKeys();
    const int own = local ? 0 : 3, other = local ? 3 : 0;
    const QString self = local ? kLocal : kPeer, peer = local ? kPeer : kLocal;
    manager.setIDKey(self, keys[own].first, keys[own].second);
    manager.setSignKey(self, keys[own + 1].first, keys[own + 1].second);
    manager.setIDPublicKey(peer, keys[other].second);
    manager.setSignPublicKey(peer, keys[other + 1].second);
    // The one-time index follows the clock: one pair stands at every index.
    for (int i = 0; i < SMKeysBundle::kOnetimeKeyCount; ++i) {
        manager.setOTKey(self, i, keys[own + 2].first, keys[own + 2].second);
        manager.setOTPublicKey(peer, i, keys[other + 2].second);
    }
}

struct Sides {
    KeyBundleManager local, peer;
    Sides() {
        loadSide(local, true);
        loadSide(peer, false);
    }
    ~Sides() { KeyBundleManager::setShareInstance(nullptr); }
};

void garbledBody(const QByteArray &input) {
    if (input.isEmpty()) return;
    const int textLength = qMin(int(uint8_t(input[0])), input.size() - 1);
    const QString text = QString::fromUtf8(input.mid(1, textLength));
    if (text.isEmpty()) return;
    const QByteArray edits = input.mid(1 + textLength);

    Sides sides;
    KeyBundleManager::setShareInstance(&sides.peer);
    const QString body = Orvo::sealMessage(kPeer, kLocal, text);
    if (body.isEmpty()) std::abort();
    QString garbled = body;
    for (int i = 0; i + 2 < edits.size(); i += 3) {
        const int at = ((uint8_t(edits[i]) << 8) | uint8_t(edits[i + 1])) % garbled.size();
        garbled[at] = QChar(ushort(uint8_t(edits[i + 2])));
    }

    KeyBundleManager::setShareInstance(&sides.local);
    const QString version = Orvo::currentEncryptVersion();
    if (garbled != body) {
        const Orvo::OpenedMessage opened =
            Orvo::openMessage(kLocal, kPeer, false, version, garbled, QStringLiteral("m1"));
        if (opened.ok && opened.endToEnd && opened.text != text) std::abort();
        if (!opened.ok && !opened.text.isEmpty()) std::abort();
    }
    const Orvo::OpenedMessage genuine =
        Orvo::openMessage(kLocal, kPeer, false, version, body, QStringLiteral("m2"));
    if (!genuine.ok || !genuine.endToEnd || genuine.text != text) std::abort();
}

void peerBundle(const QByteArray &input) {
    wire::E2EKeysPublicBundle bundle;
    if (!bundle.ParsePartialFromArray(input.constData(), input.size())) return;
    Sides sides;
    const QString contact = QStringLiteral("fc");
    const int stored = Orvo::storePublicKeyBundle(sides.local, contact, bundle);
    if (stored < 0 || stored > 2 + bundle.onetimeprekeys_size()) std::abort();
    KeyBundleManager::setShareInstance(&sides.local);
    Orvo::sealMessage(kLocal, contact, QStringLiteral("hello"));
}

void keyBlockAndHeads(const QByteArray &input) {
    Orvo::encryptAttachmentHead head;
    head.loadFromJson(QString::fromUtf8(input));
    Orvo::encryptAttachmentHead again;
    again.loadFromJson(head.dumpToJson());
    if (again.isSent != head.isSent || again.self != head.self || again.other != head.other ||
        again.otkIndex != head.otkIndex || again.ratchetCount != head.ratchetCount ||
        again.messageMF != head.messageMF)
        std::abort();

    Sides sides;
    KeyBundleManager::setShareInstance(&sides.local);
    Orvo::messageHeadDecryption(kLocal, kPeer, input);
    Orvo::openReplyText(kLocal, kPeer, Orvo::currentEncryptVersion(), QString::fromUtf8(input));
    Orvo::openMessage(kLocal, kPeer, true, Orvo::currentEncryptVersion(),
                      QString::fromLatin1(input), QStringLiteral("m3"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static InitOpenSSL openssl;
    if (size < 1) return 0;
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, int(size) - 1);
    switch (data[0] % 3) {
    case 0: garbledBody(input); break;
    case 1: peerBundle(input); break;
    default: keyBlockAndHeads(input); break;
    }
    return 0;
}
