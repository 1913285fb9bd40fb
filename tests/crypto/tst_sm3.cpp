/*
 * Checks the SM3 functions against fixed digests and against OpenSSL's SM3 and HMAC, so the two
 * sources of expected values are independent of each other. Small helpers turn each result into a
 * byte array; the test slots build messages, run them through the one-shot, streaming, HMAC or
 * file calls and compare. Streaming calls go in the order starts, update, finish on one context.
 * Random input comes from generators with fixed seeds, so a failing case repeats on the next run.
 */
#include "crypto/sm3.h"

#include <QtTest/QtTest>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <random>

namespace {

QByteArray ours(const QByteArray &data) {
    unsigned char out[32];
    sm3(reinterpret_cast<const unsigned char *>(data.constData()), data.size(), out);
    return QByteArray(reinterpret_cast<const char *>(out), 32);
}

QByteArray reference(const QByteArray &data) {
    unsigned char out[32];
    // Starting at 0 means a call that fails without setting a length gives an empty array, which
    // cannot match a 32-byte digest.
    unsigned int len = 0;
    EVP_Digest(data.constData(), size_t(data.size()), out, &len, EVP_sm3(), nullptr);
    return QByteArray(reinterpret_cast<const char *>(out), int(len));
}

QByteArray referenceHmac(const QByteArray &key, const QByteArray &data) {
    unsigned char out[32];
    unsigned int len = 0;
    HMAC(EVP_sm3(), key.constData(), key.size(),
         reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()), out, &len);
    return QByteArray(reinterpret_cast<const char *>(out), int(len));
}

// Takes one draw per byte and keeps its low 8 bits, so adding or reordering calls on a shared
// generator changes the data of later ones. With n = 0 nothing is drawn.
QByteArray randomBytes(std::mt19937 &rng, int n) {
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) b[i] = char(rng());
    return b;
}

} // namespace

// Qt Test runs the private slots, and a slot ending in _data supplies the rows for its namesake. A
// failing QCOMPARE returns from the slot, so the remaining lengths of a loop are not tried.
class TestSm3 : public QObject {
    Q_OBJECT

private slots:
    void knownAnswers_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("abc")
            << QByteArray("abc")
            << QByteArray::fromHex(
                   "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0");
        // 4 × 16 = 64 bytes fill one block exactly, which pushes the padding into a second block.
        QTest::newRow("512-bit")
            << QByteArray("abcd").repeated(16)
            << QByteArray::fromHex(
                   "debe9ff92275b8a138604889c18e5a4d6fdb70e5387e5765293dcba39c0c5732");
        QTest::newRow("empty")
            << QByteArray()
            << QByteArray::fromHex(
                   "1ab21d8355cfa17f8e61194831e81a8f22bec8c728fefb747ed035eb5082aa2b");
    }
    void knownAnswers() {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, digest);
        QCOMPARE(ours(message).toHex(), digest.toHex());
    }

    void negativeLengthHashesNothing() {
        unsigned char out[32];
        const unsigned char data[4] = {1, 2, 3, 4};
        // The buffer holds real bytes, so absorbing even one of them would give a digest other
        // than that of the empty message.
        sm3(data, -5, out);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 32), reference(QByteArray()));
    }

    // Every length across the padding boundaries (55/56, 63/64/65, 119/120 ...), fed in
    // random pieces, against OpenSSL.
    void splitUpdatesMatchOpenSsl() {
        std::mt19937 rng(20261216);
        // Padding adds a marker byte and an 8-byte length: 55 + 1 + 8 = 64 still fits one block,
        // while 56 needs a second.
        for (int len = 0; len <= 200; ++len) {
            const QByteArray msg = randomBytes(rng, len);
            QCOMPARE(ours(msg), reference(msg));

            sm3_hash_state ctx;
            sm3_starts(&ctx);
            int pos = 0;
            while (pos < len) {
                // A piece is 0 to 69 bytes, capped by what remains. It can therefore be empty,
                // leaving pos where it was, or longer than a 64-byte block.
                const int piece = std::min<int>(len - pos, int(rng() % 70));
                sm3_update(&ctx, reinterpret_cast<const unsigned char *>(msg.constData()) + pos,
                           piece);
                pos += piece;
            }
            unsigned char out[32];
            sm3_finish(&ctx, out);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 32), reference(msg));
        }
        const QByteArray big = randomBytes(rng, 1 << 20);
        QCOMPARE(ours(big), reference(big));
    }

    void hmacMatchesOpenSsl_data() {
        QTest::addColumn<int>("keyLength");
        QTest::newRow("empty key") << 0;
        QTest::newRow("short key") << 16;
        QTest::newRow("block-size key, used as is") << 64;
        QTest::newRow("long key, hashed first") << 65;
        QTest::newRow("very long key") << 200;
    }
    void hmacMatchesOpenSsl() {
        QFETCH(int, keyLength);
        // The seed depends on the row, so each key length gets its own repeatable key and
        // messages.
        std::mt19937 rng(unsigned(keyLength) + 7);
        const QByteArray key = randomBytes(rng, keyLength);
        for (int len : {0, 1, 55, 64, 65, 300}) {
            const QByteArray msg = randomBytes(rng, len);
            unsigned char out[32];
            sm3_hmac(reinterpret_cast<const unsigned char *>(key.constData()), key.size(),
                     reinterpret_cast<const unsigned char *>(msg.constData()), msg.size(), out);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 32), referenceHmac(key, msg));

            // The streaming form, restarted on the same context, gives the same MAC.
            sm3_hash_state ctx;
            sm3_hmac_starts(&ctx, reinterpret_cast<const unsigned char *>(key.constData()),
                            key.size());
            // The halves are uneven for odd lengths: 65 splits into 32 and 33, and 1 into 0 and 1,
            // which also covers an empty update.
            sm3_hmac_update(&ctx, reinterpret_cast<const unsigned char *>(msg.constData()),
                            len / 2);
            sm3_hmac_update(&ctx,
                            reinterpret_cast<const unsigned char *>(msg.constData()) + len / 2,
                            len - len / 2);
            sm3_hmac_finish(&ctx, out);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 32), referenceHmac(key, msg));
        }
    }

    void file() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        unsigned char out[32];
        // The fill pattern makes any write to the buffer visible: a missing file must return 1 and
        // leave all 32 bytes alone.
        memset(out, 0xAB, sizeof(out));
        QCOMPARE(sm3_file(QFile::encodeName(dir.filePath("missing")).constData(), out), 1);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 32), QByteArray(32, char(0xAB)));

        std::mt19937 rng(3);
        const QByteArray content = randomBytes(rng, 5000); // several 1,024-byte reads plus a tail
        QFile f(dir.filePath("data"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Closing flushes QFile's buffer; otherwise the read by name below could miss the end of
        // the content.
        f.close();
        QCOMPARE(sm3_file(QFile::encodeName(f.fileName()).constData(), out), 0);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 32), reference(content));
    }
};

// Supplies a main() without a GUI application, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSm3)
#include "tst_sm3.moc"
