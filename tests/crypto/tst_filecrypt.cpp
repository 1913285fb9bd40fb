// Attachment heads and attachment files between two real parties: sizes, the receive
// chain from the message head, output names, and failures that leave nothing behind.

#include "crypto/filecrypt.h"
#include "crypto/keybundle.h"
#include "crypto/messageenvelope.h"

#include "core/types.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/E2EKeyBundles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using TestSupport::E2EKeyBundle;
using TestSupport::ScopedKeyBundleManager;

namespace {

// Fixed content that a failed comparison can be traced in: 17, 148, 23 and so on. As 131 is odd,
// all 256 byte values occur before the sequence repeats.
QByteArray patterned(int size) {
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i) out[i] = char((i * 131 + 17) & 0xff);
    return out;
}

using TestSupport::readFileBytes;
using TestSupport::writeFileBytes;

} // namespace

// Two parties live in one process, each with its own key manager. The Orvo calls take no manager,
// so a test picks the acting side by putting a ScopedKeyBundleManager in a block around them. Keys
// are made once and shared by all the tests, while each test or data row gets a fresh head from
// sentHead().
class FileCryptTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void headJson();
    void sizesAndRoundTrip_data();
    void sizesAndRoundTrip();
    void attachmentThroughTheMessageHead();
    void outputNames();
    void failuresLeaveNothing_data();
    void failuresLeaveNothing();

private:
    // A's attachment head for a file sent to B.
    Orvo::encryptAttachmentHead sentHead();
    static Orvo::encryptAttachmentHead receivedHead(const Orvo::encryptAttachmentHead &sent,
                                                    const QString &self, const QString &other);

    // Declared before the bundles and managers, so it is destroyed after them.
    std::unique_ptr<InitOpenSSL> _openssl;
    E2EKeyBundle _a, _b;
    KeyBundleManager _sideA, _sideB;
};

// OpenSSL is set up before any key is generated. Each manager then holds its own party's entire
// bundle and only the public part of the other's, so neither side can work with the other's
// private keys.
void FileCryptTest::initTestCase() {
    _openssl = std::make_unique<InitOpenSSL>();
    _a = E2EKeyBundle::generate(QStringLiteral("u3001"));
    _b = E2EKeyBundle::generate(QStringLiteral("u3002"));
    _a.loadEntire(_sideA);
    _b.loadPublic(_sideA);
    _b.loadEntire(_sideB);
    _a.loadPublic(_sideB);
}

// A failure comes back as an empty head, since a helper that returns a value cannot use QVERIFY.
// Its messageMF is then empty too, which the size check in sizesAndRoundTrip() catches.
Orvo::encryptAttachmentHead FileCryptTest::sentHead() {
    ScopedKeyBundleManager onA(&_sideA);
    Orvo::encryptAttachmentHead head;
    // The path belongs to no file made by these tests. The head is built before any file is
    // encrypted and then serves files of other names.
    if (!Orvo::attachmentEncryptHead(_a.name, _b.name, QStringLiteral("/tmp/photo.jpg"), head))
        return Orvo::encryptAttachmentHead();
    head.isSent = true;
    head.self = _a.name;
    head.other = _b.name;
    return head;
}

// Turns the sender's head into the receiver's view: direction and names change, while otkIndex,
// ratchetCount and messageMF stay, as both sides must reach the same keys from them.
Orvo::encryptAttachmentHead FileCryptTest::receivedHead(const Orvo::encryptAttachmentHead &sent,
                                                        const QString &self, const QString &other) {
    Orvo::encryptAttachmentHead head = sent;
    head.isSent = false;
    head.self = self;
    head.other = other;
    return head;
}

void FileCryptTest::headJson() {
    // Compared as exact text, so key order and the compact form without spaces count too.
    // sizesAndRoundTrip() relies on both when it cuts "isSent" out of the string.
    QCOMPARE(Orvo::encryptAttachmentHead().dumpToJson(),
             QStringLiteral("{\"isSent\":false,\"messageMF\":\"\",\"other\":\"\",\"otkIndex\":0,"
                            "\"ratchetCount\":0,\"self\":\"\"}"));
    Orvo::encryptAttachmentHead head;
    head.isSent = true;
    head.self = QStringLiteral("u1");
    head.other = QStringLiteral("u2_3");
    head.otkIndex = 66;
    head.ratchetCount = 1000;
    // The length is given because the first byte is zero; without it the array would end there and
    // be empty. The bytes are not valid text either, so the JSON has to carry them encoded.
    head.messageMF = QByteArray("\x00\xff\x10", 3);
    Orvo::encryptAttachmentHead back;
    back.loadFromJson(head.dumpToJson());
    QCOMPARE(back.dumpToJson(), head.dumpToJson());
    QCOMPARE(back.messageMF, head.messageMF);

    // Missing, mistyped and unparsable input give the empty values.
    back.loadFromJson(QStringLiteral("{\"otkIndex\":\"5\",\"self\":7,\"ratchetCount\":3}"));
    // The object still held the values of the earlier load, so this shows that loading replaces
    // every field and does not merge. otkIndex goes from 66 to 0, not to 5, because a number in
    // quotes is not converted.
    QCOMPARE(back.isSent, false);
    QCOMPARE(back.otkIndex, 0);
    QCOMPARE(back.self, QString());
    QCOMPARE(back.ratchetCount, 3);
    back.loadFromJson(QStringLiteral("not json"));
    QCOMPARE(back.dumpToJson(), Orvo::encryptAttachmentHead().dumpToJson());
}

// The sizes follow from pieces of 512 plain bytes, each padded on its own to the next multiple of
// 16, with a whole extra block when it already is one. So 513 gives 528 + 16 = 544, and 5000 gives
// nine pieces of 528 plus 392 bytes padded to 400. An empty file has no piece and gets no padding.
void FileCryptTest::sizesAndRoundTrip_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("cipherSize");
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("1 byte") << 1 << 16;
    QTest::newRow("512") << 512 << 528;
    QTest::newRow("513") << 513 << 544;
    QTest::newRow("1024") << 1024 << 1056;
    QTest::newRow("5000") << 5000 << 9 * 528 + 400;
}

void FileCryptTest::sizesAndRoundTrip() {
    QFETCH(int, size);
    QFETCH(int, cipherSize);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray plain = patterned(size);
    const QString plainPath = dir.filePath(QStringLiteral("plain.bin"));
    QVERIFY(writeFileBytes(plainPath, plain));
    const Orvo::encryptAttachmentHead head = sentHead();
    QCOMPARE(head.messageMF.size(), 32);

    // Not const: the call may change the path to the name it really used, as outputNames() shows.
    QString cipherPath = dir.filePath(QStringLiteral("cipher.enc"));
    {
        ScopedKeyBundleManager onA(&_sideA);
        QCOMPARE(Orvo::fileEncryption(plainPath, cipherPath, head.dumpToJson()), qint64(size));
    }
    QVERIFY(QFileInfo(cipherPath).isFile());
    QCOMPARE(QFileInfo(cipherPath).size(), qint64(cipherSize));
    // Decryption is not tried here, as its count of 0 could not be told from the 0 that
    // failuresLeaveNothing() expects of a failure.
    if (size == 0) return; // an empty file gives an empty output and the count 0

    // B reads it through the receive chain (a head without "isSent" counts as received);
    // A reads its own copy through the send chain.
    QString atB = dir.filePath(QStringLiteral("atB.bin"));
    {
        ScopedKeyBundleManager onB(&_sideB);
        QString json = receivedHead(head, _b.name, _a.name).dumpToJson();
        // Makes sure the removal below really takes something out. The comma goes with it, so the
        // rest is still valid JSON.
        QVERIFY(json.contains(QStringLiteral("\"isSent\":false,")));
        json.remove(QStringLiteral("\"isSent\":false,"));
        QCOMPARE(Orvo::fileDecryption(cipherPath, atB, json), qint64(size));
    }
    QCOMPARE(readFileBytes(atB), plain);
    QString atA = dir.filePath(QStringLiteral("atA.bin"));
    {
        ScopedKeyBundleManager onA(&_sideA);
        QCOMPARE(Orvo::fileDecryption(cipherPath, atA, head.dumpToJson()), qint64(size));
    }
    QCOMPARE(readFileBytes(atA), plain);
}

void FileCryptTest::attachmentThroughTheMessageHead() {
    // The receiver learns the attachment's keys only from the message head.
    QTemporaryDir dir;
    const QByteArray plain = patterned(2000);
    const QString plainPath = dir.filePath(QStringLiteral("voice.amr"));
    QVERIFY(writeFileBytes(plainPath, plain));
    const Orvo::encryptAttachmentHead head = sentHead();
    QString cipherPath = dir.filePath(QStringLiteral("upload.enc"));
    QString body;
    Orvo::encryptHead messageHead;
    {
        ScopedKeyBundleManager onA(&_sideA);
        QCOMPARE(Orvo::fileEncryption(plainPath, cipherPath, head.dumpToJson()), qint64(2000));
        // The message is sealed with the attachment's own head, so its envelope carries the very
        // values that encrypted the file. The comparisons below check this field by field.
        body = Orvo::sealAttachmentMessage(head, QStringLiteral("{\"name\":\"voice.amr\"}"),
                                           &messageHead);
    }
    QVERIFY(!body.isEmpty());
    QCOMPARE(messageHead.otkIndex, head.otkIndex);
    QCOMPARE(messageHead.ratchetCount, head.ratchetCount);
    QCOMPARE(messageHead.messageMF, head.messageMF);

    ScopedKeyBundleManager onB(&_sideB);
    const Orvo::OpenedMessage opened =
        Orvo::openMessage(_b.name, _a.name, false, QStringLiteral("1"), body);
    QCOMPARE(opened.text, QStringLiteral("{\"name\":\"voice.amr\"}"));
    QVERIFY(opened.endToEnd);
    // Filled only from what B opened, apart from the direction and the two names, which B knows
    // itself. Copying from A's head here would hide a value lost on the way.
    Orvo::encryptAttachmentHead rebuilt;
    rebuilt.isSent = false;
    rebuilt.self = _b.name;
    rebuilt.other = _a.name;
    rebuilt.otkIndex = opened.head.otkIndex;
    rebuilt.ratchetCount = opened.head.ratchetCount;
    rebuilt.messageMF = opened.head.messageMF;
    QString out = dir.filePath(QStringLiteral("voice-received.amr"));
    QCOMPARE(Orvo::fileDecryption(cipherPath, out, rebuilt.dumpToJson()), qint64(2000));
    QCOMPARE(readFileBytes(out), plain);
}

void FileCryptTest::outputNames() {
    QTemporaryDir dir;
    const QString plainPath = dir.filePath(QStringLiteral("p"));
    QVERIFY(writeFileBytes(plainPath, patterned(700)));
    const QString json = sentHead().dumpToJson();
    ScopedKeyBundleManager onA(&_sideA);

    // Encryption: x.enc, x.enc1 taken -> x.enc2.
    QVERIFY(writeFileBytes(dir.filePath(QStringLiteral("x.enc")), "keep"));
    QVERIFY(writeFileBytes(dir.filePath(QStringLiteral("x.enc1")), "keep"));
    QString cipherPath = dir.filePath(QStringLiteral("x.enc"));
    QCOMPARE(Orvo::fileEncryption(plainPath, cipherPath, json), qint64(700));
    // The number is put after the name first asked for, and the caller's path is updated to match.
    QCOMPARE(cipherPath, dir.filePath(QStringLiteral("x.enc2")));
    QCOMPARE(readFileBytes(dir.filePath(QStringLiteral("x.enc"))), QByteArray("keep"));

    // Decryption: y, y1 taken -> y12.
    QVERIFY(writeFileBytes(dir.filePath(QStringLiteral("y")), "keep"));
    QVERIFY(writeFileBytes(dir.filePath(QStringLiteral("y1")), "keep"));
    QString out = dir.filePath(QStringLiteral("y"));
    QCOMPARE(Orvo::fileDecryption(cipherPath, out, json), qint64(700));
    // Here the number is put after the last name tried: y, then y1, then y1 with a 2 behind it.
    // The files holding "keep" show that a taken name is passed over and not overwritten.
    QCOMPARE(out, dir.filePath(QStringLiteral("y12")));
    QCOMPARE(readFileBytes(out), patterned(700));
    QCOMPARE(readFileBytes(dir.filePath(QStringLiteral("y1"))), QByteArray("keep"));
}

// The log text is searched for letter by letter, so it must match the logged spelling. An empty
// one means the log is not checked.
void FileCryptTest::failuresLeaveNothing_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("logged");
    QTest::newRow("padding of a middle block") << "padding"
                                               << "file decrypt failed";
    QTest::newRow("cut inside a block") << "truncated"
                                        << "file decrypt failed";
    QTest::newRow("other ratchet count") << "count"
                                         << "file decrypt failed";
    QTest::newRow("unknown peer") << "peer"
                                  << "file decrypt faild, chain key empty.";
    QTest::newRow("missing input") << "missing"
                                   << "";
}

void FileCryptTest::failuresLeaveNothing() {
    QFETCH(QString, damage);
    QFETCH(QString, logged);
    QTemporaryDir dir;
    const QString plainPath = dir.filePath(QStringLiteral("p"));
    QVERIFY(writeFileBytes(plainPath, patterned(3000)));
    Orvo::encryptAttachmentHead head = sentHead();
    QString cipherPath = dir.filePath(QStringLiteral("c"));
    {
        ScopedKeyBundleManager onA(&_sideA);
        QCOMPARE(Orvo::fileEncryption(plainPath, cipherPath, head.dumpToJson()), qint64(3000));
    }
    QByteArray cipher = readFileBytes(cipherPath);
    if (damage == "padding") {
        // The last byte of the second-to-last cipher block of piece 3 turns the padding of
        // that piece's last block into 0x11: the pieces before it decrypt, this one cannot.
        const int at = 2 * 528 + 528 - 17;
        // Piece 3 fills bytes 1056 to 1583 and its last block starts at 1568, so the byte changed
        // is 1567. A full piece ends in sixteen padding bytes of 0x10; 0x11 would claim 17, more
        // than a block holds.
        cipher[at] = char(cipher[at] ^ 0x01);
    } else if (damage == "truncated") {
        // 3000 bytes encrypt to 5 * 528 + 448 = 3088. Cutting 5 leaves 3083, no multiple of 16, so
        // only the last piece is broken and the five before it are whole.
        cipher.chop(5);
    } else if (damage == "count") {
        // Gives another count that stays within 1 to 1000: 7 becomes 8, and 1000 wraps to 1.
        head.ratchetCount = head.ratchetCount % 1000 + 1;
    } else if (damage == "peer") {
        head.other = QStringLiteral("u9999");
    } else if (damage == "missing") {
        cipherPath = dir.filePath(QStringLiteral("absent"));
    }
    // Skipped for the missing input, because writing to cipherPath would create the very file that
    // has to be absent. The first cipher file "c" remains, so the listing below holds for every
    // row.
    if (damage != "missing") QVERIFY(writeFileBytes(cipherPath, cipher));
    // Frees the name that decryption is then asked to write to. Were it still taken, the output
    // would go to another name and the check for this path would fail on the old plain file.
    QVERIFY(QFile::remove(plainPath));

    TestSupport::TempWorkingDir workdir;
    TestSupport::LogCapture log;
    ScopedKeyBundleManager onA(&_sideA);
    QString out = plainPath;
    QCOMPARE(Orvo::fileDecryption(cipherPath, out, head.dumpToJson()), qint64(0));
    QVERIFY(!QFile::exists(plainPath));
    // Lists hidden files too, so a partial output left under any other name in this directory also
    // fails the test.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("c")});
    if (!logged.isEmpty()) QVERIFY2(log.contains(logged), qPrintable(log.text()));
}

QTEST_GUILESS_MAIN(FileCryptTest)
#include "tst_filecrypt.moc"
