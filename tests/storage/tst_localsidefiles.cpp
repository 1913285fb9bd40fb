#include "core/settings.h"
#include "core/types.h"
#include "storage/dbkeys.h"
#include "storage/localdb.h"
#include "storage/localfile.h"
#include "storage/localkey.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"
#include "support/FileBytes.h"
#include "support/ImageBytes.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QImage>
#include <QtEndian>
#include <QtTest/QtTest>

#include <memory>

using namespace Local;
using TestSupport::readFileBytes;
using TestSupport::writeFileBytes;

namespace {

QStringList userFiles() { return QDir(userBasePath()).entryList(QDir::Files); }

// The one keyed file that appeared since `before` was listed.
QString newFile(const QStringList &before) {
    for (const QString &name : userFiles())
        if (!before.contains(name)) return userBasePath() + name;
    return QString();
}

// Whether either copy of a safe file exists.
bool exists(const QString &copy) {
    const QString base = copy.left(copy.size() - 1);
    return QFile::exists(base + "0") || QFile::exists(base + "1");
}

QByteArray le32(qint32 v) {
    char b[4];
    qToLittleEndian<qint32>(v, b);
    return QByteArray(b, 4);
}

// Gives a container another version, as if an older program had written it.
void setVersion(const QString &path, qint32 version) {
    const QByteArray raw = readFileBytes(path);
    const QByteArray section = raw.mid(8, raw.size() - 24);
    const QByteArray sign = QCryptographicHash::hash(
        section + le32(section.size()) + le32(version) + "ZDF$", QCryptographicHash::Md5);
    QVERIFY(writeFileBytes(path, "ZDF$" + le32(version) + section + sign));
}

// Overwrites a keyed file with a payload of our own under the local key.
void writePayload(const QString &path, const QByteArray &payload) {
    EncryptedDescriptor d(uint32(payload.size()));
    d.stream.writeRawData(payload.constData(), payload.size());
    const QByteArray block = FileWriteDescriptor::prepareEncrypted(d, localKey());
    QByteArray section;
    QDataStream s(&section, QIODevice::WriteOnly);
    s << block;
    const QByteArray sign = QCryptographicHash::hash(
        section + le32(section.size()) + le32(20218) + "ZDF$", QCryptographicHash::Md5);
    QVERIFY(writeFileBytes(path, "ZDF$" + le32(20218) + section + sign));
}

QByteArray streamed(const std::function<void(QDataStream &)> &fill) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(kLocalStreamVersion);
    fill(s);
    return out;
}

struct Applied {
    int32 id = -1;
    QSize size;
    bool noWrite = false;
    int calls = 0;
};

} // namespace

class TestLocalSideFiles : public QObject {
    Q_OBJECT

    InitOpenSSL openssl;
    std::unique_ptr<TestSupport::TempWorkingDir> dir;
    Applied applied;

    // Writes the map now and reads it again, as a new start does.
    void restart() {
        _writeMap(WriteMapNow);
        QCOMPARE(readMap(QByteArray()), ReadMapDone);
    }

private slots:
    void initTestCase() {
        setBackgroundApplier([this](int32 id, const QImage &image, bool noWrite) {
            applied.id = id;
            applied.size = image.size();
            applied.noWrite = noWrite;
            ++applied.calls;
        });
    }
    void init() {
        dir = std::make_unique<TestSupport::TempWorkingDir>();
        readSettings();
        QCOMPARE(readMap(QByteArray()), ReadMapFailed);
        _writeMap(WriteMapNow);
        applied = Applied();
    }
    void cleanup() {
        reset();
        closeUserFolder();
        dir.reset();
    }

    void draftReadOncePerMapRead() {
        const QStringList before = userFiles();
        writeDraft("peer@x", MessageDraft("uid-1", "hello", true));
        const QString file = newFile(before);
        QVERIFY(!file.isEmpty());
        // Written in this run: nothing to deliver.
        QCOMPARE(readDraft("peer@x").text, QString());
        restart();
        const MessageDraft first = readDraft("peer@x");
        QCOMPARE(first.text, QString("hello"));
        QCOMPARE(first.replyTo, QString("uid-1"));
        QVERIFY(first.previewCancelled);
        QCOMPARE(readDraft("peer@x").text, QString());
        QCOMPARE(readDraft("other@x").text, QString());

        // Emptied: the file and its map entry go; a new text makes a new file.
        writeDraft("peer@x", MessageDraft());
        QVERIFY(!exists(file));
        restart();
        QCOMPARE(readDraft("peer@x").text, QString());
        writeDraft("peer@x", MessageDraft(QString(), "again", false));
        restart();
        QCOMPARE(readDraft("peer@x").text, QString("again"));
    }

    void draftOfOlderVersions_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("replyTo");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("7020") << 7020 << QString() << false;
        QTest::newRow("8000") << 8000 << QString("uid-2") << false;
        QTest::newRow("8001") << 8001 << QString("uid-2") << true;
    }
    void draftOfOlderVersions() {
        QFETCH(int, version);
        QFETCH(QString, replyTo);
        QFETCH(bool, cancelled);
        const QStringList before = userFiles();
        writeDraft("peer@x", MessageDraft("uid-2", "text", true));
        setVersion(newFile(before), version);
        restart();
        const MessageDraft draft = readDraft("peer@x");
        QCOMPARE(draft.text, QString("text"));
        QCOMPARE(draft.replyTo, replyTo);
        QCOMPARE(draft.previewCancelled, cancelled);
    }

    void unreadableDraftIsForgotten() {
        const QStringList before = userFiles();
        writeDraft("peer@x", MessageDraft(QString(), "text", false));
        const QString file = newFile(before);
        QVERIFY(writeFileBytes(file, "damaged"));
        restart();
        QCOMPARE(readDraft("peer@x").text, QString());
        QVERIFY(!exists(file));
    }

    void cursorStoredAndRemoved() {
        const QStringList before = userFiles();
        writeDraftPositions("peer@x", MessageCursor(5, 5, 0));
        const QString file = newFile(before);
        QVERIFY(hasDraftPositions("peer@x"));
        QCOMPARE(readDraftPositions("peer@x"), MessageCursor(5, 5, 0));
        QCOMPARE(readDraftPositions("other@x"), MessageCursor());
        writeDraftPositions("peer@x", MessageCursor(0, 0, 0));
        QVERIFY(!hasDraftPositions("peer@x"));
        QVERIFY(!exists(file));
        // A field without a scroll bar stores the empty cursor's scroll value as it is; the
        // empty cursor itself is nothing to store.
        writeDraftPositions("peer@x", MessageCursor(3, 9, 8388607));
        QCOMPARE(readDraftPositions("peer@x"), MessageCursor(3, 9, 8388607));
        writeDraftPositions("peer@x", MessageCursor());
        QVERIFY(!hasDraftPositions("peer@x"));
        restart();
        QVERIFY(!hasDraftPositions("peer@x"));
    }

    void customBackgroundAppliedOnce() {
        QImage image(7, 5, QImage::Format_RGB32);
        image.fill(Qt::red);
        writeBackground(9, image);
        restart();
        QVERIFY(readBackground());
        QCOMPARE(applied.id, 9);
        QCOMPARE(applied.size, QSize(7, 5));
        QVERIFY(applied.noWrite);
        QVERIFY(!readBackground());
        QCOMPARE(applied.calls, 1);
    }

    // The chat background is the person's: Log Out (the map reset, the user folder's files
    // gone) keeps it in the account's database, another account signing in there next
    // finds none of it, and the first account's next sign-in applies it and stores it again.
    void backgroundKeptForTheAccount_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("syncData");
        QTest::newRow("a picture of its own") << 9 << QSize(7, 5) << false;
        QTest::newRow("built in") << 0 << QSize(0, 0) << false;
        // Sync Data deletes the account's data after Log Out, but the person's own choices.
        QTest::newRow("a picture of its own, through Sync Data") << 9 << QSize(7, 5) << true;
    }
    void backgroundKeptForTheAccount() {
        QFETCH(int, id);
        QFETCH(QSize, size);
        QFETCH(bool, syncData);
        const QByteArray key(32, '\x42');
        const auto signIn = [&](const char *account) {
            QVERIFY(DB::initDB(QString::fromLatin1(account), key));
            applied = Applied();
        };
        // As Log Out does: the map reset, then every file of the user folder but the map's
        // deleted.
        const auto logOut = [&] {
            reset();
            DB::closeDB();
            for (const QString &name : userFiles())
                if (!name.startsWith("map")) QVERIFY(QFile::remove(userBasePath() + name));
        };
        signIn("u1@example.org");
        QImage image(7, 5, QImage::Format_RGB32);
        image.fill(Qt::red);
        writeBackground(id, id == 0 ? QImage() : image);
        logOut();
        if (syncData) {
            QStringList choices;
            for (const char *key : DB::Key::PersonalChoiceKeys) choices << QLatin1String(key);
            QVERIFY(DB::removeDBKeeping("u1@example.org", choices));
        }

        signIn("u2@example.org");
        QVERIFY(!readBackground());
        QCOMPARE(applied.calls, 0);
        logOut();

        signIn("u1@example.org");
        QVERIFY(readBackground());
        QCOMPARE(applied.calls, 1);
        QCOMPARE(applied.id, id);
        QCOMPARE(applied.size, size);
        QVERIFY(!applied.noWrite);
        DB::closeDB();
    }

    // A custom image that no longer decodes: nothing applied, the file stays.
    void undecodableBackgroundLeftInPlace() {
        const QStringList before = userFiles();
        writeBackground(9, QImage(2, 2, QImage::Format_RGB32));
        const QString file = newFile(before);
        writePayload(file, streamed([](QDataStream &s) { s << qint32(9) << QByteArray("junk"); }));
        restart();
        QVERIFY(!readBackground());
        QCOMPARE(applied.calls, 0);
        QVERIFY(exists(file));
    }

    // A stored picture whose header claims a size beyond the decoder's bound is refused
    // before anything is allocated for it; the file stays.
    void oversizedBackgroundRefused() {
        const QStringList before = userFiles();
        writeBackground(9, QImage(2, 2, QImage::Format_RGB32));
        const QString file = newFile(before);
        // A one-pixel frame on a logical screen of 30000 x 30000, which the decoder would paint
        // every frame onto.
        const QByteArray gif = TestSupport::gifOnScreen(30000, 30000);
        writePayload(file, streamed([&gif](QDataStream &s) { s << qint32(9) << gif; }));
        restart();
        TestSupport::LogCapture log;
        QVERIFY(!readBackground());
        QCOMPARE(applied.calls, 0);
        QVERIFY2(log.contains(QStringLiteral("30000x30000")), qPrintable(log.text()));
        QVERIFY(exists(file));
    }

    void builtInBackgroundOfOlderFile_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("appliedId");
        QTest::addColumn<bool>("tileAfter");
        QTest::newRow("21, 8004") << 21 << 8004 << 21 << true;
        QTest::newRow("0, 8004") << 0 << 8004 << 21 << false;
        QTest::newRow("0, 8005") << 0 << 8005 << 0 << true;
    }
    void builtInBackgroundOfOlderFile() {
        QFETCH(int, id);
        QFETCH(int, version);
        QFETCH(int, appliedId);
        QFETCH(bool, tileAfter);
        cSetTileBackground(true);
        const QStringList before = userFiles();
        writeBackground(id, QImage());
        setVersion(newFile(before), version);
        restart();
        QVERIFY(readBackground());
        QCOMPARE(applied.id, appliedId);
        QVERIFY(applied.size.isEmpty());
        QCOMPARE(cTileBackground(), tileAfter);
    }

    // An empty write reads the file first; values come back trimmed, empty ones left out.
    void hashtagsReadBeforeEmptyWrite() {
        cSetRecentWriteHashtags({{" #one ", 3}, {QString(), 9}, {"#two", 1}});
        cSetRecentSearchHashtags({{"#s ", 2}});
        const QStringList before = userFiles();
        writeRecentHashtags();
        const QString file = newFile(before);
        QVERIFY(!file.isEmpty());
        cSetRecentWriteHashtags({});
        cSetRecentSearchHashtags({});
        writeRecentHashtags();
        QVERIFY(exists(file));
        const RecentHashtagPack written{{"#one", 3}, {"#two", 1}};
        const RecentHashtagPack searched{{"#s", 2}};
        QCOMPARE(cRecentWriteHashtags(), written);
        QCOMPARE(cRecentSearchHashtags(), searched);

        // Emptied after the read: the file goes.
        cSetRecentWriteHashtags({});
        cSetRecentSearchHashtags({});
        writeRecentHashtags();
        QVERIFY(!exists(file));
    }
};

QTEST_GUILESS_MAIN(TestLocalSideFiles)
#include "tst_localsidefiles.moc"
