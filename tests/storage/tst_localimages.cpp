/*
 * Tests two kinds of local storage through the real code: records of where a file lies on disk,
 * kept in the account database, and cached images, kept as keyed files in the user folder. Each
 * test starts in a new working folder with a fresh map and an open database, and both are torn
 * down in reverse order afterwards. Image tests find the file a write made by comparing folder
 * listings taken before and after it. Loads report to a fake receiver that records what arrived,
 * on which thread and how often.
 */
#include "core/types.h"
#include "storage/cachedloadtask.h"
#include "storage/filelocation.h"
#include "storage/localdb.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/TempWorkingDir.h"

#include <QBuffer>
#include <QImage>
#include <QThread>
#include <QtTest/QtTest>

#include <memory>

using namespace Local;
using TestSupport::readFileBytes;
using TestSupport::writeFileBytes;

namespace {

// 32 bytes, 00 to 1f. The Python reader takes the first 16 as the SM4 key and the last 16 as the
// IV, so a shorter key would leave it without a full IV.
const QByteArray kDbKey =
    QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

QStringList userFiles() { return QDir(userBasePath()).entryList(QDir::Files); }

// Returns the first name missing from the earlier listing, so the answer is clear only when one
// file has appeared since. With no new file the path is empty.
QString newFile(const QStringList &before) {
    for (const QString &name : userFiles())
        if (!before.contains(name)) return userBasePath() + name;
    return QString();
}

// The fill matters: a new QImage has undefined pixels, and the tests call this again with the same
// size and expect identical bytes.
QByteArray pngBytes(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

struct FakeDownloader : CachedImageReceiver {
    void localLoaded(const StorageImageSaved &image, const QByteArray &format,
                     const QPixmap &pixmap) override {
        saved = image;
        this->format = format;
        size = pixmap.size();
        thread = QThread::currentThread();
        // Counted after the other fields are set, because the tests wait on this number before
        // they read the rest.
        ++calls;
    }
    // Type 0 differs from StorageFileUnknown, so the key mismatch test cannot pass on a value that
    // was never delivered.
    StorageImageSaved saved{0, QByteArray()};
    QByteArray format;
    QSize size;
    QThread *thread = nullptr;
    int calls = 0;
};

// plyvel reads the record and openssl's SM4 decrypts it; Python then parses the stored
// value (a QVariant holding a byte array) and the location inside it.
const char kLocationReader[] = R"(
import struct, subprocess, sys, plyvel
path, key = sys.argv[1], bytes.fromhex(sys.argv[2])
db = plyvel.DB(path, create_if_missing=False)
stored = db.get(sys.argv[3].encode())
db.close()
plain = subprocess.run(['openssl', 'enc', '-d', '-sm4-cbc', '-K', key[:16].hex(),
                        '-iv', key[16:32].hex()], input=stored, capture_output=True,
                       check=True).stdout
vtype, null = struct.unpack('>IB', plain[:5])
assert vtype == 12 and null == 0, (vtype, null)
(n,) = struct.unpack('>I', plain[5:9])
value = plain[9:9 + n]
ftype, = struct.unpack('>Q', value[:8])
(plen,) = struct.unpack('>I', value[8:12])
fname = value[12:12 + plen].decode('utf-16-be')
rest = value[12 + plen:]
(size,) = struct.unpack('>i', rest[13:17])
print('%x %s %d' % (ftype, fname, size))
)";

} // namespace

class TestLocalImages : public QObject {
    Q_OBJECT

    InitOpenSSL openssl;
    std::unique_ptr<TestSupport::TempWorkingDir> dir;

private slots:
    void init() {
        dir = std::make_unique<TestSupport::TempWorkingDir>();
        readSettings();
        // The new folder holds no map, so failure is the expected result here. The call also
        // creates the local key and a fresh map, which the keyed image files need.
        QCOMPARE(readMap(QByteArray()), ReadMapFailed);
        QVERIFY(DB::initDB("abc", kDbKey));
    }
    void cleanupTestCase() { stop(); }
    // The folder goes last, since reset still writes a map into it and the database has its files
    // there.
    void cleanup() {
        DB::closeDB();
        reset();
        closeUserFolder();
        dir.reset();
    }

    // ---- File locations ----

    void locationCheck_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        // The file grows from 10 to 13 bytes after its location was stored. A docx record survives
        // that, while txt and suffixless ones do not; a missing file drops the record whatever its
        // suffix.
        QTest::newRow("docx grown") << "report.docx"
                                    << "grow" << true;
        QTest::newRow("txt grown") << "notes.txt"
                                   << "grow" << false;
        QTest::newRow("no suffix grown") << "README"
                                         << "grow" << false;
        QTest::newRow("docx gone") << "report.docx"
                                   << "remove" << false;
        QTest::newRow("txt gone") << "notes.txt"
                                  << "remove" << false;
        QTest::newRow("txt as it was") << "notes.txt"
                                       << "none" << true;
    }
    void locationCheck() {
        QFETCH(QString, name);
        QFETCH(QString, change);
        QFETCH(bool, kept);
        const QString path = dir->path() + name;
        QVERIFY(writeFileBytes(path, "0123456789"));
        // The location is built while the file has 10 bytes, so that is the size stored with it.
        writeFileLocation("file-1", FileLocation(StorageFileUnknown, path));
        if (change == "grow") QVERIFY(writeFileBytes(path, "0123456789abc"));
        if (change == "remove") QVERIFY(QFile::remove(path));
        // With true the record is compared with the file on disk and dropped if stale; with false
        // it is returned as stored.
        const FileLocation checked = readFileLocation("file-1", true);
        QCOMPARE(checked.fname, kept ? path : QString());
        // A stale record is gone, a kept one stays as stored.
        const FileLocation stored = readFileLocation("file-1", false);
        QCOMPARE(stored.fname, kept ? path : QString());
        // For the grown docx the disk says 13 but the record still says 10: passing the check does
        // not refresh the size.
        if (kept) QCOMPARE(stored.size, 10);
    }

    void emptyPathNotStored() {
        const QString path = dir->path() + "a.bin";
        QVERIFY(writeFileBytes(path, "abc"));
        writeFileLocation("file-2", FileLocation(StorageFileUnknown, path));
        // Neither a location for a missing file nor a default one replaces the good record written
        // first.
        writeFileLocation("file-2", FileLocation(StorageFileUnknown, dir->path() + "missing"));
        writeFileLocation("file-2", FileLocation());
        QCOMPARE(readFileLocation("file-2", false).fname, path);
        QCOMPARE(readFileLocation("unknown", true).fname, QString());
    }

    void locationRecordReadByReference() {
        // The non-ASCII name shows that the path is stored as UTF-16, which the reader decodes as
        // big-endian.
        const QString path = dir->path() + QString::fromUtf8("文件.png");
        QVERIFY(writeFileBytes(path, QByteArray(1234, 'x')));
        writeFileLocation("file-3", FileLocation(StorageFileUnknown, path));
        // LevelDB lets one process at a time open a database, so ours must be closed before Python
        // opens it.
        DB::closeDB();
        const TestSupport::PythonResult r = TestSupport::runPython(
            kLocationReader, {DB::infoDBPath("abc"), kDbKey.toHex(), "localfilekey::file-3"});
        QVERIFY2(r.ok, qPrintable(r.error));
        // The reader prints the type in hex, the path and the size; aa963b05 is the stored form of
        // StorageFileUnknown.
        QCOMPARE(QString::fromUtf8(r.output).trimmed(), "aa963b05 " + path + " 1234");
    }

    // ---- Cached images ----

    void sizeEstimate_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("size");
        QTest::newRow("1000 bytes") << "ab"
                                    << "cd" << 1000 << 1068;
        // The estimate moves in steps of 16. A fifth character adds two bytes of UTF-16 text, yet
        // the result goes from 60 to 76, because four characters had exactly filled a step.
        QTest::newRow("on a multiple of 16") << "abcd"
                                             << "" << 0 << 60;
        QTest::newRow("one past") << "abcde"
                                  << "" << 0 << 76;
    }
    void sizeEstimate() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, bytes);
        QFETCH(int, size);
        QCOMPARE(_cloudImageSize(qMakePair(first, second), bytes), size);
    }

    void overwriteOnlyWhenAsked() {
        const CloudImageKey key("photo-1", "thumb");
        const QStringList before = userFiles();
        writeCloudImage(key, StorageImageSaved(StorageFileUnknown, QByteArray(100, 'a')), false);
        const QString file = newFile(before);
        QCOMPARE(hasCloudImages(), 1);
        QCOMPARE(cloudImagesSize(), _cloudImageSize(key, 100));
        const QByteArray first = readFileBytes(file);
        {
            // The capture lives only in this block, so it sees the refused write and not the
            // successful ones around it.
            TestSupport::LogCapture log;
            writeCloudImage(key, StorageImageSaved(StorageFileUnknown, QByteArray(900, 'b')),
                            false);
            QVERIFY(!log.contains("write cloud image"));
        }
        QCOMPARE(readFileBytes(file), first);
        writeCloudImage(key, StorageImageSaved(StorageFileUnknown, QByteArray(900, 'b')), true);
        QCOMPARE(hasCloudImages(), 1);
        // The total is that of the 900-byte image alone: an overwrite takes the old estimate out
        // before the new one counts.
        QCOMPARE(cloudImagesSize(), _cloudImageSize(key, 900));
        // The old listing still lacks this image's file, so the lookup works whether or not the
        // overwrite kept its name.
        QVERIFY(readFileBytes(newFile(before)) != first);
    }

    void cachedImageDeliveredOnThisThread() {
        const CloudImageKey key("photo-2", "full");
        writeCloudImage(key, StorageImageSaved(7, pngBytes(6, 4)), false);
        FakeDownloader downloader;
        // An unlisted key or a null receiver is refused at once with false, and the call count of
        // 1 below confirms that the first refusal delivered nothing.
        QVERIFY(!startCloudImageLoad(CloudImageKey("other", "full"), &downloader));
        QVERIFY(!startCloudImageLoad(key, nullptr));
        QVERIFY(startCloudImageLoad(key, &downloader));
        // Runs the event loop until the call has come, which a delivery queued to this thread
        // needs.
        QTRY_COMPARE(downloader.calls, 1);
        QCOMPARE(downloader.thread, QThread::currentThread());
        QCOMPARE(downloader.saved.type, 7u);
        QCOMPARE(downloader.saved.data, pngBytes(6, 4));
        QCOMPARE(downloader.format, QByteArray("png"));
        QCOMPARE(downloader.size, QSize(6, 4));
    }

    // A file that holds another image's key: deleted, its entry forgotten, and the
    // downloader told that nothing was cached.
    void keyMismatchForgetsTheFile() {
        const CloudImageKey mine("photo-3", "full"), other("photo-4", "full");
        QStringList before = userFiles();
        writeCloudImage(mine, StorageImageSaved(7, pngBytes(2, 2)), false);
        const QString mineFile = newFile(before);
        // Listed again so that the next lookup finds the second image's file and not the first.
        before = userFiles();
        writeCloudImage(other, StorageImageSaved(7, pngBytes(3, 3)), false);
        const QString otherFile = newFile(before);
        // Both files are written under the same local key, so the copied one still decrypts; only
        // the image key inside it is wrong.
        QVERIFY(writeFileBytes(mineFile, readFileBytes(otherFile)));
        FakeDownloader downloader;
        // Still true, because the entry is listed; the mismatch shows only once the file is read.
        QVERIFY(startCloudImageLoad(mine, &downloader));
        QTRY_COMPARE(downloader.calls, 1);
        QCOMPARE(downloader.saved.type, StorageFileUnknown);
        QVERIFY(downloader.saved.data.isEmpty());
        QVERIFY(downloader.format.isEmpty());
        QVERIFY(downloader.size.isEmpty());
        QVERIFY(!QFile::exists(mineFile));
        QVERIFY(QFile::exists(otherFile));
        QCOMPARE(hasCloudImages(), 1);
        QCOMPARE(cloudImagesSize(), _cloudImageSize(other, pngBytes(3, 3).size()));
        QVERIFY(!startCloudImageLoad(mine, &downloader));
    }

    // A reset makes a new local key: the cached images written under the old one go with
    // their files instead of staying listed and unreadable.
    void resetDropsWhatTheNextKeyCannotRead() {
        const QStringList before = userFiles();
        writeCloudImage(CloudImageKey("photo-5", "full"), StorageImageSaved(7, "x"), false);
        // The path must be taken before the reset, as a deleted file can no longer be found by
        // listing.
        const QString file = newFile(before);
        reset();
        QCOMPARE(hasCloudImages(), 0);
        QCOMPARE(cloudImagesSize(), 0);
        QVERIFY(!QFile::exists(file));
    }
};

// Needs the GUI application, unlike a guiless test, because delivered images are QPixmap objects.
QTEST_MAIN(TestLocalImages)
#include "tst_localimages.moc"
