// The create-poll form over the real session manager: the checks in order, the request it
// sends, its option rows, and the attachment rows with their uploads.

#include "boxes/CreateVoteWidget.h"
#include "boxes/GroupTaskPanes.h"
#include "boxes/GroupVoteBox.h"
#include "core/settings.h"
#include "core/types.h"
#include "files/CloudFileTransmitterFactory.h"
#include "protocol/wire/pollReview.pb.h"
#include "session/login/XmppManager.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"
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
#include <QPointer>
#include <QtTest/QtTest>

#include <memory>

namespace {

// Drives one poll form through its slots and reads back its error label, its rows and the stanzas
// caught by the session fixture. The session, the group and the box that holds the form are built
// once, and init() brings them back to a known state before each test and each data row. A test
// fills the fields, calls a slot such as onCreate(), then compares the error text and the number
// of create requests. Upload tests take their file paths from a scripted dialog and hand progress
// and results straight to the rows.
constexpr const char *kFormGroup = "u100_5";

// Open dialogs answer the queued paths in turn (empty: cancelled); the filter is recorded.
class PickingDialog : public FileDialogBackend {
public:
    QStringList getOpenFileNames(QWidget *, const QString &, const QString &,
                                 const QString &) override {
        return {};
    }
    QString getOpenFileName(QWidget *, const QString &, const QString &,
                            const QString &filter) override {
        filters << filter;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString getSaveFileName(QWidget *, const QString &, const QString &, const QString &) override {
        return {};
    }
    QString getExistingDirectory(QWidget *, const QString &, const QString &) override {
        return {};
    }
    void writeUserSettings() override {}
    QStringList answers, filters;
};

} // namespace

// The form outlives the single tests, so a test that changes shared state, such as the connection
// state or the group's flags, relies on init() to undo it.
class CreateVoteTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<TestSupport::SessionFixture> _session;
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    TestSupport::FakeClientIdentity _identity;
    std::unique_ptr<TestSupport::ScopedClientIdentity> _useIdentity;
    PickingDialog _dialog;
    // The backend found at start, put back in cleanupTestCase() because _dialog is a member of
    // this object and must not stay installed after it.
    FileDialogBackend *_dialogBefore = nullptr;
    GroupTaskPanes _before;
    Xmpp::Group *_group = nullptr;
    std::unique_ptr<GroupVoteBox> _box;

    // The unchecked cast holds because initTestCase() installs a voteForm hook that makes a
    // CreateVoteWidget. Tests call this repeatedly and count on getting the same widget: text set
    // through fill() is read by a later form()->onCreate().
    CreateVoteWidget *form() { return static_cast<CreateVoteWidget *>(_box->createForm()); }
    CreateVoteWidgetInner *inner() { return form()->inner(); }
    // Picks the poll-create requests out of everything sent, so unrelated stanzas don't disturb
    // the counts.
    QList<TestSupport::SentStanza> creates() {
        QList<TestSupport::SentStanza> out;
        for (const auto &s : _session->sent)
            if (s.xmlns == TestSupport::iqNamespace("mucvote#create")) out << s;
        return out;
    }
    // Adds rows until there are enough but never removes one, so two options on a new form leave
    // the third row empty. Pass at most 15 options: the form refuses a sixteenth row and the loop
    // would not end.
    void fill(const QString &subject, const QStringList &options) {
        inner()->subjectField()->setTextFast(subject);
        while (inner()->rows().size() < options.size()) inner()->onAddNewOption();
        for (int i = 0; i < options.size(); ++i)
            inner()->rows().at(i)->field()->setTextFast(options.at(i));
    }
    // An empty result means no error is shown. isHidden() looks at the label's own flag, whereas
    // isVisible() would also be false whenever a parent window is not shown.
    QString error() {
        return form()->errorLabel()->isHidden() ? QString() : form()->errorLabel()->text();
    }

private slots:
    void initTestCase() {
        _session = std::make_unique<TestSupport::SessionFixture>(
            true, TestSupport::SessionFixture::Storage::AccountDatabases);
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        _useIdentity = std::make_unique<TestSupport::ScopedClientIdentity>(&_identity);
        _dialogBefore = setFileDialogBackend(&_dialog);
        GroupTaskPanes panes;
        // The hook has to be in place before the box is built below, since form() casts whatever
        // the box creates.
        panes.voteForm = [](GroupTaskBox *w) { return new CreateVoteWidget(w); };
        _before = setGroupTaskPanes(panes);
        Xmpp::Group passed(kFormGroup);
        passed.setAutoSave(false);
        passed.setMembers({"u100", "u101"});
        passed.setOwner("u101");
        // The tests toggle flags on the group returned by the registry, not on the local one
        // passed in, which ends with this function.
        _group = Xmpp::peerData()->addGroup(&passed, false);
        _group->setAutoSave(false);
        _box = std::make_unique<GroupVoteBox>(kFormGroup, GroupTaskBox::kNoRecord);
    }
    // Qt Test calls this before each test function and again before each data row, so the rows of
    // checks() don't see each other's text, flags or sent stanzas.
    void init() {
        cSetSecurityMode(true);
        _session->clientState = 2;
        _session->sent.clear();
        _group->setForbiddenState(false);
        _group->setVoiceState(false);
        form()->reset();
        form()->hideError();
        // Widgets released with deleteLater() stay alive until their event is delivered.
        // Delivering it here keeps old rows from lingering as children of the form during the next
        // test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void cleanupTestCase() {
        // The box goes first, while the hook, the environment and the session its widgets may use
        // still exist; the rest is then taken down in roughly the reverse order of its creation.
        _box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setGroupTaskPanes(_before);
        setFileDialogBackend(_dialogBefore);
        _useIdentity.reset();
        _env.reset();
        _session.reset();
    }

    // A new form: three rows, the first two fixed, single choice, "Only yourself".
    void fresh() {
        QCOMPARE(inner()->rows().size(), 3);
        QVERIFY(!inner()->rows().at(0)->closable() && !inner()->rows().at(1)->closable());
        QVERIFY(inner()->rows().at(2)->closable());
        QVERIFY(!inner()->multiple());
        QCOMPARE(inner()->visibleType(), 0);
        QVERIFY(inner()->countField()->isHidden());
    }

    // The titles of the form's left column and of its rows show whole, whichever mode shows
    // the count entry: the entries start after the widest title.
    void labelsWhole_data() {
        QTest::addColumn<bool>("multiple");
        QTest::newRow("single") << false;
        QTest::newRow("multiple, with the count") << true;
    }
    void labelsWhole() {
        QFETCH(bool, multiple);
        if (multiple) inner()->onSelectMulti();
        // An empty string means that no clipped label was found; otherwise the comparison prints
        // the offending one.
        QCOMPARE(TestSupport::clippedLabel(inner()), QString());
        for (const CreateOptionWidget *row : inner()->rows())
            QCOMPARE(row->x(), inner()->subjectField()->x());
    }

    void checks_data() {
        QTest::addColumn<QString>("state"); // muted / voice / plain / ""
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("count"); // "" single choice, else multiple with this text
        QTest::addColumn<QString>("text");
        const QStringList ab{"a", "b"};
        QTest::newRow("muted member") << "muted"
                                      << "Lunch" << ab << ""
                                      << "This group is in silent mode";
        QTest::newRow("voice only") << "voice"
                                    << "Lunch" << ab << ""
                                    << "This group is in voice only mode";
        QTest::newRow("plain mode") << "plain"
                                    << "Lunch" << ab << ""
                                    << "You should open security mode first";
        // Length is measured after trimming: " L " counts as 1 and is refused, while " Lu " below
        // counts as 2 and passes.
        QTest::newRow("subject of 1") << ""
                                      << " L " << ab << ""
                                      << "Subject should be from 2 to 1000 characters";
        // The fields keep 1000 and 100 characters: longer input is cut as typed.
        QTest::newRow("subject of 1001, cut") << "" << QString(1001, 's') << ab << "" << QString();
        QTest::newRow("subject of 2") << ""
                                      << " Lu " << ab << "" << QString();
        // The 101 characters become 100 in the field, so the form sees a valid option and sends
        // the request.
        QTest::newRow("option of 101, cut")
            << ""
            << "Lunch" << QStringList{"a", QString(101, 'o')} << "" << QString();
        // Options are compared trimmed, so " a " equals "a". The numbers in the message are row
        // positions with the empty row counted, hence 1 and 3 rather than 1 and 2.
        QTest::newRow("repeat") << ""
                                << "Lunch" << QStringList{"a", "", " a "} << ""
                                << "Option 1 and 3 repeat";
        // Empty rows are dropped before counting, which leaves one option here; two are enough in
        // the rows that pass.
        QTest::newRow("one kept") << ""
                                  << "Lunch" << QStringList{"a", "", ""} << ""
                                  << "Options should be more than 2 items";
        // The dash stands for multiple choice with an empty count, because an empty string in this
        // column already means single choice.
        QTest::newRow("no maximum") << ""
                                    << "Lunch" << ab << "-"
                                    << "Please set max option number can be selected";
        // The field itself accepts 3 because the form has three rows, but only two options are
        // kept, so the check on creation refuses 3 > 2.
        QTest::newRow("maximum above kept")
            << ""
            << "Lunch" << QStringList{"a", "b", ""} << "3"
            << "Max option number can't be more than option's number";
        // The repeat check is case-sensitive, so this pair is sent.
        QTest::newRow("A and a differ") << ""
                                        << "Lunch" << QStringList{"A", "a"} << "" << QString();
    }
    void checks() {
        QFETCH(QString, state);
        QFETCH(QString, subject);
        QFETCH(QStringList, options);
        QFETCH(QString, count);
        QFETCH(QString, text);
        _group->setForbiddenState(state == "muted");
        _group->setVoiceState(state == "voice");
        cSetSecurityMode(state != "plain");
        // The options go in before the count, because the count field limits its value by the
        // number of rows.
        fill(subject, options);
        if (!count.isEmpty()) {
            inner()->onSelectMulti();
            inner()->countField()->setTextFast(count == "-" ? QString() : count);
        }
        form()->onCreate();
        QCOMPARE(error(), text);
        // A refused form must send nothing, and an accepted one exactly one request.
        QCOMPARE(creates().size(), text.isEmpty() ? 1 : 0);
    }

    // Kept options without the empty rows, maximum 1 in single mode, the visibility, and the
    // attachments; not connected: the server-error text and the button back.
    void request() {
        fill("  Lunch  ", {"a", "", "b"});
        inner()->onSelectMulti();
        inner()->countField()->setTextFast("2");
        inner()->onSelectSingle(); // the hidden field keeps its 2
        // This choice appears in the request as visible_personnel 2; a new form starts at 0.
        inner()->onSelectAllScan();
        form()->onCreate();
        QCOMPARE(creates().size(), 1);
        const auto sent = creates().first().payload<wire::MucVoteCreateRequest>();
        QCOMPARE(QString::fromStdString(sent.subject()), QString("Lunch"));
        QCOMPARE(sent.option_list_size(), 2);
        QCOMPARE(QString::fromStdString(sent.option_list(1)), QString("b"));
        // The field still holds 2, but single choice overrides it.
        QCOMPARE(sent.max_user_option_count(), 1u);
        QCOMPARE(int(sent.visible_personnel()), 2);
        // The form remembers the id of the stanza it sent, which ties a later answer to this
        // request.
        QCOMPARE(form()->requestId(), creates().first().id);
        // The button is hidden while the request is pending, so it can't be pressed a second time.
        QVERIFY(form()->submitButton()->isHidden());
        // The fields are still filled, so the second attempt passes the checks and fails only for
        // want of a connection.
        _session->clientState = 0;
        form()->onCreate();
        QCOMPARE(error(), QString("Server error, please try later."));
        QVERIFY(!form()->submitButton()->isHidden());
    }

    void rows() {
        // Twelve additions to the initial three rows reach the limit of 15; the next one adds
        // nothing and shows the error.
        for (int i = 3; i < 15; ++i) inner()->onAddNewOption();
        QCOMPARE(inner()->rows().size(), 15);
        inner()->onAddNewOption();
        QCOMPARE(inner()->rows().size(), 15);
        QCOMPARE(error(), QString("Option can not be more than 15"));
        form()->reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Two more rows make five, holding the texts 0 to 4, so the row at index 2 holds "2".
        inner()->onAddNewOption();
        inner()->onAddNewOption();
        for (int i = 0; i < 5; ++i) inner()->rows().at(i)->field()->setTextFast(QString::number(i));
        // Emitting the signal stands for a click on the row's close button. Row "2" goes and "3"
        // moves up to index 2.
        emit inner()->rows().at(2)->closed();
        QCOMPARE(inner()->rows().size(), 4);
        QCOMPARE(inner()->rows().at(2)->field()->getLastText(), QString("3"));
        emit inner()->rows().at(0)->closed(); // the first two stay
        QCOMPARE(inner()->rows().size(), 4);
        inner()->onSelectMulti();
        // With four rows left, 5 is over the limit and the field is emptied rather than set to 4;
        // 4 itself is kept.
        inner()->countField()->setTextFast("5");
        QCOMPARE(inner()->countField()->getLastText(), QString());
        inner()->countField()->setTextFast("4");
        QCOMPARE(inner()->countField()->getLastText(), QString("4"));
    }

    void uploadRows() {
        QCOMPARE(CreateVoteWidgetInner::fileFilter(),
                 QString("All files (*);;Image files (*.jpg *.jpeg *.png *.gif);;Photo files "
                         "(*.jpg *.jpeg)"));
        const QString file = _session->dir->path() + "c.txt";
        // The size of 700 bytes is what the progress label shows below as its total.
        QVERIFY(TestSupport::writeFileBytes(file, QByteArray(700, 'c')));
        // Picking the same file twice checks that two rows with one name remain separate uploads;
        // the empty third path is a cancelled dialog.
        _dialog.answers = QStringList{file, file, QString()};
        inner()->onUploadFileClick();
        inner()->onUploadFileClick();
        inner()->onUploadFileClick(); // cancelled: no row
        QCOMPARE(inner()->uploads().size(), 2);
        // Both key sets are copied, so they can still be used after a row has been closed and
        // deleted.
        const auto first = inner()->uploads().at(0)->keys();
        const auto second = inner()->uploads().at(1)->keys();
        QCOMPARE(first.name, QString("c.txt"));
        // The key is a pair: an upload id starting with "uid-", then that id followed by the file
        // name. The id differs even for the same file, so a result can be matched to its own row.
        QCOMPARE(first.key.second, first.key.first + "c.txt");
        QVERIFY(first.key.first.startsWith("uid-"));
        QVERIFY(first.key.first != second.key.first);
        // Neither upload has finished, so the check returns a text that names a waiting file.
        QCOMPARE(inner()->checkUpload(), QString("Attachment c.txt uploading"));
        // Progress of another upload changes nothing; the own one is counted.
        inner()->uploads().at(0)->onUploadProgress({"other", "x"}, 500);
        QCOMPARE(inner()->uploads().at(0)->progressLabel()->text(), QString("0 / 700 B"));
        // Results: a complete URL is encoded, a failure turns the row red.
        inner()->uploads().at(0)->onFileUploaded(CloudFileResult(0), QString(), first.key,
                                                 "https://h/a b.txt");
        QCOMPARE(inner()->uploads().at(0)->keys().url, QString("https://h/a%20b.txt"));
        inner()->uploads().at(1)->onFileUploaded(CloudFileResult(1), QString(), second.key,
                                                 QString());
        QCOMPARE(inner()->checkUpload(), QString("Attachment c.txt upload failed"));
        // Only the finished upload is handed on; the failed row stays in the list but gives no
        // key.
        QCOMPARE(inner()->uploadKeys().size(), 1);
        // A closed row: its handler reaches nothing afterwards.
        CreateUploadFileWidget *closing = inner()->uploads().at(1);
        // The handler is taken while the row is alive and called after the row has been deleted,
        // as when a result arrives late. Nothing is compared afterwards: the call just has to
        // return without touching the deleted row.
        auto handler = closing->fileResultCallback(&CreateUploadFileWidget::onFileUploaded);
        emit closing->closed();
        QCOMPARE(inner()->uploads().size(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (*handler)(CloudFileResult(0), QString(), second.key, "https://h/late");
        // Five at most.
        _dialog.answers = QStringList{file, file, file, file, file};
        // One row is left from before, so four clicks fill the list to five and the fifth click
        // brings the error.
        for (int i = 0; i < 5; ++i) inner()->onUploadFileClick();
        QCOMPARE(inner()->uploads().size(), 5);
        QCOMPARE(error(), QString("Attachment number can't be more than 5"));
        // A reset drops the attachments as well as the added option rows.
        form()->reset();
        QVERIFY(inner()->uploads().isEmpty());
        QCOMPARE(inner()->rows().size(), 3);
    }

    void storeKeyUrl() {
        QVERIFY(CreateUploadFileWidget::normalisedUrl("https://h/x y").endsWith("x%20y"));
        // "http" without a slash is a store key: no factory here, so it is only encoded.
        QCOMPARE(CreateUploadFileWidget::normalisedUrl("httpkey"), QString("httpkey"));
    }
};

QTEST_MAIN(CreateVoteTest)
#include "tst_createvote.moc"
