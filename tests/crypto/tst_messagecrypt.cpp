// End-to-end messages between two real parties: A encrypts, B decrypts through the receive
// chain, A reads its own copy through the send chain, the group pair, heads and quoted
// replies, the refusals (noise from a wrong key among them), the legacy path, and what the
// debug log may never contain.

#include "crypto/EncryptManager.h"
#include "crypto/filecrypt.h"
#include "crypto/keybundle.h"
#include "crypto/legacycrypt.h"
#include "crypto/legacysettings.h"
#include "crypto/messagecrypt.h"
#include "crypto/messageenvelope.h"
#include "crypto/sm2.h"
#include "crypto/velsk.h"
#include "protocol/payloadKeyBundle.h"

#include "core/types.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/E2EKeyBundles.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

#include <functional>
#include <memory>

using TestSupport::E2EKeyBundle;
using TestSupport::ScopedKeyBundleManager;

namespace {

QByteArray bytesOf(const std::string &s) { return QByteArray(s.data(), int(s.size())); }

// The legacy form of a text: hex of AES-256-CBC under the configured legacy key and IV.
QString legacyHex(const QByteArray &plain) {
    QByteArray out(plain.size() + 32, '\0');
    quint32 written = 0;
    const QByteArray key = Orvo::cLegacyKey(), iv = Orvo::cLegacyIV();
    if (!Orvo::aes256Encrypt(reinterpret_cast<const uchar *>(plain.constData()),
                             quint32(plain.size()), reinterpret_cast<uchar *>(out.data()), &written,
                             reinterpret_cast<const uchar *>(key.constData()),
                             reinterpret_cast<const uchar *>(iv.constData())))
        return QString();
    return QString::fromLatin1(out.left(int(written)).toHex());
}

// A fixed pair of parties, with message factors picked so that a body sealed from A's send
// chain, taken apart under A's receive chain, ends in a valid padding: the HMAC (keyed by
// the factor alone) passes under any chain key, and so does the padding here, so only the
// check that the bytes are UTF-8 text stands between the noise and the reader.
// Private keys: A's identity, sign and one-time key, then B's.
const char *const kFixedPrivateKeys[6] = {
    "14886d39be75eb04e3e01a295022413680658d9a74538255ecca03d86f7d8aa3",
    "108c927f21e71b8f02c3f09b7d4d85740ddfa6bb2674a7eb18049a3f3ea8e042",
    "5152b23a6e5a089e5681ab2b679382da736ee2569f603703b1f161f499e36c0d",
    "dfdd5588f3d3b92fedc2ee6c9cf4572433e3a946debf1dbbd30f491fc8c76346",
    "49fb5ecf5ec4d6c78c3c0bdcad5944b324709183dab9627638324994c1001f72",
    "9a9875e83749905aacb8e7201873a3fe311d0186135354c325cd9b8f737d4d16",
};
constexpr int kFixedIndex = 7;
constexpr int kFixedCount = 3;
const QString kFixedA = QStringLiteral("fa");
const QString kFixedB = QStringLiteral("fb");

// A's side of the fixed pair: A's keys whole, B's public halves, at the one index.
bool loadFixedPair(KeyBundleManager &m) {
    SMKeyPair keys[6];
    for (int i = 0; i < 6; ++i) {
        const QByteArray d = QByteArray::fromHex(kFixedPrivateKeys[i]);
        QByteArray q(64, '\0'), reduced(32, '\0');
        if (ecc_make_key(reinterpret_cast<unsigned char *>(q.data()),
                         reinterpret_cast<unsigned char *>(reduced.data()),
                         reinterpret_cast<const unsigned char *>(d.constData())) != 1 ||
            reduced != d)
            return false;
        keys[i] = SMKeyPair(d, q);
    }
    m.setIDKey(kFixedA, keys[0].first, keys[0].second);
    m.setSignKey(kFixedA, keys[1].first, keys[1].second);
    m.setOTKey(kFixedA, kFixedIndex, keys[2].first, keys[2].second);
    m.setIDPublicKey(kFixedB, keys[3].second);
    m.setSignPublicKey(kFixedB, keys[4].second);
    m.setOTPublicKey(kFixedB, kFixedIndex, keys[5].second);
    return true;
}

} // namespace

class MessageCryptTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void oneTimeIndexFollowsTheDay_data();
    void oneTimeIndexFollowsTheDay();
    void twoPartiesEndToEnd_data();
    void twoPartiesEndToEnd();
    void wrongChainNoiseIsNeverText_data();
    void wrongChainNoiseIsNeverText();
    void replyUnderAnotherKeyIsRefused();
    void groupPair();
    void ratchetMovesOnEvenWhenEncryptionFails();
    void refusals_data();
    void refusals();
    void badSignatureRefusedBeforeAnyKeyLookup();
    void headAndReplyBetweenTheParties();
    void missingHeadKey();
    void legacyPathIsNeverEndToEnd_data();
    void legacyPathIsNeverEndToEnd();
    void logHoldsNoSecrets();
    void constantTimeComparison();
    void damagedEnvelopesNeverReadWrongly();
    void everythingAtOnceFromManyThreads();

private:
    // Rebuilds A's message to B with a changed envelope or head (under A's keys).
    QString tampered(const QString &body, const std::function<void(wire::E2EMessage &)> &envelope,
                     const std::function<void(wire::E2EMessageHead &)> &head);

    std::unique_ptr<InitOpenSSL> _openssl;
    TestSupport::E2ETwoSides _sides;
    const E2EKeyBundle &_a = _sides.a;
    const E2EKeyBundle &_b = _sides.b;
    const E2EKeyBundle &_g = _sides.group;
    KeyBundleManager &_sideA = _sides.sideA;
    KeyBundleManager &_sideB = _sides.sideB;
};

void MessageCryptTest::initTestCase() {
    _openssl = std::make_unique<InitOpenSSL>();
    // The deployment's legacy key and IV; the program has none of its own.
    QVERIFY(Orvo::cSetLegacyKey(QByteArray(32, '\x5c')));
    QVERIFY(Orvo::cSetLegacyIV(QByteArray(16, '\x36')));
    _sides.generate(QStringLiteral("u2001"), QStringLiteral("u2002"),
                    QStringLiteral("u2001_1700000001"));
}

void MessageCryptTest::oneTimeIndexFollowsTheDay_data() {
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("index");
    QTest::newRow("day 1") << 1 << 1;
    QTest::newRow("day 99") << 99 << 99;
    QTest::newRow("day 100") << 100 << 0;
    QTest::newRow("day 200") << 200 << 0;
    QTest::newRow("day 300") << 300 << 0;
    QTest::newRow("day 366") << 366 << 66;
}

void MessageCryptTest::oneTimeIndexFollowsTheDay() {
    QFETCH(int, day);
    QFETCH(int, index);
    QCOMPARE(Orvo::oneTimeIndexForDayOfYear(day), index);
}

void MessageCryptTest::twoPartiesEndToEnd_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("short") << QStringLiteral("hello");
    QTest::newRow("15 bytes") << QStringLiteral("123456789012345");
    QTest::newRow("16 bytes") << QStringLiteral("1234567890123456");
    QTest::newRow("17 bytes") << QStringLiteral("12345678901234567");
    QTest::newRow("non-ASCII") << QStringLiteral("\u4f60\u597d, \u00e9t\u00e9 \U0001F30D");
    QTest::newRow("long") << QString(5000, QLatin1Char('z'));
}

void MessageCryptTest::twoPartiesEndToEnd() {
    QFETCH(QString, text);
    QString body;
    Orvo::encryptHead sent;
    {
        ScopedKeyBundleManager onA(&_sideA);
        body = Orvo::sealMessage(_a.name, _b.name, text, &sent);
        QVERIFY(!body.isEmpty());
        QCOMPARE(sent.messageMF.size(), 32);
        QCOMPARE(sent.messageSignature.size(), 128);
        QCOMPARE(sent.messageHMAC.size(), 32);
        QVERIFY(sent.ratchetCount >= 1 && sent.ratchetCount <= 1000);

        // n bytes of text give 16 * (n / 16 + 1) bytes of cipher.
        const wire::E2EMessage envelope = protobuf::KeyBundle::e2eMessageFrom(body.toLatin1());
        QVERIFY(envelope.has_type());
        QCOMPARE(envelope.type(), wire::E2E_GM);
        const int n = text.toUtf8().size();
        QCOMPARE(int(envelope.messagecontent().size()), 16 * (n / 16 + 1));

        // A's own copy, through the send chain.
        const Orvo::OpenedMessage own =
            Orvo::openMessage(_a.name, _b.name, true, QStringLiteral("1"), body);
        QCOMPARE(own.text, text);
        QVERIFY(own.endToEnd);
        // The own copy is not readable through the receive chain. Only the padding and the
        // UTF-8 check can tell (see wrongChainNoiseIsNeverText); noise that a one-block body
        // turns into passes both about once in 1.5 million.
        QVERIFY(!Orvo::openMessage(_a.name, _b.name, false, QStringLiteral("1"), body).ok);
    }
    ScopedKeyBundleManager onB(&_sideB);
    const Orvo::OpenedMessage received =
        Orvo::openMessage(_b.name, _a.name, false, QStringLiteral("1"), body);
    QVERIFY(received.ok);
    QVERIFY(received.endToEnd);
    QCOMPARE(received.text, text);
    QCOMPARE(received.head.otkIndex, sent.otkIndex);
    QCOMPARE(received.head.ratchetCount, sent.ratchetCount);
    QCOMPARE(received.head.messageMF, sent.messageMF);
}

void MessageCryptTest::wrongChainNoiseIsNeverText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("factor");
    QTest::newRow("one block")
        << QStringLiteral("123456789012345")
        << QByteArray("0ab7a794cb8e9ce622f7fd72451562044f3c3d7c514136ffe94e6e0acdc8b0e8");
    QTest::newRow("two blocks")
        << QStringLiteral("12345678901234567")
        << QByteArray("027cda7b95cc901d4a16a3697469245b769f0bb85d7529f3df80a3a891df0df3");
    QTest::newRow("non-ASCII")
        << QStringLiteral("\u4f60\u597d, \u00e9t\u00e9 \U0001F30D")
        << QByteArray("76cd244419482b290d3df0508c5590980d36494efecc438df3d4c0ddb40a3f5e");
}

void MessageCryptTest::wrongChainNoiseIsNeverText() {
    QFETCH(QString, text);
    QFETCH(QByteArray, factor);
    KeyBundleManager m;
    QVERIFY(loadFixedPair(m));
    ScopedKeyBundleManager scoped(&m);
    Orvo::encryptHead head;
    head.otkIndex = kFixedIndex;
    head.ratchetCount = kFixedCount;
    head.messageMF = QByteArray::fromHex(factor);
    const QByteArray sendChain = m.sendChainKey(kFixedA, kFixedB, kFixedIndex, kFixedCount);
    const QByteArray cipher = Orvo::encryptWithChainKey(sendChain, text, head, QString());
    QVERIFY(!cipher.isEmpty());

    // The case itself: under the receive chain the HMAC matches and the padding is valid.
    const QByteArray receiveChain = m.receiveChainKey(kFixedA, kFixedB, kFixedIndex, kFixedCount);
    QVERIFY(receiveChain.size() == 32 && receiveChain != sendChain);
    QByteArray key, iv, mac, hmac, noise;
    QVERIFY(EncryptManager::calculateMsgEncryptKey(receiveChain, head.messageMF, key, iv, mac));
    QVERIFY(EncryptManager::calculateHMAC(cipher, mac, hmac));
    QCOMPARE(hmac, head.messageHMAC);
    QVERIFY(EncryptManager::decryptData_v_sm4(cipher, noise, key, iv));

    QCOMPARE(Orvo::messageSentDecryption(kFixedA, kFixedB, head, cipher), text);
    QCOMPARE(Orvo::messageReceivedDecryption(kFixedA, kFixedB, head, cipher), QString());
}

void MessageCryptTest::replyUnderAnotherKeyIsRefused() {
    KeyBundleManager m;
    QVERIFY(loadFixedPair(m));
    ScopedKeyBundleManager scoped(&m);
    const QByteArray quote("quoted words");
    // A key picked so that the pair's head key takes its cipher apart into a valid padding.
    const QByteArray otherKey =
        QByteArray::fromHex("ea6b336a2242efac61c8f28b031f1b0ceef97e74a3f82a6e95a1cdae80f9e980");
    QByteArray cipher, noise;
    QVERIFY(EncryptManager::encryptHead_ECDH(quote, cipher, otherKey));
    QVERIFY(EncryptManager::decryptHead_ECDH(cipher, noise, m.headKey(kFixedA, kFixedB)));
    QCOMPARE(Orvo::messageReplyDecryption(kFixedA, kFixedB, QString::fromLatin1(cipher.toHex())),
             QString());
    const QString sound =
        Orvo::messageReplyEncryption(kFixedA, kFixedB, QString::fromLatin1(quote));
    QCOMPARE(Orvo::messageReplyDecryption(kFixedA, kFixedB, sound), QString::fromLatin1(quote));
}

void MessageCryptTest::groupPair() {
    const QString text = QStringLiteral("to the whole group");
    QString body;
    {
        ScopedKeyBundleManager onA(&_sideA);
        body = Orvo::sealMessage(_g.name, _g.name, text);
        QVERIFY(!body.isEmpty());
        QCOMPARE(Orvo::openMessage(_g.name, _g.name, true, QStringLiteral("1"), body).text, text);
    }
    ScopedKeyBundleManager onB(&_sideB);
    const Orvo::OpenedMessage received =
        Orvo::openMessage(_g.name, _g.name, false, QStringLiteral("1"), body);
    QCOMPARE(received.text, text);
    QVERIFY(received.endToEnd);
}

void MessageCryptTest::ratchetMovesOnEvenWhenEncryptionFails() {
    KeyBundleManager m;
    _a.loadEntire(m);
    ScopedKeyBundleManager scoped(&m);
    Orvo::encryptHead head;
    // B's bundle is unknown: no chain key, but the count is used up.
    QVERIFY(Orvo::messageEncryption(_a.name, _b.name, QStringLiteral("x"), head).isEmpty());
    QCOMPARE(head.ratchetCount, 1);
    _b.loadPublic(m);
    QVERIFY(!Orvo::messageEncryption(_a.name, _b.name, QStringLiteral("x"), head).isEmpty());
    QCOMPARE(head.ratchetCount, 2);
    const int today = Orvo::currentOneTimeIndex();
    QVERIFY(head.otkIndex == today || head.otkIndex == (today + 1) % 100);
}

QString MessageCryptTest::tampered(const QString &body,
                                   const std::function<void(wire::E2EMessage &)> &envelope,
                                   const std::function<void(wire::E2EMessageHead &)> &head) {
    ScopedKeyBundleManager onA(&_sideA);
    wire::E2EMessage e = protobuf::KeyBundle::e2eMessageFrom(body.toLatin1());
    const QByteArray record = Orvo::messageHeadDecryption(_a.name, _b.name, bytesOf(e.head()));
    wire::E2EMessageHead h = protobuf::KeyBundle::e2eMessageHeadFrom(record);
    if (head) head(h);
    // Serialised as it stands, so that values no builder would write reach the reader.
    const QByteArray newRecord = QByteArray::fromStdString(h.SerializePartialAsString());
    const QByteArray sealed = Orvo::messageHeadEncryption(_a.name, _b.name, newRecord);
    e.set_head(sealed.constData(), size_t(sealed.size()));
    if (envelope) envelope(e);
    return QString::fromLatin1(QByteArray::fromStdString(e.SerializePartialAsString()).toBase64());
}

void MessageCryptTest::refusals_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("logged");
    QTest::newRow("signature byte") << "signature"
                                    << "chechHeadSignature failed";
    QTest::newRow("HMAC byte") << "hmac"
                               << "decrypt hmac not match";
    QTest::newRow("cipher byte") << "cipher"
                                 << "chechHeadSignature failed";
    QTest::newRow("message factor byte") << "mf"
                                         << "decrypt hmac not match";
    QTest::newRow("head record byte") << "head bytes"
                                      << "decrypt head failed.";
    QTest::newRow("no head key") << "no head key"
                                 << "get head key failed";
    QTest::newRow("envelope without head") << "no head"
                                           << "not has_head";
    QTest::newRow("envelope without content") << "no content"
                                              << "not has_messagecontent";
    QTest::newRow("other known type") << "type"
                                      << "e2emsg type not E2E_GM";
    QTest::newRow("type outside the schema") << "type 7"
                                             << "e2emsg type not E2E_GM";
    QTest::newRow("not an envelope") << "garbage"
                                     << "not has_head";
    // The head's 64-bit counts must not wrap onto the real index or count.
    QTest::newRow("index beyond 32 bits") << "index 2^32"
                                          << "chain key empty";
    QTest::newRow("count beyond 32 bits") << "count 2^32"
                                          << "chain key empty";
}

void MessageCryptTest::refusals() {
    QFETCH(QString, damage);
    QFETCH(QString, logged);
    const QString text = QStringLiteral("secret plans");
    QString body;
    {
        ScopedKeyBundleManager onA(&_sideA);
        body = Orvo::sealMessage(_a.name, _b.name, text);
    }
    QVERIFY(!body.isEmpty());
    auto flip = [](std::string *s, int at) { (*s)[size_t(at)] = char((*s)[size_t(at)] ^ 0x01); };

    if (damage == "signature")
        body = tampered(body, {},
                        [&](wire::E2EMessageHead &h) { flip(h.mutable_message_signature(), 10); });
    else if (damage == "hmac")
        body = tampered(body, {},
                        [&](wire::E2EMessageHead &h) { flip(h.mutable_message_hmac(), 31); });
    else if (damage == "mf")
        body =
            tampered(body, {}, [&](wire::E2EMessageHead &h) { flip(h.mutable_message_mf(), 0); });
    else if (damage == "cipher")
        body =
            tampered(body, [&](wire::E2EMessage &e) { flip(e.mutable_messagecontent(), 3); }, {});
    else if (damage == "head bytes")
        body = tampered(
            body, [&](wire::E2EMessage &e) { flip(e.mutable_head(), int(e.head().size()) - 17); },
            {});
    else if (damage == "no head")
        body = tampered(body, [](wire::E2EMessage &e) { e.clear_head(); }, {});
    else if (damage == "no content")
        body = tampered(body, [](wire::E2EMessage &e) { e.clear_messagecontent(); }, {});
    else if (damage == "type")
        body = tampered(body, [](wire::E2EMessage &e) { e.set_type(wire::E2E_OPENSSL); }, {});
    else if (damage == "type 7") // field 1, varint 7, ahead of a type-less envelope
        body = QString::fromLatin1(
            QByteArray(
                QByteArray("\x08\x07", 2) +
                QByteArray::fromBase64(
                    tampered(body, [](wire::E2EMessage &e) { e.clear_type(); }, {}).toLatin1()))
                .toBase64());
    else if (damage == "index 2^32")
        body = tampered(body, {}, [](wire::E2EMessageHead &h) {
            h.set_otkindex(h.otkindex() + (qint64(1) << 32));
        });
    else if (damage == "count 2^32")
        body = tampered(body, {}, [](wire::E2EMessageHead &h) {
            h.set_ratchetcount(h.ratchetcount() + (qint64(1) << 32));
        });
    else if (damage == "garbage") body = QStringLiteral("bm90IGFuIGVudmVsb3Bl");

    KeyBundleManager receiver;
    _b.loadEntire(receiver);
    if (damage != "no head key") _a.loadPublic(receiver);
    ScopedKeyBundleManager onB(&receiver);

    TestSupport::TempWorkingDir workdir;
    TestSupport::LogCapture log;
    const Orvo::OpenedMessage opened =
        Orvo::openMessage(_b.name, _a.name, false, QStringLiteral("1"), body);
    QVERIFY(!opened.ok);
    QVERIFY(!opened.endToEnd);
    QVERIFY(opened.text.isEmpty());
    QVERIFY2(log.contains(logged), qPrintable(log.text()));
    // Refused before the body was decrypted.
    QVERIFY(!log.contains(QStringLiteral("decrypt failed!")));
}

void MessageCryptTest::badSignatureRefusedBeforeAnyKeyLookup() {
    Orvo::encryptHead head;
    QByteArray cipher;
    {
        ScopedKeyBundleManager onA(&_sideA);
        cipher = Orvo::messageEncryption(_a.name, _b.name, QStringLiteral("hi"), head);
    }
    head.messageSignature[70] = char(head.messageSignature[70] ^ 0x40);
    KeyBundleManager empty; // knows no bundle at all
    ScopedKeyBundleManager scoped(&empty);
    TestSupport::TempWorkingDir workdir;
    TestSupport::LogCapture log;
    QVERIFY(Orvo::messageReceivedDecryption(_b.name, _a.name, head, cipher).isEmpty());
    QVERIFY(log.contains(QStringLiteral("chechHeadSignature failed")));
    QVERIFY(!log.contains(QStringLiteral("chain key empty")));
}

void MessageCryptTest::headAndReplyBetweenTheParties() {
    const QString quote = QStringLiteral("quoted \u00fcber text");
    QString hex, again;
    QByteArray sealedHead;
    const QByteArray record("\x08\x05\x10\x07\x1a\x00", 6);
    {
        ScopedKeyBundleManager onA(&_sideA);
        hex = Orvo::messageReplyEncryption(_a.name, _b.name, quote);
        again = Orvo::messageReplyEncryption(_a.name, _b.name, quote);
        sealedHead = Orvo::messageHeadEncryption(_a.name, _b.name, record);
    }
    QVERIFY(!hex.isEmpty());
    QCOMPARE(again, hex); // one head key and IV per pair: equal quotes, equal ciphers
    QCOMPARE(hex, hex.toLower());
    QCOMPARE(sealedHead.size(), 16);

    ScopedKeyBundleManager onB(&_sideB);
    QCOMPARE(Orvo::messageReplyDecryption(_b.name, _a.name, hex), quote);
    QCOMPARE(Orvo::openReplyText(_b.name, _a.name, QStringLiteral("1"), hex), quote);
    QCOMPARE(Orvo::messageHeadDecryption(_b.name, _a.name, sealedHead), record);
    // Another pair's head key does not open it.
    QVERIFY(Orvo::messageReplyDecryption(_g.name, _g.name, hex) != quote);
}

void MessageCryptTest::missingHeadKey() {
    KeyBundleManager m;
    _a.loadEntire(m); // B unknown
    ScopedKeyBundleManager scoped(&m);
    TestSupport::TempWorkingDir workdir;
    TestSupport::LogCapture log;
    QVERIFY(Orvo::messageHeadEncryption(_a.name, _b.name, "head").isEmpty());
    QVERIFY(Orvo::messageHeadDecryption(_a.name, _b.name, QByteArray(16, 'x')).isEmpty());
    QVERIFY(Orvo::messageReplyEncryption(_a.name, _b.name, QStringLiteral("q")).isEmpty());
    QVERIFY(Orvo::messageReplyDecryption(_a.name, _b.name, QStringLiteral("00ff")).isEmpty());
    QVERIFY(Orvo::sealMessage(_a.name, _b.name, QStringLiteral("q")).isEmpty());
    QVERIFY(log.contains(QStringLiteral("messageHeadEncryption get head failed. key empty")));
    QVERIFY(log.contains(QStringLiteral("get head key failed")));
    QVERIFY(log.contains(
        QStringLiteral("messageReplyEncryption faild, head key empty. self:u2001, other:u2002")));
    QVERIFY(log.contains(QStringLiteral("messageReplyDecryption faild, head key empty.")));
}

void MessageCryptTest::legacyPathIsNeverEndToEnd_data() {
    QTest::addColumn<QString>("version");
    QTest::newRow("no version") << QString();
    QTest::newRow("version 0") << QStringLiteral("0");
    QTest::newRow("version 2") << QStringLiteral("2");
}

void MessageCryptTest::legacyPathIsNeverEndToEnd() {
    QFETCH(QString, version);
    ScopedKeyBundleManager onB(&_sideB);
    const QString body = legacyHex("an old message");
    QVERIFY(!body.isEmpty());
    const Orvo::OpenedMessage opened = Orvo::openMessage(_b.name, _a.name, false, version, body);
    QVERIFY(opened.ok);
    QCOMPARE(opened.text, QStringLiteral("an old message"));
    QVERIFY(!opened.endToEnd);
    QCOMPARE(Orvo::openReplyText(_b.name, _a.name, version, body),
             QStringLiteral("an old message"));

    // A current body sent down the legacy path is not read, and a legacy body that claims
    // the current version is not either.
    QString current;
    {
        ScopedKeyBundleManager onA(&_sideA);
        current = Orvo::sealMessage(_a.name, _b.name, QStringLiteral("new"));
    }
    const Orvo::OpenedMessage misread =
        Orvo::openMessage(_b.name, _a.name, false, version, current);
    QVERIFY(!misread.ok && !misread.endToEnd);
    QVERIFY(!Orvo::openMessage(_b.name, _a.name, false, QStringLiteral("1"), body).ok);
}

void MessageCryptTest::logHoldsNoSecrets() {
    // A marker text that cannot appear by chance, every key involved, and the derived
    // message keys: none may reach the log, in any of the usual encodings.
    const QString text = QStringLiteral("Marker-Plaintext-7f3a9c");
    TestSupport::TempWorkingDir workdir;
    QVERIFY(workdir.isValid());
    TestSupport::LogCapture log;

    Orvo::encryptHead head;
    QString body, hex;
    {
        ScopedKeyBundleManager onA(&_sideA);
        body = Orvo::sealMessage(_a.name, _b.name, text, &head);
        hex = Orvo::messageReplyEncryption(_a.name, _b.name, text);
        // Failures that log: an unknown peer, a broken signature.
        Orvo::encryptHead other;
        Orvo::messageEncryption(_a.name, QStringLiteral("u9999"), text, other);
    }
    QVERIFY(!body.isEmpty());
    QString hmacRefused;
    {
        ScopedKeyBundleManager onB(&_sideB);
        QCOMPARE(Orvo::openMessage(_b.name, _a.name, false, QStringLiteral("1"), body).text, text);
        QCOMPARE(Orvo::messageReplyDecryption(_b.name, _a.name, hex), text);
        const QString forged = tampered(
            body, {}, [](wire::E2EMessageHead &h) { (*h.mutable_message_hmac())[0] ^= 1; });
        ScopedKeyBundleManager onBAgain(&_sideB);
        QVERIFY(!Orvo::openMessage(_b.name, _a.name, false, QStringLiteral("1"), forged).ok);
        QVERIFY(!Orvo::messageReplyDecryption(_b.name, _a.name, hex.left(30)).size());
    }

    QList<QByteArray> secrets;
    secrets << head.messageMF;
    const QByteArray chain =
        _sideA.sendChainKey(_a.name, _b.name, head.otkIndex, head.ratchetCount);
    QByteArray key, iv, mac;
    QVERIFY(EncryptManager::calculateMsgEncryptKey(chain, head.messageMF, key, iv, mac));
    secrets << chain << key << iv << mac << _sideA.headKey(_a.name, _b.name);
    secrets << _a.identity.first << _a.sign.first << _b.identity.first << _b.sign.first;
    secrets << _a.onetime[head.otkIndex].first << _b.onetime[head.otkIndex].first;

    const QString logged = log.text();
    QVERIFY(logged.contains(QStringLiteral("chain key empty"))); // the capture works
    QVERIFY(logged.contains(QStringLiteral("hmac not match")));
    QVERIFY(!logged.contains(text));
    // Binary key bytes cannot stand in a text log as they are; their text forms can.
    for (const QByteArray &s : secrets) {
        QCOMPARE(s.size() >= 16, true);
        for (const QByteArray &form :
             {s.toHex(), s.toHex().toUpper(), s.toBase64(),
              s.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)})
            QVERIFY2(!logged.contains(QString::fromLatin1(form)), form.constData());
    }
}

void MessageCryptTest::constantTimeComparison() {
    QVERIFY(Orvo::constantTimeEquals(QByteArray(), QByteArray()));
    QVERIFY(Orvo::constantTimeEquals(QByteArray(32, 'a'), QByteArray(32, 'a')));
    QVERIFY(!Orvo::constantTimeEquals(QByteArray(32, 'a'), QByteArray(31, 'a')));
    QByteArray last(32, 'a');
    last[31] = 'b';
    QVERIFY(!Orvo::constantTimeEquals(QByteArray(32, 'a'), last));
    QVERIFY(!Orvo::constantTimeEquals(QByteArray(32, 'a'), QByteArray()));
}

void MessageCryptTest::damagedEnvelopesNeverReadWrongly() {
    // Outside input: random damage to a sound envelope (flipped, cut, inserted bytes) and
    // random texts never crash, and nothing but the original text ever comes out.
    const QString text = QStringLiteral("the one true text");
    QString body;
    {
        ScopedKeyBundleManager onA(&_sideA);
        body = Orvo::sealMessage(_a.name, _b.name, text);
    }
    const QByteArray sound = QByteArray::fromBase64(body.toLatin1());
    ScopedKeyBundleManager onB(&_sideB);
    QRandomGenerator random(20261216);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = sound;
        const int at = int(random.bounded(bytes.size()));
        switch (round % 4) {
        case 0: bytes[at] = char(bytes[at] ^ (1 << random.bounded(8))); break;
        case 1: bytes.truncate(at); break;
        case 2: bytes.insert(at, char(random.bounded(256))); break;
        default:
            for (int k = 0; k < 8; ++k)
                bytes[int(random.bounded(bytes.size()))] = char(random.bounded(256));
        }
        const QString damaged = QString::fromLatin1(bytes.toBase64());
        const Orvo::OpenedMessage opened =
            Orvo::openMessage(_b.name, _a.name, false, QStringLiteral("1"), damaged);
        QVERIFY(!opened.ok || opened.text == text);
        QCOMPARE(opened.endToEnd, opened.ok);

        QByteArray noise(int(random.bounded(64)), '\0');
        for (char &c : noise) c = char(random.bounded(256));
        Orvo::messageDecryption_old(QString::fromLatin1(noise.toHex()));
        Orvo::messageReplyDecryption(_b.name, _a.name, QString::fromLatin1(noise.toHex()));
        Orvo::encryptAttachmentHead head;
        head.loadFromJson(QString::fromLatin1(noise));
    }
}

void MessageCryptTest::everythingAtOnceFromManyThreads() {
    // Messages, replies, files, legacy data and key-bundle traffic on several threads at
    // once, over one manager that holds both parties: the shared mutexes and the manager's
    // locks must neither deadlock nor mix results.
    KeyBundleManager both;
    _a.loadEntire(both);
    _b.loadEntire(both);
    _g.loadEntire(both);
    ScopedKeyBundleManager scoped(&both);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::atomic<int> failures{0};
    auto check = [&](bool ok) {
        if (!ok) ++failures;
    };

    // Standard threads, so that a thread checker can follow every step.
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < 20; ++r) {
                const QString text = QStringLiteral("thread %1 message %2").arg(t).arg(r);
                const bool group = (t + r) % 3 == 0;
                const QString self = group ? _g.name : _a.name, peer = group ? _g.name : _b.name;
                const QString body = Orvo::sealMessage(self, peer, text);
                check(Orvo::openMessage(group ? _g.name : _b.name, group ? _g.name : _a.name, false,
                                        QStringLiteral("1"), body)
                          .text == text);
                check(Orvo::openMessage(self, peer, true, QStringLiteral("1"), body).text == text);
                check(Orvo::messageReplyDecryption(
                          _b.name, _a.name, Orvo::messageReplyEncryption(_a.name, _b.name, text)) ==
                      text);
            }
        });
    }
    threads.emplace_back([&] {
        for (int r = 0; r < 6; ++r) {
            const QString plainPath = dir.filePath(QStringLiteral("f%1").arg(r));
            QFile f(plainPath);
            check(f.open(QIODevice::WriteOnly) && f.write(QByteArray(3000 + r, char('a' + r))) > 0);
            f.close();
            Orvo::encryptAttachmentHead head;
            check(Orvo::attachmentEncryptHead(_a.name, _b.name, plainPath, head));
            head.isSent = true;
            head.self = _a.name;
            head.other = _b.name;
            QString cipherPath = plainPath + QStringLiteral(".enc");
            check(Orvo::fileEncryption(plainPath, cipherPath, head.dumpToJson()) == 3000 + r);
            head.isSent = false;
            head.self = _b.name;
            head.other = _a.name;
            QString out = plainPath + QStringLiteral(".out");
            check(Orvo::fileDecryption(cipherPath, out, head.dumpToJson()) == 3000 + r);
        }
    });
    threads.emplace_back([&] {
        for (int r = 0; r < 6; ++r) {
            // velskMutex, then cryptoMutex inside: the one order of the two.
            const QByteArray plain(700000 + r, char('k' + r));
            QByteArray cipher;
            check(Orvo::dataEncryption(plain, cipher));
            const QString cipherPath = dir.filePath(QStringLiteral("legacy%1").arg(r));
            QFile f(cipherPath);
            check(f.open(QIODevice::WriteOnly) && f.write(cipher) == cipher.size());
            f.close();
            QString out = cipherPath + QStringLiteral(".out");
            check(Orvo::fileDecryption(cipherPath, out, qint64(plain.size())) == plain.size());
            check(Orvo::messageDecryption_old(legacyHex("old text")) == QStringLiteral("old text"));
        }
    });
    threads.emplace_back([&] {
        for (int r = 0; r < 200; ++r) {
            // Changes to an unrelated bundle take every manager lock; same-value sets and
            // checks run beside them.
            both.setIDPublicKey(QStringLiteral("u7777"), QByteArray(64, char(r)));
            both.setSignPublicKey(_b.name, _b.sign.second);
            check(both.checkEntireKeyBundle(_a.name));
            check(!both.headKey(_a.name, _a.name).isEmpty());
            both.nextRatchetCount(_a.name, QStringLiteral("u7777"));
        }
    });
    for (std::thread &thread : threads) thread.join();
    QCOMPARE(failures.load(), 0);
}

QTEST_GUILESS_MAIN(MessageCryptTest)
#include "tst_messagecrypt.moc"
