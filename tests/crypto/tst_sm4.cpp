#include "crypto/sm4.h"
#include "crypto/sm4_blocks.h"

#include <QtTest/QtTest>

#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#define SM4_GFNI_MODEL 1
#include "crypto/sm4_maps.h"
#include "crypto/sm_wipe.h"

#include <cstring>
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("ssse3")
#endif

#include "crypto/sm4_gfni_layer.h"

namespace {

// The two GFNI instructions as their manual defines them, one byte at a time, so that the
// GFNI round and its constants are checked on CPUs without GFNI as well.
struct GfniModel {
    static uint8_t affineByte(uint64_t m, uint8_t x) {
        uint8_t r = 0;
        for (int i = 0; i < 8; ++i)
            r |= uint8_t(__builtin_parity(uint8_t(m >> (8 * (7 - i))) & x) << i);
        return r;
    }
    template <class F>
    static __m128i eachByte(__m128i x, F f) {
        alignas(16) uint8_t b[16];
        _mm_store_si128(reinterpret_cast<__m128i *>(b), x);
        for (uint8_t &v : b) v = f(v);
        return _mm_load_si128(reinterpret_cast<const __m128i *>(b));
    }
    static __m128i affine(__m128i x, __m128i m) {
        const uint64_t q = uint64_t(_mm_cvtsi128_si64(m));
        return eachByte(x, [q](uint8_t v) { return affineByte(q, v); });
    }
    template <int C>
    static __m128i affineInverse(__m128i x, __m128i m) {
        const uint64_t q = uint64_t(_mm_cvtsi128_si64(m));
        return eachByte(x, [q](uint8_t v) { return uint8_t(affineByte(q, sm4maps::ginv(v)) ^ C); });
    }
};

const Sm4Ops kGfniModel = sm4x86::ops<sm4gfni::Layer<GfniModel>>();

} // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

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

// One row per implementation: every behaviour below holds for each of them. A row whose
// implementation this CPU lacks is skipped (it says so in the output).
void implementationRows() {
    QTest::addColumn<int>("impl");
    for (Sm4Impl impl : {Sm4Impl::Portable, Sm4Impl::AesNi, Sm4Impl::Gfni})
        QTest::newRow(sm4_impl_name(impl)) << int(impl);
}

} // namespace

// Runs the test body with the row's implementation forced, or skips it.
#define USE_IMPLEMENTATION()                                                                       \
    QFETCH(int, impl);                                                                             \
    if (!sm4_force_impl(Sm4Impl(impl))) QSKIP("this CPU lacks the implementation");                \
    QCOMPARE(int(sm4_active_impl()), impl)

class TestSm4 : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(sm4_force_impl(Sm4Impl::Auto)); }

    void standardExample_data() { implementationRows(); }
    void standardExample() {
        USE_IMPLEMENTATION();
        sm4_key_schedule enc, dec;
        sm4_setkey_enc(&enc, u(kKey));
        sm4_setkey_dec(&dec, u(kKey));
        QByteArray block = kKey; // the example encrypts its own key
        QCOMPARE(sm4_crypt_ecb(&enc, SM4_ENCRYPT, 16, u(block), u(block)), 0);
        QCOMPARE(block.toHex(), QByteArray("681edf34d206965e86b3e94f536e4246"));
        sm4_crypt_ecb(&dec, SM4_DECRYPT, 16, u(block), u(block));
        QCOMPARE(block, kKey);
    }

    void millionRounds_data() { implementationRows(); }
    void millionRounds() {
        USE_IMPLEMENTATION();
        sm4_key_schedule enc;
        sm4_setkey_enc(&enc, u(kKey));
        QByteArray block = kKey;
        for (int i = 0; i < 1000000; ++i) sm4_crypt_ecb(&enc, SM4_ENCRYPT, 16, u(block), u(block));
        QCOMPARE(block.toHex(), QByteArray("595298c7c6fd271f0402f804c33d3f66"));
    }

    // ECB and CBC against OpenSSL for 0 to 150 blocks (past the internal chunk of 64, and
    // every count around the groups of four and eight), with separate buffers and in place,
    // each with a fresh random key through the implementation's own key expansion.
    void matchesOpenSsl_data() { implementationRows(); }
    void matchesOpenSsl() {
        USE_IMPLEMENTATION();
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

    // The key expansion of every implementation gives the same round keys, for both
    // directions (the encryption tests above cannot tell a wrong decryption schedule that
    // some other key would also produce from a right one).
    void keySchedulesAgree_data() { implementationRows(); }
    void keySchedulesAgree() {
        USE_IMPLEMENTATION();
        std::mt19937 rng(2024);
        for (int i = 0; i < 64; ++i) {
            const QByteArray key = randomBytes(rng, 16);
            sm4_key_schedule enc, dec, refEnc;
            sm4_setkey_enc(&enc, u(key));
            sm4_setkey_dec(&dec, u(key));
            sm4_portable_ops().expandKey(refEnc.sk, u(key));
            for (int r = 0; r < 32; ++r) {
                QCOMPARE(enc.sk[r], refEnc.sk[r]);
                QCOMPARE(dec.sk[r], refEnc.sk[31 - r]);
            }
        }
    }

    // An implementation this CPU lacks cannot be forced, and the choice stays as it was.
    void forcingTheUnavailable() {
        const Sm4Impl before = sm4_active_impl();
        for (Sm4Impl impl : {Sm4Impl::AesNi, Sm4Impl::Gfni}) {
            const bool present = impl == Sm4Impl::AesNi ? sm4_aesni_ops() : sm4_gfni_ops();
            qInfo("%s: %s", sm4_impl_name(impl), present ? "present" : "absent");
            if (present) continue;
            QVERIFY(!sm4_force_impl(impl));
            QCOMPARE(sm4_active_impl(), before);
        }
        QVERIFY(sm4_force_impl(Sm4Impl::Portable));
        QCOMPARE(sm4_active_impl(), Sm4Impl::Portable);
        QVERIFY(sm4_force_impl(Sm4Impl::Auto));
        QCOMPARE(sm4_active_impl(), before);
    }

#ifdef SM4_GFNI_MODEL
    // The GFNI round on the model of its instructions: key expansion, a group of eight, one
    // of four and a tail of three, and CBC encryption, against the portable path and OpenSSL;
    // then the standard's example as a single block.
    void gfniRoundOnModel() {
        std::mt19937 rng(7);
        const QByteArray key = randomBytes(rng, 16), iv = randomBytes(rng, 16);
        const QByteArray plain = randomBytes(rng, 16 * 15);
        sm4_key_schedule enc, ref;
        kGfniModel.expandKey(enc.sk, u(key));
        sm4_portable_ops().expandKey(ref.sk, u(key));
        QCOMPARE(QByteArray::fromRawData(reinterpret_cast<const char *>(enc.sk), sizeof(enc.sk)),
                 QByteArray::fromRawData(reinterpret_cast<const char *>(ref.sk), sizeof(ref.sk)));

        QByteArray out(plain.size(), '\0');
        kGfniModel.blocks(enc.sk, u(plain), u(out), 15);
        QCOMPARE(out, reference(EVP_sm4_ecb(), true, key, QByteArray(), plain));
        QByteArray ivc = iv;
        kGfniModel.cbcEncrypt(enc.sk, u(ivc), u(plain), u(out), 15);
        QCOMPARE(out, reference(EVP_sm4_cbc(), true, key, iv, plain));
        QCOMPARE(ivc, out.right(16));

        sm4_key_schedule standard;
        kGfniModel.expandKey(standard.sk, u(kKey));
        QByteArray block = kKey;
        kGfniModel.blocks(standard.sk, u(block), u(block), 1);
        QCOMPARE(block.toHex(), QByteArray("681edf34d206965e86b3e94f536e4246"));
    }
#endif

    // Passing the IV array on between calls continues one chain.
    void ivChaining_data() { implementationRows(); }
    void ivChaining() {
        USE_IMPLEMENTATION();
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

    // Independent chains encrypted together are each what OpenSSL makes of it alone, its IV
    // left as its last cipher block: lanes that end and take the next chain, fewer chains
    // than lanes, empty chains among them, in place and apart.
    void chainsMatchOpenSsl_data() {
        QTest::addColumn<int>("impl");
        QTest::addColumn<QVector<int>>("blocks");
        const QVector<QPair<const char *, QVector<int>>> sets = {
            {"none", {}},
            {"one", {5}},
            {"two", {1, 3}},
            {"empty ones among them", {0, 4, 0, 2, 0}},
            {"four", {4, 1, 3, 2}},
            {"five", {2, 7, 1, 1, 3}},
            {"eight alike", {6, 6, 6, 6, 6, 6, 6, 6}},
            {"more than the lanes", {1, 9, 2, 30, 3, 3, 0, 12, 1, 1, 5, 8, 2, 17, 4, 1, 6, 40, 2}},
        };
        for (Sm4Impl impl : {Sm4Impl::Portable, Sm4Impl::AesNi, Sm4Impl::Gfni})
            for (const auto &set : sets)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
                    QLatin1String(sm4_impl_name(impl)), QLatin1String(set.first))))
                    << int(impl) << set.second;
    }
    void chainsMatchOpenSsl() {
        USE_IMPLEMENTATION();
        QFETCH(QVector<int>, blocks);
        std::mt19937 rng(uint32_t(blocks.size() * 131 + impl));
        const QByteArray key = randomBytes(rng, 16);
        sm4_key_schedule enc;
        sm4_setkey_enc(&enc, u(key));
        std::vector<QByteArray> plain, out, ivs;
        std::vector<sm4_cbc_chain> chains(size_t(blocks.size()));
        for (int i = 0; i < blocks.size(); ++i) {
            plain.push_back(randomBytes(rng, 16 * blocks[i]));
            ivs.push_back(randomBytes(rng, 16));
            // Every other chain in place.
            out.push_back(i % 2 ? plain.back() : QByteArray(plain.back().size(), '\0'));
        }
        for (int i = 0; i < blocks.size(); ++i) {
            sm4_cbc_chain &c = chains[size_t(i)];
            c.output = u(out[size_t(i)]);
            c.input = i % 2 ? c.output : u(plain[size_t(i)]);
            c.blocks = size_t(blocks[i]);
            std::memcpy(c.iv, ivs[size_t(i)].constData(), 16);
        }
        sm4_encrypt_cbc_chains(&enc, chains.data(), chains.size());
        for (int i = 0; i < blocks.size(); ++i) {
            const QByteArray expected =
                reference(EVP_sm4_cbc(), true, key, ivs[size_t(i)], plain[size_t(i)]);
            QCOMPARE(out[size_t(i)], expected);
            const QByteArray iv(reinterpret_cast<const char *>(chains[size_t(i)].iv), 16);
            QCOMPARE(iv, blocks[i] ? expected.right(16) : ivs[size_t(i)]);
        }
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
