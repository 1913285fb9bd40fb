// The group poll and review windows over the real session manager (its result signals as the
// manager emits them), with recording doubles of the detail and the create form, and with the
// real detail panes where the keyboard's way through them counts.

#include "app/MediaRegistries.h"
#include "app/PlatformWindow.h"
#include "app/structs.h"
#include "boxes/FlexWindowPlacement.h"
#include "boxes/GroupRecordsFromWire.h"
#include "boxes/GroupReviewBox.h"
#include "boxes/GroupReviewInfoWidget.h"
#include "boxes/GroupTaskPanes.h"
#include "boxes/GroupVoteBox.h"
#include "boxes/GroupVoteInfoWidget.h"
#include "boxes/VoteInformBox.h"
#include "core/settings.h"
#include "core/types.h"
#include "protocol/wire/pollReview.pb.h"
#include "session/login/XmppManager.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "storage/localstorage.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "ui/images/images.h"
#include "ui/inputs/flattextarea.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QtTest/QtTest>

#include <memory>

namespace {

// Checks how the poll and review windows turn the session manager's result signals into a list, a
// selection, a detail pane and a create form. Cases emit those signals directly and then read the
// window's state, or the shared call log that the recording doubles write to. The factories that
// supply the doubles are installed once for the run, and the case that needs the real panes swaps
// them only while it builds its window. Signals are handled before emit returns, so wire records
// are freed right after it, while replaced records and closing windows go only when flushDeletes
// runs.
constexpr const char *kGroupName = "u100_1";

// The pane factories get nothing but the window, so the doubles reach the log through this
// pointer. It is set before the first window is made.
TestSupport::CallLog *gLog = nullptr;

// Stands in for the detail pane. It keeps the bare record pointer, as a pane may, and
// currentTaskID reads through it, so the window has to call reset or clear before the shown record
// is freed.
class RecordingDetail : public GroupTaskDetail {
public:
    explicit RecordingDetail(QWidget *parent) : GroupTaskDetail(parent) {}
    void reset(GroupTaskInfo *record) override {
        // The window must hand over a live record: reading it here catches a freed one.
        shown = record;
        gLog->add(QStringLiteral("reset %1 %2").arg(record->taskID()).arg(record->subject));
    }
    void clear() override {
        shown = nullptr;
        gLog->add("clear");
    }
    qint64 currentTaskID() const override { return shown ? qint64(shown->taskID()) : kNoTask; }
    const GroupTaskInfo *shownTask() const override { return shown; }
    void showError(const QString &text) override { gLog->add("detailError " + text); }
    void resizeHeight() override {}
    GroupTaskInfo *shown = nullptr;
};

// Stands in for the create form. The test fills lastRequest and uploads by hand; the window reads
// them when a create result arrives, to tell whether the answer is for this form and which files
// went with it.
class RecordingForm : public GroupTaskCreateForm {
public:
    explicit RecordingForm(QWidget *parent) : GroupTaskCreateForm(parent) { resize(600, 540); }
    void setSubmitEnabled(bool enabled) override {
        // arg turns the bool into 1 or 0, so the log reads "submitEnabled 1".
        gLog->add(QStringLiteral("submitEnabled %1").arg(enabled));
    }
    QString requestId() const override { return lastRequest; }
    void showError(const QString &text) override { gLog->add("formError " + text); }
    QList<UploadKey> uploadKeys() const override { return uploads; }
    void reset() override { gLog->add("formReset"); }
    QString lastRequest;
    QList<UploadKey> uploads;
};

// The caller owns the result. The id is 64 bits wide, as in the wire record, so that cases can
// pass ids the window's 32-bit addressing can't hold.
wire::MucVoteInfo *poll(quint64 id, const QString &subject, const char *group = kGroupName) {
    auto *info = new wire::MucVoteInfo;
    info->set_mucroomname(group);
    info->set_muc_vote_id(id);
    info->set_originator("u100");
    info->set_subject(subject.toStdString());
    info->add_option_list("A");
    info->add_option_list("B");
    info->set_max_user_option_count(1);
    info->set_status(wire::Running);
    return info;
}

wire::MucReviewInfo *review(quint64 id, const QString &subject) {
    auto *info = new wire::MucReviewInfo;
    info->set_mucroomname(kGroupName);
    info->set_muc_review_id(id);
    info->set_originator("u100");
    info->set_subject(subject.toStdString());
    info->set_status(wire::Running);
    return info;
}

// Objects released with deleteLater would otherwise wait for an event loop. Running the deletes at
// a chosen point lets a case check that something is still alive before it and gone after it.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

class GroupTaskBoxTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<TestSupport::SessionFixture> _session;
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    TestSupport::CallLog _log;
    GroupTaskPanes _before;
    // The object the registry returned, not the local passed to it; the cases change the group's
    // state through it.
    Xmpp::Group *_group = nullptr;

    Xmpp::XmppManager *manager() { return _session->manager.get(); }

    // A window fed a list of polls with these ids (the wire records freed after the signal).
    std::unique_ptr<GroupVoteBox> listed(const QList<quint64> &ids,
                                         unsigned long long initial = GroupTaskBox::kNoRecord) {
        auto box = std::make_unique<GroupVoteBox>(kGroupName, initial);
        QList<wire::MucVoteInfo *> list;
        for (quint64 id : ids) list << poll(id, QStringLiteral("p%1").arg(id));
        // The window is already listening once it is constructed, and it takes what it needs
        // during the emit, so the list can be freed in the next line.
        emit manager()->queryGroupVoteListResult(true, kGroupName, &list, QString());
        qDeleteAll(list);
        return box;
    }
    // Valid only for windows built while the recording factories are installed, like formOf below.
    static RecordingDetail *detailOf(GroupTaskBox *box) {
        return static_cast<RecordingDetail *>(box->detail());
    }
    static RecordingForm *formOf(GroupTaskBox *box) {
        return static_cast<RecordingForm *>(box->createForm());
    }

private slots:
    void initTestCase() {
        _session = std::make_unique<TestSupport::SessionFixture>(
            true, TestSupport::SessionFixture::Storage::AccountDatabases);
        // The create case reads a stored file location back, so the run is pointless without open
        // databases.
        QVERIFY(_session->databasesOpen);
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        gLog = &_log;
        GroupTaskPanes panes;
        panes.voteDetail = [](GroupTaskBox *w) { return new RecordingDetail(w); };
        panes.reviewDetail = panes.voteDetail;
        panes.voteForm = [](GroupTaskBox *w) { return new RecordingForm(w); };
        panes.reviewForm = panes.voteForm;
        _before = setGroupTaskPanes(panes);
        Xmpp::Group passed(kGroupName);
        passed.setAutoSave(false);
        passed.setNickname("Design Team");
        passed.setMembers({"u100", "u101"});
        // The session's own user is u100, so with this owner it counts as an ordinary member,
        // which the mute rule depends on.
        passed.setOwner("u101");
        _group = Xmpp::peerData()->addGroup(&passed, false);
        _group->setAutoSave(false);
        // The records' originator: the real panes show only a record of a known user.
        Xmpp::User originator("u100");
        originator.setAutoSave(false);
        originator.setNickname("Ada");
        Xmpp::peerData()->addUser(&originator, false)->setAutoSave(false);
    }
    // Resets the shared settings and group states, but not the owner: a case that changes the
    // owner has to put it back itself.
    void init() {
        _log.clear();
        cSetSecurityMode(true);
        _group->setForbiddenState(false);
        _group->setVoiceState(false);
    }
    void cleanup() { flushDeletes(); }
    void cleanupTestCase() {
        // The real panes drew the originator's default picture.
        clearAllImages();
        setGroupTaskPanes(_before);
        _env.reset();
        _session.reset();
        gLog = nullptr;
    }

    // ---- list ----

    void listResult_data() {
        // ids are what the server sends, order what the window keeps, in 32 bits. selected is the
        // row index, -1 for none.
        QTest::addColumn<QList<quint64>>("ids");
        QTest::addColumn<quint64>("initial");
        QTest::addColumn<QList<quint32>>("order");
        QTest::addColumn<int>("selected");
        QTest::newRow("server order, first selected")
            << QList<quint64>{5, 3, 9} << quint64(GroupTaskBox::kNoRecord)
            << QList<quint32>{5, 3, 9} << 0;
        QTest::newRow("initial id selects its row")
            << QList<quint64>{5, 3, 9} << quint64(9) << QList<quint32>{5, 3, 9} << 2;
        // An initial id that isn't in the list falls back to the first row instead of leaving
        // nothing selected.
        QTest::newRow("unlisted id selects the first")
            << QList<quint64>{5, 3} << quint64(77) << QList<quint32>{5, 3} << 0;
        // 4294967301 is 2 to the 32nd plus 5. Cut to 32 bits it would become a second 5, so the
        // window leaves it out rather than shorten it.
        QTest::newRow("an id of 33 bits is skipped")
            << QList<quint64>{5, 4294967301ULL} << quint64(5) << QList<quint32>{5} << 0;
        QTest::newRow("empty") << QList<quint64>{} << quint64(3) << QList<quint32>{} << -1;
    }
    void listResult() {
        QFETCH(QList<quint64>, ids);
        QFETCH(quint64, initial);
        QFETCH(QList<quint32>, order);
        QFETCH(int, selected);
        auto box = listed(ids, initial);
        QCOMPARE(box->order(), order);
        QCOMPARE(box->currentIndex(), selected);
        // The initial id is spent by the first list, even when it was not found or the list was
        // empty; a later list can't move the selection with it.
        QCOMPARE(box->initialId(), GroupTaskBox::kNoRecord);
        QCOMPARE(box->emptyLabel()->isHidden(), !order.isEmpty());
        QCOMPARE(box->detailArea()->isHidden(), order.isEmpty());
        if (selected >= 0)
            QCOMPARE(detailOf(box.get())->currentTaskID(), qint64(order.at(selected)));
    }

    // Failed, foreign and repeated answers add nothing.
    void listIgnored() {
        auto box = listed({5, 3});
        // The first emit fails and the second names another group, so neither changes the list.
        // The third counts: 3 is already listed and keeps its old record "p3", while 8 and 1 are
        // appended. Poll 1 gets in although its own record names u100_2, because the group given
        // in the signal decides.
        QList<wire::MucVoteInfo *> list{poll(3, "again"), poll(8, "new"), poll(1, "x", "u100_2")};
        emit manager()->queryGroupVoteListResult(false, kGroupName, &list, "no");
        emit manager()->queryGroupVoteListResult(true, "u100_2", &list, QString());
        QCOMPARE(box->order(), (QList<quint32>{5, 3}));
        emit manager()->queryGroupVoteListResult(true, kGroupName, &list, QString());
        qDeleteAll(list);
        QCOMPARE(box->order(), (QList<quint32>{5, 3, 8, 1}));
        QCOMPARE(box->record(3)->subject, QString("p3"));
    }

    // ---- single ----

    void singleResult() {
        auto box = listed({5, 3});
        box->list()->setClickAt(1);
        QCOMPARE(detailOf(box.get())->currentTaskID(), 3);
        // An unknown id is taken as a new poll: it goes to the top and is selected, away from the
        // clicked 3.
        std::unique_ptr<wire::MucVoteInfo> fresh(poll(7, "fresh"));
        emit manager()->queryGroupVoteResult(true, kGroupName, fresh.get(), QString());
        QCOMPARE(box->order(), (QList<quint32>{7, 5, 3}));
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(detailOf(box.get())->currentTaskID(), 7);
        // A known id: the row stays; the detail is reset only when it shows that record, and
        // the record it held stays readable until the event has been handled.
        QPointer<GroupTaskInfo> old5 = box->record(5);
        // Poll 7 is shown now, so the new record for 5 replaces the old one without a reset of the
        // detail. The old one is only scheduled for deletion, which the QPointer shows before and
        // after the flush.
        std::unique_ptr<wire::MucVoteInfo> changed(poll(5, "changed"));
        emit manager()->queryGroupVoteResult(true, kGroupName, changed.get(), QString());
        QCOMPARE(box->order(), (QList<quint32>{7, 5, 3}));
        QCOMPARE(box->record(5)->subject, QString("changed"));
        QVERIFY(!_log.calls().contains("reset 5 changed"));
        QVERIFY(old5);
        flushDeletes();
        QVERIFY(!old5);
        // Row 2 is poll 3. As it is the shown one, its new record must reach the detail at once.
        box->list()->setClickAt(2);
        std::unique_ptr<wire::MucVoteInfo> shown(poll(3, "shown"));
        emit manager()->queryGroupVoteResult(true, kGroupName, shown.get(), QString());
        QCOMPARE(_log.calls().last(), QString("reset 3 shown"));
    }

    // ---- delete and failures ----

    void deleteResult_data() {
        QTest::addColumn<QList<quint64>>("ids");
        QTest::addColumn<int>("click");
        QTest::addColumn<quint64>("deleted");
        QTest::addColumn<int>("selected");
        // The selection keeps its index, so removing row 1 of {1, 2, 3} selects 3, which moves up
        // into row 1. When the last row goes, the index steps back from 2 to 1, and with nothing
        // left it is -1.
        QTest::newRow("middle") << QList<quint64>{1, 2, 3} << 1 << quint64(2) << 1;
        QTest::newRow("last") << QList<quint64>{1, 2, 3} << 2 << quint64(3) << 1;
        QTest::newRow("only") << QList<quint64>{4} << 0 << quint64(4) << -1;
    }
    void deleteResult() {
        QFETCH(QList<quint64>, ids);
        QFETCH(int, click);
        QFETCH(quint64, deleted);
        QFETCH(int, selected);
        auto box = listed(ids);
        // Gives the poll an attachment before it is deleted, so that the deletion has a download
        // to cancel. The key below is built from group, poll id and URL.
        box->record(quint32(deleted))->attachmentList = {{"https://h/del", "d"}};
        box->list()->setClickAt(click);
        const QString key = voteAttachmentLocalFileKeyFrom(kGroupName, deleted, "https://h/del");
        emit manager()->deleteGroupVoteResult(true, kGroupName, deleted, QString());
        QVERIFY(!box->order().contains(quint32(deleted)));
        QCOMPARE(box->currentIndex(), selected);
        QVERIFY(_log.calls().contains("clear"));
        QVERIFY(App::normalFileData(key)); // cancelled through its shared record
        if (selected < 0) {
            QVERIFY(box->list()->isHidden());
            QVERIFY(box->detailArea()->isHidden());
            QCOMPARE(box->emptyLabel()->text(), QString("No History Vote"));
            QVERIFY(!box->emptyLabel()->isHidden());
        }
    }

    void failuresOnlyForShown() {
        auto box = listed({1, 2});
        // Poll 1 is the shown one, so the error for 2 is dropped. An empty text is replaced by the
        // general server message, and a failed delete leaves its poll in the list.
        emit manager()->submitGroupVoteResult(false, kGroupName, 2, "other", -1);
        emit manager()->closeGroupVoteResult(false, kGroupName, 1, QString());
        emit manager()->deleteGroupVoteResult(false, kGroupName, 1, "kept");
        // The id is compared in 32 bits, as the window addresses polls.
        emit manager()->submitGroupVoteResult(false, kGroupName, (1ULL << 32) + 1, "low", -1);
        QCOMPARE(_log.calls("detailError"),
                 (QStringList{"detailError Server error, please try later.", "detailError kept",
                              "detailError low"}));
        QCOMPARE(box->order(), (QList<quint32>{1, 2}));
    }

    // ---- create ----

    void createResult() {
        auto box = listed({1});
        RecordingForm *form = formOf(box.get());
        form->lastRequest = "req-2";
        const QString mine = _session->dir->path() + "mine.bin";
        QVERIFY(TestSupport::writeFileBytes(mine, "mine"));
        form->uploads = {{mine, "https://h/up"}};
        _session->sent.clear();
        _log.clear();
        // An answer is matched by request id. Both failures enable the submit button again, but
        // only the one for req-2, the form's current request, shows its error, even though it
        // names another group.
        emit manager()->createVoteResult(false, kGroupName, "req-1", ~0ULL, "late");
        emit manager()->createVoteResult(false, "u100_9", "req-2", ~0ULL, QString());
        QCOMPARE(_log.calls(), (QStringList{"submitEnabled 1", "submitEnabled 1",
                                            "formError Server error, please try later."}));
        _log.clear();
        // The late success of an abandoned request, and one for another group.
        emit manager()->createVoteResult(true, kGroupName, "req-1", 40, QString());
        // For a success the group must match as well: req-2 under another group's name neither
        // resets the form nor stores a file location.
        emit manager()->createVoteResult(true, "u100_9", "req-2", 41, QString());
        QCOMPARE(_log.calls(), (QStringList{"submitEnabled 1", "submitEnabled 1"}));
        QVERIFY(Local::readFileLocation(
                    voteAttachmentLocalFileKeyFrom(kGroupName, 40, "https://h/up"), false)
                    .fname.isEmpty());
        box->onCreate();
        QVERIFY(!box->dimLayer()->isHidden());
        _log.clear();
        // The accepted result makes the window send a query, and the state is set for it here and
        // put back at the end of the case.
        _session->clientState = 2;
        emit manager()->createVoteResult(true, kGroupName, "req-2", 42, QString());
        QCOMPARE(_log.calls(), (QStringList{"submitEnabled 1", "formReset"}));
        QVERIFY(box->dimLayer()->isHidden() && form->isHidden());
        // The window doesn't build the new poll from the form; it asks the server for it, with
        // exactly one query.
        QCOMPARE(_session->sent.size(), 1);
        QCOMPARE(_session->sent.first().xmlns, TestSupport::iqNamespace("mucvote#query"));
        // The uploaded file is filed under the new poll's id 42, so its attachment resolves to the
        // local copy.
        const QString key = voteAttachmentLocalFileKeyFrom(kGroupName, 42, "https://h/up");
        QCOMPARE(Local::readFileLocation(key, false).fname, mine);
        _session->clientState = 0;
    }

    void newRefusals_data() {
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("voice");
        QTest::addColumn<bool>("secure");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("text");
        // Muting stops members but not the owner, voice-only mode stops the owner too, and without
        // security mode nobody gets the form. An empty text means that the form opens.
        QTest::newRow("muted member") << true << false << true << "u101"
                                      << "This group is in silent mode";
        QTest::newRow("muted, own group") << true << false << true << "u100" << QString();
        QTest::newRow("voice only, own group") << false << true << true << "u100"
                                               << "This group is in voice only mode";
        QTest::newRow("plain mode") << false << false << false << "u101"
                                    << "You should open security mode first";
        QTest::newRow("form") << false << false << true << "u101" << QString();
    }
    void newRefusals() {
        QFETCH(bool, muted);
        QFETCH(bool, voice);
        QFETCH(bool, secure);
        QFETCH(QString, owner);
        QFETCH(QString, text);
        _group->setForbiddenState(muted);
        _group->setVoiceState(voice);
        _group->setOwner(owner);
        cSetSecurityMode(secure);
        for (bool review : {false, true}) {
            std::unique_ptr<GroupTaskBox> box;
            if (review) box = std::make_unique<GroupReviewBox>(kGroupName, GroupTaskBox::kNoRecord);
            else box = std::make_unique<GroupVoteBox>(kGroupName, GroupTaskBox::kNoRecord);
            box->onCreate();
            // The dim layer comes up in both outcomes, under the form or under the message.
            QVERIFY(!box->dimLayer()->isHidden());
            auto *inform = box->findChild<VoteInformBox *>();
            QCOMPARE(inform ? inform->label()->text() : QString(), text);
            QCOMPARE(box->createForm()->isHidden(), !text.isEmpty());
            // Each window has its own kind of box: the review window the derived ReviewInformBox,
            // the poll window the plain VoteInformBox.
            if (inform) QCOMPARE(review, bool(qobject_cast<ReviewInformBox *>(inform)));
        }
        // init doesn't restore the owner, so this does it for the cases that follow.
        _group->setOwner("u101");
    }

    // ---- message box ----

    void informBox() {
        QWidget parent;
        int confirms = 0;
        // An empty cancel text makes a message with OK alone.
        VoteInformBox box(
            &parent, "t", QString(), [&](QWidget *) { ++confirms; }, QString(), nullptr);
        QCOMPARE(box.size(), QSize(300, 100));
        QCOMPARE(box.label()->pos(), QPoint(20, 20));
        QVERIFY(box.cancelButton()->isHidden());
        box.onConfirm();
        box.onConfirm();
        // The box runs its action on each confirm and doesn't close itself; closing is up to the
        // action.
        QCOMPARE(confirms, 2);
        box.onCancel(); // no action: nothing, the box stays
        QVERIFY(!box.isHidden() || !parent.isVisible());
        ReviewInformBox both(&parent, "<b>x</b>", "Yes", nullptr, "No", nullptr);
        QVERIFY(!both.cancelButton()->isHidden());
        // A null action is allowed, and pressing its button then does nothing.
        both.onConfirm();
        QCOMPARE(both.label()->textFormat(), Qt::PlainText);
        // The window's box: centred below the 39-pixel strip, OK hides it and the dim layer.
        auto window = listed({1});
        window->showInformBox("m");
        auto *shown = window->findChild<VoteInformBox *>();
        QVERIFY(shown);
        // The 300 x 100 box in the 1000 x 800 window: x is (1000 - 300) / 2 = 350, and y is 39 +
        // 661 / 2 = 39 + 330 = 369 in whole pixels.
        QCOMPARE(shown->pos(), QPoint(350, 39 + (800 - 39 - 100) / 2));
        QCOMPARE(shown->confirmButton()->isHidden(), false);
        // A second message may come while the first is open.
        window->showInformBox("second");
        shown->onConfirm();
        QVERIFY(window->dimLayer()->isHidden()); // either OK hides the layer
    }

    void informBoxKeys_data() {
        QTest::addColumn<bool>("question"); // a cancel button beside OK
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("answer");
        QTest::newRow("message, Enter") << false << int(Qt::Key_Return) << "confirm";
        QTest::newRow("message, Escape") << false << int(Qt::Key_Escape) << "confirm";
        QTest::newRow("question, Enter") << true << int(Qt::Key_Enter) << "confirm";
        QTest::newRow("question, Escape") << true << int(Qt::Key_Escape) << "cancel";
        QTest::newRow("question, a letter") << true << int(Qt::Key_A) << "";
    }
    // The box takes the keyboard while it shows: Enter answers OK, Escape the cancel button
    // (OK when there is none), and nothing typed reaches the field under the dim layer.
    void informBoxKeys() {
        QFETCH(bool, question);
        QFETCH(int, key);
        QFETCH(QString, answer);
        QWidget window;
        window.resize(600, 400);
        auto *field = new QLineEdit(&window);
        window.show();
        field->setFocus();
        QString got;
        VoteInformBox box(
            &window, "t", QString(), [&](QWidget *) { got += "confirm"; },
            question ? QStringLiteral("Cancel") : QString(), [&](QWidget *) { got += "cancel"; });
        box.show();
        QCOMPARE(window.focusWidget(), &box);
        QTest::keyClick(window.focusWidget(), Qt::Key(key));
        // The answers are appended, so a key that fired the action twice would give
        // "confirmconfirm" and fail.
        QCOMPARE(got, answer);
        QVERIFY(field->text().isEmpty());
    }

    // ---- keys, placement, closing ----

    void navigation() {
        auto box = listed({1, 2, 3});
        box->showNextVote();
        QCOMPARE(box->currentIndex(), 1);
        // While the dim layer is up, next and previous are ignored, so the index stays at 1.
        box->showBG();
        box->showNextVote();
        box->showPreVote();
        QCOMPARE(box->currentIndex(), 1);
        box->hideBG();
        box->showPreVote();
        // The second step back meets the first row and stays there; the list doesn't wrap, nor
        // does it at the far end below.
        box->showPreVote();
        QCOMPARE(box->currentIndex(), 0);
        box->list()->setClickAt(2);
        box->showNextVote();
        QCOMPARE(box->currentIndex(), 2);
        QCOMPARE(box->list()->innerProperty("groupvotelisttag").toInt(), 10087);
        GroupReviewBox reviews(kGroupName, GroupTaskBox::kNoRecord);
        QCOMPARE(reviews.list()->innerProperty("groupreviewlisttag").toInt(), 10086);
        QCOMPARE(reviews.windowTitle(), QString("Tessaly - Design Team"));
        QCOMPARE(reviews.size(), QSize(1000, 800));
    }

    void placementAndClosing() {
        cSetVoteWindowPos(TVoteWindowPos());
        cSetReviewWindowPos(TVoteWindowPos());
        TestSupport::LogCapture log;
        {
            // The window stores its position when it is destroyed, so the inner scope has to end
            // before the checks. A move is enough; it need not have been shown.
            GroupVoteBox box(kGroupName, GroupTaskBox::kNoRecord);
            box.move(120, 140);
        }
        QVERIFY(cVoteWindowPos().init);
        QCOMPARE(cVoteWindowPos().x, 120);
        QCOMPARE(cVoteWindowPos().y, 140);
        // The two kinds of window remember their places separately.
        QVERIFY(!cReviewWindowPos().init);
        QVERIFY(log.text().contains("GroupVoteBox::~GroupVoteBox"));
        {
            GroupVoteBox again(kGroupName, GroupTaskBox::kNoRecord);
            QCOMPARE(again.pos(), QPoint(120, 140));
        }

        // These windows are made with new because logging out makes them delete themselves; the
        // QPointers tell when that has happened.
        QPointer<GroupTaskBox> vote = new GroupVoteBox(kGroupName, GroupTaskBox::kNoRecord);
        QPointer<GroupTaskBox> reviewBox = new GroupReviewBox(kGroupName, GroupTaskBox::kNoRecord);
        const QPointer<GroupTaskDetail> panes[] = {vote->detail(), reviewBox->detail()};
        QCOMPARE(vote->groupName(), QString(kGroupName));
        emit manager()->logoutSucceed();
        // Closing empties the group name at once, while the object lives on until the flush. A
        // lookup by group name therefore can't match a window that is on its way out.
        QCOMPARE(vote->groupName(), QString()); // never reused while closing
        flushDeletes();
        QVERIFY(!vote && !reviewBox);
        // The panes go with their windows (the scroll area showing them lets them go).
        QVERIFY(!panes[0] && !panes[1]);
        QVERIFY(log.text().contains("GroupReviewBox::~GroupReviewBox"));
    }

    // Escape closes the window, but never while the create form (or a question) floats
    // over it: what was typed there stays.
    void escapeCloses() {
        _group->setForbiddenState(false);
        _group->setVoiceState(false);
        cSetSecurityMode(true);
        for (bool review : {false, true}) {
            QPointer<GroupTaskBox> box;
            if (review) box = new GroupReviewBox(kGroupName, GroupTaskBox::kNoRecord);
            else box = new GroupVoteBox(kGroupName, GroupTaskBox::kNoRecord);
            box->show();
            box->onCreate();
            QVERIFY(!box->createForm()->isHidden());
            QTest::keyClick(box.data(), Qt::Key_Escape);
            // The group name shows whether closing has begun: it is kept while the form is open
            // and emptied after the second Escape.
            QCOMPARE(box->groupName(), QString(kGroupName));
            box->onCreateClosed();
            QTest::keyClick(box.data(), Qt::Key_Escape);
            QCOMPARE(box->groupName(), QString());
            flushDeletes();
            QVERIFY(!box);
        }
    }

    // The "Submit success" box over the real pane, whose feedback field had the keyboard and
    // which the submit's fresh record refreshes under the box: the box keeps the keyboard, and
    // once it is dismissed, by its OK button or a key, Escape closes the window (the field,
    // which keeps Escape for itself, does not get the keyboard back).
    void escapeAfterTheSubmitBox_data() {
        QTest::addColumn<bool>("review");
        QTest::addColumn<int>("dismiss"); // the key, or 0: a click on OK
        for (bool review : {false, true}) {
            const char *kind = review ? "review" : "poll";
            QTest::addRow("%s, OK clicked", kind) << review << 0;
            QTest::addRow("%s, Enter", kind) << review << int(Qt::Key_Return);
            QTest::addRow("%s, Escape", kind) << review << int(Qt::Key_Escape);
        }
    }
    void escapeAfterTheSubmitBox() {
        QFETCH(bool, review);
        QFETCH(int, dismiss);
        GroupTaskPanes real;
        real.voteDetail = [](GroupTaskBox *w) { return new GroupVoteInfoWidget(w); };
        real.reviewDetail = [](GroupTaskBox *w) { return new GroupReviewInfoWidget(w); };
        // The panes are made in the window's constructor, so the real factories are needed only
        // around it and the recording ones are put back right after.
        const GroupTaskPanes recording = setGroupTaskPanes(real);
        QPointer<GroupTaskBox> box;
        if (review) box = new GroupReviewBox(kGroupName, GroupTaskBox::kNoRecord);
        else box = new GroupVoteBox(kGroupName, GroupTaskBox::kNoRecord);
        setGroupTaskPanes(recording);
        // Removes the window if a check fails halfway. Once the window is gone, the QPointer is
        // null and deleting it does nothing.
        const auto gone = qScopeGuard([&] { delete box.data(); });
        box->show();
        QApplication::setActiveWindow(box);
        // Keys go to the focus widget of an active window, so the case can't start before
        // activation.
        QVERIFY(QTest::qWaitForWindowActive(box));
        // Used twice with the same id: the first call adds record 5 and shows it, the second
        // replaces it while the box is open.
        const auto fresh = [&] {
            if (review) {
                // The leading :: is needed because the local bool hides the function.
                std::unique_ptr<wire::MucReviewInfo> record(::review(5, "r5"));
                emit manager()->queryGroupReviewResult(true, kGroupName, record.get(), QString());
            } else {
                std::unique_ptr<wire::MucVoteInfo> record(poll(5, "p5"));
                emit manager()->queryGroupVoteResult(true, kGroupName, record.get(), QString());
            }
        };
        fresh();
        auto *pane = static_cast<GroupTaskInfoWidget *>(box->detail());
        QCOMPARE(pane->currentTaskID(), 5);
        pane->feedbackBox()->setFocus();
        if (review) emit manager()->submitGroupReviewResult(true, kGroupName, 5, QString(), 0);
        else emit manager()->submitGroupVoteResult(true, kGroupName, 5, QString(), 0);
        fresh();
        auto *shown = box->findChild<VoteInformBox *>();
        QVERIFY(shown && shown->isVisible());
        // The key is sent to the window, not to the box, so Qt delivers it to whichever widget
        // really holds the focus.
        if (dismiss) QTest::keyClick(box->windowHandle(), Qt::Key(dismiss));
        else QTest::mouseClick(shown->confirmButton(), Qt::LeftButton);
        QVERIFY(box->dimLayer()->isHidden());
        flushDeletes();
        // The press alone: the window it closes may be gone before a release would reach it.
        QTest::keyPress(box->windowHandle(), Qt::Key_Escape);
        QVERIFY(!box || box->groupName().isEmpty()); // gone or going
        flushDeletes();
        QVERIFY(!box);
    }

    // Shown, the window lies on the screen: centred over the main window when it was never
    // moved, moved up from where it was left when that runs off the bottom, and cut to a
    // screen lower than itself.
    void opensOnTheScreen_data() {
        QTest::addColumn<QPoint>("left"); // (-1, -1): never moved
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 1280, 1024);
        // The offscreen platform frames a window with 2 pixels all round: 1004 x 804 of the
        // screen, and the frame's top-left is where the window is put.
        QTest::newRow("over the main window")
            << QPoint(-1, -1) << screen << QRect(138, 175 + (620 - 804) / 2, 1000, 800);
        // From y 400 the 804-pixel frame would end at 1204, so it moves up to 1024 - 804 = 220.
        // The x of 120 fits and stays.
        QTest::newRow("left low") << QPoint(120, 400) << screen << QRect(120, 220, 1000, 800);
        // The 804-pixel frame is higher than the 720-pixel screen, so it starts at 0 and the
        // inside is cut to 720 - 4 = 716.
        QTest::newRow("a low screen")
            << QPoint(-1, -1) << QRect(0, 0, 1280, 720) << QRect(138, 0, 1000, 716);
    }
    void opensOnTheScreen() {
        QFETCH(QPoint, left);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        TVoteWindowPos saved;
        if (left != QPoint(-1, -1)) {
            saved.init = true;
            saved.x = left.x();
            saved.y = left.y();
        }
        cSetVoteWindowPos(saved);
        // Without a main window the desktop rectangle stands for it.
        psSetScreenAreaReader([](QWidget *) { return QRect(140, 175, 1000, 620); });
        // Replaces the real screens by the one area of this row; the previous source is kept to be
        // put back below.
        const FlexWindowPlacement::ScreenAreas before =
            FlexWindowPlacement::setScreenAreas([area] { return QList<QRect>{area}; });
        {
            GroupVoteBox box(kGroupName, GroupTaskBox::kNoRecord);
            box.show();
            // Mixes two measures on purpose, as the table does: the frame's corner, but the size
            // without the frame.
            QCOMPARE(QRect(box.frameGeometry().topLeft(), box.size()), expected);
            QVERIFY(area.contains(box.frameGeometry()));
            box.hide();
        }
        FlexWindowPlacement::setScreenAreas(before);
        psSetScreenAreaReader(nullptr);
        // The window's destructor has just stored its position, so it is wiped only after the
        // scope has ended.
        cSetVoteWindowPos(TVoteWindowPos());
    }

    // The review window over its own records and signals.
    void reviewWindow() {
        GroupReviewBox box(kGroupName, 8);
        QList<wire::MucReviewInfo *> list{review(7, "r7"), review(8, "r8")};
        // A poll answer with a null list: the review window must ignore it before touching the
        // list. Its initial id must survive too, since the real list below still selects 8.
        emit manager()->queryGroupVoteListResult(true, kGroupName, nullptr, QString());
        emit manager()->queryGroupReviewListResult(true, kGroupName, &list, QString());
        qDeleteAll(list);
        QCOMPARE(box.order(), (QList<quint32>{7, 8}));
        QCOMPARE(box.currentIndex(), 1);
        QCOMPARE(box.record(8)->statusLine(), QString("Running"));
        // Deleting both records, first the unselected one, has to end in the empty text of the
        // review window.
        emit manager()->deleteGroupReviewResult(true, kGroupName, 7, QString());
        emit manager()->deleteGroupReviewResult(true, kGroupName, 8, QString());
        QCOMPARE(box.emptyLabel()->text(), QString("No History Review"));
        QVERIFY(!box.emptyLabel()->isHidden());
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output is included below.
QTEST_MAIN(GroupTaskBoxTest)
#include "tst_grouptaskbox.moc"
