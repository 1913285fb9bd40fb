// The target chooser with the main content around it, on a main window with recording pages:
// each job's question or refusal per kind of chat, the jobs handed on at once, what Send
// carries out, keys, clicks and the fade, the narrow layout's modal question, the send-paths
// list and the passcode lock, the delete and remote-destroy questions, and the tips.

#include "app/BackgroundWidget.h"
#include "app/ItemRegistry.h"
#include "chat/HistoryHider.h"
#include "history/History.h"
#include "lang/lang.h"
#include "mainframeworld.h"
#include "session/login/sessionstate.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "support/WidgetTestEnv.h"
#include "ui/boxes/TipsMessageBox.h"
#include "ui/widgets/flatbutton.h"

#include <QtTest/QtTest>

using namespace TestSupport;

namespace {

// A peer of that kind with a nickname, registered without writing to a database.
template <typename Kind>
void addPeer(Kind *(Xmpp::Peers::*adder)(Kind *, bool), const QString &name, const QString &nick) {
    Kind passed(name);
    passed.setAutoSave(false);
    passed.setNickname(nick);
    (Xmpp::peerData()->*adder)(&passed, false)->setAutoSave(false);
}

// The frame with the chats a target can be: Ann (u21), the group Team, the channel News, the
// bot Helper, the customer-service account, and the own account (u100).
struct Targets : Frame {
    explicit Targets(bool wide) : Frame(wide) {
        addPeer(&Xmpp::Peers::addUser, "u21", "Ann");
        addPeer(&Xmpp::Peers::addGroup, "u21_4", "Quiet");
        Xmpp::Group *quiet = Xmpp::peerData()->peer("u21_4")->asGroup();
        quiet->setOwner("u21");
        quiet->setForbiddenState(true);
        addPeer(&Xmpp::Peers::addUser, "u22", "Bob");
        addPeer(&Xmpp::Peers::addGroup, "u21_3", "Team");
        addPeer(&Xmpp::Peers::addChannel, "c1", "News");
        addPeer(&Xmpp::Peers::addBot, "bot_1", "Helper");
        addPeer(&Xmpp::Peers::addUser, Xmpp::customerServer(), "Service");
        cSetSendPaths(QStringList());
    }
    ~Targets() { cSetSendPaths(QStringList()); }

    Histories histories;
    ScopedInstall<App::HistoryRegistry, &App::setHistoryRegistry> useHistories{&histories};

    // The chooser of a job: "contact", "article", "paths", "files", "link", "forward" or
    // "context"; `files` for the paths and files jobs.
    HistoryHider *open(const QString &job, const QStringList &files = {}) {
        MainWidget *m = main();
        if (job == "contact") m->shareContactLayer(peer("u22"));
        if (job == "article") m->forwardArticleLayer(QString("[{\"id\":\"a1\"}]"));
        if (job == "paths") {
            cSetSendPaths(files);
            m->forwardLayer(-1);
        }
        if (job == "files") m->hiderLayer(new HistoryHider(m, files));
        if (job == "link") m->shareUrlLayer("https://a.example/b", "look");
        if (job == "forward") m->forwardLayer(1);
        if (job == "context") m->forwardLayer(0);
        log.clear();
        return m->hider();
    }
    // The box on the window's layer: "inform <text>", "confirm <text>", "tips <text>" or
    // "none".
    QString layerBox() const {
        BackgroundWidget *host = window()->layerHost();
        LayeredWidget *box = host ? host->currentBox() : nullptr;
        if (!box) return "none";
        if (auto *confirm = qobject_cast<ConfirmBox *>(box)) {
            return (confirm->informative() ? "inform " : "confirm ") +
                   confirm->message().text().original();
        }
        if (auto *tips = qobject_cast<TipsMessageBox *>(box)) {
            return "tips " + tips->message().text().original();
        }
        return "other";
    }
};

} // namespace

class MainHiderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> env;

private slots:
    void initTestCase() {
        qunsetenv("DISPLAY");
        qRegisterMetaType<Xmpp::PeerName>("Xmpp::PeerName");
        env = std::make_unique<WidgetTestEnv>();
    }
    void cleanupTestCase() { env.reset(); }
    void init() {
        cSetRetinaFactor(1);
        cSetIntRetinaFactor(1);
        cSetSecurityMode(false);
    }

    // The question each job asks about each kind of chat, or the refusal it shows instead
    // (the chooser then stays at its prompt).
    void questions_data() {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("refusal");
        const QString cs = Xmpp::customerServer();
        const QStringList none;
        QTest::newRow("card, customer service") << "contact" << none << cs << ""
                                                << "Does not support sending card to Orvo Pondra";
        QTest::newRow("card, own account") << "contact" << none << "u100"
                                           << "Share contact to my Orvo Cloud?"
                                           << "";
        QTest::newRow("card, user") << "contact" << none << "u21"
                                    << "Share contact to friend Ann?"
                                    << "";
        QTest::newRow("card, bot") << "contact" << none << "bot_1"
                                   << ""
                                   << "Does not support sending card to Bot";
        QTest::newRow("card, channel") << "contact" << none << "c1"
                                       << ""
                                       << "Does not support sending card to Channel";
        QTest::newRow("card, group") << "contact" << none << "u21_3"
                                     << "Share contact to group «Team»?"
                                     << "";
        QTest::newRow("article, customer service")
            << "article" << none << cs << ""
            << "Does not support sending article to Orvo Pondra";
        QTest::newRow("article, bot") << "article" << none << "bot_1"
                                      << ""
                                      << "Does not support sending article to bot";
        QTest::newRow("article, channel") << "article" << none << "c1"
                                          << ""
                                          << "Does not support sending article to channel";
        QTest::newRow("article, own account") << "article" << none << "u100"
                                              << "Share article to my Orvo Cloud?"
                                              << "";
        QTest::newRow("article, user") << "article" << none << "u21"
                                       << "Share article to friend Ann?"
                                       << "";
        QTest::newRow("article, group: no guillemets") << "article" << none << "u21_3"
                                                       << "Share article to group Team?"
                                                       << "";
        QTest::newRow("one path of 10 characters, group")
            << "paths" << QStringList{"/tmp/d/report.pdf"} << "u21_3"
            << "Send «report.pdf» to «Team»?"
            << "";
        QTest::newRow("one path of 11 characters, user")
            << "paths" << QStringList{"/tmp/d/annual_plan"} << "u21"
            << "Send «annual_...» to Ann?"
            << "";
        QTest::newRow("two paths") << "paths" << QStringList{"/tmp/a", "/tmp/b"} << "u21"
                                   << "Send selected files to Ann?"
                                   << "";
        QTest::newRow("one exported file") << "files" << QStringList{"/tmp/vote.xls"} << "u21_3"
                                           << "Send «vote.xls» to «Team»?"
                                           << "";
        QTest::newRow("two files") << "files" << QStringList{"/tmp/a", "/tmp/b"} << "u21_3"
                                   << "Send selected files to «Team»?"
                                   << "";
        // A name the registry does not know is refused quietly.
        QTest::newRow("unknown chat") << "contact" << none << "nobody"
                                      << ""
                                      << "";
    }
    void questions() {
        QFETCH(QString, job);
        QFETCH(QStringList, files);
        QFETCH(QString, target);
        QFETCH(QString, question);
        QFETCH(QString, refusal);
        Targets frame(true);
        HistoryHider *hider = frame.open(job, files);
        QVERIFY(hider);
        QVERIFY(hider->withConfirm());
        QCOMPARE(hider->offerPeer(target), !question.isEmpty());
        QCOMPARE(hider->wasOffered(), !question.isEmpty());
        QCOMPARE(hider->offeredText(), question);
        QCOMPARE(hider->sendButton()->isHidden(), question.isEmpty());
        QCOMPARE(frame.layerBox(), refusal.isEmpty() ? QString("none") : "inform " + refusal);
        QVERIFY(
            frame.log.calls("history.").filter(QRegularExpression("share|send|upload")).isEmpty());
        QVERIFY(!hider->hiding());

        // An empty offer takes the question back.
        QVERIFY(!hider->offerPeer(QString()));
        QVERIFY(!hider->wasOffered());
        QVERIFY(hider->offeredText().isEmpty());
        QVERIFY(hider->sendButton()->isHidden() && hider->cancelButton()->isHidden());
    }

    // Forwarding and links ask nothing: the chat goes on at once, and the chooser leaves only
    // when it was taken. A muted group refuses both (its owner is another).
    void handedOnAtOnce_data() {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("selection, taken")
            << "forward"
            << "u21_3"
            << QStringList{"history.cancelReply", "history.fillSelectedItems", "history.show u21_3",
                           "history.clearSelected", "history.updateForwarding"}
            << "";
        QTest::newRow("selection, refused")
            << "forward"
            << "u21_4" << QStringList{} << "Sorry, no way to forward here";
        QTest::newRow("context message")
            << "context"
            << "u21_3"
            << QStringList{"history.cancelReply", "history.show u21_3", "history.clearSelected",
                           "history.updateForwarding"}
            << "";
        QTest::newRow("link, taken") << "link"
                                     << "u21_3" << QStringList{"history.show u21_3"} << "";
        QTest::newRow("link, refused")
            << "link"
            << "u21_4" << QStringList{} << "Sorry, no way to share here :(";
    }
    void handedOnAtOnce() {
        QFETCH(QString, job);
        QFETCH(QString, target);
        QFETCH(QStringList, calls);
        QFETCH(QString, refusal);
        Targets frame(true);
        HistoryHider *hider = frame.open(job);
        QVERIFY(!hider->withConfirm());
        QVERIFY(frame.main()->selectingPeer(false));
        QVERIFY(!frame.main()->selectingPeer(true));
        frame.main()->offerPeer(target);
        QCOMPARE(
            frame.log.calls().filter(QRegularExpression(
                "^history\\.(cancelReply|fill|show|clearSelected|updateForwarding|applyDraft)")),
            calls);
        QVERIFY(!hider->wasOffered());
        QVERIFY(!frame.main()->forwardConfirm());
        QCOMPARE(frame.layerBox(), refusal.isEmpty() ? QString("none") : "inform " + refusal);
        QCOMPARE(hider->hiding(), refusal.isEmpty());
        if (job == "link" && refusal.isEmpty()) {
            QCOMPARE(App::history(target)->getDraft(), QString("https://a.example/b\nlook"));
        }
    }

    // Send carries the job out through the content; forwarded() follows every time.
    void sendCarriesTheJob_data() {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("card") << "contact" << QStringList{"history.shareContact u21 u22"};
        QTest::newRow("send paths") << "paths" << QStringList{"history.sendPaths u21"};
        QTest::newRow("files") << "files"
                               << QStringList{"history.show u21",
                                              "history.uploadFiles /tmp/a,/tmp/b 4"};
        QTest::newRow("article") << "article"
                                 << QStringList{"history.show u21", "history.peerMessagesUpdated",
                                                "history.fastShowAtEnd"};
    }
    void sendCarriesTheJob() {
        QFETCH(QString, job);
        QFETCH(QStringList, calls);
        Targets frame(true);
        BrowserHelperOpeners openers;
        openers.currentArticleContent = [] { return QString("[{\"id\":\"now\"}]"); };
        const BrowserHelperOpeners previous = setBrowserHelperOpeners(openers);
        HistoryHider *hider = frame.open(job, {"/tmp/a", "/tmp/b"});
        QSignalSpy forwarded(hider, &HistoryHider::forwarded);
        QVERIFY(frame.main()->selectingPeer(true));
        frame.main()->offerPeer("u21");
        QVERIFY(hider->wasOffered());
        QTest::mouseClick(hider->sendButton(), Qt::LeftButton);
        QCOMPARE(frame.log.calls().filter(QRegularExpression("^history\\.")), calls);
        QCOMPARE(forwarded.size(), 1);
        setBrowserHelperOpeners(previous);
    }

    // Escape withdraws the offer first (the chat list takes the focus), then closes; Return
    // confirms; a click outside the box closes, one inside does not; a hiding chooser carries
    // nothing out.
    void keysAndClicks() {
        Targets frame(true);
        HistoryHider *hider = frame.open("contact");
        QPointer<HistoryHider> alive = hider;
        QVERIFY(hider->offerPeer("u21"));
        QTest::keyClick(hider, Qt::Key_Escape);
        QVERIFY(!hider->wasOffered());
        QVERIFY(!hider->hiding());
        QCOMPARE(frame.log.calls("dialogs.activate"), QStringList{"dialogs.activate"});

        QVERIFY(hider->offerPeer("u21"));
        QTest::keyClick(hider, Qt::Key_Return);
        QCOMPARE(frame.log.calls("history.shareContact"),
                 QStringList{"history.shareContact u21 u22"});
        QTest::keyClick(hider, Qt::Key_Enter);
        QCOMPARE(frame.log.calls("history.shareContact").size(), 2);

        QTest::mouseClick(hider, Qt::LeftButton, {}, hider->boxRect().center());
        QVERIFY(!hider->hiding());
        QTest::mouseClick(hider, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(hider->hiding());
        hider->forward();
        QCOMPARE(frame.log.calls("history.shareContact").size(), 2);

        // Escape without an offer closes.
        HistoryHider *second = frame.open("forward");
        QTest::keyClick(second, Qt::Key_Escape);
        QVERIFY(second->hiding());
        QVERIFY(!hider->animStep(200));
        QTRY_VERIFY(!alive);
    }

    // Escape where the keys are once the chooser opened over a chat with the focus in it
    // hides the chooser and leaves the chat open.
    void escapeHidesOnlyTheChooser() {
        Targets frame(true);
        frame.main()->showPeerHistory("u21", QString(), false);
        frame.main()->historyWidget()->setFocus();
        HistoryHider *hider = frame.open("forward");
        QWidget *focused = frame.window()->focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, Qt::Key_Escape);
        QVERIFY(hider->hiding());
        QVERIFY(frame.visible().contains("history"));
        QVERIFY(frame.log.calls("dialogs.showDialogs").isEmpty());
    }

    // 200 ms linear both ways; the faded-out chooser goes on the next turn and the content
    // forgets it.
    void fade() {
        Targets frame(true);
        HistoryHider *hider = frame.open("forward");
        QPointer<HistoryHider> alive = hider;
        anim::stop(hider);
        QVERIFY(hider->animStep(50));
        QCOMPARE(hider->opacity(), 0.25);
        QVERIFY(!hider->animStep(200));
        QCOMPARE(hider->opacity(), 1.);
        hider->startHide();
        anim::stop(hider);
        QVERIFY(hider->animStep(150));
        QCOMPARE(hider->opacity(), 0.25);
        QVERIFY(!hider->animStep(200));
        QCOMPARE(hider->opacity(), 0.);
        QVERIFY(alive);
        QTRY_VERIFY(!alive);
        QVERIFY(!frame.main()->hider());
        QVERIFY(!frame.main()->selectingPeer(false));
    }

    // In the narrow layout the chooser stays hidden behind the list, asks in a modal box
    // (Cancel returns it to the prompt) and goes on the next turn without a fade.
    void narrowLayout() {
        Targets frame(false);
        MainWidget *m = frame.main();
        HistoryHider *hider = frame.open("contact");
        QPointer<HistoryHider> alive = hider;
        QVERIFY(hider->isHidden());
        QVERIFY(!m->dialogsWidget()->isHidden());
        m->offerPeer("u21");
        ConfirmBox *box = m->forwardConfirm();
        QVERIFY(box);
        QCOMPARE(frame.layerBox(), QString("confirm Share contact to friend Ann?"));
        QCOMPARE(box->confirmButton()->fullText(), lang(lng_forward_send).toUpper());
        QCOMPARE(box->cancelButton()->fullText(), lang(lng_cancel).toUpper());
        QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
        QVERIFY(!m->forwardConfirm());
        QVERIFY(alive && !hider->wasOffered() && !hider->hiding());

        m->offerPeer("u21");
        m->forwardConfirm()->onConfirmed();
        QCOMPARE(frame.log.calls("history.shareContact"),
                 QStringList{"history.shareContact u21 u22"});

        hider->startHide();
        QVERIFY(alive);
        QCOMPARE(hider->opacity(), 0.);
        QVERIFY(hider->isHidden());
        QTRY_VERIFY(!alive);
        QVERIFY(!m->hider());
    }

    // In the narrow layout the list stands in for the open chat while a target is chosen,
    // without the top bar; when the chooser goes the chat comes back.
    void narrowListStandsInForTheChat() {
        Targets frame(false);
        MainWidget *m = frame.main();
        m->showPeerHistory("u21", QString(), false);
        m->stopAnimation();
        QCOMPARE(frame.visible(), QString("topbar history"));
        m->forwardLayer(0);
        QCOMPARE(frame.visible(), QString("dialogs"));
        m->dialogsCancelled();
        QVERIFY(!m->hider());
        QCOMPARE(frame.visible(), QString("topbar history"));
    }

    // Files handed over from outside wait for a target: activating the content opens their
    // chooser.
    void activateOffersTheSendPaths() {
        Targets frame(true);
        cSetSendPaths({"/tmp/a"});
        frame.main()->stopAnimation();
        frame.main()->activate();
        QVERIFY(frame.main()->hider());
        QVERIFY(frame.main()->selectingPeer(true));
    }

    // The files handed over from outside are offered once: the list is emptied when their
    // chooser goes. While the passcode lock is on no chooser opens and the job is dropped.
    void sendPathsAndTheLock() {
        Targets frame(true);
        HistoryHider *hider = frame.open("paths", {"/tmp/a"});
        QPointer<HistoryHider> alive = hider;
        QCOMPARE(cSendPaths(), QStringList{"/tmp/a"});
        delete hider;
        QVERIFY(cSendPaths().isEmpty());
        QVERIFY(!frame.main()->hider());

        frame.window()->setupPasscode(false);
        QVERIFY(App::passcoded());
        QVERIFY(!frame.open("paths", {"/tmp/b"}));
        QVERIFY(cSendPaths().isEmpty());
        QVERIFY(!frame.open("contact"));
        frame.window()->clearPasscode();
    }

    // A new chooser replaces the one up, which starts hiding.
    void secondChooserReplacesTheFirst() {
        Targets frame(true);
        HistoryHider *first = frame.open("forward");
        HistoryHider *second = frame.open("link");
        QVERIFY(first != second);
        QVERIFY(first->hiding());
        QCOMPARE(frame.main()->hider(), second);
        QVERIFY(!second->hiding());
    }

    // The questions before deleting and remotely destroying, from the language table, and the
    // slot each answer reaches.
    void confirmationLayers_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("overview");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("slot");
        QTest::newRow("cancel an upload")
            << "delete" << -2 << false << "Do you want to cancel this upload?|DELETE"
            << "history.deleteContextSure";
        QTest::newRow("delete this")
            << "delete" << -1 << false << "Do you want to delete this message?|DELETE"
            << "history.deleteContextSure";
        QTest::newRow("delete one")
            << "delete" << 1 << false << "Do you want to delete 1 message?|DELETE"
            << "history.deleteSelectedSure";
        QTest::newRow("delete three")
            << "delete" << 3 << false << "Do you want to delete 3 messages?|DELETE"
            << "history.deleteSelectedSure";
        QTest::newRow("delete three, overview open")
            << "delete" << 3 << true << "Do you want to delete 3 messages?|DELETE"
            << "overview.deleteSelectedSure";
        QTest::newRow("delete this, overview open")
            << "delete" << -1 << true << "Do you want to delete this message?|DELETE"
            << "overview.deleteContextSure";
        QTest::newRow("destroy this")
            << "destroy" << -1 << false
            << "Do you want to remote destroy this message?|REMOTE DESTROY"
            << "history.remoteDestroyContextSure";
        QTest::newRow("destroy one")
            << "destroy" << 1 << false << "Do you want to remote destroy 1 message?|REMOTE DESTROY"
            << "history.remoteDestroySelectedSure";
        QTest::newRow("destroy three")
            << "destroy" << 3 << true << "Do you want to remote destroy 3 messages?|REMOTE DESTROY"
            << "history.remoteDestroySelectedSure";
    }
    void confirmationLayers() {
        QFETCH(QString, kind);
        QFETCH(int, n);
        QFETCH(bool, overview);
        QFETCH(QString, box);
        QFETCH(QString, slot);
        Targets frame(true);
        MainWidget *m = frame.main();
        if (overview) m->showMediaOverview(frame.peer("u2"), OverviewFiles, -2);
        if (kind == "delete") {
            m->deleteLayer(n);
        } else {
            m->remoteDestroyLayer(n);
        }
        auto *asked = qobject_cast<ConfirmBox *>(frame.window()->layerHost()->currentBox());
        QVERIFY(asked && !asked->informative());
        QCOMPARE(asked->message().text().original() + "|" + asked->confirmButton()->fullText(),
                 box);
        QCOMPARE(asked->cancelButton()->fullText(), lang(lng_cancel).toUpper());
        frame.log.clear();
        QTest::mouseClick(asked->confirmButton(), Qt::LeftButton);
        QCOMPARE(frame.log.calls().filter(QRegularExpression("Sure$")), QStringList{slot});
    }

    void tips_data() {
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("text");
        QTest::newRow("group not found") << "groupNotFound"
                                         << "Related groups of information not found";
        QTest::newRow("comments") << "commentsTooMuch"
                                  << "Comments limited to 15 chars";
        QTest::newRow("own card") << "selfCard"
                                  << "This card is about yourself, do not need to watch it";
        QTest::newRow("dismissed") << "groupDismissed"
                                   << "Group dismissed, you can't join it";
        QTest::newRow("time-out") << "timeout"
                                  << "Connect to network error, try again later";
    }
    void tips() {
        QFETCH(QString, tip);
        QFETCH(QString, text);
        Targets frame(true);
        MainWidget *m = frame.main();
        if (tip == "groupNotFound") m->showGroupNotFoundLayer();
        if (tip == "commentsTooMuch") m->showCommentsTooMuchLayer();
        if (tip == "selfCard") m->showSelfCardHintLayer();
        if (tip == "groupDismissed") m->showGroupDismissedLayer();
        if (tip == "timeout") m->showTimeoutLayer();
        QCOMPARE(frame.layerBox(), "tips " + text);
    }
};

QTEST_MAIN(MainHiderTest)
#include "tst_mainhider.moc"
