// The review detail over the real session manager: score ranges and their typing filter, the
// submit decisions and the requests they send, the confirmed first review, and the exports.

#include "boxes/GroupReviewBox.h"
#include "boxes/GroupReviewInfoScore.h"
#include "boxes/GroupReviewInfoWidget.h"
#include "boxes/GroupTaskPanes.h"
#include "boxes/VoteInformBox.h"
#include "core/settings.h"
#include "core/types.h"
#include "protocol/wire/pollReview.pb.h"
#include "session/login/XmppManager.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/FileBytes.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "ui/inputs/flattextarea.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatlabel.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QtTest/QtTest>

#include <memory>

namespace {

// Drives the review detail pane inside one review window that lives for the whole run. A typical
// case builds a record with makeReview, hands it to the pane through reset, acts as the user would
// by setting input text and calling slots, then looks at the error line, at a confirmation box
// found among the window's children, or at the stanzas the session fixture recorded. Window,
// session and registry are shared, so init and cleanup clear the recorded stanzas, the pane and
// leftover boxes between cases.
constexpr const char *kReviewGroup = "u100_8";

// Makes one score item per range, so an empty list gives a review that takes feedback only. The
// first item's name and the subject both hold a comma, which the export case needs for its
// quoting. ownScores and ownFeedback count only when answered is true: ranges {"1-10"}, scores
// {"8"} and answered give a review that u100 has already scored 8.
std::unique_ptr<GroupReviewInfo> makeReview(quint32 id, const QStringList &ranges,
                                            const QStringList &ownScores = {},
                                            const QString &ownFeedback = QString(),
                                            bool answered = false) {
    auto review = std::make_unique<GroupReviewInfo>(id);
    review->groupName = kReviewGroup;
    review->originator = "u100";
    review->subject = "Plan, phase 2";
    review->visiblePersonnel = 2;
    for (int i = 0; i < ranges.size(); ++i) {
        GroupReviewInfo::ScoreItem item;
        item.itemID = quint64(i);
        item.name = i == 0 ? QString("A,B") : QString("Look");
        item.maxScore = ranges.at(i);
        review->scoreItemList << item;
    }
    if (answered) {
        auto *mine = new GroupReviewInfo::UserMucReviewResult;
        mine->reviewer = "u100";
        mine->feedback = ownFeedback;
        for (const QString &score : ownScores) {
            GroupReviewInfo::ScoreItem item;
            item.currentScore = score;
            mine->scoreItemList << item;
        }
        review->result.myReviewResult = mine;
    }
    return review;
}

} // namespace

class GroupReviewDetailTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<TestSupport::SessionFixture> _session;
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    GroupTaskPanes _before;
    std::unique_ptr<GroupReviewBox> _box;
    QString _downloads;

    // The cast holds because initTestCase installs a factory for GroupReviewInfoWidget before it
    // builds the window.
    GroupReviewInfoWidget *detail() { return static_cast<GroupReviewInfoWidget *>(_box->detail()); }
    // Picks the review submits out of everything sent since init, so that other stanzas don't
    // disturb a count.
    QList<TestSupport::SentStanza> submits() {
        QList<TestSupport::SentStanza> out;
        for (const auto &s : _session->sent)
            if (s.xmlns == TestSupport::iqNamespace("mucreview#review")) out << s;
        return out;
    }
    // Reads the error as the user sees it: text left in a hidden line counts as no error.
    QString error() {
        return detail()->errorLine()->isHidden() ? QString() : detail()->errorLine()->text();
    }

private slots:
    void initTestCase() {
        _session = std::make_unique<TestSupport::SessionFixture>(
            true, TestSupport::SessionFixture::Storage::AccountDatabases);
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        _session->clientState = 2;
        GroupTaskPanes panes;
        // Must be installed before the window is made below, which takes its detail pane from this
        // factory.
        panes.reviewDetail = [](GroupTaskBox *w) { return new GroupReviewInfoWidget(w); };
        _before = setGroupTaskPanes(panes);
        // Both members must be in the registry, whose nicknames the exports print. The leading =
        // in Ann's name is there for the score table, which has to keep it from acting as a
        // formula.
        for (const char *name : {"u100", "u101"}) {
            Xmpp::User passed(name);
            passed.setAutoSave(false);
            passed.setNickname(QString(name) == "u101" ? QString("=Ann") : QString("Me"));
            Xmpp::peerData()->addUser(&passed, false)->setAutoSave(false);
        }
        Xmpp::Group group(kReviewGroup);
        group.setAutoSave(false);
        group.setMembers({"u100", "u101"});
        Xmpp::peerData()->addGroup(&group, false)->setAutoSave(false);
        _downloads = _session->dir->path() + "downloads/";
        QVERIFY(QDir().mkpath(_downloads));
        cSetDownloadPath(_downloads);
        cSetAskDownloadPath(false);
        _box = std::make_unique<GroupReviewBox>(kReviewGroup, GroupTaskBox::kNoRecord);
        _box->resize(1000, 800);
    }
    void init() {
        cSetSecurityMode(true);
        _session->sent.clear();
    }
    // The records a case makes are destroyed when its function returns, before this runs, so the
    // pane is emptied here and the next case starts without a record.
    void cleanup() {
        detail()->clear();
        qDeleteAll(_box->findChildren<ReviewInformBox *>()); // left by a failed case
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The window goes first, while the session and the widget environment it was built on still
    // stand.
    void cleanupTestCase() {
        _box.reset();
        setGroupTaskPanes(_before);
        _env.reset();
        _session.reset();
    }

    // A range is numeric, a pair of letters or free form. A missing or unreadable bound is
    // reported as 0, so 0 alone doesn't tell the two apart.
    void rangeForms_data() {
        QTest::addColumn<QString>("range");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<bool>("letters");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::newRow("1-10") << "1-10" << true << false << 1 << 10;
        // The leading dash is an open lower end, not a minus sign.
        QTest::newRow("-10") << "-10" << true << false << 0 << 10;
        QTest::newRow("5-") << "5-" << true << false << 5 << 0;
        QTest::newRow("a-e") << "a-e" << false << true << 0 << 0;
        QTest::newRow("e-a") << "e-a" << false << true << 0 << 0;
        QTest::newRow("good-bad") << "good-bad" << false << false << 0 << 0;
        // 99999999999 doesn't fit an int, whose largest value is 2147483647, so the upper bound
        // reads 0 while the range still counts as numeric.
        QTest::newRow("overflow") << "1-99999999999" << true << false << 1 << 0;
    }
    void rangeForms() {
        QFETCH(QString, range);
        GroupReviewInfoScoreItem row(nullptr, 1);
        row.setMaxScore(range);
        QTEST(row.numeric(), "numeric");
        QTEST(row.letters(), "letters");
        QTEST(row.lowBound(), "low");
        QTEST(row.highBound(), "high");
    }

    // The score input's hint shows whole ("Please grade" is wider than the field's own width),
    // and the widened input still stays right of the range column.
    void scoreHintShowsWhole() {
        auto review = makeReview(12, {"1-10"});
        detail()->reset(review.get());
        // isVisible needs the widget and its ancestors shown, hence both the window and the detail
        // area.
        _box->show();
        _box->detailArea()->show(); // as when a record is chosen in the list
        GroupReviewInfoScoreItem *row = detail()->scoreEntry()->rows().first();
        FlatTextarea *input = row->input();
        QVERIFY(input->isVisible());
        QCOMPARE(input->placeholderShown(), QString("Please grade"));
        QVERIFY(input->geometry().right() <= row->width());
        _box->detailArea()->hide();
        _box->hide();
    }

    // What typing leaves in the input, and what the check says of it.
    void typing_data() {
        // Two stages work on one text. The filter in onScoreChanged may rewrite or empty the
        // input, then submitCheckScoreValid judges what is left: an empty answer accepts it,
        // "Please review" means the input is empty, and the invalid text means a value outside the
        // range.
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("check");
        const QString invalid = "Invalid score, please review again";
        QTest::newRow("1 in 1-10") << "1-10"
                                   << "1"
                                   << "1" << QString();
        QTest::newRow("11 in 1-10") << "1-10"
                                    << "11"
                                    << ""
                                    << "Please review";
        QTest::newRow("05 in 1-10") << "1-10"
                                    << "05"
                                    << "5" << QString();
        QTest::newRow("+7 in 1-10") << "1-10"
                                    << "+7"
                                    << "7" << QString();
        // A number below the low bound survives the typing and is refused only by the check.
        QTest::newRow("0 in 1-10") << "1-10"
                                   << "0"
                                   << "0" << invalid;
        QTest::newRow("C in a-e") << "a-e"
                                  << "C"
                                  << ""
                                  << "Please review";
        QTest::newRow("c in e-a") << "e-a"
                                  << "c"
                                  << "c" << QString();
        QTest::newRow("ab in a-e") << "a-e"
                                   << "ab"
                                   << ""
                                   << "Please review";
        QTest::newRow("free form") << "good-bad"
                                   << "fine"
                                   << "fine" << QString();
        // The open upper end is stored as 0, so a passing number would have to be at least 5 and
        // at most 0. The typed 0 isn't above the upper bound and stays, but it lies below 5.
        QTest::newRow("5- passes nothing") << "5-"
                                           << "0"
                                           << "0" << invalid;
    }
    void typing() {
        QFETCH(QString, range);
        QFETCH(QString, typed);
        GroupReviewInfoScoreItem row(nullptr, 1);
        row.setMaxScore(range);
        // The filter is called directly, so the result doesn't depend on whether setting the text
        // announces a change.
        row.input()->setTextFast(typed);
        row.onScoreChanged();
        QTEST(row.score(), "kept");
        QTEST(row.submitCheckScoreValid(), "check");
    }

    // Feedback F empty or not, scores S or none, an own review M with feedback MF.
    void submitDecisions_data() {
        QTest::addColumn<QStringList>("ranges");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("ownFeedback");
        QTest::addColumn<QString>("feedback");
        QTest::addColumn<QString>("outcome"); // "sent", "asked" or the error
        QTest::newRow("no scores, no feedback") << QStringList{} << false << ""
                                                << ""
                                                << "Feedback can not be empty";
        QTest::newRow("no scores, feedback") << QStringList{} << false << ""
                                             << "ok"
                                             << "sent";
        // Scores can go without feedback, but as they are final the user is asked first.
        QTest::newRow("first scored review") << QStringList{"1-10"} << false << ""
                                             << ""
                                             << "asked";
        // The feedback is compared trimmed, so " ok " equals the stored "ok".
        QTest::newRow("reviewed, unchanged") << QStringList{"1-10"} << true << "ok"
                                             << " ok "
                                             << "No Change";
        QTest::newRow("reviewed, new feedback") << QStringList{"1-10"} << true << "ok"
                                                << "better"
                                                << "sent";
        // The empty text equals the stored one too, yet the empty-feedback message wins over "No
        // Change".
        QTest::newRow("reviewed without feedback, empty") << QStringList{"1-10"} << true << ""
                                                          << ""
                                                          << "Feedback can not be empty";
    }
    void submitDecisions() {
        QFETCH(QStringList, ranges);
        QFETCH(bool, own);
        QFETCH(QString, ownFeedback);
        QFETCH(QString, feedback);
        QFETCH(QString, outcome);
        auto review =
            makeReview(5, ranges, own ? QStringList{"8"} : QStringList{}, ownFeedback, own);
        detail()->reset(review.get());
        // An answered review already carries its score 8, so one is typed only for a first review.
        if (!own && !ranges.isEmpty())
            detail()->scoreEntry()->rows().first()->input()->setTextFast("8");
        detail()->feedbackBox()->setTextFast(feedback);
        detail()->onReview();
        auto *box = _box->findChild<ReviewInformBox *>();
        if (outcome == "sent") {
            QCOMPARE(submits().size(), 1);
            QVERIFY(!box);
        } else if (outcome == "asked") {
            QVERIFY(submits().isEmpty());
            QVERIFY(box);
            QCOMPARE(
                box->label()->text(),
                QString(
                    "The score cannot be modified after submission. Do you confirm submission?"));
            box->onConfirm();
            QCOMPARE(submits().size(), 1);
            const auto request = submits().first().payload<wire::MucReviewRequest>();
            QCOMPARE(request.my_reviewed_result().muc_review_item_list(0).current_score(),
                     std::string("8"));
        } else {
            QCOMPARE(error(), outcome);
            QVERIFY(submits().isEmpty());
        }
        // A box due for deferred deletion goes now, so the next row's findChild can't return it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The confirmation shows its whole question: 300 x 100 at least, grown to the text's line,
    // wrapped only where that line would be wider than the window, never under the buttons.
    void confirmationFits_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("score question") << "score";
        QTest::newRow("close") << "close";
        QTest::newRow("wider than the window") << "long";
    }
    void confirmationFits() {
        QFETCH(QString, action);
        auto review = makeReview(12, {"1-10"});
        detail()->reset(review.get());
        ReviewInformBox *box = nullptr;
        std::unique_ptr<ReviewInformBox> own;
        if (action == "score") {
            detail()->scoreEntry()->rows().first()->input()->setTextFast("8");
            detail()->onReview();
            box = _box->findChild<ReviewInformBox *>();
        } else if (action == "close") {
            detail()->onCloseReview();
            box = _box->findChild<ReviewInformBox *>();
        } else {
            // Six copies of a 48-character sentence make 288 characters, too wide for one line in
            // the 1000-pixel window, which forces the wrap.
            own = std::make_unique<ReviewInformBox>(
                _box.get(), QString("Remove every score and feedback of this review? ").repeated(6),
                QString(), nullptr, "Cancel", nullptr);
            box = own.get();
        }
        QVERIFY(box);
        const QLabel *label = box->label();
        QVERIFY(box->width() >= 300 && box->height() >= 100);
        QVERIFY(box->width() <= _box->width());
        QCOMPARE(label->wordWrap(), action == "long");
        // A wrapped label must be tall enough for its lines at the width it got; an unwrapped one
        // must be as wide as its text asks.
        if (label->wordWrap()) QVERIFY(label->height() >= label->heightForWidth(label->width()));
        else QVERIFY(label->width() >= label->sizeHint().width());
        QVERIFY(QRect(QPoint(), box->size()).contains(label->geometry()));
        for (const QWidget *button : {static_cast<QWidget *>(box->confirmButton()),
                                      static_cast<QWidget *>(box->cancelButton())}) {
            QVERIFY(label->geometry().bottom() < button->y());
            QVERIFY(QRect(QPoint(), box->size()).contains(button->geometry()));
        }
        // A box made by the pane is dismissed through its cancel action; the long one is destroyed
        // by its unique_ptr, which also takes it off its parent.
        if (!own) box->onCancel();
    }

    // The confirmation captures what it asked about: another review shown by then gets nothing.
    void captured() {
        auto first = makeReview(6, {"1-10"});
        auto second = makeReview(7, {"1-10"});
        detail()->reset(first.get());
        detail()->scoreEntry()->rows().first()->input()->setTextFast("3");
        detail()->onReview();
        auto *box = _box->findChild<ReviewInformBox *>();
        QVERIFY(box);
        // The open box still stands for review 6 while the pane shows 7. Confirming must neither
        // send the 3 to review 7 nor submit 6, which is no longer shown.
        detail()->reset(second.get());
        box->onConfirm();
        QVERIFY(submits().isEmpty());
        // An id with bit 31 set stays a positive number.
        auto high = makeReview(0x80000001u, {});
        detail()->reset(high.get());
        // 0x80000001 is 2147483649; squeezed through a signed 32-bit integer it would come out as
        // -2147483647, negative like the -1 that stands for no review.
        QCOMPARE(detail()->currentReviewID(), qint64(0x80000001LL));
        detail()->clear();
        QCOMPARE(detail()->currentReviewID(), qint64(-1));
    }

    void exports() {
        auto review = makeReview(8, {"1-10", "a-e"});
        auto *ann = new GroupReviewInfo::UserMucReviewResult;
        ann->reviewer = "u101";
        ann->feedback = "good, \"fast\"\nreally";
        // Scores belong to the items by position: 8 falls under A,B(1-10) and b under Look(a-e).
        for (const char *score : {"8", "b"}) {
            GroupReviewInfo::ScoreItem item;
            item.currentScore = score;
            ann->scoreItemList << item;
        }
        review->result.reviewers << ann;
        // Rows end with CRLF, but the bare line feed inside the feedback is kept. Fields with a
        // comma, quote or line break are quoted and inner quotes doubled. =Ann gets a leading
        // apostrophe, so a spreadsheet shows it as text instead of evaluating it.
        QCOMPARE(GroupReviewInfoWidget::scoreTable(*review),
                 QByteArray("Subject,Expert,\"A,B(1-10)\",Look(a-e),Feedback\r\n"
                            "\"Plan, phase 2\",'=Ann,8,b,\"good, \"\"fast\"\"\nreally\"\r\n"));
        QCOMPARE(GroupReviewInfoWidget::feedbackContent(*review),
                 QByteArray("[Review Feedback] Plan, phase 2\r\n\r\n\r\n"
                            "=Ann: good, \"fast\"\nreally\r\n\r\n"));
        // A slash would be read as a folder separator, so it becomes an underscore.
        QCOMPARE(GroupReviewInfoWidget::scoreFileName("a/b"), QString("[Review Score] a_b.csv"));
        detail()->reset(review.get());
        // The same export runs twice: the second must put (2) before the extension instead of
        // overwriting the first file.
        for (const QString &name : {QString("[Review Score] Plan, phase 2.csv"),
                                    QString("[Review Score] Plan, phase 2 (2).csv")}) {
            detail()->onExportScore();
            auto *box = _box->findChild<ReviewInformBox *>();
            QVERIFY(box);
            box->onConfirm();
            // Without this the second pass could find the box of the first.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(TestSupport::readFileBytes(_downloads + name),
                     GroupReviewInfoWidget::scoreTable(*review));
        }
        auto empty = makeReview(9, {"1-10"});
        detail()->reset(empty.get());
        detail()->onExportFeedback();
        QCOMPARE(error(), QString("Feedback is empty and you can not export"));
    }

    // A fresh copy of the shown review whose originator the registry does not hold: the pane
    // refuses it and shows nothing, never the record the window has freed.
    void freshCopyOfUnknownOriginator() {
        // Returns an owning pointer. In the emits below the temporary lives until the end of the
        // statement, so the record is valid while the slots run and gone afterwards.
        const auto wireReview = [](const char *originator) {
            auto info = std::make_unique<wire::MucReviewInfo>();
            info->set_mucroomname(kReviewGroup);
            info->set_muc_review_id(62);
            info->set_originator(originator);
            info->set_subject("Talk");
            info->set_status(wire::Running);
            return info;
        };
        Xmpp::XmppManager *manager = _session->manager.get();
        emit manager->queryGroupReviewResult(true, kReviewGroup, wireReview("u101").get(),
                                             QString());
        QCOMPARE(detail()->currentTaskID(), 62);
        emit manager->queryGroupReviewResult(true, kReviewGroup, wireReview("u999").get(),
                                             QString());
        // Frees the record that the fresh copy replaced; a pane still pointing at it would read
        // freed memory in the next line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(detail()->currentTaskID(), GroupTaskDetail::kNoTask);
        // The window is shared, so review 62 is taken out again and the list is left empty.
        emit manager->deleteGroupReviewResult(true, kReviewGroup, 62, QString());
        QVERIFY(_box->order().isEmpty());
    }
};

QTEST_MAIN(GroupReviewDetailTest)
#include "tst_groupreviewdetail.moc"
