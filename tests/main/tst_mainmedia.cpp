// The main content's media slots over real records and history items: what a finished
// download does by its open-on-save flag (the default application, the Open-With menu, the
// chooser, an inline animation, the player), voice clips that play or open and are marked
// played, the failure box with its retry on a shown window's layer, the offer to save a clip
// or song the player could not decode (scripted save dialog), and the capacity notices. One
// document and one GIF come from the object store through a real download; the frame counts
// of the GIF fixtures are checked against ImageMagick, the saved MP3 against ffprobe.

#include "app/ItemRegistry.h"
#include "app/LinkTargets.h"
#include "app/MediaDownloadReceiver.h"
#include "app/MediaRegistries.h"
#include "app/structs.h"
#include "core/settings.h"
#include "files/CloudFileManager.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/OrvoCloudFileDownloader.h"
#include "history/History.h"
#include "history/HistoryWorld.h"
#include "lang/lang.h"
#include "main/mainwidget.h"
#include "media/audio/AudioOutputDevice.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/FFMpegLoader.h"
#include "media/audio/audio.h"
#include "servers/ObjectStoreServer.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "session/registry/RegistryFixture.h"
#include "storage/localstorage.h"
#include "support/AnimatedGif.h"
#include "support/FileBytes.h"
#include "support/PythonScript.h"
#include "support/ShownWindow.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/FakeCloudSessionServices.h"
#include "support/fakes/FakeLinkTargets.h"
#include "support/fakes/FakeSaveDialog.h"
#include "support/fakes/FakeWindowScreens.h"
#include "support/fakes/RecordingAudioPlayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/widgets/filedialog.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest/QtTest>

#include <memory>

using namespace TestSupport;
using TestServers::ObjectStoreServer;
using Xmpp::Message;

namespace {

// Delivers the deleteLater() requests pending for all objects at once, because an ordinary round
// of event processing can leave them waiting. closeLayer() needs it so that a closed box stops
// being a child of the window.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The recording player; when `decodes` is set, a voice clip it is asked to play goes to the
// real FFmpeg decoder, and one the decoder cannot open (or finds no length in) ends at its
// start with `stopped`, as the player does.
class PlayerDouble : public RecordingAudioPlayer {
public:
    // Off by default and switched off again by init(), so a test has to ask for real decoding
    // after init() has run.
    bool decodes = false;

    using RecordingAudioPlayer::play;
    // The base class records the call first; with `decodes` off nothing more happens. Otherwise
    // voice and voiceState are set before `stopped` is emitted, because a directly connected slot
    // runs inside the emit and must already find StoppedAtStart there.
    void play(const AudioMsgUid &uid, qint64 position) override {
        RecordingAudioPlayer::play(uid, position);
        if (!decodes || !uid.audio) return;
        FFMpegLoader decoder(uid.audio->already(true), uid.audio->data());
        // The length is asked for only after a successful open. A clip that opens with a length of
        // 0 counts as not opened and takes the `stopped` path too.
        const bool opened = decoder.open(position) && decoder.duration() > 0;
        voice = uid;
        voiceState = opened ? AudioPlayerState::Playing : AudioPlayerState::StoppedAtStart;
        if (!opened) emit stopped(uid);
    }
};

// The cast is unchecked: it relies on initTestCase() having installed the factory that builds a
// PlayerDouble. Use it only between audioInit() and audioFinish().
PlayerDouble *player() { return static_cast<PlayerDouble *>(audioPlayer()); }

class NoOutput : public AudioOutputDevice {
public:
    // A null device means the tests need no sound hardware. The player object must exist all the
    // same, which initTestCase() verifies right after audioInit().
    ALCdevice *open() override { return nullptr; }
};

// The history's inline animation, recorded.
class RecordingItems : public App::LinkItems {
public:
    // The log is borrowed, not owned, and has to outlive this object.
    explicit RecordingItems(CallLog *log) : _log(log) {}
    QString itemPeerName(HistoryItem *item) const override { return item->peerName(); }
    // Records the bare file name rather than the path, so an expected line reads like "startGif
    // doc5 a.gif" whatever folder fresh() chose.
    void startGif(HistoryItem *item, const QString &path) override {
        _log->add("startGif " + item->uuid() + " " + QFileInfo(path).fileName());
    }

private:
    CallLog *_log;
};

// The content, its repaints recorded; its read marks recorded instead of reported.
class RecordingMain : public MainWidget {
public:
    RecordingMain(QWidget *parent, CallLog *log) : MainWidget(parent, nullptr), _log(log) {}
    // Does not call the base method, so a repaint leaves nothing but its log line, such as
    // "msgUpdated u2 vid1". The tests read that line as proof that the item was found through its
    // record.
    void msgUpdated(const QString &peer, const HistoryItem *item) override {
        _log->add(QStringLiteral("msgUpdated %1 %2").arg(peer, item->uuid()));
    }
    void audioMarkRead(AudioData *audio) override { _log->add("audioMarkRead " + audio->id); }

private:
    CallLog *_log;
};

// Returns the trimmed standard output. A program that cannot start or runs longer than 60 seconds
// gives a null string, which a caller cannot tell from a program that printed nothing; the exit
// code is not looked at.
QString run(const QString &program, const QStringList &args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000)) return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

// One account, store, window and main content serve all the tests, while init() puts the scripted
// fakes back before each row. Records stay in the registries between rows, so each row that needs
// a record of its own takes a new id from _n.
class MainMediaTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RegistryTest::Account> _account;
    ObjectStoreServer _store;
    FakeCloudSessionServices _services;
    std::unique_ptr<ScopedCloudSessionServices> _useServices;
    std::unique_ptr<WidgetTestEnv> _env;
    // Shared by the screens, item services, animation starter, file opener, player and main
    // content. Because they all write into one list, a test can compare the order of calls across
    // them, as voiceClipFinished() does.
    CallLog _log;
    FakeWindowScreens _screens{&_log};
    std::unique_ptr<ScopedWindowScreens> _useScreens;
    std::unique_ptr<ShownWindow> _shown;
    FakeClientIdentity _identity;
    std::unique_ptr<ScopedClientIdentity> _useIdentity;
    HistoryWorld::TestFactory _factory;
    HistoryWorld::RecordingServices _itemServices{&_log};
    std::unique_ptr<HistoryWorld::ScopedServices> _useItemServices;
    std::unique_ptr<HistoryWorld::ScopedFactory> _useFactory;
    std::unique_ptr<Histories> _histories;
    std::unique_ptr<HistoryWorld::ScopedHistoryRegistry> _useHistories;
    RecordingItems _items{&_log};
    std::unique_ptr<ScopedLinkItems> _useItems;
    FakeFileOpener _opener{&_log};
    std::unique_ptr<ScopedFileOpener> _useOpener;
    FakeSaveDialog _dialogs;
    NoOutput _noOutput;
    // This and the factory below hold what was installed before the test's own doubles, so that
    // cleanupTestCase() can put it back.
    AudioOutputDevice *_outputBefore = nullptr;
    AudioPlayerFactory _factoryBefore;
    QWidget _holder;
    std::unique_ptr<RecordingMain> _main;
    // Numbers ids, folders and message times alike, and the helpers raise it as well. The first
    // video row gets the id "vid1", its message the time 1002 and its target the folder "f3/".
    // Keep an id in a local variable; do not rebuild it from _n later.
    int _n = 0;

    // Makes a new folder per call but not the file itself, so rows can reuse a name such as
    // "v.mp4" without meeting the file of an earlier row.
    QString fresh(const QString &name) {
        const QString folder = _account->dir() + QStringLiteral("f%1/").arg(++_n);
        QDir().mkpath(folder);
        return folder + name;
    }
    // A received message of u2 with its item in the chat.
    HistoryItem *itemFor(const QString &uid, Message::ChatMessageType type) {
        RegistryTest::Spec s;
        s.uid = uid;
        s.type = type;
        // The counter makes each message later than the ones stored before it, which fits adding
        // it at the end of the chat with NewMessageLast.
        s.time = 1000 + (++_n);
        Message *m = RegistryTest::store(s);
        return App::history("u2")->addNewMessage(m, NewMessageLast);
    }
    // A sine tone of that length as MP3 made by ffmpeg; empty when it cannot be made here.
    QByteArray toneMp3(int seconds) {
        // Without ffmpeg the result is empty, and the callers turn that into a skipped test rather
        // than a failed one.
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) return QByteArray();
        const QString made = fresh("tone.mp3");
        run("ffmpeg", {"-v", "quiet", "-f", "lavfi", "-i",
                       QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-c:a",
                       "libmp3lame", made});
        return readFileBytes(made);
    }
    // An MP3 voice clip of u2 held in memory only, with its item in the chat.
    AudioData *clipInMemory(const QString &uid, const QByteArray &bytes) {
        // The item itself is not needed here, but it has to exist: the handlers get from the
        // clip's id to the chat and its repaint through it.
        itemFor(uid, Message::Audio);
        AudioData *audio = App::audio(uid);
        audio->mime = "audio/mp3";
        audio->setData(bytes);
        return audio;
    }
    // Searches the whole widget tree of the window and gives null when there is no box. A box that
    // is closed but not yet deleted would still be found, hence the flush in closeLayer().
    ConfirmBox *shownBox() const { return _shown->window->findChild<ConfirmBox *>(); }
    // Gives an empty string when no box is shown, so comparing it with a real text also checks
    // that the box is there.
    QString boxText() const {
        ConfirmBox *box = shownBox();
        return box ? box->message().text().original() : QString();
    }
    // Hides first and flushes second: deletions posted while hiding are then carried out before
    // the next search for a box.
    void closeLayer() {
        _shown->window->hideLayer(true);
        flushDeletes();
    }

private slots:
    // The order matters. The account comes first because fresh() builds its paths in the account's
    // folder, the store must run before its address is used, and the main content comes last, when
    // the fakes, the histories and the player are in place.
    void initTestCase() {
        _account = std::make_unique<RegistryTest::Account>();
        QVERIFY(_account->ok());
        _useServices = std::make_unique<ScopedCloudSessionServices>(&_services);
        QVERIFY(_store.start());
        // The store serves with a certificate of its own authority, so the downloader has to be
        // given that authority before the first transfer.
        _services.authorities = {_store.caCertificate()};
        // An object's address is this prefix followed by its key. The slash belongs to the prefix:
        // the key "plain.bin" is requested as "/plain.bin", the path under which videoByFlag()
        // puts the object.
        cloudFile::initByVendor(QStringLiteral("qiniu"))
            ->setParams({{cloudFile::CloudFileTransmitterFactory::ParamsKeyQNDownloadUrlPrefix,
                          QVariant(_store.baseUrl() + "/")}});
        fileManager()->init();
        _env = std::make_unique<WidgetTestEnv>();
        _useScreens = std::make_unique<ScopedWindowScreens>(&_screens);
        _shown = std::make_unique<ShownWindow>();
        _useIdentity = std::make_unique<ScopedClientIdentity>(&_identity);
        _useItemServices = std::make_unique<HistoryWorld::ScopedServices>(&_itemServices);
        _useFactory = std::make_unique<HistoryWorld::ScopedFactory>(&_factory);
        // The registry scope receives a plain pointer, so the histories must exist before it and
        // remain owned by _histories.
        _histories = std::make_unique<Histories>();
        _useHistories = std::make_unique<HistoryWorld::ScopedHistoryRegistry>(_histories.get());
        _useItems = std::make_unique<ScopedLinkItems>(&_items);
        _useOpener = std::make_unique<ScopedFileOpener>(&_opener);
        setFileDialogBackend(&_dialogs);
        cSetAskDownloadPath(true);
        // The log is a static member because the factory below builds the player without
        // arguments. It is set before audioInit(), so the player has it from the start.
        PlayerDouble::log = &_log;
        // The output device and the player factory both have to be replaced before audioInit(), or
        // it would start with the real ones.
        _outputBefore = setAudioOutputDevice(&_noOutput);
        _factoryBefore = setAudioPlayerFactory([] { return std::make_unique<PlayerDouble>(); });
        audioInit();
        QVERIFY(player());
        _holder.resize(800, 600);
        // Built after the player, since undecodableClipOffersSaving() counts on the player's
        // `stopped` signal reaching this content. It lives in _holder, while the boxes it raises
        // appear on the window of _shown.
        _main = std::make_unique<RecordingMain>(&_holder, &_log);
    }
    // Runs before each data row, not just once per test function. An empty dialog answer stands
    // for a cancelled dialog, so a row that wants a file saved must set one.
    void init() {
        _log.clear();
        _dialogs.shown.clear();
        _dialogs.answer.clear();
        _opener.menuShows = true;
        player()->decodes = false;
        player()->voice = AudioMsgUid();
        // Player double and song state are set directly, without calls to the player, so the log
        // stays empty for the test.
        player()->voiceState = AudioPlayerState::Stopped;
        player()->song = SongMsgUid();
        player()->songState = AudioPlayerState::Stopped;
    }
    // Also runs after a failed row, so a box left open there cannot be mistaken for the next row's
    // box.
    void cleanup() { closeLayer(); }
    // Takes things down against the order in which they depend on each other: the content before
    // the player it listens to, the player before its factory and device are put back, and the
    // account last. Scopes not reset here end with the members, in reverse order of declaration.
    void cleanupTestCase() {
        _main.reset();
        audioFinish();
        setAudioPlayerFactory(_factoryBefore);
        setAudioOutputDevice(_outputBefore);
        setFileDialogBackend(nullptr);
        _useOpener.reset();
        _useItems.reset();
        // The histories are destroyed while the registry scope still stands, so code that looks up
        // a history during their destruction meets the registry.
        _histories.reset();
        _useHistories.reset();
        _shown.reset();
        // Widgets that asked for deferred deletion go now, while the cloud services and the
        // account still exist.
        flushDeletes();
        _useServices.reset();
        _account.reset();
    }

    // A finished video by its flag: nothing but the repaint, the default application, or the
    // Open-With menu and the chooser when the menu shows nothing.
    void videoByFlag_data() {
        // In the `opened` column %1 is the target path and a bar separates successive calls: "menu
        // %1|openWith %1" expects two log lines, in that order, both with the same path.
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("menuShows");
        QTest::addColumn<QString>("opened");
        QTest::newRow("0: repaint only") << 0 << true << "";
        QTest::newRow("positive: default application") << 1 << true << "open %1";
        QTest::newRow("negative: menu") << -1 << true << "menu %1";
        QTest::newRow("negative, no menu: chooser") << -1 << false << "menu %1|openWith %1";
    }
    void videoByFlag() {
        QFETCH(int, flag);
        QFETCH(bool, menuShows);
        QFETCH(QString, opened);
        const QString uid = QStringLiteral("vid%1").arg(++_n);
        HistoryItem *item = itemFor(uid, Message::Video);
        VideoData *video = App::video(uid);
        video->cloudKey = MediaCloudKey(uid, "plain.bin");
        // The length of the object "content" put into the store below.
        video->size = 7;
        // Ties the item to the record, so that the finished download can find what to repaint. It
        // is undone at the end of the test, which keeps the shared registry from holding this
        // row's item.
        App::regVideoItem(video, item);
        QVERIFY(_store.putObject("/plain.bin", "content"));
        const QString target = fresh("v.mp4");
        video->openOnSave = flag;
        _opener.menuShows = menuShows;
        video->save(target);
        // The transfer advances while this macro processes events. A cleared loader marks its end.
        QTRY_VERIFY(!video->loader);
        QStringList expected;
        // Splitting an empty string would give a list with one empty entry, not an empty list, so
        // the row that expects no call has to skip this step.
        if (!opened.isEmpty()) expected = opened.arg(target).split('|');
        // The pattern covers "openWith" as well as "open" and leaves the repaint out, so an
        // unexpected extra opening fails the comparison too.
        QCOMPARE(_log.calls().filter(QRegularExpression("^(open|menu)")), expected);
        QVERIFY(_log.calls().contains("msgUpdated u2 " + uid));
        App::unregVideoItem(video, item);
    }

    // A finished document by its flag, size, frames and player: the open rule for 100 MiB
    // and more, the default application for one frame, the animation for two.
    void documentDecision_data() {
        // A `frames` value of 0 means a PDF instead of a GIF. In `expected`, %1 is the target
        // path, %2 the message id and %3 the bare file name.
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pdf") << 1 << 0 << 100 << "open %1";
        QTest::newRow("one frame") << 1 << 1 << 100 << "open %1";
        QTest::newRow("two frames") << 1 << 2 << 100 << "startGif %2 %3";
        // 100 × 1024 × 1024 = 104857600, so this row sits exactly on the limit and shows that the
        // limit itself already belongs to the large files.
        QTest::newRow("two frames, exactly 100 MiB") << 1 << 2 << 104857600 << "open %1";
        // The negative flag wins over the animation: the same two frames that start inline with
        // flag 1 lead to the menu here.
        QTest::newRow("two frames, negative flag") << -1 << 2 << 100 << "menu %1";
    }
    void documentDecision() {
        QFETCH(int, flag);
        QFETCH(int, frames);
        QFETCH(int, size);
        QFETCH(QString, expected);
        const QString uid = QStringLiteral("doc%1").arg(++_n);
        itemFor(uid, Message::File);
        const QString source = fresh(frames ? "a.gif" : "a.pdf");
        if (frames) {
            QVERIFY(writeGif(source, frames));
        } else {
            QVERIFY(writeFileBytes(source, "%PDF-1.4 test"));
        }
        // ImageMagick's count of the fixture's frames agrees with the decision's.
        if (frames && !QStandardPaths::findExecutable("identify").isEmpty()) {
            // identify prints one line per frame. Since run() trims the last line break, two
            // frames split into two parts; with the break left in there would be a third, empty
            // one.
            QCOMPARE(run("identify", {source}).split('\n').size(), frames);
        }
        const QByteArray bytes = readFileBytes(source);
        QVERIFY(_store.putObject("/" + uid, bytes));
        DocumentData *document = App::document(uid);
        document->cloudKey = MediaCloudKey(uid, uid);
        document->mime = frames ? "image/gif" : "application/pdf";
        // The true length is needed while the download is being set up; the size from the table
        // replaces it after save().
        document->size = bytes.size();
        document->openOnSave = flag;
        document->openOnSaveMsgUid = uid;
        const QString target = fresh(QFileInfo(source).fileName());
        document->save(target);
        // The size the rule reads: set once the download runs with the real one.
        document->size = size;
        // The size from the table has to be in place before this wait, because the download
        // finishes while events are processed here and the decision reads the size at that point.
        QTRY_VERIFY(!document->loader);
        QString line = expected;
        // arg() fills the lowest-numbered markers first, so the id goes to %2 and the file name to
        // %3 although there is no %1 in the line.
        if (line.startsWith("startGif")) line = line.arg(uid, QFileInfo(target).fileName());
        else line = line.arg(target);
        // Waits again, so the test does not depend on the action being logged by the moment the
        // loader is cleared.
        QTRY_VERIFY(_log.calls().contains(line));
        // Exactly one opening action may follow a download: an animation that also opened the
        // default application would give 2.
        QCOMPARE(_log.calls().filter(QRegularExpression("^(open|menu|startGif)")).size(), 1);
    }

    // A song whose message is the active one: pause or resume, not a restart.
    void songToggles_data() {
        QTest::addColumn<bool>("current");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("expected");
        QTest::newRow("current, playing")
            << true << int(AudioPlayerState::Playing) << "player.pauseresume 3 0";
        // A song in its finishing phase no longer counts as running: although it is the current
        // one, it is played anew instead of being paused.
        QTest::newRow("current, finishing")
            << true << int(AudioPlayerState::Finishing) << "player.play song %1 0";
        QTest::newRow("another song")
            << false << int(AudioPlayerState::Playing) << "player.play song %1 0";
    }
    void songToggles() {
        QFETCH(bool, current);
        QFETCH(int, state);
        QFETCH(QString, expected);
        const QString uid = QStringLiteral("song%1").arg(++_n);
        itemFor(uid, Message::File);
        QVERIFY(_store.putObject("/" + uid, "ID3 tune"));
        DocumentData *document = App::document(uid);
        document->cloudKey = MediaCloudKey(uid, uid);
        // The byte count of "ID3 tune", the object stored above.
        document->size = 8;
        document->kind = 2;
        document->songInfo = std::make_unique<SongInfo>();
        document->openOnSave = 1;
        document->openOnSaveMsgUid = uid;
        // For the other-song row the player holds a null document and a foreign id, so this
        // message does not match the active one.
        player()->song = SongMsgUid(current ? document : nullptr, current ? uid : "other");
        player()->songState = AudioPlayerState(state);
        document->save(fresh("t.mp3"));
        QTRY_VERIFY(!document->loader);
        // Uses replace() and not arg(), because the pause row has no %1, and arg() warns about a
        // missing marker.
        QTRY_VERIFY(_log.calls().contains(QString(expected).replace("%1", uid)));
        // Guards against a toggle followed by a restart, which would log two player calls.
        QCOMPARE(_log.calls().filter("player.").size(), 1);
    }

    // A downloaded voice clip plays (the active one toggles) and is marked played; without
    // the player's wish it opens by its flag. Progress keeps 32 bits; a failure marks it.
    void voiceClipFinished_data() {
        QTest::addColumn<int>("flag");
        // "%1" stands for the row's own clip, which makes it the active one; "other" and the empty
        // string do not match it.
        QTest::addColumn<QString>("currentUid");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("another clip plays")
            << 1 << "other" << int(AudioPlayerState::Playing)
            << QStringList{"player.play voice %1 0", "audioMarkRead %1"};
        // Toggling the clip that is already active expects no read mark, unlike the rows that
        // start or open a clip.
        QTest::newRow("this clip plays")
            << 1 << "%1" << int(AudioPlayerState::Playing) << QStringList{"player.pauseresume 4 0"};
        QTest::newRow("menu") << -1 << "" << int(AudioPlayerState::Stopped)
                              << QStringList{"menu %2", "audioMarkRead %1"};
        QTest::newRow("nothing asked")
            << 0 << "" << int(AudioPlayerState::Stopped) << QStringList();
    }
    void voiceClipFinished() {
        QFETCH(int, flag);
        QFETCH(QString, currentUid);
        QFETCH(int, state);
        QFETCH(QStringList, expected);
        const QString uid = QStringLiteral("clip%1").arg(++_n);
        HistoryItem *item = itemFor(uid, Message::Audio);
        AudioData *audio = App::audio(uid);
        App::regAudioItem(audio, item);
        const QString path = fresh("c.aac");
        QVERIFY(writeFileBytes(path, "voice"));
        // The clip gets both a file and its bytes, so the slot can be called directly as if a
        // download had just ended. No transfer runs in this test.
        audio->location = FileLocation(StorageFileUnknown, path);
        audio->setData("voice");
        audio->openOnSave = flag;
        audio->openOnSaveMsgUid = uid;
        player()->voice = AudioMsgUid(audio, QString(currentUid).replace("%1", uid));
        player()->voiceState = AudioPlayerState(state);
        _main->onAudioDownloadSucceed(uid);
        QStringList want;
        // The loop variable is a copy on purpose, since replace() changes the string in place.
        for (QString line : expected) want << line.replace("%1", uid).replace("%2", path);
        want << "msgUpdated u2 " + uid;
        // Compares the whole log with its order: the player or menu call first, then the read
        // mark, and the repaint last.
        QCOMPARE(_log.calls(), want);

        _log.clear();
        // 0x100000005 is 2^32 + 5. Stored in 32 bits, the upper part is lost and 5 remains, the
        // value checked below.
        _main->onAudioDownloadProgress(uid, 0x100000005ULL, 99);
        QCOMPARE(audio->downloadOffset, 5);
        _main->onAudioDownloadFailed(uid);
        QCOMPARE(audio->status, int(MediaFileFailed));
        QVERIFY(!shownBox());
        // One repaint comes from the progress report and one from the failure. Unlike a failed
        // document, a failed voice clip raises no box.
        QCOMPARE(_log.calls(), QStringList({"msgUpdated u2 " + uid, "msgUpdated u2 " + uid}));
        App::unregAudioItem(audio, item);
    }

    // Reports for an id without a record make an empty one, which nothing shows.
    void unknownIdsChangeNothing() {
        _main->onAudioDownloadSucceed("nobody");
        _main->onAudioDownloadProgress("nobody", 5, 10);
        _main->onAudioDownloadFailed("nobody");
        // Not even a repaint is expected, as no item is registered for this id.
        QCOMPARE(_log.calls(), QStringList());
        QVERIFY(!shownBox());
    }

    // The failure box: a bad location offers the settings; another failure a retry of the
    // same id to the same file. The record is finished and failed either way.
    void failureBox_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        QTest::newRow("bad location")
            << int(CloudFileLocalFileFailed) << QString(lang(lng_download_path_failed));
        QTest::newRow("download failed")
            << int(CloudFileDownloadFailed) << QString(lang(lng_download_finish_failed));
    }
    void failureBox() {
        QFETCH(int, result);
        QFETCH(QString, text);
        const QString uid = QStringLiteral("fail%1").arg(++_n);
        DocumentData *document = App::document(uid);
        document->cloudKey = MediaCloudKey(uid, "missing-" + uid);
        const QString target = fresh("f.pdf");
        // This loader is not started; it just carries the id and target file into the slot, as a
        // failed download would. Nothing was stored under the "missing-" key.
        OrvoCloudFileDownloader loader(uid, "missing-" + uid, 10, false, QString(),
                                       LocationTypeDocument, target, true);
        _main->documentLoadFailed(&loader, true, CloudFileResult(result));
        QCOMPARE(document->status, int(MediaFileFailed));
        QVERIFY(shownBox());
        QCOMPARE(boxText(), text);
        if (result == CloudFileLocalFileFailed) {
            // Called directly in place of a click on the box's button.
            shownBox()->onConfirmed();
            QVERIFY(_log.calls().contains("create settings"));
            QVERIFY(!document->loader);
            _shown->window->hideSettings(true);
            return;
        }
        shownBox()->onConfirmed();
        // A new loader in the record shows that the retry began. Its file name and id must match
        // those of the failed one, so the user is not asked for a place again.
        QVERIFY(document->loader);
        QCOMPARE(document->loader->fileName(), target);
        QCOMPARE(document->loader->objId(), uid);
        // Ends the retry here, before it can run on into the following rows and raise a box of its
        // own.
        document->cancel();
    }

    // A clip the player stopped at its start, its bytes in memory only: the save dialog's
    // proposal by MIME type; a saved clip is found again by its id and opened; a cancelled
    // dialog changes nothing.
    void stoppedAtStartOffersSaving_data() {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("suffix");
        // True when the file is expected to be saved. It is false for the short write as well,
        // although the dialog is answered there, because the outcome must equal that of a
        // cancelled dialog.
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("answer");
        QTest::newRow("mp3") << "audio/mp3"
                             << "MP3 Audio (*.mp3);;"
                             << ".mp3" << true << "";
        QTest::newRow("other") << "audio/aac"
                               << "OGG Opus Audio (*.ogg);;"
                               << ".ogg" << true << "";
        QTest::newRow("cancelled") << "audio/mp3"
                                   << "MP3 Audio (*.mp3);;"
                                   << ".mp3" << false << "";
        // A device that takes no byte: the write falls short at the flush.
        QTest::newRow("short write") << "audio/mp3"
                                     << "MP3 Audio (*.mp3);;"
                                     << ".mp3" << false << "/dev/full";
    }
    void stoppedAtStartOffersSaving() {
        QFETCH(QString, mime);
        QFETCH(QString, filter);
        QFETCH(QString, suffix);
        QFETCH(bool, chosen);
        QFETCH(QString, answer);
        const QString uid = QStringLiteral("stuck%1").arg(++_n);
        itemFor(uid, Message::Audio);
        AudioData *audio = App::audio(uid);
        audio->mime = mime;
        audio->setData("clip bytes");
        player()->voice = AudioMsgUid(audio, uid);
        player()->voiceState = AudioPlayerState::StoppedAtStart;
        const QString target = fresh("saved" + suffix);
        if (chosen) _dialogs.answer = target;
        // Takes precedence over the target. With neither assignment the answer stays empty, as
        // init() left it, and the dialog counts as cancelled.
        if (!answer.isEmpty()) _dialogs.answer = answer;
        const MediaCloudKey keyBefore = audio->cloudKey;
        QSignalSpy status(_main.get(), &MainWidget::updateMsgAudioPlayStatus);
        _main->audioPlayProgress(AudioMsgUid(audio, uid));
        // The handler moves the player from StoppedAtStart to Stopped, so the next progress report
        // for the clip does not bring the offer up again.
        QCOMPARE(player()->voiceState, AudioPlayerState::Stopped);
        QCOMPARE(_dialogs.shown.size(), 1);
        // Entry 1 of a recorded dialog is the proposed path and entry 2 the filter. The suffix
        // checked is that of the proposal, so it holds for the cancelled and short-write rows as
        // well.
        QVERIFY(_dialogs.shown.first().at(1).endsWith(suffix));
        QCOMPARE(_dialogs.shown.first().at(2), filter + cFileFilterAll());
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first(), (QList<QVariant>{"u2", uid}));
        QVERIFY(_log.calls().contains("msgUpdated u2 " + uid));
        if (!chosen) {
            // After a failed or cancelled save no trace may remain: nothing opened, no stored
            // location, the old key, and an empty location in the record. A location kept here
            // would point to a file without the clip's bytes.
            QVERIFY(_log.calls().filter("open").isEmpty());
            QVERIFY(Local::readFileLocation(uid, false).fname.isEmpty());
            QCOMPARE(audio->cloudKey, keyBefore);
            QVERIFY(audio->location.fname.isEmpty());
            return;
        }
        QCOMPARE(readFileBytes(target), QByteArray("clip bytes"));
        QVERIFY(_log.calls().contains("open " + target));
        // After a save the key names the local file, and the stored location below lets the clip
        // be found by its id.
        QCOMPARE(audio->cloudKey, MediaCloudKey(uid, target));
        QCOMPARE(Local::readFileLocation(uid, false).fname, target);
    }

    // A song stopped at its start: its own name (cleaned), else its type's extension.
    void stoppedSongName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<bool>("filtered");
        QTest::newRow("nameless ogg") << ""
                                      << "video/x-theora+ogg"
                                      << ".ogg" << true;
        // A type without a known pattern still gets a proposal, with the extension ".unknown", but
        // the dialog then has no filter.
        QTest::newRow("nameless, no pattern") << ""
                                              << "application/x-nothing-known"
                                              << ".unknown" << false;
        // Each slash becomes an underscore: "../../.bashrc" turns into ".._.._.bashrc". The dots
        // may stay, since without slashes the name cannot lead to another folder.
        QTest::newRow("name climbing out") << "../../.bashrc"
                                           << "audio/ogg"
                                           << ".._.._.bashrc" << true;
    }
    void stoppedSongName() {
        QFETCH(QString, name);
        QFETCH(QString, mime);
        QFETCH(QString, proposed);
        QFETCH(bool, filtered);
        const QString uid = QStringLiteral("tune%1").arg(++_n);
        itemFor(uid, Message::File);
        DocumentData *document = App::document(uid);
        document->name = name;
        document->mime = mime;
        document->data = "tune";
        player()->song = SongMsgUid(document, uid);
        player()->songState = AudioPlayerState::StoppedAtStart;
        QSignalSpy status(_main.get(), &MainWidget::updateMsgAudioPlayStatus);
        _main->documentPlayProgress(SongMsgUid(document, uid));
        QCOMPARE(_dialogs.shown.size(), 1);
        const QString start = _dialogs.shown.first().at(1);
        // Only the end is compared, because the nameless rows fix the extension and leave the
        // front of the proposed name open.
        QVERIFY2(QFileInfo(start).fileName().endsWith(proposed), qPrintable(start));
        QVERIFY(!start.contains("../"));
        QCOMPARE(_dialogs.shown.first().at(2).isEmpty(), !filtered);
        // Songs do not send the voice clips' status signal; the counterpart for clips expects
        // exactly one.
        QCOMPARE(status.size(), 0);
    }

    void capacityNotices_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("text");
        QTest::newRow("cloud full") << 0 << QString(lang(lng_lack_of_orvo_cloud_capacity));
        QTest::newRow("single chat") << 1 << QString(lang(lng_lack_of_single_cloud_capacity));
        QTest::newRow("group chat") << 2 << QString(lang(lng_lack_of_group_cloud_capacity));
    }
    void capacityNotices() {
        QFETCH(int, which);
        QFETCH(QString, text);
        // The text passed to the two upload slots must not reach the user: the box has to show the
        // language text alone.
        if (which == 0) _main->onSeaweedCloudDiskFull();
        if (which == 1) _main->onSeaweedUploadFileError("ignored");
        if (which == 2) _main->onSeaweedGroupUploadFileError("ignored");
        QCOMPARE(boxText(), text);
    }

    // An exported poll or review file is offered to a chat: a chooser for that one file,
    // whose question names it.
    void exportOffersTheFile() {
        Xmpp::User user{QStringLiteral("u7")};
        user.setAutoSave(false);
        user.setNickname(QStringLiteral("Eve"));
        Xmpp::peerData()->addUser(&user, false)->setAutoSave(false);
        _main->onGroupVoteExportFeedback("/tmp/vote_report.xls");
        // The guarded pointer turns null when the chooser is destroyed, so the test does not hold
        // a dangling pointer if the content deletes it first.
        QPointer<HistoryHider> hider = _main->hider();
        QVERIFY(hider);
        QVERIFY(_main->selectingPeer(true));
        QVERIFY(hider->offerPeer("u7"));
        // The file's name is cut for the question: "vote_report.xls" keeps its first seven
        // characters, "vote_re", followed by three dots. The path is left out.
        QCOMPARE(hider->offeredText(), QString("Send «vote_re...» to Eve?"));
        // Deleting the chooser from outside must also clear the content's own pointer to it, which
        // the next line checks.
        delete hider.data();
        QVERIFY(!_main->hider());
    }

    // The failure box on the window, saved for a person to look at (test-output): it is shown
    // and painted over the window.
    void screenshots() {
        closeLayer();
        TWindow *window = _shown->window.get();
        // Images of different formats compare as unequal even when they look the same, so the
        // format is fixed here; otherwise the last check could pass without a box.
        const QImage before = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QString uid = QStringLiteral("shot%1").arg(++_n);
        App::document(uid)->cloudKey = MediaCloudKey(uid, "missing");
        OrvoCloudFileDownloader loader(uid, "missing", 10, false, QString(), LocationTypeDocument,
                                       fresh("f.pdf"), true);
        _main->documentLoadFailed(&loader, true, CloudFileDownloadFailed);
        _env->step(1000);
        ConfirmBox *box = shownBox();
        QVERIFY(box && box->isVisible());
        const QImage shot = TestSupport::saveShot(window->grab(), "main-download-failed");
        // The box may sit several widgets deep, so its corner is mapped to window coordinates
        // before the area is cut from the grabs.
        const QRect area(box->mapTo(window, QPoint()), box->size());
        QVERIFY(window->rect().contains(area));
        // Comparing just the box's area keeps a change elsewhere in the window from passing for
        // the painted box.
        QVERIFY(shot.copy(area) != before.copy(area));
        closeLayer();
    }

    // Played from memory, a clip the decoder cannot read is offered for saving as MP3; one it
    // reads plays and offers nothing.
    void undecodableClipOffersSaving_data() {
        QTest::addColumn<bool>("sound");
        QTest::newRow("not a sound") << false;
        QTest::newRow("a sound") << true;
    }
    void undecodableClipOffersSaving() {
        QFETCH(bool, sound);
        QByteArray bytes;
        // 200 lines of 30 bytes make 6000 bytes of plain text, so the decoder has ample input and
        // still finds no sound in it.
        for (int i = 0; i < 200; ++i) bytes += "not a sound at all, only text\n";
        if (sound) {
            bytes = toneMp3(1);
            if (bytes.isEmpty()) QSKIP("ffmpeg cannot write MP3 here");
        }
        const QString uid = QStringLiteral("undecodable%1").arg(++_n);
        AudioData *audio = clipInMemory(uid, bytes);
        player()->decodes = true;
        const QString target = fresh("kept.mp3");
        // Set for the readable clip too, so an offer made by mistake would be answered and
        // recorded.
        _dialogs.answer = target;
        // Goes the whole way instead of calling the content's slot: the real decoder fails, the
        // player emits `stopped`, and the content offers the save before play() returns. The
        // checks below therefore need no wait.
        player()->play(AudioMsgUid(audio, uid), 0);
        if (sound) {
            QCOMPARE(player()->voiceState, AudioPlayerState::Playing);
            QVERIFY(_dialogs.shown.isEmpty());
            return;
        }
        QCOMPARE(player()->voiceState, AudioPlayerState::Stopped);
        QCOMPARE(_dialogs.shown.size(), 1);
        QVERIFY(_dialogs.shown.first().at(1).endsWith(".mp3"));
        QCOMPARE(_dialogs.shown.first().at(2), "MP3 Audio (*.mp3);;" + cFileFilterAll());
        // The clip is written out byte for byte, even though it is offered as MP3 and is no sound
        // at all.
        QCOMPARE(readFileBytes(target), bytes);
        QVERIFY(_log.calls().contains("open " + target));
    }

    // The saved MP3 as FFmpeg reads it: an MP3 stream of the clip's length.
    void savedMp3ReadByFfprobe() {
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty() ||
            QStandardPaths::findExecutable("ffprobe").isEmpty()) {
            QSKIP("ffmpeg is not installed");
        }
        const QByteArray bytes = toneMp3(2);
        if (bytes.isEmpty()) QSKIP("ffmpeg cannot write MP3 here");
        const QString uid = QStringLiteral("mp3%1").arg(++_n);
        AudioData *audio = clipInMemory(uid, bytes);
        player()->voice = AudioMsgUid(audio, uid);
        player()->voiceState = AudioPlayerState::StoppedAtStart;
        // The scripted answer doubles as the path that ffprobe reads below.
        _dialogs.answer = fresh("saved.mp3");
        _main->audioPlayProgress(AudioMsgUid(audio, uid));
        const QString probed =
            run("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name:format=duration",
                            "-of", "default=noprint_wrappers=1", _dialogs.answer});
        QVERIFY2(probed.contains("codec_name=mp3"), qPrintable(probed));
        // Takes the text after "duration=" up to the end of its line, so "duration=2.04" gives
        // 2.04. A missing or unreadable value becomes 0 and fails the lower bound.
        const double seconds = probed.section("duration=", 1).section('\n', 0, 0).toDouble();
        // MP3 consists of whole frames and the encoder adds padding, so a two-second tone comes
        // out slightly longer; the bounds leave room for that.
        QVERIFY2(seconds > 1.9 && seconds < 2.2, qPrintable(probed));
    }
};

// Supplies main() with an application object and runs the private slots in the order of their
// declaration. The generated moc file is included after it because the Q_OBJECT class is defined
// in this source file.
QTEST_MAIN(MainMediaTest)
#include "tst_mainmedia.moc"
