// The poll detail over the real session manager: who sees the results, which controls show,
// the vote checks and the requests they send, the option selection and bars, the confirmed
// actions and the feedback export.

#include "boxes/GroupTaskPanes.h"
#include "boxes/GroupVoteBox.h"
#include "boxes/GroupVoteInfoWidget.h"
#include "boxes/VoteInformBox.h"
#include "core/settings.h"
#include "core/types.h"
#include "lang/lang.h"
#include "protocol/wire/pollReview.pb.h"
#include "session/login/XmppManager.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/FileBytes.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "ui/inputs/flattextarea.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatlabel.h"
#include "ui/widgets/listview.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QtTest/QtTest>

#include <memory>

namespace {

// Drives one real vote pane inside a GroupVoteBox, against a session fixture that records the
// stanzas sent. The peers, the pane factory and the box are built once in initTestCase and shared
// by the tests. A typical test shows a poll from makePoll through reset(), clicks rows or calls
// the pane's slots, then reads back control visibility, texts, the selection and the recorded
// requests. Because the box is shared, init() restores the settings that tests change and
// cleanup() empties the pane before the next test.
constexpr const char *kPollGroup = "u100_3";

// The defaults describe a running poll that the viewer started, open to everyone, not yet voted on
// and allowing two choices. A test sets just the fields its case depends on.
struct PollSpec {
    QString originator = "u100";
    int visible = 2;
    int status = 0;
    bool voted = false;
    quint32 max = 2;
};

// The caller owns the poll and has to keep it alive while the pane shows it. The vote counts are
// left unset, so tests that look at bars or counts fill in totalCount and optionCountList
// themselves.
std::unique_ptr<GroupVoteInfo> makePoll(quint32 id, const PollSpec &spec) {
    auto poll = std::make_unique<GroupVoteInfo>(id);
    poll->groupName = kPollGroup;
    poll->originator = spec.originator;
    poll->subject = "Lunch?";
    poll->optionList = QStringList{"A", "B", "C"};
    poll->maxUserOptionCount = spec.max;
    poll->status = GroupVoteInfo::VoteStatus(spec.status);
    poll->visiblePersonnel = spec.visible;
    if (spec.voted) {
        poll->result.myVotedResult = new GroupVoteInfo::UserMucVoteResult;
        poll->result.myVotedResult->voter = "u100";
        // Zero-based indexes into optionList, here A and C. A voted poll holds both whatever
        // spec.max says.
        poll->result.myVotedResult->optionIndexList = {0, 2};
        poll->result.myVotedResult->feedback = "same";
    }
    return poll;
}

} // namespace

class GroupVoteDetailTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<TestSupport::SessionFixture> _session;
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    // What setGroupTaskPanes returned when the test's factory went in, put back in
    // cleanupTestCase.
    GroupTaskPanes _before;
    Xmpp::Group *_group = nullptr;
    std::unique_ptr<GroupVoteBox> _box;
    // Ends with a slash, since exportFile appends the file name to it directly.
    QString _downloads;

    // The cast is unchecked. It holds because the voteDetail factory set in initTestCase creates
    // exactly this type.
    GroupVoteInfoWidget *detail() { return static_cast<GroupVoteInfoWidget *>(_box->detail()); }
    // Picks the requests of one kind, in the order they were recorded. init() clears the record,
    // so the result covers the current test alone and an empty list proves that it sent no such
    // request.
    QList<TestSupport::SentStanza> sent(const char *path) {
        QList<TestSupport::SentStanza> out;
        for (const auto &s : _session->sent)
            if (s.xmlns == TestSupport::iqNamespace(path)) out << s;
        return out;
    }
    // Calls the list's delegate method directly with a row index, so neither the layout nor the
    // scroll position affects which option is hit.
    void click(int row) {
        detail()->mouseEventItemIndex(detail()->optionList(), row, ListViewDelegate::MouseClick);
    }
    // Uses isHidden() because nothing here shows the box: isVisible() would be false for every
    // child, while isHidden() still tells which controls the pane hid itself.
    static bool shown(QWidget *w) { return !w->isHidden(); }

private slots:
    void initTestCase() {
        _session = std::make_unique<TestSupport::SessionFixture>(
            true, TestSupport::SessionFixture::Storage::AccountDatabases);
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        _session->clientState = 2;
        GroupTaskPanes panes;
        panes.voteDetail = [](GroupTaskBox *w) { return new GroupVoteInfoWidget(w); };
        // The factories go in before the box is built below, so that the detail it hands out is
        // the type detail() casts to.
        _before = setGroupTaskPanes(panes);
        for (const char *name : {"u100", "u101", "u102", "u103"}) {
            Xmpp::User passed(name);
            passed.setAutoSave(false);
            // Only u101 gets a name without the "Nick " prefix; exportFile expects "Ann" in the
            // written text.
            passed.setNickname(QString(name) == "u101" ? QString("Ann")
                                                       : QString("Nick ") + QString(name));
            Xmpp::peerData()->addUser(&passed, false)->setAutoSave(false);
        }
        Xmpp::Group passed(kPollGroup);
        passed.setAutoSave(false);
        // Four members with three kinds of standing: u102 is the owner, u103 a manager, u100 and
        // u101 plain members. The viewers in visibility_data rely on these roles.
        passed.setMembers({"u100", "u101", "u102", "u103"});
        passed.setOwner("u102");
        passed.setManagers({{"u103", "u103"}});
        _group = Xmpp::peerData()->addGroup(&passed, false);
        _group->setAutoSave(false);
        _downloads = _session->dir->path() + "downloads/";
        QVERIFY(QDir().mkpath(_downloads));
        cSetDownloadPath(_downloads);
        // With no path to ask for, an export goes straight to _downloads, where exportFile reads
        // it back.
        cSetAskDownloadPath(false);
        _box = std::make_unique<GroupVoteBox>(kPollGroup, GroupTaskBox::kNoRecord);
        _box->resize(1000, 800);
    }
    // Undoes what single tests alter: voteChecks turns security mode off, visibility changes the
    // viewer, and many leave stanzas in the record.
    void init() {
        cSetSecurityMode(true);
        _session->sent.clear();
        Xmpp::setSelf("u100");
    }
    void cleanup() {
        detail()->clear();
        // deleteLater() takes effect only when its event is delivered, and no event loop runs
        // between tests, so the deletions are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Reverse order of construction: the box goes while the widget environment and the session it
    // works with still exist.
    void cleanupTestCase() {
        _box.reset();
        setGroupTaskPanes(_before);
        _env.reset();
        _session.reset();
    }

    // Who sees the results, by the poll's audience and the viewer's place in the group.
    void visibility_data() {
        QTest::addColumn<int>("visible");
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<bool>("sees");
        QTest::addColumn<QString>("note");
        const QString self = "Only you can scan result",
                      admins = "The admins and owner can scan result",
                      all = "Everyone can scan result";
        QTest::newRow("0 originator") << 0 << "u100" << true << self;
        // The note follows the poll's audience alone, so the owner reads the same "Only you" text
        // as the originator although the results stay hidden from the owner.
        QTest::newRow("0 owner") << 0 << "u102" << false << self;
        QTest::newRow("1 owner") << 1 << "u102" << true << admins;
        QTest::newRow("1 manager") << 1 << "u103" << true << admins;
        QTest::newRow("1 member") << 1 << "u101" << false << admins;
        QTest::newRow("2 member") << 2 << "u101" << true << all;
        // A value beyond the three audiences above hides the results even from the originator and
        // gives no note or tooltip.
        QTest::newRow("3 originator") << 3 << "u100" << false << QString();
    }
    void visibility() {
        QFETCH(int, visible);
        QFETCH(QString, viewer);
        QFETCH(bool, sees);
        QFETCH(QString, note);
        Xmpp::setSelf(viewer);
        PollSpec spec;
        spec.visible = visible;
        spec.voted = true;
        auto poll = makePoll(1, spec);
        // Option 0 has 3 of 4 votes, so its bar in a width of 400 is 400 * 3 / 4 = 300 for a
        // viewer who may see it.
        poll->result.totalCount = 4;
        poll->result.optionCountList = {3, 1};
        detail()->reset(poll.get());
        QCOMPARE(detail()->resultsVisible(), sees);
        QCOMPARE(detail()->visibilityNote()->text(), note);
        QCOMPARE(shown(detail()->control("count")), sees);
        QCOMPARE(shown(detail()->control("export")), sees);
        // A hidden result must not leak through its bar either.
        QCOMPARE(detail()->barWidth(0, 400), sees ? 300 : 0);
        if (visible == 3) QCOMPARE(detail()->voteTooltip(), QString());
    }

    // The hovered row's "Profile" link keeps a skip before the row's count of votes, however
    // wide the count: the two never read as one word.
    void detailsLinkBesideTheCount_data() {
        QTest::addColumn<quint32>("votes");
        QTest::newRow("one") << 1u;
        QTest::newRow("seven digits") << 1234567u;
    }
    void detailsLinkBesideTheCount() {
        QFETCH(quint32, votes);
        PollSpec spec;
        spec.voted = true;
        auto poll = makePoll(12, spec);
        poll->result.totalCount = votes;
        poll->result.optionCountList = {votes, 0};
        detail()->reset(poll.get());
        QVERIFY(detail()->resultsVisible());
        ListView *list = detail()->optionList();
        // The link belongs to the hovered row, so the hover has to come before its position is
        // read.
        detail()->mouseEventItemIndex(list, 0, ListViewDelegate::MouseHover);
        const ListViewRow *row = list->rowByIndex(0);
        QVERIFY(row);
        const QString count = lng_group_vote_poll_count(lt_number, votes);
        QCOMPARE(count, votes == 1 ? QString("1 poll") : QString("1234567 polls"));
        // The count is right-aligned, so its left edge is the row width less the right margin, the
        // text width and the scroll bar. A longer count moves this edge left, and the link has to
        // move with it.
        const int countLeft = row->width() - row->marginRight() -
                              st::contactsNameFont->width(count) - int(st::historyScroll.width);
        const QWidget *link = detail()->control("details");
        QVERIFY(link);
        QVERIFY2(link->x() + link->width() + int(st::voteStyleSkip) <= countLeft,
                 qPrintable(QString("link %1..%2, count from %3")
                                .arg(link->x())
                                .arg(link->x() + link->width())
                                .arg(countLeft)));
    }

    void controls_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("voted");
        QTest::addColumn<QString>("originator");
        QTest::addColumn<QString>("visibleControls");
        QTest::newRow("running, not voted, own") << 0 << false << "u100"
                                                 << "refresh close delete vote";
        QTest::newRow("running, voted, own") << 0 << true << "u100"
                                             << "refresh close delete modify";
        QTest::newRow("running, not voted, other's") << 0 << false << "u101"
                                                     << "refresh vote";
        // Closing takes away every listed control but delete, refresh included, even for the
        // originator.
        QTest::newRow("closed, own") << 1 << true << "u100"
                                     << "delete";
    }
    void controls() {
        QFETCH(int, status);
        QFETCH(bool, voted);
        QFETCH(QString, originator);
        QFETCH(QString, visibleControls);
        PollSpec spec;
        spec.status = status;
        spec.voted = voted;
        spec.originator = originator;
        auto poll = makePoll(2, spec);
        detail()->reset(poll.get());
        QStringList seen;
        for (const char *name : {"refresh", "close", "delete", "vote", "modify"})
            if (shown(detail()->control(name))) seen << name;
        // The names are gathered in the loop's order, so the expected strings have to list them in
        // that same order.
        QCOMPARE(seen.join(' '), visibleControls);
        QCOMPARE(detail()->feedbackBox()->isReadOnly(), status == 1);
        QCOMPARE(static_cast<QLabel *>(detail()->control("feedbackTitle"))->text(),
                 QString(voted || status == 1 ? "My feedback" : "Feedback"));
        // QRect::right() is x + width - 1, so the 1 gives the true edge and the 10 is the gap
        // between the two buttons.
        if (shown(detail()->control("close")))
            QCOMPARE(detail()->control("close")->geometry().right() + 1 + 10,
                     detail()->control("delete")->x());
    }

    // The selection keeps at most the maximum, dropping the oldest; clicks in order.
    void selection() {
        auto poll = makePoll(3, PollSpec());
        detail()->reset(poll.get());
        // With a maximum of 2 the selection goes {0}, {0, 1}, then {1, 2} as the third click
        // pushes out 0. Clicking 1 again takes it off and leaves {2}.
        click(0);
        click(1);
        click(2);
        QCOMPARE(detail()->selection(), (QList<quint32>{1, 2}));
        click(1);
        QCOMPARE(detail()->selection(), QList<quint32>{2});
        PollSpec single;
        single.max = 1;
        auto one = makePoll(4, single);
        detail()->reset(one.get());
        // With a maximum of 1 a second click replaces the first choice, without needing to unmark
        // it.
        click(0);
        click(2);
        QCOMPARE(detail()->selection(), QList<quint32>{2});
        // A poll that allows no choice: nothing is chosen and nothing can be voted.
        PollSpec none;
        none.max = 0;
        auto zero = makePoll(5, none);
        detail()->reset(zero.get());
        click(0);
        QVERIFY(detail()->selection().isEmpty());
        QVERIFY(!shown(detail()->control("vote")));
    }

    void bars() {
        PollSpec spec;
        spec.voted = true;
        auto poll = makePoll(6, spec);
        poll->result.totalCount = 4;
        poll->result.optionCountList = {3, 9}; // a count above the total from the wire
        detail()->reset(poll.get());
        // 3 of 4 gives 300. For option 1, 9 of 4 would give 900, so the bar is held to the full
        // 400.
        QCOMPARE(detail()->barWidth(0, 400), 300);
        QCOMPARE(detail()->barWidth(1, 400), 400);
        QCOMPARE(detail()->barWidth(2, 400), 0); // past the counts
        // Changed without another reset(), which shows that the pane reads the live poll and not a
        // copy of its counts. A total of zero has to give an empty bar, not a division by zero.
        poll->result.totalCount = 0;
        QCOMPARE(detail()->barWidth(0, 400), 0);
        QPixmap canvas(400, 200);
        detail()->optionList()->render(&canvas); // paints rows, ticks and counts
    }

    // The checks in order, then the request with the choice in click order.
    void voteChecks() {
        auto poll = makePoll(7, PollSpec());
        detail()->reset(poll.get());
        cSetSecurityMode(false);
        // An option is chosen first, so the error that follows can come only from the security
        // mode check.
        click(2);
        detail()->onVote();
        QCOMPARE(detail()->errorLine()->text(), QString("You should open security mode first"));
        cSetSecurityMode(true);
        // Showing the same poll again drops the choice made above, which leads onVote() to the
        // missing option check.
        detail()->reset(poll.get());
        detail()->onVote();
        QCOMPARE(detail()->errorLine()->text(), QString("Please select option"));
        // Clicked as 2, then 0, to tell click order from sorted order in the request.
        click(2);
        click(0);
        QVERIFY(sent("mucvote#vote").isEmpty());
        // The box itself keeps 300 characters at most.
        detail()->feedbackBox()->setTextFast(QString(301, 'f'));
        QCOMPARE(detail()->feedbackBox()->getLastText().size(), 300);
        // 1 + 298 + 1 = 300 characters, so the text just fits the box and the shorter feedback in
        // the request comes from trimming, not from the length limit.
        detail()->feedbackBox()->setTextFast(" " + QString(298, 'f') + " ");
        detail()->onVote();
        const auto votes = sent("mucvote#vote");
        QCOMPARE(votes.size(), 1);
        const auto request = votes.first().payload<wire::MucVoteRequest>();
        QCOMPARE(request.muc_vote_id(), 7u);
        QCOMPARE(request.my_voted_result().option_index_size(), 2);
        QCOMPARE(request.my_voted_result().option_index(0), 2u);
        QCOMPARE(request.my_voted_result().option_index(1), 0u);
        QCOMPARE(QString::fromStdString(request.my_voted_result().feedback()), QString(298, 'f'));
    }

    void modify() {
        PollSpec spec;
        spec.voted = true;
        auto poll = makePoll(8, spec);
        detail()->reset(poll.get());
        // Equals the stored "same" once trimmed, so it counts as unchanged. The single request
        // found below shows that this first attempt sent nothing.
        detail()->feedbackBox()->setTextFast(" same ");
        detail()->onModifyFeedback();
        QCOMPARE(detail()->errorLine()->text(), QString("No change"));
        detail()->feedbackBox()->setTextFast("other");
        detail()->onModifyFeedback();
        const auto votes = sent("mucvote#vote");
        QCOMPARE(votes.size(), 1);
        const auto request = votes.first().payload<wire::MucVoteRequest>();
        // A feedback change goes out as a full vote request that repeats the earlier options 0 and
        // 2.
        QCOMPARE(request.my_voted_result().option_index_size(), 2);
        QCOMPARE(request.my_voted_result().option_index(1), 2u);
    }

    // A close confirmed after another poll was shown sends nothing; one confirmed for the poll
    // shown closes that poll.
    void confirmedActions() {
        auto first = makePoll(9, PollSpec());
        auto second = makePoll(10, PollSpec());
        detail()->reset(first.get());
        detail()->onCloseVote();
        auto *box = _box->findChild<VoteInformBox *>();
        QVERIFY(box && !_box->dimLayer()->isHidden());
        // The open confirmation still belongs to poll 9 while the pane now shows poll 10.
        // Confirming it dismisses the layer but must not act on either poll.
        detail()->reset(second.get());
        box->onConfirm();
        QVERIFY(_box->dimLayer()->isHidden());
        QVERIFY(sent("mucvote#close").isEmpty());
        // Removes the dismissed box for good, as findChild() below could otherwise return it
        // instead of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        detail()->onDeleteVote();
        box = _box->findChild<VoteInformBox *>();
        QVERIFY(box);
        box->onConfirm();
        const auto deletes = sent("mucvote#delete");
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(deletes.first().payload<wire::MucVoteDeleteRequest>().muc_vote_id(), 10u);
    }

    void exportFile() {
        // The slash becomes an underscore, as it would otherwise split the path; the colon stays.
        QCOMPARE(GroupVoteInfoWidget::exportFileName("a:b/c"),
                 QString("[Vote Feedback] a:b_c.txt"));
        // A subject of 80 characters is cut to 50 in the file name.
        QCOMPARE(GroupVoteInfoWidget::exportFileName(QString(80, 's')),
                 "[Vote Feedback] " + QString(50, 's') + ".txt");
        auto poll = makePoll(11, PollSpec());
        detail()->reset(poll.get());
        detail()->onExportFeedback();
        QCOMPARE(detail()->errorLine()->text(),
                 QString("Feedback is empty and you can not export"));
        QVERIFY(!_box->findChild<VoteInformBox *>());
        // A voter without feedback, who must get no line in the file.
        auto *quiet = new GroupVoteInfo::UserMucVoteResult;
        quiet->voter = "u102";
        auto *ann = new GroupVoteInfo::UserMucVoteResult;
        ann->voter = "u101";
        ann->feedback = "Pizza";
        poll->result.pollers = {quiet, ann};
        // The second pass exports the same poll again: the name is taken, so " (2)" is added and
        // the first file is kept.
        for (const QString &name :
             {QString("[Vote Feedback] Lunch?.txt"), QString("[Vote Feedback] Lunch? (2).txt")}) {
            detail()->onExportFeedback();
            auto *box = _box->findChild<VoteInformBox *>();
            QVERIFY(box);
            box->onConfirm();
            // Deletes the confirmed box so that the next pass finds its own.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(TestSupport::readFileBytes(_downloads + name),
                     QByteArray("[Vote Feedback] Lunch?\r\n\r\n\r\nAnn: Pizza\r\n\r\n"));
        }
    }

    // A fresh copy of the shown poll whose originator the registry does not hold: the pane
    // refuses it and shows nothing, never the record the window has freed.
    void freshCopyOfUnknownOriginator() {
        const auto wirePoll = [](const char *originator) {
            auto info = std::make_unique<wire::MucVoteInfo>();
            info->set_mucroomname(kPollGroup);
            info->set_muc_vote_id(61);
            info->set_originator(originator);
            info->set_subject("Lunch?");
            info->add_option_list("A");
            info->add_option_list("B");
            info->set_max_user_option_count(1);
            info->set_status(wire::Running);
            return info;
        };
        Xmpp::XmppManager *manager = _session->manager.get();
        // Emits the manager's signal as if a reply had arrived. The temporary message lives until
        // the end of this statement, which is enough for slots called directly.
        emit manager->queryGroupVoteResult(true, kPollGroup, wirePoll("u100").get(), QString());
        QCOMPARE(detail()->currentTaskID(), 61);
        // The same poll id 61, now with an originator that initTestCase never registered.
        emit manager->queryGroupVoteResult(true, kPollGroup, wirePoll("u999").get(), QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(detail()->currentTaskID(), GroupTaskDetail::kNoTask);
        emit manager->deleteGroupVoteResult(true, kPollGroup, 61, QString());
        QVERIFY(_box->order().isEmpty());
    }

    // Checks both sides of each step. With 2 as the second argument the size is 16 up to 30, 14 up
    // to 40, 12 up to 47 and 10 from 48; with 1 it is still 16 at 48.
    void sizeTables() {
        QCOMPARE(fontSizeOfNicknameLength(30, 2), 16);
        QCOMPARE(fontSizeOfNicknameLength(31, 2), 14);
        QCOMPARE(fontSizeOfNicknameLength(40, 2), 14);
        QCOMPARE(fontSizeOfNicknameLength(41, 2), 12);
        QCOMPARE(fontSizeOfNicknameLength(47, 2), 12);
        QCOMPARE(fontSizeOfNicknameLength(48, 2), 10);
        QCOMPARE(fontSizeOfNicknameLength(48, 1), 16);
    }
};

QTEST_MAIN(GroupVoteDetailTest)
#include "tst_groupvotedetail.moc"
