#include "core/types.h"
#include "crypto/EncryptManager.h"

#include <QtTest/QtTest>

#include <openssl/evp.h>

namespace {

QByteArray sm3Ref(const QByteArray &data) {
    unsigned char out[32];
    unsigned int len = 0;
    EVP_Digest(data.constData(), size_t(data.size()), out, &len, EVP_sm3(), nullptr);
    return QByteArray(reinterpret_cast<const char *>(out), 32);
}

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
        QVERIFY(EncryptManager::calculateMF(QString(), factor));
        QCOMPARE(factor.toHex(), sm3Ref(QByteArray()).toHex());
    }

    void messageKeys() {
        const QByteArray chain = sm3Ref("chain");
        QByteArray factor, key("x"), iv("y"), mac("z");
        QVERIFY(EncryptManager::calculateMF(QStringLiteral("hello"), factor));
        QVERIFY(EncryptManager::calculateMsgEncryptKey(chain, factor, key, iv, mac));
        QCOMPARE(key.size(), 16);
        QCOMPARE(iv.size(), 16);
        QCOMPARE(mac.toHex(), sm3Ref(factor).toHex());
        QCOMPARE(QByteArray(key + iv).toHex(), sm3Ref(chain + mac).toHex());

        QVERIFY(!EncryptManager::calculateMsgEncryptKey(chain.left(31), factor, key, iv, mac));
        QVERIFY(key.isEmpty() && iv.isEmpty() && mac.isEmpty());
    }

    void hmac() {
        QByteArray out("keep");
        QVERIFY(!EncryptManager::calculateHMAC("data", QByteArray(31, 'k'), out));
        QCOMPARE(out, QByteArray("keep"));
        QVERIFY(EncryptManager::calculateHMAC("data", QByteArray(32, 'k'), out));
        QCOMPARE(out.size(), 32);
        QByteArray again;
        QVERIFY(EncryptManager::calculateHMAC("data", QByteArray(32, 'k') + "ignored", again));
        QCOMPARE(again, out);
    }

    void signature() {
        const QByteArray data("head");
        QByteArray sig("old");
        QVERIFY(EncryptManager::calculateSignature(data, sig));
        QCOMPARE(sig.size(), 128);
        QVERIFY(EncryptManager::checkSignature(data, sig));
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
        QVERIFY(!EncryptManager::decryptData_v_sm4(cipher, plain, QByteArray(16, 'K'), iv));
        QCOMPARE(plain, QByteArray("old"));
        QVERIFY(!EncryptManager::encryptData_v_sm4("x", cipher, key.left(15), iv));
        QVERIFY(!EncryptManager::decryptData_v_sm4(cipher, plain, key, iv.left(15)));
    }

    // The head key's halves are key and IV: equal plaintexts give equal ciphers.
    void headEncryption() {
        QByteArray c1, c2, plain, direct;
        QVERIFY(EncryptManager::encryptHead_ECDH("stored value", c1, kHeadKey));
        QVERIFY(EncryptManager::encryptHead_ECDH("stored value", c2, kHeadKey));
        QCOMPARE(c1, c2);
        QVERIFY(EncryptManager::encryptData_v_sm4("stored value", direct, kHeadKey.left(16),
                                                  kHeadKey.mid(16)));
        QCOMPARE(c1, direct);
        QVERIFY(EncryptManager::decryptHead_ECDH(c1, plain, kHeadKey));
        QCOMPARE(plain, QByteArray("stored value"));
        QVERIFY(!EncryptManager::encryptHead_ECDH("x", c1, kHeadKey.left(31)));
        QVERIFY(!EncryptManager::decryptHead_ECDH(c2, plain, kHeadKey.left(31)));
    }
};

QTEST_GUILESS_MAIN(TestWrappers)
#include "tst_wrappers.moc"
