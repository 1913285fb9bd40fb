// The media records: their file locations and the stored entries behind them, the reply-bar
// previews, the audio description and the ring record; and their downloads through the real
// cloud downloaders against the object store (one owner per downloader, always deleted later,
// what cancel and finish leave behind).

#include "app/MediaDownloadReceiver.h"
#include "app/structs.h"
#include "core/types.h"
#include "crypto/filecrypt.h"
#include "files/AudioFileDownloder.h"
#include "files/CloudFileManager.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/NormalCloudFileLoader.h"
#include "files/OrvoCloudFileDownloader.h"
#include "servers/ObjectStoreServer.h"
#include "storage/localdb.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"
#include "support/CloudTransferFixture.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeCloudSessionServices.h"
#include "support/fakes/ScopedInstall.h"
#include "ui/style/style_auto.h"

#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <thread>
#include <vector>

using namespace cloudFile;
using TestServers::ObjectStoreServer;
using TestSupport::readFileBytes;
using TestSupport::writeFileBytes;

namespace {

// The main content's download slots, recorded; a finished video or document load is
// finished on its record, as the main content does.
class RecordingReceiver : public App::MediaDownloadReceiver {
public:
    QStringList calls;
    VideoData *video = nullptr;
    DocumentData *document = nullptr;

    void videoLoadProgress(OrvoCloudFileDownloader *loader) override {
        calls << "videoProgress";
        if (video && video->loader == loader && loader->done()) video->finish();
    }
    void videoLoadFailed(OrvoCloudFileDownloader *, bool, CloudFileResult) override {
        calls << "videoFailed";
        if (video) {
            video->finish();
            video->status = MediaFileFailed;
        }
    }
    void documentLoadProgress(OrvoCloudFileDownloader *loader) override {
        calls << "documentProgress";
        if (document && document->loader == loader && loader->done()) document->finish();
    }
    void documentLoadFailed(OrvoCloudFileDownloader *, bool, CloudFileResult) override {
        calls << "documentFailed";
    }
    void onAudioDownloadSucceed(QString id) override { calls << "audioSucceed:" + id; }
    void onAudioDownloadProgress(QString id, qulonglong, qulonglong) override {
        calls << "audioProgress:" + id;
    }
    void onAudioDownloadFailed(QString id) override { calls << "audioFailed:" + id; }
};
using ScopedReceiver =
    TestSupport::ScopedInstall<App::MediaDownloadReceiver, &App::setMediaDownloadReceiver>;

// A picture whose reported size and load state the test chooses.
class SizedImage : public Image {
public:
    SizedImage(int w, int h, bool isLoaded)
        : Image("PNG"), _w(w), _h(h), _loaded(isLoaded), _pixmap(qMax(w, 1), qMax(h, 1)) {
        _pixmap.fill(Qt::green);
    }
    int width() const override { return _w; }
    int height() const override { return _h; }
    int originWidth() const override { return _w; }
    int originHeight() const override { return _h; }
    bool loaded() const override { return _loaded; }
    void load(bool, bool) const override { ++loads; }
    const QPixmap &pixData() const override { return _pixmap; }
    mutable int loads = 0;

protected:
    void doForget() const override {}
    void doRestore() const override {}

private:
    int _w, _h;
    bool _loaded;
    QPixmap _pixmap;
};

struct HandleOf : ImagePtr {
    explicit HandleOf(Image *image) { ptr = image; }
};

void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

bool sparseFile(const QString &path, qint64 size) {
    return QProcess::execute("truncate", {"-s", QString::number(size), path}) == 0;
}

bool setModified(const QString &path, const QDateTime &when) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

class MediaRecordsTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    ObjectStoreServer _store;
    TestSupport::FakeCloudSessionServices _services;
    std::unique_ptr<TestSupport::ScopedCloudSessionServices> _useServices;
    TestSupport::SelfAttachmentKeys _keys;
    RecordingReceiver _receiver;
    std::unique_ptr<ScopedReceiver> _useReceiver;
    int _n = 0;

    QString path(const QString &name) const { return _dir->path() + name; }
    QString fresh(const QString &suffix = QStringLiteral(".bin")) {
        return path(QStringLiteral("f%1").arg(++_n) + suffix);
    }
    // A file stored as the location of id.
    QString storedFile(const QString &id, const QString &suffix = QStringLiteral(".bin")) {
        const QString file = fresh(suffix);
        if (!writeFileBytes(file, "content")) return QString();
        Local::writeFileLocation(id, FileLocation(StorageFileUnknown, file));
        return file;
    }

private slots:
    void initTestCase() {
        _dir = std::make_unique<TestSupport::TempWorkingDir>();
        QVERIFY(Local::DB::initDB(QStringLiteral("u5601"), QByteArray(32, 'm')));
        _useServices = std::make_unique<TestSupport::ScopedCloudSessionServices>(&_services);
        QVERIFY(_store.start());
        _services.authorities = {_store.caCertificate()};
        initByVendor(QStringLiteral("qiniu"))
            ->setParams({{CloudFileTransmitterFactory::ParamsKeyQNDownloadUrlPrefix,
                          QVariant(_store.baseUrl() + "/")}});
        QVERIFY(_store.putObject("/plain.bin", TestSupport::patternedBytes(4000)));
        QVERIFY(_store.putObject("/hang.bin", QByteArray(10, 'h')));
        QVERIFY(_store.setBehaviour("/hang.bin", QJsonObject{{"hang", true}}));
        QVERIFY(_keys.setUp(QStringLiteral("u5601")));
        fileManager()->init();
        _useReceiver = std::make_unique<ScopedReceiver>(&_receiver);
    }
    void init() {
        _receiver.calls.clear();
        _receiver.video = nullptr;
        _receiver.document = nullptr;
    }
    void cleanup() { flushDeletes(); }
    void cleanupTestCase() {
        _useReceiver.reset();
        fileManager()->deinit();
        resetFactory();
        flushDeletes();
        clearAllImages();
        Local::DB::closeDB();
    }

    // ---- Locations ----

    // A location records a file below 2 GiB with its size; a larger or missing file none.
    void locationBound_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("2 GiB less one byte") << qint64(2147483647) << true;
        QTest::newRow("2 GiB") << qint64(2147483648) << false;
        QTest::newRow("missing") << qint64(-1) << false;
    }
    void locationBound() {
        QFETCH(qint64, size);
        QFETCH(bool, recorded);
        const QString file = fresh();
        if (size >= 0) QVERIFY(sparseFile(file, size));
        const FileLocation location(StorageFileUnknown, file);
        QCOMPARE(location.fname, recorded ? file : QString());
        QCOMPARE(qint64(location.size), recorded ? size : 0);
        QCOMPARE(location.check(), recorded);
        QFile::remove(file);
    }

    // A touch with the same size, or a truncation with the same time, fails the check.
    void checkSeesChanges_data() {
        QTest::addColumn<bool>("touch");
        QTest::newRow("touched") << true;
        QTest::newRow("truncated") << false;
    }
    void checkSeesChanges() {
        QFETCH(bool, touch);
        const QString file = fresh();
        QVERIFY(writeFileBytes(file, "0123456789"));
        const QDateTime when = QDateTime::currentDateTime().addSecs(-100);
        QVERIFY(setModified(file, when));
        const FileLocation location(StorageFileUnknown, file);
        QVERIFY(location.check());
        if (touch) {
            QVERIFY(setModified(file, when.addSecs(10)));
        } else {
            QVERIFY(QFile::resize(file, 5));
            QVERIFY(setModified(file, when));
        }
        QCOMPARE(QFileInfo(file).size(), touch ? 10 : 5);
        QVERIFY(!location.check());
    }

    // Unchecked the stale path stays; checked it is gone, and so is the stored entry.
    void alreadyWithAndWithoutCheck() {
        const QString file = storedFile("v-already");
        VideoData video("v-already", "k", 1, 0, 0, 0, ImagePtr(), false, QString(), 7);
        QCOMPARE(video.location.fname, file);
        QVERIFY(QFile::remove(file));
        QCOMPARE(video.already(false), file);
        QVERIFY(!Local::readFileLocation("v-already", false).isEmpty());
        QCOMPARE(video.already(true), QString());
        QVERIFY(Local::readFileLocation("v-already", false).isEmpty());
    }

    // Every record over a deleted file starts without a location and drops the entry.
    void recordOverDeletedFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("audio") << "audio";
        QTest::newRow("video") << "video";
        QTest::newRow("document") << "document";
        QTest::newRow("plain file") << "plain";
    }
    void recordOverDeletedFile() {
        QFETCH(QString, kind);
        const QString id = "gone-" + kind;
        QVERIFY(QFile::remove(storedFile(id)));
        QString fname;
        if (kind == "audio") fname = AudioData(id).location.fname;
        if (kind == "video")
            fname = VideoData(id, "k", 1, 0, 0, 0, ImagePtr(), false, {}, 1).location.fname;
        if (kind == "document")
            fname = DocumentData(id, "n", "k", 1, {}, ImagePtr(), false, {}, 1).location.fname;
        if (kind == "plain") fname = NormalFileData(id, "n", "k", 1, false, 1).location.fname;
        QCOMPARE(fname, QString());
        QVERIFY(Local::readFileLocation(id, false).isEmpty());
    }

    // A changed office document keeps its stored entry; its in-memory check fails, so the
    // checked lookup reads the same entry again.
    void changedDocxKeepsItsEntry() {
        const QString file = storedFile("d-docx", ".docx");
        QVERIFY(setModified(file, QDateTime::currentDateTime().addSecs(-50)));
        DocumentData document("d-docx", "r.docx", "k", 1, {}, ImagePtr(), false, {}, 7);
        QCOMPARE(document.location.fname, file);
        QVERIFY(!document.location.check());
        QCOMPARE(document.already(true), file);
        QCOMPARE(Local::readFileLocation("d-docx", false).fname, file);
    }

    // ---- Records ----

    // The smaller side of the preview is the reply bar's height; a width of 0 counts as 1.
    void replyPreview_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QSize>("expected"); // in units of the bar height: (num/2, num/2)
        QTest::newRow("200 x 100") << 200 << 100 << QSize(4, 2);
        QTest::newRow("100 x 200") << 100 << 200 << QSize(2, 4);
        QTest::newRow("square") << 50 << 50 << QSize(2, 2);
    }
    void replyPreview() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QSize, expected);
        const int bar = st::msgReplyBarSize.height();
        QPixmap pixmap(w, h);
        pixmap.fill(Qt::red);
        ImagePtr thumb(pixmap, "PNG");
        PhotoData photo("p", 1, thumb, thumb, thumb);
        DocumentData document("d", "n", "k", 1, {}, thumb, false, {}, 1);
        for (const ImagePtr &preview : {photo.makeReplyPreview(), document.makeReplyPreview()}) {
            QVERIFY(!preview->isNull());
            QCOMPARE(QSize(preview->width(), preview->height()), expected * bar / 2);
        }
        // Made once.
        QCOMPARE(photo.makeReplyPreview().get(), photo.replyPreview.get());
        delete thumb.get();
    }

    void replyPreviewOfOddThumbs() {
        // A side of 0 counts as 1: no division by zero, a preview all the same.
        SizedImage narrow(0, 10, true), flat(5, 0, true);
        PhotoData photo("p0", 1, HandleOf(&narrow), ImagePtr(), ImagePtr());
        QVERIFY(!photo.makeReplyPreview()->isNull());
        PhotoData photoFlat("p0f", 1, HandleOf(&flat), ImagePtr(), ImagePtr());
        QVERIFY(!photoFlat.makeReplyPreview()->isNull());
        // A document thumbnail without a real size gives none.
        DocumentData document("d0", "n", "k", 1, {}, HandleOf(&narrow), false, {}, 1);
        QVERIFY(document.makeReplyPreview()->isNull());
        // Not loaded: asked to load, blank for now.
        SizedImage later(20, 10, false);
        PhotoData waiting("p1", 1, HandleOf(&later), ImagePtr(), ImagePtr());
        QVERIFY(waiting.makeReplyPreview()->isNull());
        QCOMPARE(later.loads, 1);
        // A blank thumbnail gives nothing and loads nothing.
        PhotoData none("p2", 1, ImagePtr(), ImagePtr(), ImagePtr());
        QVERIFY(none.makeReplyPreview()->isNull());
    }

    void songOnlyForKind2() {
        DocumentData document("s", "n", "k", 1, {}, ImagePtr(), false, {}, 1);
        document.songInfo = std::make_unique<SongInfo>();
        QCOMPARE(document.song(), nullptr);
        document.kind = 2;
        QCOMPARE(document.song(), document.songInfo.get());
    }

    void placeholderAudioDescription() {
        QCOMPARE(AudioData("a1").toString(),
                 QStringLiteral("id: a1, date:0, security:0, cloudKey(a1, ), location(, "
                                "2861972229, 0), mime: , duration:0, status:1, uploadOffset:0, "
                                "openOnSave:0, openOnSaveMsgUid:"));
    }

    // One ring record whatever the racing callers, holding the resource's bytes when there is one.
    void ringRecord() {
        std::vector<AudioData *> seen(8, nullptr);
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) threads.emplace_back([&seen, i] { seen[i] = RingAudioData(); });
        for (auto &t : threads) t.join();
        for (AudioData *ring : seen) QCOMPARE(ring, seen.front());
        AudioData *ring = RingAudioData();
        QCOMPARE(ring, seen.front());
        QCOMPARE(ring->id, QStringLiteral("9998fd51-dd6b-454f-8b6b-fb3bf0748fb8"));
        QCOMPARE(ring->openOnSaveMsgUid, ring->id);
        QCOMPARE(ring->cloudKey.second, ring->id + "_:/audio/art/ring.mp3");
        QCOMPARE(ring->duration, 1);
        QVERIFY(ring->date > 0);
        // The bytes of the built-in sound where its resource is linked in, else none.
        QFile resource(QStringLiteral(":/audio/art/ring.mp3"));
        const QByteArray shipped = resource.open(QIODevice::ReadOnly) ? resource.readAll() : "";
        QCOMPARE(ring->data(), shipped);
        QCOMPARE(ring->size(), uint64(shipped.size()));
    }

    void notifySettingsAfterLogout() {
        QCOMPARE(globalNotifyAll.text, QByteArray("default"));
        QVERIFY(globalNotifyUsers.flag && globalNotifyChats.extra == 1 && !globalNotifyAll.value);
        globalNotifyAllPtr = &globalNotifyAll;
        globalNotifyUsersPtr = &globalNotifyUsers;
        globalNotifyChatsPtr = &globalNotifyChats;
        resetGlobalNotifySettings();
        QVERIFY(!globalNotifyAllPtr && !globalNotifyUsersPtr && !globalNotifyChatsPtr);
    }

    // ---- Downloads ----

    // A second save cancels the first downloader, which lives on until the event loop
    // deletes it.
    void secondSaveCancelsTheFirst() {
        VideoData video("v-twice", "hang.bin", 1, 0, 0, 0, ImagePtr(), false, {}, 10);
        video.save(fresh());
        QPointer<OrvoCloudFileDownloader> first = video.loader;
        QVERIFY(first && !first->done());
        video.save(fresh());
        QVERIFY(first);
        QVERIFY(first->done());
        QVERIFY(video.loader && video.loader != first);
        flushDeletes();
        QVERIFY(!first);
        video.cancel();
        QCOMPARE(video.loader, nullptr);
    }

    // A document save removes what lies at the target first, unless it is the record's own
    // copy: then nothing is downloaded and nothing deleted.
    void documentSaveOntoAFile_data() {
        QTest::addColumn<bool>("ownCopy");
        QTest::newRow("another file") << false;
        QTest::newRow("its own copy") << true;
    }
    void documentSaveOntoAFile() {
        QFETCH(bool, ownCopy);
        const QString id = ownCopy ? "d-own" : "d-other";
        const QString target = ownCopy ? storedFile(id) : fresh();
        if (!ownCopy) QVERIFY(writeFileBytes(target, "old"));
        DocumentData document(id, "n", "hang.bin", 1, {}, ImagePtr(), false, {}, 10);
        document.save(target);
        QCOMPARE(QFileInfo::exists(target), ownCopy);
        QCOMPARE(document.loader != nullptr, !ownCopy);
        QCOMPARE(document.location.fname, ownCopy ? target : QString());
        document.cancel();
    }

    // Without a path the voice file gets a digest name in the user folder, else in the
    // working folder's "cache/".
    void audioDefaultPath_data() {
        QTest::addColumn<bool>("userFolder");
        QTest::newRow("no user folder") << false;
        QTest::newRow("user folder") << true;
    }
    void audioDefaultPath() {
        QFETCH(bool, userFolder);
        if (userFolder) {
            QVERIFY(Local::setBasePath(_dir->path() + "zdata/"));
            QVERIFY(Local::openUserFolder());
        }
        const QString folder =
            userFolder ? Local::userPath() : _dir->path() + QStringLiteral("cache/");
        QVERIFY(!folder.isEmpty());
        AudioData audio("a-default", "hang.bin", 1, 10, false, {}, 1, "audio/amr");
        audio.save();
        QVERIFY(audio.loader);
        const QString saved = audio.loader->SavedPath();
        QCOMPARE(QFileInfo(saved).absolutePath() + "/", folder);
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(QFileInfo(saved).fileName()).hasMatch());
        audio.cancel();
        if (userFolder) {
            Local::closeUserFolder();
            QVERIFY(Local::setBasePath(QString()));
        }
    }

    // cancel(true) keeps the pending open request; cancel(false) clears it (and the audio
    // offset). Either way the location is emptied and the stored entry stays.
    void cancelKeepsOrClears_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("beforeDownload");
        for (const char *kind : {"video", "document", "audio"}) {
            QTest::addRow("%s, before download", kind) << QString(kind) << true;
            QTest::addRow("%s, by the user", kind) << QString(kind) << false;
        }
    }
    void cancelKeepsOrClears() {
        QFETCH(QString, kind);
        QFETCH(bool, beforeDownload);
        const QString id = "c-" + kind + (beforeDownload ? "1" : "0");
        const QString file = storedFile(id);
        VideoData video(id, "hang.bin", 1, 0, 0, 0, ImagePtr(), false, {}, 10);
        DocumentData document(id, "n", "hang.bin", 1, {}, ImagePtr(), false, {}, 10);
        AudioData audio(id, "hang.bin", 1, 10, false, {}, 1, {});
        const auto check = [&](auto &record, bool running) {
            QCOMPARE(record.location.fname, file);
            if (running) record.save(fresh());
            record.openOnSave = 1;
            record.openOnSaveMsgUid = "m1";
            record.cancel(beforeDownload);
            QCOMPARE(record.loader, nullptr);
            QCOMPARE(record.location.fname, QString());
            QCOMPARE(record.openOnSave, beforeDownload ? 1 : 0);
            QCOMPARE(record.openOnSaveMsgUid, beforeDownload ? QString("m1") : QString());
            QCOMPARE(record.status, int32(MediaFileReady));
        };
        if (kind == "video") check(video, true);
        if (kind == "document") check(document, false);
        if (kind == "audio") {
            audio.downloadOffset = 7;
            check(audio, false);
            QCOMPARE(audio.downloadOffset, beforeDownload ? 7 : 0);
        }
        QCOMPARE(Local::readFileLocation(id, false).fname, file);
    }

    // Downloads from the store: a success records the file (the document keeps the bytes it
    // was given), a failure leaves the location empty and a finish without downloader
    // changes nothing. The encryption head never reaches the log.
    void finishAfterSuccess() {
        const QString target = fresh(".mp4");
        VideoData video("v-ok", "plain.bin", 1, 0, 0, 0, ImagePtr(), false, {}, 4000);
        _receiver.video = &video;
        video.save(target);
        QTRY_COMPARE(video.loader, nullptr);
        QCOMPARE(video.location.fname, target);
        QCOMPARE(video.location.size, 4000);
        QCOMPARE(video.location.modified, QFileInfo(target).lastModified());
        QCOMPARE(readFileBytes(target), TestSupport::patternedBytes(4000));
        QVERIFY(_receiver.calls.contains("videoProgress"));
        video.finish();
        QCOMPARE(video.location.fname, target);
    }

    void finishAfterFailure() {
        VideoData video("v-fail", "missing.bin", 1, 0, 0, 0, ImagePtr(), false, {}, 10);
        _receiver.video = &video;
        video.save(fresh());
        QTRY_VERIFY(_receiver.calls.contains("videoFailed"));
        QCOMPARE(video.loader, nullptr);
        QCOMPARE(video.location.fname, QString());
        QCOMPARE(video.status, int32(MediaFileFailed));
        video.save(fresh());
        QCOMPARE(video.status, int32(MediaFileReady));
        video.cancel();
    }

    void finishWithoutDownloader() {
        const QString file = storedFile("f-none");
        DocumentData document("f-none", "n", "k", 1, {}, ImagePtr(), false, {}, 1);
        document.finish();
        QCOMPARE(document.location.fname, file);
        QVERIFY(document.data.isEmpty());
        NormalFileData plain("f-none", "n", "k", 1, false, 1);
        plain.finish();
        QCOMPARE(plain.location.fname, file);
    }

    void encryptedDocumentDownload() {
        const QString source = fresh();
        QVERIFY(writeFileBytes(source, TestSupport::patternedBytes(3000)));
        QString cipher = source + ".enc";
        QVERIFY(Orvo::fileEncryption(source, cipher, _keys.head) > 0);
        QVERIFY(_store.putObject("/enc.bin", readFileBytes(cipher)));
        TestSupport::LogCapture log;
        const QString target = fresh(".pdf");
        DocumentData document("d-enc", "r.pdf", "enc.bin", 1, {}, ImagePtr(), true, _keys.head,
                              3000);
        _receiver.document = &document;
        document.save(target);
        QTRY_COMPARE(document.loader, nullptr);
        QCOMPARE(document.location.fname, target);
        QCOMPARE(readFileBytes(target), TestSupport::patternedBytes(3000));
        QVERIFY(!log.contains(_keys.head));
    }

    // The voice file ends on disk and in memory, stored under the record's id.
    void audioFinish() {
        AudioData audio("a-ok", "plain.bin", 1, 4000, false, {}, 3, "audio/amr");
        const QString target = fresh(".amr");
        audio.save(target);
        QTRY_VERIFY(_receiver.calls.contains("audioSucceed:a-ok"));
        QVERIFY(audio.loader);
        audio.finish();
        QCOMPARE(audio.loader, nullptr);
        QCOMPARE(audio.location.fname, target);
        QCOMPARE(audio.data(), TestSupport::patternedBytes(4000));
        QCOMPARE(audio.downloadOffset, 4000);
        QCOMPARE(Local::readFileLocation("a-ok", true).fname, target);
    }

    // The plain-file save hands its loader to the caller's wiring before it starts.
    void plainFileSave() {
        NormalFileData plain("n-ok", "x.bin", "plain.bin", 1, false, 31457280);
        NormalCloudFileLoader *wired = nullptr;
        bool wasStarted = true;
        const QString target = fresh();
        plain.save(target, [&](NormalCloudFileLoader *loader) {
            wired = loader;
            wasStarted = loader->done();
            connect(loader, &NormalCloudFileLoader::progress, this,
                    [&plain](NormalCloudFileLoader *l) {
                        if (l->done()) plain.finish();
                    });
        });
        QCOMPARE(wired, plain.loader);
        QVERIFY(!wasStarted);
        QTRY_COMPARE(plain.loader, nullptr);
        QCOMPARE(plain.location.fname, target);
    }
};

QTEST_MAIN(MediaRecordsTest)
#include "tst_mediarecords.moc"
