/*
 * Checks the SM2 curve code (key making, scalar multiplication, ECDH, key validity, signing and
 * verifying) against OpenSSL. Hand-picked edge values and random numbers from fixed seeds go both
 * to the function under test and to a shared Oracle object, which turns the little-endian bytes
 * into OpenSSL numbers, computes the same result and writes it back in the same byte form. Points
 * and scalars are then compared as hex text. Signatures depend on a nonce, so they are instead
 * made on one side and verified on the other.
 */
#include "crypto/sm2.h"

#include <QtTest/QtTest>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

// Numbers cross our interface least significant byte first; OpenSSL is the oracle.

namespace {

typedef std::array<unsigned char, 32> Num;
// x fills bytes 0 to 31 and y bytes 32 to 63, with no format byte in front.
typedef std::array<unsigned char, 64> Point;

QByteArray hex(const unsigned char *p, int n) {
    return QByteArray(reinterpret_cast<const char *>(p), n).toHex();
}

// The number is not reduced modulo n. A value of n or more is possible, though rare since n is
// only about 2^224 below 2^256, and the functions under test are expected to reduce it.
Num randomNum(std::mt19937 &rng) {
    Num n;
    for (auto &b : n) b = (unsigned char)rng();
    return n;
}

// Big-endian hex of the standard -> native little-endian bytes.
Num fromBeHex(const char *h) {
    const QByteArray be = QByteArray::fromHex(h);
    Num n{};
    // The last byte of the text becomes byte 0. The text must hold 64 hex digits, because 32 bytes
    // are read by index.
    for (int i = 0; i < 32; ++i) n[size_t(i)] = (unsigned char)be[31 - i];
    return n;
}

// Owns the group and the scratch context and frees both in its destructor, so it is kept as one
// object and not copied. What bn, point and key return belongs to the caller.
struct Oracle {
    EC_GROUP *group = EC_GROUP_new_by_curve_name(NID_sm2);
    BN_CTX *ctx = BN_CTX_new();
    ~Oracle() {
        EC_GROUP_free(group);
        BN_CTX_free(ctx);
    }

    static BIGNUM *bn(const unsigned char *le) { return BN_lebin2bn(le, 32, nullptr); }
    // Fills the unused high bytes with zeros, so a short number still compares byte for byte over
    // 32 bytes.
    static void put(unsigned char *le, const BIGNUM *b) { BN_bn2lebinpad(b, le, 32); }

    // The point has to lie on the curve, since OpenSSL refuses to set coordinates that do not fit
    // the equation. The caller frees the result.
    EC_POINT *point(const unsigned char *p64) const {
        EC_POINT *pt = EC_POINT_new(group);
        BIGNUM *x = bn(p64), *y = bn(p64 + 32);
        EC_POINT_set_affine_coordinates(group, pt, x, y, ctx);
        BN_free(x);
        BN_free(y);
        return pt;
    }

    // k·P (P null: k·G) in native form.
    Point mul(const unsigned char *k, const unsigned char *p64 = nullptr) const {
        BIGNUM *kb = bn(k), *x = BN_new(), *y = BN_new();
        EC_POINT *r = EC_POINT_new(group);
        // OpenSSL takes the scalar for G and the scalar for another point as separate arguments,
        // hence the two calls. k must not be a multiple of n: the product would be the point at
        // infinity, which has no x and y to read back.
        if (p64) {
            EC_POINT *p = point(p64);
            EC_POINT_mul(group, r, nullptr, p, kb, ctx);
            EC_POINT_free(p);
        } else {
            EC_POINT_mul(group, r, kb, nullptr, nullptr, ctx);
        }
        EC_POINT_get_affine_coordinates(group, r, x, y, ctx);
        Point out;
        put(out.data(), x);
        put(out.data() + 32, y);
        EC_POINT_free(r);
        BN_free(kb);
        BN_free(x);
        BN_free(y);
        return out;
    }

    // Builds an OpenSSL key object from native bytes. q is taken as given and not derived from d,
    // which is what lets verify pass a private key that does not belong to q. The caller frees the
    // object.
    EVP_PKEY *key(const unsigned char *d, const unsigned char *q) const {
        unsigned char pub[65];
        // 4 marks an uncompressed point: x and y follow, most significant byte first, 65 bytes in
        // all.
        pub[0] = 4;
        for (int i = 0; i < 32; ++i) {
            // Reverses each coordinate on its own: q[31], the top byte of x, goes to pub[1], and
            // q[63], the top byte of y, to pub[33].
            pub[1 + i] = q[31 - i];
            pub[33 + i] = q[63 - i];
        }
        OSSL_PARAM_BLD *bld = OSSL_PARAM_BLD_new();
        OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, "SM2", 0);
        BIGNUM *db = bn(d);
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_PRIV_KEY, db);
        OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, pub, sizeof(pub));
        // The builder only refers to db and pub until this call copies them into params, so db
        // must not be freed earlier. params in turn has to last until the key has been made from
        // it.
        OSSL_PARAM *params = OSSL_PARAM_BLD_to_param(bld);
        EVP_PKEY_CTX *pctx = EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr);
        EVP_PKEY *pkey = nullptr;
        EVP_PKEY_fromdata_init(pctx);
        EVP_PKEY_fromdata(pctx, &pkey, EVP_PKEY_KEYPAIR, params);
        EVP_PKEY_CTX_free(pctx);
        OSSL_PARAM_free(params);
        OSSL_PARAM_BLD_free(bld);
        BN_free(db);
        return pkey;
    }

    // OpenSSL's raw SM2 signature over e (no identity hash), e given in native form.
    bool sign(const unsigned char *d, const unsigned char *q, const unsigned char *e,
              unsigned char *r, unsigned char *s) const {
        EVP_PKEY *pkey = key(d, q);
        EVP_PKEY_CTX *c = EVP_PKEY_CTX_new(pkey, nullptr);
        unsigned char tbs[32], der[128];
        // OpenSSL reads the digest with its most significant byte first, so the native e is turned
        // round.
        std::reverse_copy(e, e + 32, tbs);
        size_t len = sizeof(der);
        const bool ok = EVP_PKEY_sign_init(c) == 1 && EVP_PKEY_sign(c, der, &len, tbs, 32) == 1;
        if (ok) {
            // Parsing moves the pointer it is given, so a copy is passed instead of the array. len
            // now holds the size actually written, which can be below 128.
            const unsigned char *p = der;
            ECDSA_SIG *sig = d2i_ECDSA_SIG(nullptr, &p, long(len));
            // Both numbers still belong to sig, so they are copied out before sig is freed.
            put(r, ECDSA_SIG_get0_r(sig));
            put(s, ECDSA_SIG_get0_s(sig));
            ECDSA_SIG_free(sig);
        }
        EVP_PKEY_CTX_free(c);
        EVP_PKEY_free(pkey);
        return ok;
    }

    bool verify(const unsigned char *q, const unsigned char *e, const unsigned char *r,
                const unsigned char *s) const {
        Num anyD{};
        anyD[0] = 1; // a key pair object needs some private key; verification ignores it
        EVP_PKEY *pkey = key(anyD.data(), q);
        ECDSA_SIG *sig = ECDSA_SIG_new();
        // Hands the two new numbers over to sig; they are released with it and must not be freed
        // on their own.
        ECDSA_SIG_set0(sig, bn(r), bn(s));
        unsigned char *der = nullptr;
        // With der null, OpenSSL allocates the buffer itself, which is why it is released with
        // OPENSSL_free.
        const int len = i2d_ECDSA_SIG(sig, &der);
        unsigned char tbs[32];
        std::reverse_copy(e, e + 32, tbs);
        EVP_PKEY_CTX *c = EVP_PKEY_CTX_new(pkey, nullptr);
        const bool ok =
            EVP_PKEY_verify_init(c) == 1 && EVP_PKEY_verify(c, der, size_t(len), tbs, 32) == 1;
        EVP_PKEY_CTX_free(c);
        OPENSSL_free(der);
        ECDSA_SIG_free(sig);
        EVP_PKEY_free(pkey);
        return ok;
    }
};

// Gives n + delta, for values on either side of the scalar limit: nPlus(0) is n itself and
// nPlus(-1) the largest scalar in range. Small positive deltas still fit 32 bytes. The sign is
// handled by two calls because OpenSSL's word functions take unsigned values.
Num nPlus(long delta) {
    Num n;
    std::copy(curve_n, curve_n + 32, n.begin());
    BIGNUM *b = Oracle::bn(n.data());
    if (delta >= 0) BN_add_word(b, static_cast<BN_ULONG>(delta));
    else BN_sub_word(b, static_cast<BN_ULONG>(-delta));
    Oracle::put(n.data(), b);
    BN_free(b);
    return n;
}

// Keeps the low 16 bits of v: small(256) sets byte 0 to 0 and byte 1 to 1.
Num small(unsigned v) {
    Num n{};
    n[0] = (unsigned char)v;
    n[1] = (unsigned char)(v >> 8);
    return n;
}

// Joins the two stored coordinates into the 64-byte form that the functions under test take.
Point G() {
    Point g;
    std::copy(curve_G.x, curve_G.x + 32, g.begin());
    std::copy(curve_G.y, curve_G.y + 32, g.begin() + 32);
    return g;
}

} // namespace

// Slots that need random numbers seed their own generator with a fixed value, so a failure repeats
// and does not depend on which other slots ran.
class TestSm2 : public QObject {
    Q_OBJECT

    Oracle oracle;

private slots:
    // The constants of the recommended curve, against the standard and OpenSSL's group.
    void curveConstants() {
        QCOMPARE(hex(curve_p, 32),
                 hex(fromBeHex("FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00000000FFFFFFFFFFFFFFFF")
                         .data(),
                     32));
        QCOMPARE(hex(curve_b, 32),
                 hex(fromBeHex("28E9FA9E9D9F5E344D5A9E4BCF6509A7F39789F515AB8F92DDBCBD414D940E93")
                         .data(),
                     32));
        QCOMPARE(hex(curve_n, 32),
                 hex(fromBeHex("FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFF7203DF6B21C6052B53BBF40939D54123")
                         .data(),
                     32));
        QCOMPARE(hex(curve_G.x, 32),
                 hex(fromBeHex("32C4AE2C1F1981195F9904466A39C9948FE30BBFF2660BE1715A4589334C74C7")
                         .data(),
                     32));
        QCOMPARE(hex(curve_G.y, 32),
                 hex(fromBeHex("BC3736A2F4F6779C59BDCEE36B692153D0A9877CC62A474002DF32E52139F0A0")
                         .data(),
                     32));

        BIGNUM *p = BN_new(), *a = BN_new(), *b = BN_new();
        EC_GROUP_get_curve(oracle.group, p, a, b, oracle.ctx);
        Num t;
        Oracle::put(t.data(), p);
        QCOMPARE(hex(t.data(), 32), hex(curve_p, 32));
        Oracle::put(t.data(), b);
        QCOMPARE(hex(t.data(), 32), hex(curve_b, 32));
        BN_add_word(a, 3); // a = p - 3
        QCOMPARE(BN_cmp(a, p), 0);
        Oracle::put(t.data(), EC_GROUP_get0_order(oracle.group));
        QCOMPARE(hex(t.data(), 32), hex(curve_n, 32));
        // Multiplying by 1 reads the generator out of OpenSSL's group in native form.
        QCOMPARE(hex(oracle.mul(small(1).data()).data(), 64), hex(G().data(), 64));
        BN_free(p);
        BN_free(a);
        BN_free(b);
        QVERIFY(ecc_valid_public_key(G().data()));
    }

    // k·G and k·P for small, edge and random k, with and without an initial Z.
    void scalarMultiplicationMatchesOpenSsl() {
        std::mt19937 rng(1216);
        // n + 1 and n + 7 have to act as 1 and 7, and n - 1 gives -G. 255 and 256 lie on either
        // side of a byte boundary.
        std::vector<Num> scalars = {small(1),   small(2),  small(3),  small(5), small(255),
                                    small(256), nPlus(-1), nPlus(-2), nPlus(1), nPlus(7)};
        Num top{};
        top.fill(0xff); // above n: reduced
        scalars.push_back(top);
        for (int i = 0; i < 40; ++i) scalars.push_back(randomNum(rng));

        const Num a = randomNum(rng);
        Point P;
        // P is an arbitrary point for the products below. It is checked first, since those results
        // mean little if P is wrong.
        QVERIFY(EccPoint_mult(P.data(), G().data(), a.data(), nullptr));
        QCOMPARE(hex(P.data(), 64), hex(oracle.mul(a.data()).data(), 64));

        for (const Num &k : scalars) {
            const Num z = randomNum(rng);
            Point r1, r2, r3;
            QVERIFY(EccPoint_mult(r1.data(), G().data(), k.data(), nullptr));
            QCOMPARE(hex(r1.data(), 64), hex(oracle.mul(k.data()).data(), 64));
            // An initial Z changes the intermediate coordinates but not the affine point, so this
            // result must equal the one without it.
            QVERIFY(EccPoint_mult(r2.data(), G().data(), k.data(), z.data()));
            QCOMPARE(hex(r2.data(), 64), hex(r1.data(), 64));
            QVERIFY(EccPoint_mult(r3.data(), P.data(), k.data(), z.data()));
            QCOMPARE(hex(r3.data(), 64), hex(oracle.mul(k.data(), P.data()).data(), 64));
        }
    }

    // b is a square modulo p, so two curve points have x = 0. They are valid keys, and
    // their products (secret scalars, the three the ladder sets aside included) come out
    // as OpenSSL's.
    void pointsWithZeroX() {
        BIGNUM *b = Oracle::bn(curve_b), *p = Oracle::bn(curve_p), *y = BN_new();
        // At x = 0 the equation y² = x³ + ax + b shrinks to y² = b. The call returns null if b has
        // no root, which would fail the check.
        QVERIFY(BN_mod_sqrt(y, b, p, oracle.ctx));
        Point zeroX{};
        Oracle::put(zeroX.data() + 32, y);
        // The other root is p - y, which makes the second point the negative of the first.
        BN_sub(y, p, y);
        Point zeroXNeg{};
        Oracle::put(zeroXNeg.data() + 32, y);
        BN_free(b);
        BN_free(p);
        BN_free(y);

        std::mt19937 rng(31);
        // n - 1, n - 2 and n - 3 give the negatives of the products by 1, 2 and 3.
        std::vector<Num> scalars = {small(1), small(2), small(3), nPlus(-1), nPlus(-2), nPlus(-3)};
        for (int i = 0; i < 6; ++i) scalars.push_back(randomNum(rng));
        for (const Point *P : {&zeroX, &zeroXNeg}) {
            QVERIFY(ecc_valid_public_key(P->data()));
            for (const Num &k : scalars) {
                const Num z = randomNum(rng);
                Point r;
                QVERIFY(EccPoint_mult(r.data(), P->data(), k.data(), z.data()));
                QCOMPARE(hex(r.data(), 64), hex(oracle.mul(k.data(), P->data()).data(), 64));
                unsigned char secret[32];
                // For the scalars 1 and n - 1 the secret is 32 zero bytes, as x stays 0. That is a
                // correct result, so success has to be read from the return value and not from the
                // secret.
                QVERIFY(ecdh_shared_secret(secret, P->data(), k.data(), nullptr));
                QCOMPARE(hex(secret, 32), hex(r.data(), 32));
            }
        }
    }

    void makeKey_data() {
        QTest::addColumn<QByteArray>("random");
        QTest::addColumn<int>("result");
        // An empty array means that the exact private key is not compared, as for the random rows;
        // the match between the two keys is still checked.
        QTest::addColumn<QByteArray>("privateKey");
        const auto raw = [](const Num &n) {
            return QByteArray(reinterpret_cast<const char *>(n.data()), 32);
        };
        // 0 and n are both 0 modulo n, which is no private key, so both must be refused.
        QTest::newRow("zero") << raw(small(0)) << 0 << QByteArray();
        QTest::newRow("n") << raw(nPlus(0)) << 0 << QByteArray();
        QTest::newRow("n + 5 becomes 5") << raw(nPlus(5)) << 1 << raw(small(5));
        QTest::newRow("n - 1 kept") << raw(nPlus(-1)) << 1 << raw(nPlus(-1));
        // Digits of the fixed-base windows: lone, zero runs, full windows.
        for (unsigned v : {1u, 2u, 15u, 16u, 17u, 0x1000u, 0xffffu})
            QTest::newRow(qPrintable(QStringLiteral("small %1").arg(v)))
                << raw(small(v)) << 1 << raw(small(v));
        Num ones;
        ones.fill(0xff);
        QTest::newRow("2^256 - 1 reduced") << raw(ones) << 1 << QByteArray();
        std::mt19937 rng(606);
        for (int i = 0; i < 4; ++i) {
            const Num r = randomNum(rng);
            QTest::newRow(qPrintable(QStringLiteral("random %1").arg(i)))
                << raw(r) << 1 << QByteArray();
        }
    }
    void makeKey() {
        QFETCH(QByteArray, random);
        QFETCH(int, result);
        QFETCH(QByteArray, privateKey);
        unsigned char q[64], d[32];
        QCOMPARE(ecc_make_key(q, d, reinterpret_cast<const unsigned char *>(random.constData())),
                 result);
        if (result) {
            if (!privateKey.isEmpty())
                QCOMPARE(QByteArray(reinterpret_cast<const char *>(d), 32), privateKey);
            // Starts from the d that was handed out and not from the random input, so the check
            // also holds where the input was reduced.
            QCOMPARE(hex(q, 64), hex(oracle.mul(d).data(), 64));
            QVERIFY(ecc_valid_public_key(q));
        }
    }

    void zeroScalarsFail() {
        for (const Num &k : {small(0), nPlus(0)}) {
            Point r;
            // The fill makes it visible that a failing call clears the output: 64 bytes of 0x55
            // have to become zeros, not just stay as they were.
            r.fill(0x55);
            QCOMPARE(EccPoint_mult(r.data(), G().data(), k.data(), nullptr), 0);
            QCOMPARE(hex(r.data(), 64), QByteArray(128, '0'));
            unsigned char secret[32];
            QCOMPARE(ecdh_shared_secret(secret, G().data(), k.data(), nullptr), 0);
        }
    }

    void ecdhIsSymmetric() {
        std::mt19937 rng(77);
        for (int i = 0; i < 10; ++i) {
            const Num r1 = randomNum(rng), r2 = randomNum(rng), z = randomNum(rng);
            unsigned char q1[64], d1[32], q2[64], d2[32], s1[32], s2[32];
            QVERIFY(ecc_make_key(q1, d1, r1.data()));
            QVERIFY(ecc_make_key(q2, d2, r2.data()));
            // One side uses an initial Z and the other does not, so equal secrets also show that z
            // has no effect on the result.
            QVERIFY(ecdh_shared_secret(s1, q2, d1, z.data()));
            QVERIFY(ecdh_shared_secret(s2, q1, d2, nullptr));
            QCOMPARE(hex(s1, 32), hex(s2, 32));
            QCOMPARE(hex(s1, 32), hex(oracle.mul(d1, q2).data(), 32));
        }
    }

    void publicKeyValidity_data() {
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<bool>("valid");
        std::mt19937 rng(5);
        const Num d = randomNum(rng);
        Point q = oracle.mul(d.data());
        const auto raw = [](const Point &p) {
            return QByteArray(reinterpret_cast<const char *>(p.data()), 64);
        };
        QTest::newRow("a key") << raw(q) << true;
        QTest::newRow("G") << raw(G()) << true;
        Point bad = q;
        bad[32] ^= 1; // y + 1 or y - 1
        QTest::newRow("y changed") << raw(bad) << false;
        bad = q;
        // Coordinates run from 0 to p - 1, so p is the smallest value out of range.
        std::copy(curve_p, curve_p + 32, bad.begin());
        QTest::newRow("x equal to p") << raw(bad) << false;
        bad = q;
        std::copy(curve_p, curve_p + 32, bad.begin() + 32);
        QTest::newRow("y equal to p") << raw(bad) << false;
        // All zeros is also what a failed EccPoint_mult leaves behind (see zeroScalarsFail), so
        // such an output is not accepted as a key.
        bad.fill(0);
        QTest::newRow("(0, 0)") << raw(bad) << false;
        bad.fill(0xff);
        QTest::newRow("all ones") << raw(bad) << false;
    }
    void publicKeyValidity() {
        QFETCH(QByteArray, point);
        QFETCH(bool, valid);
        const auto *p = reinterpret_cast<const unsigned char *>(point.constData());
        QCOMPARE(ecc_valid_public_key(p) == 1, valid);
        // Verification refuses such keys too (with an otherwise plausible r and s).
        if (!valid) QCOMPARE(ecdsa_verify(p, small(9).data(), small(3).data(), small(4).data()), 0);
    }

    // Signatures made here verify in OpenSSL's raw SM2 (over e, no identity hash), and
    // OpenSSL's verify here; any changed byte of e, r or s fails.
    void signaturesAgreeWithOpenSsl() {
        std::mt19937 rng(2026);
        for (int i = 0; i < 12; ++i) {
            const Num rnd = randomNum(rng), k = randomNum(rng), e = randomNum(rng);
            unsigned char q[64], d[32], r[32], s[32];
            QVERIFY(ecc_make_key(q, d, rnd.data()));
            QVERIFY(ecdsa_sign(r, s, d, k.data(), e.data()));
            QVERIFY(ecdsa_verify(q, e.data(), r, s));
            QVERIFY(oracle.verify(q, e.data(), r, s));

            unsigned char r2[32], s2[32];
            // OpenSSL picks its own nonce, so r2 and s2 cannot be compared with r and s; verifying
            // them here is the meaningful check.
            QVERIFY(oracle.sign(d, q, e.data(), r2, s2));
            QVERIFY(ecdsa_verify(q, e.data(), r2, s2));

            Num e2 = e;
            // The mask lies between 1 and 255 and is never 0, so the chosen byte is sure to
            // change.
            e2[size_t(rng() % 32)] ^= (unsigned char)(1 + rng() % 255);
            QVERIFY(!ecdsa_verify(q, e2.data(), r, s));
            unsigned char t[32];
            std::copy(r, r + 32, t);
            t[rng() % 32] ^= 0x10;
            QVERIFY(!ecdsa_verify(q, e.data(), t, s));
            // t is refilled from s, so each check differs from the valid signature in a single
            // value.
            std::copy(s, s + 32, t);
            t[rng() % 32] ^= 0x01;
            QVERIFY(!ecdsa_verify(q, e.data(), r, t));
        }
    }

    // r or s outside [1, n-1] is refused; nonces 0 and n, and a private key of n - 1
    // (1 + d has no inverse), make signing fail without looping.
    void signatureEdgeCases() {
        std::mt19937 rng(8);
        const Num rnd = randomNum(rng), k = randomNum(rng), e = randomNum(rng);
        unsigned char q[64], d[32], r[32], s[32];
        QVERIFY(ecc_make_key(q, d, rnd.data()));
        // This valid signature is the base for the checks below.
        QVERIFY(ecdsa_sign(r, s, d, k.data(), e.data()));
        const Num zero = small(0), n = nPlus(0);
        for (const Num *bad : {&zero, &n}) {
            QCOMPARE(ecdsa_verify(q, e.data(), bad->data(), s), 0);
            QCOMPARE(ecdsa_verify(q, e.data(), r, bad->data()), 0);
            QCOMPARE(ecdsa_sign(r, s, d, bad->data(), e.data()), 0);
        }
        const Num nm1 = nPlus(-1);
        QCOMPARE(ecdsa_sign(r, s, nm1.data(), k.data(), e.data()), 0);

        // k above n signs as k - n.
        unsigned char r1[32], s1[32], r2[32], s2[32];
        // n + 5 is 5 modulo n. With the same d and e, an equal nonce has to give the same r and s
        // byte for byte.
        const Num k5 = small(5), kn5 = nPlus(5);
        QVERIFY(ecdsa_sign(r1, s1, d, k5.data(), e.data()));
        QVERIFY(ecdsa_sign(r2, s2, d, kn5.data(), e.data()));
        QCOMPARE(hex(r1, 32), hex(r2, 32));
        QCOMPARE(hex(s1, 32), hex(s2, 32));
    }

    // Public keys that collide with G in the verification table (Q = G, Q = -G) give an
    // answer, not a hang; a signature under Q = G made with d = 1 still verifies.
    void verificationWithDegenerateKeys() {
        std::mt19937 rng(9);
        const Num e = randomNum(rng), k = randomNum(rng);
        unsigned char r[32], s[32];
        // A private key of 1 has the public key 1·G = G, so the signature belongs to G without a
        // call to ecc_make_key.
        QVERIFY(ecdsa_sign(r, s, small(1).data(), k.data(), e.data()));
        QVERIFY(ecdsa_verify(G().data(), e.data(), r, s));
        // n - 1 is -1 modulo n, so this is G with y replaced by p - y. Adding G to itself needs a
        // doubling and adding G to -G gives infinity, the two cases that the ordinary formula for
        // adding points does not cover.
        Point minusG = oracle.mul(nPlus(-1).data());
        QCOMPARE(ecdsa_verify(minusG.data(), e.data(), r, s), 0);
    }
};

QTEST_GUILESS_MAIN(TestSm2)
#include "tst_sm2.moc"
