#include "crypto/sm4.h"
#include "crypto/sm4_blocks.h"

#include <QtTest/QtTest>

#include <openssl/evp.h>

#include <random>

namespace {

const unsigned char *u(const QByteArray &b) {
    return reinterpret_cast<const unsigned char *>(b.constData());
}
unsigned char *u(QByteArray &b) { return reinterpret_cast<unsigned char *>(b.data()); }

QByteArray randomBytes(std::mt19937 &rng, int n) {
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) b[i] = char(rng());
    return b;
}

QByteArray reference(const EVP_CIPHER *cipher, bool encrypt, const QByteArray &key,
                     const QByteArray &iv, const QByteArray &in) {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, cipher, nullptr, u(key), iv.isEmpty() ? nullptr : u(iv),
                      encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    QByteArray out(in.size() + 16, '\0');
    int len = 0, fin = 0;
    EVP_CipherUpdate(ctx, u(out), &len, u(in), in.size());
    EVP_CipherFinal_ex(ctx, u(out) + len, &fin);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(len + fin);
    return out;
}

const QByteArray kKey = QByteArray::fromHex("0123456789abcdeffedcba9876543210");

} // namespace

class TestSm4 : public QObject {
    Q_OBJECT

private slots:
    void standardExample() {
        sm4_key_schedule enc, dec;
        sm4_setkey_enc(&enc, u(kKey));
        sm4_setkey_dec(&dec, u(kKey));
        QByteArray block = kKey; // the example encrypts its own key
        QCOMPARE(sm4_crypt_ecb(&enc, SM4_ENCRYPT, 16, u(block), u(block)), 0);
        QCOMPARE(block.toHex(), QByteArray("681edf34d206965e86b3e94f536e4246"));
        sm4_crypt_ecb(&dec, SM4_DECRYPT, 16, u(block), u(block));
        QCOMPARE(block, kKey);
    }

    void millionRounds() {
        sm4_key_schedule enc;
        sm4_setkey_enc(&enc, u(kKey));
        QByteArray block = kKey;
        for (int i = 0; i < 1000000; ++i) sm4_crypt_ecb(&enc, SM4_ENCRYPT, 16, u(block), u(block));
        QCOMPARE(block.toHex(), QByteArray("595298c7c6fd271f0402f804c33d3f66"));
    }

    // ECB and CBC against OpenSSL for 0 to 150 blocks (past the internal chunk of 64),
    // with separate buffers and in place.
    void matchesOpenSsl() {
        std::mt19937 rng(4711);
        for (int blocks = 0; blocks <= 150; blocks += (blocks < 20 ? 1 : 13)) {
            const QByteArray key = randomBytes(rng, 16), iv = randomBytes(rng, 16);
            const QByteArray plain = randomBytes(rng, blocks * 16);
            sm4_key_schedule enc, dec;
            sm4_setkey_enc(&enc, u(key));
            sm4_setkey_dec(&dec, u(key));

            QByteArray ecb(plain.size(), '\0');
            sm4_crypt_ecb(&enc, SM4_ENCRYPT, plain.size(), u(plain), u(ecb));
            QCOMPARE(ecb, reference(EVP_sm4_ecb(), true, key, QByteArray(), plain));
            QByteArray back = ecb;
            sm4_crypt_ecb(&dec, SM4_DECRYPT, back.size(), u(back), u(back));
            QCOMPARE(back, plain);

            const QByteArray refCbc = reference(EVP_sm4_cbc(), true, key, iv, plain);
            QByteArray ivc = iv, cbc(plain.size(), '\0');
            sm4_crypt_cbc(&enc, SM4_ENCRYPT, plain.size(), u(ivc), u(plain), u(cbc));
            QCOMPARE(cbc, refCbc);
            QCOMPARE(ivc, blocks ? cbc.right(16) : iv);

            QByteArray inPlace = plain;
            ivc = iv;
            sm4_crypt_cbc(&enc, SM4_ENCRYPT, inPlace.size(), u(ivc), u(inPlace), u(inPlace));
            QCOMPARE(inPlace, refCbc);

            QByteArray out(cbc.size(), '\0');
            ivc = iv;
            sm4_crypt_cbc(&dec, SM4_DECRYPT, cbc.size(), u(ivc), u(cbc), u(out));
            QCOMPARE(out, plain);
            QCOMPARE(ivc, blocks ? cbc.right(16) : iv);
            ivc = iv;
            sm4_crypt_cbc(&dec, SM4_DECRYPT, inPlace.size(), u(ivc), u(inPlace), u(inPlace));
            QCOMPARE(inPlace, plain);
        }
    }

    // The portable many-block path and the one this CPU gets (AES instructions where
    // present) against OpenSSL, for every count around their group sizes.
    void blockPathsMatchOpenSsl() {
        qInfo("accelerated SM4 path in use: %s", sm4_blocks_accelerated() ? "yes" : "no");
        std::mt19937 rng(31337);
        const QByteArray key = randomBytes(rng, 16);
        sm4_key_schedule enc;
        sm4_setkey_enc(&enc, u(key));
        for (int blocks = 1; blocks <= 27; ++blocks) {
            const QByteArray plain = randomBytes(rng, blocks * 16);
            const QByteArray ref = reference(EVP_sm4_ecb(), true, key, QByteArray(), plain);
            QByteArray a(plain.size(), '\0'), b(plain.size(), '\0');
            sm4_blocks_generic(enc.sk, u(plain), u(a), size_t(blocks));
            sm4_blocks(enc.sk, u(plain), u(b), size_t(blocks));
            QCOMPARE(a, ref);
            QCOMPARE(b, ref);
        }
    }

    // Passing the IV array on between calls continues one chain.
    void ivChaining() {
        std::mt19937 rng(99);
        const QByteArray key = randomBytes(rng, 16), iv = randomBytes(rng, 16);
        const QByteArray plain = randomBytes(rng, 16 * 7);
        sm4_key_schedule enc, dec;
        sm4_setkey_enc(&enc, u(key));
        sm4_setkey_dec(&dec, u(key));

        QByteArray whole(plain.size(), '\0'), parts(plain.size(), '\0');
        QByteArray iv1 = iv, iv2 = iv;
        sm4_crypt_cbc(&enc, SM4_ENCRYPT, plain.size(), u(iv1), u(plain), u(whole));
        sm4_crypt_cbc(&enc, SM4_ENCRYPT, 32, u(iv2), u(plain), u(parts));
        sm4_crypt_cbc(&enc, SM4_ENCRYPT, 80, u(iv2), u(plain) + 32, u(parts) + 32);
        QCOMPARE(parts, whole);
        QCOMPARE(iv2, iv1);

        QByteArray back(plain.size(), '\0');
        iv2 = iv;
        sm4_crypt_cbc(&dec, SM4_DECRYPT, 16, u(iv2), u(whole), u(back));
        sm4_crypt_cbc(&dec, SM4_DECRYPT, 96, u(iv2), u(whole) + 16, u(back) + 16);
        QCOMPARE(back, plain);
    }

    // Length 0 changes nothing; lengths that are not whole blocks are refused untouched.
    void lengthsOutsideTheContract_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("result");
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("partial block") << 15 << -1;
        QTest::newRow("block and a bit") << 17 << -1;
        QTest::newRow("negative") << -16 << -1;
    }
    void lengthsOutsideTheContract() {
        QFETCH(int, length);
        QFETCH(int, result);
        sm4_key_schedule enc;
        sm4_setkey_enc(&enc, u(kKey));
        QByteArray in(32, 'a'), out(32, 'b'), iv(16, 'c');
        for (int mode : {SM4_ENCRYPT, SM4_DECRYPT}) {
            QCOMPARE(sm4_crypt_cbc(&enc, mode, length, u(iv), u(in), u(out)), result);
            QCOMPARE(sm4_crypt_ecb(&enc, mode, length, u(in), u(out)), result);
            QCOMPARE(out, QByteArray(32, 'b'));
            QCOMPARE(iv, QByteArray(16, 'c'));
        }
    }
};

QTEST_GUILESS_MAIN(TestSm4)
#include "tst_sm4.moc"
