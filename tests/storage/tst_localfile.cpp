/*
 * Checks how local files are stored, from the outer container down to the cipher and key
 * derivation beneath it. Expected bytes come from helpers that build containers and encrypted
 * blocks by hand, from OpenSSL, from RFC vectors and from a Python tool, so the writer and reader
 * are not judged merely against each other. Tests run in a temporary data folder with an open user
 * folder, and share one key derived at the start. A write descriptor completes its file when it is
 * destroyed, which is why writes sit in their own braces before the result is read or compared.
 */
#include "core/types.h"
#include "storage/localfile.h"
#include "storage/localkey.h"
#include "storage/localpaths.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/TempWorkingDir.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <QtTest/QtTest>

// OpenSSL's own IGE serves as the oracle of ours (deprecated there, hence ours on ECB).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/aes.h>

#include <memory>

using namespace Local;
using TestSupport::readFileBytes;
using TestSupport::writeFileBytes;

namespace {

const QByteArray kSalt =
    QByteArray::fromHex("a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf");

// Fixes the byte order whatever the host uses: 20218 is 0x4EFA and gives FA 4E 00 00. These
// container integers are little-endian, unlike the big-endian lengths QDataStream writes inside
// the section.
QByteArray le32(qint32 v) {
    char b[4];
    qToLittleEndian<qint32>(v, b);
    return QByteArray(b, 4);
}

// A container assembled by hand, past the writer.
QByteArray container(qint32 version, const QByteArray &section, const QByteArray &magic = "ZDF$") {
    // The checksum covers the section, its length, the version and the proper magic, in that
    // order. It uses "ZDF$" even when another magic is passed in, so the "bad magic" row differs
    // from a good file in the magic alone. The section length is hashed but not stored: a 5-byte
    // section makes a file of 4 + 4 + 5 + 16 = 29 bytes.
    const QByteArray sign = QCryptographicHash::hash(section + le32(section.size()) +
                                                         le32(version) + QByteArray("ZDF$"),
                                                     QCryptographicHash::Md5);
    return magic + le32(version) + section + sign;
}

// The stream version must be the one the writer uses, since results are compared byte for byte. An
// array becomes a 4-byte big-endian length and its bytes, so {"x"} gives 00 00 00 01 78. An empty
// list gives an empty section.
QByteArray streamed(const QList<QByteArray> &arrays) {
    QByteArray section;
    QDataStream s(&section, QIODevice::WriteOnly);
    s.setVersion(kLocalStreamVersion);
    for (const QByteArray &a : arrays) s << a;
    return section;
}

// A block with any plaintext, its length field as given, encrypted as the writer does.
QByteArray blockOf(const QByteArray &plain, const zvqAuthKey &key) {
    // The message key is the first 16 bytes of the SHA-1 of the whole plaintext, padding included.
    // It goes in front of the ciphertext unencrypted, because the reader needs it to decrypt and
    // then compares it with the hash of what came out.
    const QByteArray m = QCryptographicHash::hash(plain, QCryptographicHash::Sha1).left(16);
    // The ciphertext is as long as the plaintext, so the plaintext must be a multiple of 16 bytes.
    // A 32-byte plaintext makes a 48-byte block.
    QByteArray out(plain.size(), Qt::Uninitialized);
    if (!aesEncryptLocal(plain.constData(), out.data(), uint32(plain.size()), key, m.constData()))
        return QByteArray();
    return m + out;
}

// The first four bytes are overwritten with the length, so size must be at least 4. The length
// counts its own four bytes and is deliberately not tied to size, which lets rows claim too little
// or too much.
QByteArray plainWithLength(quint32 length, int size) {
    QByteArray p(size, 'p');
    qToLittleEndian<quint32>(length, p.data());
    return p;
}

// The independent reader and writer of the format: its output, or why it failed.
QByteArray runTool(const QStringList &args) {
    // The outcome is folded into one byte array that callers can print as it is. A failure is
    // neither valid JSON nor empty, so it trips the check after "read" as well as the one after
    // "write".
    const TestSupport::PythonResult r = TestSupport::runPythonFile(
        TestSupport::sourceDir() + "/tests/storage/localfile_tool.py", args);
    return r.ok ? r.output : "failed: " + r.error.toUtf8();
}

// Sets the age explicitly, because two copies written one right after the other could carry times
// too close to tell which is newer. A failed check here returns from the helper alone; the calling
// test goes on but is still recorded as failed.
void setTime(const QString &path, int secondsAgo) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                          QFileDevice::FileModificationTime));
}

} // namespace

// The key is derived once in initTestCase() and shared by the tests, while init() and cleanup()
// run around each data row. A row therefore starts with an empty user folder and may reuse file
// names from other rows.
class TestLocalFile : public QObject {
    Q_OBJECT

    InitOpenSSL openssl;
    std::unique_ptr<TestSupport::TempWorkingDir> dir;
    zvqAuthKey key;
    QString user; // the user folder

    // A user file with one array holding text.
    void writeText(const QString &name, const QByteArray &text) {
        FileWriteDescriptor w(name);
        QVERIFY(w.isOpen());
        QVERIFY(w.writeData(text));
    }
    // Failure is reported as the text "unreadable", so a caller can compare one value for both
    // outcomes. That word must not be used as the content of a test file.
    QByteArray readText(const QString &name) {
        FileReadDescriptor r;
        if (!readFile(r, name)) return "unreadable";
        QByteArray text;
        r.stream >> text;
        return text;
    }

private slots:
    void initTestCase() { QVERIFY(createLocalKey(QByteArray(), kSalt, key)); }

    void init() {
        // The order matters: the temporary folder must exist before the base path points into it,
        // openUserFolder() fails without a base path, and the user path is asked for once the
        // folder is open.
        dir = std::make_unique<TestSupport::TempWorkingDir>();
        QVERIFY(setBasePath(dataFolderPath()));
        QVERIFY(openUserFolder());
        user = userBasePath();
    }
    void cleanup() {
        // The base path is dropped first, so that storage no longer points into the folder when it
        // is deleted. This must also succeed when a test has already cleared the path itself.
        QVERIFY(setBasePath(QString()));
        dir.reset();
    }

    void roundTrip_data() {
        QTest::addColumn<QList<QByteArray>>("arrays");
        QTest::newRow("empty data section") << QList<QByteArray>();
        QTest::newRow("arrays") << QList<QByteArray>{"salt", QByteArray(1000, 'z'), ""};
        QTest::newRow("null array") << QList<QByteArray>{QByteArray()};
    }
    void roundTrip() {
        QFETCH(QList<QByteArray>, arrays);
        {
            // Without FileOption_Safe there is a single copy, and it carries the suffix 0.
            FileWriteDescriptor w("file", FileOption_User);
            for (const QByteArray &a : arrays) QVERIFY(w.writeData(a));
        }
        QCOMPARE(readFileBytes(user + "file0"), container(20218, streamed(arrays)));
        FileReadDescriptor r;
        QVERIFY(readFile(r, "file", FileOption_User));
        QCOMPARE(r.version, 20218);
        for (const QByteArray &a : arrays) {
            QByteArray read;
            r.stream >> read;
            QCOMPARE(read, a);
            // QCOMPARE treats a null and an empty array as equal, so nullness is checked
            // separately. The stream keeps them apart: a null array is written with the length
            // 0xFFFFFFFF, an empty one with 0.
            QCOMPARE(read.isNull(), a.isNull());
        }
        QVERIFY(_checkStreamStatus(r.stream));
        QVERIFY(r.stream.atEnd());
    }

    void encryptedRoundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("blockSize");
        // L = 4 (length field) + 4 + 2 * characters (one text in the stream).
        QTest::newRow("L = 16, no padding") << QString("abcd") << 32;
        QTest::newRow("L = 18") << QString("abcde") << 48;
        QTest::newRow("L = 8, empty text") << QString("") << 32;
    }
    void encryptedRoundTrip() {
        QFETCH(QString, text);
        QFETCH(int, blockSize);
        EncryptedDescriptor data(_stringSize(text));
        data.stream << text;
        const QByteArray block = FileWriteDescriptor::prepareEncrypted(data, key);
        QCOMPARE(block.size(), blockSize);
        {
            FileWriteDescriptor w("enc");
            QVERIFY(w.writeData(block));
        }
        FileReadDescriptor r;
        QVERIFY(readEncryptedFile(r, "enc", FileOption_User | FileOption_Safe, key));
        QCOMPARE(r.version, 20218);
        // The decrypted data keeps its 4-byte length field but loses the padding: for "abcde" it
        // is 18 bytes, not 32. The stream already stands past the length field, so the text can be
        // read straight away.
        QCOMPARE(r.data.size(), 8 + 2 * text.size());
        QString back;
        r.stream >> back;
        QVERIFY(_checkStreamStatus(r.stream));
        QCOMPARE(back, text);
    }

    // Which copy of a safe file is read, and which copies remain.
    void safeCopies_data() {
        // A successful read also deletes the copy it did not use, even when that is the newer,
        // damaged one. If neither copy can be read, both stay on disk.
        QTest::addColumn<QString>("copy0"); // "" absent, "old", "new", "bad" (newer, damaged)
        QTest::addColumn<QString>("copy1");
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QString>("left");
        QTest::newRow("only 0") << QString("old") << QString("") << QByteArray("old")
                                << QString("0");
        QTest::newRow("only 1") << QString("") << QString("old") << QByteArray("old")
                                << QString("1");
        QTest::newRow("1 newer") << QString("old") << QString("new") << QByteArray("new")
                                 << QString("1");
        QTest::newRow("0 newer") << QString("new") << QString("old") << QByteArray("new")
                                 << QString("0");
        QTest::newRow("1 newer, damaged")
            << QString("old") << QString("bad") << QByteArray("old") << QString("0");
        QTest::newRow("0 newer, damaged")
            << QString("bad") << QString("old") << QByteArray("old") << QString("1");
        QTest::newRow("both damaged")
            << QString("bad") << QString("bad") << QByteArray("unreadable") << QString("01");
    }
    void safeCopies() {
        QFETCH(QString, copy0);
        QFETCH(QString, copy1);
        QFETCH(QByteArray, read);
        QFETCH(QString, left);
        const QStringList copies{copy0, copy1};
        for (int i = 0; i < 2; ++i) {
            const QString path = user + "s" + QString::number(i);
            if (copies[i].isEmpty()) continue;
            const QByteArray good = container(20218, streamed({copies[i].toLatin1()}));
            // Dropping the last byte cuts the checksum short, so the copy fails its check. Its
            // content would read as "bad", a value no row expects, so wrongly accepting it would
            // show up.
            QVERIFY(writeFileBytes(path, copies[i] == "bad" ? good.left(good.size() - 1) : good));
            setTime(path, copies[i] == "old" ? 100 : 10);
        }
        QCOMPARE(readText("s"), read);
        QString remaining;
        for (int i = 0; i < 2; ++i)
            if (QFile::exists(user + "s" + QString::number(i))) remaining += QString::number(i);
        QCOMPARE(remaining, left);
    }

    void safeWriteKeepsTheNewerCopyUntilDone() {
        writeText("w", "first"); // neither exists: written to 0
        QVERIFY(QFile::exists(user + "w0") && !QFile::exists(user + "w1"));
        {
            // While the descriptor is open, the new data goes to w1 and w0 keeps its old bytes. An
            // interrupted write thus still leaves a complete copy; w0 is removed once the
            // descriptor is destroyed.
            FileWriteDescriptor w("w");
            QVERIFY(w.writeData("second"));
            QVERIFY(QFile::exists(user + "w1"));
            QCOMPARE(readFileBytes(user + "w0"), container(20218, streamed({"first"})));
        }
        QVERIFY(!QFile::exists(user + "w0"));
        QCOMPARE(readText("w"), QByteArray("second"));
        // Both present: the older one is rewritten, the newer one deleted after.
        QVERIFY(writeFileBytes(user + "w0", container(20218, streamed({"stale"}))));
        setTime(user + "w0", 100);
        // Here w1 holds "second" and is newer than the planted w0, so "third" goes over w0. Had it
        // gone over w1, a failure midway would have left just the stale copy.
        writeText("w", "third");
        QVERIFY(!QFile::exists(user + "w1"));
        QCOMPARE(readText("w"), QByteArray("third"));
    }

    void damagedContainers_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("logged");
        const QByteArray section = streamed({"x"});
        // One above the version the reader supports. The checksum is correct for 20219, so the
        // refusal comes from the version and not from damage.
        QTest::newRow("version 20219")
            << container(20219, section)
            << QString("version too big 20219 for 'c', my version 20218");
        QTest::newRow("short magic")
            << QByteArray("ZD") << QString("failed to read magic from 'c'");
        QTest::newRow("bad magic")
            << container(20218, section, "ZDF#") << QString("bad magic in 'c'");
        QTest::newRow("no version")
            << QByteArray("ZDF$\x01") << QString("failed to read version from 'c'");
        QTest::newRow("under 16 bytes after the header")
            << QByteArray("ZDF$") + le32(20218) + QByteArray(15, '\0')
            << QString("bad file 'c', could not read sign part");
        QByteArray flipped = container(20218, section);
        // Offset 9 is inside the section: the header takes bytes 0 to 7 and the array's length
        // field 8 to 11. Magic and version stay intact, so the reader gets as far as the checksum
        // before it refuses.
        flipped[9] = flipped[9] ^ 1;
        QTest::newRow("checksum") << flipped << QString("bad file 'c', signature did not match");
    }
    void damagedContainers() {
        QFETCH(QByteArray, file);
        QFETCH(QString, logged);
        QVERIFY(writeFileBytes(user + "c0", file));
        TestSupport::LogCapture log;
        FileReadDescriptor r;
        QVERIFY(!readFile(r, "c"));
        QVERIFY2(log.contains("App Info: " + logged), qPrintable(log.text()));
        QCOMPARE(readFileBytes(user + "c0"), file); // a lone copy is left for its owner
    }

    void oldVersionsAndEmptySectionRead_data() {
        QTest::addColumn<int>("version");
        QTest::newRow("20218") << 20218;
        QTest::newRow("1") << 1;
    }
    void oldVersionsAndEmptySectionRead() {
        QFETCH(int, version);
        // An empty section gives the smallest valid file: 8 bytes of header and 16 of checksum, 24
        // in all. The reader must accept it and report the version stored in the file, not its
        // own.
        QVERIFY(writeFileBytes(user + "v0", container(version, QByteArray())));
        FileReadDescriptor r;
        QVERIFY(readFile(r, "v"));
        QCOMPARE(r.version, version);
        QVERIFY(r.data.isEmpty() && r.stream.atEnd());
    }

    void blockChecks_data() {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("logged");
        zvqAuthKey k;
        // The same passcode and salt give the same key, so blocks made with k can be decrypted
        // with the shared key in blockChecks().
        QVERIFY(createLocalKey(QByteArray(), kSalt, k));
        // A block needs its 16-byte message key plus at least one whole 16-byte cipher block. 16
        // leaves nothing to decrypt, and 47 leaves 31 bytes, which is not a multiple of 16.
        QTest::newRow("16 bytes") << QByteArray(16, 'b') << false
                                  << QString("bad encrypted part size: 16");
        QTest::newRow("odd size") << QByteArray(47, 'b') << false
                                  << QString("bad encrypted part size: 47");
        QTest::newRow("L < 4")
            << blockOf(plainWithLength(3, 16), k) << false
            << QString("bad decrypted part size: 3, fullLen: 16, decrypted size: 16");
        QTest::newRow("L > size") << blockOf(plainWithLength(33, 32), k) << false
                                  << QString("bad decrypted part size: 33");
        // Padding is at most 15 bytes, so L must be greater than fullLen - 16. With 32 decrypted
        // bytes, 17 to 32 are accepted; 16 would mean a whole block of padding, which a writer
        // never needs.
        QTest::newRow("L = fullLen - 16") << blockOf(plainWithLength(16, 32), k) << false
                                          << QString("bad decrypted part size: 16, fullLen: 32");
        QTest::newRow("L = fullLen - 15")
            << blockOf(plainWithLength(17, 32), k) << true << QString("");
        QTest::newRow("L = fullLen") << blockOf(plainWithLength(32, 32), k) << true << QString("");
        zvqAuthKey other;
        QVERIFY(createLocalKey("1234", kSalt, other));
        // The length field is valid here, so what fails is the comparison of the message key with
        // the hash of the decrypted bytes. This is how a wrong passcode is noticed.
        QTest::newRow("wrong key")
            << blockOf(plainWithLength(32, 32), other) << false
            << QString("bad decrypt key, data not decrypted - incorrect password?");
    }
    void blockChecks() {
        QFETCH(QByteArray, block);
        QFETCH(bool, ok);
        QFETCH(QString, logged);
        TestSupport::LogCapture log;
        EncryptedDescriptor result;
        QCOMPARE(decryptLocal(result, block, key), ok);
        QVERIFY2(log.contains(logged), qPrintable(log.text()));
        // The length field counts itself and stays in the data, so the two agree once the padding
        // is cut. In the L = 17 row, 32 decrypted bytes are reduced to 17.
        if (ok)
            QCOMPARE(quint32(result.data.size()),
                     qFromLittleEndian<quint32>(result.data.constData()));
    }

    // A key that is not ready fails the write with a log line and keeps the good copy.
    void unreadyKeyKeepsTheFile() {
        writeText("u", "good");
        zvqAuthKey unready;
        TestSupport::LogCapture log;
        {
            FileWriteDescriptor w("u");
            EncryptedDescriptor data(4);
            data.stream << quint32(1);
            // The refused write must not count as a finished one when the descriptor is destroyed
            // at the closing brace, or the older copy would be deleted in favour of an incomplete
            // file.
            QVERIFY(!w.writeEncrypted(data, unready));
        }
        QVERIFY(log.contains("ZVQ Auth key is used in prepareAES(.., 0) without being created"));
        QCOMPARE(readText("u"), QByteArray("good"));
        QByteArray raw;
        QDataStream s(&raw, QIODevice::WriteOnly);
        QVERIFY(!unready.write(s));
        QVERIFY(raw.isEmpty());
        QVERIFY(log.contains("ZVQ Auth key is used in write(..) without being created"));
    }

    void igeMatchesOpenSSL() {
        unsigned char aesKey[32], iv[32];
        QByteArray plain(160, Qt::Uninitialized);
        memset_rand(aesKey, 32);
        memset_rand(iv, 32);
        memset_rand(plain.data(), uint32(plain.size()));
        QByteArray ours(plain.size(), 0), theirs(plain.size(), 0), back(plain.size(), 0);
        QVERIFY(aesEncrypt(plain.constData(), ours.data(), uint32(plain.size()), aesKey, iv));
        AES_KEY k;
        AES_set_encrypt_key(aesKey, 256, &k);
        // AES_ige_encrypt updates the IV it is given, so it works on a copy; aesDecrypt below
        // needs the original. IGE chains on both the previous plaintext and ciphertext block,
        // hence 32 bytes of IV rather than 16.
        unsigned char ivCopy[32];
        memcpy(ivCopy, iv, 32);
        AES_ige_encrypt(reinterpret_cast<const uchar *>(plain.constData()),
                        reinterpret_cast<uchar *>(theirs.data()), size_t(plain.size()), &k, ivCopy,
                        AES_ENCRYPT);
        QCOMPARE(ours.toHex(), theirs.toHex());
        QVERIFY(aesDecrypt(ours.constData(), back.data(), uint32(ours.size()), aesKey, iv));
        QCOMPARE(back, plain);
        // The cipher adds no padding: a length that is not a multiple of 16 is refused, and
        // callers have to pad first.
        QVERIFY(!aesEncrypt(plain.constData(), ours.data(), 15, aesKey, iv));
    }

    // RFC 6070 vectors; the 256-byte output begins with the 20-byte one.
    void pbkdf2_data() {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("c=1") << QByteArray("password") << QByteArray("salt") << 1
                             << QByteArray("0c60c80f961f0e71f3a9b524af6012062fe037a6");
        QTest::newRow("c=2") << QByteArray("password") << QByteArray("salt") << 2
                             << QByteArray("ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957");
        QTest::newRow("c=4096") << QByteArray("password") << QByteArray("salt") << 4096
                                << QByteArray("4b007901b765489abead49d926f721d065a429c1");
        QTest::newRow("long") << QByteArray("passwordPASSWORDpassword")
                              << QByteArray("saltSALTsaltSALTsaltSALTsaltSALTsalt") << 4096
                              << QByteArray("3d2eec4fe41c849b80c8d83662c0e44a8b291a96");
    }
    void pbkdf2() {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        QFETCH(QByteArray, expected);
        // The full key size is requested although the vectors cover 20 bytes. PBKDF2 with SHA-1
        // builds its output from independent 20-byte blocks, so the first one is the same whatever
        // the total length.
        const QByteArray out = pbkdf2Sha1(password, salt, iterations, kLocalKeySize);
        QCOMPARE(out.size(), 256);
        QCOMPARE(out.left(20).toHex(), expected);
    }

    // An independent reader and writer of the format, in Python.
    void pythonReaderAndWriter_data() {
        QTest::addColumn<QByteArray>("passcode");
        QTest::newRow("empty passcode") << QByteArray();
        QTest::newRow("passcode") << QByteArray("p\xc3\xa4sscode");
    }
    void pythonReaderAndWriter() {
        QFETCH(QByteArray, passcode);
        zvqAuthKey k;
        QVERIFY(createLocalKey(passcode, kSalt, k));
        const QString text = QStringLiteral("h\u00e9llo \u4f60\u597d");
        // The text has 8 characters, so the payload is 4 + 16 + 8 = 28 bytes. With the length
        // field L is 32, which needs no padding.
        EncryptedDescriptor data(_stringSize(text) + 8);
        data.stream << text << quint64(0x0123456789ABCDEFull);
        {
            FileWriteDescriptor w("py");
            QVERIFY(w.writeData(kSalt));
            QVERIFY(w.writeEncrypted(data, k));
        }
        // Passcode and salt are passed as hex, so that non-ASCII bytes survive the command line.
        const QByteArray out = runTool({"read", user + "py0", QString::fromLatin1(passcode.toHex()),
                                        QString::fromLatin1(kSalt.toHex())});
        const QJsonObject o = QJsonDocument::fromJson(out).object();
        QVERIFY2(!o.isEmpty(), out.constData());
        QCOMPARE(o.value("version").toInt(), 20218);
        QCOMPARE(o.value("arrays").toArray().first().toString().toLatin1(), kSalt.toHex());
        QByteArray expected;
        {
            // The payload as the tool should report it: the streamed values without the length
            // field or padding. It is also the input for the tool's own write below.
            QDataStream s(&expected, QIODevice::WriteOnly);
            s.setVersion(kLocalStreamVersion);
            s << text << quint64(0x0123456789ABCDEFull);
        }
        QCOMPARE(o.value("payload").toString().toLatin1(), expected.toHex());

        // And the other way round.
        QFile::remove(user + "py0");
        const QByteArray written =
            runTool({"write", user + "py0", QString::fromLatin1(passcode.toHex()),
                     QString::fromLatin1(kSalt.toHex()), QString::fromLatin1(expected.toHex())});
        QVERIFY2(written.isEmpty(), written.constData());
        FileReadDescriptor r;
        QVERIFY(readFile(r, "py"));
        QByteArray salt, block;
        r.stream >> salt >> block;
        QCOMPARE(salt, kSalt);
        EncryptedDescriptor result;
        QVERIFY(decryptLocal(result, block, k));
        QString back;
        quint64 number = 0;
        result.stream >> back >> number;
        QVERIFY(_checkStreamStatus(result.stream));
        QCOMPARE(back, text);
        QCOMPARE(number, quint64(0x0123456789ABCDEFull));
    }

    void fileKeys() {
        QVERIFY(!keyAlreadyUsed(user + "K"));
        QVERIFY(writeFileBytes(user + "K1", "x"));
        QVERIFY(keyAlreadyUsed(user + "K"));
        // With the default options a file with either suffix marks the key as used. With
        // FileOption_User alone only suffix 0 counts, so K1 goes unnoticed until K0 exists too.
        QVERIFY(!keyAlreadyUsed(user + "K", FileOption_User));
        QVERIFY(writeFileBytes(user + "K0", "x"));
        QVERIFY(keyAlreadyUsed(user + "K", FileOption_User));

        const uint64 k = genKey();
        QVERIFY(k != 0);
        QVERIFY(!keyAlreadyUsed(user + toFilePart(k)));
        QVERIFY(writeFileBytes(user + toFilePart(k) + "0", "x"));
        QVERIFY(writeFileBytes(user + toFilePart(k) + "1", "x"));
        // Both copies have to go: either one left behind would still mark the key as used under
        // the default options.
        clearKey(k);
        QVERIFY(!keyAlreadyUsed(user + toFilePart(k)));
        {
            FileWriteDescriptor w(k);
            QVERIFY(w.writeData("keyed"));
        }
        QVERIFY(QFile::exists(user + toFilePart(k) + "0"));
    }

    // The generator steps past 0 and past every key whose file exists, drawing again until
    // a free one comes: the draws are forced to collide.
    void fileKeyCollisions_data() {
        QTest::addColumn<int>("options");
        QTest::addColumn<quint64>("key");
        QTest::addColumn<int>("draws");
        // Draws: 0, a key with copy "…0", a key with copy "…1" only, a free key.
        QTest::newRow("safe: both copies count")
            << int(FileOption_User | FileOption_Safe) << quint64(0xF3EE) << 4;
        QTest::newRow("not safe: only the first copy counts")
            << int(FileOption_User) << quint64(0xD1) << 3;
    }
    void fileKeyCollisions() {
        QFETCH(int, options);
        QFETCH(quint64, key);
        QFETCH(int, draws);
        QVERIFY(writeFileBytes(user + toFilePart(0xD0) + "0", "x"));
        QVERIFY(writeFileBytes(user + toFilePart(0xD1) + "1", "x"));
        const QVector<uint64> sequence{0, 0xD0, 0xD1, 0xF3EE};
        int drawn = 0;
        // The counter shows how many draws were rejected. Safe mode refuses 0, 0xD0 and 0xD1 and
        // takes the fourth; otherwise 0xD1 is free, as it has just a "1" copy, and the third is
        // taken. Past the end the fallback 0xBAD is a free key, so a generator that draws too
        // often stops and fails the comparison instead of looping.
        const uint64 made = genKey(options, [&] { return sequence.value(drawn++, 0xBAD); });
        QCOMPARE(quint64(made), key);
        QCOMPARE(drawn, draws);
    }

    void ownerOnlyAndNotWorking() {
        writeText("perm", "x");
        // Leaves out Qt's separate "User" bits, which describe the current user's access and may
        // be reported alongside the owner bits; they would upset an exact comparison.
        const int ownerGroupOther = 0x7077;
        QCOMPARE(int(QFile::permissions(user + "perm0")) & ownerGroupOther,
                 int(QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(int(QFileInfo(user).permissions()) & ownerGroupOther,
                 int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(user, dataFolderPath() + "D877F783D5D3EF8C/");
        // A folder an older run left open to others is closed again.
        QVERIFY(QFile::setPermissions(user, QFile::permissions(user) | QFile::ReadOther |
                                                QFile::ExeOther));
        QVERIFY(openUserFolder());
        QCOMPARE(int(QFileInfo(user).permissions()) & ownerGroupOther,
                 int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // With the user folder closed, reads and writes fail although perm0 is still on disk, and
        // genKey() returns 0, the value it never hands out as a key. Callers must therefore check
        // for 0.
        closeUserFolder();
        FileWriteDescriptor w("perm");
        QVERIFY(!w.isOpen() && !w.writeData("y"));
        FileReadDescriptor r;
        QVERIFY(!readFile(r, "perm"));
        QCOMPARE(genKey(), uint64(0));
        QVERIFY(setBasePath(QString()));
        QVERIFY(!openUserFolder());
    }
};

QTEST_GUILESS_MAIN(TestLocalFile)
#include "tst_localfile.moc"
