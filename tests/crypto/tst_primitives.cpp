/*
 * Runs the tsl_ functions for key agreement, key derivation, HMAC, signatures and padded SM4-CBC
 * and compares their results with OpenSSL's. Most tests build an input, call a function that hands
 * a new buffer back through an out parameter, move that buffer into a byte array with take, and
 * compare it as hex text so that a mismatch is readable. The expected values come from small
 * helpers for SM3, ECDH and raw CBC, or from rules written out in the test. Failure tests look at
 * the out parameter as well as the return value.
 */
#include "core/types.h"
#include "crypto/sm2.h"
#include "crypto/tsl_encrypt.h"

#include <QtTest/QtTest>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/obj_mac.h>

#include <random>

namespace {

// Points into the array without copying, so the pointer holds only while that array lives
// unchanged. A temporary passed inside a call lasts until the whole statement's expression ends,
// which is long enough for these calls.
const unsigned char *u(const QByteArray &b) {
    return reinterpret_cast<const unsigned char *>(b.constData());
}

// Takes a primitive's buffer into a byte array and releases it.
QByteArray take(unsigned char *p, int n) {
    // The copy must come before the release. The same n serves as copy length and as the size
    // given to tsl_free, so it has to be the buffer's true size.
    QByteArray a(reinterpret_cast<const char *>(p), n);
    tsl_free(p, size_t(n));
    return a;
}

QByteArray sm3Ref(const QByteArray &data) {
    unsigned char out[32];
    unsigned int len = 0;
    EVP_Digest(data.constData(), size_t(data.size()), out, &len, EVP_sm3(), nullptr);
    return QByteArray(reinterpret_cast<const char *>(out), 32);
}

// pub is 64 bytes (x, then y) and priv 32. When generation fails both stay empty, which callers
// can test with isEmpty().
struct KeyPair {
    QByteArray pub, priv;
    static KeyPair make() {
        unsigned char *q = nullptr, *d = nullptr;
        KeyPair k;
        if (tsl_generate_key_pair(&q, &d) == 1) {
            k.pub = take(q, 64);
            k.priv = take(d, 32);
        }
        return k;
    }
};

// x of d·Q computed by OpenSSL, native byte order.
QByteArray ecdhRef(const QByteArray &d, const QByteArray &q) {
    EC_GROUP *g = EC_GROUP_new_by_curve_name(NID_sm2);
    // x and y first carry the coordinates of q and are reused further down for the result.
    BIGNUM *db = BN_lebin2bn(u(d), 32, nullptr), *x = BN_lebin2bn(u(q), 32, nullptr),
           *y = BN_lebin2bn(u(q) + 32, 32, nullptr);
    EC_POINT *p = EC_POINT_new(g), *r = EC_POINT_new(g);
    EC_POINT_set_affine_coordinates(g, p, x, y, nullptr);
    // The null third argument leaves out the generator term, so r is just db times p.
    EC_POINT_mul(g, r, nullptr, p, db, nullptr);
    EC_POINT_get_affine_coordinates(g, r, x, y, nullptr);
    QByteArray out(32, '\0');
    // Padding to 32 bytes keeps a small x at full width; its zero bytes land at the end, as the
    // order is little-endian.
    BN_bn2lebinpad(x, reinterpret_cast<unsigned char *>(out.data()), 32);
    EC_POINT_free(p);
    EC_POINT_free(r);
    BN_free(db);
    BN_free(x);
    BN_free(y);
    EC_GROUP_free(g);
    return out;
}

// SM4-CBC without padding through OpenSSL, to craft cipher texts with chosen last blocks.
QByteArray cbcRaw(const QByteArray &key, const QByteArray &iv, const QByteArray &in, bool pad) {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_sm4_cbc(), nullptr, u(key), u(iv));
    // Without padding the input must be whole blocks, and the final step then adds nothing.
    EVP_CIPHER_CTX_set_padding(ctx, pad ? 1 : 0);
    // Padding adds at most one block. For 16 padded input bytes, update writes 16 and final
    // another 16, so 32 remain after the resize.
    QByteArray out(in.size() + 16, '\0');
    int len = 0, fin = 0;
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &len, u(in), in.size());
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + len, &fin);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(len + fin);
    return out;
}

const QByteArray kKey = QByteArray::fromHex("00112233445566778899aabbccddeeff");
const QByteArray kIv = QByteArray::fromHex("0f0e0d0c0b0a09080706050403020100");

} // namespace

// Qt Test runs each private slot as a test, once per table row where a slot of the same name
// ending in _data exists. The openssl member is built before the first slot runs and destroyed
// after the last.
class TestPrimitives : public QObject {
    Q_OBJECT

    InitOpenSSL openssl;

private slots:
    // The sender's root of (A, B, i) equals the receiver's root of (B, A, i), and both are
    // SM3 over the four ECDH x coordinates in the agreed order (checked with OpenSSL).
    void rootKeysAgree() {
        const KeyPair aId = KeyPair::make(), aOt = KeyPair::make();
        const KeyPair bId = KeyPair::make(), bSign = KeyPair::make(), bOt = KeyPair::make();
        QVERIFY(!aId.pub.isEmpty() && !bOt.pub.isEmpty());

        unsigned char *sender = nullptr, *receiver = nullptr, *block = nullptr;
        QCOMPARE(tsl_sender_root_key(u(aId.priv), u(aOt.priv), u(bSign.pub), u(bId.pub), u(bOt.pub),
                                     &sender),
                 32);
        QCOMPARE(tsl_receiver_root_key(u(aId.pub), u(aOt.pub), u(bSign.priv), u(bId.priv),
                                       u(bOt.priv), &receiver),
                 32);
        const QByteArray s = take(sender, 32), r = take(receiver, 32);
        QCOMPARE(s.toHex(), r.toHex());

        // The order is part of the key: swapping two of these products still gives 128 bytes, but
        // another SM3 value and so another root.
        const QByteArray expectedBlock = ecdhRef(aId.priv, bSign.pub) + ecdhRef(aOt.priv, bId.pub) +
                                         ecdhRef(aOt.priv, bSign.pub) + ecdhRef(aOt.priv, bOt.pub);
        // The receiver holds the other half of each pair, and a private key a with public key B
        // gives the same point as b with A. Checking the raw block shows a wrong order directly,
        // where the hash would show only a difference.
        QCOMPARE(tsl_receiver_ecdh(&block, u(aId.pub), u(aOt.pub), u(bSign.priv), u(bId.priv),
                                   u(bOt.priv)),
                 128);
        QCOMPARE(take(block, 128).toHex(), expectedBlock.toHex());
        QCOMPARE(s.toHex(), sm3Ref(expectedBlock).toHex());
    }

    // A key off the curve or a missing key fails the ECDH and every root key built on it;
    // nothing is handed out.
    void ecdhFailures() {
        const KeyPair a = KeyPair::make(), b = KeyPair::make();
        QByteArray offCurve = b.pub;
        // Flips bit 66 of y. The one other valid y for this x is p - y; two values one such bit
        // apart have an even sum, while p is odd, so the new point cannot be on the curve.
        offCurve[40] = char(offCurve[40] ^ 0x04);
        // A marker address instead of null lets the later comparison also catch a failing call
        // that writes null to the out parameter.
        unsigned char *const untouched = reinterpret_cast<unsigned char *>(quintptr(0x1));
        unsigned char *out = untouched;
        QCOMPARE(tsl_calculate_ecdh(&out, u(offCurve), u(a.priv)), 0);
        QCOMPARE(tsl_calculate_ecdh(&out, nullptr, u(a.priv)), 0);
        QCOMPARE(tsl_calculate_ecdh(&out, u(b.pub), nullptr), 0);
        // The point (0, 0) would satisfy the curve equation only if b were 0.
        QCOMPARE(tsl_calculate_ecdh(&out, u(QByteArray(64, '\0')), u(a.priv)), 0);
        // Only the last key is bad, so the other three products are computable and the call must
        // still give nothing. The receiver case below has its bad key first.
        QCOMPARE(tsl_sender_root_key(u(a.priv), u(a.priv), u(b.pub), u(b.pub), u(offCurve), &out),
                 -1);
        QCOMPARE(
            tsl_receiver_root_key(u(offCurve), u(b.pub), u(a.priv), u(a.priv), u(a.priv), &out),
            -1);
        // The return value is 1 even for a key off the curve; the pointer left unchanged is what
        // tells the caller that no key was made.
        QCOMPARE(tsl_message_headkey(u(a.priv), u(offCurve), &out), 1);
        QCOMPARE(out, untouched);

        QCOMPARE(tsl_calculate_ecdh(&out, u(b.pub), u(a.priv)), 32);
        QCOMPARE(take(out, 32).toHex(), ecdhRef(a.priv, b.pub).toHex());
        // Here the private key comes before the public one, the reverse of tsl_calculate_ecdh.
        QCOMPARE(tsl_message_headkey(u(b.priv), u(a.pub), &out), 1);
        QCOMPARE(take(out, 32).toHex(), ecdhRef(a.priv, b.pub).toHex());
    }

    // rounds is the number of SM3 passes expected for count. Counts below 1 still hash once, so -3
    // and 0 give the same key as 1.
    void chainKeys_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rounds");
        QTest::newRow("negative") << -3 << 1;
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("2") << 2 << 2;
        QTest::newRow("5") << 5 << 5;
    }
    void chainKeys() {
        QFETCH(int, count);
        QFETCH(int, rounds);
        const QByteArray root =
            QByteArray::fromHex("a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90");
        QByteArray expected = root;
        // For count 2 this is SM3(SM3(root)).
        for (int i = 0; i < rounds; ++i) expected = sm3Ref(expected);
        unsigned char *out = nullptr;
        QCOMPARE(tsl_chain_key(u(root), count, &out), 32);
        QCOMPARE(take(out, 32).toHex(), expected.toHex());
        // One step equals a count of 1, so a chain can be advanced from its last key without going
        // back to the root.
        QCOMPARE(tsl_chain_key_next(u(root), &out), 32);
        QCOMPARE(take(out, 32).toHex(), sm3Ref(root).toHex());
    }

    // m = SM3(factor), h = SM3(chain || m): key = h[0..15], IV = h[16..31], MAC key = m,
    // which is also the message factor of the same bytes; the HMAC is HMAC-SM3.
    void messageKeysAndHmac() {
        const QByteArray chain = sm3Ref("chain"), factor = QByteArray("factor bytes of any length");
        unsigned char *key = nullptr, *iv = nullptr, *mac = nullptr, *mf = nullptr, *hmac = nullptr;
        // One call hands out three separate buffers of 16, 16 and 32 bytes, and each is released
        // on its own.
        QCOMPARE(tsl_message_keys(u(chain), u(factor), factor.size(), &key, &iv, &mac), 1);
        const QByteArray m = sm3Ref(factor), h = sm3Ref(chain + m);
        QCOMPARE(take(key, 16).toHex(), h.left(16).toHex());
        QCOMPARE(take(iv, 16).toHex(), h.mid(16).toHex());
        const QByteArray macKey = take(mac, 32);
        QCOMPARE(macKey.toHex(), m.toHex());
        QCOMPARE(tsl_message_mf(u(factor), factor.size(), &mf), 1);
        QCOMPARE(take(mf, 32).toHex(), m.toHex());

        const QByteArray data("a message body");
        QCOMPARE(tsl_message_HMAC(u(data), data.size(), u(macKey), &hmac), 1);
        unsigned char ref[32];
        unsigned int len = 0;
        HMAC(EVP_sm3(), macKey.constData(), 32, u(data), size_t(data.size()), ref, &len);
        QCOMPARE(take(hmac, 32).toHex(),
                 QByteArray(reinterpret_cast<const char *>(ref), 32).toHex());
    }

    // The 128-byte signature verifies for its data and fails after any change of the data
    // or of any one of its bytes.
    void signature() {
        const QByteArray data("signed head bytes");
        unsigned char *sig = nullptr;
        QCOMPARE(tsl_signature(u(data), data.size(), &sig), 1);
        const QByteArray s = take(sig, 128);
        QCOMPARE(tsl_verify_signature(u(data), data.size(), u(s)), 1);
        // The signature carries the public key in bytes 64 to 127, which is why verification takes
        // no key argument.
        QVERIFY(ecc_valid_public_key(u(s) + 64));
        QCOMPARE(tsl_verify_signature(u(data), data.size() - 1, u(s)), 0);
        QByteArray other = data;
        other[0] = 'S';
        QCOMPARE(tsl_verify_signature(u(other), other.size(), u(s)), 0);
        for (int i = 0; i < 128; ++i) {
            QByteArray t = s;
            // The flipped bit moves with the index: byte 0 loses or gains bit 0, byte 9 bit 1.
            // Over 128 bytes each bit position is tried 16 times.
            t[i] = char(t[i] ^ (1 << (i % 8)));
            QVERIFY2(tsl_verify_signature(u(data), data.size(), u(t)) == 0,
                     qPrintable(QString::number(i)));
        }
        QCOMPARE(tsl_verify_signature(u(data), data.size(), nullptr), 0);
    }

    // PKCS#7 padding: the cipher equals OpenSSL's padded SM4-CBC, the caller's IV stays,
    // and decryption gives the plaintext back (an empty plaintext gives 0, no output).
    void paddedRoundTrip_data() {
        // The lengths sit around block edges: 15 needs one pad byte, 16 a whole extra block, 17
        // needs 15 bytes.
        QTest::addColumn<int>("length");
        for (int n : {0, 1, 15, 16, 17, 31, 32, 1000})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void paddedRoundTrip() {
        QFETCH(int, length);
        std::mt19937 rng(static_cast<unsigned>(length));
        QByteArray plain(length, '\0');
        for (auto &c : plain) c = char(rng());
        const QByteArray iv = kIv;
        unsigned char *cipher = nullptr, *back = nullptr;
        const int n = tsl_sm4_encrypt(u(plain), plain.size(), u(kKey), u(iv), &cipher);
        // Padding is added even to whole blocks: 0 gives 16, 15 gives 16, 16 gives 32 and 1000
        // gives 1008.
        QCOMPARE(n, (length / 16 + 1) * 16);
        const QByteArray c = take(cipher, n);
        QCOMPARE(c.toHex(), cbcRaw(kKey, kIv, plain, true).toHex());
        QCOMPARE(iv, kIv);

        // A result of 0 stands for an empty plaintext as well as for a refusal, and in both cases
        // no buffer is handed out.
        back = reinterpret_cast<unsigned char *>(quintptr(0x1));
        const int m = tsl_sm4_decrypt(u(c), c.size(), u(kKey), u(iv), &back);
        QCOMPARE(m, length);
        if (length) QCOMPARE(take(back, m), plain);
        else QCOMPARE(back, reinterpret_cast<unsigned char *>(quintptr(0x1)));
    }

    // Every padding that a correct sender cannot produce is refused, as are lengths that
    // are not whole blocks.
    void invalidPaddingRefused_data() {
        QTest::addColumn<QByteArray>("lastBlock");
        QTest::newRow("last byte 0") << QByteArray(15, 'x') + char(0);
        QTest::newRow("last byte 17") << QByteArray(15, 'x') + char(17);
        QTest::newRow("last byte 255") << QByteArray(15, 'x') + char(255);
        // The last byte claims five pad bytes but the middle one is 4, so looking at the last byte
        // alone would accept the block.
        QTest::newRow("pad byte wrong")
            << QByteArray(11, 'x') + QByteArray("\x05\x05\x04\x05\x05", 5);
        // The wrong byte is the farthest one that has to be compared; a loop that stops one early
        // would miss it.
        QTest::newRow("first pad byte wrong")
            << QByteArray(11, 'x') + QByteArray("\x06\x05\x05\x05\x05", 5);
        // The last byte claims 15 pad bytes while the ones before it say 16.
        QTest::newRow("16 with one wrong") << QByteArray(15, '\x10') + char(0x0f);
    }
    void invalidPaddingRefused() {
        QFETCH(QByteArray, lastBlock);
        const QByteArray c = cbcRaw(kKey, kIv, QByteArray(32, 'p') + lastBlock, false);
        unsigned char *out = nullptr;
        QCOMPARE(tsl_sm4_decrypt(u(c), c.size(), u(kKey), u(kIv), &out), 0);
        QVERIFY(!out);
        // The same plaintext with the right padding comes back.
        QByteArray good = lastBlock;
        // A last byte of 1 makes all else plaintext, 48 - 1 = 47 bytes, which shows that the
        // padding alone caused the refusal above.
        good[15] = char(1);
        const QByteArray c2 = cbcRaw(kKey, kIv, QByteArray(32, 'p') + good, false);
        QCOMPARE(tsl_sm4_decrypt(u(c2), c2.size(), u(kKey), u(kIv), &out), 47);
        tsl_free(out, 47);
    }

    // Random cipher texts, keys and signatures: decryption hands out at most the cipher's
    // length less one byte, verification refuses, and nothing reads out of bounds (the
    // sanitizers watch).
    void garbageInput() {
        std::mt19937 rng(424242);
        for (int i = 0; i < 300; ++i) {
            QByteArray c(int(rng() % 80), '\0'), key(16, '\0'), sig(128, '\0');
            for (auto &b : c) b = char(rng());
            for (auto &b : key) b = char(rng());
            for (auto &b : sig) b = char(rng());
            unsigned char *out = nullptr;
            const int n = tsl_sm4_decrypt(u(c), c.size(), u(key), u(kIv), &out);
            // Random data can end in valid padding by chance, so a positive n is allowed. At least
            // one pad byte is always removed, hence n < size; for empty input the bound becomes 1
            // so that 0 can pass.
            QVERIFY(n >= 0 && n < c.size() + (c.isEmpty() ? 1 : 0));
            QCOMPARE(out != nullptr, n > 0);
            tsl_free(out, size_t(n));
            QCOMPARE(tsl_verify_signature(u(c), c.size(), u(sig)), 0);
        }
    }

    void badCipherLengths() {
        const QByteArray c = cbcRaw(kKey, kIv, QByteArray(40, 'p'), true); // 48 bytes
        unsigned char *out = nullptr;
        // -16 is a multiple of 16, so a test of the remainder alone would not stop it.
        for (int n : {0, 15, 17, 47, -16})
            QCOMPARE(tsl_sm4_decrypt(u(c), n, u(kKey), u(kIv), &out), 0);
        QVERIFY(!out);
        // Length 0 is valid for encryption and gives one block of padding; a negative length is
        // refused.
        QCOMPARE(tsl_sm4_encrypt(u(c), -1, u(kKey), u(kIv), &out), 0);
        QVERIFY(!out);
    }
};

// Supplies a main() that runs the slots without a GUI. The .moc include after it is needed because
// a Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestPrimitives)
#include "tst_primitives.moc"
