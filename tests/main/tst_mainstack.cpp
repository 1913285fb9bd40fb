// The main content's back stack (what each page change pushes, a back step, the clearing),
// the topic side panel's entry points and end, the media-type dropdown, and the relays
// between the chat list, the chat screen and the overview, on recording pages.

#include "chat/Dropdown.h"
#include "core/settings.h"
#include "history/HistoryListContent.h"
#include "main/dialogs/dialogrow.h"
#include "main/dialogs/dialogsindexed.h"
#include "main/mainpages.h"
#include "main/mainwidget.h"
#include "main/stackitems.h"
#include "support/ChatListWorld.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "ui/widgets/flatbutton.h"

#include <QMimeData>
#include <QtTest/QtTest>

#include <memory>

using namespace TestSupport;

namespace {

// An absent peer becomes "-", so an expected string tells "no chat" from a chat: kept() with
// nothing kept reads "- ".
QString nameOf(const Xmpp::Peer *peer) { return peer ? peer->name() : QStringLiteral("-"); }

QString uidOf(const HistoryItem *item) { return item ? item->uuid() : QStringLiteral("-"); }

// Stands in for the chat list and writes the calls that tests check into the shared log, in the
// order they arrive. The overrides with empty bodies stay silent on purpose: a log line from them
// would break the tests that compare the whole log.
class FakeDialogs : public MainDialogs {
public:
    FakeDialogs(QWidget *parent, CallLog *log) : MainDialogs(parent), _log(log) {}
    void activate() override { _log->add("dialogs.activate"); }
    void animShow(const QPixmap &) override {}
    void scrollToPeer(const QString &, const QString &) override {}
    void loadDialogs() override {}
    bool dialogsLoading() const override { return false; }
    void createDialog(History *) override {}
    // The row leads to its chat through row->history, so a row passed here must belong to a live
    // history; a null row is logged as "-".
    void dlgUpdated(DialogRow *row) override {
        _log->add("dialogs.dlgUpdated " + (row ? row->history->peerName() : QString("-")));
    }
    void dlgUpdatedByUid(History *history, const QString &uid) override {
        _log->add(QStringLiteral("dialogs.dlgUpdatedByUid %1 %2").arg(history->peerName(), uid));
    }
    void itemRemoved(HistoryItem *item) override {
        _log->add("dialogs.itemRemoved " + uidOf(item));
    }
    void itemReplaced(HistoryItem *old, HistoryItem *now) override {
        _log->add(QStringLiteral("dialogs.itemReplaced %1 %2").arg(uidOf(old), uidOf(now)));
    }
    // The answer is fixed, u1 at m0 here and u3 at m9 in peerAfter, whatever chat is asked about.
    // A caller that gets these values therefore knows the list was asked, while empty results mean
    // the content answered by itself.
    void peerBefore(const Xmpp::Peer *in, const QString &, Xmpp::Peer *&out,
                    QString &outUid) const override {
        _log->add("dialogs.peerBefore " + nameOf(in));
        out = Xmpp::peerData()->peer("u1");
        outUid = "m0";
    }
    void peerAfter(const Xmpp::Peer *in, const QString &, Xmpp::Peer *&out,
                   QString &outUid) const override {
        _log->add("dialogs.peerAfter " + nameOf(in));
        out = Xmpp::peerData()->peer("u3");
        outUid = "m9";
    }
    void searchMessages(const QString &query, Xmpp::Peer *in) override {
        _log->add(QStringLiteral("dialogs.searchMessages %1 %2").arg(query, nameOf(in)));
    }
    void searchInPeer(Xmpp::Peer *peer) override {
        _log->add("dialogs.searchInPeer " + nameOf(peer));
    }
    void dialogsToUp() override { _log->add("dialogs.toUp"); }
    // Recorded apart from the log, because opening a chat or starting a choice ends a search too,
    // and an extra log line would upset the tests that compare exact call lists.
    void leaveSearchInPeer(const QString &kept) override { leaves << kept; }

    QStringList leaves; // the chat each leaveSearchInPeer kept ("" for none)

private:
    CallLog *_log;
};

// Keeps just enough state for the back stack: the chat, its message and its reply returns, which a
// page change saves and a back step restores. The other overrides log the call, give a fixed
// answer or do nothing.
class FakeHistory : public MainHistory {
public:
    FakeHistory(QWidget *parent, CallLog *log) : MainHistory(parent), _log(log) {}
    Xmpp::Peer *peer() const override { return _peer; }
    QString msgUid() const override { return _msgUid; }
    QList<QString> replyReturns() const override { return returns; }
    void setReplyReturns(const QString &peer, const QList<QString> &list) override {
        _log->add(QStringLiteral("history.setReplyReturns %1 %2").arg(peer, list.join(',')));
        returns = list;
    }
    // An empty id closes the chat, and only then are the reply returns dropped. Moving straight
    // from one chat to another leaves them as they were until setReplyReturns or a script step
    // replaces them.
    void showPeerHistory(const QString &peerId, const QString &msgUid) override {
        _peer = peerId.isEmpty() ? nullptr : Xmpp::peerData()->peer(peerId);
        _msgUid = msgUid;
        if (!_peer) returns.clear();
    }
    void animShow(const QPixmap &, const QPixmap &, bool) override {}
    void animStop() override {}
    void updateScrollColors() override {}
    void topBarClick() override { _log->add("history.topBarClick"); }
    void activate() override { _log->add("history.activate"); }
    void peerUpdated(Xmpp::Peer *) override {}
    void itemRemoved(HistoryItem *item) override {
        _log->add("history.itemRemoved " + uidOf(item));
    }
    void itemReplaced(HistoryItem *old, HistoryItem *now) override {
        _log->add(QStringLiteral("history.itemReplaced %1 %2").arg(uidOf(old), uidOf(now)));
    }
    void msgUpdated(const QString &peer, const HistoryItem *item) override {
        _log->add(QStringLiteral("history.msgUpdated %1 %2").arg(peer, uidOf(item)));
    }
    void stopAnimActive() override { _log->add("history.stopAnimActive"); }
    void historyWasRead(bool force) override {
        _log->add(QStringLiteral("history.historyWasRead %1").arg(force));
    }
    void windowShown() override { _log->add("history.windowShown"); }
    void updateAfterDrag() override { _log->add("history.updateAfterDrag"); }
    // The offset of 5 and the 50 taken off the height are there to be recognised: dragAndRect()
    // expects them in the content's answer, moved by the chat screen's own position.
    QRect historyRect() const override { return QRect(0, 5, width(), height() - 50); }
    // Data with URLs gives 1, anything else 0, so a dragged message, which carries only custom
    // formats, is not taken for a file.
    int getDragState(const QMimeData *data) const override { return data->hasUrls() ? 1 : 0; }
    // Logs the first URL only; value(0) gives an empty one when the data has none, where an index
    // would be out of range.
    void onFilesDrop(const QMimeData *data) override {
        _log->add("history.onFilesDrop " + data->urls().value(0).toString());
    }
    // The map stays as it came, so no selected message is handed over; the log line is what shows
    // that the forwarding asked for the selection.
    void fillSelectedItems(QMap<QString, HistoryItem *> &, bool) override {
        _log->add("history.fillSelectedItems");
    }

    // Public so that a script's chat step can set the returns without a setReplyReturns line in
    // the log.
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

// Shows what it was given: a reload only for another chat or member.
class FakeSideBar : public MainSideBar {
public:
    FakeSideBar(QWidget *parent, CallLog *log) : MainSideBar(parent), _log(log) {}
    QString sideBarWith() const override { return _peer; }
    // Logged under a name of its own, so sidePanel() can tell that the end of the slide empties
    // the panel through setPeer and not through this call.
    void clear() override {
        _log->add("side.clear");
        _peer.clear();
    }
    // Trimming removes the blank that an empty member leaves behind: u1 without a member gives
    // "side.setPeer u1", and two empty arguments give just "side.setPeer".
    void setPeer(const QString &peer, const QString &member) override {
        _log->add(QStringLiteral("side.setPeer %1 %2").arg(peer, member).trimmed());
        _peer = peer;
    }
    void setTopic(const QString &peer, const QString &topic) override {
        _log->add(QStringLiteral("side.setTopic %1 %2").arg(peer, topic).trimmed());
        _peer = peer;
    }
    void setBoundings(const QRect &bounds, bool wide) override {
        _log->add(QStringLiteral("side.setBoundings %1 %2 %3 %4 %5")
                      .arg(bounds.x())
                      .arg(bounds.y())
                      .arg(bounds.width())
                      .arg(bounds.height())
                      .arg(wide));
        // The bounds go on to the base class after they are logged, so the real handling of the
        // panel's place still runs under the recording.
        MainSideBar::setBoundings(bounds, wide);
    }
    // Shows the panel at once, without a slide, so a test can check its visibility right after the
    // call.
    void animationShow() override {
        _log->add("side.animationShow");
        show();
    }
    void removeMsgByID(const QString &uid) override { _log->add("side.removeMsgByID " + uid); }

private:
    CallLog *_log;
    QString _peer;
};

// One body for both the profile and the overview: Base is the page interface to implement, and the
// name given to the constructor starts each log line. Base must offer peer(), lastScrollTop(),
// animShow(), clear() and topBarClick() with these signatures, or the overrides do not compile.
template <typename Base>
class FakePage : public Base {
public:
    FakePage(QWidget *parent, CallLog *log, const QString &name, Xmpp::Peer *peer)
        : Base(parent), _log(log), _name(name), _peer(peer) {}
    Xmpp::Peer *peer() const override { return _peer; }
    int lastScrollTop() const override { return scrollTop; }
    // A negative position means "none saved": it is logged but leaves scrollTop alone. A saved one
    // is taken over, so a page reopened with 40 reports 40 again from lastScrollTop().
    void animShow(const QPixmap &, const QPixmap &, bool, int lastScrollTop) override {
        _log->add(QStringLiteral("%1.show %2 %3").arg(_name, nameOf(_peer)).arg(lastScrollTop));
        if (lastScrollTop >= 0) scrollTop = lastScrollTop;
        // The base depends on the template argument, so show() is found only through this->.
        this->show();
    }
    void clear() override {}
    void topBarClick() override { _log->add(_name + ".topBarClick"); }

    // Public so that a script can scroll the page by assignment; the content reads it back through
    // lastScrollTop() when it saves the page on the stack.
    int scrollTop = 0;

protected:
    CallLog *_log;
    QString _name;
    Xmpp::Peer *_peer;
};

// Adds to the common page what only an overview has: a media type that can change while it is
// open, and the notices about single messages. A switch of type is both logged and kept, so type()
// answers with the new one afterwards.
class FakeOverview : public FakePage<MainOverview> {
public:
    FakeOverview(QWidget *parent, CallLog *log, Xmpp::Peer *peer, MediaOverviewType type)
        : FakePage(parent, log, QStringLiteral("overview"), peer), _type(type) {}
    MediaOverviewType type() const override { return _type; }
    void switchType(MediaOverviewType type) override {
        _log->add(QStringLiteral("overview.switchType %1").arg(int(type)));
        _type = type;
    }
    // The same value that the overview step passes to showMediaOverview(). It is fixed here
    // because createOverview() drops the category it receives.
    int64 category() const override { return -2; }
    // Answers with the current width, which ends up in the stack entry: 650 in the wide layout of
    // the fixture.
    int lastWidth() const override { return width(); }
    // Goes through animShow(), so both ways of showing the page leave the same "overview.show"
    // line and treat the scroll position alike.
    void fastShow(bool, int lastScrollTop) override { animShow({}, {}, false, lastScrollTop); }
    void itemRemoved(HistoryItem *item) override {
        _log->add("overview.itemRemoved " + uidOf(item));
    }
    void msgUpdated(const QString &peer, const HistoryItem *item) override {
        _log->add(QStringLiteral("overview.msgUpdated %1 %2").arg(peer, uidOf(item)));
    }
    void updateAfterDrag() override { _log->add("overview.updateAfterDrag"); }

private:
    MediaOverviewType _type;
};

// The factory through which the content gets its pages. Each page is created with the content as
// its parent and writes to the one log, so calls to different pages can be compared in a single
// order. The casts in Fixture rely on the exact types returned here.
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
    MainSideBar *createSideBar(MainWidget *parent) override {
        return new FakeSideBar(parent, _log);
    }
    MainProfile *createProfile(MainWidget *parent, Xmpp::Peer *peer, bool) override {
        return new FakePage<MainProfile>(parent, _log, QStringLiteral("profile"), peer);
    }
    MainOverview *createOverview(MainWidget *parent, Xmpp::Peer *peer, MediaOverviewType type,
                                 int64) override {
        return new FakeOverview(parent, _log, peer, type);
    }
    // No test here opens a group window, so both kinds answer with null.
    MainGroupWindow *createGroupVote(const QString &, uint64) override { return nullptr; }
    MainGroupWindow *createGroupReview(const QString &, uint64) override { return nullptr; }

private:
    CallLog *_log;
};

// Counts its deletions, to show that the stack frees every entry once.
class CountedItem : public StackItem {
public:
    // The counter belongs to the test and is written from the destructor, so it must outlive the
    // item and therefore the stack that holds it.
    CountedItem(Xmpp::Peer *peer, int *deleted) : StackItem(peer), _deleted(deleted) {}
    ~CountedItem() override { ++*_deleted; }
    // Lies outside the types 0 to 2 that Fixture::stack() prints, so such an entry would leave no
    // text there; the test that uses it counts deletions instead.
    int type() const override { return 7; }

private:
    int *_deleted;
};

// A complete world for one test: users, an installed page factory, a visible holder window and the
// content inside it. Tests drive it with run() and read the outcome back as text through stack(),
// page() and kept(), or as calls from the log.
struct Fixture {
    // The layout mode is a global setting. The old value is taken in the initializer list, before
    // the body changes it, and the new one is set before the content is built, so the content
    // starts in the layout under test.
    explicit Fixture(bool wide = true) : wasWide(cWideMode()) {
        cSetWideMode(wide);
        for (const char *name : {"u1", "u2", "u3"}) {
            world.addUser(QString::fromLatin1(name), QStringLiteral("user ") + name);
        }
        world.addUser(QString::fromLatin1(kChatListSelf), QStringLiteral("me"));
        // The expected overview width of 650 in stack_data() rests on this width of 1000; a change
        // here has to be carried over there.
        holder.resize(1000, 700);
        main = std::make_unique<MainWidget>(&holder, nullptr);
        holder.show();
        // Building and showing the content may log calls of its own. Clearing here lets a test
        // compare the whole log from its first action on, as removePartMessage() and
        // windowNotices() do.
        log.clear();
    }
    // The content goes first, while the factory, the log and the items still exist and the layout
    // mode is still the one it ran in. Only then is the global mode put back for the next test.
    ~Fixture() {
        main.reset();
        cSetWideMode(wasWide);
    }
    FakeHistory *history() const { return static_cast<FakeHistory *>(main->historyWidget()); }
    Xmpp::Peer *peer(const QString &name) const { return Xmpp::peerData()->peer(name); }
    // An item of the chat, registered nowhere.
    HistoryItem *item(const QString &peer, const QString &uid) {
        // The fixture owns the item and the returned pointer is valid until it ends. The vector
        // holds pointers, so creating a second item may move the vector's storage but not the
        // first item, which itemReplaced() needs for its pair.
        items.push_back(std::make_unique<ChatListItem>(world.history(peer), nullptr,
                                                       world.message(uid, peer, 1000)));
        return items.back().get();
    }

    // Runs a script of steps apart by "; ": "chat <peer> [<uid> [<returns>]]",
    // "profile <peer>", "overview <peer> <type>", "back".
    void run(const QString &script) {
        // The steps run in order against the same content, so a script can be given whole or in
        // several calls, as walkBack() does. A step with none of the four words does nothing.
        for (const QString &step : script.split("; ")) runStep(step);
    }
    void runStep(const QString &step) {
        const QStringList w = step.split(' ');
        if (w[0] == "chat") {
            // The uid is optional: value(2) gives an empty string when the step has only two
            // words, where w[2] would be out of range.
            main->showPeerHistory(w[1], w.value(2), false);
            // Set after the chat is open. In "chat u1 m5 r1,r2" there are four words, and the last
            // one splits into r1 and r2. Returns can only be given together with a uid, since they
            // are the fourth word.
            if (w.size() > 3) history()->returns = w[3].split(',');
        } else if (w[0] == "profile") {
            main->showPeerProfile(peer(w[1]));
            // The new page is scrolled to 40 by hand, and an overview below to 70. The two differ,
            // so a saved position shows which page it came from, as in "profile u2 40" and
            // "overview u1 0 650 70".
            if (auto *page = static_cast<FakePage<MainProfile> *>(main->profileWidget())) {
                page->scrollTop = 40;
            }
        } else if (w[0] == "overview") {
            main->showMediaOverview(peer(w[1]), MediaOverviewType(w[2].toInt()), -2);
            if (auto *page = static_cast<FakeOverview *>(main->overviewWidget())) {
                page->scrollTop = 70;
            }
        } else if (w[0] == "back") {
            // A back step takes no argument; what it does depends only on the stack and the page
            // that earlier steps left behind.
            main->showBackFromStack();
        }
    }
    // The entries from the bottom, each as its kind and fields.
    QString stack() const {
        // Reads the stack without changing it, index 0 being the oldest entry. The type decides
        // the cast, so the numbers 0, 1 and 2 must keep matching the three item classes. Entries
        // of other types are skipped.
        QStringList entries;
        StackItems *items = main->layoutStacks();
        for (int i = 0; i < items->size(); ++i) {
            const StackItem *item = items->at(i);
            switch (item->type()) {
            case 0: {
                auto h = static_cast<const StackItemHistory *>(item);
                entries << QStringLiteral("history %1 %2 %3")
                               .arg(nameOf(h->peer), h->msgUid, h->replyReturns.join(','));
                break;
            }
            case 1: {
                auto p = static_cast<const StackItemProfile *>(item);
                entries
                    << QStringLiteral("profile %1 %2").arg(nameOf(p->peer)).arg(p->lastScrollTop);
                break;
            }
            case 2: {
                auto o = static_cast<const StackItemOverview *>(item);
                entries << QStringLiteral("overview %1 %2 %3 %4")
                               .arg(nameOf(o->peer))
                               .arg(int(o->mediaType))
                               .arg(o->lastWidth)
                               .arg(o->lastScrollTop);
                break;
            }
            }
        }
        // Empty fields leave blanks at the end: a chat without message and returns gives "history
        // u1" followed by two of them. Trimming lets the expected text be written without them.
        for (QString &entry : entries) entry = entry.trimmed();
        return entries.join(" | ");
    }
    // The profile and the overview are asked about before the chat, so a page lying over a chat is
    // the one named. A chat without a message keeps the blank before its empty uid, which is why
    // the tests expect "chat u3 " with a trailing space.
    QString page() const {
        if (main->profileWidget()) return "profile " + nameOf(main->profilePeer());
        if (main->overviewWidget()) return "overview " + nameOf(main->overviewPeer());
        if (main->historyPeer()) {
            return QStringLiteral("chat %1 %2")
                .arg(nameOf(main->historyPeer()), history()->msgUid());
        }
        return "list";
    }
    // What the content remembers of the chat it left, apart from the stack. The blank always
    // stays: "u1 m5", "u1 " without a message, "- " without a chat.
    QString kept() const {
        return QStringLiteral("%1 %2").arg(nameOf(main->peerInStack()), main->msgInStack());
    }

    bool wasWide;
    InitOpenSSL openssl;
    SessionFixture session;
    // Declared before the items, which point into its histories, so that it is destroyed after
    // them.
    ChatListWorld world;
    CallLog log;
    // Holds a pointer to the log and so has to be declared after it; the installation on the next
    // line in turn needs this factory to exist. Both are in place before the constructor body
    // builds the content.
    FakePages pages{&log};
    ScopedInstall<MainPages, &setMainPages> usePages{&pages};
    // Keeps the items of item() alive past the content, which the destructor resets before any
    // member goes.
    std::vector<std::unique_ptr<HistoryItem>> items;
    QWidget holder;
    // The content also has the holder as its Qt parent. It must be deleted before the holder, or
    // both the parent and this pointer would delete it; the reset in the destructor and the
    // declaration after the holder both see to that.
    std::unique_ptr<MainWidget> main;
};

bool logged(const CallLog &log, const QString &prefix) { return !log.calls(prefix).isEmpty(); }

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the one without the ending. The widget environment is shared by all of them, while a test
// that needs the content builds its own Fixture, so no stack or log passes from one to the next.
class MainStackTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> env;

private slots:
    void initTestCase() { env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { env.reset(); }
    // Runs after each test and each data row. Pages are removed with a deferred delete, which
    // nothing would deliver between rows without this, so old pages would pile up.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // ---- The back stack.

    // What each page change leaves on the stack, what the content keeps of the chat it left,
    // and the page it ends on.
    void stack_data() {
        // A row is a script and the three texts it must end with, in the formats of
        // Fixture::stack(), kept() and page(). The trailing blanks in "u1 ", "- " and "chat u3 "
        // belong to the expected values.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("stack");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("page");
        // Overviews are 1000 - 350 wide: the chat column of the wide layout (the list takes 5/14 of
        // the width, at most st::dlgMaxWidth).
        QTest::newRow("profile from a chat") << "chat u1 m5 r1,r2; profile u2"
                                             << "history u1 m5 r1,r2"
                                             << "u1 m5"
                                             << "profile u2";
        // The overview is of the chat's own peer and still the chat is pushed, so the way back
        // does not depend on whose media is shown.
        QTest::newRow("overview from a chat") << "chat u1 m5; overview u1 3"
                                              << "history u1 m5"
                                              << "u1 m5"
                                              << "overview u1";
        // The first overview is saved with its type 0, its width 650 and the scroll position 70
        // that the script gave it. The chat kept is still u1, with no message, since overviews do
        // not replace it.
        QTest::newRow("overview from an overview") << "chat u1; overview u1 0; overview u2 3"
                                                   << "history u1 | overview u1 0 650 70"
                                                   << "u1 "
                                                   << "overview u2";
        QTest::newRow("overview from a profile") << "chat u1; profile u2; overview u2 5"
                                                 << "history u1 | profile u2 40"
                                                 << "u1 "
                                                 << "overview u2";
        // The overview of u1 is gone without an entry, so a back step from this profile leads to
        // the chat. The opposite order, an overview over a profile, does save the profile, as the
        // row above shows.
        QTest::newRow("profile from an overview pushes nothing")
            << "chat u1; overview u1 0; profile u2"
            << "history u1"
            << "u1 "
            << "profile u2";
        QTest::newRow("profile from a profile pushes nothing") << "chat u1; profile u2; profile u3"
                                                               << "history u1"
                                                               << "u1 "
                                                               << "profile u3";
        // By the time u3 opens, the stack holds the chat and the profile. All of it is dropped
        // together with the kept chat, so a back step from u3 does not return to u1.
        QTest::newRow("a chat from a profile clears")
            << "chat u1 m5; profile u2; overview u2 1; chat u3"
            << ""
            << "- "
            << "chat u3 ";
        // The step takes the profile's entry off the top and leaves the chat's below it, so the
        // chat is still kept.
        QTest::newRow("back from an overview to a profile")
            << "chat u1; profile u2; overview u2 5; back"
            << "history u1"
            << "u1 "
            << "profile u2";
        // Two page changes push two entries and two steps take them off. The second restores the
        // chat and its message m5 and lets go of the kept chat.
        QTest::newRow("back to the chat at its message")
            << "chat u1 m5 r1; profile u2; overview u2 0; back; back"
            << ""
            << "- "
            << "chat u1 m5";
        QTest::newRow("back with an empty stack: the list") << "chat u1; back"
                                                            << ""
                                                            << "- "
                                                            << "list";
    }
    void stack() {
        QFETCH(QString, script);
        QFETCH(QString, stack);
        QFETCH(QString, kept);
        QFETCH(QString, page);
        // A new fixture for each row, so the stack starts empty. The expected columns have the
        // names of the methods they are compared with.
        Fixture fx;
        fx.run(script);
        QCOMPARE(fx.stack(), stack);
        QCOMPARE(fx.kept(), kept);
        QCOMPARE(fx.page(), page);
    }

    // The walk chat, profile, overview, back, back lands on the same chat and message with
    // its reply returns; each page reopens at its saved scroll position.
    void walkBack() {
        Fixture fx;
        fx.run("chat u1 m5 r1,r2");
        fx.run("profile u1");
        fx.run("overview u1 3");
        // Only what the back step logs may count: opening the profile above has already logged a
        // show of it.
        fx.log.clear();
        fx.run("back");
        QCOMPARE(fx.page(), QString("profile u1"));
        // The position 40 was set by the script after the profile opened, so it can only get here
        // through the stack entry.
        QVERIFY(logged(fx.log, "profile.show u1 40"));
        fx.run("back");
        QCOMPARE(fx.page(), QString("chat u1 m5"));
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(fx.history()->returns, (QList<QString>{"r1", "r2"}));
        QVERIFY(fx.main->layoutStacks()->isEmpty());
        QCOMPARE(fx.kept(), QString("- "));
    }

    void narrowPages_data() {
        QTest::addColumn<QString>("script");
        QTest::newRow("profile from the list") << "profile u2";
        QTest::newRow("overview from the list") << "overview u2 3";
        QTest::newRow("profile from a chat") << "chat u1; profile u2";
    }
    // In the narrow layout a page takes the chat list's place, with the top bar above it for
    // its back arrow and actions; going back shows the list again. A profile opened from the
    // list (the contacts box, the address book) stayed under the list before.
    void narrowPages() {
        QFETCH(QString, script);
        // The only change from the wide tests is the mode, which the fixture sets before it builds
        // the content.
        Fixture fx(false);
        fx.run(script);
        // isHidden() asks whether the widget itself was hidden, not whether it can be seen on
        // screen, so the state of the window around it does not matter.
        QVERIFY(fx.main->dialogsWidget()->isHidden());
        QVERIFY(!fx.main->topBar()->isHidden());
        while (fx.page() != "list" && !fx.main->layoutStacks()->isEmpty()) fx.run("back");
        // The loop ends as soon as the stack is empty, which can leave a page open: after "chat
        // u1; profile u2" the first step reopens chat u1 from the last entry. One more step with
        // an empty stack then ends on the list.
        if (fx.page() != "list") fx.run("back");
        QCOMPARE(fx.page(), QString("list"));
        QVERIFY(!fx.main->dialogsWidget()->isHidden());
    }

    // A back step while a target is being chosen does nothing.
    void backWhileChoosing() {
        Fixture fx;
        fx.run("chat u1; profile u2");
        // Starts the choice of a target over the open profile. Without this the back step would
        // lead to chat u1, which is on the stack at this point.
        fx.main->forwardLayer(1);
        fx.run("back");
        QCOMPARE(fx.page(), QString("profile u2"));
    }

    // Each entry is freed once: the one popped by the back step, the rest by the clearing
    // and by the content's end.
    void entriesFreedOnce() {
        // Declared outside the block because the last item is freed only when the fixture ends and
        // still writes to it then.
        int deleted = 0;
        {
            Fixture fx;
            StackItems *stack = fx.main->layoutStacks();
            // The stack takes ownership of what is pushed, so the test must not delete the items
            // itself.
            stack->push_back(new CountedItem(fx.peer("u1"), &deleted));
            fx.run("back");
            QCOMPARE(deleted, 1);
            stack->push_back(new CountedItem(fx.peer("u1"), &deleted));
            stack->push_back(new CountedItem(fx.peer("u2"), &deleted));
            stack->clear();
            // One from the back step and two from clear(). A second deletion of the first item
            // would make it 4.
            QCOMPARE(deleted, 3);
            // Left on the stack on purpose: only the end of the content can free it, which the
            // last comparison, made after the block, counts as the fourth.
            stack->push_back(new CountedItem(fx.peer("u1"), &deleted));
        }
        QCOMPARE(deleted, 4);
    }

    // ---- The side panel.

    void sidePanel_data() {
        // The argument is a member or a topic, depending on the flag. The rows with an empty one
        // check that the panel also opens for the chat as a whole.
        QTest::addColumn<bool>("topic");
        QTest::addColumn<QString>("argument");
        QTest::newRow("member") << false << "u2";
        QTest::newRow("no member") << false << "";
        QTest::newRow("topic") << true << "plan";
        QTest::newRow("no topic") << true << "";
    }
    void sidePanel() {
        QFETCH(bool, topic);
        QFETCH(QString, argument);
        Fixture fx;
        fx.run("chat u1");
        MainHistory *chat = fx.main->historyWidget();
        fx.log.clear();
        if (topic) {
            fx.main->showTopicHistory("u1", argument);
        } else {
            fx.main->showPartHistory("u1", argument);
        }
        const QString loaded = topic ? "side.setTopic" : "side.setPeer";
        // The order counts: the panel is loaded, then placed, then shown, and the chat's animation
        // stops last. It takes the chat's column in x and width, starts at the top bar and is
        // given the content's full height. The final 1 is the wide flag, a bool written as a
        // number.
        QCOMPARE(fx.log.calls(),
                 (QStringList{QStringLiteral("%1 u1 %2").arg(loaded, argument).trimmed(),
                              QStringLiteral("side.setBoundings %1 %2 %3 %4 1")
                                  .arg(chat->x())
                                  .arg(fx.main->topBar()->y())
                                  .arg(chat->width())
                                  .arg(fx.main->height()),
                              "side.animationShow", "history.stopAnimActive"}));
        QVERIFY(fx.main->sideBar()->isVisible());
        // The application may have no focus widget at all, for example when its window is not
        // active; the check then passes, as there is no focus to compare.
        QVERIFY(fx.main->sideBar()->hasFocus() || !QApplication::focusWidget());

        // The end of its closing slide empties and hides it.
        fx.log.clear();
        // Emitted by hand, since the recording panel has no slide that could end.
        emit fx.main->sideBar()->closeFinished();
        // The bare name means that chat and member were both empty, after trimming. The comparison
        // covers the whole log, so nothing else may be called.
        QCOMPARE(fx.log.calls(), QStringList{"side.setPeer"});
        QVERIFY(fx.main->sideBar()->isHidden());
    }

    void removePartMessage() {
        Fixture fx;
        fx.main->removePartMsgByID("m7");
        QCOMPARE(fx.log.calls(), QStringList{"side.removeMsgByID m7"});
    }

    // ---- The media-type dropdown.

    // Each row of the dropdown, by its slot: the overview shown switches to the row's type and
    // the dropdown fades out; without an overview it only fades out.
    void mediaTypeSlots_data() {
        // The type number serves twice: as the value that the overview is switched to and as the
        // position of the row in the dropdown. Moving a row in the dropdown therefore shows up
        // here as a wrong text.
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("photos") << "onPhotosSelect" << 0 << "Photos";
        QTest::newRow("videos") << "onVideosSelect" << 1 << "Videos";
        QTest::newRow("songs") << "onSongsSelect" << 2 << "Songs";
        QTest::newRow("files") << "onDocumentsSelect" << 3 << "Files";
        QTest::newRow("voice messages") << "onAudiosSelect" << 4 << "Audio";
        QTest::newRow("links") << "onLinksSelect" << 5 << "Links";
    }
    void mediaTypeSlots() {
        QFETCH(QString, slot);
        QFETCH(int, type);
        QFETCH(QString, text);
        // Four runs for each row, with and without an overview and by click and by slot name, each
        // on a fresh fixture because a run changes the type and hides the dropdown.
        for (bool overview : {true, false}) {
            for (bool byRow : {true, false}) {
                Fixture fx;
                fx.run("chat u1");
                // An overview of a type none of the slots asks for.
                if (overview) fx.run(QStringLiteral("overview u1 %1").arg(type == 0 ? 1 : 0));
                Dropdown *dropdown = fx.main->mediaTypeDropdown();
                QVERIFY(dropdown->isHidden());
                dropdown->showStart();
                // Gives the fade-in time to finish, so that the hiding checked below starts from a
                // fully shown dropdown.
                env->step(200);
                QVERIFY(!dropdown->isHidden());
                fx.log.clear();
                // value() gives null for a position past the last row, which the next line reports
                // instead of a crash.
                IconedButton *row = dropdown->buttons().value(type);
                QVERIFY(row);
                QCOMPARE(row->getText(), text);
                // The click proves that the row is connected to something; the call by name proves
                // that a slot of that name exists, since invokeMethod returns false when it finds
                // none.
                if (byRow) {
                    emit row->clicked();
                } else {
                    QVERIFY(QMetaObject::invokeMethod(fx.main.get(), qPrintable(slot)));
                }
                QCOMPARE(fx.log.calls("overview.switchType"),
                         overview ? QStringList{QStringLiteral("overview.switchType %1").arg(type)}
                                  : QStringList());
                // Checked before time moves on: the fade-out must have begun at once. Only after
                // the next step is the dropdown really hidden.
                QVERIFY(dropdown->hidingNow());
                env->step(200);
                QVERIFY(dropdown->isHidden());
            }
        }
    }

    // Bit n of the mask stands for type n of the dropdown: 4 is bit 2, songs; 32 is bit 5, links;
    // 5 is bits 0 and 2, photos and songs; 63 is all six. A switch is offered only over an open
    // overview, and a mask with a single known type offers none.
    void mediaTypeSwitch_data() {
        QTest::addColumn<bool>("overview");
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("offered");
        QTest::newRow("no overview") << false << 63 << false;
        QTest::newRow("nothing") << true << 0 << false;
        QTest::newRow("songs only") << true << 4 << false;
        QTest::newRow("links only") << true << 32 << false;
        QTest::newRow("photos and songs") << true << 5 << true;
        // 64 is bit 6, one past links. The row fixes that such a mask counts as a choice, although
        // it names none of the six types.
        QTest::newRow("a bit outside the types") << true << 64 << true;
    }
    void mediaTypeSwitch() {
        QFETCH(bool, overview);
        QFETCH(int, mask);
        QFETCH(bool, offered);
        Fixture fx;
        fx.run("chat u1");
        if (overview) fx.run("overview u1 0");
        fx.main->setMediaTypeMask(mask);
        QCOMPARE(fx.main->mediaTypeSwitch(), offered);
    }

    // The overview goes at the next turn of the event loop; the content has none at once.
    void hideMediaOverview() {
        Fixture fx;
        // Called once with no overview open, to cover that case as well.
        fx.main->hideMediaOverview();
        fx.run("chat u1; overview u1 0");
        // A QPointer turns null when its widget is destroyed. A plain pointer could not show the
        // difference between the hidden page and the deleted one.
        QPointer<MainOverview> page = fx.main->overviewWidget();
        fx.main->hideMediaOverview();
        QVERIFY(!fx.main->overviewWidget());
        QVERIFY(page && page->isHidden());
        // Delivers the deferred delete directly, without running the event loop, so the page is
        // alive just before this line and gone just after it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!page);
    }

    // ---- Relays.

    // An item removed reaches each view it concerns: the chat screen and the overview only
    // when they show its chat.
    void itemRemoved_data() {
        // The item is of chat u1 in every row, so "its chat" means u1 is open. The chat list hears
        // of the removal each time; the last row differs from the one before only in the flag,
        // which holds the notice back from the overview.
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("overviewToo");
        QTest::addColumn<QStringList>("reached");
        QTest::newRow("nothing open") << "" << true << QStringList{"dialogs.itemRemoved m1"};
        QTest::newRow("its chat") << "chat u1" << true
                                  << QStringList{"dialogs.itemRemoved m1",
                                                 "history.itemRemoved m1"};
        QTest::newRow("another chat") << "chat u2" << true << QStringList{"dialogs.itemRemoved m1"};
        QTest::newRow("its overview")
            << "chat u2; overview u1 3" << true
            << QStringList{"dialogs.itemRemoved m1", "overview.itemRemoved m1"};
        QTest::newRow("its overview, not for the overview")
            << "chat u2; overview u1 3" << false << QStringList{"dialogs.itemRemoved m1"};
    }
    void itemRemoved() {
        QFETCH(QString, script);
        QFETCH(bool, overviewToo);
        QFETCH(QStringList, reached);
        Fixture fx;
        if (!script.isEmpty()) fx.run(script);
        HistoryItem *item = fx.item("u1", "m1");
        // Drops what the script logged while opening the pages, so only the relays of the removal
        // are left.
        fx.log.clear();
        fx.main->itemRemoved(item, overviewToo);
        QCOMPARE(fx.log.calls(), reached);
    }

    // Run twice with the same pair, first with nothing open and then with chat u1 open: the list
    // is told both times, the chat screen only the second time and after the list.
    void itemReplaced() {
        Fixture fx;
        HistoryItem *old = fx.item("u1", "m1"), *now = fx.item("u1", "m2");
        fx.main->itemReplaced(old, now);
        QCOMPARE(fx.log.calls(), QStringList{"dialogs.itemReplaced m1 m2"});
        fx.run("chat u1");
        fx.log.clear();
        fx.main->itemReplaced(old, now);
        QCOMPARE(fx.log.calls(),
                 (QStringList{"dialogs.itemReplaced m1 m2", "history.itemReplaced m1 m2"}));
    }

    // Only the last message of a chat with a row repaints that row.
    void msgUpdated() {
        Fixture fx;
        HistoryItem *first = fx.item("u1", "m1"), *last = fx.item("u1", "m2");
        History *history = fx.world.history("u1");
        DialogsIndexed rows(SortByPosition);
        // Gives the chat a row in a list; without one there would be nothing to repaint even for
        // its last message.
        history->setDialogs(rows.addToEnd(history));
        history->setLastMessage(last, true);
        fx.run("chat u1; overview u1 0");
        fx.log.clear();
        fx.main->msgUpdated("u1", first);
        // m1 is not the last message, so the list is absent here, while the chat screen and the
        // overview both show u1 and are told.
        QCOMPARE(fx.log.calls(),
                 (QStringList{"history.msgUpdated u1 m1", "overview.msgUpdated u1 m1"}));
        fx.log.clear();
        fx.main->msgUpdated("u1", last);
        // The list's repaint comes between the two views, and the comparison fixes that order.
        QCOMPARE(fx.log.calls(), (QStringList{"history.msgUpdated u1 m2", "dialogs.dlgUpdated u1",
                                              "overview.msgUpdated u1 m2"}));
        fx.log.clear();
        fx.main->msgUpdated("u1", nullptr);
        QVERIFY(fx.log.calls().isEmpty());
        // The rows are local and end before the fixture, while the history belongs to the
        // fixture's world. It has to let go of its row first, or it would be left pointing at a
        // freed one.
        history->setDialogs({});
        rows.clear();
    }

    // Without a row the kept chat's message row repaints, and with no kept chat nothing.
    void dlgUpdatedWithoutRow() {
        Fixture fx;
        // The cast gives the null pointer its type, so the call means the form that takes a row.
        fx.main->dlgUpdated(static_cast<DialogRow *>(nullptr));
        QVERIFY(fx.log.calls().isEmpty());
        fx.run("chat u1 m5; profile u2");
        fx.log.clear();
        fx.main->dlgUpdated(static_cast<DialogRow *>(nullptr));
        // Opening the profile left u1 with m5 as the kept chat, and that pair is what the content
        // falls back on when it gets no row.
        QCOMPARE(fx.log.calls(), QStringList{"dialogs.dlgUpdatedByUid u1 m5"});
        fx.log.clear();
        fx.main->dlgUpdatedByUid(nullptr, "m5");
        QVERIFY(fx.log.calls().isEmpty());
    }

    // While a target is chosen the keys find no neighbour, and a chat picked in the list is
    // offered to the chooser: the selection is taken to that chat at once, at its own place.
    void choosingATarget() {
        Fixture fx;
        fx.run("chat u2");
        fx.main->forwardLayer(1);
        fx.log.clear();
        // Both results start with a value, so that finding them empty proves the call cleared them
        // and did not just leave them alone.
        Xmpp::Peer *out = fx.peer("u3");
        QString outUid = "x";
        fx.main->peerBefore(fx.peer("u2"), QString(), out, outUid);
        QVERIFY(!out && outUid.isEmpty());
        out = fx.peer("u3");
        fx.main->peerAfter(fx.peer("u2"), QString(), out, outUid);
        QVERIFY(!out && outUid.isEmpty());
        // The prefix covers peerBefore and peerAfter together: the list was not asked at all.
        QVERIFY(fx.log.calls("dialogs.peer").isEmpty());

        // The list's Escape lets the chooser go and focuses the chat.
        fx.main->dialogsCancelled();
        QVERIFY(!fx.main->hider());
        // This is the whole log since the choice began, so neither of the two neighbour calls nor
        // the cancelling itself reached anything else.
        QCOMPARE(fx.log.calls(), QStringList{"history.activate"});

        fx.main->forwardLayer(1);
        fx.log.clear();
        // The message m3 is passed but not used during a choice: the chat opens with an empty uid.
        // The same call further down, with the choice over, does go to m3.
        fx.main->choosePeer("u1", "m3");
        QCOMPARE(fx.log.calls("history.fillSelectedItems"),
                 QStringList{"history.fillSelectedItems"});
        QCOMPARE(fx.page(), QString("chat u1 "));
        QVERIFY(!fx.main->selectingPeer(false));

        fx.main->choosePeer("u1", "m3");
        QCOMPARE(fx.page(), QString("chat u1 m3"));
        fx.main->peerAfter(fx.peer("u1"), QString(), out, outUid);
        // u3 and m9 are the list's fixed answer, so the neighbour keys reach the list again once
        // the choice is over.
        QCOMPARE(nameOf(out), QString("u3"));
        QCOMPARE(outUid, QString("m9"));
    }

    // A search in one chat ends when another chat opens (the chat opened is the one kept)
    // and when a target is to be chosen (none kept: the whole list is needed).
    void searchInPeerEnds() {
        Fixture fx;
        auto *dialogs = static_cast<FakeDialogs *>(fx.main->dialogsWidget());
        fx.run("chat u1");
        // The id recorded is the chat whose search may stay, here the one just opened. The empty
        // string added below keeps none.
        QCOMPARE(dialogs->leaves, QStringList{"u1"});
        fx.main->forwardLayer(1);
        QCOMPARE(dialogs->leaves, (QStringList{"u1", ""}));
    }

    // The searches: the list is focused beside the chat, or replaces it.
    void searches_data() {
        // Each row lists only the first calls expected. In the wide layout the list is activated
        // beside the chat; in the narrow one the chat closes, and a search in one chat also moves
        // the list to its top.
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("inPeer");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("in one chat, wide")
            << true << true << QStringList{"dialogs.searchInPeer u1", "dialogs.activate"};
        QTest::newRow("in one chat, narrow")
            << false << true << QStringList{"dialogs.searchInPeer u1", "dialogs.toUp"};
        QTest::newRow("messages, wide")
            << true << false << QStringList{"dialogs.searchMessages plan u1", "dialogs.activate"};
        QTest::newRow("messages, narrow")
            << false << false << QStringList{"dialogs.searchMessages plan u1"};
    }
    void searches() {
        QFETCH(bool, wide);
        QFETCH(bool, inPeer);
        QFETCH(QStringList, calls);
        Fixture fx(wide);
        fx.run("chat u1");
        fx.log.clear();
        if (inPeer) {
            fx.main->searchInPeer(fx.peer("u1"));
        } else {
            fx.main->searchMessages("plan", fx.peer("u1"));
        }
        // Only as many calls as the row names are compared, from the start of the log; what
        // follows them, such as calls made while the narrow layout closes the chat, is left open.
        QCOMPARE(fx.log.calls().mid(0, calls.size()), calls);
        QVERIFY(!fx.main->dialogsWidget()->isHidden());
        QCOMPARE(fx.page(), wide ? QString("chat u1 ") : QString("list"));
    }

    // The content raises every relay signal that a message list connects to its actions.
    void contextRelaySignals() {
        for (const ContextRelay &relay : contextRelays()) {
            // SIGNAL() puts a one-character code in front of the signature, which + 1 skips. The
            // rest must be normalized, because indexOfSignal() compares text and would miss the
            // same signature with other spacing.
            const QByteArray signal = QMetaObject::normalizedSignature(relay.signal + 1);
            QVERIFY2(MainWidget::staticMetaObject.indexOfSignal(signal.constData()) >= 0,
                     signal.constData());
        }
        // Keeps the loop from passing on an empty or shortened list. A relay that is added or
        // removed has to change this number too.
        QCOMPARE(contextRelays().size(), 25);
    }

    // A drop onto a chat of the list: dragged messages are forwarded there (the selection
    // only when it is among the formats), anything else opens the chat and goes to the chat
    // screen. Which dragged message is forwarded is the forwarding tests' (tst_mainforward).
    void filesOrForwardDrop_data() {
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<QStringList>("reached");
        const QStringList selection{"history.fillSelectedItems"}, none;
        QTest::newRow("selected") << QStringList{"application/x-tessaly-forward-selected"}
                                  << selection;
        QTest::newRow("pressed link")
            << QStringList{"application/x-tessaly-forward-pressed-link"} << none;
        QTest::newRow("pressed") << QStringList{"application/x-tessaly-forward-pressed"} << none;
        // Both formats are present and the selection wins, although the pressed message is listed
        // first.
        QTest::newRow("selected first") << QStringList{"application/x-tessaly-forward-pressed",
                                                       "application/x-tessaly-forward-selected"}
                                        << selection;
        // An empty list of formats is the sign for a file: the test then puts a URL into the data
        // instead.
        QTest::newRow("a file") << QStringList{}
                                << QStringList{"history.onFilesDrop file:///tmp/a.pdf"};
    }
    void filesOrForwardDrop() {
        QFETCH(QStringList, formats);
        QFETCH(QStringList, reached);
        Fixture fx;
        fx.run("chat u1");
        QMimeData data;
        for (const QString &format : formats) data.setData(format, "1");
        if (formats.isEmpty()) data.setUrls({QUrl::fromLocalFile("/tmp/a.pdf")});
        // The content reports a file as 1 and a dragged message as 0, so the forward formats do
        // not pass for a file drop.
        QCOMPARE(fx.main->getDragState(&data), formats.isEmpty() ? 1 : 0);
        fx.log.clear();
        fx.main->onFilesOrForwardDrop("u2", &data);
        // Opening the chat logs other calls of the chat screen as well. The filter leaves just the
        // two that tell a forwarded selection from a file drop.
        QCOMPARE(
            fx.log.calls().filter(QRegularExpression("^history.(fillSelectedItems|onFilesDrop)")),
            reached);
        // Every one of them opens the chat it was dropped on.
        QCOMPARE(fx.page(), QString("chat u2 "));
    }

    void dragAndRect() {
        Fixture fx;
        fx.run("chat u1");
        fx.main->updateAfterDrag();
        fx.run("overview u1 0");
        fx.main->updateAfterDrag();
        // Two calls with a total of two lines: each reached one view only. The comparison below
        // adds which one, the chat screen first and then the overview lying over it.
        QCOMPARE(fx.log.calls("history.updateAfterDrag").size() +
                     fx.log.calls("overview.updateAfterDrag").size(),
                 2);
        QCOMPARE(fx.log.calls().filter("updateAfterDrag"),
                 (QStringList{"history.updateAfterDrag", "overview.updateAfterDrag"}));
        MainHistory *chat = fx.main->historyWidget();
        // The chat screen answers in its own coordinates, and the content moves the rectangle by
        // the screen's position. Its size, 50 less in height, stays as it was.
        QCOMPARE(fx.main->historyRect(),
                 QRect(chat->x(), chat->y() + 5, chat->width(), chat->height() - 50));
    }

    // The window's notices reach the chat screen.
    void windowNotices() {
        Fixture fx;
        fx.main->historyWasRead();
        fx.main->windowShown();
        // The content was called without an argument, yet the chat screen gets true, which is
        // logged as 1.
        QCOMPARE(fx.log.calls(), (QStringList{"history.historyWasRead 1", "history.windowShown"}));
    }

    // The top bar's click goes to the page shown.
    void topBarClick() {
        // The three clicks come from the same top bar while chat, overview and profile are open in
        // turn. One line for each in that order shows that the click leaves the pages below alone.
        Fixture fx;
        fx.run("chat u1");
        emit fx.main->topBar()->clicked();
        fx.run("overview u1 0");
        emit fx.main->topBar()->clicked();
        fx.run("profile u1");
        emit fx.main->topBar()->clicked();
        QCOMPARE(
            fx.log.calls().filter("topBarClick"),
            (QStringList{"history.topBarClick", "overview.topBarClick", "profile.topBarClick"}));
    }
};

// Supplies main() with the application object that the widgets need, and runs the slots of the
// class. The moc output is included below because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same unit.
QTEST_MAIN(MainStackTest)
#include "tst_mainstack.moc"
