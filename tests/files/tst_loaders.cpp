// The four loaders of stored files: which progress reports they take, how they end, what
// they record as local file locations, and the image loader's local cache.

#include "core/types.h"
#include "files/AudioFileDownloder.h"
#include "files/CloudFileManager.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/CloudImageLoader.h"
#include "files/LoaderWindow.h"
#include "files/NormalCloudFileLoader.h"
#include "files/OrvoCloudFileDownloader.h"
#include "servers/ObjectStoreServer.h"
#include "storage/filelocation.h"
#include "storage/localdb.h"
#include "storage/localstorage.h"
#include "support/FileBytes.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeCloudSessionServices.h"
#include "support/fakes/ScopedInstall.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

using namespace cloudFile;
using TestServers::ObjectStoreServer;
using TestSupport::readFileBytes;
using TestSupport::writeFileBytes;

namespace {

// Stands in for the window the loaders notify and counts the calls. The count runs on through all
// tests, so a test has to compare it with the value it had before.
struct CountingWindow : LoaderWindow {
    void imageLoaded() override { ++count; }
    int count = 0;
};
using ScopedLoaderWindow = TestSupport::ScopedInstall<LoaderWindow, &setLoaderWindow>;

// The 3 by 2 size is what tests look for after decoding. The bytes are encoded anew on each call
// and compared with stored ones, so equal images must give equal bytes.
QByteArray pngBytes() {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The folder, database, store and file manager are set up once and shared by all tests. A test
// that records a location or downloads a file therefore uses ids of its own, such as "doc1" or
// "img5", so that no earlier record answers for it.
class LoadersTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    ObjectStoreServer _store;
    TestSupport::FakeCloudSessionServices _services;
    // Declared after the fake it installs, so it is destroyed first, while the fake still exists.
    // The same holds for the window below.
    std::unique_ptr<TestSupport::ScopedCloudSessionServices> _useServices;
    CountingWindow _window;
    std::unique_ptr<ScopedLoaderWindow> _useWindow;

    // Adds no separator, so the folder's path has to end with one.
    QString path(const QString &name) const { return _dir->path() + name; }

private slots:
    void initTestCase() {
        _dir = std::make_unique<TestSupport::TempWorkingDir>();
        QVERIFY(Local::DB::initDB(QStringLiteral("u7001"), QByteArray(32, 'd')));
        _useServices = std::make_unique<TestSupport::ScopedCloudSessionServices>(&_services);
        _useWindow = std::make_unique<ScopedLoaderWindow>(&_window);
        QVERIFY(_store.start());
        // The store answers over TLS with a certificate of its own, so its authority has to be
        // made known before any download.
        _services.authorities = {_store.caCertificate()};
        // The object key is appended to this prefix, hence the slash at its end: key "doc.bin"
        // asks for the object stored as "/doc.bin".
        initByVendor(QStringLiteral("qiniu"))
            ->setParams({{CloudFileTransmitterFactory::ParamsKeyQNDownloadUrlPrefix,
                          QVariant(_store.baseUrl() + "/")}});
        QVERIFY(_store.putObject("/doc.bin", QByteArray(5000, 'x')));
        QVERIFY(_store.putObject("/img.png", pngBytes()));
        fileManager()->init();
    }
    // The file manager is shut down first, while the factory and the database it works with are
    // still there.
    void cleanupTestCase() {
        fileManager()->deinit();
        resetFactory();
        Local::DB::closeDB();
    }

    // Reports of other keys change nothing; the audio loader compares the record's id alone.
    void progressIsFilteredByKey_data() {
        // `second` is the second half of the reported key; the first half is "id" in both rows.
        // `documentTakes` holds for the plain loader too.
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("documentTakes");
        QTest::addColumn<bool>("audioTakes");
        QTest::newRow("same key") << "k1" << true << true;
        QTest::newRow("other object key") << "k2" << false << true;
    }
    void progressIsFilteredByKey() {
        QFETCH(QString, second);
        QFETCH(bool, documentTakes);
        QFETCH(bool, audioTakes);
        OrvoCloudFileDownloader document("id", "k1", 10, false, {}, DocumentFileLocation, path("d"),
                                         true);
        NormalCloudFileLoader normal("id", "k1", path("n"), DocumentFileLocation);
        AudioFileDownloder audio("id", "k1", path("a"), false, {}, 77);
        // The audio loader gets its reports through this connection, as it is never started here.
        // The other two are reached without one made by the test.
        connect(fileManager(), &CloudFileManager::onProgress, &audio,
                &AudioFileDownloder::onTaskProgress);
        QSignalSpy documentSpy(&document, &OrvoCloudFileDownloader::progress);
        QSignalSpy normalSpy(&normal, &NormalCloudFileLoader::progress);
        QSignalSpy audioSpy(&audio, &AudioFileDownloder::audioDownloadProgress);
        // Both signals are emitted, yet a loader that takes the key reports progress once, so it
        // must listen to only one of them.
        emit fileManager()->onProgress({"id", second}, 5);
        emit fileManager()->onProgressWithTotal({"id", second}, 5, -1);
        QCOMPARE(documentSpy.size(), documentTakes ? 1 : 0);
        QCOMPARE(document.currentOffset(), documentTakes ? 5 : 0);
        QCOMPARE(normalSpy.size(), documentTakes ? 1 : 0);
        // A total of -1 is stored as it comes, not replaced by 0, the value before any report.
        QCOMPARE(normal.fullSize(), documentTakes ? -1 : 0);
        QCOMPARE(audioSpy.size(), audioTakes ? 1 : 0);
        // The size in the audio signal is the 77 given to the constructor, not a number from the
        // report.
        if (audioTakes) QCOMPARE(audioSpy.first().at(2).toULongLong(), 77ULL);
    }

    // After the end a report still emits progress but no longer moves the offset; the plain
    // loader still takes the total.
    void progressAfterTheEnd() {
        OrvoCloudFileDownloader document("id", "k", 10, false, {}, DocumentFileLocation, path("d"),
                                         true);
        NormalCloudFileLoader normal("id", "k", path("n"), DocumentFileLocation);
        // Neither loader was started, and cancel() must still end both at once.
        document.cancel();
        normal.cancel();
        QVERIFY(document.done() && normal.done());
        // A cancelled document still names its target, while the plain loader gives an empty path.
        QCOMPARE(document.fileName(), path("d"));
        QCOMPARE(normal.filePath(), QString());
        QSignalSpy documentSpy(&document, &OrvoCloudFileDownloader::progress);
        QSignalSpy normalSpy(&normal, &NormalCloudFileLoader::progress);
        emit fileManager()->onProgress({"id", "k"}, 9);
        emit fileManager()->onProgressWithTotal({"id", "k"}, 9, 90);
        QCOMPARE(documentSpy.size(), 1);
        // The offset keeps the value it had at the end, 0 here, although 9 was reported.
        QCOMPARE(document.currentOffset(), 0);
        QCOMPARE(normalSpy.size(), 1);
        QCOMPARE(normal.currentOffset(), 0);
        QCOMPARE(normal.fullSize(), 90);
    }

    // started tells whether bytes had been reported before the failure; the result value
    // reaches the owner unchanged.
    void failures_data() {
        // The offset reported before the failure; with 0 no report is emitted at all.
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("started");
        QTest::newRow("nothing received") << 0 << false;
        QTest::newRow("one byte received") << 1 << true;
    }
    void failures() {
        QFETCH(int, before);
        QFETCH(bool, started);
        OrvoCloudFileDownloader document("id", "k", 10, false, {}, DocumentFileLocation, path("d"),
                                         true);
        NormalCloudFileLoader normal("id", "k", path("n"), DocumentFileLocation);
        QSignalSpy documentFailed(&document, &OrvoCloudFileDownloader::failed);
        QSignalSpy normalFailed(&normal, &NormalCloudFileLoader::failed);
        if (before) {
            emit fileManager()->onProgress({"id", "k"}, before);
            emit fileManager()->onProgressWithTotal({"id", "k"}, before, 10);
        }
        // The result is handed over directly, in place of the file manager, so no download runs
        // and the path can be empty.
        document.cloudFileLoaded(CloudFileNotFound, {}, {"id", "k"}, {});
        normal.cloudFileLoaded(CloudFileDownloadFailed, {}, {"id", "k"}, {});
        QCOMPARE(documentFailed.size(), 1);
        QCOMPARE(documentFailed.first().at(1).toBool(), started);
        QCOMPARE(documentFailed.first().at(2).value<CloudFileResult>(), CloudFileNotFound);
        // A failure clears the document's file name, unlike cancel(), which keeps it.
        QCOMPARE(document.fileName(), QString());
        QCOMPARE(normalFailed.size(), 1);
        QCOMPARE(normalFailed.first().at(1).toBool(), started);
    }

    // A download whose temporary file cannot be made ends inside start().
    void failureInsideStart() {
        // A plain file takes the place of the cache folder, so no temporary file can be created
        // inside it.
        const QString cache = cWorkingDir() + QStringLiteral("cache");
        QDir(cache).removeRecursively();
        QVERIFY(writeFileBytes(cache, "not a folder"));
        OrvoCloudFileDownloader document("id", "inside", 10, false, {}, DocumentFileLocation,
                                         path("inside"), true);
        QSignalSpy failed(&document, &OrvoCloudFileDownloader::failed);
        document.start();
        // Checked straight after start() with no event loop in between, so the signal must have
        // been emitted before start() returned.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(1).toBool(), false);
        QCOMPARE(failed.first().at(2).value<CloudFileResult>(), CloudFileLocalFileFailed);
        // The name must be free again, because later image downloads are kept in this folder.
        QVERIFY(QFile::remove(cache));
    }

    // With no target there is nothing to download to: the failure comes inside start(), before any
    // byte, and leaves the loader ended.
    void emptyPlainPathFailsAtOnce() {
        NormalCloudFileLoader normal("id", "k", QString(), DocumentFileLocation);
        QSignalSpy failed(&normal, &NormalCloudFileLoader::failed);
        normal.start();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(1).toBool(), false);
        QVERIFY(normal.done());
    }

    // Downloads from the store: the document and the plain file are recorded under the
    // record's id, the document tells the window; a success without a path records nothing.
    void downloadsRecordTheirLocation() {
        // The window is shared with the other tests, so only the increase counts.
        const int told = _window.count;
        OrvoCloudFileDownloader document("doc1", "doc.bin", 5000, false, {}, DocumentFileLocation,
                                         path("doc1.bin"), true);
        NormalCloudFileLoader normal("doc2", "doc.bin", path("doc2.bin"), DocumentFileLocation);
        document.start();
        normal.start();
        // Both loaders fetch the same object but under different ids, so these are two downloads
        // with two targets and two records.
        QTRY_VERIFY(document.done() && normal.done());
        QCOMPARE(readFileBytes(path("doc1.bin")), QByteArray(5000, 'x'));
        QCOMPARE(Local::readFileLocation("doc1", true).fname, path("doc1.bin"));
        QCOMPARE(Local::readFileLocation("doc2", true).fname, path("doc2.bin"));
        // The plain loader was given no size, so the 5000 can only come from the download itself.
        QCOMPARE(normal.fullSize(), 5000);
        // One call for two finished downloads: the document tells the window and the plain loader
        // does not.
        QCOMPARE(_window.count, told + 1);

        OrvoCloudFileDownloader empty("doc3", "x", 0, false, {}, DocumentFileLocation,
                                      path("doc3.bin"), true);
        // A success with an empty path ends the document, which keeps its target as its file name.
        // There is no file to point to, so no record may be written.
        empty.cloudFileLoaded(CloudFileSucceed, QString(), {"doc3", "x"}, {});
        QVERIFY(empty.done());
        QCOMPARE(empty.fileName(), path("doc3.bin"));
        QVERIFY(Local::readFileLocation("doc3", false).isEmpty());
    }

    void audioLoaderSignalsTheRecord() {
        // No connection to the file manager is made by the test this time, so the progress seen
        // below must reach the loader through start().
        AudioFileDownloder audio("voice1", "doc.bin", path("voice1.amr"), false, {}, 5000);
        QSignalSpy succeed(&audio, &AudioFileDownloder::audioDownloadSucceed);
        QSignalSpy progress(&audio, &AudioFileDownloder::audioDownloadProgress);
        audio.start();
        QTRY_COMPARE(succeed.size(), 1);
        QCOMPARE(succeed.first().first().toString(), QStringLiteral("voice1"));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(readFileBytes(path("voice1.amr")).size(), 5000);
    }

    // The image loader: a fresh record is read from disk with no request; a stale one goes
    // to the store and is recorded anew under "first:second".
    void imageCache() {
        const QString cached = path("cached.png");
        QVERIFY(writeFileBytes(cached, pngBytes()));
        // The record's name joins both halves of the key with a colon. The loader below is built
        // from the same halves and finds it by them.
        Local::writeFileLocation("img1:img.png", FileLocation(StorageFileUnknown, cached));
        const int requests = _store.requests().size();
        CloudImageLoader hit("img1", "img.png", 0, false, {});
        hit.start();
        // Done as soon as start() returns: a picture found on disk is loaded within the call, with
        // no wait.
        QVERIFY(hit.done());
        QCOMPARE(hit.localStatus(), int(CloudImageLoader::LocalLoaded));
        QCOMPARE(hit.bytes(), pngBytes());
        QCOMPARE(hit.imagePixmap().size(), QSize(3, 2));
        QCOMPARE(hit.imageFormat(), QByteArray("png"));
        QCOMPARE(_store.requests().size(), requests);

        // The record stays in the database but its file is gone, which makes it stale for the next
        // loader.
        QVERIFY(QFile::remove(cached));
        CloudImageLoader stale("img1", "img.png", 0, false, {});
        stale.start();
        // The failed lookup is known as soon as start() returns; the download ends only later, in
        // the event loop.
        QCOMPARE(stale.localStatus(), int(CloudImageLoader::LocalNotFound));
        QTRY_VERIFY(stale.done());
        QCOMPARE(stale.bytes(), pngBytes());
        const FileLocation again = Local::readFileLocation("img1:img.png", true);
        // The new record points into the cache folder, no longer to the removed file.
        QVERIFY(again.fname.startsWith(cWorkingDir() + "cache/"));
        QCOMPARE(readFileBytes(again.fname), pngBytes());
    }

    // Two pictures of one image loading at once (a cover in a channel and in a chat it was
    // shared to): one download, and both end with its bytes.
    void twoLoadsOfOneImage() {
        const int requests = _store.requests().size();
        CloudImageLoader first("img5", "img.png", 0, false, {});
        CloudImageLoader second("img5", "img.png", 0, false, {});
        // Both start before the event loop runs, so the first download cannot have ended when the
        // second loader asks for the same key. No other test uses "img5", so neither finds a
        // record on disk.
        first.start();
        second.start();
        QTRY_VERIFY(first.done() && second.done());
        QCOMPARE(first.bytes(), pngBytes());
        QCOMPARE(second.bytes(), pngBytes());
        QCOMPARE(second.imagePixmap().size(), QSize(3, 2));
        // One request more, not two: the second loader must share the running download and still
        // receive its bytes.
        QCOMPARE(_store.requests().size(), requests + 1);
    }

    // Bytes that do not decode give a null picture and no format, each time they are asked.
    void undecodableImage() {
        const QString junk = path("junk.png");
        QVERIFY(writeFileBytes(junk, "not an image"));
        // The file exists and matches its record, so the local load succeeds. Only the decoding
        // fails, and no download is tried in its place.
        Local::writeFileLocation("img2:junk", FileLocation(StorageFileUnknown, junk));
        CloudImageLoader loader("img2", "junk", 0, false, {});
        loader.start();
        QVERIFY(loader.done());
        QVERIFY(loader.imagePixmap().isNull());
        QVERIFY(loader.imagePixmap().isNull());
        QCOMPARE(loader.imageFormat(), QByteArray());
    }

    // Failures and successes without a file end the image load empty.
    void imageResultWithoutAFile() {
        CloudImageLoader loader("img3", "x", 0, false, {});
        // The loader was never started; the result alone must end it, and the empty path must not
        // be opened or recorded.
        loader.cloudFileLoaded(CloudFileSucceed, QString(), {"img3", "x"}, {});
        QVERIFY(loader.done());
        QVERIFY(loader.bytes().isEmpty());
    }

    // A loader deleted while its download runs: the download ends, nothing is recorded.
    void deletedImageLoaderRecordsNothing() {
        // Made with new so that it can be deleted while its download is still registered. No event
        // loop runs between start() and delete.
        auto *loader = new CloudImageLoader("img4", "img.png", 0, false, {});
        loader->start();
        delete loader;
        // The download goes on without its loader, and its key is unregistered at the end. The
        // check for a record must wait for that, or it would pass before anything could have been
        // written.
        QTRY_VERIFY(!fileManager()->isRegistered({"img4", "img.png"}));
        QVERIFY(Local::readFileLocation("img4:img.png", false).isEmpty());
    }
};

// The image tests use QPixmap, which needs a GUI application, so an event loop alone is not enough
// here.
QTEST_MAIN(LoadersTest)
#include "tst_loaders.moc"
