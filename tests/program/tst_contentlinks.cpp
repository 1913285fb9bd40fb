// The program's answers to the text links, and the signed-in content's highlight of a jumped-to
// message, over the whole signed-in content (the program's own pages, chat screen and message
// items) connected to the scripted XMPP server: a hashtag clicked in a received text opens its
// topic panel, a web address clicked there goes to the browser helper, a mention opens the profile
// of the user it names and the profile's Share button opens the target chooser for that user's
// card, a link whose text is not its address asks first; a message the chat is opened at is painted
// highlighted until its fade is over. The directory's first load measures the sender lines
// again.

#include "../history/BubbleWorld.h"

#include "app/BackgroundWidget.h"
#include "app/ItemRegistry.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "chat/HistoryHider.h"
#include "chat/HistoryWidget.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryHighlight.h"
#include "history/HistoryInner.h"
#include "history/HistoryMessage.h"
#include "history/HistoryMessageFactory.h"
#include "history/HistoryTexts.h"
#include "history/HistoryWorld.h"
#include "lang/lang.h"
#include "main/mainhistoryscreen.h"
#include "main/mainpages.h"
#include "main/mainscreens.h"
#include "main/mainwidget.h"
#include "program/ContentTextClicks.h"
#include "servers/TestCertificates.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/registry/ScriptedSession.h"
#include "support/ShownWindow.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeWindowScreens.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QtTest/QtTest>

#include <memory>

using namespace TestSupport;

namespace {

const QString kContact = QStringLiteral("u2");
const QString kGroup = QStringLiteral("u1_1");

// u1 signed in to the scripted server; the window with the program's own content pages and
// message items; the program's link answers installed.
struct World {
    RegistryTest::ScriptedSession session;
    CallLog log;
    FakeWindowScreens screens{&log};
    MainScreens mainScreens{&screens};
    ScopedInstall<WindowScreens, &setWindowScreens> useScreens{&mainScreens};
    FakeClientIdentity identity;
    ScopedClientIdentity useIdentity{&identity};
    HistoryWorld::ContentHistories histories{&log};
    HistoryMessageFactory realFactory;
    HistoryWorld::ScopedFactory useReal{&realFactory};
    BubbleWorld::Environment environment;
    ScopedPeerEnvironment useEnvironment{&environment};
    ContentTextClicks clicks;
    std::unique_ptr<ShownWindow> shown;
    QStringList helperPages;
    BrowserHelperOpeners helperBefore;
    const bool wideBefore = cWideMode();

    bool start(const TestServers::TestCertificates &certs) {
        if (!session.connect(certs)) return false;
        setTextClickTargets(&clicks);
        BrowserHelperOpeners helper;
        helper.installed = [] { return true; };
        helper.showByUrl = [this](const QString &url, bool) { helperPages << url; };
        helperBefore = setBrowserHelperOpeners(helper);
        cSetWideMode(true);
        shown = std::make_unique<ShownWindow>(true, [](TWindow &window) {
            window.disconnectXmppSignals();
            window.resize(1100, 700);
        });
        return main() != nullptr;
    }
    ~World() {
        shown.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setBrowserHelperOpeners(helperBefore);
        setTextClickTargets(nullptr);
        setTextlnkOver(TextLinkPtr());
        textlnkDown(TextLinkPtr());
        cSetWideMode(wideBefore);
    }
    TWindow *window() const { return shown->window.get(); }
    MainWidget *main() const { return qobject_cast<MainWidget *>(window()->mainWidget()); }
    HistoryWidget *chatScreen() const {
        auto *screen = qobject_cast<MainHistoryScreen *>(main()->historyWidget());
        return screen ? screen->screen() : nullptr;
    }
    // A text the contact sent, shown in the chat's history.
    HistoryItem *received(const QString &with, const QString &uid, const QString &text, int n) {
        auto *m = new Xmpp::Message(uid);
        m->setType(Xmpp::Message::Text);
        m->setContent(text);
        m->setWith(with);
        m->setSrc(kContact);
        m->setChatType(Xmpp::Peer::checkNameIsGroup(with) ? Xmpp::Message::GroupChat
                                                          : Xmpp::Message::SingleChat);
        m->setDir(Xmpp::Message::Recv);
        m->setState(Xmpp::Message::Success);
        m->setTimestamp(QString::number(1700000000000LL + n));
        m->setSeqNo(n);
        Xmpp::messageData()->cacheMessage(with, m);
        return histories.histories->addNewMessage(m, NewMessageLast);
    }
    HistoryInner *openChat(const QString &peer, const QString &at = QString()) {
        main()->showPeerHistory(peer, at, false);
        HistoryWidget *chat = chatScreen();
        HistoryInner *list = chat ? chat->listWidget() : nullptr;
        return list && list->isVisible() ? list : nullptr;
    }
    // Where the pointer over the item finds a link of that kind, or a null point.
    QPoint linkPoint(HistoryInner *list, HistoryItem *item, const char *kind) {
        const int top = list->itemTop(item);
        QWindow *handle = window()->windowHandle();
        for (int y = top + 2; y < top + item->height(); y += 3) {
            for (int x = 2; x < list->width(); x += 3) {
                QTest::mouseMove(handle, list->mapTo(window(), QPoint(x, y)));
                const TextLinkPtr &over = textlnkOver();
                if (over && over->type() == QLatin1String(kind)) return QPoint(x, y);
            }
        }
        return QPoint();
    }
    void click(HistoryInner *list, const QPoint &at) {
        QWindow *handle = window()->windowHandle();
        const QPoint inWindow = list->mapTo(window(), at);
        QTest::mouseMove(handle, inWindow);
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, inWindow);
    }
    QImage itemPicture(HistoryInner *list, HistoryItem *item) {
        return list->grab(QRect(0, list->itemTop(item), list->width(), item->height())).toImage();
    }
};

} // namespace

class ContentLinksTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<WidgetTestEnv> _env;
    TestServers::TestCertificates _certs;

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        historyInit();
        BubbleWorld::setBubbleIcons();
        _certs = TestServers::TestCertificates::generate(QStringLiteral("localhost"));
    }
    void cleanupTestCase() {
        BubbleWorld::clearBubbleIcons();
        _env.reset();
    }

    // Clicked in a received text: the hashtag that opens it opens the chat's topic panel, a web
    // address goes to the browser helper without the access token.
    void linksInAReceivedText() {
        World world;
        QVERIFY(world.start(_certs));
        HistoryItem *tagged = world.received(kContact, "m-tag", "#plans for today", 1);
        HistoryItem *web = world.received(kContact, "m-web", "see example.com/page now", 2);
        HistoryInner *list = world.openChat(kContact);
        QVERIFY(list);

        const QPoint onTag = world.linkPoint(list, tagged, "HashtagLink");
        QVERIFY2(!onTag.isNull(), "the hashtag is no link");
        world.click(list, onTag);
        MainSideBar *panel = world.main()->sideBar();
        QTRY_VERIFY(panel->isVisible());
        QCOMPARE(panel->sideBarWith(), kContact);

        world.main()->onSideBarClosed();
        const QPoint onWeb = world.linkPoint(list, web, "TextLink");
        QVERIFY2(!onWeb.isNull(), "the address is no link");
        world.click(list, onWeb);
        QTRY_COMPARE(world.helperPages, QStringList{"http://example.com/page"});
    }

    // A mention opens the profile of the user it names (nothing for an unknown name); the
    // profile's Share button opens the target chooser for that user's card. A link whose text
    // is not its address asks on the window's layer before it opens.
    void mentionProfileShareAndQuestion() {
        World world;
        QVERIFY(world.start(_certs));
        QVERIFY(world.openChat(kContact));

        MentionLink(QStringLiteral("@nobody")).onClick(Qt::LeftButton);
        QVERIFY(!world.main()->profileWidget());
        MentionLink(QStringLiteral("@") + kContact).onClick(Qt::LeftButton);
        MainProfile *profile = world.main()->profileWidget();
        QVERIFY(profile);
        QCOMPARE(profile->peer()->name(), kContact);
        // The page slides in on the test's clock.
        _env->step(int(st::slideDuration));

        FlatButton *share = nullptr;
        for (FlatButton *button : profile->findChildren<FlatButton *>()) {
            if (button->text() == lang(lng_profile_share_contact)) share = button;
        }
        QVERIFY2(share, "the profile offers no Share");
        QTRY_VERIFY(share->isVisible());
        QTest::mouseClick(share, Qt::LeftButton);
        HistoryHider *chooser = world.main()->hider();
        QVERIFY(chooser);
        QVERIFY(chooser->offerPeer(kGroup));
        QVERIFY(chooser->offeredText().contains(Xmpp::peerData()->peer(kGroup)->displayName()));

        CustomTextLink(QStringLiteral("https://example.org/x")).onClick(Qt::LeftButton);
        BackgroundWidget *layer = world.window()->layerHost();
        QVERIFY(layer);
        QVERIFY(qobject_cast<ConfirmLinkBox *>(layer->currentBox()));
    }

    // The chat opened at a message paints that message highlighted, and plainly again once
    // the fade is over; other messages are never highlighted.
    void jumpedToMessageHighlights() {
        World world;
        QVERIFY(world.start(_certs));
        HistoryItem *first = world.received(kContact, "h1", "the first words", 1);
        HistoryItem *target = world.received(kContact, "h2", "the words looked for", 2);
        HistoryInner *list = world.openChat(kContact);
        QVERIFY(list);
        QCOMPARE(historyHighlight(), static_cast<HistoryHighlight *>(world.main()));
        const QImage plain = world.itemPicture(list, target);
        const QImage firstPlain = world.itemPicture(list, first);

        QVERIFY(world.openChat(kContact, "h2"));
        // The window's clock is the test's: the fade is at its full strength after its fade-in,
        // and over after its fade-out.
        FakeClock &clock = _env->clock;
        const uint64 jumped = clock.monotonicMs();
        clock.setMs(jumped + st::activeFadeInDuration);
        QCOMPARE(historyHighlight()->animActiveTime("h2"), quint64(st::activeFadeInDuration));
        QCOMPARE(historyHighlight()->animActiveTime("h1"), quint64(0));
        QTRY_VERIFY(world.itemPicture(list, target) != plain);
        QCOMPARE(world.itemPicture(list, first), firstPlain);
        clock.setMs(jumped + st::activeFadeInDuration + st::activeFadeOutDuration + 1);
        QTRY_COMPARE(historyHighlight()->animActiveTime("h2"), quint64(0));
        QTRY_COMPARE(world.itemPicture(list, target), plain);
    }

    // The directory's first load: a group message measures its sender line again, so a name
    // that grew since widens the item.
    void directoryLoadMeasuresSenders() {
        World world;
        QVERIFY(world.start(_certs));
        HistoryItem *item = world.received(kGroup, "g1", "hi", 1);
        const int before = item->maxWidth();
        Xmpp::peerData()->user(kContact)->setNickname(QString(40, QLatin1Char('W')));
        QCOMPARE(item->maxWidth(), before);
        emit DepartmentManager::shareInstance()->firstLoadedDepartments();
        QVERIFY(item->maxWidth() > before);
    }

    // The directory's first load composes the tips again: a member's name there (his
    // department with it) shows in the tips made before it came, and in the chat-list row.
    void directoryLoadComposesTips() {
        World world;
        QVERIFY(world.start(_certs));
        Xmpp::Message *tip = Xmpp::messageData()->createTipsMessage(
            QString(), kGroup, Xmpp::Tips::NameChanged, kContact, QString(), QString(), QString(),
            false, QString::number(1700000000001LL), QString(), QString());
        QVERIFY(tip);
        HistoryItem *item = world.histories.histories->addNewMessage(tip, NewMessageLast);
        QVERIFY(item && item->type() == HistoryItemTips);
        const QString before = item->inDialogsText();
        Xmpp::peerData()->user(kContact)->setNickname(QStringLiteral("Renamed Two"));
        QCOMPARE(item->inDialogsText(), before);
        emit DepartmentManager::shareInstance()->firstLoadedDepartments();
        QVERIFY2(item->inDialogsText().contains(QStringLiteral("Renamed Two")),
                 qPrintable(item->inDialogsText()));
    }
};

QTEST_MAIN(ContentLinksTest)
#include "tst_contentlinks.moc"
