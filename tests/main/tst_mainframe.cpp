// The main content's frame on a main window with recording pages: the geometry of the wide and
// narrow layouts with the target chooser's Send question, focus and the content's keys, the
// chosen chat background, start, nv:// links, the feature windows, data reset and teardown,
// presence and idle on the test's clock, and the running call box with conferences.

#include "app/AppBackground.h"
#include "app/BackgroundWidget.h"
#include "app/ItemRegistry.h"
#include "app/PlatformWindow.h"
#include "app/window.h"
#include "chat/Dropdown.h"
#include "chat/ScreenShotHost.h"
#include "chat/ScreenShotStarter.h"
#include "core/settings.h"
#include "history/History.h"
#include "lang/lang.h"
#include "main/mainpages.h"
#include "main/mainscreens.h"
#include "main/mainwidget.h"
#include "mainframeworld.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/SessionFixture.h"
#include "support/ShownWindow.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeWindowScreens.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"

#include <QtTest/QtTest>

#include <memory>

using namespace TestSupport;

namespace {

// A wallpaper's pictures belong to the list that offers them; here, to the test.
using OwnedImage = std::unique_ptr<Image>;
// Sets the pointer of the base directly, so a wallpaper can refer to a picture made by the test.
// It adds no members, so nothing is lost when it is assigned to a plain ImagePtr. The OwnedImage
// behind it has to outlive the use of the wallpaper.
struct TestImagePtr : ImagePtr {
    explicit TestImagePtr(Image *image) { ptr = image; }
};

// A system that tells of input: it keeps the one watch asked for and counts them.
struct Watch {
    // An empty callback ends the watch: it replaces the stored one and is not counted. Returning
    // true tells the caller that the watch was taken, so it need not poll.
    static bool watch(PsInputCallback onInput) {
        if (onInput) ++watches;
        call = std::move(onInput);
        return true;
    }
    // Static because the watcher is installed as a plain function and has no object to keep state
    // in. The values outlast a test, so the test that uses them resets the count first.
    static inline PsInputCallback call;
    static inline int watches = 0;
};

// A picture whose download finishes when the test says so.
class PendingImage : public LocalImage {
public:
    explicit PendingImage(const QPixmap &pixmap) : LocalImage(pixmap) {}
    bool loaded() const override { return done; }
    // Does nothing, so that asking for the download cannot finish it; loaded() changes with done
    // alone.
    void load(bool, bool) const override {}
    bool done = false;
};

// Gives the form that the layout rows are written in, such as "257,0 463x54": the position inside
// the parent, then the size.
QString rect(const QWidget *w) {
    const QRect r = w->geometry();
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

// Most checks read a log: the recording pages, boxes and title write a line for a call, and a test
// clears the log, acts, and compares the lines that matter to it. A test builds its own Frame,
// while the widget environment, with its clock, is shared by the whole run. Settings behind the
// cSet functions and the server object are global, so init() or the test itself has to put them
// back.
class MainFrameTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> env;

private slots:
    void initTestCase() {
        // The idle time comes from the last recorded input on the test's clock.
        qunsetenv("DISPLAY");
        // The type travels as a signal argument; QSignalSpy can record it, and a queued call can
        // carry it, once it is registered.
        qRegisterMetaType<Xmpp::PeerName>("Xmpp::PeerName");
        env = std::make_unique<WidgetTestEnv>();
    }
    void cleanupTestCase() { env.reset(); }
    // Runs before each test function and each data row. A scale of 1 keeps the expected pixel
    // sizes valid, and resetting security mode lets tests switch it on without undoing it.
    void init() {
        cSetRetinaFactor(1);
        cSetIntRetinaFactor(1);
        cSetSecurityMode(false);
    }

    void columnWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("column");
        // The rows fit a column of 350/980 of the width, held between 200 and 350: 720 * 350 / 980
        // gives 257, 500 would give 178 and is raised to 200, 1400 would give 500 and is cut to
        // 350.
        QTest::newRow("wide-mode edge") << 720 << 257;
        QTest::newRow("980") << 980 << 350;
        QTest::newRow("1400: the maximum") << 1400 << 350;
        QTest::newRow("below: the minimum") << 500 << 200;
    }
    void columnWidth() {
        QFETCH(int, width);
        QFETCH(int, column);
        QCOMPARE(MainWidget::columnWidthFor(width), column);
    }

    // Where the children lie: the list, the top bar, the chat and the side panel.
    void layout_data() {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("chat");
        QTest::addColumn<bool>("side");
        QTest::addColumn<QString>("visible");
        QTest::addColumn<QStringList>("rects"); // dialogs, topbar, history, sidebar
        // The column takes 257 of 720 and leaves 463. The top bar has its place even while hidden,
        // but the chat starts at 0 and uses the full height. A "-" stands for a side panel that is
        // not checked.
        QTest::newRow("wide 720, no chat: no top bar")
            << true << 720 << false << false << "dialogs history"
            << QStringList{"0,0 257x600", "257,0 463x54", "257,0 463x600", "-"};
        // With a chat open the bar is visible, so the chat starts below it: 600 - 54 = 546.
        QTest::newRow("wide 980, chat")
            << true << 980 << true << false << "dialogs topbar history"
            << QStringList{"0,0 350x600", "350,0 630x54", "350,54 630x546", "-"};
        // The side panel lies over the chat at the right edge, 612 + 788 = 1400, and covers the
        // top bar's height too.
        QTest::newRow("wide 1400, chat and side panel")
            << true << 1400 << true << true << "dialogs topbar history sidebar"
            << QStringList{"0,0 350x600", "350,0 1050x54", "350,54 1050x546", "612,0 788x600"};
        // In the narrow layout the list, the chat and the side panel share the whole width; what
        // is hidden decides which one is seen.
        QTest::newRow("narrow, no chat: the list alone")
            << false << 690 << false << false << "dialogs"
            << QStringList{"0,0 690x600", "0,0 690x54", "0,0 690x600", "-"};
        QTest::newRow("narrow, chat and side panel")
            << false << 690 << true << true << "topbar history sidebar"
            << QStringList{"0,0 690x600", "0,0 690x54", "0,54 690x546", "0,0 690x600"};
    }
    void layout() {
        QFETCH(bool, wide);
        QFETCH(int, width);
        QFETCH(bool, chat);
        QFETCH(bool, side);
        QFETCH(QString, visible);
        QFETCH(QStringList, rects);
        Frame frame(wide);
        MainWidget *m = frame.main();
        if (chat) m->showPeerHistory("u1", QString(), false);
        // The panel counts as open for the peer named here, so it has to be the same one as the
        // chat's.
        if (side) frame.sideBar()->with = "u1";
        // Opening the chat may start a slide, during which visibility and places are not final.
        // Both animations are ended before anything is measured.
        m->stopAnimation();
        m->historyWidget()->animStop();
        m->resize(width, 600);
        m->showAll();
        QCOMPARE(frame.visible(), visible);
        QCOMPARE(rect(m->dialogsWidget()), rects.at(0));
        QCOMPARE(rect(m->topBar()), rects.at(1));
        QCOMPARE(rect(m->historyWidget()), rects.at(2));
        if (side) QCOMPARE(rect(m->sideBar()), rects.at(3));
        QCOMPARE(m->contentScrollAddToY(), 0);
        // Takes the width out of the list's rectangle: "0,0 350x600" is cut at the x to "0,0 350"
        // and then after the space to "350". A hidden list counts as 0, although it keeps its
        // geometry.
        QCOMPARE(m->dlgsWidth(), m->dialogsWidget()->isHidden()
                                     ? 0
                                     : rects.at(0).section('x', 0, 0).section(' ', 1).toInt());
    }

    // A chosen target waits for the Send question in the narrow layout; the wide layout closes
    // it and shows the chooser beside the list again.
    void sendQuestionFollowsTheLayout() {
        Frame frame(true);
        MainWidget *m = frame.main();
        // Two peers are in play: u5 is the contact being shared, u2 the target chosen for it. The
        // last check shows them in the order target, contact.
        m->shareContactLayer(frame.peer("u5"));
        m->offerPeer("u2");
        QVERIFY(m->hider()->wasOffered());
        QVERIFY(m->selectingPeer(true));
        QCOMPARE(frame.visible(), QString("dialogs history hider"));
        // The chooser covers everything to the right of the list, over the full height, since no
        // chat is open and no top bar shows.
        QCOMPARE(rect(m->hider()), QString("%1,0 %2x%3")
                                       .arg(m->dialogsWidget()->width())
                                       .arg(m->width() - m->dialogsWidget()->width())
                                       .arg(m->height()));

        // The layout mode is a global setting; updateWideMode() makes the content that is already
        // there follow it.
        cSetWideMode(false);
        m->updateWideMode();
        QVERIFY(m->forwardConfirm());
        QVERIFY(frame.window()->layerShown());
        // The question repeats the text that the chooser shows for the offer, so the two layouts
        // ask the same thing.
        QCOMPARE(m->forwardConfirm()->message().text().original(), m->hider()->offeredText());
        QCOMPARE(frame.visible(), QString("dialogs"));
        // Showing again asks no second question.
        ConfirmBox *asked = m->forwardConfirm();
        m->showAll();
        QCOMPARE(m->forwardConfirm(), asked);

        cSetWideMode(true);
        m->updateWideMode();
        // The box is gone but the chooser still holds the offer. That is why going back to the
        // narrow layout below can ask again without a new offerPeer().
        QVERIFY(!m->forwardConfirm());
        QVERIFY(!frame.window()->layerShown());
        QCOMPARE(frame.visible(), QString("dialogs history hider"));

        // Narrow again: Send carries the job out through the chooser.
        cSetWideMode(false);
        m->updateWideMode();
        // Stands for pressing Send, without a mouse event.
        m->forwardConfirm()->onConfirmed();
        QCOMPARE(frame.log.calls("history.shareContact"),
                 QStringList{"history.shareContact u2 u5"});
    }

    // With the chooser open, selectingPeer(false) is true as soon as there is a chooser, while
    // selectingPeer(true) asks for an offered target as well. The Send question depends on the
    // second, so showing the content again must not raise it here.
    void noQuestionWithoutAnOfferedTarget() {
        Frame frame(false);
        MainWidget *m = frame.main();
        m->forwardLayer(1);
        QVERIFY(m->selectingPeer(false));
        QVERIFY(!m->selectingPeer(true));
        QVERIFY(frame.log.calls().contains("dialogs.animShow"));
        m->showAll();
        QVERIFY(!m->forwardConfirm());
        QVERIFY(!frame.window()->layerShown());
        QCOMPARE(frame.visible(), QString("dialogs"));
        // Cancelling in the list gives up the whole choice, so the chooser itself goes away.
        m->dialogsCancelled();
        QVERIFY(!m->hider());
    }

    void needBackButton_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("back");
        QTest::newRow("nothing") << "none" << false;
        QTest::newRow("a chat") << "chat" << true;
        QTest::newRow("a profile") << "profile" << true;
        QTest::newRow("an overview") << "overview" << true;
    }
    // "none" matches no branch and leaves the frame as built, the one case without anything to go
    // back from.
    void needBackButton() {
        QFETCH(QString, shown);
        QFETCH(bool, back);
        Frame frame(true);
        MainWidget *m = frame.main();
        if (shown == "chat") m->showPeerHistory("u1", QString(), false);
        if (shown == "profile") m->showPeerProfile(frame.peer("u2"));
        if (shown == "overview") m->showMediaOverview(frame.peer("u2"), OverviewFiles, -2);
        QCOMPARE(m->needBackButton(), back);
    }

    // Which page takes the focus, for activate() and setInnerFocus().
    void focus_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("activated");
        QTest::addColumn<QString>("inner");
        // "-" means that no page was asked to take the focus. With nothing open both calls end at
        // the list.
        QTest::newRow("nothing open") << "none"
                                      << "dialogs.activate"
                                      << "dialogs.activate";
        QTest::newRow("a chat") << "chat"
                                << "history.activate"
                                << "history.setInnerFocus";
        // activate() leaves an open profile alone, while setInnerFocus() hands the focus to the
        // page.
        QTest::newRow("a profile") << "profile"
                                   << "-"
                                   << "page.activate";
        QTest::newRow("chooser without a target") << "hider"
                                                  << "dialogs.activate"
                                                  << "dialogs.activate";
        // A layer keeps activate() from taking the focus away from it, but setInnerFocus() still
        // reaches the chat beneath.
        QTest::newRow("a layer is up") << "layer"
                                       << "-"
                                       << "history.setInnerFocus";
    }
    void focus() {
        QFETCH(QString, state);
        QFETCH(QString, activated);
        QFETCH(QString, inner);
        Frame frame(true);
        MainWidget *m = frame.main();
        if (state == "chat" || state == "layer") m->showPeerHistory("u1", QString(), false);
        if (state == "profile") m->showPeerProfile(frame.peer("u2"));
        if (state == "hider") m->forwardLayer(1);
        if (state == "layer") frame.window()->showLayer(new InformBox("up"), true);
        // Opening a page can start a slide, and activate() does nothing while one runs, so it is
        // ended first.
        m->stopAnimation();
        auto focusCalls = [&] {
            // The pattern is anchored at both ends, so it lets through exactly these four entries.
            // They are joined into one string, so a second focus call would fail the comparison as
            // well.
            QStringList calls = frame.log.calls().filter(QRegularExpression(
                "^(dialogs.activate|history.activate|history.setInnerFocus|page.activate)$"));
            return calls.isEmpty() ? QString("-") : calls.join(' ');
        };
        // Opening the chat or the chooser writes to the log too; clearing it leaves the calls made
        // by activate() alone.
        frame.log.clear();
        m->activate();
        QCOMPARE(focusCalls(), activated);
        frame.log.clear();
        m->setInnerFocus();
        QCOMPARE(focusCalls(), inner);
    }

    void noFocusDuringTheSlide() {
        Frame frame(true);
        MainWidget *m = frame.main();
        m->animShow(QPixmap(m->size()), false);
        frame.log.clear();
        m->activate();
        QVERIFY(frame.log.calls().isEmpty());
        // The end of the slide focuses once.
        m->animStep_show(st::slideDuration);
        QCOMPARE(frame.log.count("dialogs.activate"), 1);
    }

    // Ctrl+S switches security mode; Alt+F1..F3 start the three capture modes.
    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier)
                                << QStringList{"title.onOrvoClicked"};
        // "grab" is written by the test's own grabber with the screen number it was asked for: 0
        // for the first two capture modes, -1 for the whole desktop.
        QTest::newRow("Alt+F1: capture now")
            << int(Qt::Key_F1) << int(Qt::AltModifier) << QStringList{"grab 0"};
        // The order matters: the window is hidden before the picture is taken and comes back
        // afterwards, even though the grabber returns an empty picture.
        QTest::newRow("Alt+F2: hide the window first")
            << int(Qt::Key_F2) << int(Qt::AltModifier)
            << QStringList{"shot.hideMainWindow", "grab 0", "shot.showMainWindow"};
        QTest::newRow("Alt+F3: the whole desktop")
            << int(Qt::Key_F3) << int(Qt::AltModifier) << QStringList{"grab -1"};
        // The plain keys have to pass through untouched, so typing is not taken for a shortcut.
        QTest::newRow("F1 alone") << int(Qt::Key_F1) << 0 << QStringList{};
        QTest::newRow("S alone") << int(Qt::Key_S) << 0 << QStringList{};
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, calls);
        Frame frame(true);
        ShotHost host(&frame.log);
        // Host and grabber are global and refer to locals of this test, so the previous ones are
        // kept and put back.
        ScreenShotHost *previousHost = Chat::setScreenShotHost(&host);
        // No picture: the capture ends at once after asking for it.
        ScreenShotStarter::ScreenGrabber previous =
            ScreenShotStarter::setScreenGrabber([&frame](int screen) {
                frame.log.add(QString("grab %1").arg(screen));
                return QPixmap();
            });
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        // Sent directly, so the handler has finished when the call returns and the event can be
        // asked whether it was accepted.
        QCoreApplication::sendEvent(frame.main(), &press);
        // The capture that hides the window starts 100 ms later.
        QTest::qWait(150);
        // Restored before the comparisons, since a failing QCOMPARE leaves the function at once
        // and would keep the global pointers on dead locals.
        ScreenShotStarter::setScreenGrabber(previous);
        Chat::setScreenShotHost(previousHost);
        QCOMPARE(frame.log.calls().filter(QRegularExpression("^(title.onOrvo|grab|shot)")), calls);
        // A key is accepted exactly when it started something; an unused one stays ignored, so
        // that a parent can handle it.
        QCOMPARE(press.isAccepted(), !calls.isEmpty());
    }

    // The chosen wallpaper is applied once its picture has loaded: 0 and 21 without it, a
    // missing picture as the built-in background.
    void chatBackground_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<int>("applied");
        QTest::addColumn<bool>("withPicture");
        QTest::newRow("server wallpaper") << 7 << true << 7 << true;
        QTest::newRow("built-in 0") << 0 << true << 0 << false;
        QTest::newRow("default 21") << 21 << true << 21 << false;
        QTest::newRow("no picture") << 7 << false << 21 << false;
    }
    // The rows with id 7 differ in the picture alone: with it 7 is applied, without it the id
    // falls back to 21.
    void chatBackground() {
        QFETCH(int, id);
        QFETCH(bool, picture);
        QFETCH(int, applied);
        QFETCH(bool, withPicture);
        Frame frame(true);
        MainWidget *m = frame.main();
        QPixmap full(64, 48);
        // A colour that is easy to recognise, so the pixel read below tells the full picture from
        // the thumbnail and from the default background.
        full.fill(QColor(10, 200, 30));
        App::WallPaper paper;
        paper.id = id;
        OwnedImage thumb(new LocalImage(QPixmap(8, 6)));
        OwnedImage fullImage(picture ? new LocalImage(full) : nullptr);
        paper.thumb = TestImagePtr(thumb.get());
        paper.full = picture ? TestImagePtr(fullImage.get()) : ImagePtr();
        // The background is global and keeps the result of the row before. Starting from the
        // default makes the id checked below the work of this row.
        App::initBackground(App::kDefaultBackground, QImage(), true);
        m->setChatBackground(paper);
        // A local picture is loaded from the start, so setChatBackground() applies it at once and
        // keeps neither a waiting wallpaper nor its thumbnail.
        QVERIFY(!m->chatBackgroundLoading());
        QVERIFY(m->newBackgroundThumb().isNull());
        QCOMPARE(cChatBackgroundId(), applied);
        if (withPicture) {
            QVERIFY(cChatBackground());
            QCOMPARE(cChatBackground()->toImage().pixelColor(5, 5), QColor(10, 200, 30));
        }
    }

    void chatBackgroundWhileLoading() {
        Frame frame(true);
        MainWidget *m = frame.main();
        QPixmap thumb(8, 6), full(20, 10);
        thumb.fill(Qt::blue);
        full.fill(Qt::red);
        OwnedImage thumbImage(new LocalImage(thumb));
        // fullImage owns the picture; this pointer is kept to finish the download later.
        auto *pending = new PendingImage(full);
        OwnedImage fullImage(pending);
        App::WallPaper paper;
        paper.id = 9;
        paper.thumb = TestImagePtr(thumbImage.get());
        paper.full = TestImagePtr(pending);
        App::initBackground(App::kDefaultBackground, QImage(), true);
        m->setChatBackground(paper);
        QVERIFY(m->chatBackgroundLoading());
        // While the full picture is awaited, the thumbnail serves as the preview: blue, not the
        // red of the full one.
        QCOMPARE(m->newBackgroundThumb().pixelColor(1, 1), QColor(Qt::blue));
        // Checking early changes nothing: the wallpaper keeps waiting and the old background stays
        // in use.
        m->checkChatBackground();
        QVERIFY(m->chatBackgroundLoading());
        QCOMPARE(cChatBackgroundId(), App::kDefaultBackground);
        // Painting the content applies it once it has loaded.
        pending->done = true;
        // repaint() paints at once instead of queueing an update, so the result can be checked on
        // the next line.
        m->repaint();
        QVERIFY(!m->chatBackgroundLoading());
        QCOMPARE(cChatBackgroundId(), 9);
        // The size is that of the full picture, 20 by 10, and not the thumbnail's 8 by 6.
        QCOMPARE(cChatBackground()->size(), QSize(20, 10));
    }

    void startOpensTheStoredLink() {
        Frame frame(true);
        MainWidget *m = frame.main();
        cSetStartUrl("nv://resolve/?domain=u5");
        // Connected before start(), because the signal is sent while start() runs.
        QSignalSpy opened(m, &MainWidget::showPeerAsync);
        m->start();
        QVERIFY(m->started());
        // The link is used up by opening it, so another start would not follow it again.
        QVERIFY(cStartUrl().isEmpty());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().value<Xmpp::PeerName>(), QString("u5"));
        QCOMPARE(frame.log.calls().filter(QRegularExpression("^(history.start|dialogs.load)")),
                 (QStringList{"history.start", "dialogs.load"}));
        // The signal asks for the chat; the chat itself opens later from the event loop, hence the
        // wait.
        QTRY_COMPARE(m->historyPeer(), frame.peer("u5"));
    }

    // What each link does: a chat ("chat"), a profile, a share, or nothing.
    void localLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("effect");
        // The effect is the peer or text that the link leads to, with "-" for a link that does
        // nothing at all.
        QTest::newRow("resolve") << "nv://resolve/?domain=u5"
                                 << "chat u5";
        QTest::newRow("resolve, trimmed, no slash") << "  nv://resolve?domain=u5\n"
                                                    << "chat u5";
        // With startgroup the peer's profile opens instead of the chat; the plain start parameter
        // in the next row changes nothing.
        QTest::newRow("startgroup") << "nv://resolve/?domain=u5&startgroup=x"
                                    << "profile u5";
        QTest::newRow("start") << "nv://resolve/?domain=u5&start=x"
                               << "chat u5";
        QTest::newRow("STARTGROUP matches, opens the chat")
            << "NV://RESOLVE/?DOMAIN=u5&STARTGROUP=x"
            << "chat u5";
        QTest::newRow("unknown peer") << "nv://resolve/?domain=nobody"
                                      << "-";
        // The exclamation mark does not belong to a valid name, so the whole link is refused
        // rather than cut to u5.
        QTest::newRow("bad name") << "nv://resolve/?domain=u5!"
                                  << "-";
        QTest::newRow("join: recognised, no behaviour") << "nv://join?invite=abc"
                                                        << "-";
        // Percent codes are decoded: a%2Fb becomes a/b and hi%20there gets its space. The draft
        // holds the address and the text on two lines, which the test writes with a bar between
        // them.
        QTest::newRow("msg_url") << "nv://msg_url?url=a%2Fb&text=hi%20there"
                                 << "share a/b|hi there";
        // Names of parameters match in either case, so URL=x is overridden by url=y, and the empty
        // part between the two ampersands is skipped.
        QTest::newRow("msg_url, later parts win") << "nv://msg_url/?URL=x&&url=y&Text=t"
                                                  << "share y|t";
        QTest::newRow("msg_url without an address") << "nv://msg_url?text=hi"
                                                    << "-";
        QTest::newRow("another scheme") << "https://example.org/?domain=u5"
                                        << "-";
        QTest::newRow("another form") << "nv://settings"
                                      << "-";
    }
    void localLinks() {
        QFETCH(QString, link);
        QFETCH(QString, effect);
        Frame frame(true);
        Histories histories;
        // Declared after the histories, so the registration is withdrawn before they are
        // destroyed.
        ScopedInstall<App::HistoryRegistry, &App::setHistoryRegistry> useHistories(&histories);
        MainWidget *m = frame.main();
        QSignalSpy chats(m, &MainWidget::showPeerAsync);
        m->openLocalUrl(link);
        // A link to share waits for a target; picked, it goes into the target's draft.
        if (m->hider()) m->offerPeer("u2");
        QStringList effects;
        for (const QList<QVariant> &args : chats)
            effects << "chat " + args.first().value<Xmpp::PeerName>();
        // The log says "create profile u5"; dropping the seven characters of "create " leaves the
        // form used in the table.
        for (const QString &call : frame.log.calls()) {
            if (call.startsWith("create profile ")) effects << call.mid(7);
        }
        // Loaded histories are looked up without making one, so a null result means that nothing
        // was shared with u2.
        if (History *shared = App::historyLoaded("u2")) {
            effects << "share " + shared->getDraft().replace('\n', '|');
        }
        // All effects are joined, so a link that did two things would fail its row too.
        QCOMPARE(effects.isEmpty() ? QString("-") : effects.join(", "), effect);
    }

    // At most one of each window; a second request brings the one there back.
    void featureWindows() {
        Frame frame(true);
        MainWidget *m = frame.main();
        m->showTopArticle();
        QWidget *articles = MainWidget::topArticleWindow();
        QVERIFY(articles && articles->isVisible());
        // Minimised and hidden both, so the second request has to undo the two states and not just
        // one of them.
        articles->showMinimized();
        articles->hide();
        m->showTopArticle();
        QCOMPARE(MainWidget::topArticleWindow(), articles);
        QVERIFY(articles->isVisible());
        QVERIFY(!articles->isMinimized());
        // The log holds one creation after two requests, which shows that the second reused the
        // window.
        QCOMPARE(frame.log.calls("boxes.topArticles"),
                 (QStringList{QString("boxes.topArticles %1").arg(int(st::topArticleBoxWidth))}));
        // Once the window is deleted the static pointer no longer refers to it, so the next
        // request makes a new one and the count goes to 2.
        delete articles;
        m->showTopArticle();
        QVERIFY(MainWidget::topArticleWindow());
        QCOMPARE(frame.log.calls("boxes.topArticles").size(), 2);
        delete MainWidget::topArticleWindow();

        Xmpp::Server &server = Xmpp::server();
        // Without the function on the server no window is made at all.
        server.functionInfo.workspace = false;
        m->showWorkspace();
        QVERIFY(!MainWidget::workspaceWindow());
        server.functionInfo.workspace = true;
        m->showWorkspace();
        m->showWorkspace();
        // The name is read when the window is created. The first one, made while it was empty, got
        // the menu's own text; after the deletion the new one is called "Tools".
        server.workspace.name = "Tools";
        delete MainWidget::workspaceWindow();
        m->showWorkspace();
        QCOMPARE(frame.log.calls("boxes.workspace"),
                 (QStringList{QString("boxes.workspace %1").arg(lang(lng_menu_workspace)),
                              "boxes.workspace Tools"}));
        // Closed by the server: nothing, even with a window open.
        server.functionInfo.workspace = false;
        // Hidden first, so that a request which wrongly brought it back would be seen.
        MainWidget::workspaceWindow()->hide();
        m->showWorkspace();
        QVERIFY(MainWidget::workspaceWindow()->isHidden());
        delete MainWidget::workspaceWindow();
        // The server object is shared by the tests of this run, so the name must not stay behind.
        server.workspace.name.clear();
    }

    void destroyDataOrder() {
        Frame frame(true);
        MainWidget *m = frame.main();
        m->showPeerHistory("u1", QString(), false);
        frame.sideBar()->with = "u1";
        cSetContactsReceived(true);
        cSetGroupsReceived(true);
        cSetDialogsReceived(true);
        // Opening the chat logged its own history calls; they must not mix with the order checked
        // below.
        frame.log.clear();
        m->destroyData();
        const QStringList order = frame.log.calls().filter(QRegularExpression(
            "^(sidebar.clear|history.hideAttention|history.show|dialogs.destroyData)"));
        // The side panel is emptied and the chat closed before the list destroys its data, so
        // neither still shows a peer when that happens. "history.show " ends in a space because
        // the chat is shown with an empty name.
        QCOMPARE(order, (QStringList{"sidebar.clear", "history.hideAttention 1", "history.show ",
                                     "dialogs.destroyData"}));
        QVERIFY(m->sideBar()->isHidden());
        QVERIFY(!m->historyPeer());
        // The three flags are global and were set to true above, so finding them false is the work
        // of destroyData().
        QVERIFY(!cContactsReceived());
        QVERIFY(!cGroupsReceived());
        QVERIFY(!cDialogsReceived());
    }

    // A content that is not the window's leaves the chat screen and the window alone; the
    // window's own tells the window it is gone.
    void teardown() {
        Frame frame(true);
        QWidget holder;
        holder.resize(800, 600);
        // Its parent is a plain widget, so the window does not know it as its main content.
        auto *other = new MainWidget(&holder, nullptr);
        frame.log.clear();
        delete other;
        QVERIFY(frame.log.calls().filter(QRegularExpression("^(history|sidebar)")).isEmpty());
        QVERIFY(frame.window()->mainWidget());

        MainWidget *m = frame.main();
        m->showPeerHistory("u1", QString(), false);
        frame.log.clear();
        // Deleted directly, not through the window. The destructor closes the chat, clears the
        // side panel and makes the window forget its pointer, which would otherwise refer to a
        // deleted object.
        delete m;
        QCOMPARE(frame.log.calls().filter(QRegularExpression("^(history|sidebar)")),
                 (QStringList{"history.show ", "sidebar.clear"}));
        QVERIFY(!frame.window()->mainWidget());
    }

    // The chat title's status line ends before the window's three buttons.
    void statusLineWidth() {
        Frame frame(true);
        MainWidget *m = frame.main();
        // At 1000 the list takes its maximum of 350, which leaves 650 for the chat.
        m->resize(1000, 600);
        frame.log.clear();
        m->updateOnlineDisplay();
        const int buttons =
            st::sysCls.icon.pxWidth() + st::sysRes.icon.pxWidth() + st::sysMin.icon.pxWidth();
        // The line starts at 350, after the list. Its width is the remaining 650 less the three
        // button icons and two gaps.
        QCOMPARE(frame.log.calls("history.updateOnlineDisplay"),
                 QStringList{QString("history.updateOnlineDisplay 350 %1")
                                 .arg(650 - 2 * int(st::sysBtnDelta) - buttons)});
        // Another content leaves the status line alone.
        QWidget holder;
        // Declared after holder and so destroyed before it; a parent that went first would try to
        // delete an object on the stack.
        MainWidget other(&holder, nullptr);
        frame.log.clear();
        other.updateOnlineDisplay();
        QVERIFY(frame.log.calls("history.updateOnlineDisplay").isEmpty());
    }

    // Without plain mode on the server the user stays in security mode: no restart.
    void lostKeyWithoutPlainMode() {
        Frame frame(true);
        cSetSecurityMode(true);
        cSetRestarting(false);
        Xmpp::server().dynamicFunctionInfo.supportPlainMode = false;
        frame.main()->onResetOrvoConfirmed();
        // Put back before the checks, because a failing one returns at once and the setting is
        // shared with other tests.
        Xmpp::server().dynamicFunctionInfo.supportPlainMode = true;
        QVERIFY(cSecurityMode());
        QVERIFY(!cRestarting());
    }

    // Nothing floats over the content but the media-type chooser, once it is fully shown; it
    // lies at the right edge under the top bar.
    void contentOverlapped() {
        Frame frame(true);
        MainWidget *m = frame.main();
        QVERIFY(!m->contentOverlapped(QRect(0, 0, 10, 10)));
        Dropdown *chooser = m->mediaTypeDropdown();
        // QRect counts its right edge as left + width - 1, hence the - 1 for a chooser that
        // touches the border.
        QCOMPARE(chooser->geometry().topRight(), QPoint(m->width() - 1, int(st::topBarHeight)));
        // The question is asked in screen coordinates, so a small square inside the chooser is
        // mapped first.
        const QRect inside(chooser->mapToGlobal(QPoint(20, 20)), QSize(10, 10));
        QVERIFY(!m->contentOverlapped(inside));
        chooser->showStart();
        QVERIFY(!m->contentOverlapped(inside)); // still fading in
        // Moves the animations on far enough for the fade to end; from then on the same square
        // counts as covered.
        env->step(200);
        QVERIFY(m->contentOverlapped(inside));
        QVERIFY(!m->contentOverlapped(QRect(m->mapToGlobal(QPoint(0, 0)), QSize(10, 10))));
        // Hiding the content takes the chooser along, so nothing stays reported as floating over
        // it.
        m->hideAll();
        QVERIFY(chooser->isHidden());
        QVERIFY(!m->contentOverlapped(inside));
    }

    // Presence on the test's clock; the idle time is the time since psUserActionDone().
    void inactiveWindowNeverIdles() {
        Frame frame(true);
        MainWidget *m = frame.main();
        // Idle is a state of an active window. Here 100 seconds pass without input, yet with no
        // active window the user is simply not online, and no poll for returning input is started.
        QApplication::setActiveWindow(nullptr);
        psUserActionDone();
        env->clock.advance(100000);
        frame.window()->updateIsActive();
        QVERIFY(!frame.window()->isActive(true));
        QVERIFY(!m->isIdle());
        QVERIFY(!m->lastWasOnline());
        QVERIFY(m->onlineTimer().isActive());
        QCOMPARE(m->onlineTimer().interval(), 120000);
        QVERIFY(!m->idleFinishTimer().isActive());
    }

    void idleAndBack() {
        Frame frame(true);
        MainWidget *m = frame.main();
        m->showPeerHistory("u1", QString(), false);
        QApplication::setActiveWindow(frame.window());
        psUserActionDone();
        // The idle limit is 30000 ms: 10000 have passed since the last input, so the timer below
        // is set to the 20000 that remain.
        env->clock.advance(10000);
        frame.window()->updateIsActive();
        QVERIFY(frame.window()->isActive(true));
        QVERIFY(m->lastWasOnline());
        QCOMPARE(m->lastSetOnline(), getms(true));
        // Armed for the moment the idle limit is reached.
        QCOMPARE(m->onlineTimer().interval(), 20000);

        // A forced update refreshes the display before the period has passed.
        env->clock.advance(5000);
        // Not forced and too early: the time of the last update stays where it was, 5000 ms back.
        m->updateOnline(false);
        QCOMPARE(m->lastSetOnline(), getms(true) - 5000);
        frame.log.clear();
        m->updateOnline(true);
        QCOMPARE(m->lastSetOnline(), getms(true));
        QCOMPARE(frame.log.calls("history.updateOnlineDisplay").size(), 1);

        // Now 45000 ms without input, well over the limit. The user goes away, and a poll every
        // 900 ms starts looking for the return.
        env->clock.advance(30000);
        m->updateOnline(false);
        QVERIFY(m->isIdle());
        QVERIFY(!m->lastWasOnline());
        QVERIFY(!m->isActive());
        QVERIFY(!m->historyIsActive());
        QVERIFY(m->idleFinishTimer().isActive());
        QCOMPARE(m->idleFinishTimer().interval(), 900);
        // A timer that is started anew gets another id, so an equal id shows that a further update
        // leaves the running poll alone.
        const int poll = m->idleFinishTimer().timerId();
        m->updateOnline(false);
        QCOMPARE(m->idleFinishTimer().timerId(), poll);

        // Still no input: the poll goes on.
        m->checkIdleFinish();
        QVERIFY(m->isIdle());
        QVERIFY(m->idleFinishTimer().isActive());

        // Brings the idle time back to zero, so the next check ends the away state, stops the poll
        // and reports the user online again.
        psUserActionDone();
        m->checkIdleFinish();
        QVERIFY(!m->isIdle());
        QVERIFY(!m->idleFinishTimer().isActive());
        QVERIFY(m->lastWasOnline());
        QVERIFY(m->historyIsActive());
    }

    // Where the system tells of input (the X server's idle alarm; here a fake), the away
    // state waits for its call instead of looking every 900 ms: the same idle limit sends
    // the user away, the call after input brings her back, a call without input (the
    // idle time still over the limit) waits again.
    void idleEndsByTheSystemsNotice() {
        // The count is static and would otherwise go on from an earlier use.
        Watch::watches = 0;
        const PsInputWatcher previous = psSetInputWatcher(&Watch::watch);
        {
            // The frame lives in an inner block, so it is destroyed while the fake watcher is
            // still installed.
            Frame frame(true);
            MainWidget *m = frame.main();
            m->showPeerHistory("u1", QString(), false);
            QApplication::setActiveWindow(frame.window());
            psUserActionDone();
            frame.window()->updateIsActive();
            QVERIFY(m->lastWasOnline());
            // One millisecond short of the limit nothing happens and no watch is asked for; with
            // the one added below, 30000 is reached and counts as idle.
            env->clock.advance(29999);
            m->updateOnline(false);
            QVERIFY(!m->isIdle());
            QCOMPARE(Watch::watches, 0);
            env->clock.advance(1);
            m->updateOnline(false);
            QVERIFY(m->isIdle());
            QVERIFY(!m->lastWasOnline());
            QCOMPARE(Watch::watches, 1);
            // The system has taken the watch, so the 900 ms poll is not needed.
            QVERIFY(!m->idleFinishTimer().isActive());

            env->clock.advance(60000);
            // Moved out before it is called: the call asks for a new watch, which assigns
            // Watch::call, and a callback run in place would be replaced while it is still
            // running.
            PsInputCallback call = std::move(Watch::call);
            QVERIFY(call);
            call(); // no input came: the idle time is still over the limit
            QVERIFY(m->isIdle());
            // The new request is the second one; without it the return of the user would go
            // unnoticed.
            QCOMPARE(Watch::watches, 2);
            QVERIFY(!m->idleFinishTimer().isActive());

            psUserActionDone();
            call = std::move(Watch::call);
            call();
            QVERIFY(!m->isIdle());
            QVERIFY(m->lastWasOnline());
            // The user is back, so the count stays at 2: no further watch is asked for.
            QCOMPARE(Watch::watches, 2);
            QVERIFY(!Watch::call); // the watch ended
        }
        psSetInputWatcher(previous);
    }

    // While the slide runs the content shows a picture of itself and not the live chat, so it must
    // not count as active. Ending the animation is enough to change that.
    void notActiveWhileSliding() {
        Frame frame(true);
        MainWidget *m = frame.main();
        QVERIFY(m->isActive());
        m->animShow(QPixmap(m->size()), false);
        QVERIFY(!m->isActive());
        m->stopAnimation();
        QVERIFY(m->isActive());
    }

    void presenceOfAnotherContentDoesNothing() {
        Frame frame(true);
        QWidget holder;
        MainWidget other(&holder, nullptr);
        // Even a forced update is ignored by a content that is not the window's own, so two of
        // them cannot both report presence: no timer starts and the time stays 0.
        other.updateOnline(true);
        QVERIFY(!other.onlineTimer().isActive());
        QCOMPARE(other.lastSetOnline(), uint64(0));
    }

    // A running call is shown again whatever is asked; otherwise the peer and the mode decide.
    void callBox() {
        Frame frame(true);
        MainWidget *m = frame.main();
        auto *box = new InformBox("call");
        frame.log.clear();
        m->setVideoConference(box);
        QCOMPARE(frame.log.count("title.updateBackButton"), 1);
        QCOMPARE(m->videoConference(), box);
        // Neither a peer nor security mode is given, a request that would do nothing without a
        // running call. The box already set is shown instead.
        m->onVoipConfSelect(true, nullptr);
        QVERIFY(frame.window()->layerShown());
        // The layer could hold some other box; being its ancestor proves that this one was brought
        // up.
        QVERIFY(frame.window()->layerHost()->isAncestorOf(box));

        InformBox other("other");
        // A box that is not the current one is refused and the running call stays; the matching
        // pointer is what clears it.
        QVERIFY(!m->destoryVideoConference(&other));
        QCOMPARE(m->videoConference(), box);
        QVERIFY(m->destoryVideoConference(box));
        QVERIFY(!m->videoConference());
        frame.log.clear();
        // With no call left the request still refreshes the title's back button.
        m->showVideoConference();
        QCOMPARE(frame.log.count("title.updateBackButton"), 1);
        frame.window()->hideLayer(true);
    }

    void conferences_data() {
        QTest::addColumn<bool>("security");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("outside security mode") << false << "u1" << true << "inform";
        QTest::newRow("outside security mode, a group") << false << "u1_7" << true << "inform";
        // Without a peer nothing is shown, not even the notice about security mode, so the peer is
        // checked before the mode.
        QTest::newRow("no peer") << false << "" << true << "-";
        // The second word is the number that the chooser is opened with, 4 for video and 3 for
        // audio.
        QTest::newRow("group, video") << true << "u1_7" << true << "chooser 4";
        QTest::newRow("group, audio") << true << "u1_7" << false << "chooser 3";
        // A single contact needs no chooser: the call is set up at once with the own account and
        // the peer.
        QTest::newRow("contact") << true << "u1" << true << "call";
        // In security mode a peer who is not a contact, or the own account in the next row, gets
        // neither a call nor a notice.
        QTest::newRow("not a contact") << true << "u9" << true << "-";
        QTest::newRow("own account") << true << kSessionSelf << true << "-";
    }
    void conferences() {
        QFETCH(bool, security);
        QFETCH(QString, peer);
        QFETCH(bool, video);
        QFETCH(QString, outcome);
        Frame frame(true);
        MainWidget *m = frame.main();
        cSetSecurityMode(security);
        m->onVoipConfSelect(video, peer.isEmpty() ? nullptr : Xmpp::peerData()->peer(peer));
        QString got = "-";
        const QStringList chooser = frame.log.calls("boxes.conference");
        if (!chooser.isEmpty()) {
            // The entry splits into the box's name, the conference name, the number and the group.
            // The conference name begins with the own account and an underscore.
            const QStringList parts = chooser.first().split(' ');
            QVERIFY(parts.at(1).startsWith(QString(kSessionSelf) + "_"));
            QCOMPARE(parts.at(3), peer);
            got = "chooser " + parts.at(2);
        } else if (!m->conferenceCallees().isEmpty()) {
            QStringList names;
            for (const QVariant &callee : m->conferenceCallees()) {
                names << callee.toMap().value("name").toString();
            }
            // The own account comes first in the list of callees, then the peer.
            QCOMPARE(names, (QStringList{kSessionSelf, peer}));
            QVERIFY(m->conferenceName().startsWith(QString(kSessionSelf) + "_"));
            got = "call";
        } else if (frame.window()->layerShown()) {
            const QList<InformBox *> boxes = frame.window()->findChildren<InformBox *>();
            // Exactly one notice may be up; its text is compared as well, so another box would not
            // pass for it.
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes.first()->message().text().original(),
                     lang(lng_voip_not_support_out_of_security));
            got = "inform";
        }
        QCOMPARE(got, outcome);
        frame.window()->hideLayer(true);
    }
};

QTEST_MAIN(MainFrameTest)
#include "tst_mainframe.moc"
