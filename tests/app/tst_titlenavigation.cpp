// The title bar's security-mode switch and navigation under the offscreen platform, in a main
// window of recording fakes (TitleWorld) with the navigation's boxes faked
// (FakeTitleNavigation): the switch by server support, session, loading, mode and the user's
// security key, with each answer to its box; the first-login passcode check; the menu row's
// common steps and feature tests, the discovery switch, the about box and the layer the boxes
// go to; the name strip and the workspace button following the session; and pictures of the
// bar before and after the switch, in the title and the security colour.

#include "TitleWorld.h"
#include "app/appaccessors.h"
#include "app/application.h"
#include "app/sysbuttons.h"
#include "app/title.h"
#include "app/window.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "session/sync/UserSettings.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetShots.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeMediaServices.h"
#include "support/fakes/FakeTitleNavigation.h"
#include "ui/animation/animation.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

const QString kSelf = QStringLiteral("u1001");
const QString kLoadingLine = QStringLiteral("now in data loading, do not change security mode");

// What the signed-in user's record says of the security key.
enum class Key { NoRecord, NotBound, Passcode, Bound };

// Whether the button's text is `text` (its width is the text's in the button's font).
bool readsText(FlatButton *button, const QString &text) {
    return button->textWidth() == st::titleTextButton.font->width(text);
}

// Counts the paint events of the widgets it watches.
struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

// The signed-in user, with the record the case asks for.
void signIn(Key key, const QString &nickname = QStringLiteral("Ada")) {
    Xmpp::setSelf(kSelf);
    if (key == Key::NoRecord) return;
    Xmpp::User user(kSelf);
    user.setNickname(nickname);
    if (key != Key::NotBound) user.setBindingId(QStringLiteral("velsk-0001"));
    user.setPasscode(key == Key::Passcode);
    Xmpp::peerData()->addUser(&user, false);
}

// The colour of the bar's free area (between the menu row and the window's buttons).
QColor freeAreaColor(TitleWidget *bar, const QImage &shot) {
    const int x = (bar->menuButtons().last()->geometry().right() + bar->minimizeButton()->x()) / 2;
    const qreal ratio = shot.devicePixelRatio();
    return shot.pixelColor(int(x * ratio), int((bar->height() - 3) * ratio));
}

} // namespace

class TitleNavigationTest : public QObject {
    Q_OBJECT

    TempWorkingDir _dir;
    FakeClock _clock;
    std::unique_ptr<ScopedClock> _useClock;
    std::unique_ptr<FakeMediaServices> _media;
    std::unique_ptr<ScopedMediaServices> _useMedia;
    std::unique_ptr<Xmpp::XmppManager> _manager;

    // The layer's fade runs to its end.
    void settle() {
        for (int i = 0; i < 30; ++i) {
            _clock.advance(50);
            anim::manager()->timeout();
        }
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() {
        _useClock = std::make_unique<ScopedClock>(&_clock);
        _media = std::make_unique<FakeMediaServices>();
        _useMedia = std::make_unique<ScopedMediaServices>(_media.get());
        _manager = std::make_unique<Xmpp::XmppManager>();
    }
    void cleanupTestCase() {
        _manager.reset();
        _useMedia.reset();
        _useClock.reset();
    }
    void cleanup() {
        Xmpp::setSelf(QString());
        Xmpp::peerData()->clear();
        Xmpp::server().dynamicFunctionInfo.supportPlainMode = true;
        Xmpp::server().workspace.clear();
        cSetSecurityMode(false);
    }

    // One click on the icon, from each state, with each answer to the box it opens.
    void securitySwitch_data() {
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("content"); // 0 none yet, 1 loading, 2 loaded
        QTest::addColumn<bool>("mode");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("answer"); // "confirm", "cancel", "escape", "passcode", ""
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("after"); // the box after the answer
        QTest::addColumn<bool>("modeAfter");
        QTest::addColumn<bool>("warned");

        const int noKey = int(Key::NotBound), passcode = int(Key::Passcode),
                  bound = int(Key::Bound), noRecord = int(Key::NoRecord);
        const QString close = QStringLiteral("confirm ") + QString(lang(lng_orvo_close_comfirm));
        const QString open = QStringLiteral("confirm ") + QString(lang(lng_orvo_open_comfirm));
        const QString none = QStringLiteral("none");
        QTest::newRow("no plain mode")
            << false << true << 2 << true << bound << "" << none << none << true << false;
        QTest::newRow("signed out")
            << true << false << 2 << false << bound << "" << none << none << false << false;
        QTest::newRow("loading") << true << true << 1 << false << bound << "" << none << none
                                 << false << true;
        QTest::newRow("loading, mode on")
            << true << true << 1 << true << bound << "" << none << none << true << true;
        QTest::newRow("no content yet")
            << true << true << 0 << false << bound << "" << none << none << false << true;
        QTest::newRow("on, confirmed")
            << true << true << 2 << true << bound << "confirm" << close << none << false << false;
        QTest::newRow("on, cancelled")
            << true << true << 2 << true << bound << "cancel" << close << none << true << false;
        QTest::newRow("on, escaped")
            << true << true << 2 << true << bound << "escape" << close << none << true << false;
        QTest::newRow("on, no key bound")
            << true << true << 2 << true << noKey << "confirm" << close << none << false << false;
        QTest::newRow("off, no key bound")
            << true << true << 2 << false << noKey << "confirm"
            << QString(QStringLiteral("inform ") + QString(lang(lng_orvo_not_binding))) << none
            << false << false;
        QTest::newRow("off, passcode accepted")
            << true << true << 2 << false << passcode << "passcode"
            << "passcode" << QString(QStringLiteral("tips ") + QString(lang(lng_orvo_opened)))
            << true << false;
        QTest::newRow("off, passcode box dismissed")
            << true << true << 2 << false << passcode << "escape"
            << "passcode" << none << false << false;
        QTest::newRow("off, confirmed")
            << true << true << 2 << false << bound << "confirm" << open << none << true << false;
        QTest::newRow("off, cancelled")
            << true << true << 2 << false << bound << "cancel" << open << none << false << false;
        QTest::newRow("off, no record")
            << true << true << 2 << false << noRecord << "" << none << none << false << false;
    }
    void securitySwitch() {
        QFETCH(bool, plain);
        QFETCH(bool, signedIn);
        QFETCH(int, content);
        QFETCH(bool, mode);
        QFETCH(int, key);
        QFETCH(QString, answer);
        QFETCH(QString, box);
        QFETCH(QString, after);
        QFETCH(bool, modeAfter);
        QFETCH(bool, warned);

        TitleWorld world;
        FakeTitleNavigation navigation(&world.log);
        ScopedTitleNavigation useNavigation(&navigation);
        Xmpp::server().dynamicFunctionInfo.supportPlainMode = plain;
        cSetSecurityMode(mode);
        if (signedIn) signIn(Key(key));
        if (content == 0) world.window->setupIntro(false, false);
        if (world.main()) world.main()->loading = (content == 1);
        settle();
        world.log.clear();

        LogCapture capture;
        clickButton(world.title()->orvoButton());
        QCOMPARE(world.layerBox(), box);
        QCOMPARE(capture.contains(kLoadingLine), warned);
        LayeredWidget *shown = world.currentBox();
        if (shown) {
            QCOMPARE(world.window->layerHost()->layerHold(), false);
            settle();
        }
        if (answer == QLatin1String("confirm")) {
            static_cast<ConfirmBox *>(shown)->onConfirmed();
        } else if (answer == QLatin1String("cancel")) {
            static_cast<ConfirmBox *>(shown)->onCancel();
        } else if (answer == QLatin1String("escape")) {
            QTest::keyClick(shown, Qt::Key_Escape);
        } else if (answer == QLatin1String("passcode")) {
            QCOMPARE(cSecurityMode(), mode); // nothing before the passcode is accepted
            navigation.acceptPasscode();
        }
        settle();
        QCOMPARE(world.layerBox(), after);
        QCOMPARE(cSecurityMode(), modeAfter);
        if (!signedIn || !plain) QCOMPARE(world.log.calls(QStringLiteral("nav.")), QStringList());
    }

    // The main content's shortcut and the chat list's entries call the switch on the window's
    // title bar; the first-login check opens the passcode box even while the chat list
    // loads, and not without plain-mode support or signed out.
    void firstLoginCheck_data() {
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("box");
        QTest::newRow("loading") << true << true << true << "passcode";
        QTest::newRow("loaded") << true << true << false << "passcode";
        QTest::newRow("no plain mode") << false << true << false << "none";
        QTest::newRow("signed out") << true << false << false << "none";
    }
    void firstLoginCheck() {
        QFETCH(bool, plain);
        QFETCH(bool, signedIn);
        QFETCH(bool, loading);
        QFETCH(QString, box);
        TitleWorld world;
        FakeTitleNavigation navigation(&world.log);
        ScopedTitleNavigation useNavigation(&navigation);
        Xmpp::server().dynamicFunctionInfo.supportPlainMode = plain;
        cSetSecurityMode(false);
        // No key bound: the check does not ask.
        if (signedIn) signIn(Key::NotBound);
        world.main()->loading = loading;
        emit _manager->verifyPasscodeWhenFirstLogin();
        QCOMPARE(world.layerBox(), box);
        if (box == QLatin1String("none")) return;
        settle();
        // Without plain-mode support by the time the passcode is accepted, nothing switches.
        Xmpp::server().dynamicFunctionInfo.supportPlainMode = false;
        navigation.acceptPasscode();
        settle();
        QCOMPARE(world.layerBox(), QStringLiteral("none"));
        QVERIFY(!cSecurityMode());
    }

    // The callers outside the title bar reach the switch through the window's title bar.
    void switchThroughTheWindowsTitle() {
        TitleWorld world;
        FakeTitleNavigation navigation(&world.log);
        ScopedTitleNavigation useNavigation(&navigation);
        cSetSecurityMode(false);
        signIn(Key::Bound);
        world.window->getTitle()->onOrvoClicked();
        QCOMPARE(world.layerBox(),
                 QStringLiteral("confirm ") + QString(lang(lng_orvo_open_comfirm)));
    }

    // The title strip before and after the switch: the title colour, then the security colour
    // of the style table, the strip repainted by the switch itself.
    void colourFollowsTheSwitch() {
        TitleWorld world;
        FakeTitleNavigation navigation(&world.log);
        ScopedTitleNavigation useNavigation(&navigation);
        cSetSecurityMode(false);
        signIn(Key::Bound);
        world.title()->onLogin();
        TitleWidget *bar = world.title();
        const QImage before = saveShot(bar->grab(), QStringLiteral("title-switch-before"));
        QCOMPARE(freeAreaColor(bar, before), st::titleBG->color);

        clickButton(bar->orvoButton());
        settle();
        static_cast<ConfirmBox *>(world.currentBox())->onConfirmed();
        settle();
        QVERIFY(cSecurityMode());
        const QImage after = saveShot(bar->grab(), QStringLiteral("title-switch-after"));
        QCOMPARE(freeAreaColor(bar, after), st::titleSecBG->color);
        QVERIFY(st::titleSecBG->color != st::titleBG->color);
        // The whole window, as a person sees it.
        saveShot(world.window->grab(), QStringLiteral("title-switch-window-after"));

        // The switch itself repaints the bar on the screen, whoever asks for it.
        QCOMPARE(world.layerBox(), QStringLiteral("none"));
        PaintCounter paints;
        bar->installEventFilter(&paints);
        QTest::qWait(50); // the paints still pending go first
        paints.count = 0;
        App::securityModeOper(false);
        QCoreApplication::processEvents();
        QVERIFY(paints.count > 0);
    }

    // Each feature slot: signed in it opens its box or window; a hidden window comes back
    // first; signed out, the window comes back and nothing opens.
    void commonSteps_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QStringList>("calls");
        const QString width = QString::number(int(st::boxWideWidth));
        QTest::newRow("contacts") << "contacts" << true
                                  << QStringList{QStringLiteral("nav.contacts ") + width};
        QTest::newRow("groups") << "groups" << true << QStringList{"nav.groups g1,g2 1"};
        QTest::newRow("channels") << "channels" << true
                                  << QStringList{QStringLiteral("nav.channels ") + width};
        QTest::newRow("bots") << "bots" << true << QStringList{QStringLiteral("nav.bots ") + width};
        QTest::newRow("top articles")
            << "topArticles" << true << QStringList{"main.showTopArticle"};
        QTest::newRow("discovery") << "discovery" << true << QStringList{};
        QTest::newRow("public directory")
            << "publicPeer" << true << QStringList{QStringLiteral("nav.publicPeer ") + width};
        QTest::newRow("workspace") << "workspace" << true << QStringList{"main.showWorkspace"};
        QTest::newRow("contacts, signed out") << "contacts" << false << QStringList{};
        QTest::newRow("groups, signed out") << "groups" << false << QStringList{};
        QTest::newRow("channels, signed out") << "channels" << false << QStringList{};
        QTest::newRow("bots, signed out") << "bots" << false << QStringList{};
        QTest::newRow("top articles, signed out") << "topArticles" << false << QStringList{};
        QTest::newRow("discovery, signed out") << "discovery" << false << QStringList{};
        QTest::newRow("public directory, signed out") << "publicPeer" << false << QStringList{};
        QTest::newRow("workspace, signed out") << "workspace" << false << QStringList{};
    }
    void commonSteps() {
        QFETCH(QString, button);
        QFETCH(bool, signedIn);
        QFETCH(QStringList, calls);
        TitleWorld world;
        FakeTitleNavigation navigation(&world.log);
        ScopedTitleNavigation useNavigation(&navigation);
        TitleWorld::setSwitches(false, true, true);
        if (signedIn) signIn(Key::Bound);
        Xmpp::peerData()->setJoinedGroups({QStringLiteral("g1"), QStringLiteral("g2")}, false);
        world.title()->relayout();
        world.window->hide();
        world.log.clear();

        FlatButton *target = nullptr;
        for (FlatButton *b : world.title()->menuButtons())
            if (b->objectName() == button) target = b;
        QVERIFY(target);
        clickButton(target);
        QVERIFY(world.window->isVisible());
        QStringList seen = world.log.calls(QStringLiteral("nav."));
        seen << world.log.calls(QStringLiteral("main.show"));
        QCOMPARE(seen, calls);
        const bool box = !calls.isEmpty() && calls.first().startsWith(QLatin1String("nav."));
        const bool discovery = signedIn && button == QLatin1String("discovery");
        QCOMPARE(world.currentBox() != nullptr, box || discovery);
    }

    // A feature switched off does nothing at all: not even a hidden window comes back. The
    // token test hides the channels, the partner name only the bots (two platforms).
    void switchedOffFeatures_data() {
        QTest::addColumn<QString>("partner");
        QTest::addColumn<bool>("topArticle");
        QTest::addColumn<bool>("workspace");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("opens");
        QTest::newRow("channels, token platform") << "plomb" << true << true << "channels" << false;
        QTest::newRow("bots, token platform") << "plomb" << true << true << "bots" << true;
        QTest::newRow("channels, bots' partner")
            << "viverorevedezaded" << true << true << "channels" << false;
        QTest::newRow("bots, bots' partner")
            << "viverorevedezaded" << true << true << "bots" << false;
        QTest::newRow("top articles off") << "" << false << true << "topArticles" << false;
        QTest::newRow("workspace off") << "" << true << false << "workspace" << false;
    }
    void switchedOffFeatures() {
        QFETCH(QString, partner);
        QFETCH(bool, topArticle);
        QFETCH(bool, workspace);
        QFETCH(QString, button);
        QFETCH(bool, opens);
        TitleWorld world;
        FakeTitleNavigation navigation(&world.log);
        ScopedTitleNavigation useNavigation(&navigation);
        Xmpp::server().functionInfo.tokenLogin = partner;
        Xmpp::server().functionInfo.topArticle = topArticle;
        Xmpp::server().functionInfo.workspace = workspace;
        signIn(Key::Bound);
        world.window->hide();
        world.log.clear();
        TitleWidget *bar = world.title();
        const QMap<QString, void (TitleWidget::*)()> handlers{
            {QStringLiteral("channels"), &TitleWidget::onChannels},
            {QStringLiteral("bots"), &TitleWidget::onBots},
            {QStringLiteral("topArticles"), &TitleWidget::onChannelTopArticle},
            {QStringLiteral("workspace"), &TitleWidget::onWorkspace},
        };
        (bar->*handlers.value(button))();
        QCOMPARE(world.window->isVisible(), opens);
        QCOMPARE(navigation.boxesMade() + world.log.calls(QStringLiteral("main.show")).size(),
                 opens ? 1 : 0);
    }

    // "publicSwitch" off: the information box; on: the discovery box.
    void discoverySwitch() {
        TitleWorld world;
        FakeTitleNavigation navigation(&world.log);
        ScopedTitleNavigation useNavigation(&navigation);
        signIn(Key::Bound);
        world.title()->onDiscovery();
        QCOMPARE(world.layerBox(), QStringLiteral("inform ") + QString(lang(lng_discovery_about)));
        QVERIFY(
            QString(lang(lng_discovery_about)).contains(QStringLiteral("\"Allow discover self\"")));
        Xmpp::userSettings(Xmpp::userSettingsName(), false).publicSwitch = true;
        world.title()->onDiscovery();
        QCOMPARE(world.layerBox(), QStringLiteral("discovery"));
        Xmpp::userSettings(Xmpp::userSettingsName(), false).publicSwitch = false;
    }

    // About opens while nobody is signed in, and every click makes a new box on the layer,
    // not held.
    void aboutAndNewBoxes() {
        TitleWorld world;
        FakeTitleNavigation navigation(&world.log);
        ScopedTitleNavigation useNavigation(&navigation);
        FlatButton *about = world.title()->menuButtons().last();
        QCOMPARE(about->objectName(), QStringLiteral("about"));
        clickButton(about);
        LayeredWidget *first = world.currentBox();
        QCOMPARE(world.layerBox(), QStringLiteral("about"));
        QVERIFY(!world.window->layerHost()->layerHold());
        settle();
        clickButton(about);
        QCOMPARE(navigation.boxesMade(), 2);
        QVERIFY(world.currentBox() != first);
        QCOMPARE(world.log.calls(QStringLiteral("nav.")), QStringList({"nav.about", "nav.about"}));
    }

    // Settings and back go to the window's settings page; the inform button opens the
    // pending requests.
    void settingsBackAndInform() {
        TitleWorld world;
        signIn(Key::Bound);
        world.setWide(false);
        world.title()->onSettings();
        QVERIFY(world.window->settingsWidget());
        world.title()->updateBackButton();
        QVERIFY(!world.title()->backButton()->isHidden());
        clickButton(world.title()->backButton());
        QVERIFY(!world.window->settingsWidget());
        world.log.clear();
        world.title()->onInformClicked();
        QCOMPARE(world.log.calls(QStringLiteral("main.")),
                 QStringList{QStringLiteral("main.showUserOrGroupRequest")});
    }

    // After the full synchronisation the strip reads " -    " and the nickname (the text
    // engine drops the leading space, as it does of every text it lays out), after a
    // profile change the new one, after logout nothing; without the own record it stays.
    void nameStrip() {
        TitleWorld world;
        TitleWidget *bar = world.title();
        Xmpp::setSelf(kSelf);
        emit _manager->allSyncFetched();
        QCOMPARE(bar->nameText().plainText(), QString());

        signIn(Key::Bound, QStringLiteral("Ada"));
        emit _manager->allSyncFetched();
        QCOMPARE(bar->nameText().plainText(), QStringLiteral("-    Ada"));
        QVERIFY(bar->showsName());
        QCOMPARE(bar->nameRect().left(), bar->menuButtons().last()->geometry().right() + 1);

        signIn(Key::Bound, QStringLiteral("Ada Lovelace"));
        emit _manager->peersSelfUpdated();
        QCOMPARE(bar->nameText().plainText(), QStringLiteral("-    Ada Lovelace"));

        emit _manager->logoutSucceed();
        QCOMPARE(bar->nameText().plainText(), QString());
        QVERIFY(!bar->showsName());
        Xmpp::peerData()->clear();
        emit _manager->peersSelfUpdated();
        QCOMPARE(bar->nameText().plainText(), QString());
    }

    // The workspace button reads the server's name, "Workspace" when it is empty, and the
    // row is laid out again with the new width.
    void workspaceName() {
        TitleWorld world;
        TitleWidget *bar = world.title();
        FlatButton *workspace = nullptr;
        for (FlatButton *b : bar->menuButtons())
            if (b->objectName() == QLatin1String("workspace")) workspace = b;
        FlatButton *about = bar->menuButtons().last();
        QVERIFY(workspace->isHidden());

        Xmpp::server().functionInfo.workspace = true;
        emit _manager->serverSupportWorkspaceChange(false); // the flag is not read
        QVERIFY(!workspace->isHidden());
        QVERIFY(readsText(workspace, lang(lng_menu_workspace)));
        const int narrow = workspace->width();
        QCOMPARE(about->x(), workspace->x() + narrow);

        Xmpp::server().workspace.name = QStringLiteral("Northwind Collaboration Hub");
        emit _manager->serverSupportWorkspaceChange(true);
        QVERIFY(readsText(workspace, QStringLiteral("Northwind Collaboration Hub")));
        QVERIFY(workspace->width() > narrow);
        QCOMPARE(about->x(), workspace->x() + workspace->width());
        saveShot(bar->grab(), QStringLiteral("title-workspace-name"));

        Xmpp::server().functionInfo.workspace = false;
        emit _manager->serverSupportWorkspaceChange(false);
        QVERIFY(workspace->isHidden());
    }
};

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new Application(argc, argv);
    TitleNavigationTest test;
    const int result = QTest::qExec(&test, argc, argv);
    delete App::app();
    return result;
}

#include "tst_titlenavigation.moc"
