// The remote destroy of three own messages selected in a group the user owns, on the whole way
// from the top bar to the scripted XMPP server over a real TLS stream: the top bar offers
// Remote destroy, the question comes on the window's layer, and once it is confirmed the server
// receives exactly one control message to the group destroy service naming the three
// messages, while the items and the stored messages are gone here.

#include "app/BackgroundWidget.h"
#include "app/ItemRegistry.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "chat/HistoryWidget.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryInner.h"
#include "history/HistoryWorld.h"
#include "main/mainhistoryscreen.h"
#include "main/mainscreens.h"
#include "main/mainwidget.h"
#include "main/topbarwidget.h"
#include "servers/TestCertificates.h"
#include "session/peer/Group.h"
#include "session/registry/Messages.h"
#include "session/registry/ScriptedSession.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/FakeWindowLayer.h"
#include "support/fakes/FakeWindowScreens.h"
#include "ui/boxes/ConfirmBox.h"

#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest/QtTest>

#include <memory>

using namespace TestSupport;

namespace {

constexpr int kWaitMs = 15000;
const QString kGroup = QStringLiteral("u1_1");

// The signed-in session of u1 on the scripted server, the window (its screens faked) with the
// program's own content pages, and the history layer.
struct World {
    RegistryTest::ScriptedSession session;
    CallLog log;
    FakeWindowScreens screens{&log};
    MainScreens mainScreens{&screens};
    ScopedInstall<WindowScreens, &setWindowScreens> useScreens{&mainScreens};
    FakeWindowLayer layer{&log};
    ScopedWindowLayer useLayer{&layer};
    FakeClientIdentity identity;
    ScopedClientIdentity useIdentity{&identity};
    HistoryWorld::ContentHistories histories{&log};
    std::unique_ptr<TWindow> window;
    TWindow *previous = nullptr;
    const bool securityBefore = cSecurityMode();

    bool start(const TestServers::TestCertificates &certs) {
        if (!session.connect(certs)) return false;
        cSetSecurityMode(true);
        cSetWideMode(true);
        window = std::make_unique<TWindow>();
        previous = App::setWnd(window.get());
        window->createWinId();
        window->init();
        window->setupMain(false);
        window->disconnectXmppSignals();
        window->resize(1100, 700);
        window->firstShow();
        return main() != nullptr;
    }
    ~World() {
        App::setWnd(previous);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        cSetSecurityMode(securityBefore);
    }
    MainWidget *main() const {
        return window ? qobject_cast<MainWidget *>(window->mainWidget()) : nullptr;
    }
    HistoryWidget *chatScreen() const {
        auto *screen = qobject_cast<MainHistoryScreen *>(main()->historyWidget());
        return screen ? screen->screen() : nullptr;
    }
    // An own text message of the group, sent and numbered by the server, shown in its
    // history.
    HistoryItem *ownMessage(const QString &uid, int n) {
        auto *m = new Xmpp::Message(uid);
        m->setType(Xmpp::Message::Text);
        m->setContent(QStringLiteral("words ") + uid);
        m->setWith(kGroup);
        m->setSrc(QStringLiteral("u1"));
        m->setChatType(Xmpp::Message::GroupChat);
        m->setDir(Xmpp::Message::Send);
        m->setState(Xmpp::Message::Success);
        m->setTimestamp(QString::number(1700000000000LL + n));
        m->setSeqNo(n);
        Xmpp::messageData()->cacheMessage(kGroup, m);
        return histories.histories->addNewMessage(m, NewMessageLast);
    }
    // The chat messages the server received for that address, as parsed elements.
    QList<QDomElement> messagesTo(const QString &to, QList<QDomDocument> &docs) const {
        QList<QDomElement> found;
        for (const QByteArray &stanza : session.server.seenStanzas()) {
            QDomDocument doc;
            if (!doc.setContent(stanza)) continue;
            const QDomElement e = doc.documentElement();
            if (e.tagName() != QLatin1String("message") || e.attribute("to") != to) continue;
            docs << doc;
            found << e;
        }
        return found;
    }
};

} // namespace

class MainRemoteDestroyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    TestServers::TestCertificates _certs;

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        _certs = TestServers::TestCertificates::generate(QStringLiteral("localhost"));
    }
    void cleanupTestCase() { _env.reset(); }

    void ownerDestroysThreeMessages() {
        World world;
        QVERIFY(world.start(_certs));
        MainWidget *m = world.main();
        world.ownMessage("d1", 11);
        world.ownMessage("d2", 12);
        world.ownMessage("keep", 13);
        world.ownMessage("d3", 14);
        m->showPeerHistory(kGroup, QString(), false);
        HistoryWidget *chat = world.chatScreen();
        QVERIFY(chat && chat->listWidget());
        for (const char *uid : {"d1", "d2", "d3"}) {
            chat->listWidget()->selectItem(App::histItemById(kGroup, QString::fromLatin1(uid)));
        }
        // What the chat screen reports of its selection.
        m->topBar()->showSelected(3, true, true);
        auto *bar = static_cast<TopBarWidget *>(m->topBar());
        QVERIFY(!bar->remoteDestroyButton()->isHidden());

        QTest::mouseClick(bar->remoteDestroyButton(), Qt::LeftButton);
        auto *asked = qobject_cast<ConfirmBox *>(world.window->layerHost()->currentBox());
        QVERIFY(asked);
        QVERIFY(App::histItemById(kGroup, "d1"));
        QTest::mouseClick(asked->confirmButton(), Qt::LeftButton);

        const QString service = QStringLiteral("gremotedestroy.localhost");
        QVERIFY(world.session.server.waitForReceived(service.toUtf8(), kWaitMs));
        // Anything else the client still writes comes before the test looks.
        QTest::qWait(300);
        QList<QDomDocument> docs;
        const QList<QDomElement> sent = world.messagesTo(service, docs);
        QCOMPARE(sent.size(), 1);
        const QString body = sent.first().firstChildElement("body").text();
        const QJsonObject command = QJsonDocument::fromJson(body.toUtf8()).object();
        QCOMPARE(command.value("mucroom").toString(), kGroup);
        QCOMPARE(command.value("messageidlist").toArray(),
                 (QJsonArray{QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3")}));

        for (const char *uid : {"d1", "d2", "d3"}) {
            QVERIFY(!App::histItemById(kGroup, QString::fromLatin1(uid)));
            QVERIFY(!Xmpp::messageData()->message(QString::fromLatin1(uid)));
        }
        QVERIFY(App::histItemById(kGroup, "keep"));
        QVERIFY(chat->listWidget()->selectedItems().isEmpty());
    }
};

QTEST_MAIN(MainRemoteDestroyTest)
#include "tst_mainremotedestroy.moc"
