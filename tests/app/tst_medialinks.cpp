// The media links over real records, the real save dialog road (with a scripted dialog), the
// real confirmation box on a shown main window's layer, and recording doubles of the main
// content, the history items, the file opening and the audio player: which buttons and
// records act, how videos, voice messages and documents open, play, download to be opened,
// save and save as (with the extension check), how a document decides between its player,
// an inline animation (GIF fixtures written by python3-PIL, probed by the real QImageReader)
// and its application, and one encrypted document fetched from the object store through
// the save link.

#include "app/ItemRegistry.h"
#include "app/MediaDownloadReceiver.h"
#include "app/MediaLinks.h"
#include "app/MediaRegistries.h"
#include "app/structs.h"
#include "core/settings.h"
#include "core/types.h"
#include "crypto/filecrypt.h"
#include "files/CloudFileManager.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/OrvoCloudFileDownloader.h"
#include "lang/lang.h"
#include "media/audio/AudioOutputDevice.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/audio.h"
#include "servers/ObjectStoreServer.h"
#include "session/peer/User.h"
#include "storage/localdb.h"
#include "support/AnimatedGif.h"
#include "support/CloudTransferFixture.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/ShownWindow.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeCloudSessionServices.h"
#include "support/fakes/FakeHistoryRegistry.h"
#include "support/fakes/FakeLinkTargets.h"
#include "support/fakes/FakeSaveDialog.h"
#include "support/fakes/FakeWindowScreens.h"
#include "support/fakes/FakeWindowViewer.h"
#include "support/fakes/RecordingAudioPlayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/widgets/filedialog.h"

#include <QApplication>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using TestServers::ObjectStoreServer;

namespace {

// Hands out the DeferredDelete events queued for every object of this thread, the null receiver
// meaning all of them. Objects released with deleteLater() are thus gone when the call returns,
// without waiting for an event loop to run.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

using PlayerDouble = RecordingAudioPlayer;

// Installed by initTestCase ahead of the player factory, so audio code that opens the output gets
// null, the same answer OpenAL gives when a device can't be opened, and the tests need no sound
// hardware.
class NoOutput : public AudioOutputDevice {
public:
    ALCdevice *open() override { return nullptr; }
};

// The cast is unchecked. It holds because initTestCase installs a factory that builds PlayerDouble
// before a test can create a player. Without a player the result is null, so callers first make
// sure of one with havePlayer(true) or test audioPlayer().
PlayerDouble *player() { return static_cast<PlayerDouble *>(audioPlayer()); }

// The main content's download slots, finishing the record of a finished load as it does.
class FinishingReceiver : public App::MediaDownloadReceiver {
public:
    // The record to finish, not owned. While it is null the document slots ignore what they are
    // told. encryptedDocumentThroughSaveLink points it at a record on its stack and sets it back
    // to null once the load has ended.
    DocumentData *document = nullptr;

    void videoLoadProgress(OrvoCloudFileDownloader *) override {}
    void videoLoadFailed(OrvoCloudFileDownloader *, bool, CloudFileResult) override {}
    // Acts when the report comes from this record's own loader and that loader is done. Progress
    // of a load still running, or of another record, changes nothing. The end-to-end test waits
    // for the loader to become null, which depends on finish() being called from here.
    void documentLoadProgress(OrvoCloudFileDownloader *loader) override {
        if (document && document->loader == loader && loader->done()) document->finish();
    }
    void documentLoadFailed(OrvoCloudFileDownloader *, bool, CloudFileResult) override {
        if (document) document->finish();
    }
    void onAudioDownloadSucceed(QString) override {}
    void onAudioDownloadProgress(QString, qulonglong, qulonglong) override {}
    void onAudioDownloadFailed(QString) override {}
};
using ScopedReceiver = ScopedInstall<App::MediaDownloadReceiver, &App::setMediaDownloadReceiver>;

// One value for each link class that inertClicks clicks. A new link needs a value here, a row in
// inertClicks_data and a case in the switch that builds the link.
enum class Kind {
    Photo,
    VideoOpen,
    VideoSave,
    VideoCancel,
    AudioOpen,
    AudioSave,
    AudioCancel,
    DocumentOpen,
    DocumentSave,
    DocumentCancel,
    DocumentOpenInFolder,
    DocumentSaveAs,
};

} // namespace

// QTest::addColumn and QFETCH pass column values through Qt's meta type system, which has to know
// Kind. The macro specialises a Qt template, so it stands after the anonymous namespace has been
// closed.
Q_DECLARE_METATYPE(Kind)

class MediaLinksTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    // Root of every file the tests write. It is declared ahead of the fixtures that put files
    // there, and members are destroyed in reverse order, so the directory outlives them.
    std::unique_ptr<TempWorkingDir> _dir;
    ObjectStoreServer _store;
    FakeCloudSessionServices _services;
    // Held by pointer, like the other scoped installations below, so that the installing happens
    // in initTestCase and not while the test object is constructed. Each double is declared before
    // the pointer that installs it and so outlives the installation.
    std::unique_ptr<ScopedCloudSessionServices> _useServices;
    SelfAttachmentKeys _keys;
    FinishingReceiver _receiver;
    std::unique_ptr<ScopedReceiver> _useReceiver;
    std::unique_ptr<WidgetTestEnv> _env;

    // One log shared by the doubles, so a test can compare the order of calls across them, such as
    // a read mark on the main content followed by an open on the file opener. The doubles below
    // keep its address, so it has to be declared before them.
    CallLog _log;
    FakeWindowScreens _screens{&_log};
    std::unique_ptr<ScopedWindowScreens> _useScreens;
    FakeWindowViewer _viewer{&_log};
    std::unique_ptr<ScopedWindowViewer> _useViewer;
    FakeHistoryRegistry _histories{&_log};
    std::unique_ptr<ScopedHistoryRegistry> _useHistories;
    std::unique_ptr<ShownWindow> _shown;

    FakeMainContentTargets _content{&_log};
    FakeLinkItems _items{&_log, &_histories};
    FakeFileOpener _opener{&_log};
    std::unique_ptr<ScopedMainContentTargets> _useContent;
    std::unique_ptr<ScopedLinkItems> _useItems;
    std::unique_ptr<ScopedFileOpener> _useOpener;

    // Stands in for the save dialog. Each entry of shown holds the title, the start file and the
    // filter, in that order. The path in answer is what the user chose, and an empty one is a
    // cancelled dialog. A function in answerFor supplies the answer while the dialog is open.
    FakeSaveDialog _dialogs;
    NoOutput _noOutput;
    // The output device and, below it, the player factory that were in place before the tests;
    // cleanupTestCase puts both back.
    AudioOutputDevice *_outputBefore = nullptr;
    AudioPlayerFactory _factoryBefore;
    // Counts the folders handed out by fresh(). It is not reset between tests, so no two calls
    // share a folder.
    int _n = 0;

    // Returns a path in a new folder of its own; the folder is created, the file is not. The first
    // call with "a.gif" gives f1/a.gif under the working directory and the second f2/a.gif, so
    // tests can reuse a file name without meeting a file left by an earlier row.
    QString fresh(const QString &name) {
        const QString folder = _dir->path() + QStringLiteral("f%1/").arg(++_n);
        QDir().mkpath(folder);
        return folder + name;
    }
    // A downloaded copy: a file with content, recorded as the record's location.
    template <typename Record>
    QString giveCopy(Record &record, const QString &name, const QByteArray &bytes = "content") {
        // An empty result means the file could not be written, and the record's location is then
        // left as it was. The record's status and declared size are not touched either way.
        const QString path = fresh(name);
        if (!writeFileBytes(path, bytes)) return QString();
        record.location = FileLocation(StorageFileUnknown, path);
        return path;
    }
    // The caller owns the record, which is not entered in the media registries. Its "missing-"
    // name is an object that the tests never put in the store, so a download can be started and
    // observed but has nothing to fetch. The default date of 1000 makes it an ordinary record, as
    // opposed to a placeholder with date 0.
    static VideoData *newVideo(const QString &id, uint64 date = 1000) {
        return new VideoData(id, "missing-" + id, date, 1, 2, 2, ImagePtr(), false, {}, 10);
    }
    // The type decides the extension offered when saving: "audio/aac", the default, gives .aac, as
    // voiceDownload shows for each type it tries.
    static AudioData *newAudio(const QString &id, const QString &mime = "audio/aac",
                               uint64 date = 1000) {
        return new AudioData(id, "missing-" + id, date, 10, false, {}, 1, mime);
    }
    // The size is the one the record declares and need not match a file on disk. documentAnimation
    // uses this to test a 100 MiB limit with a tiny file.
    static DocumentData *newDocument(const QString &id, const QString &name = "r.pdf",
                                     const QString &mime = "application/pdf", uint64 date = 1000,
                                     int32 size = 10) {
        return new DocumentData(id, name, "missing-" + id, date, mime, ImagePtr(), false, {}, size);
    }
    // Finds the box anywhere below the window, or gives null when there is none. A box left from
    // an earlier test would be found as well, which is why cleanup closes the layer and flushes
    // deletes after each row.
    ConfirmBox *shownBox() const { return _shown->window->findChild<ConfirmBox *>(); }
    // Hiding the layer may leave its widgets waiting for a deferred delete. The flush destroys
    // them at once, so that shownBox() can't find them in the next row.
    void closeLayer() {
        _shown->window->hideLayer(true);
        flushDeletes();
    }
    // Brings the audio player into the wanted state and tells whether that worked, so callers wrap
    // it in QVERIFY. It does nothing when the state is already right. The player survives from one
    // test to the next, so a test that depends on its presence or absence has to ask here first.
    bool havePlayer(bool on) {
        if (on && !audioPlayer()) audioInit();
        if (!on && audioPlayer()) audioFinish();
        return bool(audioPlayer()) == on;
    }

private slots:
    // The order matters. The home directory and the database come first, then what downloads need,
    // then the doubles, then the window, and last the dialog and audio replacements.
    // cleanupTestCase takes most of this down in roughly the reverse order.
    void initTestCase() {
        _dir = std::make_unique<TempWorkingDir>();
        // Set before anything else starts, so that paths derived from the home directory fall
        // inside the temporary one and not in the real home of whoever runs the tests.
        qputenv("HOME", _dir->path().toUtf8() + "home");
        QVERIFY(Local::DB::initDB(QStringLiteral("u64"), QByteArray(32, 'm')));
        _useServices = std::make_unique<ScopedCloudSessionServices>(&_services);
        QVERIFY(_store.start());
        // The store answers with a certificate of its own authority. Handing that authority to the
        // services lets downloads from it pass the certificate check.
        _services.authorities = {_store.caCertificate()};
        // Points downloads at the local store. An object name is appended to this prefix, so a
        // record naming "enc-link.bin" is fetched from the base URL followed by "/enc-link.bin",
        // the path under which the end-to-end test puts it.
        cloudFile::initByVendor(QStringLiteral("qiniu"))
            ->setParams({{cloudFile::CloudFileTransmitterFactory::ParamsKeyQNDownloadUrlPrefix,
                          QVariant(_store.baseUrl() + "/")}});
        // Uses the same user id as the database opened above, which has to be open by now.
        QVERIFY(_keys.setUp(QStringLiteral("u64")));
        // Follows the services, the download prefix and the keys, so that the manager finds all of
        // them in place when it starts.
        fileManager()->init();
        _useReceiver = std::make_unique<ScopedReceiver>(&_receiver);

        _env = std::make_unique<WidgetTestEnv>();
        _useScreens = std::make_unique<ScopedWindowScreens>(&_screens);
        _useViewer = std::make_unique<ScopedWindowViewer>(&_viewer);
        _useHistories = std::make_unique<ScopedHistoryRegistry>(&_histories);
        // Built after the screen, viewer and history doubles, so that code which runs while the
        // window is created and shown meets them and not the real objects.
        _shown = std::make_unique<ShownWindow>();
        _useContent = std::make_unique<ScopedMainContentTargets>(&_content);
        _useItems = std::make_unique<ScopedLinkItems>(&_items);
        _useOpener = std::make_unique<ScopedFileOpener>(&_opener);

        setFileDialogBackend(&_dialogs);
        // With this on, a download asks for its target first. The tests count the dialogs shown
        // and supply the target through the scripted answer, so both depend on it.
        cSetAskDownloadPath(true);
        // The folder name "dialog" is part of what videoOpenWithoutCopy expects in the suggested
        // path, so the two have to change together.
        cSetDialogLastPath(_dir->path() + "dialog");
        QDir().mkpath(cDialogLastPath());

        // A static member shared by all player doubles. It is set before the factory is installed,
        // so that a player already has its log when the first call arrives.
        PlayerDouble::log = &_log;
        _outputBefore = setAudioOutputDevice(&_noOutput);
        _factoryBefore = setAudioPlayerFactory([] { return std::make_unique<PlayerDouble>(); });
    }
    // Runs before every test function and, for tests with data, before every row. What one row
    // changed in the doubles must not reach the next.
    void init() {
        // Dialogs start from the last used path, so it is put back to a known folder; otherwise
        // the suggested paths would depend on which rows ran before.
        cSetDialogLastPath(_dir->path() + "dialog");
        _log.clear();
        _dialogs.shown.clear();
        // An empty answer is a cancelled dialog. A test that forgets to set one therefore starts
        // no download.
        _dialogs.answer.clear();
        _opener.menuShows = true;
        // Being over a link changes what opening an animation does, so each row begins with the
        // mouse over nothing.
        App::hoveredLinkItem(QString());
        App::mousedItem(QString());
    }
    // Runs after each row even when a check has failed, so a box left open by a failing row does
    // not disturb the following ones.
    void cleanup() {
        closeLayer();
        if (audioPlayer()) {
            // The player outlives the row, but its current voice clip and song point at records
            // the test owned and has already destroyed. Both are cleared so that no later call
            // follows those pointers.
            player()->voice = AudioMsgUid();
            player()->song = SongMsgUid();
        }
    }
    // The player ends first, while its factory, output and log are still in place. The window goes
    // before the file manager and the database do.
    void cleanupTestCase() {
        audioFinish();
        setAudioPlayerFactory(_factoryBefore);
        setAudioOutputDevice(_outputBefore);
        setFileDialogBackend(nullptr);
        _useOpener.reset();
        _useItems.reset();
        _useContent.reset();
        _shown.reset();
        // Destroys what the window left for deferred deletion while the receiver, the file manager
        // and the database still exist. The second flush below does the same for objects released
        // by the manager and the factory, before the database closes.
        flushDeletes();
        _useReceiver.reset();
        fileManager()->deinit();
        cloudFile::resetFactory();
        flushDeletes();
        Local::DB::closeDB();
    }

    // ---- Every link ----

    void typeNames() {
        // Plain new is used here because the records are deleted by hand at the end, while the
        // links to them are still alive.
        VideoData *video = newVideo("t-v");
        AudioData *audio = newAudio("t-a");
        DocumentData *document = newDocument("t-d");
        PhotoData photo("t-p", 1, ImagePtr(), ImagePtr(), ImagePtr());
        const VideoOpenLink videoOpen(video);
        const AudioOpenLink audioOpen(audio);
        const DocumentOpenLink documentOpen(document);
        // Naming the base class, as in videoOpen.VideoLink::type(), switches off virtual dispatch
        // and gives the base's own name; the plain call gives the name of the derived link. Both
        // are checked for the three kinds that share a base.
        const QList<QPair<QString, QString>> names = {
            {PhotoLink(&photo).type(), "PhotoLink"},
            {videoOpen.VideoLink::type(), "VideoLink"},
            {videoOpen.type(), "VideoOpenLink"},
            {VideoSaveLink(video).type(), "VideoSaveLink"},
            {VideoCancelLink(video).type(), "VideoCancelLink"},
            {audioOpen.AudioLink::type(), "AudioLink"},
            {audioOpen.type(), "AudioOpenLink"},
            {AudioSaveLink(audio).type(), "AudioSaveLink"},
            {AudioCancelLink(audio).type(), "AudioCancelLink"},
            {documentOpen.DocumentLink::type(), "DocumentLink"},
            {documentOpen.type(), "DocumentOpenLink"},
            {DocumentSaveLink(document).type(), "DocumentSaveLink"},
            {DocumentCancelLink(document).type(), "DocumentCancelLink"},
            {DocumentOpenInFolderLink(document).type(), "DocumentOpenInFolderLink"},
            {DocumentSaveAsLink(document).type(), "DocumentSaveAsLink"},
        };
        for (const auto &name : names) QCOMPARE(name.first, name.second);
        // One static name per kind: the same object on every call.
        QCOMPARE(&videoOpen.VideoLink::type(), &VideoCancelLink(video).VideoLink::type());
        // Compares addresses and not texts: type() returns a reference, and a string built for
        // each call would have the same text but another address.
        QCOMPARE(&audioOpen.AudioLink::type(), &AudioCancelLink(audio).AudioLink::type());
        QCOMPARE(&documentOpen.DocumentLink::type(),
                 &DocumentCancelLink(document).DocumentLink::type());
        QCOMPARE(&videoOpen.VideoLink::type(), &VideoSaveLink(video).VideoLink::type());
        // The links hand back their records and own none of them.
        QCOMPARE(videoOpen.video(), video);
        QCOMPARE(audioOpen.audio(), audio);
        QCOMPARE(documentOpen.document(), document);
        // A photo link built without a peer reports null, and that is how photoOpensInViewer
        // reaches the road through the history item.
        QCOMPARE(PhotoLink(&photo).peer(), nullptr);
        // The three open links declared above still exist here and are destroyed after their
        // records, so this also depends on a link's destructor leaving its record alone.
        delete video;
        delete audio;
        delete document;
    }

    // Right and middle buttons never act; a placeholder record (date 0) ignores the left one
    // too, whatever the link, with or without a local copy.
    void inertClicks_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("withCopy");
        const QList<QPair<const char *, Kind>> kinds = {
            {"photo", Kind::Photo},
            {"video open", Kind::VideoOpen},
            {"video save", Kind::VideoSave},
            {"video cancel", Kind::VideoCancel},
            {"audio open", Kind::AudioOpen},
            {"audio save", Kind::AudioSave},
            {"audio cancel", Kind::AudioCancel},
            {"document open", Kind::DocumentOpen},
            {"document save", Kind::DocumentSave},
            {"document cancel", Kind::DocumentCancel},
            {"document open in folder", Kind::DocumentOpenInFolder},
            {"document save as", Kind::DocumentSaveAs},
        };
        // Twelve kinds with and without a copy make 24 rows, named like "audio save, no copy". The
        // temporary byte array lives until the end of the whole statement, which is long enough
        // for newRow to take its text.
        for (const auto &kind : kinds) {
            QTest::newRow(QByteArray(kind.first).append(", no copy").constData())
                << kind.second << false;
            QTest::newRow(QByteArray(kind.first).append(", with copy").constData())
                << kind.second << true;
        }
    }

    void inertClicks() {
        QFETCH(Kind, kind);
        QFETCH(bool, withCopy);
        // With a player present, an audio link that wrongly acted would leave a play call in the
        // log.
        QVERIFY(havePlayer(true));
        // An answer is ready in case a dialog opens, so a link that wrongly acted would also start
        // a download and be caught by the loader check.
        _dialogs.answer = fresh("chosen.bin");
        for (const bool placeholder : {false, true}) {
            const uint64 date = placeholder ? 0 : 1000;
            std::unique_ptr<VideoData> video(newVideo("i-v", date));
            std::unique_ptr<AudioData> audio(newAudio("i-a", "audio/aac", date));
            std::unique_ptr<DocumentData> document(newDocument("i-d", "r.pdf", "a/b", date));
            PhotoData photo("i-p", date, ImagePtr(), ImagePtr(), ImagePtr());
            Xmpp::User peer("i-peer");
            peer.setAutoSave(false);
            if (withCopy) {
                QVERIFY(!giveCopy(*video, "v.mp4").isEmpty());
                QVERIFY(!giveCopy(*audio, "a.aac").isEmpty());
                QVERIFY(!giveCopy(*document, "r.pdf").isEmpty());
            }
            // The other tests see 0 and 1 in this field. With -1 any write shows, even a cancel
            // that resets the field to 0.
            video->openOnSave = audio->openOnSave = document->openOnSave = -1;
            TextLinkPtr link;
            switch (kind) {
            case Kind::Photo: link.reset(new PhotoLink(&photo, &peer)); break;
            case Kind::VideoOpen: link.reset(new VideoOpenLink(video.get())); break;
            case Kind::VideoSave: link.reset(new VideoSaveLink(video.get())); break;
            case Kind::VideoCancel: link.reset(new VideoCancelLink(video.get())); break;
            case Kind::AudioOpen: link.reset(new AudioOpenLink(audio.get())); break;
            case Kind::AudioSave: link.reset(new AudioSaveLink(audio.get())); break;
            case Kind::AudioCancel: link.reset(new AudioCancelLink(audio.get())); break;
            case Kind::DocumentOpen: link.reset(new DocumentOpenLink(document.get())); break;
            case Kind::DocumentSave: link.reset(new DocumentSaveLink(document.get())); break;
            case Kind::DocumentCancel: link.reset(new DocumentCancelLink(document.get())); break;
            case Kind::DocumentOpenInFolder:
                link.reset(new DocumentOpenInFolderLink(document.get()));
                break;
            case Kind::DocumentSaveAs: link.reset(new DocumentSaveAsLink(document.get())); break;
            }
            // An ordinary record is not given the left button, since that click is supposed to
            // act. The placeholder round includes it, because there it must do nothing.
            const QList<Qt::MouseButton> buttons =
                placeholder ? QList<Qt::MouseButton>{Qt::LeftButton, Qt::RightButton}
                            : QList<Qt::MouseButton>{Qt::RightButton, Qt::MiddleButton};
            for (Qt::MouseButton button : buttons) link->onClick(button);
            QCOMPARE(_log.calls(), QStringList());
            QCOMPARE(_dialogs.shown.size(), 0);
            QCOMPARE(shownBox(), nullptr);
            for (int32 openOnSave : {video->openOnSave, audio->openOnSave, document->openOnSave}) {
                QCOMPARE(openOnSave, -1);
            }
            QVERIFY(!video->loader && !audio->loader && !document->loader);
            // A cancel or a new download would empty the location, so the file name has to be
            // there exactly when a copy was given.
            QCOMPARE(video->location.fname.isEmpty(), !withCopy);
            QCOMPARE(document->location.fname.isEmpty(), !withCopy);
        }
    }

    // ---- Photos ----

    void photoOpensInViewer() {
        PhotoData photo("p-1", 1, ImagePtr(), ImagePtr(), ImagePtr());
        Xmpp::User peer("p-peer");
        peer.setAutoSave(false);
        // Formats an address as the viewer double does in its log, so the expected lines can name
        // the very objects that were passed.
        const auto hex = [](const void *p) { return QString::number(quintptr(p), 16); };

        PhotoLink(&photo, &peer).onClick(Qt::LeftButton);
        // Registered under the photo's id after the first click. The first link carries a peer and
        // shows the photo with it; the second has none, so the viewer receives the item found for
        // that id. The viewer is created once and serves both clicks.
        HistoryItem *item = _items.add("p-1", "ann");
        PhotoLink(&photo).onClick(Qt::LeftButton);
        QCOMPARE(_log.calls("viewer"),
                 QStringList({"viewer.create",
                              "viewer1.showPhoto peer 0x" + hex(&photo) + " 0x" + hex(&peer),
                              "viewer1.showPhoto item 0x" + hex(&photo) + " 0x" + hex(item)}));
        // Takes the viewer down while the photo and the peer on this stack still exist.
        _shown->window->hideMediaview();
    }

    // ---- Videos ----

    void videoOpenDownloaded() {
        // The log is compared as a whole, so the read mark must come before the open and nothing
        // else may happen.
        std::unique_ptr<VideoData> video(newVideo("v-open"));
        const QString copy = giveCopy(*video, "clip.mp4");
        VideoOpenLink(video.get()).onClick(Qt::LeftButton);
        QCOMPARE(_log.calls(), QStringList({"content.videoMarkRead v-open", "open " + copy}));
        QCOMPARE(_dialogs.shown.size(), 0);
    }

    // Without a copy: downloaded for opening at MediaFileReady only; a cancelled dialog
    // changes nothing. The save link still offers a failed video again.
    void videoOpenWithoutCopy_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("asks");
        QTest::newRow("ready") << int(MediaFileReady) << true << true;
        QTest::newRow("ready, dialog cancelled") << int(MediaFileReady) << false << true;
        QTest::newRow("failed") << int(MediaFileFailed) << true << false;
        QTest::newRow("uploading") << int(MediaFileUploading) << true << false;
    }

    void videoOpenWithoutCopy() {
        QFETCH(int, status);
        QFETCH(bool, answered);
        QFETCH(bool, asks);
        std::unique_ptr<VideoData> video(newVideo("v-get"));
        video->status = status;
        const QString target = fresh("got.mp4");
        // Left unset, the answer stays empty as init() made it, and the dialog counts as
        // cancelled.
        if (answered) _dialogs.answer = target;

        VideoOpenLink(video.get()).onClick(Qt::LeftButton);
        // The video is marked read in every row, including those where no download can follow.
        QCOMPARE(_log.calls(), QStringList({"content.videoMarkRead v-get"}));
        QCOMPARE(_dialogs.shown.size(), asks ? 1 : 0);
        // A download needs both a status that allows the question and a chosen path. The "failed"
        // row has an answer ready but never asks, so started is false and openOnSave stays 0.
        const bool started = asks && answered;
        QCOMPARE(video->openOnSave, started ? 1 : 0);
        QCOMPARE(video->openOnSaveMsgUid, started ? QString("v-get") : QString());
        QCOMPARE(video->loader != nullptr, started);
        if (asks) {
            const QStringList shown = _dialogs.shown.front();
            QCOMPARE(shown[0], QString(lang(lng_save_video)));
            // The suggested name is built from a date and time, so it is matched by its shape:
            // video_2001-02-03_04-05-06.mp4 in the dialog folder would fit.
            QVERIFY2(
                QRegularExpression("/dialog/video_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.mp4$")
                    .match(shown[1])
                    .hasMatch(),
                qPrintable(shown[1]));
            QCOMPARE(shown[2], "MP4 Video (*.mp4);;" + cFileFilterAll());
        }
        // The open link asked nothing for a failed video, so the single dialog counted here
        // belongs to the save link. openOnSave is 0 because this download is for keeping, not for
        // opening.
        if (status == MediaFileFailed) {
            VideoSaveLink(video.get()).onClick(Qt::LeftButton);
            QCOMPARE(_dialogs.shown.size(), 1);
            QVERIFY(video->loader);
            QCOMPARE(video->openOnSave, 0);
        }
    }

    // ---- Voice messages ----

    void voice_data() {
        QTest::addColumn<bool>("withPlayer");
        QTest::addColumn<QString>("current"); // the player's current voice clip
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("bytes");
        QTest::addColumn<QStringList>("expected");
        // A voice message is played first and marked read afterwards, the reverse of the order for
        // videos and songs. A pause or resume marks nothing.
        const QStringList plays = {"player.play voice a-1 0", "content.audioMarkRead a-1"};
        const QStringList pauses = {"player.pauseresume 4 0"};
        // Takes the state as an enum, so the rows stay readable, and stores it as the int the
        // column holds; voice() casts it back.
        const auto row = [](const char *name, bool player, const QString &current,
                            AudioPlayerState state, bool file, bool bytes,
                            const QStringList &expected) {
            QTest::newRow(name) << player << current << int(state) << file << bytes << expected;
        };
        row("playing clip pauses", true, "a-1", AudioPlayerState::Playing, true, false, pauses);
        row("paused clip resumes", true, "a-1", AudioPlayerState::Paused, true, false, pauses);
        row("starting clip pauses", true, "a-1", AudioPlayerState::Starting, true, false, pauses);
        row("stopped clip plays again", true, "a-1", AudioPlayerState::StoppedAtEnd, true, false,
            plays);
        row("finishing clip plays again", true, "a-1", AudioPlayerState::Finishing, true, false,
            plays);
        row("another clip playing", true, "a-2", AudioPlayerState::Playing, true, false, plays);
        row("bytes in memory without a file", true, "", AudioPlayerState::Stopped, false, true,
            plays);
        // {copy} stands for the path of the file, which is not known until the row runs; voice()
        // puts it in.
        row("no player: the file opens", false, "", AudioPlayerState::Stopped, true, false,
            QStringList({"open {copy}", "content.audioMarkRead a-1"}));
        row("no player, bytes only: nothing", false, "", AudioPlayerState::Stopped, false, true,
            QStringList());
    }

    void voice() {
        QFETCH(bool, withPlayer);
        QFETCH(QString, current);
        QFETCH(int, state);
        QFETCH(bool, file);
        QFETCH(bool, bytes);
        QFETCH(QStringList, expected);
        QVERIFY(havePlayer(withPlayer));
        std::unique_ptr<AudioData> audio(newAudio("a-1"));
        std::unique_ptr<AudioData> other(newAudio("a-2"));
        const QString copy = file ? giveCopy(*audio, "a.aac") : QString();
        if (bytes) audio->setData("voice bytes");
        if (withPlayer) {
            // The player's current clip is a record together with its message id. With "a-2" the
            // player is busy with the other record, so clicking a-1 has to start a-1 and must not
            // pause what is playing.
            player()->voice =
                current.isEmpty()
                    ? AudioMsgUid()
                    : AudioMsgUid(current == "a-1" ? audio.get() : other.get(), current);
            player()->voiceState = AudioPlayerState(state);
        }
        AudioOpenLink(audio.get()).onClick(Qt::LeftButton);
        // Rows without {copy} in their list are left unchanged.
        expected.replaceInStrings("{copy}", copy);
        QCOMPARE(_log.calls(), expected);
        QCOMPARE(_dialogs.shown.size(), 0);
    }

    // Without anything to play: downloaded to be played, with the extension of its type.
    void voiceDownload_data() {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("extension"); // empty: no dialog
        QTest::addColumn<QString>("filter");
        QTest::newRow("audio/mp3") << "audio/mp3" << int(MediaFileReady) << ".mp3"
                                   << "MP3 Audio (*.mp3);;";
        // The type is compared exactly and with its case: "audio/mp3" gives .mp3, while
        // "audio/MP3" and "audio/mpeg" fall back to .aac, as an empty type does.
        QTest::newRow("audio/MP3 is not it") << "audio/MP3" << int(MediaFileReady) << ".aac"
                                             << "AAC Audio (*.aac);;";
        QTest::newRow("audio/mpeg") << "audio/mpeg" << int(MediaFileReady) << ".aac"
                                    << "AAC Audio (*.aac);;";
        QTest::newRow("no type") << "" << int(MediaFileReady) << ".aac"
                                 << "AAC Audio (*.aac);;";
        QTest::newRow("failed") << "audio/mp3" << int(MediaFileFailed) << ""
                                << "";
    }

    void voiceDownload() {
        QFETCH(QString, mime);
        QFETCH(int, status);
        QFETCH(QString, extension);
        QFETCH(QString, filter);
        QVERIFY(havePlayer(true));
        std::unique_ptr<AudioData> audio(newAudio("a-get", mime));
        audio->status = status;
        // The chosen name carries the expected extension, so the choice raises no question about a
        // changed one.
        _dialogs.answer = fresh("voice" + extension);
        AudioOpenLink(audio.get()).onClick(Qt::LeftButton);
        QCOMPARE(_log.calls(), QStringList()); // neither played nor marked read
        QCOMPARE(_dialogs.shown.size(), extension.isEmpty() ? 0 : 1);
        // The "failed" row ends here: no dialog was shown, so there are no texts to compare.
        if (extension.isEmpty()) return;
        QCOMPARE(_dialogs.shown[0][0], QString(lang(lng_save_audio)));
        QVERIFY2(_dialogs.shown[0][1].endsWith(extension), qPrintable(_dialogs.shown[0][1]));
        QVERIFY(QFileInfo(_dialogs.shown[0][1]).fileName().startsWith("audio_"));
        QCOMPARE(_dialogs.shown[0][2], filter + cFileFilterAll());
        QCOMPARE(audio->openOnSave, 1);
        QCOMPARE(audio->openOnSaveMsgUid, QString("a-get"));
        QVERIFY(audio->loader);
    }

    // ---- Saving ----

    // A downloaded file is offered to open with an application at the mouse, or with the
    // system's chooser when no menu shows; no dialog. Audio is not marked read by saving.
    void saveDownloaded_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("menuShows");
        QTest::newRow("video, menu") << "video" << true;
        QTest::newRow("video, no menu") << "video" << false;
        QTest::newRow("audio, menu") << "audio" << true;
        QTest::newRow("document, no menu") << "document" << false;
    }

    void saveDownloaded() {
        QFETCH(QString, kind);
        QFETCH(bool, menuShows);
        _opener.menuShows = menuShows;
        std::unique_ptr<VideoData> video(newVideo("s-v"));
        std::unique_ptr<AudioData> audio(newAudio("s-a"));
        std::unique_ptr<DocumentData> document(newDocument("s-d"));
        QStringList expected;
        QString copy;
        // Just one of the three records gets a copy and a click. The other two stay untouched and
        // are still covered by the loader check at the end.
        if (kind == "video") {
            copy = giveCopy(*video, "v.mp4");
            VideoSaveLink(video.get()).onClick(Qt::LeftButton);
            expected << "content.videoMarkRead s-v";
        } else if (kind == "audio") {
            copy = giveCopy(*audio, "a.aac");
            AudioSaveLink(audio.get()).onClick(Qt::LeftButton);
        } else {
            copy = giveCopy(*document, "r.pdf");
            DocumentSaveLink(document.get()).onClick(Qt::LeftButton);
            expected << "content.documentMarkRead s-d";
        }
        // The menu is tried first in every row, and the system's chooser follows when the menu
        // reports that it did not show. "document, no menu" thus logs the read mark, then "menu"
        // and then "openWith", both with the path of the copy.
        expected << "menu " + copy;
        if (!menuShows) expected << "openWith " + copy;
        QCOMPARE(_log.calls(), expected);
        QCOMPARE(_dialogs.shown.size(), 0);
        QVERIFY(!video->loader && !audio->loader && !document->loader);
    }

    // Save as: the chosen name must keep the suggested extension, or the user is asked.
    void saveAsExtension_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("suggested"); // the copy's name (video), the name (document)
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("asks");
        QTest::newRow("clip.mp4 as clip.mov") << "video"
                                              << "clip.mp4"
                                              << "clip.mov" << true;
        QTest::newRow("clip.mp4 as other.mp4") << "video"
                                               << "clip.mp4"
                                               << "other.mp4" << false;
        QTest::newRow("report.pdf as x") << "document"
                                         << "report.pdf"
                                         << "x" << true;
        // A suggested name without an extension has nothing to keep, so this row and the next
        // accept the choice without a question.
        QTest::newRow("README as x.txt") << "document"
                                         << "README"
                                         << "x.txt" << false;
        QTest::newRow("README as x") << "document"
                                     << "README"
                                     << "x" << false;
        // Upper and lower case count as different here: .JPG against .jpg asks, and so does .pdf
        // against .PDF further down.
        QTest::newRow("photo.JPG as x.jpg") << "document"
                                            << "photo.JPG"
                                            << "x.jpg" << true;
        QTest::newRow("report.pdf as x.df") << "document"
                                            << "report.pdf"
                                            << "x.df" << false;
        QTest::newRow("report.pdf as x.PDF") << "document"
                                             << "report.pdf"
                                             << "x.PDF" << true;
    }

    void saveAsExtension() {
        QFETCH(QString, kind);
        QFETCH(QString, suggested);
        QFETCH(QString, chosen);
        QFETCH(bool, asks);
        std::unique_ptr<VideoData> video(newVideo("x-v"));
        std::unique_ptr<DocumentData> document(newDocument("x-d", suggested));
        const QString target = fresh(chosen);
        _dialogs.answer = target;
        // The video already has a copy, so its suggestion comes from that file. The true passed to
        // doSave asks for a new place even so; without it, a click on a downloaded video offers to
        // open it, as saveDownloaded shows. The document has no copy, and its suggestion comes
        // from the record's name.
        if (kind == "video") {
            const QString copy = giveCopy(*video, suggested);
            VideoSaveLink::doSave(video.get(), true);
            // The dialog opens on the copy's name, in the copy's folder.
            QCOMPARE(_dialogs.shown.size(), 1);
            QCOMPARE(_dialogs.shown[0][1], copy);
        } else {
            DocumentSaveAsLink(document.get()).onClick(Qt::LeftButton);
            QCOMPARE(_dialogs.shown.size(), 1);
            QCOMPARE(QFileInfo(_dialogs.shown[0][1]).fileName(), suggested);
        }
        ConfirmBox *box = shownBox();
        QCOMPARE(box != nullptr, asks);
        // While the box waits, nothing may have started. Confirming it by hand brings these rows
        // to the same end as those without a box: a download under the chosen name.
        if (box) {
            QCOMPARE(box->message().text().original(), QString(lang(lng_file_save_as_suffix_info)));
            QVERIFY(!video->loader && !document->loader);
            box->onConfirmed();
        }
        QVERIFY(kind == "video" ? video->loader != nullptr : document->loader != nullptr);
    }

    // Confirming cancels the running download and downloads to the new name; cancelling
    // leaves everything as it was.
    void saveAsConfirmOrCancel_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }

    void saveAsConfirmOrCancel() {
        QFETCH(bool, confirm);
        std::unique_ptr<VideoData> video(newVideo("c-v"));
        _dialogs.answer = fresh("running.mp4");
        VideoOpenLink(video.get()).onClick(Qt::LeftButton); // a download to open
        // Kept for comparison, so the test can tell a download that went on from one that was
        // replaced.
        OrvoCloudFileDownloader *running = video->loader;
        QVERIFY(running);
        // The copy is recorded by hand while the download runs. The record then has both a loader
        // and a location, and the test can see which of them survive the user's choice.
        const QString copy = giveCopy(*video, "clip.mp4");
        // The copy ends in .mp4 and the choice in .mov, so the extension box must come up.
        _dialogs.answer = QFileInfo(copy).absolutePath() + "/clip.mov";

        VideoSaveLink::doSave(video.get(), true);
        ConfirmBox *box = shownBox();
        QVERIFY(box);
        QCOMPARE(video->loader, running);
        if (confirm) {
            box->onConfirmed();
            // The first download was meant to open the video, with openOnSave at 1 and the message
            // id set. The one that replaces it only saves, so both are reset, and the old location
            // is dropped with the cancelled state.
            QVERIFY(video->loader && video->loader != running);
            QCOMPARE(video->openOnSave, 0);
            QCOMPARE(video->openOnSaveMsgUid, QString());
            QVERIFY(video->location.fname.isEmpty());
        } else {
            // Everything set up before the box is still there: the same loader, its wish to open
            // the video, and the location of the copy.
            box->onCancel();
            QCOMPARE(video->loader, running);
            QCOMPARE(video->openOnSave, 1);
            QCOMPARE(video->openOnSaveMsgUid, QString("c-v"));
            QCOMPARE(video->location.fname, copy);
        }
    }

    // Saving as onto the record's own copy would cancel it and download over it (a document
    // deletes the target first): nothing is done, the copy stays.
    void saveAsOntoOwnCopy_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("video") << "video";
        QTest::newRow("document") << "document";
        QTest::newRow("audio") << "audio";
    }

    void saveAsOntoOwnCopy() {
        QFETCH(QString, kind);
        std::unique_ptr<VideoData> video(newVideo("o-v"));
        std::unique_ptr<AudioData> audio(newAudio("o-a"));
        std::unique_ptr<DocumentData> document(newDocument("o-d", "r.pdf"));
        QString copy;
        if (kind == "video") {
            // The text differs from giveCopy's default, so the later read shows that this very
            // content survived. The answer is the path of the copy itself, which puts source and
            // target on the same file.
            copy = giveCopy(*video, "v.mp4", "only copy");
            _dialogs.answer = copy;
            VideoSaveLink::doSave(video.get(), true);
        } else if (kind == "audio") {
            copy = giveCopy(*audio, "a.aac", "only copy");
            _dialogs.answer = copy;
            AudioSaveLink::doSave(audio.get(), true);
        } else {
            copy = giveCopy(*document, "r.pdf", "only copy");
            _dialogs.answer = copy;
            DocumentSaveAsLink(document.get()).onClick(Qt::LeftButton);
        }
        // The dialog did open, so the link declined after the choice and not before it. The name
        // is unchanged, and no extension box follows.
        QCOMPARE(_dialogs.shown.size(), 1);
        QCOMPARE(readFileBytes(copy), QByteArray("only copy"));
        QVERIFY(!video->loader && !audio->loader && !document->loader);
        QCOMPARE(shownBox(), nullptr);
        const QString kept = kind == "video"   ? video->location.fname
                             : kind == "audio" ? audio->location.fname
                                               : document->location.fname;
        QCOMPARE(kept, copy);
    }

    // A reload of the session's data while the save dialog or the extension box waits deletes
    // every record: the link then acts on the record registered under the id afterwards, or,
    // when the reload brought none back, on nothing (one line, no use of the deleted record).
    void reloadWhileChoosing_data() {
        QTest::addColumn<QString>("road"); // "open", "save as" or "extension box"
        QTest::addColumn<bool>("back");    // the reload registers the document again
        // Three roads, each with the record registered again or not, make six rows.
        for (const char *road : {"open", "save as", "extension box"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, back").arg(road))) << road << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, gone").arg(road))) << road << false;
        }
    }

    void reloadWhileChoosing() {
        QFETCH(QString, road);
        QFETCH(bool, back);
        // Goes through the registry and not through newDocument(), because clearing the registries
        // has to delete this record and a second call has to put another under the same id. The
        // registry owns the result, so the test must not delete it.
        const auto registerDocument = [] {
            return App::documentSet("rl-d", "r.pdf", "missing-rl-d", false, {}, 1000, ImagePtr(),
                                    10);
        };
        DocumentData *held = registerDocument();
        held->status = MediaFileReady;
        DocumentData *again = nullptr;
        // After this runs, held points at a deleted record and must not be used; again is set when
        // the row registers the document a second time.
        const auto reload = [&] {
            (void)App::clearMediaRegistries();
            if (back) {
                again = registerDocument();
                again->status = MediaFileReady;
            }
        };
        // The record is named r.pdf, so choosing r.txt brings up the extension box, while r.pdf
        // passes without one.
        const QString target = fresh(road == "extension box" ? "r.txt" : "r.pdf");
        LogCapture log;
        // Called while the link is waiting for its dialog, so the record disappears between the
        // click and the answer. For the extension box the reload is put off until the box is on
        // screen.
        _dialogs.answerFor = [&](const QStringList &) {
            if (road != "extension box") reload();
            return target;
        };
        if (road == "open") {
            DocumentOpenLink(held).onClick(Qt::LeftButton);
        } else {
            DocumentSaveAsLink(held).onClick(Qt::LeftButton);
        }
        // The function refers to locals of this test and would outlive them. init() does not clear
        // it, so it is cleared here.
        _dialogs.answerFor = nullptr;
        if (road == "extension box") {
            ConfirmBox *box = shownBox();
            QVERIFY(box);
            reload();
            box->onConfirmed();
        }
        QCOMPARE(_dialogs.shown.size(), 1);
        // The click was made on the deleted record, but the download has to appear on the new one.
        // The purpose of the click survives the reload too: openOnSave is 1 for "open" and 0 for
        // both save as roads.
        if (back) {
            QVERIFY(again->loader);
            QCOMPARE(again->openOnSave, road == "open" ? 1 : 0);
            // Stops the download before the registries are cleared and the record is deleted.
            again->cancel(false);
        } else {
            QCOMPARE(log.lines().filter("media rl-d went away while its file was chosen").size(),
                     1);
        }
        (void)App::clearMediaRegistries();
    }

    // ---- Documents ----

    // The suggested name and filter of a document without a copy, downloaded for opening.
    void documentNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("start"); // what the start file ends with
        QTest::addColumn<QString>("filter");
        // With no name the suggestion starts with "doc_" and its extension comes from the type, or
        // is .unknown when the type has no pattern. In that case the filter is empty as well, even
        // for the named document, whose own name is suggested unchanged.
        QTest::newRow("no name, type without pattern") << ""
                                                       << "application/x-tessaly-nothing"
                                                       << ".unknown"
                                                       << "";
        QTest::newRow("no name, PDF") << ""
                                      << "application/pdf"
                                      << ".pdf"
                                      << "PDF document (*.pdf);;" + cFileFilterAll();
        QTest::newRow("named") << "notes.txt"
                               << "application/x-tessaly-nothing"
                               << "/notes.txt"
                               << "";
    }

    void documentNames() {
        QFETCH(QString, name);
        QFETCH(QString, mime);
        QFETCH(QString, start);
        QFETCH(QString, filter);
        std::unique_ptr<DocumentData> document(newDocument("n-d", name, mime));
        document->status = MediaFileFailed; // a failed download is offered again
        _dialogs.answer = fresh("doc.bin");
        DocumentOpenLink(document.get()).onClick(Qt::LeftButton);
        QCOMPARE(_log.calls(), QStringList({"content.documentMarkRead n-d"}));
        QCOMPARE(_dialogs.shown.size(), 1);
        QCOMPARE(_dialogs.shown[0][0], QString(lang(lng_save_file)));
        QVERIFY2(_dialogs.shown[0][1].endsWith(start), qPrintable(_dialogs.shown[0][1]));
        if (name.isEmpty()) QVERIFY(QFileInfo(_dialogs.shown[0][1]).fileName().startsWith("doc_"));
        QCOMPARE(_dialogs.shown[0][2], filter);
        QCOMPARE(document->openOnSave, 1);
        QVERIFY(document->loader);

        // While it uploads nothing is offered.
        std::unique_ptr<DocumentData> uploading(newDocument("n-u", name, mime));
        // The count of dialogs stays at the one from the first document, so this click added none.
        uploading->status = MediaFileUploading;
        DocumentOpenLink(uploading.get()).onClick(Qt::LeftButton);
        QCOMPARE(_dialogs.shown.size(), 1);
        QVERIFY(!uploading->loader);
    }

    // A downloaded document: an animation of several frames plays inline when clicked in a
    // chat (an item's link under the mouse); anything else opens in its application, and
    // documents of 100 MiB or more are not probed at all.
    void documentAnimation_data() {
        QTest::addColumn<int>("frames"); // 0: not an image
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("expected"); // "open", "gif" or ""
        // 100 MiB is 100 * 1024 * 1024 = 104857600 bytes. The rows at 104857599 and at 104857600
        // fix the edge: the first is still probed and plays inline, the second opens in its
        // application.
        const int limit = 104857600;
        QTest::newRow("3 frames in a chat") << 3 << 1000 << true << true << "gif";
        QTest::newRow("3 frames, one byte under the limit")
            << 3 << limit - 1 << true << true << "gif";
        QTest::newRow("3 frames at the limit: not probed") << 3 << limit << true << true << "open";
        QTest::newRow("3 frames, no link hovered") << 3 << 1000 << false << true << "open";
        // The file is an animation and a link is hovered, but no history item is registered to
        // play it in. Nothing is started or opened then, and the read mark is the only call.
        QTest::newRow("3 frames, no item") << 3 << 1000 << true << false << "";
        QTest::newRow("1 frame") << 1 << 1000 << true << true << "open";
        QTest::newRow("not an image") << 0 << 1000 << true << true << "open";
    }

    void documentAnimation() {
        QFETCH(int, frames);
        QFETCH(int, size);
        QFETCH(bool, hovered);
        QFETCH(bool, registered);
        QFETCH(QString, expected);
        // The row's name is part of the id. Items added by earlier rows stay in the double, and
        // with a shared id the "no item" row would find one of them.
        std::unique_ptr<DocumentData> document(newDocument(
            QStringLiteral("g-%1").arg(QTest::currentDataTag()), "a.gif", "image/gif", 1000, size));
        const QString path = fresh("a.gif");
        if (frames) {
            QVERIFY(writeGif(path, frames));
        } else {
            QVERIFY(writeFileBytes(path, "plain text, no picture"));
        }
        document->location = FileLocation(StorageFileUnknown, path);
        // Any id will do: what counts is that some link is under the mouse. The item to play in is
        // looked up by the document's own id, which is registered on the next line.
        if (hovered) App::hoveredLinkItem("some-item");
        if (registered) _items.add(document->id, "ann");

        DocumentOpenLink(document.get()).onClick(Qt::LeftButton);
        QStringList calls = {"content.documentMarkRead " + document->id};
        if (expected == "open") calls << "open " + path;
        if (expected == "gif") calls << "items.startGif " + document->id + " " + path;
        QCOMPARE(_log.calls(), calls);
    }

    // A song plays in the built-in player; without a player it is an ordinary document.
    void song_data() {
        QTest::addColumn<bool>("withPlayer");
        QTest::addColumn<bool>("file");
        QTest::addColumn<int>("state"); // of the song when it is the current one; 0: not
        QTest::addColumn<QStringList>("expected");
        // Unlike a voice message, a song is marked read before it plays, and its progress is
        // reported to the main content afterwards.
        const QStringList plays = {"content.documentMarkRead m-1", "player.play song m-1 0",
                                   "content.documentPlayProgress m-1"};
        QTest::newRow("plays") << true << true << 0 << plays;
        QTest::newRow("bytes only, plays") << true << false << 0 << plays;
        QTest::newRow("playing: pauses")
            << true << true << int(AudioPlayerState::Playing)
            << QStringList({"content.documentMarkRead m-1", "player.pauseresume 3 0"});
        QTest::newRow("stopped at start: plays again")
            << true << true << int(AudioPlayerState::StoppedAtStart) << plays;
        QTest::newRow("no player: opens")
            << false << true << 0 << QStringList({"content.documentMarkRead m-1", "open {copy}"});
        // The bytes in memory are of use to the built-in player alone. Without it and without a
        // file there is nothing to hand to an application, so the document is downloaded through
        // the dialog.
        QTest::newRow("no player, bytes only: downloads")
            << false << false << 0 << QStringList({"content.documentMarkRead m-1"});
    }

    void song() {
        QFETCH(bool, withPlayer);
        QFETCH(bool, file);
        QFETCH(int, state);
        QFETCH(QStringList, expected);
        QVERIFY(havePlayer(withPlayer));
        std::unique_ptr<DocumentData> document(newDocument("m-1", "song.mp3", "audio/mpeg"));
        document->kind = 2;
        document->songInfo = std::make_unique<SongInfo>();
        document->data = "song bytes";
        const QString copy = file ? giveCopy(*document, "song.mp3") : QString();
        // Makes this document the player's current song. State 0 is reserved for rows in which it
        // is not, so a player state with the value 0 can't be tested through this column.
        if (state) {
            player()->song = SongMsgUid(document.get(), "m-1");
            player()->songState = AudioPlayerState(state);
        }
        _dialogs.answer = fresh("song.mp3");
        DocumentOpenLink(document.get()).onClick(Qt::LeftButton);
        expected.replaceInStrings("{copy}", copy);
        QCOMPARE(_log.calls(), expected);
        // True for the last row alone, the one with neither a player nor a file; it is also the
        // only one that uses the answer set above.
        QCOMPARE(_dialogs.shown.size(), !withPlayer && !file ? 1 : 0);
    }

    void openInFolder() {
        std::unique_ptr<DocumentData> document(newDocument("f-d"));
        // One link is clicked before and after the copy is recorded, so it has to read the
        // location at the click and not when it is built. Without a copy the folder call is still
        // made, with an empty path.
        DocumentOpenInFolderLink link(document.get());
        link.onClick(Qt::LeftButton);
        const QString copy = giveCopy(*document, "r.pdf");
        link.onClick(Qt::LeftButton);
        QCOMPARE(_log.calls(), QStringList({"folder []", "folder [" + copy + "]"}));
    }

    void cancelLinks() {
        std::unique_ptr<DocumentData> document(newDocument("k-d"));
        _dialogs.answer = fresh("k.pdf");
        // Sets up a running download that is to open the document, so the cancel has a loader, a
        // flag and a message id to clear.
        DocumentOpenLink(document.get()).onClick(Qt::LeftButton);
        QVERIFY(document->loader);
        QCOMPARE(document->openOnSave, 1);
        DocumentCancelLink(document.get()).onClick(Qt::LeftButton);
        QVERIFY(!document->loader);
        QCOMPARE(document->openOnSave, 0);
        QCOMPARE(document->openOnSaveMsgUid, QString());
    }

    // ---- End to end ----

    // An encrypted document from the object store, saved through its link, decrypted into
    // the chosen file byte for byte; the head never reaches the log.
    void encryptedDocumentThroughSaveLink() {
        const QString source = fresh("source.pdf");
        QVERIFY(writeFileBytes(source, patternedBytes(5000)));
        QString cipher = source + ".enc";
        // A result above zero is taken as success. The encrypted file is put in the store below,
        // while the source stays on disk for the comparison at the end.
        QVERIFY(Orvo::fileEncryption(source, cipher, _keys.head) > 0);
        QVERIFY(_store.putObject("/enc-link.bin", readFileBytes(cipher)));
        // Starts before the record exists, so the log of the whole road from click to decrypted
        // file is searched for the head.
        LogCapture log;
        // The size is that of the plain document, 5000 bytes like the source. The flag and the
        // head mark it as encrypted and give the download what it needs to decrypt.
        DocumentData document("e-d", "report.pdf", "enc-link.bin", 1000, "application/pdf",
                              ImagePtr(), true, _keys.head, 5000);
        _receiver.document = &document;
        const QString target = fresh("saved.pdf");
        _dialogs.answer = target;
        DocumentSaveLink(&document).onClick(Qt::LeftButton);
        QVERIFY(document.loader);
        // Runs the event loop until the loader is null. The download reports through the receiver,
        // which finishes the record; without the receiver's document set above, this would wait
        // until it timed out.
        QTRY_COMPARE(document.loader, nullptr);
        _receiver.document = nullptr;
        QCOMPARE(document.location.fname, target);
        QCOMPARE(readFileBytes(target), readFileBytes(source));
        QVERIFY(!log.contains(_keys.head));
        // Saved, it is now offered to open with an application.
        _log.clear();
        // The same click now takes the other road, since the record has a location: a read mark
        // and the menu, with no further dialog or download.
        DocumentSaveLink(&document).onClick(Qt::LeftButton);
        QCOMPARE(_log.calls(), QStringList({"content.documentMarkRead e-d", "menu " + target}));
    }
};

// Creates the QApplication that the shown window needs and runs the private slots as tests. The
// .moc include is required because a class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_MAIN(MediaLinksTest)
#include "tst_medialinks.moc"
