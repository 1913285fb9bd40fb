// The main content on a main window with faked parts (title bar, settings page) and recording
// doubles of the pages it does not build itself: its construction and connections, the show
// slide, the navigation between chat, profile and overview with the back stack, the poll and
// review windows, the chat-background cache, link opening and the recent hashtags.

#include "app/window.h"
#include "chat/Dropdown.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryHost.h"
#include "main/contentslide.h"
#include "main/mainpages.h"
#include "main/mainscreens.h"
#include "main/mainwidget.h"
#include "media/audio/audio.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/Peers.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/SessionFixture.h"
#include "support/ShownWindow.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeWindowScreens.h"
#include "ui/style/style_auto.h"

#include <QDesktopServices>
#include <QUrlQuery>
#include <QtTest/QtTest>

#include <memory>

using namespace TestSupport;

namespace {

// A null peer becomes "-", so state texts and log lines can be built without a check at each call,
// and a failed comparison prints a readable name instead of a pointer.
QString peerName(Xmpp::Peer *peer) { return peer ? peer->name() : QStringLiteral("-"); }

// Stands in for the chat list. Each call that a case may check goes into the world's log as
// "dialogs.<call>", and the list never reports itself as loading.
class FakeDialogs : public MainDialogs {
public:
    FakeDialogs(QWidget *parent, CallLog *log) : MainDialogs(parent), _log(log) {}
    void activate() override { _log->add(QStringLiteral("dialogs.activate")); }
    void animShow(const QPixmap &) override { _log->add(QStringLiteral("dialogs.animShow")); }
    // The message id is dropped, so the cases check which peer the list scrolled to but not which
    // message. Opening u3 logs "dialogs.scrollToPeer u3".
    void scrollToPeer(const QString &peer, const QString &) override {
        _log->add(QStringLiteral("dialogs.scrollToPeer ") + peer);
    }
    void loadDialogs() override { _log->add(QStringLiteral("dialogs.load")); }
    bool dialogsLoading() const override { return false; }

private:
    CallLog *_log;
};

// Stands in for the chat screen and keeps just enough state to answer for it: the open peer, the
// message asked for and the reply returns. The peer and message change in showPeerHistory alone,
// so peer() tells what the content last asked to be shown.
class FakeHistory : public MainHistory {
public:
    FakeHistory(QWidget *parent, CallLog *log) : MainHistory(parent), _log(log) {}
    Xmpp::Peer *peer() const override { return _peer; }
    QString msgUid() const override { return _msgUid; }
    QList<QString> replyReturns() const override { return returns; }
    // The list is logged joined with commas, so handing back m3 and m5 for u1 reads
    // "history.setReplyReturns u1 m3,m5". A case can thus tell a list put back by the content from
    // one that was merely left in place.
    void setReplyReturns(const QString &peer, const QList<QString> &list) override {
        _log->add(QStringLiteral("history.setReplyReturns %1 %2").arg(peer, list.join(',')));
        returns = list;
    }
    // An empty id closes the chat. The peer becomes null, and the log line is "history.show " with
    // the blank still at its end. Any other id is looked up among the registered peers, which is
    // why World adds its users before the window exists.
    void showPeerHistory(const QString &peerId, const QString &msgUid) override {
        _peer = peerId.isEmpty() ? nullptr : Xmpp::peerData()->peer(peerId);
        _msgUid = msgUid;
        // Closing the chat forgets the reply returns. When navigationScenario finds m3 and m5
        // again after two steps back, they can have come only through setReplyReturns, from what
        // the content had kept on its stack.
        if (!_peer) returns.clear();
        _log->add(QStringLiteral("history.show %1").arg(peerId));
    }
    // Unlike FakePage::animShow this does not show the widget. When a case then finds the chat
    // screen shown, it was the content that showed it. Both pictures are ignored, and only the
    // direction is logged.
    void animShow(const QPixmap &, const QPixmap &, bool back) override {
        _log->add(back ? QStringLiteral("history.animShow back")
                       : QStringLiteral("history.animShow"));
    }
    void animStop() override {}
    void updateScrollColors() override { _log->add(QStringLiteral("history.updateScrollColors")); }
    void topBarClick() override {}
    void activate() override {}
    void peerUpdated(Xmpp::Peer *) override {}

    QList<QString> returns;

private:
    CallLog *_log;
    Xmpp::Peer *_peer = nullptr;
    QString _msgUid;
};

class FakeTopBar : public MainTopBar {
public:
    using MainTopBar::MainTopBar;
};

class FakeSideBar : public MainSideBar {
public:
    using MainSideBar::MainSideBar;
    QString sideBarWith() const override { return QString(); }
    void clear() override {}
};

// One double serves the profile and the overview, whose base classes share the functions
// overridden here. The name given to the constructor begins each log entry, so the same code
// writes "profile.animShow back 120" and "overview.animShow -1".
template <typename Base>
class FakePage : public Base {
public:
    FakePage(QWidget *parent, CallLog *log, const QString &name, Xmpp::Peer *peer)
        : Base(parent), _log(log), _name(name), _peer(peer) {}
    // Writes to the log while the page dies, so the log has to outlive every page. World sees to
    // that by dropping the window in its destructor body, before any of its members go.
    ~FakePage() override { _log->add(_name + QStringLiteral(".destroyed")); }
    Xmpp::Peer *peer() const override { return _peer; }
    int lastScrollTop() const override { return scrollTop; }
    // A negative position means there is nothing to restore, and scrollTop keeps its value. The
    // log gets the argument as passed: -1 when a page slides in afresh, 120 when the content
    // brings back a page that had been scrolled there.
    void animShow(const QPixmap &, const QPixmap &, bool back, int lastScrollTop) override {
        if (lastScrollTop >= 0) scrollTop = lastScrollTop;
        // The base is a template parameter, so show() has to be named through this-> to be found
        // at all.
        this->show();
        _log->add(QStringLiteral("%1.animShow%2 %3")
                      .arg(_name, back ? QStringLiteral(" back") : QString())
                      .arg(lastScrollTop));
    }
    void clear() override {}
    void topBarClick() override {}

    // Public so that a case can set it as if the user had scrolled. lastScrollTop() then hands it
    // to the content when it puts the page on the stack.
    int scrollTop = 0;

protected:
    CallLog *_log;
    QString _name;
    Xmpp::Peer *_peer;
};

// Adds the media type and the category to the common page. The category stays as created, while
// the type can change in place through switchType.
class FakeOverview : public FakePage<MainOverview> {
public:
    FakeOverview(QWidget *parent, CallLog *log, Xmpp::Peer *peer, MediaOverviewType type,
                 int64 category)
        : FakePage(parent, log, QStringLiteral("overview"), peer),
          _type(type),
          _category(category) {}
    MediaOverviewType type() const override { return _type; }
    // Logs the number of the enumerator, so a switch to the songs reads "overview.switchType 2". A
    // change in the order of MediaOverviewType would change this text and the case that expects
    // it.
    void switchType(MediaOverviewType type) override {
        _log->add(QStringLiteral("overview.switchType %1").arg(int(type)));
        _type = type;
    }
    int64 category() const override { return _category; }
    int lastWidth() const override { return width(); }
    // The way in without a slide. It has a log word of its own, so that slides() can tell it from
    // animShow.
    void fastShow(bool, int) override {
        show();
        _log->add(QStringLiteral("overview.fastShow"));
    }

private:
    MediaOverviewType _type;
    int64 _category;
};

// A bare window that knows its group. The content asks for groupName() when it decides whether an
// open window can be used again, and groupWindows compares the same name.
class FakeGroupWindow : public MainGroupWindow {
public:
    explicit FakeGroupWindow(const QString &group) : _group(group) {}
    QString groupName() const override { return _group; }

private:
    QString _group;
};

// The factory the content gets its pages from while it is installed. The pages receive the content
// as their parent and die with it. The two kinds of group window are made without a parent, so
// groupWindows deletes the last ones by hand.
class FakePages : public MainPages {
public:
    explicit FakePages(CallLog *log) : _log(log) {}
    MainDialogs *createDialogs(MainWidget *parent) override {
        return new FakeDialogs(parent, _log);
    }
    MainHistory *createHistory(MainWidget *parent) override {
        return new FakeHistory(parent, _log);
    }
    MainTopBar *createTopBar(MainWidget *parent) override { return new FakeTopBar(parent); }
    MainSideBar *createSideBar(MainWidget *parent) override { return new FakeSideBar(parent); }
    MainProfile *createProfile(MainWidget *parent, Xmpp::Peer *peer, bool) override {
        return new FakePage<MainProfile>(parent, _log, QStringLiteral("profile"), peer);
    }
    // Logs the creation apart from the showing, for example "create overview u2 -2". The line
    // starts with "create", so the anchored pattern in slides() does not count it as a way of
    // showing.
    MainOverview *createOverview(MainWidget *parent, Xmpp::Peer *peer, MediaOverviewType type,
                                 int64 category) override {
        _log->add(QStringLiteral("create overview %1 %2").arg(peerName(peer)).arg(category));
        return new FakeOverview(parent, _log, peer, type, category);
    }
    // The second argument is dropped. Windows made for different votes of one group therefore look
    // alike here, and groupWindows tells them apart by address.
    MainGroupWindow *createGroupVote(const QString &group, uint64) override {
        return new FakeGroupWindow(group);
    }
    MainGroupWindow *createGroupReview(const QString &group, uint64) override {
        return new FakeGroupWindow(group);
    }

private:
    CallLog *_log;
};

// Catches what the system's handler would get, per scheme.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QStringList urls;

public slots:
    // QDesktopServices calls this by its name, "handle", so it must remain a slot that takes a
    // QUrl.
    void handle(const QUrl &url) { urls.append(url.toString()); }
};

// Every scheme that the openUrl rows use. QDesktopServices keeps its handlers per scheme, so a row
// with a scheme left out here could start a real program on the test machine.
const QStringList kSchemes{"http", "https", "ftp", "mailto", "file", "nv"};

// The window with the main content over faked parts and recording pages.
struct World {
    // With `standIns` the program's own stand-in pages instead of the recording ones.
    explicit World(bool wide, bool standIns = false) {
        if (!standIns) usePages = std::make_unique<ScopedInstall<MainPages, &setMainPages>>(&pages);
        // The mode is set before the window as well: the content reads it during construction,
        // where it decides whether the chat screen starts hidden.
        cSetWideMode(wide);
        for (const char *name : {"u1", "u2", "u3"}) {
            Xmpp::User user{QString::fromLatin1(name)};
            Xmpp::peerData()->addUser(&user, false);
        }
        Xmpp::User self{QLatin1String(kSessionSelf)};
        Xmpp::peerData()->addUser(&self, false);
        shown = std::make_unique<ShownWindow>();
        shown->window->resize(wide ? 1000 : 690, 700);
        // Delivers what the creation and the resize left in the queue. Clearing the log after that
        // lets each case start with an empty log that holds nothing but the calls it causes
        // itself.
        QCoreApplication::processEvents();
        log.clear();
    }
    ~World() {
        // The window goes first, because its pages hold plain pointers to the peers that the next
        // line clears.
        shown.reset();
        Xmpp::peerData()->clear();
    }
    MainWidget *main() const { return static_cast<MainWidget *>(shown->window->mainWidget()); }
    // Valid only with the recording pages. In a world made with standIns the chat screen is not a
    // FakeHistory, and this cast would be wrong.
    FakeHistory *history() const { return static_cast<FakeHistory *>(main()->historyWidget()); }
    Xmpp::Peer *peer(const char *name) const {
        return Xmpp::peerData()->peer(QString::fromLatin1(name));
    }
    // Where the content stands: the page and its peer, the stack's kinds, the list's state.
    QString state() const {
        // Builds one line that a case compares as a whole, such as "overview u2 -2 [01] list shown
        // chat hidden". A single comparison then covers the page, its peer, the stack and both
        // fixed widgets, and a failure prints all of them.
        MainWidget *m = main();
        // A profile or an overview covers the chat, so they are asked first. The open chat counts
        // when neither exists, and "none" is left for the bare list.
        QString page = m->profileWidget() ? QStringLiteral("profile ") + peerName(m->profilePeer())
                       : m->overviewWidget() ? QStringLiteral("overview %1 %2")
                                                   .arg(peerName(m->overviewPeer()))
                                                   .arg(m->overviewCategory())
                       : m->historyPeer() ? QStringLiteral("chat ") + peerName(m->historyPeer())
                                          : QStringLiteral("none");
        QString stack;
        // One digit for each entry, the oldest first. Opening a profile over a chat gives [0], and
        // an overview over that profile gives [01], so 0 is a stacked chat and 1 a stacked
        // profile.
        for (int i = 0; i < m->layoutStacks()->size(); ++i) {
            stack += QString::number(m->layoutStacks()->at(i)->type());
        }
        // isHidden() reads the widget's own flag. isVisible() would also depend on whether all its
        // parents are on the screen.
        return QStringLiteral("%1 [%2] list %3 chat %4")
            .arg(page, stack)
            .arg(m->dialogsWidget()->isHidden() ? "hidden" : "shown")
            .arg(m->historyWidget()->isHidden() ? "hidden" : "shown");
    }

    // The order of the members matters. The log comes before the doubles that keep a pointer to
    // it, and each double comes before the object that installs it. Members are destroyed in
    // reverse order, so every install ends while its double still exists.
    InitOpenSSL openssl;
    SessionFixture session;
    CallLog log;
    FakeWindowScreens screens{&log};
    MainScreens mainScreens{&screens};
    ScopedInstall<WindowScreens, &setWindowScreens> useScreens{&mainScreens};
    FakePages pages{&log};
    std::unique_ptr<ScopedInstall<MainPages, &setMainPages>> usePages;
    std::unique_ptr<ShownWindow> shown;
};

} // namespace

// Each case builds a World of its own, one for every data row, so no navigation state passes from
// one to the next. The widget environment is shared by all cases.
class MainWidgetTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> env;

private slots:
    void initTestCase() { env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { env.reset(); }
    // Runs before every case and data row. tiledCacheCoversTheRectangle raises both factors to 2
    // and does not put them back, so the next case relies on this reset.
    void init() {
        cSetRetinaFactor(1);
        cSetIntRetinaFactor(1);
    }

    void construction_data() {
        QTest::addColumn<bool>("wide");
        QTest::newRow("wide") << true;
        QTest::newRow("narrow") << false;
    }
    void construction() {
        QFETCH(bool, wide);
        World world(wide);
        QCOMPARE(cWideMode(), wide);
        // One more, made in the mode, as the window makes it.
        QWidget holder;
        // The second content gets the size of the real window, so that it is laid out under the
        // same conditions as the first.
        holder.resize(world.shown->window->size());
        {
            // Constructing a content registers it as the target of three global hooks, in place of
            // the window's own. The block ends its life before the checks below, which expect two
            // of the hooks to point at the window's content again.
            MainWidget m(&holder, nullptr);
            QCOMPARE(App::mainContentTargets(), static_cast<App::MainContentTargets *>(&m));
            QCOMPARE(historyHost(), static_cast<HistoryHost *>(&m));
            QCOMPARE(App::backgroundWatcher(), static_cast<App::BackgroundWatcher *>(&m));
            QVERIFY(!m.isHidden());
            QVERIFY(!m.dialogsWidget()->isHidden());
            // The two modes differ here: wide mode starts with the list and the empty chat screen
            // side by side, narrow mode with the list alone.
            QCOMPARE(m.historyWidget()->isHidden(), !wide);
            QVERIFY(m.topBar()->isHidden());
            QVERIFY(m.sideBar()->isHidden());
            QVERIFY(m.mediaTypeDropdown()->isHidden());
            QVERIFY(!m.mediaTypeOwner());
            QVERIFY(m.layoutStacks()->isEmpty());
            QVERIFY(!m.cacheBackgroundTimer().isActive());
            QVERIFY(!m.showAnimating());
        }
        QCOMPARE(App::mainContentTargets(), static_cast<App::MainContentTargets *>(world.main()));
        QCOMPARE(historyHost(), static_cast<HistoryHost *>(world.main()));
        // The window's own content after the window took its size.
        QCOMPARE(world.main()->historyWidget()->isHidden(), !wide);
        // In narrow mode the list takes the full width of the content. In wide mode it gets the
        // column that columnWidthFor computes from that width.
        QCOMPARE(world.main()->dlgsWidth(),
                 wide ? MainWidget::columnWidthFor(world.main()->width()) : world.main()->width());
    }

    // Every session signal of the content's table reaches it: one receiver more while it lives.
    // The key bundles' answer goes to the chat screen, which holds the messages waiting for it.
    void sessionConnections() {
        World world(true);
        Xmpp::XmppManager *m = world.session.manager.get();
        // Kept as SIGNAL texts so that one loop can go through signals with different arguments. A
        // new connection from the manager to the content needs a row here, or the check after the
        // loop that nothing is left will fail.
        const char *signalsOfTable[] = {
            SIGNAL(xmppOnline()),
            SIGNAL(newPeerAdded(QString)),
            SIGNAL(peersGroupAdded(Xmpp::Group *)),
            SIGNAL(peersGroupUpdated(Xmpp::Group *)),
            SIGNAL(peersUserUpdated(Xmpp::User *)),
            SIGNAL(peersPeerRemoved(Xmpp::Peer *)),
            SIGNAL(peersGroupMembersRemoved(Xmpp::Peer *, QStringList)),
            SIGNAL(peersSelfOrvoChanged()),
            SIGNAL(userAndGroupInform()),
            SIGNAL(newMessageReceived(Xmpp::Message *)),
            SIGNAL(recvReceiptReceived(QString, QString)),
            SIGNAL(readReceiptReceived(QString, QString)),
            SIGNAL(burnReceiptReceived(QString, QStringList)),
            SIGNAL(groupSomeoneReadReceiptReceived(QString, QString)),
            SIGNAL(groupAllReadReceiptReceived(QString, QString)),
            SIGNAL(groupSomeoneBurntReceiptReceived(QString, QString)),
            SIGNAL(groupAllBurntReceiptReceived(QString, QString)),
            SIGNAL(remoteDestroyReceived(QString, QStringList)),
            SIGNAL(peerRemoteDestroyReceived(QString, QString, quint64)),
            SIGNAL(deleteLocalMsgReceived(QString, QStringList)),
            SIGNAL(copyPutAside(Xmpp::PeerName, QString, QString)),
            SIGNAL(tipMovedAside(Xmpp::PeerName, QString, QString)),
            SIGNAL(deleteSessionReceived(QString)),
            SIGNAL(cleanSessionUnreadReceived(QString)),
            SIGNAL(deleteSessionFailed(QString, QString)),
            SIGNAL(deleteSessionMsgsFailed(QString, QString)),
            SIGNAL(deleteAllDialog()),
            SIGNAL(logsCollectionCmdReceived(QString, QString, QString)),
            SIGNAL(sslFatalError()),
            SIGNAL(groupMessageStatusFetched(QString, QString, int, QStringList, QStringList)),
            SIGNAL(userSubscribedReqeust()),
            SIGNAL(groupJoinReqeust()),
            SIGNAL(
                incomingVoipCall(QString, QString, QString, QString, QList<QVariant>, bool, bool)),
            SIGNAL(sessionOrvoCloudCapacityUpdate(bool, QString, QString)),
            SIGNAL(translateAttention(QString, QString)),
            SIGNAL(receiveAttentionMsg(Xmpp::PeerName)),
            SIGNAL(receiveReplayMsg(Xmpp::PeerName)),
            SIGNAL(receiveAtMsg(Xmpp::PeerName)),
            SIGNAL(subscribeChannelResult(QString, int, QString)),
            SIGNAL(unsubscribeChannelResult(QString, int, QString)),
            SIGNAL(peersSubscribedChannelsAdded(QString)),
            SIGNAL(peersSubscribedChannelsRemoved(QString)),
            SIGNAL(peersSubscribedBotsAdded(QString)),
            SIGNAL(peersSubscribedBotsRemoved(QString)),
            SIGNAL(peerUnreadUpdate(QString)),
            SIGNAL(chatHeldEmpty(QString, qulonglong)),
        };
        MainWidget *content = world.main();
        for (const char *signal : signalsOfTable) {
            // disconnect serves as the probe: it returns true only if a connection existed, and it
            // removes that connection. The signal's text is the failure message, since the loop
            // would otherwise not tell which row is missing.
            QVERIFY2(QObject::disconnect(m, signal, content, nullptr), signal);
        }
        // Checked apart from the table, but still before the check for leftovers, which would
        // otherwise find this connection.
        QVERIFY(QObject::disconnect(m, SIGNAL(loginFailed(XmppAuthFailCode, QString)), content,
                                    nullptr));
        QVERIFY(QObject::disconnect(DepartmentManager::shareInstance(),
                                    SIGNAL(firstLoadedDepartments()), content, nullptr));
        // Nothing else of the manager reaches it.
        QVERIFY(!QObject::disconnect(m, nullptr, content, nullptr));
        // Its own relays and its pages' signals.
        QVERIFY(QObject::disconnect(content, &MainWidget::showPeerAsync, content,
                                    &MainWidget::showPeerHistoryAsync));
        QVERIFY(QObject::disconnect(content, &MainWidget::peerPhotoChangedSignal, content,
                                    &MainWidget::dialogsUpdated));
        QVERIFY(QObject::disconnect(content->dialogsWidget(), &MainDialogs::cancelled, content,
                                    &MainWidget::dialogsCancelled));
        // This connection leads from the chat screen straight to the list. The content is neither
        // its sender nor its receiver, so it has to be probed on the two pages.
        QVERIFY(QObject::disconnect(content->historyWidget(), &MainHistory::cancelled,
                                    content->dialogsWidget(), &MainDialogs::activate));
        QVERIFY(QObject::disconnect(content->topBar(), &MainTopBar::clicked, content,
                                    &MainWidget::onTopBarClick));
        QVERIFY(QObject::disconnect(world.shown->window.get(), &TWindow::resized, content,
                                    &MainWidget::onParentResize));
        // No audio player here: none of its four rows.
        QCOMPARE(audioPlayer(), nullptr);
    }

    void stackingOrder() {
        World world(true);
        MainWidget *m = world.main();
        // Qt keeps child widgets in stacking order, the lowest first, and raise() moves a widget
        // to the end of the list. Reading children() therefore gives the order from bottom to top
        // without painting anything.
        auto order = [m] {
            QStringList names;
            for (QObject *child : m->children()) {
                if (child == m->historyWidget()) names << "history";
                if (child == m->topBar()) names << "topbar";
                if (child == m->sideBar()) names << "sidebar";
                if (child == m->dialogsWidget()) names << "dialogs";
                if (child == m->profileWidget()) names << "profile";
                if (child == m->overviewWidget()) names << "overview";
                if (child == m->mediaTypeDropdown()) names << "mediatype";
            }
            return names.join(' ');
        };
        m->orderWidgets();
        QCOMPARE(order(), QString("history topbar sidebar dialogs mediatype"));
        m->showPeerProfile(world.peer("u2"));
        // Puts the list on top on purpose, so that the next orderWidgets() has something to set
        // right. Without this the check could pass although the call did nothing.
        m->dialogsWidget()->raise();
        m->orderWidgets();
        QCOMPARE(order(), QString("history topbar sidebar dialogs profile mediatype"));
        // The media-type chooser pops up over the overview it serves.
        m->showMediaOverview(world.peer("u2"), OverviewFiles, -2);
        // Deferred deletions wait for the event loop, which this case does not enter. Delivering
        // them by hand removes pages that were replaced but are still children of the content.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // orderWidgets() is not called this time: showMediaOverview itself has to leave the new
        // overview under the chooser.
        QCOMPARE(order(), QString("history topbar sidebar dialogs overview mediatype"));
    }

    // Where the two pictures and the shadow start and end, forwards and back.
    void slideValues_data() {
        // Both lists hold the offset of the lower picture, the offset of the upper one and the
        // strength of the shadow. At a width of 1000 the lower picture moves by three tenths, to
        // -300, while the upper one covers the whole width. The row for the way back swaps the two
        // lists.
        QTest::addColumn<bool>("back");
        QTest::addColumn<QList<double>>("from");
        QTest::addColumn<QList<double>>("to");
        QTest::newRow("forward") << false << QList<double>{0, 1000, 0} << QList<double>{-300, 0, 1};
        QTest::newRow("back") << true << QList<double>{-300, 0, 1} << QList<double>{0, 1000, 0};
    }
    void slideValues() {
        QFETCH(bool, back);
        QFETCH(QList<double>, from);
        QFETCH(QList<double>, to);
        ContentSlide slide;
        // The width is passed in separately. With pictures 10 pixels wide the offsets still have
        // to come out as 1000 and -300, which shows that they follow the width and not the
        // pictures.
        slide.setup(QPixmap(10, 10), QPixmap(10, 10), 1000, back);
        auto values = [&] {
            return QList<double>{double(slide.underOffset()), double(slide.overOffset()),
                                 slide.shadow()};
        };
        QCOMPARE(values(), from);
        // Progress runs from 0 to 1, so one call goes straight to the end of the slide.
        slide.update(1);
        QCOMPARE(values(), to);
        slide.finish();
        QVERIFY(!slide.hasPictures());
    }

    void showStepAtDurationEndsAtOnce() {
        World world(true);
        MainWidget *m = world.main();
        QPixmap previous(m->size());
        previous.fill(Qt::red);
        m->animShow(previous, false);
        QVERIFY(m->showAnimating());
        QVERIFY(m->showSlide().hasPictures());
        // While the slide runs, the content paints pictures and keeps the real widgets hidden.
        // They come back when the slide ends.
        QVERIFY(m->dialogsWidget()->isHidden());
        QCOMPARE(m->showSlide().overOffset(), m->width());
        // The step is called directly with a time past the duration, so the case need not wait for
        // the clock. False tells the animation to stop, and in the same call the pictures are
        // dropped, the widgets shown and the list activated.
        QVERIFY(!m->animStep_show(st::slideDuration + 5));
        QVERIFY(!m->showAnimating());
        QVERIFY(!m->showSlide().hasPictures());
        QCOMPARE(m->showSlide().overOffset(), 0);
        QVERIFY(!m->dialogsWidget()->isHidden());
        QVERIFY(!m->historyWidget()->isHidden());
        QVERIFY(world.log.calls().contains("dialogs.activate"));
    }

    void showPeerAsyncOpensFromTheLoop() {
        World world(true);
        MainWidget *m = world.main();
        emit m->showPeerAsync(QStringLiteral("u1"), QString());
        // The signal reaches its slot through the event queue, so nothing has changed right after
        // the emit. QTRY_COMPARE then runs the loop until the chat opens.
        QCOMPARE(m->historyPeer(), nullptr);
        QTRY_COMPARE(peerName(m->historyPeer()), QString("u1"));
    }

    // Chat, a member's profile, its overview, then back three times.
    void navigationScenario_data() {
        QTest::addColumn<bool>("wide");
        QTest::newRow("wide") << true;
        QTest::newRow("narrow") << false;
    }
    void navigationScenario() {
        QFETCH(bool, wide);
        World world(wide);
        MainWidget *m = world.main();
        // In narrow mode one page fills the content, so the list is hidden as long as any page is
        // open. In wide mode it remains beside them.
        const QString list = wide ? "shown" : "hidden";
        m->showPeerHistory("u1", "m7", false);
        // Set directly on the double, as if the user had followed two replies in this chat. The
        // content has to read the list before it closes the chat for the profile.
        world.history()->returns = {"m3", "m5"};
        QCOMPARE(world.state(), QString("chat u1 [] list %1 chat shown").arg(list));

        m->showPeerProfile(world.peer("u2"));
        QCOMPARE(world.state(), QString("profile u2 [0] list %1 chat hidden").arg(list));
        QCOMPARE(m->peerInStack(), world.peer("u1"));
        QCOMPARE(m->msgInStack(), QString("m7"));
        // Under a profile the chat lives only on the stack. The chat screen itself has been
        // closed, so its peer is null although peerInStack() still names u1.
        QCOMPARE(m->historyPeer(), nullptr);
        // Stands for the user scrolling the profile. The content takes the value when the overview
        // covers the profile, and the first step back must return it.
        static_cast<FakePage<MainProfile> *>(m->profileWidget())->scrollTop = 120;

        m->showMediaOverview(world.peer("u2"), OverviewFiles, -2);
        QCOMPARE(world.state(), QString("overview u2 -2 [01] list %1 chat hidden").arg(list));

        world.log.clear();
        m->showBackFromStack();
        QCOMPARE(world.state(), QString("profile u2 [0] list %1 chat hidden").arg(list));
        // The 120 is the scroll position set above, passed back through the stack. A profile
        // opened afresh would be shown with -1.
        QVERIFY2(world.log.calls().contains("profile.animShow back 120"),
                 qPrintable(world.log.calls().join('|')));

        world.log.clear();
        m->showBackFromStack();
        QCOMPARE(world.state(), QString("chat u1 [] list %1 chat shown").arg(list));
        QVERIFY(world.log.calls().contains("history.animShow back"));
        QVERIFY(world.log.calls().contains("history.setReplyReturns u1 m3,m5"));
        // FakeHistory dropped its returns when the chat was closed, so finding both ids here
        // proves that they were restored.
        QCOMPARE(world.history()->returns, (QList<QString>{"m3", "m5"}));
        QCOMPARE(m->peerInStack(), nullptr);
        // On the way back the list remains where the user left it. Only opening another chat from
        // the chat screen makes it scroll, as reopeningTheStackedChatCountsAsBack shows.
        QVERIFY(world.log.calls("dialogs.scrollToPeer").isEmpty());

        world.log.clear();
        // The stack is empty by now, so the third step closes the chat and shows the list. Wide
        // mode keeps the chat screen visible without a peer, while narrow mode hides it and slides
        // the list in.
        m->showBackFromStack();
        QCOMPARE(world.state(),
                 QString("none [] list shown chat %1").arg(wide ? "shown" : "hidden"));
        QVERIFY(world.log.calls("dialogs.scrollToPeer").isEmpty());
        QCOMPARE(m->topBar()->isHidden(), true);
        QCOMPARE(world.log.calls().contains("dialogs.animShow"), !wide);
    }

    void profileOverProfilePushesNothing() {
        World world(true);
        MainWidget *m = world.main();
        m->showPeerHistory("u1", QString(), false);
        m->showPeerProfile(world.peer("u2"));
        m->showPeerProfile(world.peer("u3"));
        // The profile of u3 takes the place of the one of u2. A pushed profile would show as [01],
        // and the step back below would then stop at u2 instead of reaching the chat.
        QCOMPARE(world.state(), QString("profile u3 [0] list shown chat hidden"));
        // The same profile again changes nothing.
        world.log.clear();
        m->showPeerProfile(world.peer("u3"));
        QVERIFY(world.log.calls("profile").isEmpty());
        m->showBackFromStack();
        QCOMPARE(world.state(), QString("chat u1 [] list shown chat shown"));
    }

    void reopeningTheStackedChatCountsAsBack() {
        World world(true);
        MainWidget *m = world.main();
        m->showPeerHistory("u1", QString(), false);
        m->showPeerProfile(world.peer("u2"));
        world.log.clear();
        // u1 is the chat on the stack, so opening it by name has the same result as a step back:
        // the slide runs backwards, the stack is emptied and the list does not scroll.
        m->showPeerHistory("u1", QString(), false);
        QCOMPARE(world.state(), QString("chat u1 [] list shown chat shown"));
        QVERIFY(world.log.calls().contains("history.animShow back"));
        QVERIFY(world.log.calls("dialogs.scrollToPeer").isEmpty());
        // Another chat from the chat screen is not a way back: the list scrolls to it.
        world.log.clear();
        m->showPeerHistory("u3", QString(), false);
        QCOMPARE(world.log.calls("dialogs.scrollToPeer"), QStringList{"dialogs.scrollToPeer u3"});
    }

    void ownProfileOpensSettings() {
        World world(true);
        MainWidget *m = world.main();
        // The user's own id takes another path: the settings screen is created through the
        // window's screens, no profile widget is made and nothing goes onto the stack.
        m->showPeerProfile(world.peer(kSessionSelf));
        QVERIFY(world.log.calls().contains("create settings"));
        QCOMPARE(m->profileWidget(), nullptr);
        QVERIFY(m->layoutStacks()->isEmpty());
    }

    // The own chat's overview: -3 stays -3 (also on the way back), any other category is 1.
    void ownOverviewCategory_data() {
        QTest::addColumn<qint64>("asked");
        QTest::addColumn<qint64>("shown");
        QTest::newRow("single chats") << qint64(-3) << qint64(-3);
        QTest::newRow("cloud category") << qint64(5) << qint64(1);
        QTest::newRow("chat files") << qint64(-2) << qint64(1);
    }
    void ownOverviewCategory() {
        QFETCH(qint64, asked);
        QFETCH(qint64, shown);
        World world(true);
        MainWidget *m = world.main();
        m->showPeerHistory(kSessionSelf, QString(), false);
        m->showMediaOverview(world.peer(kSessionSelf), OverviewFiles, asked);
        QCOMPARE(m->overviewCategory(), shown);
        // Opening another peer's overview puts the own one onto the stack with its category. The
        // step back then has to bring back the category that was shown, 1 after asking for 5 and
        // -3 after asking for -3.
        m->showMediaOverview(world.peer("u2"), OverviewFiles, -2);
        QCOMPARE(m->overviewCategory(), qint64(-2));
        m->showBackFromStack();
        QCOMPARE(peerName(m->overviewPeer()), QString(kSessionSelf));
        QCOMPARE(m->overviewCategory(), shown);
    }

    void overviewOfTheOpenPeer() {
        World world(true);
        MainWidget *m = world.main();
        m->showPeerHistory("u1", QString(), false);
        m->showMediaOverview(world.peer("u1"), OverviewFiles, -2);
        world.log.clear();
        m->showMediaOverview(world.peer("u1"), OverviewSongs, -2);
        // The whole log is compared, not just searched. Another type for the same peer and
        // category has to cause this one call, with no new page, no slide and no entry on the
        // stack.
        QCOMPARE(world.log.calls(), QStringList{"overview.switchType 2"});
        QCOMPARE(world.state(), QString("overview u1 -2 [0] list shown chat hidden"));
        // The songs overview asked again goes back.
        m->showMediaOverview(world.peer("u1"), OverviewSongs, -2);
        QCOMPARE(world.state(), QString("chat u1 [] list shown chat shown"));
    }

    void backWithEmptyStackShowsTheList_data() {
        QTest::addColumn<bool>("wide");
        QTest::newRow("wide") << true;
        QTest::newRow("narrow") << false;
    }
    void backWithEmptyStackShowsTheList() {
        QFETCH(bool, wide);
        World world(wide);
        MainWidget *m = world.main();
        m->showPeerHistory("u1", QString(), false);
        m->showBackFromStack();
        QCOMPARE(world.state(),
                 QString("none [] list shown chat %1").arg(wide ? "shown" : "hidden"));
        QVERIFY(m->topBar()->isHidden());
    }

    // Which switches slide, in each mode.
    void slides_data() {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("shows");
        // The last column names the expected way of showing. A row with "history.show" expects no
        // slide at all, and any other text must be the one animShow or fastShow entry in the log.
        QTest::newRow("wide chat to chat") << true << "chat"
                                           << "chat"
                                           << "history.show u3";
        QTest::newRow("narrow list to chat") << false << "list"
                                             << "chat"
                                             << "history.animShow";
        QTest::newRow("wide list to chat") << true << "list"
                                           << "chat"
                                           << "history.show u3";
        QTest::newRow("narrow chat to list") << false << "chat"
                                             << "list"
                                             << "dialogs.animShow";
        QTest::newRow("wide chat to list") << true << "chat"
                                           << "list"
                                           << "history.show ";
        QTest::newRow("wide profile to chat") << true << "profile"
                                              << "chat"
                                              << "history.animShow";
        // In wide mode the overview slides in over an open chat, but appears at once when no chat
        // is open. In narrow mode it slides in from the list too.
        QTest::newRow("wide list to overview") << true << "list"
                                               << "overview"
                                               << "overview.fastShow";
        QTest::newRow("narrow list to overview") << false << "list"
                                                 << "overview"
                                                 << "overview.animShow -1";
        QTest::newRow("wide chat to overview") << true << "chat"
                                               << "overview"
                                               << "overview.animShow -1";
    }
    void slides() {
        QFETCH(bool, wide);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, shows);
        World world(wide);
        MainWidget *m = world.main();
        if (from == "chat") m->showPeerHistory("u1", QString(), false);
        if (from == "profile") m->showPeerProfile(world.peer("u2"));
        // The moves that led to the starting page are dropped, because they may have slid as well.
        world.log.clear();
        if (to == "chat") m->showPeerHistory("u3", QString(), false);
        if (to == "list") m->showDialogs();
        if (to == "overview") m->showMediaOverview(world.peer("u2"), OverviewFiles, -2);
        // The pattern is anchored at the start and asks for animShow or fastShow, so creations,
        // plain history.show calls and destroyed pages do not count.
        const QStringList shown = world.log.calls().filter(
            QRegularExpression("^(history|dialogs|overview)\\.(animShow|fastShow)"));
        if (shows.startsWith("history.show")) {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join('|')));
        } else {
            QCOMPARE(shown, QStringList{shows});
        }
        // The list has to be visible in wide mode whatever the target is, and in narrow mode only
        // when the list itself is the target.
        QCOMPARE(m->dialogsWidget()->isHidden(), !wide && to != "list");
    }

    void groupWindows() {
        World world(true);
        MainWidget *m = world.main();
        m->showGroupVote("g1", 1);
        // A QPointer turns null when its object is deleted, so the case can tell later whether the
        // first window is really gone.
        QPointer<MainGroupWindow> first = MainWidget::groupVoteWindow();
        QVERIFY(first);
        QCOMPARE(first->groupName(), QString("g1"));
        QVERIFY(first->isVisible());
        // The window is both minimized and hidden, so asking for the same group again has to undo
        // two states.
        first->showMinimized();
        first->hide();
        // The group decides, not the second argument: g1 with 2 returns the window that was made
        // for g1 with 1.
        m->showGroupVote("g1", 2);
        QCOMPARE(MainWidget::groupVoteWindow(), first.data());
        QVERIFY(first->isVisible());
        QVERIFY(!first->isMinimized());

        m->showGroupReview("g1", 7);
        QPointer<MainGroupWindow> review = MainWidget::groupReviewWindow();
        // Votes and reviews keep separate windows, even for the same group.
        QVERIFY(review && review != first);
        m->showGroupVote("g2", 3);
        QCOMPARE(MainWidget::groupVoteWindow()->groupName(), QString("g2"));
        // Replacing the window for g1 by one for g2 only schedules the old one for deletion. Until
        // this call delivers the deletion, the QPointer would still hold it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        QCOMPARE(MainWidget::groupReviewWindow(), review.data());
        // These windows belong to no parent, so the case removes them itself. After the delete,
        // the accessor has to answer null and not the old address.
        delete MainWidget::groupVoteWindow();
        delete review.data();
        QCOMPARE(MainWidget::groupVoteWindow(), nullptr);
    }

    void backgroundParams_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("to");
        QTest::addColumn<QRect>("from");
        // The picture is scaled to cover the square and cut evenly at both sides. Of 1000 x 500
        // the middle 500 columns are used: 250 + 500 + 250 = 1000. With 1001 columns an even cut
        // leaves 250 + 501 + 250, so both the source and the target grow by one pixel.
        QTest::newRow("wide even")
            << QSize(1000, 500) << QRect(0, 0, 300, 300) << QRect(250, 0, 500, 500);
        QTest::newRow("wide odd") << QSize(1001, 500) << QRect(0, 0, 301, 300)
                                  << QRect(250, 0, 501, 500);
        QTest::newRow("tall even")
            << QSize(500, 1000) << QRect(0, 0, 300, 300) << QRect(0, 250, 500, 500);
        QTest::newRow("tall odd") << QSize(500, 1001) << QRect(0, 0, 300, 301)
                                  << QRect(0, 250, 500, 501);
        // A picture smaller than the rectangle is enlarged by the same rule: the middle 50 of 100
        // columns fill all 300 pixels, with 25 cut off at each side.
        QTest::newRow("smaller") << QSize(100, 50) << QRect(0, 0, 300, 300) << QRect(25, 0, 50, 50);
    }
    void backgroundParams() {
        QFETCH(QSize, picture);
        QFETCH(QRect, to);
        QFETCH(QRect, from);
        World world(true);
        BackgroundSwap swap(picture, false);
        QRect gotTo, gotFrom;
        // The rectangle starts at 40, 60, yet every row expects a target that starts at 0, 0. The
        // result is relative to the rectangle's corner, and the caller has to add the position.
        world.main()->backgroundParams(QRect(40, 60, 300, 300), gotTo, gotFrom);
        QCOMPARE(gotTo, to);
        QCOMPARE(gotFrom, from);
    }

    void backgroundCacheTimer() {
        World world(true);
        BackgroundSwap swap(QSize(1000, 500), false);
        MainWidget *m = world.main();
        const QTimer &timer = m->cacheBackgroundTimer();
        int x = -1, y = -1;
        const QRect first(0, 0, 300, 300);
        // A miss returns a null picture and starts the timer. The scaled copy is built once the
        // size has been left alone for three seconds, so dragging the window's edge does not
        // rebuild it at every step.
        QVERIFY(m->cachedBackground(first, x, y).isNull());
        QVERIFY(timer.isActive());
        QCOMPARE(timer.interval(), 3000);
        // Coarse timers may fire up to 5 % late: 600 ms keep the two cases apart.
        QTest::qWait(600);
        // A coarse timer of 3000 ms may run until 3150, which leaves at most 2550 after the wait,
        // just under the limit of 2600. Had the timer been started again, it would have at least
        // 2850 left.
        const int left = timer.remainingTime();
        QVERIFY2(left <= 2600, qPrintable(QString::number(left)));
        QVERIFY(m->cachedBackground(first, x, y).isNull());
        QVERIFY(timer.remainingTime() <= left); // the same rectangle does not postpone the build
        const QRect second(0, 0, 310, 300);
        QVERIFY(m->cachedBackground(second, x, y).isNull());
        QVERIFY(timer.remainingTime() > left); // a changed one does
        // Calling the slot directly saves the wait. It builds the copy for the rectangle asked for
        // last, here the second one.
        m->onCacheBackground();                // the timeout
        const QPixmap built = m->cachedBackground(second, x, y);
        QCOMPARE(built.size(), QSize(311, 300)); // covers, a pixel wider for the parity
        QCOMPARE(QPoint(x, y), QPoint(0, 0));
        // The copy serves only the rectangle it was built for. The first one would fit inside it
        // but still counts as a miss.
        QVERIFY(m->cachedBackground(first, x, y).isNull());
        // A new background drops the copy.
        App::initBackground(App::kDefaultBackground, QImage(), true);
        // Besides showing that the copy is gone, this miss makes the second rectangle the pending
        // one again, because the line before the background change had asked for the first. The
        // build below depends on it.
        QVERIFY(m->cachedBackground(second, x, y).isNull());
        m->onCacheBackground();
        QVERIFY(!m->cachedBackground(second, x, y).isNull());
        m->clearCachedBackground();
        // Clearing drops the copy and also the build that may be pending. The next request misses
        // and starts the timer anew, as the last two checks show.
        QVERIFY(!timer.isActive());
        QVERIFY(m->cachedBackground(second, x, y).isNull());
        QVERIFY(timer.isActive());
    }

    void tiledCacheCoversTheRectangle_data() {
        QTest::addColumn<int>("scale");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
    }
    void tiledCacheCoversTheRectangle() {
        QFETCH(int, scale);
        // The scale is set before the world is made, so the window and the content are built with
        // it. init() sets it back for the next case.
        cSetRetinaFactor(scale);
        cSetIntRetinaFactor(scale);
        World world(true);
        // A tile of 40 x 30 logical pixels: red with a blue first column.
        QImage tile(40 * scale, 30 * scale, QImage::Format_RGB32);
        tile.fill(Qt::red);
        // The blue column marks where each tile begins, so a few single pixels are enough to check
        // the tiling.
        for (int y = 0; y < tile.height(); ++y) tile.setPixel(0, y, qRgb(0, 0, 255));
        BackgroundSwap swap(QPixmap::fromImage(tile), true);
        MainWidget *m = world.main();
        int x = 0, y = 0;
        // Neither side is a multiple of the tile: 130 / 40 gives three tiles and a part, 70 / 30
        // gives two and a part. The copy has to fill the remainder at the right and at the bottom
        // too.
        const QRect rect(0, 0, 130, 70);
        QVERIFY(m->cachedBackground(rect, x, y).isNull());
        m->onCacheBackground();
        const QPixmap built = m->cachedBackground(rect, x, y);
        // The size is counted in device pixels, 260 x 140 at scale 2, and the pixel ratio turns it
        // back into 130 x 70 when it is painted.
        QCOMPARE(built.size(), QSize(130 * scale, 70 * scale));
        QCOMPARE(built.devicePixelRatio(), double(scale));
        const QImage image = built.toImage();
        // Tiles begin at 0, 40, 80 and 120, which makes four seams. They are read in logical row
        // 69, the last one, so the third row of tiles must have been painted as well. At scale 2
        // the last seam is read at 240, 138.
        for (int column = 0; column < 4; ++column) {
            QCOMPARE(QColor(image.pixel(column * 40 * scale, 69 * scale)), QColor(Qt::blue));
        }
        // Column 129 is the last one and lies nine pixels into the fourth tile, so it has to be
        // red and not empty.
        QCOMPARE(QColor(image.pixel(129 * scale, 69 * scale)), QColor(Qt::red));
    }

    // Exact extensions of the path, case ignored.
    void checkUrl_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("file");
        QTest::newRow(".pdf") << "https://h.example/docs/a.pdf" << true;
        QTest::newRow(".PDF") << "https://h.example/docs/a.PDF" << true;
        QTest::newRow("xlsx") << "https://h.example/a.xlsx" << true;
        QTest::newRow("tar.gz") << "ftp://h.example/pub/a.tar.gz" << true;
        QTest::newRow("capital PNG") << "https://h.example/a.PNG" << true;
        QTest::newRow("html") << "https://h.example/index.html" << false;
        // The whole extension has to match. Short ones such as do and c must not pass just because
        // a longer extension begins with them or contains them.
        QTest::newRow("do") << "https://h.example/x.do" << false;
        QTest::newRow("c") << "https://h.example/src/x.c" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no dot") << "https://h.example/pdf" << false;
        // Only the path counts: neither the host name in this row nor the query in the next one
        // makes a link a file. The last row shows that a name consisting of nothing but an
        // extension is not one either.
        QTest::newRow("host only") << "https://files.pdf/" << false;
        QTest::newRow("in the query") << "https://h.example/get?f=a.pdf" << false;
        QTest::newRow("bare extension") << "https://h.example/.pdf" << false;
    }
    void checkUrl() {
        QFETCH(QString, url);
        QFETCH(bool, file);
        QCOMPARE(MainWidget::checkUrl(url), file);
    }

    void openUrl_data() {
        QTest::addColumn<QString>("url");
        // Here helper says whether the browser helper is installed, system is the scheme expected
        // at the system's handler, and helped is the address given to the helper followed by 1 or
        // 0 for the token. If both texts are empty, the link has to be refused.
        QTest::addColumn<bool>("helper");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("helped");
        const QString page = "https://news.example/a?id=1";
        QTest::newRow("page, helper") << page << true << "" << page + " 0";
        QTest::newRow("page, no helper") << page << false << "https"
                                         << "";
        // A link to a file goes to the system even when the helper is installed. The helper gets
        // the pages.
        QTest::newRow("file link, helper") << "https://h.example/a.pdf" << true << "https"
                                           << "";
        QTest::newRow("ftp, helper") << "ftp://h.example/pub/" << true << ""
                                     << "";
        QTest::newRow("ftp, no helper") << "ftp://h.example/pub/" << false << "ftp"
                                        << "";
        QTest::newRow("mailto, no helper") << "mailto:a@b.example" << false << "mailto"
                                           << "";
        // Local files are refused with and without the helper, and the .pdf row shows that a known
        // extension makes no difference to that.
        QTest::newRow("file, helper") << "file:///etc/passwd" << true << ""
                                      << "";
        QTest::newRow("file, no helper") << "file:///etc/passwd" << false << ""
                                         << "";
        QTest::newRow("pdf file, helper") << "file:///tmp/a.pdf" << true << ""
                                          << "";
        QTest::newRow("custom scheme") << "nv://resolve?x=1" << true << ""
                                       << "";
        QTest::newRow("unparsable") << "http://[::1" << true << ""
                                    << "";
        // Every row asks for the token, but it is granted only when the scheme is https and the
        // host and port are those of the app server. The next two rows each change one of these,
        // the scheme or the host, and expect 0.
        QTest::newRow("token to app server") << "https://app.example:8443/x" << true << ""
                                             << "https://app.example:8443/x 1";
        QTest::newRow("token not over http") << "http://app.example:8443/x" << true << ""
                                             << "http://app.example:8443/x 0";
        QTest::newRow("token not to others") << "https://evil.example:8443/x" << true << ""
                                             << "https://evil.example:8443/x 0";
    }
    void openUrl() {
        QFETCH(QString, url);
        QFETCH(bool, helper);
        QFETCH(QString, system);
        QFETCH(QString, helped);
        World world(true);
        // Sets up the server address that the three token rows are measured against. The other
        // rows use different hosts.
        Xmpp::server().appSrvHost = "app.example";
        Xmpp::server().appSrvPort = 8443;
        UrlCatcher catcher;
        for (const QString &scheme : kSchemes) {
            QDesktopServices::setUrlHandler(scheme, &catcher, "handle");
        }
        QStringList shownInHelper;
        // Replaces the helper's functions and keeps the earlier ones. The lambdas refer to local
        // variables of this case, so they must be taken out again before it ends.
        const BrowserHelperOpeners before =
            setBrowserHelperOpeners({[helper] { return helper; },
                                     [&](const QString &shown, bool token) {
                                         shownInHelper
                                             << QStringLiteral("%1 %2").arg(shown).arg(token);
                                     },
                                     nullptr, nullptr});
        LogCapture logs;
        world.main()->openUrl(url, true);
        QVERIFY(catcher.urls.isEmpty() && shownInHelper.isEmpty()); // not yet: from the loop
        QTest::qWait(200); // long enough for the deferred open on a loaded machine
        // Everything global is put back before the results are compared, because a failed QCOMPARE
        // leaves the function at once and the next row would then start with the handlers of this
        // one.
        for (const QString &scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
        setBrowserHelperOpeners(before);
        Xmpp::server().appSrvHost.clear();
        Xmpp::server().appSrvPort = 0;
        QCOMPARE(shownInHelper, helped.isEmpty() ? QStringList() : QStringList{helped});
        if (system.isEmpty()) {
            QVERIFY(catcher.urls.isEmpty());
        } else {
            QCOMPARE(catcher.urls.size(), 1);
            // The scheme alone is compared, as it tells which handler was reached.
            QCOMPARE(QUrl(catcher.urls.first()).scheme(), system);
        }
        // A link that went nowhere must leave a trace in the log. The custom scheme's row carries
        // x=1 in its query, which shows that the query is kept out of the message.
        if (system.isEmpty() && helped.isEmpty()) {
            QVERIFY2(logs.contains("refused"), qPrintable(logs.text()));
            QVERIFY(!logs.contains("x=1")); // the refusal leaves the query out
            QVERIFY(!logs.contains("passwd") || url.startsWith("file:///etc"));
        }
    }

    // The article address, read back by Python's own URL parser.
    void articleAddress_data() {
        QTest::addColumn<quint16>("port");
        QTest::addColumn<QString>("article");
        QTest::newRow("no port") << quint16(0) << "a1";
        QTest::newRow("port") << quint16(8443) << "a1";
        // Left unescaped, this id would add a second username to the query. Escaped, it comes back
        // as one value, and the count of parameters remains 2.
        QTest::newRow("ampersand") << quint16(0) << "a1&username=evil";
        // Each of these characters has a meaning in a query. A bare plus would be read back as a
        // space, and a bare # would start a fragment and cut off the rest.
        QTest::newRow("equals plus hash space") << quint16(0) << "x=1+2 #frag";
    }
    void articleAddress() {
        QFETCH(quint16, port);
        QFETCH(QString, article);
        World world(true);
        Xmpp::server().appSrvHost = "app.example";
        Xmpp::server().appSrvPort = port;
        const QString address = MainWidget::channelArticleAddress(article);
        Xmpp::server().appSrvHost.clear();
        Xmpp::server().appSrvPort = 0;
        const QString origin =
            port ? QString("https://app.example:%1").arg(port) : QString("https://app.example");
        // Port 0 stands for no port and must not appear in the address.
        QVERIFY2(address.startsWith(origin + "/app/show_article?article_id="), qPrintable(address));
        // Prints four lines: the number of different parameters, the article, the user name and
        // the fragment. parse_qs undoes the escaping, so the article can be compared with the id
        // as it went in.
        const PythonResult parsed =
            runPython("import sys, urllib.parse as u\n"
                      "q = u.urlsplit(sys.argv[1])\n"
                      "p = u.parse_qs(q.query, keep_blank_values=True)\n"
                      "print(len(p), p['article_id'][0], p['username'][0], q.fragment, sep='\\n')",
                      {address});
        if (systemPython().isEmpty()) QSKIP("python3 is not installed");
        QVERIFY2(parsed.ok, qPrintable(parsed.error));
        const QStringList lines = QString::fromUtf8(parsed.output).split('\n');
        QVERIFY(lines.size() >= 4);
        QCOMPARE(lines.at(0), QString("2"));
        QCOMPARE(lines.at(1), article);
        // The user name travels as the hex digits of its base64 text, so nothing in it needs
        // escaping. For example, u1 becomes dTE= and then 6454453d.
        const QString hex = QString::fromLatin1(QByteArray(kSessionSelf).toBase64().toHex());
        QCOMPARE(lines.at(2), hex);
        // The fragment has to be empty. Any text here would mean that a # from the article got
        // through unescaped.
        QCOMPARE(lines.at(3), QString());
    }

    void openArticleWithAndWithoutHelper() {
        World world(true);
        Xmpp::server().appSrvHost = "app.example";
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("https", &catcher, "handle");
        QStringList articles;
        // Captured by reference, so setting it to false further down removes the helper without
        // installing the openers a second time.
        bool installed = true;
        const BrowserHelperOpeners before = setBrowserHelperOpeners(
            {[&] { return installed; }, nullptr,
             [&](const QString &user, const QString &channel, const QString &article,
                 const QString &json) {
                 articles << QStringList{user, channel, article, json}.join(' ');
             },
             nullptr});
        world.main()->openChannelArticelUrl("c1", "a9", "[]");
        // As with openUrl, the opening is deferred to the event loop, so nothing may have arrived
        // yet.
        QVERIFY(articles.isEmpty());
        QTRY_COMPARE(articles, QStringList{QString("%1 c1 a9 []").arg(kSessionSelf)});
        // Without the helper the same call has to fall back to the article's web address and hand
        // it to the system.
        installed = false;
        world.main()->openChannelArticelUrl("c1", "a9", "[]");
        QTRY_COMPARE(catcher.urls.size(), 1);
        QDesktopServices::unsetUrlHandler("https");
        setBrowserHelperOpeners(before);
        Xmpp::server().appSrvHost.clear();
        QCOMPARE(QUrl(catcher.urls.first()).path(), QString("/app/show_article"));
        QCOMPARE(QUrlQuery(QUrl(catcher.urls.first())).queryItemValue("article_id"), QString("a9"));
    }

    void recentHashtags_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("recorded");
        // A tag is recorded when it starts the text and a separator follows it. The # is dropped
        // and the separator kept, so "#plan and more" gives "plan " and a tab gives "plan" with
        // the tab.
        QTest::newRow("tag first") << "#plan and more"
                                   << "plan ";
        QTest::newRow("tag with tab") << "#plan\tx"
                                      << "plan\t";
        QTest::newRow("tag alone") << "#plan"
                                   << "";
        QTest::newRow("tag later") << "see #plan now"
                                   << "";
        // The two rows stand on either side of the length limit: 100 characters after the # are
        // still recorded, 101 are not.
        QTest::newRow("100 characters")
            << "#" + QString(100, 'a') + " x" << QString(100, 'a') + " ";
        QTest::newRow("101 characters") << "#" + QString(101, 'a') + " x"
                                        << "";
    }
    void recentHashtags() {
        QFETCH(QString, text);
        QFETCH(QString, recorded);
        World world(true);
        // Has to exist before the lists are set, because its constructor empties both of them.
        StoredHashtags stored;
        // With one tag already in memory the stored lists are not consulted.
        // firstTagJoinsTheStoredLists covers the case where memory is empty.
        cSetRecentWriteHashtags({{"old", 3}});
        world.main()->saveRecentHashtags(text);
        RecentHashtagPack expected{{"old", 3}};
        // The new tag starts with a count of 1 and so comes after "old" with its 3.
        if (!recorded.isEmpty()) expected.append({recorded, 1});
        QCOMPARE(cRecentWriteHashtags(), expected);
    }

    // With both lists empty in memory the tag joins the lists stored in the user's file.
    void firstTagJoinsTheStoredLists() {
        World world(true);
        StoredHashtags stored;
        cSetRecentWriteHashtags({{"kept", 5}});
        cSetRecentSearchHashtags({{"sought", 2}});
        // Both lists have to be in the file before restart() reads the map again. Emptying them in
        // memory afterwards leaves the file as the only place they can come from.
        Local::writeRecentHashtags();
        stored.restart();
        cSetRecentWriteHashtags({});
        cSetRecentSearchHashtags({});
        world.main()->saveRecentHashtags("#new one");
        QCOMPARE(cRecentWriteHashtags(), (RecentHashtagPack{{"kept", 5}, {"new ", 1}}));
        // The search list was not touched by the message, but it has to be loaded together with
        // the other one. Left empty in memory, it could later be written over the stored one.
        QCOMPARE(cRecentSearchHashtags(), (RecentHashtagPack{{"sought", 2}}));
    }

    void incrementRecentHashtag_data() {
        QTest::addColumn<RecentHashtagPack>("before");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<RecentHashtagPack>("after");
        // Here c rises from 1 to 2 and moves in front of b, which has 2 as well. Among equal
        // counts the tag used last comes first.
        QTest::newRow("moves up past equal counts")
            << RecentHashtagPack{{"a", 3}, {"b", 2}, {"c", 1}} << "c"
            << RecentHashtagPack{{"a", 3}, {"c", 2}, {"b", 2}};
        QTest::newRow("new after the used ones") << RecentHashtagPack{{"a", 3}, {"b", 1}} << "n"
                                                 << RecentHashtagPack{{"a", 3}, {"n", 1}, {"b", 1}};
        // When the top count passes the limit, all counts are halved and rounded down, so 16384
        // becomes 8192 and 5 becomes 2. A count of 1 remains 1, because halving would turn a used
        // tag into an unused one.
        QTest::newRow("halved past the limit")
            << RecentHashtagPack{{"a", 16384}, {"b", 5}, {"c", 1}} << "a"
            << RecentHashtagPack{{"a", 8192}, {"b", 2}, {"c", 1}};
        RecentHashtagPack full, cut;
        // Builds t0 with a count of 64 down to t63 with 1. The new tag goes in front of t63, its
        // equal, which drops off the end: 63 old tags and the new one make 64 again.
        for (int i = 0; i < 64; ++i) full.append({QString("t%1").arg(i), ushort(64 - i)});
        cut = full.mid(0, 63);
        cut.append({"n", 1});
        QTest::newRow("cut to 63") << full << "n" << cut;
        QTest::newRow("halving keeps ones and zeros")
            << RecentHashtagPack{{"a", 16384}, {"b", 3}, {"c", 1}, {"d", 0}} << "a"
            << RecentHashtagPack{{"a", 8192}, {"b", 1}, {"c", 1}, {"d", 0}};
        RecentHashtagPack ones{{"top", 9}}, onesAfter{{"top", 9}, {"n", 1}};
        // The top tag and o1 to o63 make 64 entries. The new tag goes in directly after the top
        // one, so o1 to o62 move down by one place and o63 is dropped.
        for (int i = 1; i < 64; ++i) ones.append({QString("o%1").arg(i), ushort(1)});
        onesAfter.append(ones.mid(1, 62));
        QTest::newRow("new in front of the other ones, the last dropped")
            << ones << "n" << onesAfter;
    }
    void incrementRecentHashtag() {
        QFETCH(RecentHashtagPack, before);
        QFETCH(QString, tag);
        QFETCH(RecentHashtagPack, after);
        ::incrementRecentHashtag(before, tag);
        QCOMPARE(before, after);
    }

    // The program's pages in narrow mode: the chat's title in the top bar goes back to the
    // chat list, and from a profile Escape goes back step by step to the chat list, each page
    // sliding.
    void standInPages() {
        // The real chat screen shows a chat through its history.
        Histories histories;
        // Declared before the world, so the registry is still installed while the window and its
        // chat screen are taken down.
        ScopedInstall<App::HistoryRegistry, &App::setHistoryRegistry> useHistories(&histories);
        World world(false, true);
        MainWidget *m = world.main();
        m->showPeerHistory("u1", QString(), false);
        // Runs the slide to its end, with ten milliseconds to spare, so that the next input meets
        // the real widgets and not the pictures of the slide.
        env->step(st::slideDuration + 10);
        QCOMPARE(world.state(), QString("chat u1 [] list hidden chat shown"));
        // The chat's title in the narrow layout leads back to the chat list.
        QTest::mouseClick(m->topBar(), Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(world.state(), QString("none [] list shown chat hidden"));
        env->step(st::slideDuration + 10);
        m->showPeerHistory("u1", QString(), false);
        env->step(st::slideDuration + 10);
        m->showPeerProfile(world.peer("u1"));
        QCOMPARE(world.state(), QString("profile u1 [0] list hidden chat hidden"));
        env->step(st::slideDuration + 10);
        QTest::keyClick(m->profileWidget(), Qt::Key_Escape);
        // Read before the slide has been stepped: the page, the stack and the hidden flags change
        // at once, and only the picture follows later.
        QCOMPARE(world.state(), QString("chat u1 [] list hidden chat shown"));
        env->step(st::slideDuration + 10);
        QTest::keyClick(m->historyWidget(), Qt::Key_Escape);
        QCOMPARE(world.state(), QString("none [] list shown chat hidden"));
    }

    // The content area with the stand-in pages, saved for a person to look at (test-output):
    // each page changes the picture, and halfway through the slide back the picture is neither
    // of its two ends.
    void screenshots() {
        for (bool wide : {true, false}) {
            // The real chat screen shows a chat through its history, which holds the world's
            // peers: one for each world.
            Histories histories;
            // As in standInPages, the registry must be there before the world and remain until
            // after it.
            ScopedInstall<App::HistoryRegistry, &App::setHistoryRegistry> useHistories(&histories);
            World world(wide, true);
            TWindow *window = world.shown->window.get();
            window->resize(wide ? 1000 : 600, 600);
            MainWidget *m = world.main();
            const QString mode = wide ? "wide" : "narrow";
            QImage last;
            // By default a shot waits until the slide is over. A shorter wait catches it on the
            // way.
            auto shot = [&](const QString &name, int wait = st::slideDuration + 10) {
                env->step(wait);
                const QImage image =
                    TestSupport::saveShot(window->grab(), "main-" + mode + "-" + name);
                // Each picture is compared with the one before, so a page that was opened but not
                // painted fails here. The first comparison is with a null image and cannot fail.
                QVERIFY2(image != last, qPrintable(mode + " " + name + " shows the page before"));
                last = image;
            };
            shot("list");
            m->showPeerHistory("u1", QString(), false);
            shot("chat");
            m->showPeerProfile(world.peer("u2"));
            shot("profile");
            m->showMediaOverview(world.peer("u2"), OverviewFiles, -2);
            shot("overview");
            m->showBackFromStack();
            // A third of the duration into the slide. This picture has to differ from the overview
            // before it, and the finished profile in the next shot has to differ from this one.
            shot("sliding", st::slideDuration / 3);
            shot("back");
        }
    }

private:
    // A chat background for the case; the one before comes back at the end.
    struct BackgroundSwap {
        // For cases where only the size matters. The pixels of this picture are never filled, so
        // no case may rely on its colours.
        BackgroundSwap(const QSize &size, bool tiled) : BackgroundSwap(QPixmap(size), tiled) {}
        BackgroundSwap(const QPixmap &picture, bool tiled)
            : _before(cChatBackground()), _tiled(cTileBackground()) {
            // The setting holds a plain pointer that the destructor deletes, so it gets a copy of
            // its own on the heap.
            cSetChatBackground(new QPixmap(picture));
            cSetTileBackground(tiled);
        }
        ~BackgroundSwap() {
            // Deletes whatever picture is set at the end of the case. That need not be the one
            // from the constructor, since backgroundCacheTimer sets a new background on the way.
            delete cChatBackground();
            cSetChatBackground(_before);
            cSetTileBackground(_tiled);
        }
        QPixmap *_before;
        bool _tiled;
    };

    // The user's settings files in a folder of the case, for the recent hashtags.
    struct StoredHashtags {
        // The working folder is a member and so exists before this body runs, which puts the
        // settings and the map into it. The lists are emptied last, so that a case starts without
        // tags from an earlier one.
        StoredHashtags() {
            Local::readSettings();
            (void)Local::readMap(QByteArray());
            Local::_writeMap(Local::WriteMapNow);
            cSetRecentWriteHashtags({});
            cSetRecentSearchHashtags({});
        }
        // The lists are global and have to be emptied for the next case. The user's folder is
        // closed here, before the member below removes the directory.
        ~StoredHashtags() {
            cSetRecentWriteHashtags({});
            cSetRecentSearchHashtags({});
            Local::reset();
            Local::closeUserFolder();
        }
        // Writes the map at once and reads it back, as a new start of the program would. It leaves
        // the lists in memory alone, so a case that wants them loaded from the file must empty
        // them itself.
        void restart() {
            Local::_writeMap(Local::WriteMapNow);
            (void)Local::readMap(QByteArray());
        }
        TempWorkingDir dir;
    };
};

// Provides main() with a QApplication, which the widgets need. The classes with Q_OBJECT are
// defined in this source file, so the moc output has to be included below them.
QTEST_MAIN(MainWidgetTest)
#include "tst_mainwidget.moc"
