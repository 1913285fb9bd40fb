// The create-review form over the real session manager: a new form, the index rows shared by
// every subject (ranges, typing, the keyboard path, limits), the checks in their order, the
// chain of creations with the sending state, the outcomes it listens to and the local copies
// of the files sent.

#include "boxes/CreateReviewWidget.h"
#include "boxes/GroupReviewBox.h"
#include "boxes/GroupTaskPanes.h"
#include "boxes/GroupVoteInfo.h"
#include "core/settings.h"
#include "core/types.h"
#include "protocol/wire/pollReview.pb.h"
#include "session/login/XmppManager.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"
#include "storage/filelocation.h"
#include "storage/localstorage.h"
#include "support/FileBytes.h"
#include "support/LabelFit.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeClientIdentity.h"
#include "ui/inputs/flattextarea.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/flatbutton.h"

#include <QApplication>
#include <QLabel>
#include <QtTest/QtTest>

#include <memory>

namespace {

// The group every outcome must name to reach the form. chain() also emits one for "u100_7" to show
// that another group's answer is passed over.
constexpr const char *kReviewFormGroup = "u100_9";

// Open dialogs answer the queued paths in turn (empty: cancelled).
class ReviewPickingDialog : public FileDialogBackend {
public:
    QStringList getOpenFileNames(QWidget *, const QString &, const QString &,
                                 const QString &) override {
        return {};
    }
    QString getOpenFileName(QWidget *, const QString &, const QString &, const QString &) override {
        // Taking the answer off the queue means each path serves one opening. A second opening
        // without a refill gets the empty string and reads as cancelled.
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString getSaveFileName(QWidget *, const QString &, const QString &, const QString &) override {
        return {};
    }
    QString getExistingDirectory(QWidget *, const QString &, const QString &) override {
        return {};
    }
    void writeUserSettings() override {}
    // Paths still to hand out, first one next. attach() replaces the whole list, so nothing is
    // left over from an earlier pick.
    QStringList answers;
};

// "name|low|high" rows.
void fillRows(CreateReviewWidgetScore *section, const QStringList &rows) {
    while (section->items().size() < rows.size()) section->onAddScore();
    // The loop above only grows the section, so rows beyond the given ones keep their texts. Ask
    // for no more than the section's limit of 20: past it onAddScore() adds nothing and the loop
    // would not end.
    for (int i = 0; i < rows.size(); ++i) {
        // "||" splits into three empty parts, which blanks a row. value() also gives an empty
        // string for a part that is absent, so a short row text is allowed.
        const QStringList parts = rows.at(i).split(QLatin1Char('|'));
        CreateReviewWidgetScoreItem *row = section->items().at(i);
        row->nameField()->setTextFast(parts.value(0));
        // Each bound is corrected against the other as it is set, so the row should be empty or
        // hold the same kind of bounds. Refilling a row of 1 and 5 with "A" and "C" would blank
        // "A", since the old "5" still stands beside it.
        row->lowField()->setTextFast(parts.value(1));
        row->highField()->setTextFast(parts.value(2));
    }
}

} // namespace

// One session, one box and one form serve all the tests: initTestCase() builds them, init() brings
// them back to a fresh form with nothing sent. The tests call the form's own slots, read what went
// out from the session's sent stanzas, and play the server by emitting the manager's signals.
class CreateReviewTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    // Owned through pointers so that cleanupTestCase() can choose the order of destruction: the
    // box first, the session last.
    std::unique_ptr<TestSupport::SessionFixture> _session;
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    TestSupport::FakeClientIdentity _identity;
    std::unique_ptr<TestSupport::ScopedClientIdentity> _useIdentity;
    ReviewPickingDialog _dialog;
    FileDialogBackend *_dialogBefore = nullptr;
    // The panes that were installed before the test's own, put back at the end.
    GroupTaskPanes _before;
    // The pointer addGroup() returned, not the local Group of initTestCase(), which is gone when
    // that method ends. Tests change the silent, voice and manager state through it, and init()
    // undoes that.
    Xmpp::Group *_group = nullptr;
    std::unique_ptr<GroupReviewBox> _box;

    // The cast holds because initTestCase() installs a pane factory that builds a
    // CreateReviewWidget. Another factory there would make it invalid.
    CreateReviewWidget *form() { return static_cast<CreateReviewWidget *>(_box->createForm()); }
    CreateReviewWidgetInner *inner() { return form()->inner(); }
    CreateReviewWidgetScore *section() { return inner()->scoreSection(); }
    QList<TestSupport::SentStanza> creates() {
        // The sent list holds other stanzas too, such as the query that follows a successful
        // creation, so counts are taken on the create namespace alone. init() empties the list, so
        // they start at zero in each test.
        QList<TestSupport::SentStanza> out;
        for (const auto &s : _session->sent)
            if (s.xmlns == TestSupport::iqNamespace("mucreview#create")) out << s;
        return out;
    }
    wire::MucReviewCreateRequest lastCreate() {
        // Needs at least one creation sent: last() on an empty list is not allowed.
        return creates().last().payload<wire::MucReviewCreateRequest>();
    }
    QString error() {
        // The text counts only while the label shows, so an empty result means that no refusal is
        // on display.
        return form()->errorLabel()->isHidden() ? QString() : form()->errorLabel()->text();
    }
    // Plays the server's answer to the newest creation by emitting the manager's signal with that
    // request's id. The form reacts within the emit: chain() reads the next subject's creation
    // straight after this returns, with no event loop run in between.
    void answerLast(bool ok, unsigned long long reviewId, const QString &info = QString()) {
        emit _session->manager->createReviewResult(ok, kReviewFormGroup, creates().last().id,
                                                   reviewId, info);
    }
    // A file picked into `subject`, uploaded to `url` (or still uploading when empty).
    CreateUploadFileWidget *attach(CreateReviewWidgetSubject *subject, const QString &name,
                                   const QString &url) {
        const QString path = _session->dir->path() + name;
        if (!TestSupport::writeFileBytes(path, QByteArray(64, 'r'))) return nullptr;
        // The answer must be queued before the click, because the click opens the dialog that
        // takes it.
        _dialog.answers = QStringList{path};
        subject->onUploadFileClick();
        // The newest row belongs to the file just picked.
        CreateUploadFileWidget *row = subject->uploads().last();
        // The upload's outcome is delivered by hand under the row's own key. Result 0 with a url
        // makes the file ready to send; checkOrder() passes 1 for a failed upload. With an empty
        // url no outcome comes, and the row goes on counting as uploading.
        if (!url.isEmpty()) row->onFileUploaded(CloudFileResult(0), path, row->keys().key, url);
        return row;
    }
    static QWidget *focused() { return QApplication::focusWidget(); }

private slots:
    void initTestCase() {
        _session = std::make_unique<TestSupport::SessionFixture>(
            true, TestSupport::SessionFixture::Storage::AccountDatabases);
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        _useIdentity = std::make_unique<TestSupport::ScopedClientIdentity>(&_identity);
        _dialogBefore = setFileDialogBackend(&_dialog);
        // The factory has to be in place before the box is built and asked for its create form.
        GroupTaskPanes panes;
        panes.reviewForm = [](GroupTaskBox *w) { return new CreateReviewWidget(w); };
        _before = setGroupTaskPanes(panes);
        Xmpp::Group group(kReviewFormGroup);
        group.setAutoSave(false);
        group.setMembers({"u100", "u101", "u102"});
        // The account under test is u100, so with u101 as the owner it is an ordinary member. That
        // lets groupRefusals() see it silenced, and then let through once it is made a manager.
        group.setOwner("u101");
        _group = Xmpp::peerData()->addGroup(&group, false);
        _group->setAutoSave(false);
        _box = std::make_unique<GroupReviewBox>(kReviewFormGroup, GroupTaskBox::kNoRecord);
        _box->show();
        form()->show();
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // focus checks depend on this.
        QApplication::setActiveWindow(_box.get());
    }
    void init() {
        // Security mode is a global setting and groupRefusals() turns it off, so it is set again
        // before each test, like the connection and group states below.
        cSetSecurityMode(true);
        // 2 is the connected state that lets creations out; disconnected() sets 0.
        _session->clientState = 2;
        _group->setForbiddenState(false);
        _group->setVoiceState(false);
        _group->setManagers(QVariantMap());
        form()->reset();
        form()->hideError();
        form()->show(); // a finished chain closes it
        // Widgets given to deleteLater() go only when deferred deletes are delivered, so they are
        // delivered here and no widget of the previous test lives on into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Cleared last, so that nothing sent during the reset is counted by the test.
        _session->sent.clear();
    }
    void cleanupTestCase() {
        // The box and its pending deletions go while the session, the identity and the hooks they
        // may use are still there.
        _box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setGroupTaskPanes(_before);
        // _dialog is a member of this object, so the backend must not stay installed after the
        // object is gone.
        setFileDialogBackend(_dialogBefore);
        _useIdentity.reset();
        _env.reset();
        _session.reset();
    }

    // One subject ("Only yourself", no attachments, no delete button) and one index row that
    // cannot be deleted; a valid subject with that row blank goes without indexes.
    void freshForm() {
        QCOMPARE(inner()->subjects().size(), 1);
        CreateReviewWidgetSubject *subject = inner()->subjects().first();
        QVERIFY(!subject->canDelete());
        QVERIFY(subject->deleteButton()->isHidden());
        QCOMPARE(subject->visibleType(), 0);
        QVERIFY(subject->uploads().isEmpty());
        QCOMPARE(section()->items().size(), 1);
        QVERIFY(section()->items().first()->deleteButton()->isHidden());
        subject->subjectField()->setTextFast("Plain review");
        form()->onCreate();
        QCOMPARE(error(), QString());
        QCOMPARE(creates().size(), 1);
        QCOMPARE(QString::fromStdString(lastCreate().subject()), QString("Plain review"));
        QCOMPARE(lastCreate().muc_review_item_list_size(), 0);
        // The subject's visible type travels as its number: 0 here, and 2 in chain() after
        // onSelectAllScan().
        QCOMPARE(int(lastCreate().visible_personnel()), 0);
    }

    void ranges_data() {
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("focus"); // 0 none, 1 low, 2 high
        const QString invalid = "Invalid index score", empty = "Please input index score";
        // Numbers must rise, but letters may run either way as long as both have the same case. So
        // "E-A" is accepted, while "10-1" is refused below.
        for (const char *ok : {"0-100", "1-10", "A-E", "E-A", "a-c"}) {
            const QStringList r = QString(ok).split('-');
            QTest::newRow(ok) << r.at(0) << r.at(1) << QString() << 0;
        }
        // Falling numbers, equal bounds, mixed case and a number beside a letter all give the same
        // text, and the focus goes to the high bound each time.
        for (const char *bad : {"10-1", "5-5", "A-a", "a-B", "C-C", "5-E"}) {
            const QStringList r = QString(bad).split('-');
            QTest::newRow(bad) << r.at(0) << r.at(1) << invalid << 2;
        }
        // The first empty bound takes the focus: the low one when both are empty, the high one
        // when only that is missing.
        QTest::newRow("no bounds") << QString() << QString() << empty << 1;
        QTest::newRow("no high") << "3" << QString() << empty << 2;
        QTest::newRow("letter then number") << "E"
                                            << "5" << invalid << 2;
    }
    void ranges() {
        QFETCH(QString, low);
        QFETCH(QString, high);
        QFETCH(QString, problem);
        QFETCH(int, focus);
        CreateReviewWidgetScoreItem *row = section()->items().first();
        row->nameField()->setTextFast("Quality");
        {
            // Set as they stand, without the correction typing applies between the bounds.
            QSignalBlocker lowQuiet(row->lowField()), highQuiet(row->highField());
            row->lowField()->setTextFast(low);
            row->highField()->setTextFast(high);
        }
        // The check returns the refusal, empty when the range is good, and moves the focus itself.
        // It runs after the blockers have ended, on bounds that typing would not have left
        // standing, such as "5" beside "E".
        QCOMPARE(row->checkScoreValid(), problem);
        if (focus) QCOMPARE(focused(), focus == 1 ? row->lowField() : row->highField());
        // A valid range is handed on as one text with a dash: "0" and "100" give the pair
        // "Quality" and "0-100".
        if (problem.isEmpty())
            QCOMPARE(section()->scores(),
                     (QList<QPair<QString, QString>>{{"Quality", low + "-" + high}}));
    }

    // Typing in a bound corrects it against the other bound.
    void boundTyping_data() {
        // "other" already stands in the opposite bound, "typed" is put into the bound under test,
        // and "left" is what must remain there.
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("left");
        QTest::newRow("leading zero") << ""
                                      << "05"
                                      << "5";
        QTest::newRow("zeros") << ""
                               << "00"
                               << "0";
        QTest::newRow("hundred") << ""
                                 << "100"
                                 << "100";
        // A number over 100 empties the field; it is neither cut to "10" nor lowered to "100".
        QTest::newRow("past hundred") << ""
                                      << "101"
                                      << "";
        QTest::newRow("digit and letter") << ""
                                          << "1a"
                                          << "";
        QTest::newRow("two letters") << ""
                                     << "ab"
                                     << "";
        QTest::newRow("letter alone") << ""
                                      << "b"
                                      << "b";
        // Both bounds must be of one kind, and the one already there wins: "a" beside "7" is
        // removed, as is "7" beside "A" in the next row.
        QTest::newRow("letter by number") << "7"
                                          << "a"
                                          << "";
        QTest::newRow("number by letter") << "A"
                                          << "7"
                                          << "";
        // Typing compares only the kinds, so "e" may stay beside "A". The case is looked at later
        // by checkScoreValid(), which refuses "A-a".
        QTest::newRow("letter by letter") << "A"
                                          << "e"
                                          << "e";
        // The leading zero goes, leaving 7 beside 7. Equal bounds are let stand while typing and
        // are refused only by the check.
        QTest::newRow("number by number") << "7"
                                          << "07"
                                          << "7";
    }
    void boundTyping() {
        QFETCH(QString, other);
        QFETCH(QString, typed);
        QFETCH(QString, left);
        CreateReviewWidgetScoreItem *row = section()->items().first();
        // Both ways round: the low bound typed beside the high one, and the reverse.
        for (bool low : {true, false}) {
            FlatTextarea *own = low ? row->lowField() : row->highField();
            FlatTextarea *theirs = low ? row->highField() : row->lowField();
            // Emptied first, so that the other bound's text is set beside a blank field and is not
            // itself corrected against what the last pass left.
            own->setTextFast(QString());
            theirs->setTextFast(other);
            own->setTextFast(typed);
            QCOMPARE(own->getLastText(), left);
            // The correction may change only the bound being typed in.
            QCOMPARE(theirs->getLastText(), other);
        }
    }

    void sectionChecks_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("nameFocus"); // the row whose name takes the focus, -1 none
        // A single blank row means a review without indexes, so it is no error.
        QTest::newRow("lone blank row") << QStringList{"||"} << QString() << -1;
        QTest::newRow("lone name only")
            << QStringList{"Quality||"} << "Please input index score" << -1;
        // The name is asked for before the range. With a name but no range, as in the row above,
        // the focus goes to a bound instead, hence its -1.
        QTest::newRow("lone range only") << QStringList{"|1|10"} << "Please input index name" << 0;
        // A blank row is accepted only when it is alone. Beside a second row it must be filled in.
        QTest::newRow("blank first of two")
            << QStringList{"||", "Speed|1|5"} << "Please input index name" << 0;
        // The later of two equal names takes the focus, here row 1. Names are compared with their
        // case, so "Speed" and "speed" in the next row may stand together.
        QTest::newRow("same names")
            << QStringList{"Speed|1|5", "Speed|1|5"} << "Index name should not be the same" << 1;
        QTest::newRow("names differ in case")
            << QStringList{"Speed|1|5", "speed|A|C"} << QString() << -1;
    }
    void sectionChecks() {
        QFETCH(QStringList, rows);
        QFETCH(QString, problem);
        QFETCH(int, nameFocus);
        fillRows(section(), rows);
        QCOMPARE(section()->tCheckScore(), problem);
        if (nameFocus >= 0) QCOMPARE(focused(), section()->items().at(nameFocus)->nameField());
        // The blank row is left out here because it passes the check yet yields no score; the line
        // after covers it.
        if (problem.isEmpty() && rows.first() != "||")
            QCOMPARE(section()->scores().size(), rows.size());
        if (rows.first() == "||" && rows.size() == 1) QVERIFY(section()->scores().isEmpty());
    }

    // Tab runs name, low, high, the next row's name; out of the last row it adds a row, and at
    // 20 rows it says why it adds none. A deleted middle row takes only its own texts away.
    void keyboardAndRowLimit() {
        CreateReviewWidgetScoreItem *first = section()->items().first();
        first->setNameFocus();
        QTest::keyClick(first->nameField(), Qt::Key_Tab);
        QCOMPARE(focused(), first->lowField());
        QTest::keyClick(first->lowField(), Qt::Key_Tab);
        QCOMPARE(focused(), first->highField());
        // Leaving the high bound of the only row creates the second one and moves the focus into
        // it.
        QTest::keyClick(first->highField(), Qt::Key_Tab);
        QCOMPARE(section()->items().size(), 2);
        CreateReviewWidgetScoreItem *second = section()->items().at(1);
        QCOMPARE(focused(), second->nameField());
        QVERIFY(!second->deleteButton()->isHidden());
        // The same three keys again, now with a row below: the focus moves on and the count stays
        // at 2.
        first->setNameFocus();
        QTest::keyClick(first->nameField(), Qt::Key_Tab);
        QTest::keyClick(first->lowField(), Qt::Key_Tab);
        QTest::keyClick(first->highField(), Qt::Key_Tab);
        QCOMPARE(focused(), second->nameField());
        QCOMPARE(section()->items().size(), 2);

        fillRows(section(), {"A|1|2", "B|1|2", "C|1|2"});
        // The third row's place and the distance between rows are taken before the deletion, since
        // the rows move up when one goes.
        const int thirdY = section()->items().at(2)->y();
        const int step = thirdY - section()->items().at(1)->y();
        QCOMPARE(step,
                 int(st::reviewStyleCreateScoreItemHeight + st::reviewStyleCreateScoreItemSkip));
        emit section()->items().at(1)->deleteClick();
        QCOMPARE(section()->items().size(), 2);
        // "C" has moved from index 2 to 1 with its text and must now sit one step higher, where
        // "B" was.
        QCOMPARE(section()->items().at(1)->nameText(), QString("C"));
        QCOMPARE(section()->items().at(1)->y(), thirdY - step);
        QCOMPARE(section()->items().at(0)->nameText(), QString("A"));
        // The first row cannot go.
        emit section()->items().at(0)->deleteClick();
        QCOMPARE(section()->items().size(), 2);

        // Filling up from 2 rows to the limit; the Tab out of the 20th row below is the first try
        // to go past it.
        while (section()->items().size() < CreateReviewWidgetScore::kMaxScores)
            section()->onAddScore();
        CreateReviewWidgetScoreItem *last = section()->items().last();
        last->setNameFocus();
        QTest::keyClick(last->nameField(), Qt::Key_Tab);
        QTest::keyClick(last->lowField(), Qt::Key_Tab);
        QTest::keyClick(last->highField(), Qt::Key_Tab);
        QCOMPARE(section()->items().size(), 20);
        QCOMPARE(error(), QString("Less than 20 scores can be added in one review"));
    }

    // Added subjects can be deleted and draw their line; the 51st is refused with its reason.
    void subjectLimit() {
        // The first subject of a fresh form cannot be deleted, so the delete button is checked on
        // an added one.
        inner()->onAddNewSubject();
        CreateReviewWidgetSubject *added = inner()->subjects().at(1);
        QVERIFY(added->canDelete());
        QVERIFY(!added->deleteButton()->isHidden());
        QVERIFY(added->y() >= inner()->subjects().first()->height());
        while (inner()->subjects().size() < CreateReviewWidgetInner::kMaxSubjects)
            inner()->onAddNewSubject();
        // Reaching exactly 50 gives no message; only the next try does.
        QCOMPARE(error(), QString());
        inner()->onAddNewSubject();
        QCOMPARE(inner()->subjects().size(), 50);
        QCOMPARE(error(), QString("Less than 50 subjects can be added at a time"));
        emit added->deleteClick();
        QCOMPARE(inner()->subjects().size(), 49);
    }

    // The checks run in order (attachments of every subject, then every subject's text, then
    // the indexes) and each refusal names what is missing; nothing is sent.
    void checkOrder() {
        inner()->onAddNewSubject();
        CreateReviewWidgetSubject *first = inner()->subjects().at(0);
        CreateReviewWidgetSubject *second = inner()->subjects().at(1);
        // The faults are set up together and then removed one at a time, so each message shows
        // which check comes first. The equal index names stay until the end and are reported only
        // when all else is right.
        fillRows(section(), {"Speed|1|5", "Speed|1|5"});
        // The file hangs on the second subject while the first has no text yet. Its message coming
        // first shows that the attachments of all subjects are checked before any subject's text.
        CreateUploadFileWidget *row = attach(second, "late.txt", QString());
        QVERIFY(row);
        form()->onCreate();
        QCOMPARE(error(), QString("Attachment late.txt uploading"));
        row->onFileUploaded(CloudFileResult(1), QString(), row->keys().key, QString());
        form()->onCreate();
        QCOMPARE(error(), QString("Attachment late.txt upload failed"));
        // Closing the row takes the failed file out of the checks, so the form can get to the
        // texts.
        emit row->closed();
        first->subjectField()->setTextFast("Fine subject");
        // The length is taken without the outer spaces: " x " has three characters but counts as
        // one, which is under the minimum of 2.
        second->subjectField()->setTextFast(" x ");
        form()->onCreate();
        QCOMPARE(error(), QString("Subject should be from 2 to 1000 characters"));
        QCOMPARE(focused(), second->subjectField());
        second->subjectField()->setTextFast("Second subject");
        form()->onCreate();
        QCOMPARE(error(), QString("Index name should not be the same"));
        QCOMPARE(creates().size(), 0);
    }

    // The field a refusal names is scrolled into sight, however far below the fold it is.
    void refusalShowsField() {
        // Four added to the one already there make five. The loop below fills the first four, so
        // the last is the one refused.
        for (int i = 0; i < 4; ++i) inner()->onAddNewSubject();
        const auto subjects = inner()->subjects();
        for (int i = 0; i < 4; ++i)
            subjects.at(i)->subjectField()->setTextFast(QStringLiteral("Subject %1").arg(i));
        FlatTextarea *last = subjects.last()->subjectField();
        // Makes sure that the field starts out of sight; otherwise the check after onCreate()
        // would pass without any scrolling.
        QVERIFY(last->visibleRegion().isEmpty());
        form()->onCreate();
        QCOMPARE(error(), QString("Subject should be from 2 to 1000 characters"));
        QCOMPARE(focused(), last);
        QVERIFY(!last->visibleRegion().isEmpty());
    }

    void groupRefusals_data() {
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("voice");
        QTest::addColumn<bool>("manager");
        QTest::addColumn<bool>("security");
        QTest::addColumn<QString>("problem");
        QTest::newRow("muted member")
            << true << false << false << true << "This group is in silent mode";
        // A manager may create in silent mode, but not in voice only mode, as the next row shows.
        QTest::newRow("muted manager") << true << false << true << true << QString();
        QTest::newRow("voice only")
            << false << true << true << true << "This group is in voice only mode";
        QTest::newRow("plain mode")
            << false << false << false << false << "You should open security mode first";
    }
    void groupRefusals() {
        QFETCH(bool, muted);
        QFETCH(bool, voice);
        QFETCH(bool, manager);
        QFETCH(bool, security);
        QFETCH(QString, problem);
        _group->setForbiddenState(muted);
        _group->setVoiceState(voice);
        if (manager) _group->setManagers({{"u100", "u100"}});
        cSetSecurityMode(security);
        inner()->subjects().first()->subjectField()->setTextFast("Review");
        form()->onCreate();
        QCOMPARE(error(), problem);
        // An empty problem means that the creation went out, so each row checks the message and
        // the sending together.
        QCOMPARE(creates().size(), problem.isEmpty() ? 1 : 0);
    }

    // While disconnected nothing is covered and OK stays.
    void disconnected() {
        _session->clientState = 0;
        inner()->subjects().first()->subjectField()->setTextFast("Review");
        form()->onCreate();
        QCOMPARE(error(), QString("Server error, please try later."));
        QVERIFY(!form()->sending());
        QVERIFY(form()->cover()->isHidden());
        QVERIFY(form()->sendingLabel()->isHidden());
    }

    // Three subjects go one after another with the same indexes and their own visibility and
    // files; the form is covered while each is in flight. Only the files sent with a review are
    // recorded as its local copies. A failure keeps the failed subject first; after the last
    // success the form resets and closes.
    void chain() {
        inner()->onAddNewSubject();
        inner()->onAddNewSubject();
        const auto subjects = inner()->subjects();
        for (int i = 0; i < 3; ++i)
            subjects.at(i)->subjectField()->setTextFast(QStringLiteral("Subject %1").arg(i));
        // Only the second subject gets another visibility, so its creation shows that the value is
        // read for each subject.
        subjects.at(1)->onSelectAllScan();
        fillRows(section(), {"Quality|1|10", "Grade|A|E"});
        CreateUploadFileWidget *sent = attach(subjects.at(0), "a.txt", "https://h/a.txt");
        QVERIFY(sent);
        form()->onCreate();
        QCOMPARE(creates().size(), 1);
        QCOMPARE(QString::fromStdString(lastCreate().subject()), QString("Subject 0"));
        QCOMPARE(lastCreate().attachment_list_size(), 1);
        QCOMPARE(lastCreate().muc_review_item_list_size(), 2);
        // The whole range travels as one text in max_score. Item 1 is the second row, "Grade" with
        // A and E.
        QCOMPARE(QString::fromStdString(lastCreate().muc_review_item_list(1).max_score()),
                 QString("A-E"));
        QVERIFY(form()->sending());
        QVERIFY(!form()->sendingLabel()->isHidden());
        QCOMPARE(form()->sendingLabel()->text(), QString("Sending..."));
        QVERIFY(!form()->cover()->isHidden());
        QVERIFY(!inner()->isEnabled());
        // A file that reaches the first subject while it is in flight was never attached.
        CreateUploadFileWidget *unsent = attach(subjects.at(0), "b.txt", "https://h/b.txt");
        QVERIFY(unsent);
        // Kept because creates().last() will be the second subject's request by the time this id
        // is answered again.
        const QString first = creates().last().id;
        // Another group's and another request's outcomes change nothing.
        emit _session->manager->createReviewResult(true, "u100_7", first, 11, QString());
        emit _session->manager->createReviewResult(true, kReviewFormGroup, "other", 11, QString());
        QCOMPARE(inner()->subjects().size(), 3);
        answerLast(true, 11);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QString group = kReviewFormGroup;
        // A local copy is found by group, review id and url, so it can be recorded only once the
        // answer has brought the id, here 11.
        QCOMPARE(Local::readFileLocation(
                     reviewAttachmentLocalFileKeyFrom(group, 11, "https://h/a.txt"), false)
                     .fname,
                 _session->dir->path() + "a.txt");
        QVERIFY(Local::readFileLocation(
                    reviewAttachmentLocalFileKeyFrom(group, 11, "https://h/b.txt"), false)
                    .isEmpty());
        // A success also makes the session send a review query, which is looked for among all the
        // stanzas sent since init().
        bool queried = false;
        for (const auto &s : _session->sent)
            queried |= s.xmlns == TestSupport::iqNamespace("mucreview#query");
        QVERIFY(queried);
        // The second went at once, with its own visibility and the same indexes.
        QCOMPARE(inner()->subjects().size(), 2);
        QCOMPARE(creates().size(), 2);
        QCOMPARE(QString::fromStdString(lastCreate().subject()), QString("Subject 1"));
        QCOMPARE(int(lastCreate().visible_personnel()), 2);
        QCOMPARE(lastCreate().attachment_list_size(), 0);
        QCOMPARE(lastCreate().muc_review_item_list_size(), 2);
        // The subject that moves up to first place loses its delete option, so the form cannot be
        // left without a subject.
        QVERIFY(!inner()->subjects().first()->canDelete());
        // A repeated outcome of the first request removes nothing more.
        emit _session->manager->createReviewResult(true, kReviewFormGroup, first, 11, QString());
        QCOMPARE(inner()->subjects().size(), 2);
        // A failure stops the chain: its info text becomes the error, and the failed subject and
        // the one after it stay for another try.
        answerLast(false, ~0ULL, "No.");
        QCOMPARE(error(), QString("No."));
        QCOMPARE(inner()->subjects().size(), 2);
        QVERIFY(!form()->sending());
        QVERIFY(form()->cover()->isHidden());
        QVERIFY(inner()->isEnabled());
        // The retry starts with the failed subject and does not send "Subject 0" again.
        form()->onCreate();
        QCOMPARE(QString::fromStdString(lastCreate().subject()), QString("Subject 1"));
        QSignalSpy closed(form(), &GroupTaskCreateForm::closed);
        answerLast(true, 12);
        QCOMPARE(QString::fromStdString(lastCreate().subject()), QString("Subject 2"));
        answerLast(true, 13);
        QCOMPARE(closed.size(), 1);
        // Subject 0 once, Subject 1 twice because of the failure, Subject 2 once: four requests
        // for three reviews.
        QCOMPARE(creates().size(), 4);
        QCOMPARE(inner()->subjects().size(), 1);
        QCOMPARE(section()->items().size(), 1);
        QVERIFY(inner()->subjects().first()->subjectText().isEmpty());
    }

    // Cancel while sending resets the form; the late outcome reaches nothing.
    void cancelWhileSending() {
        inner()->onAddNewSubject();
        inner()->subjects().at(0)->subjectField()->setTextFast("Alone");
        inner()->subjects().at(1)->subjectField()->setTextFast("Second");
        form()->onCreate();
        // Taken before the cancel, to answer later a request the form has given up.
        const QString id = creates().last().id;
        form()->onClosed();
        QVERIFY(form()->cover()->isHidden());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        emit _session->manager->createReviewResult(true, kReviewFormGroup, id, 14, QString());
        // The reset form keeps its one blank subject although a success came in, and "Second" is
        // never sent.
        QCOMPARE(inner()->subjects().size(), 1);
        QCOMPARE(creates().size(), 1);
    }

    // The titles show whole, and the index row's placeholders show without a line cut through:
    // the bounds' whole on one line, the name's whole or cut short with an ellipsis; the score
    // header stands over the bounds.
    void textsWhole() {
        inner()->onAddNewSubject();
        // clippedLabel() gives an empty text when it finds no label cut off, so a failure prints
        // the one at fault.
        for (CreateReviewWidgetSubject *subject : inner()->subjects())
            QCOMPARE(TestSupport::clippedLabel(subject), QString());
        QCOMPARE(TestSupport::clippedLabel(section()), QString());
        QCOMPARE(TestSupport::clippedLabel(inner()), QString());
        for (CreateReviewWidgetScoreItem *item : section()->items()) {
            for (FlatTextarea *field : {item->nameField(), item->lowField(), item->highField()}) {
                const QRect area = field->placeholderRect();
                const QString shown = field->placeholderShown();
                // Measured with the same wrapping the field uses. A single-line measure of a
                // wrapped text would come out too wide and fail for no reason.
                const int flags = field->placeholderWraps() ? Qt::TextWordWrap : Qt::TextSingleLine;
                const QRect needed = QFontMetrics(field->font()).boundingRect(area, flags, shown);
                QVERIFY2(area.contains(needed), qPrintable(shown));
                QVERIFY(field->x() + field->width() <= item->width());
            }
            QCOMPARE(item->lowField()->placeholderShown(), QString("Minimum"));
            QCOMPARE(item->highField()->placeholderShown(), QString("Maximum"));
            const QString name = item->nameField()->placeholderShown();
            // Either the full text or one ending in the ellipsis character, U+2026, is accepted,
            // since the room for the name depends on the font.
            QVERIFY(name == "Please input index name (limited to 20 characters)" ||
                    name.endsWith(QChar(0x2026)));
            // rangeX() is where the score header is placed, so it has to equal the low bound's
            // left edge.
            QCOMPARE(item->rangeX(), item->lowField()->x());
        }
    }
};

QTEST_MAIN(CreateReviewTest)
#include "tst_createreview.moc"
