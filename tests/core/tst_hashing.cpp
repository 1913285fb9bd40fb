/*
 * Checks the hash functions against published digests, zlib and Qt's own MD5, and checks that
 * memset_rand() ends the process when it cannot fill a buffer. For that last part the program
 * starts itself again as a child, with an environment variable naming the failure to bring about.
 * The child does its work while static objects are being initialised and exits there, so no test
 * runs in it. The other tests share one InitOpenSSL, made before the first and deleted after the
 * last.
 */
#include "core/types.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <openssl/rand.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace {

// Child-process modes: memset_rand must end the process rather than hand back a buffer
// that was not filled with random bytes. Runs before QTest's main when asked for.
const char kChildEnv[] = "TESSALY_HASHING_CHILD";

// OpenSSL expects 1 from a generator that filled the buffer, so 0 reports failure, and the buffer
// is left untouched.
int failingBytes(unsigned char *, int) { return 0; }
int failingStatus() { return 0; }

// Returns only when the variable is unset or empty. Otherwise the process ends in here: inside
// memset_rand() as the test expects, or at the last line with status 0.
int runChildIfAsked() {
    const QByteArray mode = qgetenv(kChildEnv);
    if (mode.isEmpty()) return 0;
    unsigned char buffer[16];
    if (mode == "before-init") {
        // No InitOpenSSL has been made in this process yet, which is the failure this mode is for.
        memset_rand(buffer, sizeof(buffer));
    } else if (mode == "generator-fails") {
        InitOpenSSL init;
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
        // Static because OpenSSL keeps the pointer and does not copy the table.
        static RAND_METHOD failing = {};
        // Both ways of asking for bytes fail, so the result does not depend on which one is
        // called.
        failing.bytes = failingBytes;
        failing.pseudorand = failingBytes;
        failing.status = failingStatus;
        RAND_set_rand_method(&failing);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
        memset_rand(buffer, sizeof(buffer));
    }
    // Leaves at once, without running static destructors or exit handlers. Status 0 is what the
    // parent takes as a failed test, and a mode with an unknown name ends here too.
    _exit(0); // reaching this means the unfilled buffer was handed back
}
// The variable exists for its initialiser, which runs before main() and so before QTest can start
// in the child.
const int childHook = runChildIfAsked();

// Turns the 16 raw bytes into 32 lower-case hexadecimal digits, the form used in the tables.
QByteArray md5Of(const QByteArray &data) {
    uchar digest[16];
    hashMd5(data.constData(), uint32(data.size()), digest);
    return QByteArray(reinterpret_cast<const char *>(digest), 16).toHex();
}

} // namespace

class HashingTest : public QObject {
    Q_OBJECT

    InitOpenSSL *_openSSL = nullptr;

private slots:
    void initTestCase() { _openSSL = new InitOpenSSL(); }
    void cleanupTestCase() { delete _openSSL; }

    void crc32KnownAnswers() {
        // The result is signed and this value has its top bit set, so it is compared as unsigned.
        QCOMPARE(uint32(hashCrc32("123456789", 9)), 0xCBF43926U);
        QCOMPARE(hashCrc32("", 0), 0);
    }

    void crc32AgreesWithZlib() {
        QRandomGenerator generator(12345);
        for (int round = 0; round < 50; ++round) {
            // Left uninitialised because the loop below writes each byte. Lengths run from 1 to
            // 4999.
            QByteArray data(int(generator.bounded(1, 5000)), Qt::Uninitialized);
            for (char &c : data) c = char(generator.bounded(256));
            // The inner call with Z_NULL yields zlib's starting value for a new checksum.
            const uLong expected =
                crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data.constData()),
                      uInt(data.size()));
            QCOMPARE(uint32(hashCrc32(data.constData(), uint32(data.size()))), uint32(expected));
        }
    }

    // The test suite of RFC 1321, fed whole and in pieces that cross the block borders.
    void md5Rfc1321_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("empty") << QByteArray("") << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("a") << QByteArray("a") << QByteArray("0cc175b9c0f1b6a831c399e269772661");
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("message digest")
            << QByteArray("message digest") << QByteArray("f96b697d7cb7938d525a2f31aaf161d0");
        QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                                  << QByteArray("c3fcd3d76192e4007dfb496cca67e13b");
        QTest::newRow("alphanumeric")
            << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
            << QByteArray("d174ab98d277d9f5a5611c2c9f419d9f");
        // Eighty bytes, the one message here that is longer than a 64-byte block.
        QTest::newRow("digits")
            << QByteArray("1234567890123456789012345678901234567890123456789012345678901234567890"
                          "1234567890")
            << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
    }
    void md5Rfc1321() {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, digest);

        QCOMPARE(md5Of(message), digest);

        // The sizes lie just below, at and just above the 64-byte block, with very small ones to
        // fill a block bit by bit. With 63, the 80 digits arrive as 63 and 17 bytes; 130 takes any
        // of the messages in one call.
        for (const int piece : {1, 3, 63, 64, 65, 130}) {
            HashMd5 md5(nullptr, 0);
            for (int at = 0; at < message.size(); at += piece) {
                // mid() gives a shorter chunk at the end, so the chunk's own size is fed and not
                // the piece's. An empty message skips the loop, and the digest is that of no data.
                const QByteArray chunk = message.mid(at, piece);
                md5.feed(chunk.constData(), uint32(chunk.size()));
            }
            const QByteArray got =
                QByteArray(reinterpret_cast<const char *>(md5.result()), 16).toHex();
            QVERIFY2(got == digest, qPrintable(QStringLiteral("piece %1").arg(piece)));
        }
    }

    // Long messages in uneven pieces against OpenSSL's MD5 (several blocks per feed).
    void md5LongMessagesInPieces() {
        QRandomGenerator generator(777);
        // MD5 appends one marker byte and an eight-byte length. 55 + 1 + 8 fills one block
        // exactly, while 56 needs a second; 119 and 120 are the same pair one block further on.
        for (const int size : {55, 56, 63, 64, 119, 120, 1000, 70000}) {
            QByteArray data(size, Qt::Uninitialized);
            for (char &c : data) c = char(generator.bounded(256));
            const QByteArray expected =
                QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
            HashMd5 md5;
            for (int at = 0; at < size;) {
                const int piece = int(generator.bounded(1, 300));
                const QByteArray chunk = data.mid(at, piece);
                md5.feed(chunk.constData(), uint32(chunk.size()));
                // Moves on by what was really taken, since the last chunk may be shorter than the
                // piece drawn.
                at += chunk.size();
            }
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(md5.result()), 16).toHex(),
                     expected);
        }
    }

    void md5ResultIsFinal() {
        // Once result() has been called the digest is fixed, and a later feed() changes nothing.
        // The QByteArray holds its own copy of the 16 bytes, so the comparison is not between two
        // views of the same memory.
        HashMd5 md5("abc", 3);
        const QByteArray first(reinterpret_cast<const char *>(md5.result()), 16);
        md5.feed("more", 4);
        const QByteArray second(reinterpret_cast<const char *>(md5.result()), 16);
        QCOMPARE(second, first);
        QCOMPARE(first.toHex(), QByteArray("900150983cd24fb0d6963f7d28e17f72"));

        // A null pointer counts as no data even with a length of 5, so the digest equals that of
        // the empty message.
        HashMd5 fromNull(nullptr, 5);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(fromNull.result()), 16).toHex(),
                 QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
    }

    void md5HexWritesExactly32Bytes() {
        uchar digest[16];
        hashMd5("abc", 3, digest);
        char out[34];
        // The '#' filling shows where writing stops: 32 digits and no closing zero. A caller that
        // wants a C string has to add the zero itself.
        memset(out, '#', sizeof(out));
        hashMd5Hex(reinterpret_cast<const int32 *>(digest), out);
        QCOMPARE(QByteArray(out, 32), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
        QCOMPARE(out[32], '#');
    }

    void md5TextFormsAgree_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("ascii") << QStringLiteral("The quick brown fox");
        QTest::newRow("cjk and emoji")
            << QString::fromUtf8("\xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x98\x82");
        QTest::newRow("latin accents") << QString::fromUtf8("caf\xc3\xa9 na\xc3\xafve");
    }
    // Both functions must hash the UTF-8 bytes of the text, which the rows beyond ASCII would show
    // if another encoding were used. A null string counts as the empty message.
    void md5TextFormsAgree() {
        QFETCH(QString, text);
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        const QString expected = QString::fromLatin1(
            QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
        QCOMPARE(md5String(text), expected);
        QCOMPARE(hashMd5String(text), expected);
    }

    void shaKnownAnswers() {
        uchar sha1[20];
        // hashSha1() returns the buffer it was given; the casts make this a comparison of
        // addresses.
        QCOMPARE(static_cast<void *>(hashSha1("abc", 3, sha1)), static_cast<void *>(sha1));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(sha1), 20).toHex(),
                 QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d"));
        uchar sha256[32];
        hashSha256("abc", 3, sha256);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(sha256), 32).toHex(),
                 QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        // At 56 bytes the message leaves no room for the padding and length in its first block, so
        // a second block is processed.
        const QByteArray two("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
        hashSha256(two.constData(), uint32(two.size()), sha256);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(sha256), 32).toHex(),
                 QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"));
    }

    void randomFill() {
        QByteArray a(64, '\0'), b(64, '\0');
        memset_rand(a.data(), uint32(a.size()));
        memset_rand(b.data(), uint32(b.size()));
        // Sixty-four random bytes are all zero, or equal to another such fill, with a chance of 1
        // in 2^512, so a failure means the buffer was not filled.
        QVERIFY(a != QByteArray(64, '\0'));
        QVERIFY(a != b);
    }

    // An unfilled buffer never passes as random: the process ends with status -1.
    void randomFailureEndsProcess_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("before start-up") << QStringLiteral("before-init");
        QTest::newRow("generator fails") << QStringLiteral("generator-fails");
    }
    void randomFailureEndsProcess() {
        QFETCH(QString, mode);
        QProcess child;
        // The variable is added to a copy of the environment, so it reaches the child while this
        // process stays in its normal mode.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildEnv), mode);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(60000));
        // A crash or an abort would also stop the buffer from being used, but the process has to
        // leave by an ordinary exit.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // Only the low eight bits of an exit status are passed on, so -1 arrives as 255.
        QCOMPARE(child.exitCode(), 255);
    }
};

QTEST_GUILESS_MAIN(HashingTest)
#include "tst_hashing.moc"
