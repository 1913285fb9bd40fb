/*
 * Checks the SM3, SM4-CBC, HMAC and signature wrappers of EncryptManager, and the cipher
 * HeadKeyCipher with its stored key, against known properties and OpenSSL called directly. The two
 * reference functions compute expected digests and ciphertexts without the classes under test, so
 * an error common to both classes still shows. Slots build their own data and share the constant
 * head key and the OpenSSL object held by the test class. Several outputs start with old content,
 * because the calls differ in whether a failure clears the output or keeps it.
 */
#include "core/types.h"
#include "crypto/EncryptManager.h"
#include "crypto/HeadKeyCipher.h"

#include <QtTest/QtTest>

#include <openssl/evp.h>

namespace {

// An SM3 digest is 32 bytes, so the result size is fixed and len merely receives it. The returned
// array copies the bytes, so it outlives the local buffer.
QByteArray sm3Ref(const QByteArray &data) {
    unsigned char out[32];
    unsigned int len = 0;
    EVP_Digest(data.constData(), size_t(data.size()), out, &len, EVP_sm3(), nullptr);
    return QByteArray(reinterpret_cast<const char *>(out), 32);
}

// SM4-CBC with PKCS#7 padding by OpenSSL.
QByteArray sm4CbcRef(const QByteArray &key, const QByteArray &iv, const QByteArray &plain) {
    const auto u = [](const QByteArray &a) {
        return reinterpret_cast<const unsigned char *>(a.constData());
    };
    // PKCS#7 adds 1 to 16 bytes, so 16 spare bytes are enough: 15 bytes of plaintext become 16,
    // and 16 become 32.
    QByteArray out(plain.size() + 16, '\0');
    int len = 0, fin = 0;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_sm4_cbc(), nullptr, u(key), u(iv));
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &len, u(plain),
                      plain.size());
    // Final writes the padded last block behind what Update wrote. For 17 bytes, Update gives 16
    // and Final 16 more, and the 33-byte buffer is cut to 32.
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + len, &fin);
    EVP_CIPHER_CTX_free(ctx);
    out.truncate(len + fin);
    return out;
}

// No two bytes are equal, so swapping the halves or using one half twice would change the
// ciphertext.
const QByteArray kHeadKey =
    QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

} // namespace

class TestWrappers : public QObject {
    Q_OBJECT

    InitOpenSSL openssl;

private slots:
    void messageFactorHashesUtf8() {
        QByteArray factor("old");
        QVERIFY(EncryptManager::calculateMF(QString::fromUtf8("\xe4\xbd\xa0"),
                                            factor)); // one character, 3 bytes
        QCOMPARE(factor.toHex(), sm3Ref("\xe4\xbd\xa0").toHex());
        // A null text is not refused: it hashes as zero bytes and replaces the previous factor.
        QVERIFY(EncryptManager::calculateMF(QString(), factor));
        QCOMPARE(factor.toHex(), sm3Ref(QByteArray()).toHex());
    }

    // The derivation has two steps: mac is SM3 of the factor, then SM3 of chain followed by mac
    // gives 32 bytes, of which the first 16 are the key and the last 16 the IV.
    void messageKeys() {
        const QByteArray chain = sm3Ref("chain");
        QByteArray factor, key("x"), iv("y"), mac("z");
        QVERIFY(EncryptManager::calculateMF(QStringLiteral("hello"), factor));
        QVERIFY(EncryptManager::calculateMsgEncryptKey(chain, factor, key, iv, mac));
        QCOMPARE(key.size(), 16);
        QCOMPARE(iv.size(), 16);
        QCOMPARE(mac.toHex(), sm3Ref(factor).toHex());
        QCOMPARE(QByteArray(key + iv).toHex(), sm3Ref(chain + mac).toHex());

        // A chain key one byte short is refused, and the three outputs filled by the call before
        // are emptied, so old keys can't be mistaken for new ones.
        QVERIFY(!EncryptManager::calculateMsgEncryptKey(chain.left(31), factor, key, iv, mac));
        QVERIFY(key.isEmpty() && iv.isEmpty() && mac.isEmpty());
    }

    void hmac() {
        QByteArray out("keep");
        // Unlike the message keys above, a refused HMAC leaves its output as it was.
        QVERIFY(!EncryptManager::calculateHMAC("data", QByteArray(31, 'k'), out));
        QCOMPARE(out, QByteArray("keep"));
        QVERIFY(EncryptManager::calculateHMAC("data", QByteArray(32, 'k'), out));
        QCOMPARE(out.size(), 32);
        QByteArray again;
        // Key bytes after the first 32 do not count, so the longer key must give the same HMAC.
        QVERIFY(EncryptManager::calculateHMAC("data", QByteArray(32, 'k') + "ignored", again));
        QCOMPARE(again, out);
    }

    void signature() {
        const QByteArray data("head");
        QByteArray sig("old");
        QVERIFY(EncryptManager::calculateSignature(data, sig));
        QCOMPARE(sig.size(), 128);
        QVERIFY(EncryptManager::checkSignature(data, sig));
        // One letter in another case, or a signature one byte short, must fail the check.
        QVERIFY(!EncryptManager::checkSignature("heaD", sig));
        QVERIFY(!EncryptManager::checkSignature(data, sig.left(127)));
    }

    // An empty plaintext encrypts to one block, which decrypts to nothing: false, and the
    // output keeps its old content. A wrong key fails the same way.
    void sm4Wrappers() {
        const QByteArray key(16, 'k'), iv(16, 'i');
        QByteArray cipher("old"), plain("old");
        QVERIFY(EncryptManager::encryptData_v_sm4(QByteArray(), cipher, key, iv));
        QCOMPARE(cipher.size(), 16);
        QVERIFY(!EncryptManager::decryptData_v_sm4(cipher, plain, key, iv));
        QCOMPARE(plain, QByteArray("old"));

        QVERIFY(EncryptManager::encryptData_v_sm4("secret text", cipher, key, iv));
        QVERIFY(EncryptManager::decryptData_v_sm4(cipher, plain, key, iv));
        QCOMPARE(plain, QByteArray("secret text"));
        plain = "old";
        // Key and IV are fixed, so this outcome is the same on each run. With random wrong keys
        // the padding would look valid about once in 256 tries and the test would fail now and
        // then.
        QVERIFY(!EncryptManager::decryptData_v_sm4(cipher, plain, QByteArray(16, 'K'), iv));
        QCOMPARE(plain, QByteArray("old"));
        // Key and IV lengths are both checked: here a short key stops encryption and a short IV
        // stops decryption.
        QVERIFY(!EncryptManager::encryptData_v_sm4("x", cipher, key.left(15), iv));
        QVERIFY(!EncryptManager::decryptData_v_sm4(cipher, plain, key, iv.left(15)));
    }

    // The head key's halves are key and IV: equal plaintexts give equal ciphers.
    void headEncryption() {
        QByteArray c1, c2, plain, direct;
        QVERIFY(EncryptManager::encryptHead_ECDH("stored value", c1, kHeadKey));
        QVERIFY(EncryptManager::encryptHead_ECDH("stored value", c2, kHeadKey));
        QCOMPARE(c1, c2);
        // Ties the head encryption to the general wrapper: the same bytes must come out when the
        // two halves are passed by hand.
        QVERIFY(EncryptManager::encryptData_v_sm4("stored value", direct, kHeadKey.left(16),
                                                  kHeadKey.mid(16)));
        QCOMPARE(c1, direct);
        QVERIFY(EncryptManager::decryptHead_ECDH(c1, plain, kHeadKey));
        QCOMPARE(plain, QByteArray("stored value"));
        QVERIFY(!EncryptManager::encryptHead_ECDH("x", c1, kHeadKey.left(31)));
        QVERIFY(!EncryptManager::decryptHead_ECDH(c2, plain, kHeadKey.left(31)));
    }

    // The databases' cipher with its schedules kept: the bytes of the one-shot head
    // encryption and of OpenSSL for lengths around the block size, a header before the
    // encrypted part left as it is, and the way back.
    void headKeyCipher_data() {
        QTest::addColumn<int>("length");
        // 209 is 13 blocks and one byte, so it pads to 224; 1000 is 62 blocks and 8 bytes and pads
        // to 1008.
        for (const int n : {0, 1, 15, 16, 17, 31, 32, 209, 1000})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void headKeyCipher() {
        QFETCH(int, length);
        QByteArray plain(length, Qt::Uninitialized);
        // The pattern repeats after 256 bytes, so neighbouring blocks differ and a block taken
        // twice or out of order shows.
        for (int i = 0; i < length; ++i) plain[i] = char(i * 7 + 3);
        HeadKeyCipher cipher;
        QVERIFY(cipher.setKey(kHeadKey));

        QByteArray expected;
        QVERIFY(EncryptManager::encryptHead_ECDH(plain, expected, kHeadKey));
        QCOMPARE(expected, sm4CbcRef(kHeadKey.left(16), kHeadKey.mid(16, 16), plain));
        QByteArray sealed = plain;
        QVERIFY(cipher.encryptInPlace(sealed));
        QCOMPARE(sealed, expected);
        QByteArray withHeader = "head" + plain;
        // The CBC chain starts at the offset with the IV, so the part after the 4 header bytes
        // equals the encryption of the plaintext alone.
        QVERIFY(cipher.encryptInPlace(withHeader, 4));
        QCOMPARE(withHeader, "head" + expected);

        QByteArray back("old");
        // An empty plaintext is one block of padding, which reads as a failure.
        QCOMPARE(cipher.decrypt(sealed.constData(), sealed.size(), back), length > 0);
        // For length 0 this also shows that a failed decrypt empties its output: "old" must be
        // gone.
        QCOMPARE(back, plain);
    }

    // A batch of values encrypted side by side: each the bytes of OpenSSL for it alone, over
    // more values than are taken together and lengths on both sides of a block; without a
    // key, nothing changes.
    void headKeyCipherAll() {
        std::vector<QByteArray> plain;
        for (int i = 0; i < 75; ++i) {
            // Value 3 is empty, value 1 has 37 bytes, and each index divisible by 9 gets 9000
            // more, so value 9 has 9033. Long and short values thus stand side by side and end at
            // different times.
            const int n = i == 3 ? 0 : (i * 37) % 300 + (i % 9 == 0 ? 9000 : 0);
            QByteArray value(n, Qt::Uninitialized);
            for (int j = 0; j < n; ++j) value[j] = char(j * 13 + i);
            plain.push_back(value);
        }
        std::vector<QByteArray> values = plain;
        QVERIFY(!HeadKeyCipher().encryptAllInPlace(values));
        QVERIFY(values == plain);
        HeadKeyCipher cipher;
        QVERIFY(cipher.setKey(kHeadKey));
        QVERIFY(cipher.encryptAllInPlace(values));
        for (size_t i = 0; i < plain.size(); ++i)
            QCOMPARE(values[i], sm4CbcRef(kHeadKey.left(16), kHeadKey.mid(16, 16), plain[i]));
        std::vector<QByteArray> none;
        // An empty batch is a success, not a refusal.
        QVERIFY(cipher.encryptAllInPlace(none));
    }

    // No key, a short key, a cipher of no whole blocks or with broken padding: false.
    void headKeyCipherRefuses() {
        HeadKeyCipher cipher;
        QByteArray data("value"), plain("old");
        QVERIFY(!cipher.encryptInPlace(data));
        QCOMPARE(data, QByteArray("value"));
        QVERIFY(!cipher.setKey(kHeadKey.left(31)));
        QVERIFY(!cipher.isValid());
        QVERIFY(cipher.setKey(kHeadKey));
        // The offset 6 lies behind the end of the 5-byte value. The next call expects data to be
        // still unencrypted.
        QVERIFY(!cipher.encryptInPlace(data, 6));
        QVERIFY(cipher.encryptInPlace(data));
        QVERIFY(!cipher.decrypt(data.constData(), data.size() - 1, plain));
        QVERIFY(plain.isEmpty());
        QByteArray broken = data;
        // The ciphertext is a single block, so one flipped bit garbles the whole decrypted block,
        // padding included.
        broken[broken.size() - 1] = char(broken[broken.size() - 1] ^ 0x40);
        QVERIFY(!cipher.decrypt(broken.constData(), broken.size(), plain));
        QVERIFY(plain.isEmpty());
        HeadKeyCipher other;
        QVERIFY(other.setKey(QByteArray(32, 'x')));
        QVERIFY(!other.decrypt(data.constData(), data.size(), plain));
        // After clear the cipher refuses work again, as one that was given no key does.
        cipher.clear();
        QVERIFY(!cipher.decrypt(data.constData(), data.size(), plain));
    }
};

QTEST_GUILESS_MAIN(TestWrappers)
#include "tst_wrappers.moc"
