// The chat screen's attachment road over a connected session manager (the request fixture's
// real engines), real histories with test items, the real local storage in a temporary folder,
// a recording uploader and the box layer of the box tests: the attach buttons and their
// visibility, the file checks and refusals with their boxes and log lines, the messages built
// from files and from pictures and voice in memory (thumbnails, cloud names, file locations,
// quotes, attention, the key-bundle gate), and drags and drops onto the chat.

#include "../history/HistoryWorld.h"

#include "ChatScreenWorld.h"

#include "app/MediaRegistries.h"
#include "chat/AttachmentRules.h"
#include "chat/HistoryWidget.h"
#include "chat/ScreenShotStarter.h"
#include "core/settings.h"
#include "crypto/filecrypt.h"
#include "files/CloudFileManager.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/DataTaskServices.h"
#include "files/FileUploader.h"
#include "files/QNConf.h"
#include "files/SessionDataTaskServices.h"
#include "history/AttentionPanel.h"
#include "history/CategoryFiling.h"
#include "history/HistoryInner.h"
#include "servers/ObjectStoreServer.h"
#include "session/login/Server.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/peer/Group.h"
#include "session/registry/Messages.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"
#include "support/AnimatedGif.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/SessionFixture.h"
#include "support/ShownWindow.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/E2EKeyBundles.h"
#include "support/fakes/FakeBoxLayer.h"
#include "support/fakes/FakeChatScreenHost.h"
#include "support/fakes/FakeChatSendHost.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeCloudSessionServices.h"
#include "support/fakes/FakeLinkTargets.h"
#include "support/fakes/FakeScreenShotHost.h"
#include "support/fakes/FakeWindowScreens.h"
#include "support/fakes/RecordingFileUploader.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/images/images.h"
#include "ui/widgets/filedialog.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QImageReader>
#include <QLocalServer>
#include <QMimeData>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

using namespace HistoryWorld;
using namespace TestSupport;
using Xmpp::Message;

namespace {

using ChatScreenWorld::ScopedStore;
using ScopedTargets = ScopedInstall<App::MainContentTargets, &App::setMainContentTargets>;

// The wall clock's milliseconds while a test runs.
constexpr qint64 kNowMs = 1700000000123;

// Bytes of the right lengths for a peer's bundle: enough for hasKeyBundle, which looks only at
// what is there.
void giveBundle(KeyBundleManager &keys, const QString &peer) {
    // The own account and groups get private halves of 32 bytes, while a contact such as u2 gets
    // an empty private part beside its public keys. The own name is read at the moment of the
    // call, so Xmpp::setSelf must come first, as it does in the constructor of Chats and in
    // attention(), where the account changes before its bundle is given.
    const bool entire = peer == Xmpp::selfName() || Xmpp::Peer::checkNameIsGroup(peer);
    const QByteArray priv = entire ? QByteArray(32, 'p') : QByteArray();
    (void)keys.setIDKey(peer, priv, QByteArray(64, 'i'));
    (void)keys.setSignKey(peer, priv, QByteArray(64, 's'));
    // The one-time keys are numbered from 0, and each number up to the count gets a key, so no
    // index of the bundle is left without one.
    for (int i = 0; i < SMKeysBundle::kOnetimeKeyCount; ++i)
        (void)keys.setOTKey(peer, i, priv, QByteArray(64, 'o'));
}

// An attention panel that records its closing.
class RecordingPanel : public AttentionPanel {
public:
    // The counter stays the caller's and is held by pointer, so it must still exist whenever
    // animationClose can run. The panel has no parent; its own animationClose arranges its
    // deletion.
    explicit RecordingPanel(int *closes) : AttentionPanel(nullptr), _closes(closes) {}
    // This replaces the real slide with a count, so a test can read the result right after the
    // upload call. The deletion waits for the event loop because the caller may still be using the
    // panel when this returns; a plain delete would leave it with a dangling pointer.
    void animationClose() override {
        ++*_closes;
        deleteLater();
    }

private:
    int *_closes;
};

// The open dialogs answering `answer` and recording "caption|filter".
class OpenDialog : public FileDialogBackend {
public:
    // The call is recorded before the answer is given, so even a dialog with an empty answer shows
    // up in `shown`. An empty list is also what a cancelled dialog returns, which is how buttons()
    // opens the photo dialog for the channel without sending anything. The starting folder is
    // ignored.
    QStringList getOpenFileNames(QWidget *, const QString &caption, const QString &,
                                 const QString &filter) override {
        shown << caption + QLatin1Char('|') + filter;
        return answer;
    }
    // This and the two dialogs below answer with nothing and leave no trace in `shown`. A button
    // that came to use one of them would therefore show up in buttons() as a missing entry.
    QString getOpenFileName(QWidget *, const QString &, const QString &, const QString &) override {
        return {};
    }
    QString getSaveFileName(QWidget *, const QString &, const QString &, const QString &) override {
        return {};
    }
    QString getExistingDirectory(QWidget *, const QString &, const QString &) override {
        return {};
    }
    void writeUserSettings() override {}

    QStringList answer;
    QStringList shown;
};

// The own account u1 with contacts u2 and u3 (bundles for u1, u2, the groups and the
// assistant; none for u3), a user u4 who is no contact, the assistant "customerservice", the
// group u1_5 (owned by u9, managed by u8), a channel and a bot; the screen 500 × 400, shown,
// with nothing open. Shown messages go into their histories.
struct Chats : World {
    // Each service is declared just before the guard that takes its address. Members are destroyed
    // in reverse order, so the guard goes while the object it points to still exists; keep the
    // pairs in this order when adding one. The log handed to the fakes belongs to the base class
    // and is therefore built before them.
    KeyBundleManager keys;
    ScopedKeyBundleManager useKeys{&keys};
    SessionFixture fx{false};
    SessionDataTaskServices store;
    ScopedStore useStore{&store};
    FakeChatScreenHost chatHost{&log};
    ScopedChatScreenHost useChatHost{&chatHost};
    FakeChatSendHost sendHost{&log};
    ScopedChatSendHost useSendHost{&sendHost};
    RecordingFileUploader uploader{&log};
    ScopedUploader useUploader{&uploader};
    FakeMainContentTargets targets{&log};
    ScopedTargets useTargets{&targets};
    FakeBoxLayer layer;
    ScopedBoxLayer useLayer{&layer};
    FakeClock clock;
    ScopedClock useClock{&clock};
    // The screen is built in the constructor body, after the services it works with are installed,
    // and the destructor resets it by hand before the histories and messages go.
    std::unique_ptr<HistoryWidget> w;

    Chats() {
        // The file locations live in the account's database.
        databases = Local::DB::initDB(QStringLiteral("u1@im.test"), QByteArray(32, '\x5a'));
        // The own name comes before the bundles further down: giveBundle compares the peer with it
        // and would otherwise give u1 no private halves.
        Xmpp::setSelf(QStringLiteral("u1"));
        Xmpp::setCustomerServer(QString());
        fx.clientState = 2;
        cSetSecurityMode(true);
        // With the clock held still, names derived from it can be computed by the tests
        // themselves. The thumbnail name in keys(), for example, is the MD5 of "u1_1700000000123".
        clock.setUnixMs(kNowMs);
        for (const char *name : {"u1", "u2", "u3", "u4", "customerservice"}) {
            addUser(QString::fromLatin1(name));
        }
        // u4 was added as a user above but is left out here. The "no contact" row of
        // videoCallButton rests on that difference between a known user and a contact.
        Xmpp::peerData()->setContacts({QStringLiteral("u2"), QStringLiteral("u3")}, false);
        Xmpp::Group group(QStringLiteral("u1_5"));
        group.setOwner(QStringLiteral("u9"));
        group.setManagers({{QStringLiteral("u8"), QStringLiteral("u8")}});
        Xmpp::peerData()->addGroup(&group, false);
        Xmpp::Channel channel(QStringLiteral("ch1"));
        Xmpp::peerData()->addChannel(&channel, false);
        Xmpp::Bot bot(QStringLiteral("bot_1"));
        Xmpp::peerData()->addBot(&bot, false);
        // u3 is left out on purpose: withoutBundle, voiceWithoutBundle and the "no bundle" row of
        // photoContent need a contact whose messages have to be parked until a bundle arrives.
        // Giving it one here would make these cases upload at once.
        for (const char *name : {"u1", "u2", "u1_5"}) giveBundle(keys, QString::fromLatin1(name));
        // This hook does what puts a new message into its history, so that an item exists for it.
        // The "no item" row of capacity() removes the hook to get a message without an item. The
        // captured pointer stays valid because the hook lives in a member of the same object.
        chatHost.onNewMessage = [this](Message *m) {
            histories->addNewMessage(m, NewMessageUnread);
        };
        w = ChatScreenWorld::shownScreen();
        // What the building of the screen logged is dropped, so that a test starts with an empty
        // call log.
        log.clear();
    }
    // The order goes from the user of the data to the data: the screen, then the histories it
    // shows, then the messages, then the media records and pictures. The database is closed last,
    // when the objects that might still refer to the account are gone.
    ~Chats() {
        w.reset();
        histories.reset();
        Xmpp::messageData()->clear();
        // The media records and the pictures they opened.
        (void)App::clearMediaRegistries();
        clearAllImages();
        // These settings are global to the process and outlive the fixture. Without putting them
        // back, a test would start with the security mode, context item or conference flag that
        // the one before it left.
        cSetSecurityMode(false);
        App::setContextItem(QString());
        Xmpp::server().functionInfo.openMcu = false;
        if (databases) Local::DB::closeDB();
    }

    // Holds whether initDB succeeded, so that the destructor closes the database only if it was
    // opened.
    bool databases = false;

    // This fetches the registered group, so that a change made through it, such as setVoiceState
    // in dragState(), reaches what the screen looks up. The result is used without a check: the
    // group must still be in the registry.
    Xmpp::Group *group() { return Xmpp::peerData()->peer("u1_5")->asGroup(); }
    void open(const QString &peer) { w->showPeerHistory(peer, QString()); }
    // The box on the layer: its text, and whether it is held.
    QString boxText() const {
        // The cast gives null both for an empty layer and for a box of another kind, so an empty
        // text means that no ConfirmBox is showing. The table rows rely on that when they expect
        // an empty box text.
        auto *box = qobject_cast<ConfirmBox *>(layer.current);
        return box ? box->message().text().original() : QString();
    }
    Message *message(const QString &uid) { return Xmpp::messageData()->message(uid); }
    // The entries shown in their chats, in order.
    QStringList shown() const { return log.calls(QStringLiteral("newMessageReceived ")); }
    // A received text message of the open chat, set as the composer's reply.
    void replyInComposer(const QString &peer, const QString &uid) {
        // The message has to be in the registry and in the history before the reply is set. The
        // context item must also be in place before onReplyToMessage, which takes no argument and
        // so can learn the message only from there. A second call replaces the reply: quote()
        // calls this for m2 and then m1 and expects m1. The text "text of <uid>" is what quote()
        // later looks for in the quoted body.
        auto *m = new Message(uid);
        m->setType(Message::Text);
        m->setContent(QStringLiteral("text of ") + uid);
        m->setWith(peer);
        m->setSrc(peer);
        m->setDir(Message::Recv);
        m->setState(Message::Success);
        Xmpp::messageData()->cacheMessage(peer, m);
        histories->addNewMessage(m, NewMessageLast);
        App::setContextItem(uid);
        w->onReplyToMessage();
    }
};

// A file of `size` bytes (sparse) in the working directory.
QString sparseFile(const QString &name, qint64 size) {
    // Opening for writing empties a file of the same name, and resize then sets the length without
    // writing data, so files of 1500 MiB and more take almost no disk space. Their content reads
    // as zero bytes, which no image reader accepts. An empty result means that the file could not
    // be made.
    const QString path = cWorkingDir() + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) return QString();
    return path;
}

// A PNG of the size, padded after its end with zero bytes up to `padTo` bytes (the reader stops
// at the image's end).
QString pngFile(const QString &name, int width, int height, qint64 padTo = -1) {
    // With the default of -1 the file keeps its encoded size. Otherwise padTo must be larger than
    // the encoded picture, because resize would cut the image off if it were smaller. The second
    // opening is for reading and writing, since opening for writing alone would empty the file and
    // lose the picture.
    const QString path = cWorkingDir() + name;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    if (!image.save(path, "PNG")) return QString();
    if (padTo > 0) {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite) || !file.resize(padTo)) return QString();
    }
    return path;
}

// The pixels of a new QImage are uninitialised, so the fill is what makes the picture the same in
// each run.
QImage picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 80, 20));
    return image;
}

// The MD5 hex of the text by the system's md5sum.
QString md5sum(const QString &text) {
    // The system tool serves as a reference independent of the hashing code under test. Closing
    // the write channel is needed because md5sum reads until the end of its input; without it the
    // wait would run into its timeout. The output is the hash, spaces and a "-", of which the
    // first field is kept. If the tool does not run, the result is empty and the comparison fails.
    QProcess process;
    process.start(QStringLiteral("md5sum"), QStringList());
    process.write(text.toUtf8());
    process.closeWriteChannel();
    process.waitForFinished();
    return QString::fromLatin1(process.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}

// Whether the log wrote a line of the level ("W", "E") holding the text.
bool logged(const LogCapture &capture, const QString &level, const QString &text) {
    // The level is looked for with a space on both sides, so that an "E" inside a word such as
    // "EMPTY" does not count. The text is compared as a plain substring, so brackets, dots and
    // slashes in file names need no escaping.
    for (const QString &line : capture.lines()) {
        if (line.contains(QLatin1Char(' ') + level + QLatin1Char(' ')) && line.contains(text)) {
            return true;
        }
    }
    return false;
}

// The account's folder is used when there is one, else "cache/" in the working directory.
// absolutePath drops a trailing slash, which is why callers put a '/' between this and the file
// name.
QString thumbnailFolder() {
    const QString user = Local::userPath();
    return QDir(user.isEmpty() ? cWorkingDir() + QStringLiteral("cache/") : user).absolutePath();
}

// The reader takes the size from the file's header without decoding the whole picture. A missing
// or unreadable file gives an invalid size, which matches none of the expected ones.
QSize imageSize(const QString &path) { return QImageReader(path).size(); }

// The chats of Chats inside a shown main window whose content (a recording fake) carries the
// upload signals, wired to the screen.
struct Uploads : Chats {
    FakeWindowScreens screens{&log};
    ScopedWindowScreens useScreens{&screens};
    // The window is held by pointer so that afterSignOut can destroy it in the middle of a test
    // while the screen, the messages and the uploader of the base live on.
    std::unique_ptr<ShownWindow> window = std::make_unique<ShownWindow>();

    Uploads() {
        // The window must exist by now, because App::main() is its content and gives null once the
        // window is gone. The chat is opened after the connection, and the log is cleared last so
        // that opening leaves no entries for the tests to trip over.
        w->initConnection(App::main());
        open(QStringLiteral("u2"));
        log.clear();
    }
    // The window goes before the base class takes down the screen and the histories. After
    // afterSignOut has already reset it, this does nothing.
    ~Uploads() { window.reset(); }

    // A new message of the kind in the open chat, handed to the uploader; its uid.
    QString send(const QString &kind) {
        // The number of entries is taken before the upload because pictures from memory and voice
        // clips reach the chat later, through the event loop. The wait ends once the list has
        // grown, and the last entry is then the new message. If nothing appears within the wait,
        // the uid comes back empty, which the callers check.
        const int before = shown().size();
        if (kind == QLatin1String("photo")) {
            w->uploadImage(picture(800, 600), QString(), false, QString());
        } else if (kind == QLatin1String("video")) {
            // The file holds zero bytes and is not a real video. That is enough because the
            // picture for the thumbnail is passed in beside the path.
            w->uploadVideoPath(sparseFile("clip.mp4", 4000), picture(64, 48), false, QString(),
                               QString());
        } else if (kind == QLatin1String("photoDocument")) {
            w->uploadDocumentPath(pngFile("doc.png", 300, 200), false, QString(), QString());
        } else if (kind == QLatin1String("document")) {
            w->uploadDocumentPath(sparseFile("notes.txt", 4000), false, QString(), QString());
        } else {
            // A kind that matches none of the names above ends here, so a misspelt kind in a table
            // would quietly test a voice clip.
            w->uploadAudioContent(QByteArray(2000, 'a'), 3, false, QString(), QString());
        }
        if (!QTest::qWaitFor([&] { return shown().size() > before; })) return QString();
        return shown().last().section(' ', 1);
    }
    // The upload ids of the last request, in its order.
    QStringList uploadIds() const {
        // From "uploadImages u2 ids=x,xthumb keys=..." the first section leaves "x,xthumb
        // keys=...", the second "x,xthumb", and the split gives the two ids. A single upload gives
        // a list of one, and results() and afterSignOut() tell a group from a single file by that
        // length.
        const QStringList requests = log.calls(QStringLiteral("upload"));
        return requests.isEmpty()
                   ? QStringList()
                   : requests.last().section(" ids=", 1).section(' ', 0, 0).split(',');
    }
};

} // namespace

// Qt Test runs each slot once per row of its "_data" slot and puts init() and cleanup() around
// every row. The widget environment is therefore shared by the whole run, while the storage and
// the Chats or Uploads object inside a test are new for each row.
class ChatAttachTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<ChatScreenWorld::FreshStorage> _storage;
    InitOpenSSL _openssl;

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        // Qt needs the type registered under this name before a History* can travel through a
        // queued connection; without it such a signal is dropped with a warning.
        qRegisterMetaType<History *>("History*");
    }
    void cleanupTestCase() { _env.reset(); }
    // The storage is made anew for each row because the held clock gives the same cache names
    // again and again. A thumbnail left by an earlier row would turn the next one's name into
    // "<hash> (2)" and break the expectations of keys().
    void init() { _storage = std::make_unique<ChatScreenWorld::FreshStorage>(); }
    void cleanup() { _storage.reset(); }

    // The three size rules and the two scaling rules, at their bounds.
    void rules_data() {
        // The photo-document bound is exclusive: 11,534,336 is 11 × 1,048,576, and that size no
        // longer qualifies. The upload bound counts whole MiB: 1,573,912,575 is one byte short of
        // 1501 MiB, counts as 1500 and passes, while 1,573,912,576 is 1501 and is too big.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("tooBig");
        QTest::addColumn<bool>("photoDocument");
        // An empty file is within both size rules. Emptiness is a matter of its own, which
        // refusals() covers.
        QTest::newRow("empty") << qint64(0) << false << true;
        QTest::newRow("11,534,335") << qint64(11534335) << false << true;
        QTest::newRow("11,534,336") << qint64(11534336) << false << false;
        QTest::newRow("1500 MiB and a fraction") << qint64(1573912575) << false << false;
        QTest::newRow("1501 MiB") << qint64(1573912576) << true << false;
        // This row holds the check to 64 bits. 5 GiB is 5,368,709,120; cut to 32 bits it would be
        // 1,073,741,824, which is 1024 MiB and would pass as small enough.
        QTest::newRow("beyond 2 GiB") << (qint64(5) << 30) << true << false;
    }
    void rules() {
        QFETCH(qint64, size);
        QFETCH(bool, tooBig);
        QFETCH(bool, photoDocument);
        QCOMPARE(Attach::uploadTooBig(size), tooBig);
        QCOMPARE(Attach::photoDocumentCandidate(size), photoDocument);
    }
    void scaling_data() {
        // The thumbnail fits into 640 × 640 with the proportions kept and is not enlarged, so 300
        // × 200 stays as it is. The full picture either keeps its size or is halved once on each
        // side: 4000 × 3000 becomes 2000 × 1500, not something smaller.
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("thumbnail");
        QTest::addColumn<QSize>("full");
        QTest::newRow("2000 x 1000, q 1")
            << QSize(2000, 1000) << QSize(640, 320) << QSize(2000, 1000);
        QTest::newRow("4000 x 3000, q 7")
            << QSize(4000, 3000) << QSize(640, 480) << QSize(2000, 1500);
        QTest::newRow("2000 x 1500, q 1")
            << QSize(2000, 1500) << QSize(640, 480) << QSize(2000, 1500);
        // This row and the next enclose the point where halving starts: 2900 × 2900 is halved to
        // 1450 × 1450, while 2800 × 2900, slightly less in area, keeps its full size.
        QTest::newRow("2900 x 2900, q 5")
            << QSize(2900, 2900) << QSize(640, 640) << QSize(1450, 1450);
        QTest::newRow("2800 x 2900, q 4")
            << QSize(2800, 2900) << QSize(617, 640) << QSize(2800, 2900);
        QTest::newRow("small") << QSize(300, 200) << QSize(300, 200) << QSize(300, 200);
        // The shorter side is rounded down: 100 × 640 / 641 is 99.8 and gives 99. In the row of
        // 2800 × 2900 above, 2800 × 640 / 2900 is 617.9 and gives 617 in the same way.
        QTest::newRow("tall, 640 high") << QSize(100, 641) << QSize(99, 640) << QSize(100, 641);
    }
    void scaling() {
        QFETCH(QSize, source);
        QFETCH(QSize, thumbnail);
        QFETCH(QSize, full);
        const QImage image = picture(source.width(), source.height());
        QCOMPARE(Attach::thumbnailOf(image).size(), thumbnail);
        QCOMPARE(Attach::fullImageOf(image).size(), full);
    }

    // The entries of files refuse in a fixed order: the peer's kind and the security mode
    // before any test of the file, then size, existence, emptiness and openness, each with its
    // log line and its held box; a directory silently. What passes is shown at once.
    void refusals_data() {
        // In the columns `box` and `line` the mark %1 stands for the path, which refusals() puts
        // in. An empty `box` means that no box may appear, and an empty `line` that no warning or
        // error about the upload may be logged.
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("security");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("sent");
        const QString none;
        const QString cs = QStringLiteral("Does not support sending documents to Orvo Pondra");
        const QString channel = QStringLiteral("Does not support sending documents to Channel");
        const QString bigBox = QStringLiteral("File size is greater than 1500 MB, not supported!");
        // A log expectation is written "level|text". refusals() splits it at the bar, so this one
        // asks for a line of level W that holds the text after it.
        const QString big =
            QStringLiteral("W|Upload file: %1, bigger than: 1500 MB, cannot upload !");
        const QString occupied = QStringLiteral(
            "E|Error happened when upload file: %1, it is occupied by the other resources");
        // The file in the first three rows does not exist, which is how they show the order of the
        // checks: were the file looked at first, the box would speak of a missing file and not of
        // the peer or the security mode.
        QTest::newRow("assistant before the file")
            << "customerservice" << true << "document"
            << "missing" << qint64(0) << cs << false << none << false;
        QTest::newRow("channel before the file")
            << "ch1" << true << "video"
            << "missing" << qint64(0) << channel << false << none << false;
        QTest::newRow("security mode off before the file")
            << "u2" << false << "document"
            << "missing" << qint64(0) << "Please send documents in security mode" << false << none
            << false;
        // The directory is given to the single-file entry here and is refused without box or log
        // line. The same directory given to uploadFiles is reported as occupied, as the "one
        // directory" row of multipleFiles shows.
        QTest::newRow("directory") << "u2" << true << "document"
                                   << "dir" << qint64(0) << none << false << none << false;
        QTest::newRow("document of 1500 MiB and a fraction")
            << "u2" << true << "document"
            << "file" << qint64(1573912575) << none << false << none << true;
        QTest::newRow("document of 1501 MiB")
            << "u2" << true << "document"
            << "file" << qint64(1573912576) << bigBox << true << big << false;
        QTest::newRow("video of 1500 MiB and a fraction")
            << "u2" << true << "video"
            << "file" << qint64(1573912575) << none << false << none << true;
        QTest::newRow("video of 1501 MiB")
            << "u2" << true << "video"
            << "file" << qint64(1573912576) << bigBox << true << big << false;
        QTest::newRow("missing document")
            << "u2" << true << "document"
            << "missing" << qint64(0) << "Cannot upload, file does not exist: %1" << true
            << "W|Upload not existed file: %1" << false;
        QTest::newRow("empty document")
            << "u2" << true << "document"
            << "file" << qint64(0) << "Cannot upload, %1 is an EMPTY file" << true
            << "W|Upload empty file: %1" << false;
        // A video of zero bytes is sent. The emptiness check belongs to documents, so the same
        // file is refused in the row before and accepted here.
        QTest::newRow("empty video") << "u2" << true << "video"
                                     << "file" << qint64(0) << none << false << none << true;
        // Nothing opened at either: a FIFO would wait for a writer. (Documents find them empty.)
        QTest::newRow("socket") << "u2" << true << "video"
                                << "socket" << qint64(0)
                                << "Cannot upload, file occupied by other program: %1" << true
                                << occupied << false;
        QTest::newRow("fifo") << "u2" << true << "video"
                              << "fifo" << qint64(0)
                              << "Cannot upload, file occupied by other program: %1" << true
                              << occupied << false;
        // 268,435,456 is 256 × 1,048,576. One byte more and the photo is left alone without a
        // word; at exactly that size it is read, turns out not to be a picture, and the missing
        // image is logged. Security mode is off in both rows and still no box appears, so the test
        // for a null picture comes before the one for the security mode.
        QTest::newRow("photo above 256 MiB")
            << "u2" << false << "photo"
            << "file" << qint64(268435457) << none << false << none << false;
        QTest::newRow("photo of 256 MiB, decoded")
            << "u2" << false << "photo"
            << "file" << qint64(268435456) << none << false
            << "E|uploadPhotoContent failed, full or thumb is null" << false;
    }
    void refusals() {
        QFETCH(QString, peer);
        QFETCH(bool, security);
        QFETCH(QString, entry);
        QFETCH(QString, file);
        QFETCH(qint64, size);
        QFETCH(QString, box);
        QFETCH(bool, held);
        QFETCH(QString, line);
        QFETCH(bool, sent);
        Chats s;
        cSetSecurityMode(security);
        s.open(peer);
        QString path = cWorkingDir() + QStringLiteral("the file.png");
        // The server is declared outside the branch that uses it, because the socket file has to
        // stay in place until the upload has been tried; the server's destruction closes it.
        QLocalServer socket;
        if (file == QLatin1String("file")) {
            path = sparseFile(QStringLiteral("the file.png"), size);
        } else if (file == QLatin1String("dir")) {
            QVERIFY(QDir().mkpath(path));
        } else if (file == QLatin1String("socket")) {
            QVERIFY(socket.listen(path));
        } else if (file == QLatin1String("fifo")) {
            // A FIFO without a writer would block a plain open for reading. The check therefore
            // has to refuse it by its kind, or this row would hang instead of failing.
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        QVERIFY(!path.isEmpty());

        // The capture starts after the chat is open and the file is made, so that it holds the
        // lines of the upload and little else.
        LogCapture capture;
        QString uid;
        if (entry == QLatin1String("document")) {
            uid = s.w->uploadDocumentPath(path, false, QString(), QString());
        } else if (entry == QLatin1String("video")) {
            uid = s.w->uploadVideoPath(path, picture(64, 48), false, QString(), QString());
        } else {
            // The photo entry returns no uid, so the uid stays empty and the rows for photos can
            // expect nothing but sent = false.
            s.w->uploadPhotoPath(path, QString(), QString());
        }
        // The returned uid and the chat have to agree: with `sent` exactly one entry is shown and
        // carries this uid; without it the uid is empty and the chat stays untouched.
        QCOMPARE(!uid.isEmpty(), sent);
        QCOMPARE(s.shown(), sent ? QStringList{"newMessageReceived " + uid} : QStringList());
        QCOMPARE(s.boxText(), QString(box).replace("%1", path));
        if (!box.isEmpty()) QCOMPARE(s.layer.held, held);
        // With no line expected, warnings and errors are searched for "pload", which matches both
        // "Upload" and "upload", or for "occupied". Lines on other matters are let through.
        if (line.isEmpty()) {
            // (Loading the chat may log lines of its own.)
            QVERIFY2(capture.lines()
                         .filter(QRegularExpression(QStringLiteral(" [WE] .*(pload|occupied)")))
                         .isEmpty(),
                     qPrintable(capture.text()));
        } else {
            QVERIFY2(
                logged(capture, line.section('|', 0, 0), line.section('|', 1).replace("%1", path)),
                qPrintable(capture.text()));
        }
    }

    // Several files: each kind of failure is told once, by priority too big, missing,
    // occupied; every file that passed is sent; the reply is cancelled; a single directory is
    // checked as several.
    void multipleFiles_data() {
        // The names in `files` also say what multipleFiles() creates under them: "big", "good",
        // "socket" and so on. Nothing is created for "missing".
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("lines");
        // The log lines expected: "<kind> <file>".
        QTest::newRow("big, missing and good")
            << QStringList{"big", "missing", "good"} << 1
            << "Some file's size is greater than 1500 MB, not supported!"
            << QStringList{"big big", "missing missing"};
        // The socket stands first in the list, yet the box speaks of the missing file. The box
        // follows the priority of the failures and not the order of the files, while the log still
        // names both.
        QTest::newRow("missing and occupied")
            << QStringList{"socket", "missing"} << 0 << "Some file does not exist, cannot upload!"
            << QStringList{"occupied socket", "missing missing"};
        QTest::newRow("occupied and good") << QStringList{"good", "socket"} << 1
                                           << "Some file occupied by other program, cannot upload!"
                                           << QStringList{"occupied socket"};
        QTest::newRow("one directory")
            << QStringList{"dir"} << 0 << "Some file occupied by other program, cannot upload!"
            << QStringList{"occupied dir"};
        // "fraction" has 1,572,864,001 bytes, one more than 1500 × 1,048,576. Counted in whole MiB
        // that is still 1500, so the file passes, and both are sent without a box.
        QTest::newRow("1500 MiB and one byte, and good")
            << QStringList{"fraction", "good"} << 2 << QString() << QStringList();
    }
    void multipleFiles() {
        QFETCH(QStringList, files);
        QFETCH(int, sent);
        QFETCH(QString, box);
        QFETCH(QStringList, lines);
        Chats s;
        s.open(QStringLiteral("u2"));
        // A reply is set first so that the check at the end can show it cancelled. It is cancelled
        // even when nothing was sent, as in the row with a missing and an occupied file.
        s.replyInComposer(QStringLiteral("u2"), QStringLiteral("m1"));
        s.log.clear();
        const QString base = cWorkingDir();
        QLocalServer socket;
        QStringList paths;
        for (const QString &file : files) {
            const QString path = base + file;
            if (file == QLatin1String("big")) QVERIFY(!sparseFile(file, 1573912576).isEmpty());
            if (file == QLatin1String("fraction")) QVERIFY(!sparseFile(file, 1572864001).isEmpty());
            if (file == QLatin1String("good")) QVERIFY(!sparseFile(file, 10).isEmpty());
            if (file == QLatin1String("socket")) QVERIFY(socket.listen(path));
            if (file == QLatin1String("dir")) QVERIFY(QDir().mkpath(path));
            paths << path;
        }
        LogCapture capture;
        s.w->uploadFiles(paths, PrepareMediaDocument);
        QCOMPARE(s.shown().size(), sent);
        QCOMPARE(s.boxText(), box);
        // The road for several files words its log lines differently from the single-file checks
        // in refusals() and writes them at level E, so the texts cannot be shared between the two
        // tests.
        const QMap<QString, QString> texts{
            {"big", "upload file: %1, bigger than:1500 MB, cannot upload !"},
            {"missing", "File not existed: %1, cannot upload !"},
            {"occupied", "File occupied: %1, cannot upload !"}};
        for (const QString &line : lines) {
            // "occupied socket" is split at the space: the first word picks the text, the second
            // is put behind the working directory to give the full path for %1.
            const QString text =
                texts.value(line.section(' ', 0, 0)).arg(base + line.section(' ', 1));
            QVERIFY2(logged(capture, "E", text), qPrintable(text + "\n" + capture.text()));
        }
        // Counting the error lines shows that each failed file is logged once and that nothing
        // else went wrong on the way.
        QCOMPARE(capture.lines().filter(QRegularExpression(QStringLiteral(" E "))).size(),
                 lines.size());
        QVERIFY(s.w->replyToUid().isEmpty());
    }

    // A document that decodes as a picture and is under 11 MiB goes out with a thumbnail (the
    // photo-document); an animated picture given as a photo goes the document way, and so too.
    void photoDocument_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("thumbnail");
        // The two PNG rows hold the same picture of 2000 × 1000 and differ by one byte of padding
        // around the 11 MiB bound. The picture itself decodes in both, so the size alone decides.
        QTest::newRow("PNG of 11,534,335 bytes") << "png" << qint64(11534335) << true;
        QTest::newRow("PNG of 11,534,336 bytes") << "png" << qint64(11534336) << false;
        QTest::newRow("animated GIF as a photo") << "gif" << qint64(-1) << true;
    }
    void photoDocument() {
        QFETCH(QString, entry);
        QFETCH(qint64, size);
        QFETCH(bool, thumbnail);
        Chats s;
        s.open(QStringLiteral("u2"));
        QString path;
        if (entry == QLatin1String("png")) {
            path = pngFile(QStringLiteral("wide.png"), 2000, 1000, size);
            QVERIFY(!path.isEmpty());
            QVERIFY(!s.w->uploadDocumentPath(path, false, QString(), QString()).isEmpty());
        } else {
            path = cWorkingDir() + QStringLiteral("moving.gif");
            QVERIFY(writeGif(path, 3));
            s.w->uploadPhotoPath(path, QString(), QString());
        }
        QCOMPARE(s.shown().size(), 1);
        // The photo entry returns nothing, so the uid is taken from the chat's log for both
        // entries.
        const QString uid = s.shown().front().section(' ', 1);
        Message *m = s.message(uid);
        QVERIFY(m);
        QCOMPARE(m->type(), Message::File);
        QCOMPARE(m->state(), Message::Inprogress);
        const Xmpp::Attachment a = m->attachment();
        // The message names the file the user gave and not a copy in the cache; pictures sent from
        // memory differ here, since they have to be written to the cache first.
        QCOMPARE(a.sourceUrl(), path);
        QCOMPARE(a.sourceSize(), QFileInfo(path).size());
        QCOMPARE(!a.thumbUrl().isEmpty(), thumbnail);
        QCOMPARE(!a.thumbKey().isEmpty(), thumbnail);
        DocumentData *document = App::document(uid);
        QCOMPARE(document->status, int32(MediaFileUploading));
        QCOMPARE(document->uploadOffset, 0);
        QCOMPARE(document->location.fname, path);
        // Without a thumbnail the message carries no picture size and goes out as a single
        // "uploadDocument". The rest of the test is about the group of two files and does not
        // apply.
        if (!thumbnail) {
            QCOMPARE(a.width(), 0);
            QCOMPARE(s.log.calls("upload").size(), 1);
            QVERIFY(s.log.calls("upload").front().startsWith("uploadDocument u2 ids=" + uid));
            return;
        }
        // The size told in the message must be that of the file on disk, after encoding. The
        // picture size is that of the thumbnail: 2000 × 1000 becomes 640 × 320, while the 8 × 8
        // GIF is smaller than the limit and keeps its size.
        QCOMPARE(a.thumbSize(), QFileInfo(a.thumbUrl()).size());
        const QSize expected = entry == QLatin1String("png") ? QSize(640, 320) : QSize(8, 8);
        QCOMPARE(QSize(a.width(), a.height()), expected);
        // The thumbnail written is a JPEG of that size, as another reader sees it.
        const PythonResult pil = runPython(
            QStringLiteral("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                           "print(im.format, im.size[0], im.size[1])\n"),
            {a.thumbUrl()});
        QVERIFY2(pil.ok, qPrintable(pil.error));
        QCOMPARE(QString::fromLatin1(pil.output).trimmed(),
                 QStringLiteral("JPEG %1 %2").arg(expected.width()).arg(expected.height()));
        // Here the thumbnail stands before the main file in the group; for a picture sent as a
        // photo it is the other way round, see pictures(). The order matters beyond this line,
        // because a failure is logged under the group's first entry, which results() checks.
        QCOMPARE(s.log.calls("upload"),
                 QStringList{QStringLiteral("uploadImages u2 ids=%1thumb,%1 keys=%2,%3 "
                                            "paths=%4,%5 encrypt=1 head=%6")
                                 .arg(uid, a.thumbKey(), a.sourceKey(), a.thumbUrl(), path,
                                      a.encryptHead())});
    }

    // Cloud names: the hash of the own name, the clock's milliseconds and the file's name,
    // with the personal store's prefix once in the own chat only; a thumbnail under a free
    // name, its key with the same suffix; the local locations under the uid and uid + "thumb".
    void keys_data() {
        QTest::addColumn<QString>("peer");
        // `taken` is the number of cache files that already hold the wanted thumbnail name, and
        // `suffix` is what the next free name then gets.
        QTest::addColumn<int>("taken");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("own chat") << "u1" << 0 << "tavok_"
                                  << "";
        QTest::newRow("another chat") << "u2" << 0 << ""
                                      << "";
        QTest::newRow("name taken") << "u2" << 1 << ""
                                    << " (2)";
        QTest::newRow("two names taken") << "u1" << 2 << "tavok_"
                                         << " (3)";
    }
    void keys() {
        QFETCH(QString, peer);
        QFETCH(int, taken);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        Chats s;
        s.open(peer);
        const QString path = pngFile(QStringLiteral("photo one.png"), 100, 50);
        const QString hash = md5sum(QStringLiteral("u1_%1").arg(kNowMs));
        QVERIFY(QDir().mkpath(thumbnailFolder()));
        // The first file gets the bare hash and the second "<hash> (2)", the way the names are
        // given out. With two files taken, the next free name is "<hash> (3)", and the cloud key
        // of the thumbnail carries the same ending.
        for (int i = 0; i < taken; ++i) {
            QFile file(thumbnailFolder() + '/' + hash +
                       (i ? QStringLiteral(" (%1)").arg(i + 1) : ""));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString uid = s.w->uploadDocumentPath(path, false, QString(), QString());
        QVERIFY(!uid.isEmpty());
        const Xmpp::Attachment a = s.message(uid)->attachment();
        // The main file's key hashes "u1_1700000000123_photo one.png" and gets no suffix even when
        // the thumbnail's name was taken: the suffix only settles a clash between local cache
        // files.
        QCOMPARE(a.sourceKey(), prefix + md5sum(QStringLiteral("u1_%1_photo one.png").arg(kNowMs)));
        QCOMPARE(a.thumbKey(), prefix + hash + suffix);
        QCOMPARE(a.thumbUrl(), thumbnailFolder() + '/' + hash + suffix);
        QCOMPARE(a.sourceKey().count(QStringLiteral("tavok_")), prefix.isEmpty() ? 0 : 1);
        // The thumbnail's location is stored under the uid followed by "thumb", the same id that
        // the uploads use for it. Changing that ending in one place would break the lookup in the
        // other.
        const FileLocation file = Local::readFileLocation(uid, false);
        QCOMPARE(file.fname, path);
        QCOMPARE(file.type, StorageFileType(0xaa963b05));
        const FileLocation thumb = Local::readFileLocation(uid + "thumb", false);
        QCOMPARE(thumb.fname, a.thumbUrl());
        QCOMPARE(thumb.type, StorageFileType(0xaa963b05));
        // The head is the message's own, made for this chat.
        Orvo::encryptAttachmentHead head;
        head.loadFromJson(a.encryptHead());
        QVERIFY(head.isSent);
        QCOMPARE(head.self, QStringLiteral("u1"));
        QCOMPARE(head.other, peer);
        QVERIFY(!head.messageMF.isEmpty());
    }

    // The attention flag of a document: kept in a group when its members may send top
    // messages or the sender is its owner or a manager, dropped anywhere else.
    void attention_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("self");
        QTest::addColumn<bool>("membersMay");
        QTest::addColumn<bool>("attention");
        QTest::newRow("user chat") << "u2"
                                   << "u1" << true << false;
        QTest::newRow("owner") << "u1_5"
                               << "u9" << false << true;
        QTest::newRow("manager") << "u1_5"
                                 << "u8" << false << true;
        QTest::newRow("member") << "u1_5"
                                << "u1" << false << false;
        QTest::newRow("member, members may") << "u1_5"
                                             << "u1" << true << true;
    }
    void attention() {
        QFETCH(QString, peer);
        QFETCH(QString, self);
        QFETCH(bool, membersMay);
        QFETCH(bool, attention);
        Chats s;
        // The permission is set on the group in each row, even when a user chat is opened, so the
        // "user chat" row shows that it has no effect outside the group.
        s.group()->setMemberSendTopMessage(membersMay);
        // The account is changed after the fixture was built for u1. The bundle has to follow the
        // change, because giveBundle adds the private halves only for the name that is the own one
        // at that time.
        Xmpp::setSelf(self);
        giveBundle(s.keys, self);
        s.open(peer);
        int closes = 0;
        s.w->setAttentionPanel(new RecordingPanel(&closes));
        QVERIFY(s.w->isInAttention());
        const QString path = sparseFile(QStringLiteral("notes.txt"), 100);
        // Attention is asked for in each row. What ends up in the message therefore depends on the
        // chat and on the sender's role alone.
        const QString uid = s.w->uploadDocumentPath(path, true, QString(), QString());
        QVERIFY(!uid.isEmpty());
        QCOMPARE(s.message(uid)->attention(), attention);
        // The panel was closed first, with its slide.
        QCOMPARE(closes, 1);
        QVERIFY(!s.w->isInAttention());
    }

    // A reply chosen in the composer wins over the one given; a video quotes nothing; the
    // composer's reply is cleared after each kind.
    void quote_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("composer");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("document, composer's reply") << "document" << true << "m1";
        QTest::newRow("document, given reply") << "document" << false << "m2";
        QTest::newRow("photo-document, composer's reply") << "photoDocument" << true << "m1";
        QTest::newRow("video") << "video" << true << "";
    }
    void quote() {
        QFETCH(QString, entry);
        QFETCH(bool, composer);
        QFETCH(QString, quoted);
        Chats s;
        s.open(QStringLiteral("u2"));
        // m2 is made a reply first so that it exists as a message for the "given" argument. Then
        // m1 either takes its place in the composer or the reply is cancelled, which leaves the
        // given uid as the only source of a quote.
        s.replyInComposer(QStringLiteral("u2"), QStringLiteral("m2"));
        if (composer) s.replyInComposer(QStringLiteral("u2"), QStringLiteral("m1"));
        else s.w->cancelReply(false);
        const QString text = sparseFile(QStringLiteral("notes.txt"), 100);
        const QString png = pngFile(QStringLiteral("small.png"), 80, 60);
        QString uid;
        if (entry == QLatin1String("document")) {
            uid = s.w->uploadDocumentPath(text, false, QStringLiteral("m2"), QString());
        } else if (entry == QLatin1String("photoDocument")) {
            uid = s.w->uploadDocumentPath(png, false, QStringLiteral("m2"), QString());
        } else {
            // The file is the plain text from above, which the video road accepts. Both a composer
            // reply and a given uid are present here, and the expected quote is still empty.
            uid =
                s.w->uploadVideoPath(text, picture(32, 24), false, QStringLiteral("m2"), QString());
        }
        QVERIFY(!uid.isEmpty());
        const Message *m = s.message(uid);
        QCOMPARE(m->getReplyState(), !quoted.isEmpty());
        QCOMPARE(m->attachment().getReplyMsgUid(), quoted);
        if (!quoted.isEmpty()) {
            // The message was stored with the plain name "u2", but the quote carries the full
            // address with the domain.
            QCOMPARE(m->attachment().getReplyMsgSrc(), QStringLiteral("u2@im.test"));
            QCOMPARE(m->attachment().getReplyMsgBody(), QStringLiteral("text of ") + quoted);
        }
        // The reply is gone after each kind, even after the video, which did not quote it.
        QVERIFY(s.w->replyToUid().isEmpty());
    }

    // Without the peer's key bundle the message is shown at once, parked and the bundle asked
    // for; the photo-document and the video say so in the log, the document does not.
    void withoutBundle_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("line");
        QTest::newRow("document") << "document"
                                  << "";
        QTest::newRow("photo-document") << "photoDocument"
                                        << "send document without key bundle %1";
        QTest::newRow("video") << "video"
                               << "send video without key bundle %1";
    }
    void withoutBundle() {
        QFETCH(QString, entry);
        QFETCH(QString, line);
        Chats s;
        s.open(QStringLiteral("u3"));
        LogCapture capture;
        QString uid;
        if (entry == QLatin1String("document")) {
            uid = s.w->uploadDocumentPath(sparseFile("a.txt", 5), false, QString(), QString());
        } else if (entry == QLatin1String("photoDocument")) {
            uid = s.w->uploadDocumentPath(pngFile("a.png", 30, 20), false, QString(), QString());
        } else {
            uid = s.w->uploadVideoPath(sparseFile("a.mp4", 5), picture(30, 20), false, QString(),
                                       QString());
        }
        QVERIFY(!uid.isEmpty());
        // The three facts belong together: the user sees the message at once, no upload has
        // started, and exactly one query has gone to the server. The parked uid is then what the
        // arrival of the bundle would send.
        QCOMPARE(s.shown(), QStringList{"newMessageReceived " + uid});
        QVERIFY(s.log.calls("upload").isEmpty());
        QStringList queries;
        for (const SentStanza &iq : s.fx.iqs()) queries << iq.xmlns;
        QCOMPARE(queries, QStringList{iqNamespace("friendkeysbundlequery")});
        if (line.isEmpty()) {
            QVERIFY(capture.lines().filter(QRegularExpression(" E ")).isEmpty());
        } else {
            QVERIFY2(logged(capture, "E", line.arg(uid)), qPrintable(capture.text()));
        }
        QCOMPARE(s.w->takeMsgUidsToSendAfterKeyBundle(QStringLiteral("u3")), QStringList{uid});
    }

    // The video-call button: a group, or a contact who is neither the own account nor the
    // assistant, while the server's video conference is on; the poll and review buttons in
    // groups only.
    void videoCallButton_data() {
        // The rows vary two things, the chat and the server's conference flag. With the flag off,
        // even a contact or a group has no button.
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("openMcu");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing open") << "" << true << false;
        QTest::newRow("group") << "u1_5" << true << true;
        QTest::newRow("contact") << "u2" << true << true;
        QTest::newRow("contact, conference off") << "u2" << false << false;
        QTest::newRow("group, conference off") << "u1_5" << false << false;
        QTest::newRow("own account") << "u1" << true << false;
        QTest::newRow("assistant") << "customerservice" << true << false;
        QTest::newRow("no contact") << "u4" << true << false;
        QTest::newRow("channel") << "ch1" << true << false;
    }
    void videoCallButton() {
        QFETCH(QString, peer);
        QFETCH(bool, openMcu);
        QFETCH(bool, shown);
        Chats s;
        Xmpp::server().functionInfo.openMcu = openMcu;
        if (!peer.isEmpty()) s.open(peer);
        QCOMPARE(s.w->canShowVideoCallBtn(), shown);
        QCOMPARE(s.w->canShowGroupFeatureBtn(), peer == QLatin1String("u1_5"));
        s.log.clear();
        // The handlers are called directly, whether or not the buttons would be visible. The call
        // starts for whatever chat is open, even where the button is hidden, while poll and review
        // do nothing outside a group.
        s.w->onVideoCallBtnClick();
        s.w->onGroupVoteBtnClick();
        s.w->onGroupReviewBtnClick();
        QStringList expected;
        if (!peer.isEmpty()) expected << "startVideoCall " + peer;
        if (peer == QLatin1String("u1_5")) {
            // uint64(-1) is the largest 64-bit value, 18446744073709551615, and is written to the
            // log in that unsigned form.
            expected << QStringLiteral("content.showGroupVote u1_5 %1").arg(uint64(-1))
                     << QStringLiteral("content.showGroupReview u1_5 %1").arg(uint64(-1));
        }
        QCOMPARE(s.log.calls(), expected);
    }

    // What a drag shows: both areas for small pictures, the document area for other files,
    // the photo area for image data, nothing for anything else or where the group takes
    // nothing from the user.
    void dragState_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("drag");
        // The states, as the checks in dragState() read them: 0 shows no area, 1 the document
        // area, 2 both areas, and 3 the photo area alone.
        QTest::addColumn<int>("state");
        QTest::newRow("PNG of 10 MiB") << "u2"
                                       << "png10" << 2;
        QTest::newRow("PDF") << "u2"
                             << "pdf" << 1;
        QTest::newRow("JPEG of 300 MiB") << "u2"
                                         << "jpeg300" << 1;
        // The bound for a drag is stricter than the one for an upload: exactly 1500 MiB is already
        // refused here, while uploadDocumentPath takes sizes up to just below 1501 MiB.
        QTest::newRow("file of 1500 MiB") << "u2"
                                          << "file1500" << 0;
        // One web address or one folder spoils the whole drag, even beside a file that would be
        // fine alone.
        QTest::newRow("file and a web address") << "u2"
                                                << "pdf web" << 0;
        QTest::newRow("folder") << "u2"
                                << "folder" << 0;
        QTest::newRow("folder among files") << "u2"
                                            << "pdf folder" << 0;
        // The drag carries a small PNG as well, which would give state 2 on its own. The private
        // format of a message link has to be recognised first.
        QTest::newRow("message link") << "u2"
                                      << "link" << 0;
        QTest::newRow("image data") << "u2"
                                    << "image" << 3;
        QTest::newRow("voice-only group") << "voice"
                                          << "png10" << 0;
        QTest::newRow("muted group, member") << "muted"
                                             << "png10" << 0;
        QTest::newRow("muted group, manager") << "muted manager"
                                              << "png10" << 2;
    }
    void dragState() {
        QFETCH(QString, peer);
        QFETCH(QString, drag);
        QFETCH(int, state);
        Chats s;
        // The words in the peer column set up the group: "voice" and "muted" switch its states,
        // and a trailing "manager" makes the user u8, who manages it. This comes before the chat
        // is opened, so that the screen opens with the states in place.
        if (peer.startsWith(QLatin1String("voice"))) s.group()->setVoiceState(true);
        if (peer.startsWith(QLatin1String("muted"))) s.group()->setForbiddenState(true);
        if (peer.endsWith(QLatin1String("manager"))) Xmpp::setSelf(QStringLiteral("u8"));
        s.group()->setMemberSendTopMessage(peer.endsWith(QLatin1String("may")));
        s.open(peer == QLatin1String("u2") ? peer : QStringLiteral("u1_5"));
        int closes = 0;
        if (peer.startsWith(QLatin1String("attention")))
            s.w->setAttentionPanel(new RecordingPanel(&closes));
        QMimeData data;
        QList<QUrl> urls;
        // A drag is described by words, with one thing added per word: "pdf folder" becomes a list
        // of two URLs.
        for (const QString &part : drag.split(' ')) {
            if (part == QLatin1String("png10"))
                urls << QUrl::fromLocalFile(sparseFile("a.png", 10 << 20));
            if (part == QLatin1String("pdf"))
                urls << QUrl::fromLocalFile(sparseFile("a.pdf", 1000));
            if (part == QLatin1String("jpeg300"))
                urls << QUrl::fromLocalFile(sparseFile("a.JPG", qint64(300) << 20));
            if (part == QLatin1String("file1500"))
                urls << QUrl::fromLocalFile(sparseFile("a.bin", qint64(1500) << 20));
            if (part == QLatin1String("web")) urls << QUrl("https://example.org/a.png");
            if (part == QLatin1String("folder")) urls << QUrl::fromLocalFile(cWorkingDir());
            if (part == QLatin1String("link")) {
                data.setData("application/x-tessaly-forward-pressed-link", "m1");
                urls << QUrl::fromLocalFile(sparseFile("a.png", 10));
            }
            if (part == QLatin1String("image")) data.setImageData(picture(20, 10));
        }
        if (!urls.isEmpty()) data.setUrls(urls);
        // For the group rows the kind of drag is checked only through the event below, where the
        // group's restrictions come into play.
        if (peer == QLatin1String("u2")) QCOMPARE(s.w->getDragState(&data), state);

        // The event is sent directly and handled before sendEvent returns, so the state and the
        // acceptance can be read at once. A drag that shows no area must be left unaccepted, since
        // accepting it would invite a drop the screen does not take.
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(s.w.get(), &enter);
        QCOMPARE(s.w->dragState(), state);
        QCOMPARE(enter.isAccepted(), state != 0);
        // An area that is fading out is not yet hidden, so the check also asks whether it is on
        // its way out. Without that, the check after the leave event would depend on the length of
        // the animation.
        const auto showing = [](DragArea *area) { return !area->isHidden() && !area->hidingNow(); };
        QCOMPARE(showing(s.w->documentDropArea()), state == 1 || state == 2);
        QCOMPARE(showing(s.w->photoDropArea()), state == 2 || state == 3);
        if (state == 1)
            QCOMPARE(s.w->documentDropArea()->text(), QStringLiteral("Drop files here"));
        if (state == 2) {
            QCOMPARE(s.w->documentDropArea()->description(),
                     QStringLiteral("to send them without compression"));
            QCOMPARE(s.w->photoDropArea()->text(), QStringLiteral("Drop photos here"));
        }
        if (state == 3) QCOMPARE(s.w->photoDropArea()->text(), QStringLiteral("Drop images here"));

        QDragLeaveEvent leave;
        QApplication::sendEvent(s.w.get(), &leave);
        QCOMPARE(s.w->dragState(), 0);
        QVERIFY(!showing(s.w->documentDropArea()) && !showing(s.w->photoDropArea()));
    }

    // A drop on an area sends what it holds: files as documents or photos (larger than the
    // drop's bound left out), image data as a photo; a drop on the chat row's files send one
    // file alone with its own checks.
    void drops_data() {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("drag");
        // The types are compared as numbers: documents come out as "5" and pictures sent as photos
        // as "3". The area decides and not the file, so a PNG dropped on the document area is a
        // "5".
        QTest::addColumn<QStringList>("types");
        QTest::newRow("documents") << "document"
                                   << "pdf png" << QStringList{"5", "5"};
        QTest::newRow("photos") << "photo"
                                << "png" << QStringList{"3"};
        QTest::newRow("image data as a photo") << "photo"
                                               << "image" << QStringList{"3"};
        // "big" has 1,572,864,000 bytes, exactly 1500 × 1,048,576, and is left out while the other
        // file still goes. A web address behaves differently: in the next row it stops the whole
        // drop.
        QTest::newRow("too large left out") << "document"
                                            << "pdf big" << QStringList{"5"};
        QTest::newRow("web address") << "document"
                                     << "pdf web" << QStringList();
        QTest::newRow("chat row, one file") << "row"
                                            << "pdf" << QStringList{"5"};
        QTest::newRow("chat row, image data") << "row"
                                              << "image" << QStringList{"3"};
    }
    void drops() {
        QFETCH(QString, area);
        QFETCH(QString, drag);
        QFETCH(QStringList, types);
        Chats s;
        s.open(QStringLiteral("u2"));
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &part : drag.split(' ')) {
            if (part == QLatin1String("pdf"))
                urls << QUrl::fromLocalFile(sparseFile("a.pdf", 1000));
            if (part == QLatin1String("png")) urls << QUrl::fromLocalFile(pngFile("b.png", 50, 40));
            if (part == QLatin1String("big"))
                urls << QUrl::fromLocalFile(sparseFile("c.bin", 1572864000));
            if (part == QLatin1String("web")) urls << QUrl("https://example.org/a.png");
            if (part == QLatin1String("image")) data.setImageData(picture(30, 20));
        }
        if (!urls.isEmpty()) data.setUrls(urls);
        // The drop handlers are called with the data directly, so the drag's state and the areas'
        // visibility play no part here.
        if (area == QLatin1String("document")) s.w->onDocumentDrop(&data);
        if (area == QLatin1String("photo")) s.w->onPhotoDrop(&data);
        if (area == QLatin1String("row")) s.w->onFilesDrop(&data);
        // The check is repeated for a while because pictures are prepared outside the call and
        // reach the chat later than documents.
        QTRY_COMPARE(s.shown().size(), types.size());
        QStringList got;
        for (const QString &line : s.shown())
            got << QString::number(s.message(line.section(' ', 1))->type());
        QCOMPARE(got, types);
    }

    // Pictures in memory: dropped, pasted or from a photo file, sent at their own size or
    // halved, the thumbnail within 640 × 640, "width" and "height" those of the thumbnail;
    // a null picture is refused with a log line; outside security mode only the assistant
    // takes photos.
    void pictures_data() {
        // The expected sizes follow the scaling rules: 4000 × 3000 is halved to 2000 × 1500, and
        // its thumbnail is 640 × 480, while 2000 × 1500 keeps its size and ends up with the same
        // two results.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("full");
        QTest::addColumn<QSize>("thumbnail");
        QTest::newRow("image of 4000 x 3000")
            << "image" << QSize(4000, 3000) << QSize(2000, 1500) << QSize(640, 480);
        QTest::newRow("image of 2000 x 1500")
            << "image" << QSize(2000, 1500) << QSize(2000, 1500) << QSize(640, 480);
        QTest::newRow("photo file of 2000 x 1000")
            << "file" << QSize(2000, 1000) << QSize(2000, 1000) << QSize(640, 320);
        QTest::newRow("photo file of 4000 x 3000")
            << "file" << QSize(4000, 3000) << QSize(2000, 1500) << QSize(640, 480);
    }
    void pictures() {
        QFETCH(QString, entry);
        QFETCH(QSize, source);
        QFETCH(QSize, full);
        QFETCH(QSize, thumbnail);
        Chats s;
        s.open(QStringLiteral("u2"));
        if (entry == QLatin1String("image")) {
            s.w->uploadImage(picture(source.width(), source.height()), QString(), false, QString());
        } else {
            s.w->uploadPhotoPath(pngFile("photo.png", source.width(), source.height()), QString(),
                                 QString());
        }
        QTRY_COMPARE(s.shown().size(), 1);
        const QString uid = s.shown().front().section(' ', 1);
        const Message *m = s.message(uid);
        QCOMPARE(m->type(), Message::Image);
        const Xmpp::Attachment a = m->attachment();
        // The sizes are read back from the files written, so they cover the encoding as well as
        // the scaling.
        QCOMPARE(imageSize(a.sourceUrl()), full);
        QCOMPARE(imageSize(a.thumbUrl()), thumbnail);
        QCOMPARE(QSize(a.width(), a.height()), thumbnail);
        QCOMPARE(a.sourceSize(), QFileInfo(a.sourceUrl()).size());
        QCOMPARE(a.thumbSize(), QFileInfo(a.thumbUrl()).size());
        QCOMPARE(Local::readFileLocation(uid, false).fname, a.sourceUrl());
        QCOMPARE(Local::readFileLocation(uid + "thumb", false).fname, a.thumbUrl());
        QVERIFY(App::photo(uid)->date != 0);
        // The main file comes first in the group and the thumbnail second, the reverse of a
        // picture sent as a document.
        QCOMPARE(s.log.calls("upload"),
                 QStringList{QStringLiteral("uploadImages u2 ids=%1,%1thumb keys=%2,%3 "
                                            "paths=%4,%5 encrypt=1 head=%6")
                                 .arg(uid, a.sourceKey(), a.thumbKey(), a.sourceUrl(), a.thumbUrl(),
                                      a.encryptHead())});
    }

    // Voice clips: the duration in whole seconds of 48,000 samples, the clip kept in memory,
    // no message without a chat, and no end-to-end security for the assistant, channels and
    // bots.
    void voice_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("security");
        // Whole seconds are cut and not rounded: 95,999 / 48,000 is just under 2 and gives 1, and
        // one sample more gives 2. The length comes from the sample count, so the 3000 bytes of
        // the clip do not have to match it.
        QTest::newRow("95,999 samples") << "u2" << 95999 << 1 << true;
        QTest::newRow("96,000 samples") << "u2" << 96000 << 2 << true;
        QTest::newRow("assistant") << "customerservice" << 48000 << 1 << false;
        QTest::newRow("channel") << "ch1" << 48000 << 1 << false;
        QTest::newRow("bot") << "bot_1" << 48000 << 1 << false;
        QTest::newRow("no chat") << "" << 48000 << 0 << false;
    }
    void voice() {
        QFETCH(QString, peer);
        QFETCH(int, samples);
        QFETCH(int, seconds);
        QFETCH(bool, security);
        Chats s;
        if (!peer.isEmpty()) s.open(peer);
        const QByteArray clip(3000, 'v');
        s.w->onAudioRecordDone(clip, samples, QString());
        if (peer.isEmpty()) {
            QCOMPARE(s.w->uploadAudioContent(clip, 1, false, QString(), QString()), QString());
            // A clip's message is made after the call returns, so a short wait is needed before
            // its absence means something.
            QTest::qWait(50);
            QVERIFY(s.shown().isEmpty());
            return;
        }
        QTRY_COMPARE(s.shown().size(), 1);
        const QString uid = s.shown().front().section(' ', 1);
        const Message *m = s.message(uid);
        QCOMPARE(m->type(), Message::Audio);
        QCOMPARE(m->attachment().audioLength(), seconds);
        QCOMPARE(m->attachment().sourceSize(), qint64(clip.size()));
        // A clip's cache file is named by the MD5 hex of the clock's milliseconds alone.
        QCOMPARE(m->attachment().sourceUrl().section('/', -1), md5sum(QString::number(kNowMs)));
        AudioData *audio = App::audio(uid);
        QCOMPARE(audio->security, security);
        QCOMPARE(audio->status, int32(MediaFileUploading));
        QCOMPARE(audio->data(), clip);
        // The clip goes out as one file under the message's own uid, with no thumbnail beside it.
        QCOMPARE(s.log.calls("upload").size(), 1);
        QVERIFY(s.log.calls("upload").front().startsWith("uploadAudio " + peer + " ids=" + uid));
    }

    // The file and photo buttons: the assistant's and a channel's refusals before any dialog,
    // the dialogs' captions and filters, the default attach button remembered, the chosen
    // files sent; the screenshot menu's choice remembered.
    void buttons() {
        Chats s;
        OpenDialog dialog;
        // The dialog object is local to the test while the backend is global, so the old one has
        // to be put back before the end. Otherwise later dialogs would call into a destroyed
        // object.
        FileDialogBackend *before = setFileDialogBackend(&dialog);
        s.open(QStringLiteral("ch1"));
        s.w->onDocumentBtnClick();
        QCOMPARE(s.boxText(), QStringLiteral("Does not support sending documents to Channel"));
        s.w->onDocumentSelect();
        QVERIFY(dialog.shown.isEmpty());
        // The channel refuses documents before a dialog opens, but the photo button does open one,
        // and it remembers itself as the default attach button. Nothing was chosen, so nothing is
        // sent.
        s.w->onPhotoBtnClick();
        QCOMPARE(dialog.shown.size(), 1);
        QCOMPARE(cDefaultAttach(), dbidaPhoto);
        QCOMPARE(dialog.shown[0],
                 QStringLiteral("Choose images|Image files (*.jpg *.jpeg *.png *.gif);;"
                                "Photo files (*.jpg *.jpeg);;") +
                     cFileFilterAll());

        s.open(QStringLiteral("u2"));
        dialog.answer = QStringList{sparseFile("one.txt", 10), sparseFile("two.txt", 20)};
        s.w->onDocumentBtnClick();
        QCOMPARE(cDefaultAttach(), dbidaDocument);
        // The filters are the same as for photos but in another order: all files come first here,
        // and pictures first there. The first filter is the one a file dialog starts with.
        QCOMPARE(dialog.shown[1], QStringLiteral("Choose Files|") + cFileFilterAll() +
                                      ";;Image files (*.jpg *.jpeg *.png *.gif);;"
                                      "Photo files (*.jpg *.jpeg)");
        QCOMPARE(s.shown().size(), 2);
        setFileDialogBackend(before);

        // The saved type is set to the other value first, so that each menu entry has to make a
        // visible change.
        cSetScreenShotType(dbisstCaptureNow);
        s.w->onScreenShotWithoutAppSelect();
        QCOMPARE(cScreenShotType(), dbisstHideWindowFirst);
        s.w->onScreenShotWithAppSelect();
        QCOMPARE(cScreenShotType(), dbisstCaptureNow);
    }

    // Files passed from outside: the chat is opened first; one path is sent as a document with
    // its own checks, several with the checks of several.
    void sendPaths() {
        Chats s;
        s.open(QStringLiteral("u2"));
        // The paths are given relative, as a command line would hand them over, so the working
        // directory must be where the files are. The message has to name the absolute path, which
        // stays right if the directory changes later.
        QDir::setCurrent(cWorkingDir());
        sparseFile("one.txt", 10);
        sparseFile("two.txt", 10);
        cSetSendPaths({QStringLiteral("one.txt")});
        s.w->onSendPaths(QStringLiteral("u2"));
        QCOMPARE(s.log.calls("content."), QStringList{"content.showPeerHistory u2  back=0"});
        QCOMPARE(s.shown().size(), 1);
        QCOMPARE(s.message(s.shown()[0].section(' ', 1))->attachment().sourceUrl(),
                 cWorkingDir() + "one.txt");
        // The first file is sent again and counts as a second message. With two paths, the missing
        // one is reported in the wording for several files and not in that for a single one.
        cSetSendPaths({QStringLiteral("one.txt"), QStringLiteral("missing.txt")});
        s.w->onSendPaths(QStringLiteral("u2"));
        QCOMPARE(s.shown().size(), 2);
        QCOMPARE(s.boxText(), QStringLiteral("Some file does not exist, cannot upload!"));
        // The list is a global setting and would be seen by the tests that follow.
        cSetSendPaths({});
    }

    // The end of each upload kind: the message uid from its entry of the group, the record
    // ready either way; a failure logs the entry the upload runs under and fails the message;
    // success writes the cloud keys and the storage description (Python's compact sorted JSON
    // of the same object) and sends the message, with the sum of both sizes for a group.
    void results_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("ok");
        // `signal` is the beginning of the signal names: "photo" stands for photoReady and
        // photoFailed. A picture sent as a document reports through the document signals.
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("line");
        for (bool ok : {true, false}) {
            const char *how = ok ? "ok" : "failed";
            // The ending of the id follows the order inside the group: a photo has its main file
            // first and logs the bare uid, while a video or a photo-document has the thumbnail
            // first and logs the uid with "thumb".
            QTest::addRow("photo %s", how) << "photo" << ok << "photo"
                                           << "photo result failed with task id %1";
            QTest::addRow("video %s", how) << "video" << ok << "video"
                                           << "video result failed with task id %1thumb";
            QTest::addRow("photo-document %s", how)
                << "photoDocument" << ok << "document"
                << "document result failed with task id %1thumb";
            QTest::addRow("document %s", how) << "document" << ok << "document"
                                              << "document result failed with task id %1";
            QTest::addRow("voice clip %s", how) << "audio" << ok << "audio"
                                                << "audio result failed with task id %1";
        }
    }
    void results() {
        QFETCH(QString, kind);
        QFETCH(bool, ok);
        QFETCH(QString, signal);
        QFETCH(QString, line);
        Uploads s;
        const QString uid = s.send(kind);
        QVERIFY(!uid.isEmpty());
        const QStringList ids = s.uploadIds();
        // The signal's name is put together at run time, so the SIGNAL macro cannot be used. The
        // leading "2" is the mark that macro adds, and QSignalSpy expects it. A voice clip has no
        // thumbnail, so its signal has one text argument fewer.
        QSignalSpy ready(App::main(), qPrintable("2" + signal +
                                                 (signal == "audio"
                                                      ? "Ready(QString,QString,quint64)"
                                                      : "Ready(QString,QString,QString,quint64)")));
        QSignalSpy failed(App::main(), qPrintable("2" + signal + "Failed(QString)"));
        LogCapture capture;
        s.log.clear();
        // Two ids mean a main file with a thumbnail. They are reported together, with sizes of 100
        // and 20, so the sum of 120 checked below can come only from adding both.
        const bool group = ids.size() == 2;
        if (group) {
            QMap<QString, QString> keys{{uid, "KEY"}, {uid + "thumb", "THUMB"}};
            QMap<QString, qint64> sizes{{uid, 100}, {uid + "thumb", 20}};
            s.uploader.groupDone(ok, ids, keys, sizes);
        } else {
            s.uploader.singleDone(ok, uid, "KEY", 100);
        }
        // The status is checked before the outcomes part, because a failed upload also leaves the
        // record ready and not stuck in uploading.
        if (kind == QLatin1String("document") || kind == QLatin1String("photoDocument"))
            QCOMPARE(App::document(uid)->status, int32(MediaFileReady));
        if (kind == QLatin1String("audio"))
            QCOMPARE(App::audio(uid)->status, int32(MediaFileReady));
        Message *m = s.message(uid);
        // A failure leaves the storage description empty, and its one entry in the call log tells
        // the chat about the message. In particular nothing is sent.
        if (!ok) {
            QVERIFY2(logged(capture, "E", line.arg(uid)), qPrintable(capture.text()));
            QCOMPARE(failed.size(), 1);
            QCOMPARE(failed[0][0].toString(), uid);
            QCOMPARE(s.log.calls(), QStringList{"chatMessageSent 2 " + uid});
            QVERIFY(m->storage().isEmpty());
            return;
        }
        QCOMPARE(ready.size(), 1);
        QCOMPARE(ready[0][0].toString(), uid);
        QCOMPARE(ready[0][1].toString(), QStringLiteral("KEY"));
        QCOMPARE(ready[0].last().toULongLong(), quint64(group ? 120 : 100));
        QCOMPARE(s.log.calls().first(), "sendMessage u2 " + uid + " attention=0");
        const Xmpp::Attachment a = m->attachment();
        QCOMPARE(a.sourceKey(), QStringLiteral("KEY"));
        if (group) QCOMPARE(a.thumbKey(), QStringLiteral("THUMB"));
        // The body is written anew after the upload. It has to match the attachment with the keys
        // from the store, since the keys chosen beforehand have been replaced by then.
        QCOMPARE(m->content(), a.dumpToBody());
        // The reference serialisation of the same description.
        QStringList files{a.sourceUrl().section('/', -1)}, keys{"KEY"};
        // Main file first, then thumbnail, in both lists, so that a name and its key stand at the
        // same position.
        if (group) {
            files << a.thumbUrl().section('/', -1);
            keys << "THUMB";
        }
        const PythonResult py = runPython(
            QStringLiteral(
                "import json, sys\n"
                "obj = {'keys': sys.argv[1].split(','), 'files': sys.argv[2].split(','),"
                " 'size': int(sys.argv[3])}\n"
                "sys.stdout.write(json.dumps(obj, separators=(',', ':'), sort_keys=True))\n"),
            {keys.join(','), files.join(','), QString::number(group ? 120 : 100)});
        QVERIFY2(py.ok, qPrintable(py.error));
        // The bytes are compared, so the order of the members and the spacing count as well. For a
        // group the form is {"files":[...],"keys":[...],"size":120}.
        QCOMPARE(m->storage().toUtf8(), py.output);
    }

    // Both files of a group failing: two log lines, the message failed once.
    void groupFailsTwice() {
        Uploads s;
        const QString uid = s.send(QStringLiteral("photoDocument"));
        const QStringList ids = s.uploadIds();
        LogCapture capture;
        s.log.clear();
        // The first report fails the message. The second still logs its line but must not announce
        // the failure to the chat again.
        s.uploader.groupDone(false, ids, {}, {});
        s.uploader.groupDone(false, ids, {}, {});
        QCOMPARE(
            capture.lines().filter("document result failed with task id " + uid + "thumb").size(),
            2);
        QCOMPARE(s.log.calls(), QStringList{"chatMessageSent 2 " + uid});
    }

    // Progress: the counter takes the low 32 bits of the bytes reported for the main file
    // and the item is repainted; a picture sent as a document ignores its thumbnail's reports;
    // pictures from memory and videos show none.
    void progress_data() {
        // `counter` is the value expected in the record, and -1 marks the kinds for which the
        // uploader is given no progress callback at all.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("thumbnail");
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<int>("counter");
        QTest::newRow("document") << "document" << false << quint64(1500) << 1500;
        // 2^32 + 7 bytes leave 7 in the low 32 bits, and that is what the counter must show.
        QTest::newRow("document, beyond 32 bits")
            << "document" << false << ((quint64(1) << 32) + 7) << 7;
        QTest::newRow("photo-document") << "photoDocument" << false << quint64(900) << 900;
        QTest::newRow("photo-document's thumbnail") << "photoDocument" << true << quint64(900) << 0;
        QTest::newRow("voice clip") << "audio" << false << quint64(1200) << 1200;
        QTest::newRow("photo") << "photo" << false << quint64(0) << -1;
        QTest::newRow("video") << "video" << false << quint64(0) << -1;
    }
    void progress() {
        QFETCH(QString, kind);
        QFETCH(bool, thumbnail);
        QFETCH(quint64, bytes);
        QFETCH(int, counter);
        Uploads s;
        const QString uid = s.send(kind);
        QVERIFY(!uid.isEmpty());
        if (counter < 0) {
            QVERIFY(!s.uploader.progress);
            return;
        }
        s.log.clear();
        s.uploader.progress(thumbnail ? uid + "thumb" : uid, bytes);
        const int32 offset = kind == QLatin1String("audio") ? App::audio(uid)->uploadOffset
                                                            : App::document(uid)->uploadOffset;
        QCOMPARE(offset, int32(counter));
        // A report for the main file repaints its item once. One for the thumbnail leaves both the
        // counter and the chat alone.
        QCOMPARE(s.log.calls(), thumbnail ? QStringList() : QStringList{"msgUpdated u2 " + uid});
    }

    // Completion in the own account's chat sends first and asks for the personal store's
    // capacity a second later, once; any other chat asks nothing. A message whose chat shows
    // no item is written and sent all the same.
    void capacity_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("item");
        QTest::addColumn<int>("queries");
        QTest::newRow("own chat") << "u1" << true << 1;
        QTest::newRow("other chat") << "u2" << true << 0;
        QTest::newRow("own chat, no item") << "u1" << false << 1;
    }
    void capacity() {
        QFETCH(QString, peer);
        QFETCH(bool, item);
        QFETCH(int, queries);
        Uploads s;
        s.open(peer);
        // Without the hook the message is not added to its history, so it exists in the registry
        // but has no item on the screen.
        if (!item) s.chatHost.onNewMessage = nullptr;
        const QString uid = s.send(QStringLiteral("document"));
        QVERIFY(!uid.isEmpty());
        QCOMPARE(App::histItemById(peer, uid) != nullptr, item);
        // The stanzas are counted anew at each call, because the test asks twice: right after the
        // upload, when there must be none, and again after the delay.
        const auto capacityQueries = [&] {
            int n = 0;
            for (const SentStanza &iq : s.fx.iqs())
                n += iq.element == QLatin1String("seaweedfscapacity");
            return n;
        };
        s.log.clear();
        s.uploader.singleDone(true, uid, "KEY", 100);
        QCOMPARE(s.log.calls().value(0), "sendMessage " + peer + " " + uid + " attention=0");
        QCOMPARE(capacityQueries(), 0);
        // The query is due one second after completion, and the extra 300 ms leave room for a late
        // timer. Waiting past it also shows that it is asked only once.
        QTest::qWait(1300);
        QCOMPARE(capacityQueries(), queries);
        QVERIFY(s.message(uid)->storage().contains("\"keys\":[\"KEY\"]"));
    }

    // Reports for a message that is gone: one warning each, nothing else.
    void unknownMessage_data() {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("line");
        QTest::newRow("photo uploaded") << "onPhotoUploaded"
                                        << "photo uploaded, but not related message x1";
        QTest::newRow("video uploaded") << "onVideoUploaded"
                                        << "video uploaded, but not related message x1";
        QTest::newRow("document uploaded") << "onDocumentUploaded"
                                           << "doc uploaded, but not related message x1";
        QTest::newRow("audio uploaded") << "onAudioUploaded"
                                        << "audio uploaded, but not related message x1";
        QTest::newRow("photo progress") << "onPhotoProgress"
                                        << "photo progress updated, but not related message x1";
        QTest::newRow("video progress") << "onVideoProgress"
                                        << "video progress updated, but not related message x1";
        QTest::newRow("document progress") << "onDocumentProgress"
                                           << "doc progress updated, but not related message x1";
        QTest::newRow("audio progress") << "onAudioProgress"
                                        << "audio progress updated, but not related message x1";
        QTest::newRow("photo failed") << "onPhotoFailed"
                                      << "photo upload failed, but not related message x1";
        QTest::newRow("video failed") << "onVideoFailed"
                                      << "video upload failed, but not related message x1";
        QTest::newRow("document failed") << "onDocumentFailed"
                                         << "doc upload failed, but not related message x1";
        QTest::newRow("audio failed") << "onAudioFailed"
                                      << "audio upload failed, but not related message x1";
    }
    void unknownMessage() {
        QFETCH(QString, slot);
        QFETCH(QString, line);
        Uploads s;
        LogCapture capture;
        // The slots are called by name through the meta-object, so that one test covers all of
        // them. invokeMethod returns false if no slot takes exactly these arguments, so a changed
        // signature fails here. The slot for audio has no thumbnail key and needs a call of its
        // own.
        const QByteArray name = slot.toLatin1();
        if (slot.endsWith(QLatin1String("Uploaded"))) {
            if (slot == QLatin1String("onAudioUploaded")) {
                QVERIFY(QMetaObject::invokeMethod(
                    s.w.get(), name.constData(), Q_ARG(QString, QStringLiteral("x1")),
                    Q_ARG(QString, QStringLiteral("K")), Q_ARG(qulonglong, 1ULL)));
            } else {
                QVERIFY(QMetaObject::invokeMethod(
                    s.w.get(), name.constData(), Q_ARG(QString, QStringLiteral("x1")),
                    Q_ARG(QString, QStringLiteral("K")), Q_ARG(QString, QStringLiteral("T")),
                    Q_ARG(qulonglong, 1ULL)));
            }
        } else {
            QVERIFY(QMetaObject::invokeMethod(s.w.get(), name.constData(),
                                              Q_ARG(QString, QStringLiteral("x1"))));
        }
        QCOMPARE(capture.lines().filter(line).size(), 1);
        // (Opening the chat may log lines of its own meanwhile.)
        QCOMPARE(capture.lines().filter("not related message").size(), 1);
        QVERIFY(s.log.calls().isEmpty());
    }

    // The storage description names files by what follows the last "/" of their paths.
    void storageFileNames_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("path") << "/a/b/notes.txt"
                              << "notes.txt";
        QTest::newRow("ending in /") << "/a/b/"
                                     << "";
        QTest::newRow("no folder") << "notes.txt"
                                   << "notes.txt";
    }
    void storageFileNames() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        Uploads s;
        // The message is registered by hand with a path that no file stands behind, which is
        // possible because the slot is called directly and no upload runs. The empty thumbnail key
        // and the size of 9 give a description with one file and one key.
        auto *m = new Message(QStringLiteral("f1"));
        m->setType(Message::File);
        m->setWith(QStringLiteral("u2"));
        m->setSrc(QStringLiteral("u1"));
        m->setDir(Message::Send);
        Xmpp::Attachment a;
        a.setSourceUrl(path);
        m->setAttachment(a);
        Xmpp::messageData()->addMessage(QStringLiteral("u2"), m);
        QCOMPARE(s.message(QStringLiteral("f1")), m);
        s.w->onDocumentUploaded(QStringLiteral("f1"), QStringLiteral("K"), QString(), 9);
        QCOMPARE(m->storage(),
                 QStringLiteral("{\"files\":[\"%1\"],\"keys\":[\"K\"],\"size\":9}").arg(name));
    }

    // A report that arrives once the content is gone (signed out) changes nothing.
    void afterSignOut_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("photo-document") << "photoDocument";
        QTest::newRow("document") << "document";
        QTest::newRow("voice clip") << "audio";
    }
    void afterSignOut() {
        QFETCH(QString, kind);
        Uploads s;
        const QString uid = s.send(kind);
        const QStringList ids = s.uploadIds();
        // This destroys the window and with it the content the upload signals go through. The
        // uploader's callbacks are still in place, so the reports below do reach the code and have
        // to find out for themselves that the content is gone.
        s.window.reset();
        QVERIFY(!App::main());
        s.log.clear();
        // A success and then a failure are reported for the same upload. Neither may write the
        // storage description, touch the record's status or log a call.
        if (ids.size() == 2) {
            s.uploader.progress(uid, 10);
            s.uploader.groupDone(true, ids, {{uid, "K"}}, {{uid, 5}});
            s.uploader.groupDone(false, ids, {}, {});
        } else {
            s.uploader.progress(uid, 10);
            s.uploader.singleDone(true, uid, "K", 5);
            s.uploader.singleDone(false, uid, QString(), 0);
        }
        QVERIFY(s.log.calls().isEmpty());
        const int32 status =
            kind == QLatin1String("audio") ? App::audio(uid)->status : App::document(uid)->status;
        QCOMPARE(status, int32(MediaFileUploading));
        QVERIFY(s.message(uid)->storage().isEmpty());
    }

    // Pictures from memory: refused without a picture (logged) or outside security mode but
    // for the assistant; the personal store's prefix once in the own chat; without the peer's
    // bundle shown, parked, asked for and logged.
    void photoContent_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("security");
        QTest::addColumn<bool>("null");
        // The first word of `result` picks the check: "E" for a log line, "box" for a refusal with
        // a box, "sent" for an upload, optionally followed by the key's prefix, and "parked" for
        // the log line of a missing bundle.
        QTest::addColumn<QString>("result");
        QTest::newRow("null picture")
            << "u2" << true << true << "E uploadPhotoContent failed, full or thumb is null";
        QTest::newRow("security mode off")
            << "u2" << false << false << "box Please send photos in security mode";
        QTest::newRow("assistant, security mode off")
            << "customerservice" << false << false << "sent";
        QTest::newRow("own chat") << "u1" << true << false << "sent tavok_";
        QTest::newRow("no bundle")
            << "u3" << true << false << "parked send photo without key bundle %1";
    }
    void photoContent() {
        QFETCH(QString, peer);
        QFETCH(bool, security);
        QFETCH(bool, null);
        QFETCH(QString, result);
        Chats s;
        cSetSecurityMode(security);
        s.open(peer);
        LogCapture capture;
        const QImage image = null ? QImage() : picture(100, 80);
        const QString uid =
            s.w->uploadPhotoContent(image, picture(50, 40), false, QString(), QString());
        if (result.startsWith("E ")) {
            QVERIFY(uid.isEmpty());
            QVERIFY(logged(capture, "E", result.mid(2)));
            return;
        }
        if (result.startsWith("box ")) {
            QVERIFY(uid.isEmpty());
            QCOMPARE(s.boxText(), result.mid(4));
            return;
        }
        QVERIFY(!uid.isEmpty());
        QTRY_COMPARE(s.shown(), QStringList{"newMessageReceived " + uid});
        const Xmpp::Attachment a = s.message(uid)->attachment();
        const QString prefix = result.endsWith("tavok_") ? "tavok_" : "";
        // The cloud key of a picture from memory is the name of its cache file, with the prefix in
        // the own chat. That differs from a document, whose key also hashes the file's own name.
        QCOMPARE(a.sourceKey(), prefix + a.sourceUrl().section('/', -1));
        QCOMPARE(a.thumbKey(), prefix + a.thumbUrl().section('/', -1));
        QCOMPARE(a.sourceKey().count("tavok_"), prefix.isEmpty() ? 0 : 1);
        // The cache files are named by the MD5 hex of the own name, "_", the clock's
        // milliseconds and the picture's index (full picture 0, thumbnail 1).
        QCOMPARE(a.sourceUrl().section('/', -1),
                 md5sum(QStringLiteral("u1_%1%2").arg(kNowMs).arg(0)));
        QCOMPARE(a.thumbUrl().section('/', -1),
                 md5sum(QStringLiteral("u1_%1%2").arg(kNowMs).arg(1)));
        if (result.startsWith("parked")) {
            // Cutting off the first word leaves the log text, where the uid takes the place of %1.
            QVERIFY(logged(capture, "E", result.section(' ', 1).arg(uid)));
            QVERIFY(s.log.calls("upload").isEmpty());
            QCOMPARE(s.w->takeMsgUidsToSendAfterKeyBundle(peer), QStringList{uid});
        } else {
            QCOMPARE(s.log.calls("upload").size(), 1);
        }
    }

    // The quote of a picture or voice clip from memory: exactly one valid reply uid quotes,
    // the composer's as it was at the hand-over; a picture clears the composer's reply.
    void memoryQuote_data() {
        // The quote needs exactly one of the two uids. If both are set the message quotes nothing,
        // even when they are the same, unlike a document, where the composer's reply wins.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("composer");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("picture, composer's") << "photo"
                                             << "m1"
                                             << ""
                                             << "m1";
        QTest::newRow("picture, given") << "photo"
                                        << ""
                                        << "m2"
                                        << "m2";
        QTest::newRow("picture, both") << "photo"
                                       << "m1"
                                       << "m2"
                                       << "";
        QTest::newRow("picture, both the same") << "photo"
                                                << "m1"
                                                << "m1"
                                                << "";
        QTest::newRow("voice, composer's") << "audio"
                                           << "m1"
                                           << ""
                                           << "m1";
        QTest::newRow("voice, both") << "audio"
                                     << "m1"
                                     << "m2"
                                     << "";
    }
    void memoryQuote() {
        QFETCH(QString, kind);
        QFETCH(QString, composer);
        QFETCH(QString, given);
        QFETCH(QString, quoted);
        Chats s;
        s.open(QStringLiteral("u2"));
        // m2 is created as a message in each row, so that a given "m2" refers to something that
        // exists. The composer is then set to m1 or cleared.
        s.replyInComposer(QStringLiteral("u2"), QStringLiteral("m2"));
        if (!composer.isEmpty()) s.replyInComposer(QStringLiteral("u2"), composer);
        else s.w->cancelReply(false);
        QString uid;
        if (kind == QLatin1String("photo")) {
            uid =
                s.w->uploadPhotoContent(picture(60, 40), picture(30, 20), false, given, QString());
        } else if (given.isEmpty()) {
            // The recorder's hand-over: the reply as it was, cancelled at once.
            s.w->onAudioRecordDone(QByteArray(500, 'v'), 48000, QString());
            QVERIFY(s.w->replyToUid().isEmpty());
        } else {
            // Called directly, the voice road leaves the composer's reply as it is, so the test
            // clears it itself; the recorder's hand-over above does that on its own.
            uid = s.w->uploadAudioContent(QByteArray(500, 'v'), 1, false, given, QString());
            s.w->cancelReply(false);
        }
        QTRY_VERIFY(!s.shown().isEmpty());
        // The uid is read from the chat, because onAudioRecordDone returns none. Where a uid was
        // returned, the two must match.
        const QString shownUid = s.shown().last().section(' ', 1);
        if (!uid.isEmpty()) QCOMPARE(shownUid, uid);
        QCOMPARE(s.message(shownUid)->attachment().getReplyMsgUid(), quoted);
        QVERIFY(s.w->replyToUid().isEmpty());
    }

    // A voice clip whose cache file came out empty makes no message; raw content goes the
    // file road as a photo (1) or a document (4) and is dropped for any other type.
    void cachedContent() {
        Chats s;
        s.open(QStringLiteral("u2"));
        // The uid is given out before the clip is written, so it is not empty although no message
        // will follow.
        QVERIFY(!s.w->uploadAudioContent(QByteArray(), 1, false, QString(), QString()).isEmpty());
        s.w->uploadFileContent(QByteArray("plain text"), PrepareMediaDocument);
        QImage image = picture(40, 30);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        s.w->uploadFileContent(png, PrepareMediaPhoto);
        // This type is neither of the two that are handled. The wait of 100 ms below gives a
        // wrongly made third message time to appear before the list is compared.
        s.w->uploadFileContent(QByteArray("other"), 2);
        QTRY_COMPARE(s.shown().size(), 2);
        QTest::qWait(100);
        QStringList types;
        for (const QString &line : s.shown())
            types << QString::number(s.message(line.section(' ', 1))->type());
        QCOMPARE(types, (QStringList{"5", "3"}));
    }

    // The voice clip without the peer's bundle: shown, parked, asked for and logged.
    void voiceWithoutBundle() {
        Chats s;
        s.open(QStringLiteral("u3"));
        LogCapture capture;
        const QString uid =
            s.w->uploadAudioContent(QByteArray(300, 'v'), 1, false, QString(), QString());
        // The message appears after the call has returned, so the check is repeated, unlike for
        // documents and videos, which are shown before their call ends.
        QTRY_COMPARE(s.shown(), QStringList{"newMessageReceived " + uid});
        QVERIFY(logged(capture, "E", "send audio without key bundle " + uid));
        QCOMPARE(s.w->takeMsgUidsToSendAfterKeyBundle(QStringLiteral("u3")), QStringList{uid});
        QVERIFY(!s.fx.iqs().isEmpty());
    }

    // Filing into a category: the numbers captured when the chooser opened go to the
    // server; only a filing of the selection clears the selection.
    void categoryFiling_data() {
        QTest::addColumn<bool>("selection");
        QTest::newRow("the context message") << false;
        QTest::newRow("the selection") << true;
    }
    void categoryFiling() {
        QFETCH(bool, selection);
        Chats s;
        s.open(QStringLiteral("u2"));
        s.replyInComposer(QStringLiteral("u2"), QStringLiteral("m1"));
        HistoryInner *list = s.w->listWidget();
        QVERIFY(list);
        // The item has to be in the history before it can be selected, and it is looked up once
        // more for the selection.
        QTRY_VERIFY(App::histItemById(QStringLiteral("u2"), QStringLiteral("m1")));
        list->selectItem(App::histItemById(QStringLiteral("u2"), QStringLiteral("m1")));
        QCOMPARE(list->selectedItems().size(), 1);
        QVector<int> numbers{4, 9};
        const auto callback = categoryFilingCallback(numbers, list, selection);
        // The vector is emptied after the callback was made. The request must still hold 4 and 9,
        // so the callback has to keep its own copy and not a reference.
        numbers.clear();
        const int before = s.fx.iqs().size();
        callback(77);
        QCOMPARE(s.fx.iqs().size(), before + 1);
        const SentStanza iq = s.fx.iqs().last();
        // Category 77 and the numbers 4 and 9; no source category.
        QCOMPARE(iq.element, QStringLiteral("tavokmessageset"));
        // The request is Base64 around binary data. In the hex form 4d is 77, and 04 and 09 are
        // the two numbers in the order given.
        QCOMPARE(QByteArray::fromBase64(iq.req.toLatin1()).toHex(), QByteArray("084d10041009"));
        // The selection is empty afterwards exactly when it was the thing filed. Filing the
        // context message leaves the user's selection as it was.
        QCOMPARE(list->selectedItems().isEmpty(), selection);
    }

    // The screenshot button starts the capture of the saved mode 160 ms after the click.
    void screenShotButton() {
        Chats s;
        FakeScreenShotHost host;
        ScopedScreenShotHost useHost(&host);
        // The grabber is replaced by one that gives an empty pixmap, so no real screen is needed,
        // and the previous one is kept to be put back at the end.
        const auto grabberBefore =
            ScreenShotStarter::setScreenGrabber([](int) { return QPixmap(); });
        cSetScreenShotType(dbisstHideWindowFirst);
        s.w->onScreenShotBtnClick();
        // Nothing may have happened right after the click, as the capture waits for its delay.
        // After it, the mode that hides the window first must hide the window and then show it
        // again.
        QVERIFY(host.calls.isEmpty());
        QTRY_COMPARE(host.calls, (QStringList{"hide", "show"}));
        ScreenShotStarter::setScreenGrabber(grabberBefore);
        cSetScreenShotType(dbisstCaptureNow);
    }

    // End to end into the own account's chat, through the real uploader, the cloud file
    // manager and the object-store stand-in, encrypted with the own real bundle: the stored
    // objects decrypt to the file sent (a document) and to JPEGs of the picture's sizes (a
    // picture from memory), and the message goes out with the keys the store gave.
    void throughTheStore_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("document") << "document";
        QTest::newRow("picture from memory") << "photo";
    }
    void throughTheStore() {
        QFETCH(QString, kind);
        TestServers::ObjectStoreServer objects;
        // The server has to run before the host is set, since its address is known only then. The
        // file manager is started last, when the host, the certificate, the token answer and the
        // factory are in place.
        QVERIFY(objects.start());
        FakeCloudSessionServices services;
        ScopedCloudSessionServices useServices(&services);
        services.authorities = {objects.caCertificate()};
        services.tokenAnswer = FakeCloudSessionServices::TokenAnswer{true, "tok", 0, {}};
        QVERIFY(QNConf::setUploadHost(objects.baseUrl()));
        cloudFile::initByVendor("qiniu");
        fileManager()->init();
        {
            // The inner block ends the fixture and the real uploader before the file manager they
            // work with is shut down below.
            Uploads s;
            FileUploader real;
            // This takes the place of the recording uploader that the fixture installed, and being
            // declared later it is also taken out first.
            ScopedUploader useReal(&real);
            // The filler keys of the fixture have the right lengths but cannot encrypt anything,
            // so a real bundle replaces them for the own account.
            E2EKeyBundle::generate(QStringLiteral("u1")).loadEntire(s.keys);
            s.open(QStringLiteral("u1"));
            QByteArray original(300000, '\0');
            // The pattern makes displaced or missing blocks show up in the comparison. The product
            // needs 64 bits: 299,999 × 7919 is 2,375,692,081, more than a 32-bit int can hold.
            for (int i = 0; i < original.size(); ++i) original[i] = char((qint64(i) * 7919) >> 3);
            const QString path = cWorkingDir() + QStringLiteral("report.bin");
            QVERIFY(writeFileBytes(path, original));
            const QString uid =
                kind == QLatin1String("document")
                    ? s.w->uploadDocumentPath(path, false, QString(), QString())
                    : s.w->uploadPhotoContent(picture(1600, 1200), picture(640, 480), false,
                                              QString(), QString());
            QVERIFY(!uid.isEmpty());
            // The message is sent only after encryption and upload, which run through the event
            // loop, so the limit is much longer than the usual one.
            QTRY_VERIFY_WITH_TIMEOUT(!s.log.calls("sendMessage").isEmpty(), 20000);
            QCOMPARE(s.log.calls("sendMessage"),
                     QStringList{"sendMessage u1 " + uid + " attention=0"});
            const Message *m = s.message(uid);
            const Xmpp::Attachment a = m->attachment();
            QVERIFY(a.sourceKey().startsWith(QStringLiteral("tavok_")));
            // Each stored object, decrypted with the message's head.
            const auto decrypted = [&](const QString &key) {
                const QString cipher = cWorkingDir() + key + QStringLiteral(".enc");
                // An object the store does not have becomes an empty file, whose decryption must
                // then fail. That gives an empty path, and the caller's check reports it.
                if (!writeFileBytes(cipher,
                                    objects.object(QLatin1Char('/') + key).value_or(QByteArray())))
                    return QString();
                QString plain = cWorkingDir() + key + QStringLiteral(".plain");
                return Orvo::fileDecryption(cipher, plain, a.encryptHead()) > 0 ? plain : QString();
            };
            const QString main = decrypted(a.sourceKey());
            QVERIFY(!main.isEmpty());
            if (kind == QLatin1String("document")) {
                // cmp ends with 0 only if both files have the same bytes, so this compares the
                // whole content and the length.
                QCOMPARE(QProcess::execute(QStringLiteral("cmp"), {path, main}), 0);
            } else {
                const QString thumb = decrypted(a.thumbKey());
                QVERIFY(!thumb.isEmpty());
                const PythonResult pil =
                    runPython(QStringLiteral("import sys\nfrom PIL import Image\n"
                                             "for p in sys.argv[1:]:\n"
                                             "    im = Image.open(p)\n"
                                             "    print(im.format, im.size[0], im.size[1])\n"),
                              {main, thumb});
                QVERIFY2(pil.ok, qPrintable(pil.error));
                QCOMPARE(QString::fromLatin1(pil.output).split('\n', Qt::SkipEmptyParts),
                         (QStringList{"JPEG 1600 1200", "JPEG 640 480"}));
                QVERIFY(m->storage().contains(a.thumbKey()));
            }
            QVERIFY(m->storage().contains(a.sourceKey()));
        }
        // The factory and the upload host are global, so they are reset for the tests that follow,
        // after the manager has stopped using them.
        fileManager()->deinit();
        cloudFile::resetFactory();
        QVERIFY(QNConf::setUploadHost(QString()));
    }

    // With a chat named, its own rules hold, whichever chat is open: a channel refuses, the
    // own account's chat gets the personal store's prefix.
    void namedPeer() {
        Chats s;
        s.open(QStringLiteral("u2"));
        const QString path = sparseFile(QStringLiteral("notes.txt"), 100);
        // The open chat u2 would accept the document, so the refusal can come only from the name
        // passed in. A name that belongs to no known peer, as in the last call, is refused as
        // well.
        QCOMPARE(s.w->uploadDocumentPath(path, false, QString(), QStringLiteral("ch1")), QString());
        QCOMPARE(s.boxText(), QStringLiteral("Does not support sending documents to Channel"));
        const QString uid = s.w->uploadDocumentPath(path, false, QString(), QStringLiteral("u1"));
        QVERIFY(!uid.isEmpty());
        QCOMPARE(s.message(uid)->with(), QStringLiteral("u1"));
        QVERIFY(s.message(uid)->attachment().sourceKey().startsWith(QStringLiteral("tavok_")));
        QCOMPARE(s.w->uploadDocumentPath(path, false, QString(), QStringLiteral("nobody")),
                 QString());
    }

    // A thumbnail that cannot be encoded refuses the file, with the reason logged: no message
    // names a thumbnail that is not there. (Where it cannot be written the same refusal holds;
    // as root here no folder refuses a write.)
    void thumbnailFailures() {
        Chats s;
        s.open(QStringLiteral("u2"));
        const QString png = pngFile(QStringLiteral("small.png"), 60, 40);
        LogCapture capture;
        // The file itself is a good picture, and only the thumbnail passed in is null. The failure
        // therefore has to come from the encoding, and it must stop the upload before a message is
        // made.
        QCOMPARE(s.w->uploadPhotoDocumentPath(png, QImage(), false, QString(), QString()),
                 QString());
        QVERIFY2(logged(capture, "E", "thumbnail of " + png + " not encoded"),
                 qPrintable(capture.text()));
        QVERIFY(s.shown().isEmpty());
        QString error;
        QByteArray bytes;
        // The encoder reports the failure by its result, gives a reason and leaves the byte array
        // empty, so a caller cannot take half a picture for a whole one.
        QVERIFY(!Attach::encodeJpeg(QImage(), &bytes, &error));
        QVERIFY(!error.isEmpty() && bytes.isEmpty());
    }
};

// The macro supplies main() with the application object and runs the slots of the class. The
// include after it is needed because the class with Q_OBJECT is declared in a source file, so its
// generated code has to be compiled together with it.
QTEST_MAIN(ChatAttachTest)
#include "tst_chatattach.moc"
