// Forwarding on the main content of a shown window, over a connected session manager (the
// request fixture's real engines writing into a list) and the history model's test items,
// with a chat screen that records what it is asked: the chats a forward is refused for, what
// goes out when it is sent and in which order, the forwarding bar's texts, channel articles
// (checked against Python's JSON writer), media handed to the uploads again from the local
// copy, links put into drafts, drops onto chats, reading a chat on the server, and the
// refresh of items whose web page changed. With the real chat screen: what its list and its
// panels hand to the content ("Store Message", a contact card, a file) goes out and shows, and
// the title's status line follows the open chat.

#include "app/AppBackground.h"
#include "app/BackgroundWidget.h"
#include "app/ItemRegistry.h"
#include "app/MediaRegistries.h"
#include "app/appaccessors.h"
#include "app/apputils.h"
#include "chat/HistoryWidget.h"
#include "core/settings.h"
#include "crypto/filecrypt.h"
#include "files/CloudFileManager.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/DataTaskServices.h"
#include "files/FileUploader.h"
#include "files/QNConf.h"
#include "files/SessionDataTaskServices.h"
#include "history/History.h"
#include "history/HistoryInner.h"
#include "history/HistoryWorld.h"
#include "lang/lang.h"
#include "mainframeworld.h"
#include "servers/ObjectStoreServer.h"
#include "session/message/ChatMessage.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/traffic/BundledSession.h"
#include "storage/localstorage.h"
#include "support/PythonScript.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/E2EKeyBundles.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/FakeCloudSessionServices.h"
#include "support/fakes/RecordingFileUploader.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QDomDocument>
#include <QFile>
#include <QJsonDocument>
#include <QMimeData>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>

using namespace TestSupport;
using Xmpp::Message;

namespace {

// An item that forwarding may refuse: not forwardable, not to be stored into the own cloud,
// or a service message.
class ForwardItem : public HistoryWorld::TestItem {
public:
    using TestItem::TestItem;
    bool canForward() const override { return forwardable; }
    bool canStoreToOrvo() const override { return storable; }
    bool serviceMsg() const override { return service; }
    bool forwardable = true, storable = true, service = false;
};

// A media element with a reply preview.
class PreviewMedia : public HistoryWorld::TestMedia {
public:
    explicit PreviewMedia(ImagePtr preview)
        : TestMedia(MediaTypePhoto, false), _preview(std::move(preview)) {}
    bool hasReplyPreview() const override { return true; }
    ImagePtr replyPreview() override { return _preview; }

private:
    ImagePtr _preview;
};

class ForwardFactory : public HistoryWorld::TestFactory {
public:
    HistoryItem *createMessage(History *h, HistoryBlock *b, Xmpp::Message *m) override {
        auto *item = new ForwardItem(h, b, m, HistoryItemMessage);
        const QString uid = m->uniqueId();
        item->forwardable = !unforwardable.contains(uid);
        item->storable = !unstorable.contains(uid);
        item->service = service.contains(uid);
        const auto media = mediaOf.find(uid);
        if (preview.contains(uid)) {
            item->media = std::make_unique<PreviewMedia>(preview.value(uid));
        } else if (media != mediaOf.end()) {
            item->media = std::make_unique<HistoryWorld::TestMedia>(media->first, media->second);
        }
        return item;
    }
    QSet<QString> unforwardable, unstorable, service;
    QHash<QString, ImagePtr> preview;
};

template <typename Kind>
void addPeer(Kind *(Xmpp::Peers::*adder)(Kind *, bool), const QString &name, const QString &nick) {
    Kind passed(name);
    passed.setAutoSave(false);
    passed.setNickname(nick);
    (Xmpp::peerData()->*adder)(&passed, false)->setAutoSave(false);
}

Xmpp::Group *group(const QString &name) { return Xmpp::peerData()->peer(name)->asGroup(); }

// The connected account u1 (contact u2, group u1_1 "Room") with the customer-service account
// u9, the channel c1, the bot bot_1, the voice-only group u1_2, the muted group u1_3 owned by
// u2 with u1 as manager and the muted group u1_4 owned by u1; the content on a shown window
// with the recording pages of mainframeworld.h.
struct World : TrafficTest::BundledSession {
    InitOpenSSL openssl;
    CallLog log;
    FakeClientIdentity identity;
    ScopedClientIdentity useIdentity{&identity};
    ForwardFactory factory;
    HistoryWorld::ScopedFactory useFactory{&factory};
    HistoryWorld::RecordingServices services{&log};
    HistoryWorld::ScopedServices useServices{&services};
    std::unique_ptr<Histories> histories = std::make_unique<Histories>();
    std::unique_ptr<HistoryWorld::ScopedHistoryRegistry> useRegistry =
        std::make_unique<HistoryWorld::ScopedHistoryRegistry>(histories.get());
    FakeWindowScreens screens{&log};
    MainScreens mainScreens{&screens};
    ScopedInstall<WindowScreens, &setWindowScreens> useScreens{&mainScreens};
    Pages pages{&log};
    ScopedInstall<MainPages, &setMainPages> usePages{&pages};
    std::unique_ptr<ShownWindow> shown;
    const bool securityBefore = cSecurityMode();
    const bool wideBefore = cWideMode();

    // With `realChatScreen` the content holds the real chat screen, uploads and all.
    explicit World(bool realChatScreen = false) {
        pages.realChatScreen = realChatScreen;
        cSetSecurityMode(false);
        cSetWideMode(true);
        Xmpp::setCustomerServer("u9");
        addPeer(&Xmpp::Peers::addUser, "u9", "Service");
        addPeer(&Xmpp::Peers::addChannel, "c1", "News");
        addPeer(&Xmpp::Peers::addBot, "bot_1", "Helper");
        addPeer(&Xmpp::Peers::addGroup, "u1_2", "Voices");
        group("u1_2")->setOwner("u2");
        group("u1_2")->setVoiceState(true);
        addPeer(&Xmpp::Peers::addGroup, "u1_3", "Quiet");
        group("u1_3")->setOwner("u2");
        group("u1_3")->setManagers(QVariantMap{{"u1", "u1"}});
        group("u1_3")->setForbiddenState(true);
        addPeer(&Xmpp::Peers::addGroup, "u1_4", "Mine");
        group("u1_4")->setOwner("u1");
        group("u1_4")->setForbiddenState(true);
        for (const char *peer : {"u1", "u2", "u1_1", "u1_2", "u1_3", "u1_4"}) giveBundle(peer);
        shown = std::make_unique<ShownWindow>();
        shown->window->resize(1000, 700);
        QCoreApplication::processEvents();
        log.clear();
    }
    ~World() {
        shown.reset();
        histories.reset();
        useRegistry.reset();
        // The records first: they point at the pictures.
        (void)App::clearMediaRegistries();
        clearAllImages();
        for (Image *image : images) delete image;
        App::pressedItem(QString());
        App::pressedLinkItem(QString());
        App::setContextItem(QString());
        Xmpp::setCustomerServer(QString());
        cSetSecurityMode(securityBefore);
        cSetWideMode(wideBefore);
    }

    // A picture of that size, deleted with the world.
    ImagePtr picture(int w, int h) {
        QPixmap pixmap(w, h);
        pixmap.fill(Qt::red);
        ImagePtr image(pixmap, "PNG");
        images.push_back(image.get());
        return image;
    }
    std::vector<Image *> images;

    TWindow *window() const { return shown->window.get(); }
    MainWidget *main() const { return static_cast<MainWidget *>(window()->mainWidget()); }
    ChatScreen *chat() const { return static_cast<ChatScreen *>(main()->historyWidget()); }

    // A stored message of u2's chat (from `src`), shown in its history as an item.
    Message *stored(const QString &uid, Message::ChatMessageType type = Message::Text,
                    quint64 time = 1000, const QString &content = QString(),
                    const QString &src = QStringLiteral("u2")) {
        RegistryTest::Spec s;
        s.uid = uid;
        s.with = QStringLiteral("u2");
        s.src = src;
        s.type = type;
        s.time = time;
        s.content = content;
        Message *m = RegistryTest::store(s);
        App::history(s.with)->addNewMessage(m, NewMessageLast);
        return m;
    }
    // The chat screen's selection: these messages of u2's chat.
    void select(const QStringList &uids) {
        chat()->selected.clear();
        for (const QString &uid : uids) chat()->selected.insert(uid, App::histItemById("u2", uid));
    }
    QStringList waiting() const { return main()->forwardingItems().keys(); }

    // The messages written that are stored messages (not receipts), each parsed.
    QList<Xmpp::ChatMessage> written() const {
        QList<Xmpp::ChatMessage> out;
        for (const SentStanza &s : fx.messages()) {
            QDomDocument doc;
            doc.setContent(s.xml, true);
            Xmpp::ChatMessage wire;
            wire.parse(doc.documentElement());
            if (!wire.ctrlMsgType().contains(QLatin1String("receipt"))) out << wire;
        }
        return out;
    }
    // As "chat type content" of the stored message each one is.
    QStringList sent() const {
        QStringList out;
        for (const Xmpp::ChatMessage &wire : written()) {
            const Message *m = Xmpp::messageData()->message(wire.uniqueId());
            out << (m ? QStringLiteral("%1 %2 %3")
                            .arg(m->with())
                            .arg(int(m->type()))
                            .arg(m->content())
                      : QStringLiteral("unknown ") + wire.uniqueId());
        }
        return out;
    }
    QStringList sentUids() const {
        QStringList out;
        for (const Xmpp::ChatMessage &wire : written()) out << wire.uniqueId();
        return out;
    }
    QStringList readReports() const {
        QStringList out;
        for (const SentStanza &s : fx.messages()) {
            QDomDocument doc;
            doc.setContent(s.xml, true);
            Xmpp::ChatMessage wire;
            wire.parse(doc.documentElement());
            if (wire.ctrlMsgType().contains(QLatin1String("read"))) {
                out << wire.to().section('@', 0, 0).section('.', 0, 0);
            }
        }
        return out;
    }
    QStringList uploads() const { return log.calls("history.upload"); }
    // The box on the window's layer: "inform <text>", "confirm <text>" or "none".
    QString layerBox() const {
        BackgroundWidget *host = window()->layerHost();
        auto *box = qobject_cast<ConfirmBox *>(host ? host->currentBox() : nullptr);
        if (!box) return "none";
        return (box->informative() ? "inform " : "confirm ") + box->message().text().original();
    }
    // Every one-button box put up so far (the replaced ones go only on the next turn).
    int informs() const {
        int n = 0;
        for (ConfirmBox *box : window()->findChildren<ConfirmBox *>()) n += box->informative();
        return n;
    }
    QString page() const {
        Xmpp::Peer *peer = main()->historyPeer();
        return peer ? peer->name() : QString("none");
    }
};

using ScopedStore = ScopedInstall<DataTaskServices, &setDataTaskServices>;

// The object an upload left in the store, decrypted with the message's head into a file.
QByteArray decryptedObject(TestServers::ObjectStoreServer &objects, const Message *m) {
    const Xmpp::Attachment a = m->attachment();
    const QString cipher = cWorkingDir() + m->uniqueId() + QStringLiteral(".enc");
    QString plain = cWorkingDir() + m->uniqueId() + QStringLiteral(".plain");
    QFile out(cipher);
    if (!out.open(QIODevice::WriteOnly)) return {};
    out.write(objects.object(QLatin1Char('/') + a.sourceKey()).value_or(QByteArray()));
    out.close();
    if (Orvo::fileDecryption(cipher, plain, a.encryptHead()) <= 0) return {};
    QFile in(plain);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

QString forwardCant() { return "inform " + QString(lang(lng_forward_cant)); }

} // namespace

class MainForwardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> env;

private slots:
    void initTestCase() {
        qunsetenv("DISPLAY");
        env = std::make_unique<WidgetTestEnv>();
    }
    void cleanupTestCase() { env.reset(); }
    void init() {
        cSetRetinaFactor(1);
        cSetIntRetinaFactor(1);
    }

    // Which forwards are taken up: refused ones tell why, keep nothing waiting and leave the
    // open chat alone; taken ones open the target with the messages waiting.
    void takingUp_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("what");
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QStringList>("waiting");
        QTest::newRow("muted group, a manager")
            << "u1_3" << int(ForwardSelectedMessages) << QStringList{"t1"} << QStringList();
        QTest::newRow("muted group, the owner")
            << "u1_4" << int(ForwardSelectedMessages) << QStringList{"t1"} << QStringList{"t1"};
        QTest::newRow("unknown chat")
            << "u77" << int(ForwardSelectedMessages) << QStringList{"t1"} << QStringList();
        QTest::newRow("voice-only, pressed message")
            << "u1_2" << int(ForwardPressedMessage) << QStringList() << QStringList();
        QTest::newRow("voice-only, pressed link")
            << "u1_2" << int(ForwardPressedLinkMessage) << QStringList() << QStringList();
        QTest::newRow("voice-only, browser article")
            << "u1_2" << int(ForwardBrowserArticle) << QStringList() << QStringList();
        // The refused selection is dropped: the next text sent there must not take it along.
        QTest::newRow("voice-only, an image and a voice message")
            << "u1_2" << int(ForwardSelectedMessages) << QStringList{"i1", "v1"} << QStringList();
        QTest::newRow("voice-only, voice messages alone")
            << "u1_2" << int(ForwardSelectedMessages) << QStringList{"v1", "v2"}
            << QStringList{"v1", "v2"};
        QTest::newRow("a user, the selection")
            << "u2" << int(ForwardSelectedMessages) << QStringList{"t1", "i1"}
            << QStringList{"i1", "t1"};
        QTest::newRow("a user, the context message")
            << "u2" << int(ForwardContextMessage) << QStringList{"i1"} << QStringList{"t1"};
        QTest::newRow("the own account, the pressed message")
            << "u1" << int(ForwardPressedMessage) << QStringList{"i1"} << QStringList{"v2"};
    }
    void takingUp() {
        QFETCH(QString, target);
        QFETCH(int, what);
        QFETCH(QStringList, selection);
        QFETCH(QStringList, waiting);
        World w;
        w.stored("t1");
        w.factory.mediaOf.insert("i1", {MediaTypePhoto, false});
        w.factory.mediaOf.insert("v1", {MediaTypeAudio, false});
        w.factory.mediaOf.insert("v2", {MediaTypeAudio, false});
        w.stored("i1", Message::Image);
        w.stored("v1", Message::Audio);
        w.stored("v2", Message::Audio);
        w.select(selection);
        App::setContextItem("t1");
        App::pressedItem("v2");
        w.main()->showPeerHistory("u1_1", QString(), false);
        w.log.clear();

        const bool taken = !waiting.isEmpty();
        QCOMPARE(w.main()->onForward(target, ForwardWhatMessages(what)), taken);
        QCOMPARE(w.waiting(), waiting);
        QCOMPARE(w.main()->hasForwardingItems(), taken);
        QCOMPARE(w.layerBox(), taken ? QString("none") : forwardCant());
        QCOMPARE(w.page(), taken ? target : QString("u1_1"));
        const QStringList shown{"history.clearSelected", "history.updateForwarding"};
        QCOMPARE(w.log.calls().filter(QRegularExpression("clearSelected|updateForwarding")),
                 taken ? shown : QStringList());
        QVERIFY(w.sent().isEmpty());
    }

    // The browser helper's article: a question per kind of chat (or a refusal, taken up all
    // the same); the confirmed question sends the article shown now.
    void browserArticle_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("box");
        QTest::newRow("customer service")
            << "u9"
            << "inform Does not support sending article to Orvo Pondra";
        QTest::newRow("channel") << "c1"
                                 << "inform Does not support sending article to channel";
        QTest::newRow("bot") << "bot_1"
                             << "inform Does not support sending article to bot";
        QTest::newRow("own account") << "u1"
                                     << "confirm Share article to my Orvo Cloud?";
        QTest::newRow("user") << "u2"
                              << "confirm Share article to friend Nick u2?";
        QTest::newRow("group") << "u1_1"
                               << "confirm Share article to group Room?";
    }
    void browserArticle() {
        QFETCH(QString, target);
        QFETCH(QString, box);
        World w;
        App::history(target);
        BrowserHelperOpeners openers;
        openers.currentArticleContent = [] { return QString("[{\"article_id\":\"a9\"}]"); };
        const BrowserHelperOpeners previous = setBrowserHelperOpeners(openers);
        QVERIFY(w.main()->onForward(target, ForwardBrowserArticle));
        QCOMPARE(w.layerBox(), box);
        QVERIFY(w.sent().isEmpty());
        if (box.startsWith("confirm")) {
            auto *asked = qobject_cast<ConfirmBox *>(w.window()->layerHost()->currentBox());
            QTest::mouseClick(asked->confirmButton(), Qt::LeftButton);
            QCOMPARE(w.sent().size(), 1);
            QVERIFY(w.sent().first().startsWith(target + " 10 [{\"article_id\":\"a9\""));
        }
        setBrowserHelperOpeners(previous);
    }

    // What goes out when the waiting messages are sent into a chat, and the boxes shown.
    void sending_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("uploads");
        QTest::addColumn<QString>("box");
        const QStringList none;
        QTest::newRow("texts, a card and a share")
            << "u1_1" << QStringList{"t1", "k1", "s1"}
            << QStringList{"u1_1 1 first", "u1_1 7 {\"card\":1}", "u1_1 11 shared"} << none
            << "none";
        QTest::newRow("self-destroying, poll and review skipped silently")
            << "u1_1" << QStringList{"b1", "p1", "r1", "t2"} << QStringList{"u1_1 1 second"} << none
            << "none";
        QTest::newRow("not forwardable")
            << "u1_1" << QStringList{"n1", "t1"} << QStringList{"u1_1 1 first"} << none << "none";
        QTest::newRow("into the own account: what may be stored")
            << "u1" << QStringList{"n1", "n2"} << QStringList{"u1 1 keep"} << none << "none";
        QTest::newRow("into a channel") << "c1" << QStringList{"t1"} << none << none << "none";
        // A bot reads the person's texts and takes shares and media as any chat does.
        QTest::newRow("into a bot: a text, a share and an image")
            << "bot_1" << QStringList{"t1", "s1", "i1"}
            << QStringList{"bot_1 1 first", "bot_1 11 shared"}
            << QStringList{"history.upload photo 64x32 20x10 attention=0 reply= to bot_1"}
            << "none";
        QTest::newRow("customer service, a card among the texts")
            << "u9" << QStringList{"t1", "k1"} << none << none
            << "inform " + QString(lang(lng_attach_unsupported_msg_send_to_orvo_pondra));
        QTest::newRow("customer service, a file among the texts")
            << "u9" << QStringList{"t1", "f1"} << none << none
            << "inform " + QString(lang(lng_attach_unsupported_msg_send_to_orvo_pondra));
        QTest::newRow("customer service, a text, an image and a voice message")
            << "u9" << QStringList{"t1", "i1", "v1"} << QStringList{"u9 1 first"}
            << QStringList{"history.upload photo 64x32 20x10 attention=0 reply= to u9",
                           "history.upload audio clip 3 attention=0 reply= to u9"}
            << "none";
        // The group turned voice-only after the forward was taken up.
        QTest::newRow("voice-only group: only the voice message")
            << "u1_2" << QStringList{"t1", "v1"} << none
            << QStringList{"history.upload audio clip 3 attention=0 reply= to u1_2"} << "none";
    }
    void sending() {
        QFETCH(QString, target);
        QFETCH(QStringList, selection);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, uploads);
        QFETCH(QString, box);
        World w;
        w.factory.unforwardable = {"n1", "n2"};
        w.factory.unstorable = {"n2"};
        w.factory.mediaOf.insert("v1", {MediaTypeAudio, false});
        w.stored("t1", Message::Text, 1000, "first");
        w.stored("t2", Message::Text, 1100, "second");
        w.stored("k1", Message::Card, 1200, "{\"card\":1}");
        w.stored("s1", Message::Share, 1300, "shared");
        w.stored("b1", Message::Text, 1400)->setBurnType(Message::BurnShould);
        w.stored("p1", Message::GroupVote, 1500);
        w.stored("r1", Message::GroupReview, 1600);
        w.stored("n1", Message::Text, 1700, "keep");
        w.stored("n2", Message::Text, 1800, "drop");
        w.stored("i1", Message::Image, 1900);
        App::photoSet("i1", 1, w.picture(20, 10), ImagePtr(), w.picture(64, 32));
        w.stored("v1", Message::Audio, 2000);
        App::audio("v1")->setData("clip");
        App::audio("v1")->duration = 3;
        w.stored("f1", Message::File, 2100);
        if (target == "u1_2") group("u1_2")->setVoiceState(false);
        w.select(selection);
        QVERIFY(w.main()->onForward(target, ForwardSelectedMessages));
        if (target == "u1_2") group("u1_2")->setVoiceState(true);
        w.log.clear();

        w.main()->finishForwarding(App::history(target), false);
        QCOMPARE(w.sent(), sent);
        QCOMPARE(w.uploads(), uploads);
        QCOMPARE(w.layerBox(), box);
        QVERIFY(!w.main()->hasForwardingItems());
        // Nothing of the originals is reused.
        for (const QString &uid : w.sentUids()) QVERIFY(!selection.contains(uid));
        // Each copy goes on the road of the target's kind of chat.
        if (target == "bot_1") {
            for (const Xmpp::ChatMessage &wire : w.written())
                QCOMPARE(wire.chatType(), QString("bot"));
        }
    }

    // A bot chat takes no contact card and no channel article from the person: a selection
    // holding one is refused whole when it is taken up, in the words the other ways of
    // sending it there use, the open chat left alone and nothing waiting to go with the next
    // text sent into the bot chat.
    void refusedByABot_data() {
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QString>("box");
        QTest::newRow("a card among the texts")
            << QStringList{"t1", "k1"} << "inform " + QString(lang(lng_bot_not_support_send_card));
        QTest::newRow("a channel article")
            << QStringList{"a1"} << "inform " + QString(lang(lng_channel_cant_share_to_bot));
    }
    void refusedByABot() {
        QFETCH(QStringList, selection);
        QFETCH(QString, box);
        World w;
        w.stored("t1", Message::Text, 1000, "first");
        w.stored("k1", Message::Card, 1100, "{\"card\":1}");
        w.stored("a1", Message::ChannelArticle, 1200, "[{\"article_id\":\"a9\"}]");
        w.select(selection);
        w.main()->showPeerHistory("u1_1", QString(), false);
        QVERIFY(!w.main()->onForward("bot_1", ForwardSelectedMessages));
        QCOMPARE(w.layerBox(), box);
        QVERIFY(!w.main()->hasForwardingItems());
        QCOMPARE(w.page(), QString("u1_1"));
    }

    // The messages go out in the order they were written, not in the order of their uids;
    // each copy has a uid of its own, and the originals stay as they were.
    void writtenOrder() {
        World w;
        w.stored("z1", Message::Text, 1000, "one");
        w.stored("a2", Message::Text, 3000, "three");
        w.stored("m3", Message::Text, 2000, "two");
        w.select({"z1", "a2", "m3"});
        QVERIFY(w.main()->onForward("u1_1", ForwardSelectedMessages));
        w.main()->finishForwarding(App::history("u1_1"), false);
        QCOMPARE(w.sent(), (QStringList{"u1_1 1 one", "u1_1 1 two", "u1_1 1 three"}));
        const QStringList uids = w.sentUids();
        QCOMPARE(QSet<QString>(uids.begin(), uids.end()).size(), 3);
        for (const QString &uid : uids) QVERIFY(!QStringList({"z1", "a2", "m3"}).contains(uid));
        QCOMPARE(Xmpp::messageData()->message("z1")->with(), QString("u2"));
        // Sent as attention messages when asked.
        w.select({"z1"});
        QVERIFY(w.main()->onForward("u1_1", ForwardSelectedMessages));
        w.main()->finishForwarding(App::history("u1_1"), true);
        QVERIFY(Xmpp::messageData()->message(w.sentUids().last())->attention());
    }

    // Media without a local copy are told once per forward; the rest of it still goes.
    void missingCopiesToldOnce() {
        World w;
        w.stored("t1", Message::Text, 1000, "first");
        w.stored("f1", Message::File, 1100);
        w.stored("f2", Message::File, 1200);
        w.select({"f1", "t1", "f2"});
        QVERIFY(w.main()->onForward("u1_1", ForwardSelectedMessages));
        const int before = w.informs();
        w.main()->finishForwarding(App::history("u1_1"), false);
        QCOMPARE(w.informs() - before, 1);
        QCOMPARE(w.layerBox(), "inform " + QString(lang(lng_forward_cant_need_download_first)));
        QCOMPARE(w.sent(), QStringList{"u1_1 1 first"});
    }

    // The bar's two lines and what it shows of a single message.
    void bar_data() {
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("serviceColor");
        QTest::addColumn<bool>("preview");
        QTest::newRow("one text") << QStringList{"t1"} << "Nick u2"
                                  << "first" << false << false;
        QTest::newRow("one service message") << QStringList{"e1"} << "Nick u2"
                                             << "service" << true << false;
        QTest::newRow("one image with its preview") << QStringList{"i1"} << "Nick u2"
                                                    << "sent you a picture" << true << true;
        QTest::newRow("two from one sender") << QStringList{"t1", "t2"} << "Nick u2"
                                             << "2 forwarded messages" << true << false;
        QTest::newRow("two senders") << QStringList{"t1", "x3"} << "Nick u2 and Nick u3"
                                     << "2 forwarded messages" << true << false;
        QTest::newRow("three senders") << QStringList{"t1", "x3", "x4"} << "Nick u2 and 2 others"
                                       << "3 forwarded messages" << true << false;
    }
    void bar() {
        QFETCH(QStringList, selection);
        QFETCH(QString, from);
        QFETCH(QString, text);
        QFETCH(bool, serviceColor);
        QFETCH(bool, preview);
        World w;
        const ImagePtr shown = w.picture(8, 8), before = w.picture(4, 4);
        w.factory.service = {"e1"};
        w.factory.preview.insert("i1", shown);
        w.stored("t1", Message::Text, 1000, "first");
        w.stored("t2", Message::Text, 1100, "second");
        w.stored("e1", Message::Text, 1150, "service");
        w.stored("i1", Message::Image, 1200);
        w.stored("x3", Message::Text, 1300, "third", "u3");
        w.stored("x4", Message::Text, 1400, "fourth", "u4");
        w.select(selection);
        QVERIFY(w.main()->onForward("u1_1", ForwardSelectedMessages));
        Text *fromLine = nullptr, *textLine = nullptr;
        bool service = !serviceColor;
        ImagePtr got = before;
        w.main()->fillForwardingInfo(fromLine, textLine, service, got);
        QVERIFY(fromLine && textLine);
        QCOMPARE(fromLine->original(), from);
        QCOMPARE(textLine->original(), text);
        QCOMPARE(service, serviceColor);
        QCOMPARE(got.get() == shown.get(), preview);
        QCOMPARE(got.get() == before.get(), !preview);

        // Dropped: nothing is filled any more.
        w.main()->cancelForwarding();
        QCOMPARE(w.log.calls("history.forwardingCancelled").size(), 1);
        w.main()->cancelForwarding();
        QCOMPARE(w.log.calls("history.forwardingCancelled").size(), 1);
        fromLine = textLine = nullptr;
        w.main()->fillForwardingInfo(fromLine, textLine, service, got);
        QVERIFY(!fromLine && !textLine);
    }

    // A channel message of several articles becomes one message per article, each holding
    // the article's copied members as Python's JSON writer writes them (sorted, compact);
    // "allow_forwarding" only where the article had it.
    void articles() {
        World w;
        const QString source = QString::fromUtf8(
            R"([{"article_id":"a1","channel_inner_id":"c7","title":"Über uns","digest":"short",)"
            R"("title_img_key":"k1","update_time":1700000000123,"channel_name":"News",)"
            R"("allow_forwarding":false,"author":"not copied"},)"
            R"({"article_id":42,"title":"Second","channel_name":"News"}])");
        w.stored("a1", Message::ChannelArticle, 1000, source);
        App::history("u1_1");
        const QStringList uids = w.main()->forwardMessage("u1_1", "a1", false);
        QCOMPARE(uids.size(), 2);
        const PythonResult expected = runPython(
            "import json, sys\n"
            "for a in json.loads(sys.stdin.buffer.read().decode('utf-8')):\n"
            "    o = {k: a[k] if isinstance(a.get(k), str) else '' for k in\n"
            "         ('article_id', 'channel_inner_id', 'title', 'digest', 'title_img_key',\n"
            "          'channel_name')}\n"
            "    o['update_time'] = a.get('update_time')\n"
            "    if 'allow_forwarding' in a: o['allow_forwarding'] = bool(a['allow_forwarding'])\n"
            "    line = json.dumps([o], sort_keys=True, separators=(',', ':'), "
            "ensure_ascii=False)\n"
            "    sys.stdout.buffer.write(line.encode('utf-8') + b'\\n')\n",
            {}, source.toUtf8());
        QVERIFY2(expected.ok, qPrintable(expected.error));
        const QStringList lines = QString::fromUtf8(expected.output).trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const Message *m = Xmpp::messageData()->message(uids.at(i));
            QCOMPARE(m->type(), Message::ChannelArticle);
            QCOMPARE(m->with(), QString("u1_1"));
            QCOMPARE(m->content(), lines.at(i));
        }
        QCOMPARE(w.sentUids(), uids);

        // Not an array, not JSON, or no history of the chat: nothing.
        QVERIFY(w.main()->forwardArticles("u1_1", "{\"article_id\":\"a1\"}", false).isEmpty());
        QVERIFY(w.main()->forwardArticles("u1_1", "not json", false).isEmpty());
        QVERIFY(w.main()->forwardArticles("u1_9", "[{}]", false).isEmpty());
        QCOMPARE(w.sentUids().size(), 2);
    }

    // A failed article is resent as a forward into its own chat: a new message per article.
    void failedArticleResent() {
        World w;
        Message *failed = w.stored("f9", Message::ChannelArticle, 1000,
                                   "[{\"article_id\":\"a1\"},{\"article_id\":\"a2\"}]");
        failed->setState(Message::Error);
        w.main()->resendFailedMsg("u2", "f9");
        const QString copy = "[{\"article_id\":\"%1\",\"channel_inner_id\":\"\","
                             "\"channel_name\":\"\",\"digest\":\"\",\"title\":\"\","
                             "\"title_img_key\":\"\",\"update_time\":null}]";
        // Then the failed one is withdrawn on the peer's devices.
        QCOMPARE(w.sent().mid(0, 2),
                 (QStringList{"u2 10 " + copy.arg("a1"), "u2 10 " + copy.arg("a2")}));
    }

    // The browser helper's articles go like any others; the open chat of that peer shows
    // them at its end.
    void articlesFromTheBrowser() {
        World w;
        App::history("u2");
        w.main()->showPeerHistory("u2", QString(), false);
        w.log.clear();
        const QStringList uids =
            w.main()->forwardArticlesFromWebbroswer("u2", "[{\"article_id\":\"a1\"}]");
        QCOMPARE(uids.size(), 1);
        QCOMPARE(w.log.calls().filter(QRegularExpression("peerMessagesUpdated|fastShowAtEnd")),
                 (QStringList{"history.peerMessagesUpdated", "history.fastShowAtEnd"}));
        w.log.clear();
        App::history("u1_1");
        QCOMPARE(w.main()->forwardArticlesFromWebbroswer("u1_1", "[{}]").size(), 1);
        QVERIFY(w.log.calls("history.fastShowAtEnd").isEmpty());
    }

    // Media go to the uploads again from the local copy; without one the user is asked to
    // download first (collecting into the own account says so), a voice message without a
    // duration goes nowhere without a word.
    void media_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("upload");
        QTest::addColumn<QString>("box");
        const QString forward = "inform " + QString(lang(lng_forward_cant_need_download_first));
        const QString collect = "inform " + QString(lang(lng_collect_cant_need_download_first));
        QTest::newRow("photo") << "photo"
                               << "u1_1"
                               << "photo 64x32 20x10 attention=0 reply= to u1_1"
                               << "none";
        QTest::newRow("photo without its thumbnail") << "photo, no thumbnail"
                                                     << "u1_1"
                                                     << "photo 64x32 0x0 attention=0 reply= to u1_1"
                                                     << "none";
        QTest::newRow("photo not loaded") << "photo, not loaded"
                                          << "u1_1"
                                          << "" << forward;
        QTest::newRow("photo not loaded, collected") << "photo, not loaded"
                                                     << "u1"
                                                     << "" << collect;
        QTest::newRow("voice clip in memory") << "voice"
                                              << "u1_1"
                                              << "audio clip 3 attention=0 reply= to u1_1"
                                              << "none";
        QTest::newRow("voice clip from its file") << "voice, file"
                                                  << "u1_1"
                                                  << "audio from file 3 attention=0 reply= to u1_1"
                                                  << "none";
        QTest::newRow("voice clip without a duration") << "voice, no duration"
                                                       << "u1_1"
                                                       << ""
                                                       << "none";
        QTest::newRow("voice clip whose file is gone") << "voice, file gone"
                                                       << "u1_1"
                                                       << "" << forward;
        QTest::newRow("video") << "video"
                               << "u1_1"
                               << "video clip.mp4 20x10 attention=0 reply= to u1_1"
                               << "none";
        QTest::newRow("video without its file") << "video, gone"
                                                << "u1_1"
                                                << "" << forward;
        QTest::newRow("file") << "file"
                              << "u1"
                              << "document report.pdf attention=0 reply= to u1"
                              << "none";
        QTest::newRow("file without its copy, collected") << "file, gone"
                                                          << "u1"
                                                          << "" << collect;
    }
    void media() {
        QFETCH(QString, kind);
        QFETCH(QString, target);
        QFETCH(QString, upload);
        QFETCH(QString, box);
        World w;
        QTemporaryDir dir;
        const auto file = [&dir](const QString &name, const QByteArray &bytes) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::WriteOnly)) f.write(bytes);
            return f.fileName();
        };
        App::history(target);
        QString uid = "m1";
        if (kind.startsWith("photo")) {
            w.stored(uid, Message::Image);
            if (kind != "photo, not loaded") {
                App::photoSet(uid, 1, kind == "photo" ? w.picture(20, 10) : ImagePtr(), ImagePtr(),
                              w.picture(64, 32));
            }
        } else if (kind.startsWith("voice")) {
            w.stored(uid, Message::Audio);
            AudioData *clip = App::audio(uid);
            clip->duration = kind == "voice, no duration" ? 0 : 3;
            if (kind == "voice" || kind == "voice, no duration") clip->setData("clip");
            if (kind == "voice, file") {
                clip->location = FileLocation(StorageFileUnknown, file("clip.amr", "from file"));
            }
            if (kind == "voice, file gone") clip->location.fname = dir.filePath("gone.amr");
        } else if (kind.startsWith("video")) {
            w.stored(uid, Message::Video);
            if (kind == "video") {
                Local::writeFileLocation(
                    uid, FileLocation(StorageFileUnknown, file("clip.mp4", "video bytes")));
            }
            App::videoSet(uid, QString(), nullptr, false, QString(), 1, 5, 20, 10,
                          w.picture(20, 10), 11);
        } else {
            w.stored(uid, Message::File);
            if (kind == "file") {
                Local::writeFileLocation(
                    uid, FileLocation(StorageFileUnknown, file("report.pdf", "%PDF")));
            }
        }
        const QStringList uids = w.main()->forwardMessage(target, uid, false);
        QCOMPARE(w.uploads(),
                 upload.isEmpty() ? QStringList() : QStringList{"history.upload " + upload});
        QCOMPARE(uids, upload.isEmpty() ? QStringList() : QStringList{"up1"});
        QCOMPARE(w.layerBox(), box);
        QVERIFY(w.sent().isEmpty());
    }

    // A drop of dragged messages onto a chat forwards the first of the formats present: the
    // selection, the message of the pressed link, the pressed message.
    void drops_data() {
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<QStringList>("waiting");
        const QString selected = "application/x-tessaly-forward-selected";
        const QString link = "application/x-tessaly-forward-pressed-link";
        const QString pressed = "application/x-tessaly-forward-pressed";
        QTest::newRow("all three") << QStringList{pressed, link, selected} << QStringList{"t1"};
        QTest::newRow("pressed link before pressed")
            << QStringList{pressed, link} << QStringList{"l1"};
        QTest::newRow("pressed") << QStringList{pressed} << QStringList{"p1"};
    }
    void drops() {
        QFETCH(QStringList, formats);
        QFETCH(QStringList, waiting);
        World w;
        for (const char *uid : {"t1", "l1", "p1"}) w.stored(uid);
        w.select({"t1"});
        App::pressedLinkItem("l1");
        App::pressedItem("p1");
        QMimeData data;
        for (const QString &format : formats) data.setData(format, "1");
        w.main()->onFilesOrForwardDrop("u1_1", &data);
        QCOMPARE(w.waiting(), waiting);
        QCOMPARE(w.page(), QString("u1_1"));
    }

    // A link put into a chat's draft: the link, a line feed and the text, the text selected;
    // the open chat takes it into its composer at once, another chat is opened with it.
    void shareUrl_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a closed chat") << "u2" << false << true;
        QTest::newRow("the open chat") << "u1_1" << true << true;
        QTest::newRow("the owner's muted group") << "u1_4" << false << true;
        QTest::newRow("muted group, a manager") << "u1_3" << false << false;
        QTest::newRow("voice-only group") << "u1_2" << false << false;
        QTest::newRow("unknown chat") << "u77" << false << false;
    }
    void shareUrl() {
        QFETCH(QString, target);
        QFETCH(bool, open);
        QFETCH(bool, taken);
        World w;
        const QString link = "https://a.example/p?q=1", text = "worth a look";
        w.main()->showPeerHistory(open ? target : QString("u9"), QString(), false);
        w.log.clear();
        History *history = App::history(target);
        history->setDraft("old");
        history->setDraftPreviewCancelled(true);
        QCOMPARE(w.main()->onShareUrl(target, link, text), taken);
        QCOMPARE(w.layerBox(), taken ? QString("none") : "inform " + QString(lang(lng_share_cant)));
        if (!taken) {
            QCOMPARE(history->getDraft(), QString("old"));
            QCOMPARE(w.page(), QString("u9"));
            return;
        }
        QCOMPARE(history->getDraft(), link + "\n" + text);
        QCOMPARE(history->getDraftCursor().anchor, link.size() + 1);
        QCOMPARE(history->getDraftCursor().position, link.size() + 1 + text.size());
        QVERIFY(!history->getDraftPreviewCancelled());
        QCOMPARE(w.page(), target);
        QCOMPARE(w.log.calls("history.applyDraft"),
                 open ? QStringList{"history.applyDraft 1"} : QStringList());
        QCOMPARE(w.log.calls("history.show"),
                 open ? QStringList() : QStringList{"history.show " + target});
    }

    // A chat is read on the server only with unread messages or when forced, and outside
    // security mode only the customer-service chat.
    void readServerHistory_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("security");
        QTest::addColumn<int>("unread");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("reported");
        QTest::newRow("security mode, unread") << "u2" << true << 2 << false << true;
        QTest::newRow("security mode, nothing unread") << "u2" << true << 0 << false << false;
        QTest::newRow("security mode, forced") << "u2" << true << 0 << true << true;
        QTest::newRow("outside security mode") << "u2" << false << 2 << true << false;
        QTest::newRow("customer service outside security mode")
            << "u9" << false << 2 << false << true;
        QTest::newRow("no last message") << "u1_1" << true << 2 << true << false;
    }
    void readServerHistory() {
        QFETCH(QString, peer);
        QFETCH(bool, security);
        QFETCH(int, unread);
        QFETCH(bool, force);
        QFETCH(bool, reported);
        World w;
        if (peer != "u1_1") {
            RegistryTest::Spec s;
            s.uid = "r1";
            s.with = s.src = peer;
            s.time = 5000;
            App::history(peer)->addNewMessage(RegistryTest::store(s), NewMessageUnread);
        }
        History *history = App::history(peer);
        history->setUnreadCount(unread, false);
        cSetSecurityMode(security);
        w.main()->readServerHistory(history, force);
        QCOMPARE(w.readReports(), reported ? QStringList{peer} : QStringList());
        QCOMPARE(history->getUnreadCount(), reported ? 0 : unread);
        w.main()->readServerHistory(nullptr, true);
    }

    // Sending the waiting messages ends with the target's end shown (the chat screen's
    // historyToDown), the chat list at its top and the chat repainted.
    void sendingEndsAtTheEnd() {
        World w;
        w.stored("t1", Message::Text, 1000, "first");
        w.select({"t1"});
        QVERIFY(w.main()->onForward("u1_1", ForwardSelectedMessages));
        w.log.clear();
        w.main()->finishForwarding(App::history("u1_1"), false);
        QCOMPARE(w.log.calls().filter(QRegularExpression("historyToDown|peerMessagesUpdated")),
                 (QStringList{"history.peerMessagesUpdated", "history.historyToDown u1_1",
                              "history.peerMessagesUpdated"}));
    }

    // A forwarded photo is not sent by reference: through the real chat screen, uploader and
    // object-store stand-in, the store receives a second object with a head of its own, and
    // both decrypt to the same picture.
    void photoUploadedAgain() {
        TestServers::ObjectStoreServer objects;
        QVERIFY(objects.start());
        FakeCloudSessionServices cloud;
        ScopedCloudSessionServices useCloud(&cloud);
        cloud.authorities = {objects.caCertificate()};
        cloud.tokenAnswer = FakeCloudSessionServices::TokenAnswer{true, "tok", 0, {}};
        QVERIFY(QNConf::setUploadHost(objects.baseUrl()));
        cloudFile::initByVendor("qiniu");
        fileManager()->init();
        {
            SessionDataTaskServices store;
            ScopedStore useStore(&store);
            FileUploader uploader;
            ScopedUploader useUploader(&uploader);
            World w(true);
            cSetSecurityMode(true);
            E2EKeyBundle::generate(QStringLiteral("u1")).loadEntire(w.keys);
            w.main()->showPeerHistory("u1", QString(), false);
            MainHistory *screen = w.main()->historyWidget();
            QImage full(320, 240, QImage::Format_RGB32), thumb(160, 120, QImage::Format_RGB32);
            full.fill(Qt::darkCyan);
            thumb.fill(Qt::darkCyan);
            const QString first = screen->uploadPhotoContent(full, thumb, false, QString(), "u1");
            QVERIFY(!first.isEmpty());
            QTRY_VERIFY_WITH_TIMEOUT(w.sentUids().contains(first), 20000);
            PhotoData *photo = App::photo(first);
            if (!photo->full->loaded()) photo->full->load(false, false);
            QTRY_VERIFY(photo->full->loaded());

            QVERIFY(App::histItemById("u1", first));
            App::setContextItem(first);
            QVERIFY(w.main()->onForward("u1", ForwardContextMessage));
            QCOMPARE(w.waiting(), QStringList{first});
            w.main()->finishForwarding(App::history("u1"), false);
            QTRY_VERIFY_WITH_TIMEOUT(w.sentUids().size() == 2, 20000);
            const QString second = w.sentUids().last();
            QVERIFY(second != first);

            const Message *a = Xmpp::messageData()->message(first);
            const Message *b = Xmpp::messageData()->message(second);
            QCOMPARE(b->type(), Message::Image);
            QVERIFY(a->attachment().sourceKey() != b->attachment().sourceKey());
            QVERIFY(!b->attachment().encryptHead().isEmpty());
            QVERIFY(a->attachment().encryptHead() != b->attachment().encryptHead());
            const QByteArray one = decryptedObject(objects, a), two = decryptedObject(objects, b);
            QVERIFY(!one.isEmpty());
            QCOMPARE(two, one);
        }
        fileManager()->deinit();
    }

    // What the real chat screen and its list hand to the content arrives and goes out: "Store
    // Message" on a received text sends a copy into the own cloud folder, queued for category
    // 1; a contact card shared into the open chat is sent there.
    void throughTheChatScreen_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("chat");
        QTest::addColumn<int>("type");
        QTest::newRow("store message") << "store"
                                       << "u1" << int(Message::Text);
        QTest::newRow("contact card") << "card"
                                      << "u2" << int(Message::Card);
    }
    void throughTheChatScreen() {
        QFETCH(QString, action);
        QFETCH(QString, chat);
        QFETCH(int, type);
        World w(true);
        cSetSecurityMode(true);
        E2EKeyBundle::generate(QStringLiteral("u1")).loadEntire(w.keys);
        E2EKeyBundle::generate(QStringLiteral("u2")).loadPublic(w.keys);
        w.stored("t1", Message::Text, 1000, "kept words");
        // The own cloud folder's chat is in the chat list, its history loaded.
        App::history("u1");
        w.main()->showPeerHistory("u2", QString(), false);
        auto *screen = static_cast<MainHistoryScreen *>(w.main()->historyWidget());
        QVERIFY(screen->screen()->listWidget());
        if (action == "store") {
            App::setContextItem("t1");
            screen->screen()->listWidget()->storeToOrvoCloud();
        } else {
            screen->screen()->onShareContact("u2", Xmpp::peerData()->peer("u1_1"));
        }
        QTRY_COMPARE(w.sentUids().size(), 1);
        const Message *sent = Xmpp::messageData()->message(w.sentUids().first());
        QVERIFY(sent);
        QCOMPARE(sent->with(), chat);
        QCOMPARE(int(sent->type()), type);
        if (action == "store") {
            QCOMPARE(sent->content(), QString("kept words"));
            QCOMPARE(App::cateogryOfUidToStoreOrvoCloud(sent->uniqueId(), true), qint64(1));
        } else {
            QVERIFY(sent->content().contains("\"name\":\"u1_1\""));
        }
    }

    // A new chat background gives the chat screen's scroll bar the colours derived from it.
    void scrollBarFollowsTheBackground() {
        World w(true);
        auto *screen = static_cast<MainHistoryScreen *>(w.main()->historyWidget());
        QImage picture(64, 64, QImage::Format_RGB32);
        QList<QColor> bars;
        for (const QColor &colour : {QColor(250, 240, 230), QColor(20, 60, 120)}) {
            picture.fill(colour);
            App::initBackground(App::kFileBackground, picture, true);
            const style::flatScroll &scroll = screen->screen()->scrollArea()->scrollStyle();
            QCOMPARE(scroll.barColor->color, App::historyScrollBarColor()->color);
            QCOMPARE(scroll.bgColor->color, App::historyScrollBgColor()->color);
            QCOMPARE(scroll.barOverColor->color, App::historyScrollBarOverColor()->color);
            QCOMPARE(scroll.bgOverColor->color, App::historyScrollBgOverColor()->color);
            bars << scroll.barColor->color;
        }
        QVERIFY(bars[0] != bars[1]);
        App::initBackground(App::kDefaultBackground, QImage(), true);
    }

    // The status line under the title is the open chat's: the own cloud folder's capacity
    // goes when another chat opens, and comes back with the folder.
    void statusLineFollowsTheChat() {
        World w(true);
        cSetSecurityMode(true);
        auto *screen = static_cast<MainHistoryScreen *>(w.main()->historyWidget());
        const QString capacity =
            lng_orvo_cloud_capacity(lt_current, QString(), lt_max, QString()).section(' ', 0, 0);
        w.main()->showPeerHistory("u1", QString(), false);
        QVERIFY(screen->screen()->titlePeerText().plainText().startsWith(capacity));
        w.main()->showPeerHistory("u2", QString(), false);
        QCOMPARE(screen->screen()->titlePeerText().plainText(), QString());
        w.main()->showPeerHistory("u1", QString(), false);
        QVERIFY(screen->screen()->titlePeerText().plainText().startsWith(capacity));
    }

    // A file sent from the chat screen is in the open chat's list at once, at its end, in view.
    void documentShowsAtOnce() {
        World w(true);
        cSetSecurityMode(true);
        E2EKeyBundle::generate(QStringLiteral("u1")).loadEntire(w.keys);
        E2EKeyBundle::generate(QStringLiteral("u2")).loadPublic(w.keys);
        for (int i = 0; i < 12; ++i)
            w.stored(QStringLiteral("d%1").arg(i), Message::Text, 1000 + i, "words");
        w.main()->showPeerHistory("u2", QString(), false);
        auto *screen = static_cast<MainHistoryScreen *>(w.main()->historyWidget());
        HistoryInner *list = screen->screen()->listWidget();
        QVERIFY(list);
        QTRY_VERIFY(list->itemTop(App::histItemById("u2", "d11")) >= 0);
        QTemporaryDir dir;
        QFile file(dir.filePath("note.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a small attachment");
        file.close();
        const QString uid = screen->uploadDocumentPath(file.fileName(), false, QString(), "u2");
        QVERIFY(!uid.isEmpty());
        HistoryItem *item = App::histItemById("u2", uid);
        QVERIFY(item);
        QCoreApplication::processEvents();
        ScrollArea *scroll = screen->screen()->scrollArea();
        QVERIFY(list->itemTop(item) >= 0);
        QVERIFY(list->itemTop(item) + item->height() <= scroll->scrollTop() + scroll->height());
    }

    // Items showing a web page whose preview changed are laid out again once, on the next
    // turn, however often it changed.
    void webPages() {
        World w;
        w.stored("w1");
        w.stored("w2");
        WebPageData *page = App::webPageSet("wp1", nullptr, "article", "https://a.example", "", "",
                                            "Title", "", nullptr, nullptr, 0, "", 0);
        auto *first = static_cast<HistoryWorld::TestItem *>(App::histItemById("u2", "w1"));
        auto *second = static_cast<HistoryWorld::TestItem *>(App::histItemById("u2", "w2"));
        App::regWebPageItem(page, first);
        const int before = first->dims, untouched = second->dims;
        w.main()->webPageUpdated(page);
        w.main()->webPageUpdated(page);
        QCOMPARE(first->dims, before);
        QTRY_COMPARE(first->dims, before + 1);
        QCoreApplication::processEvents();
        QCOMPARE(first->dims, before + 1);
        QCOMPARE(second->dims, untouched);
        App::unregWebPageItem(page, first);
    }
};

QTEST_MAIN(MainForwardTest)
#include "tst_mainforward.moc"
