// The poll and review records made from real wire bytes (protoc encodes every fixture), their
// attachment keys, and the attachment rows downloading from the object-store stand-in.

#include "app/LinkTargets.h"
#include "app/MediaRegistries.h"
#include "app/structs.h"
#include "boxes/AttachmentDownloadWidget.h"
#include "boxes/GroupRecordsFromWire.h"
#include "core/settings.h"
#include "core/types.h"
#include "files/CloudFileManager.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/NormalCloudFileLoader.h"
#include "protocol/wire/pollReview.pb.h"
#include "servers/ObjectStoreServer.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"
#include "storage/filelocation.h"
#include "storage/localdb.h"
#include "storage/localstorage.h"
#include "support/CloudTransferFixture.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/Protoc.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeCloudSessionServices.h"
#include "support/fakes/FakeLinkTargets.h"
#include "support/fakes/FakeSaveDialog.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/flatbutton.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QtTest/QtTest>

#include <memory>

using TestServers::ObjectStoreServer;
using namespace cloudFile;

namespace {

// Registered in initTestCase. pollText and the expected keys in defaultNames spell the same name
// out by hand, so a change here must be made there too. Otherwise the polls name a group the
// registry lacks and the lists of members who have not voted no longer match.
constexpr const char *kGroup = "u1_1";

// Has protoc encode the text form, then parses the bytes with the generated class, so a record
// reaches the converters the way it would from the network. The name in type must be that of the
// message behind Wire. Bytes that do not parse give null.
template <typename Wire>
std::unique_ptr<Wire> wireFrom(const char *type, const QByteArray &text) {
    auto out = std::make_unique<Wire>();
    const QByteArray bytes = TestSupport::protocEncode(type, text);
    if (!out->ParseFromArray(bytes.constData(), bytes.size())) return nullptr;
    return out;
}

// Supplies the fields every poll here shares. The body is appended after a blank and brings the
// id, options and status, so a data row shows only what it varies.
QByteArray pollText(const QByteArray &body) {
    return "mucroomname: \"u1_1\" originator: \"u7\" subject: \"Lunch?\" "
           "max_user_option_count: 1 " +
           body;
}

// Keeps the order of the list, so comparing the result checks the order of the entries as well as
// who is in them.
QStringList voters(const QList<GroupVoteInfo::UserMucVoteResult *> &list) {
    QStringList out;
    for (const auto *entry : list) out << entry->voter;
    return out;
}

// A hex digest keeps a failed comparison down to one short line in place of thousands of raw
// bytes.
QByteArray sha256(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Objects released with deleteLater() go only when a DeferredDelete event is handled. Asking for
// that event type by name handles it at once, and the null receiver means the objects of the whole
// thread.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

// Checks three layers against one fixture: converters that turn wire messages into poll and review
// records, the keys and status words of those records, and the widgets that download attachments.
// A download row, its loader and a later row for the same attachment meet in the shared record
// that App::normalFileData returns for a key. The fixture is built once, so records and stored
// locations last from one test to the next. Each test that downloads therefore uses group ids of
// its own, and cleanupTestCase lists them.
class GroupRecordsTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    // Declared ahead of the store and the fakes, so it is destroyed after them and the folder
    // outlasts whatever may still use it.
    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    ObjectStoreServer _store;
    TestSupport::FakeCloudSessionServices _services;
    // Declared after _services, whose address it is given, so it is destroyed first.
    std::unique_ptr<TestSupport::ScopedCloudSessionServices> _useServices;
    TestSupport::CallLog _log;
    // Writes its calls into _log and holds a pointer to it, so _log must be declared before it.
    TestSupport::FakeFileOpener _opener{&_log};
    std::unique_ptr<TestSupport::ScopedFileOpener> _useOpener;
    QString _downloads;

    QString url(const QString &path) const { return _store.baseUrl() + path; }
    // Reveals since the log was last cleared. Each entry has the form "folder [path]", prefix
    // included.
    QStringList revealed() const { return _log.calls("folder "); }

private slots:
    // The steps depend on each other: the working folder comes first, the store must run before
    // its address and certificate are read, and the vendor's parameters are set before the file
    // manager starts.
    void initTestCase() {
        _dir = std::make_unique<TestSupport::TempWorkingDir>();
        style::startManager();
        QVERIFY(Local::DB::initDB(QStringLiteral("u5602"), QByteArray(32, 'p')));
        _useServices = std::make_unique<TestSupport::ScopedCloudSessionServices>(&_services);
        QVERIFY(_store.start());
        _services.authorities = {_store.caCertificate()};
        // The prefix ends in a slash, while the paths given to url() begin with one. Both
        // spellings lead to the same address, baseUrl() + "/a.bin" for example.
        initByVendor(QStringLiteral("qiniu"))
            ->setParams({{CloudFileTransmitterFactory::ParamsKeyQNDownloadUrlPrefix,
                          QVariant(_store.baseUrl() + "/")}});
        // downloadInsideFolder rebuilds the same 5000-byte pattern to compare with the saved file,
        // so the size must change in both places.
        QVERIFY(_store.putObject("/a.bin", TestSupport::patternedBytes(5000)));
        QVERIFY(_store.putObject("/b.bin", TestSupport::patternedBytes(700)));
        QVERIFY(_store.putObject("/missing.bin", QByteArray("x")));
        QVERIFY(_store.setBehaviour("/missing.bin", QJsonObject{{"status", 404}}));
        // Never finishes by itself, which gives the cancel and reattach tests a loader that is
        // certain to be still running.
        QVERIFY(_store.putObject("/hang.bin", QByteArray(10, 'h')));
        QVERIFY(_store.setBehaviour("/hang.bin", QJsonObject{{"hang", true}}));
        fileManager()->init();
        _useOpener = std::make_unique<TestSupport::ScopedFileOpener>(&_opener);
        _downloads = _dir->path() + "downloads/";
        QVERIFY(QDir().mkpath(_downloads));
        cSetDownloadPath(_downloads);
        // Files go straight into _downloads. Only the last part of backToIdle turns the question
        // on, and it turns it off again.
        cSetAskDownloadPath(false);
        Xmpp::setSelf(QStringLiteral("u1"));
        Xmpp::Group group(kGroup);
        group.setAutoSave(false);
        // The empty name must never show up among those who have not answered. The order is
        // unsorted, so a converter that sorted the members would fail the list comparisons.
        group.setMembers({"u1", "u3", "", "u2", "u7"});
        // Saving is turned off on the object handed in and again on the one the registry returns.
        Xmpp::peerData()->addGroup(&group, false)->setAutoSave(false);
    }
    // Runs before every test and every data row, so counts of reveals start at zero.
    void init() { _log.clear(); }
    void cleanup() { flushDeletes(); }
    void cleanupTestCase() {
        // Downloads outlive their rows: stop what still runs before the manager goes.
        for (int id : {31, 41, 51, 52, 53, 61})
            for (const char *path : {"/a.bin", "/b.bin", "/missing.bin", "/hang.bin"})
                App::normalFileData(voteAttachmentLocalFileKeyFrom(kGroup, id, url(path)))
                    ->cancel(false);
        _useOpener.reset();
        // The manager and the factory go first. Deletions they may have posted are then carried
        // out while the registry and the database still exist.
        fileManager()->deinit();
        resetFactory();
        flushDeletes();
        Xmpp::peerData()->clear();
        Xmpp::setSelf(QString());
        Local::DB::closeDB();
    }

    // ---- Poll converter ----

    void pollConverter_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("made");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<quint32>>("counts");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("visible");
        QTest::addColumn<QStringList>("pollers");
        QTest::addColumn<QStringList>("unpollers");
        // The group's members in their stored order, without the empty one.
        const QStringList everyone{"u1", "u3", "u2", "u7"};
        // Three entries, one of them empty, leave two options, which is enough for a poll.
        QTest::newRow("empty option dropped")
            << QByteArray("muc_vote_id: 3 option_list: [\"A\", \"\", \"B\"] status: Running")
            << true << QStringList{"A", "B"} << QList<quint32>{} << 0 << 0 << QStringList{}
            << everyone;
        // Two entries but only one with text: the minimum of two is counted after the empty ones
        // are dropped. The columns after "made" are not read for a rejected row.
        QTest::newRow("one valid option")
            << QByteArray("muc_vote_id: 3 option_list: [\"A\", \"\"] status: Running") << false
            << QStringList{} << QList<quint32>{} << 0 << 0 << QStringList{} << QStringList{};
        // Three counts for two options reject the whole record. The surplus is not cut off.
        QTest::newRow("more counts than options")
            << QByteArray("muc_vote_id: 3 option_list: [\"A\", \"B\"] status: Running "
                          "result { option_count: [1, 2, 3] }")
            << false << QStringList{} << QList<quint32>{} << 0 << 0 << QStringList{}
            << QStringList{};
        // Fewer counts than options are accepted and kept as sent, so the list stays [2] and is
        // not padded. The voter u9 is not a member and index 5 is beyond the two options, yet that
        // entry stays. Those who have not voted are the members minus the voters: u1, u3, u2, u7
        // without u3 gives u1, u2, u7.
        QTest::newRow("one count, closed, visible to all")
            << QByteArray("muc_vote_id: 3 option_list: [\"A\", \"B\"] status: Closed "
                          "visible_personnel: ALL result { total_count: 2 option_count: 2 "
                          "user_vote_result_list { voter: \"u3\" option_index: 0 } "
                          "user_vote_result_list { voter: \"u9\" option_index: 5 } }")
            << true << QStringList{"A", "B"} << QList<quint32>{2} << 1 << 2
            << QStringList{"u3", "u9"} << QStringList{"u1", "u2", "u7"};
        QTest::newRow("admins") << QByteArray(
                                       "muc_vote_id: 3 option_list: [\"A\", \"B\"] status: Running "
                                       "visible_personnel: MUCOWNER_AND_ADMINISTRATOR")
                                << true << QStringList{"A", "B"} << QList<quint32>{} << 0 << 1
                                << QStringList{} << everyone;
        // 4294967301 is 2^32 + 5. Cut to 32 bits it would become 5 and pass for another poll, so
        // the converter must refuse it.
        QTest::newRow("id of 33 bits")
            << QByteArray("muc_vote_id: 4294967301 option_list: [\"A\", \"B\"] status: Running")
            << false << QStringList{} << QList<quint32>{} << 0 << 0 << QStringList{}
            << QStringList{};
    }
    void pollConverter() {
        QFETCH(QByteArray, body);
        QFETCH(bool, made);
        auto info = wireFrom<wire::MucVoteInfo>("MucVoteInfo", pollText(body));
        // Stops on a fixture that did not encode or parse, so that it is not taken for a poll the
        // converter refused.
        QVERIFY(info);
        TestSupport::LogCapture log;
        std::unique_ptr<GroupVoteInfo> poll(GroupVoteInfoFrom(info.get()));
        info.reset(); // nothing of the record may point into the wire record
        QCOMPARE(bool(poll), made);
        // The refusal must be logged with its reason, but the poll's subject must stay out of the
        // log.
        if (QByteArray(QTest::currentDataTag()) == "id of 33 bits") {
            QVERIFY(log.text().contains("id does not fit in 32 bits"));
            QVERIFY(!log.text().contains("Lunch?"));
        }
        if (!poll) return;
        QFETCH(QStringList, options);
        QFETCH(QList<quint32>, counts);
        QFETCH(int, status);
        QFETCH(int, visible);
        QFETCH(QStringList, pollers);
        QFETCH(QStringList, unpollers);
        // Every accepted row uses id 3.
        QCOMPARE(poll->voteID, 3u);
        QCOMPARE(poll->groupName, QString(kGroup));
        QCOMPARE(poll->subject, QString("Lunch?"));
        QCOMPARE(poll->optionList, options);
        QCOMPARE(poll->result.optionCountList, counts);
        QCOMPARE(int(poll->status), status);
        QCOMPARE(poll->visiblePersonnel, visible);
        QCOMPARE(voters(poll->result.pollers), pollers);
        QCOMPARE(voters(poll->result.unpollers), unpollers);
        QVERIFY(!poll->result.myVotedResult);
    }

    // The own vote is an entry of its own beside the same member's entry in the list.
    void pollOwnVote() {
        auto info = wireFrom<wire::MucVoteInfo>(
            "MucVoteInfo",
            pollText("muc_vote_id: 9 option_list: [\"A\", \"B\"] status: Running "
                     "attachment_list { attachment_url: \"https://h/x\" attachment_name: \"x\" } "
                     "result { my_voted_result { voter: \"u1\" option_index: [1, 0] "
                     "feedback: \"ok\" } total_count: 1 "
                     "user_vote_result_list { voter: \"u1\" option_index: [1, 0] } }"));
        std::unique_ptr<GroupVoteInfo> poll(GroupVoteInfoFrom(info.get()));
        info.reset();
        QVERIFY(poll && poll->result.myVotedResult);
        // Both indexes survive in the order sent, although pollText allows one option per user:
        // the converter does not apply that limit.
        QCOMPARE(poll->result.myVotedResult->optionIndexList, (QList<quint32>{1, 0}));
        QCOMPARE(poll->result.myVotedResult->feedback, QString("ok"));
        QCOMPARE(poll->result.pollers.size(), 1);
        QVERIFY(poll->result.pollers.first() != poll->result.myVotedResult);
        QCOMPARE(poll->attachmentList.size(), 1);
        QCOMPARE(poll->attachmentList.first().url, QString("https://h/x"));
        // The "/Done" part comes with the own vote. The review without an own result below reads
        // plain "Running".
        QCOMPARE(poll->statusLine(), QString("Running/Done"));
        QCOMPARE(voters(poll->result.unpollers), (QStringList{"u3", "u2", "u7"}));
    }

    // ---- Review converter ----

    void reviewConverter() {
        // Names a group that was never registered and carries neither items nor a result, so every
        // list has to come out empty.
        auto bare = wireFrom<wire::MucReviewInfo>(
            "MucReviewInfo", "mucroomname: \"u1_9\" muc_review_id: 7 originator: \"u2\" "
                             "subject: \"Q\" status: Running");
        std::unique_ptr<GroupReviewInfo> empty(GroupReviewInfoFrom(bare.get()));
        QVERIFY(empty);
        QVERIFY(empty->scoreItemList.isEmpty() && empty->result.reviewers.isEmpty());
        QVERIFY(empty->result.unreviewers.isEmpty()); // the registry holds no such group
        QCOMPARE(empty->statusLine(), QString("Running"));

        auto full = wireFrom<wire::MucReviewInfo>(
            "MucReviewInfo",
            "mucroomname: \"u1_1\" muc_review_id: 8 originator: \"u2\" subject: \"Q\" "
            "status: Closed muc_review_item_list { item_id: 0 name: \"Speed\" max_score: "
            "\"1-10\" } muc_review_item_list { item_id: 1 name: \"Look\" max_score: \"a-e\" } "
            "result { my_review_result { reviewer: \"u1\" feedback: \"f\" muc_review_item_list "
            "{ item_id: 0 current_score: \"8\" } } total_count: 1 user_review_result_list { "
            "reviewer: \"u1\" feedback: \"f\" muc_review_item_list { item_id: 0 current_score: "
            "\"8\" } } }");
        std::unique_ptr<GroupReviewInfo> review(GroupReviewInfoFrom(full.get()));
        full.reset();
        QVERIFY(review);
        QCOMPARE(int(review->status), 1);
        QCOMPARE(review->scoreItemList.size(), 2);
        // The scale is kept as text, since it may be letters as well as numbers.
        QCOMPARE(review->scoreItemList.at(1).maxScore, QString("a-e"));
        QVERIFY(review->result.myReviewResult);
        QCOMPARE(review->result.myReviewResult->scoreItemList.first().currentScore, QString("8"));
        QCOMPARE(review->result.reviewers.size(), 1);
        QVERIFY(review->result.reviewers.first() != review->result.myReviewResult);
        // Five names were registered, one of them empty. The four real members minus the reviewer
        // u1 leave three.
        QCOMPARE(review->result.unreviewers.size(), 3);
        QCOMPARE(review->statusLine(), QString("Closed/Done"));
    }

    // ---- Keys and status words ----

    void keysAndStatus() {
        GroupVoteInfo poll(42);
        poll.groupName = "g1";
        GroupReviewInfo review(7);
        review.groupName = "g1";
        QCOMPARE(poll.attachmentKey("u"), QString("groupvote:g1:42:u"));
        QCOMPARE(review.attachmentKey("u"), QString("groupreview:g1:7:u"));
        // The largest 32-bit id. Passing through a signed 32-bit number would turn it into -1 in
        // the key.
        QCOMPARE(voteAttachmentLocalFileKeyFrom("g1", 4294967295ULL, "u"),
                 QString("groupvote:g1:4294967295:u"));
        // Running is 0 and Closed is 1, so 2 names no status and gives an empty string.
        QCOMPARE(GroupVoteInfo::VoteStatusToString(GroupVoteInfo::VoteStatus(2)), QString());
        QCOMPARE(GroupReviewInfo::ReviewStatusToString(GroupReviewInfo::ReviewStatus(2)),
                 QString());
        QCOMPARE(GroupVoteInfo::VoteStatusToString(GroupVoteInfo::Closed), QString("Closed"));
    }

    // Cancelling a poll whose attachments were never opened leaves one empty shared record
    // per attachment and writes nothing.
    void cancelUnopened() {
        GroupVoteInfo poll(11);
        poll.groupName = kGroup;
        poll.attachmentList = {{"https://h/c1", "c1"}, {"https://h/c2", "c2"}};
        const QStringList before = QDir(_downloads).entryList(QDir::Files);
        poll.cancelDownload();
        for (const auto &attachment : poll.attachmentList) {
            // The lookup yields a record even for a key nobody opened, which is why it is used
            // here without a null check.
            NormalFileData *record = App::normalFileData(poll.attachmentKey(attachment.url));
            QVERIFY(!record->loader);
            QVERIFY(record->location.fname.isEmpty());
        }
        QCOMPARE(QDir(_downloads).entryList(QDir::Files), before);
    }

    // ---- Download rows ----

    void shownName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tooltip");
        const QString fifty(50, 'n');
        // Fifty characters are the most a link shows whole, and such a name needs no tooltip.
        QTest::newRow("50") << fifty << fifty << QString();
        // With 51 characters the front is cut: the "X" goes, "..." takes its place and the last 50
        // stay. The tooltip and name() keep the full text.
        QTest::newRow("51") << ("X" + fifty) << ("..." + fifty) << ("X" + fifty);
    }
    void shownName() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, tooltip);
        AttachmentDownloadWidget row(nullptr, url("/a.bin"), name, kGroup, 1, 300);
        QCOMPARE(row.nameLink()->text(), shown);
        QCOMPARE(row.nameLink()->toolTip(), tooltip);
        QCOMPARE(row.name(), name);
    }

    // A URL with an empty name: an empty link, saved under the default name of its kind.
    void defaultNames() {
        AttachmentDownloadWidget poll(nullptr, url("/a.bin"), QString(), kGroup, 21, 300);
        ReviewAttachmentDownloadWidget review(nullptr, url("/a.bin"), QString(), kGroup, 21, 300);
        QCOMPARE(poll.nameLink()->text(), QString());
        QCOMPARE(poll.name(), QString("file"));
        QCOMPARE(review.name(), QString("review file"));
        // Id, group and URL are the same in both rows, so only the prefix keeps the keys apart.
        QCOMPARE(poll.key().first, QString("groupvote:u1_1:21:") + url("/a.bin"));
        QCOMPARE(review.key().first, QString("groupreview:u1_1:21:") + url("/a.bin"));
        // Two keys, two shared records: the two downloads never meet.
        QVERIFY(App::normalFileData(poll.key().first) != App::normalFileData(review.key().first));
        AttachmentDownloadWidget none(nullptr, QString(), "n", kGroup, 21, 300);
        none.onDownloadAttachment(); // no URL: does nothing
        QVERIFY(_log.calls().isEmpty());
    }

    // A peer's name cannot lead the file out of the download folder; the saved bytes are the
    // store's and the file is revealed once done.
    void downloadInsideFolder() {
        AttachmentDownloadWidget row(nullptr, url("/a.bin"), "../../.bashrc", kGroup, 31, 300);
        row.resize(400, 30);
        row.onDownloadAttachment();
        // Waits in the event loop, which the transfer needs in order to make progress.
        QTRY_COMPARE(revealed().size(), 1);
        // "folder [" is 8 characters long, and chopped(1) takes off the closing bracket, which
        // leaves the bare path.
        const QString path = revealed().first().mid(8).chopped(1);
        QVERIFY(QFileInfo(path).absolutePath().startsWith(QDir(_downloads).absolutePath()));
        QCOMPARE(sha256(TestSupport::readFileBytes(path)),
                 sha256(TestSupport::patternedBytes(5000)));
        QVERIFY(row.progressLabel()->isHidden() && row.cancelLink()->isHidden());
        // The finished download stores its location under the row's key, and this is what the
        // second click relies on.
        QCOMPARE(Local::readFileLocation(row.key().first, true).fname, path);
        // A second click reveals without a download.
        const int requests = _store.requests().size();
        row.onDownloadAttachment();
        // Checked without waiting: a file already there is revealed within the click itself.
        QCOMPARE(revealed().size(), 2);
        QCOMPARE(_store.requests().size(), requests);
    }

    // A location stored in an earlier run is revealed at once; once that file is gone, a
    // click downloads again.
    void storedLocation() {
        const QString key = voteAttachmentLocalFileKeyFrom(kGroup, 41, url("/b.bin"));
        const QString earlier = _dir->path() + "earlier.bin";
        QVERIFY(TestSupport::writeFileBytes(earlier, "mine"));
        // Stands for the earlier run by storing a location under the very key the row will build
        // from the same group, id and URL.
        Local::writeFileLocation(key, FileLocation(StorageFileUnknown, earlier));
        {
            AttachmentDownloadWidget row(nullptr, url("/b.bin"), "b.bin", kGroup, 41, 300);
            row.onDownloadAttachment();
            QCOMPARE(revealed(), QStringList{"folder [" + earlier + "]"});
        }
        QVERIFY(QFile::remove(earlier));
        // Drops the first reveal, so the wait below counts only the one that follows the new
        // download.
        _log.clear();
        AttachmentDownloadWidget row(nullptr, url("/b.bin"), "b.bin", kGroup, 41, 300);
        row.onDownloadAttachment();
        QTRY_COMPARE(revealed().size(), 1);
        QVERIFY(revealed().first() != "folder [" + earlier + "]");
    }

    // Failure, cancel and a cancelled save dialog all leave the row idle, without a message.
    void backToIdle() {
        {
            AttachmentDownloadWidget row(nullptr, url("/missing.bin"), "m", kGroup, 51, 300);
            row.onDownloadAttachment();
            NormalFileData *record = App::normalFileData(row.key().first);
            QVERIFY(record->loader);
            // The event loop has not run since the click, so the spy is in place before the 404
            // can be reported.
            QSignalSpy failed(record->loader, &NormalCloudFileLoader::failed);
            QTRY_COMPARE(failed.size(), 1);
            QVERIFY(row.progressLabel()->isHidden() && row.cancelLink()->isHidden());
            QVERIFY(revealed().isEmpty());
        }
        {
            AttachmentDownloadWidget row(nullptr, url("/hang.bin"), "h", kGroup, 52, 300);
            row.onDownloadAttachment();
            NormalFileData *record = App::normalFileData(row.key().first);
            QVERIFY(record->loader);
            // The hanging object sends nothing, so the report is made by hand to bring up the
            // cancel link.
            row.onDownloadProgress(record->loader); // a report while running
            QVERIFY(!row.cancelLink()->isHidden());
            row.onCancelDownloadAttachment();
            // Cancelling clears the loader in the shared record at once, with no pass through the
            // event loop.
            QVERIFY(!record->loader);
            QVERIFY(row.progressLabel()->isHidden() && row.cancelLink()->isHidden());
            QVERIFY(revealed().isEmpty());
        }
        TestSupport::FakeSaveDialog dialog;
        // The former backend is kept and put back below, before the local dialog goes out of
        // scope.
        FileDialogBackend *before = setFileDialogBackend(&dialog);
        cSetAskDownloadPath(true);
        {
            AttachmentDownloadWidget row(nullptr, url("/b.bin"), "b.bin", kGroup, 53, 300);
            row.onDownloadAttachment();
            QCOMPARE(dialog.shown.size(), 1);
            QCOMPARE(dialog.shown.first().first(), QString("Save file"));
            // Idle may mean that no loader was made or that one is left which has finished. Both
            // are accepted.
            QVERIFY(!App::normalFileData(row.key().first)->loader ||
                    App::normalFileData(row.key().first)->loader->done());
            QVERIFY(row.progressLabel()->isHidden());
        }
        cSetAskDownloadPath(false);
        setFileDialogBackend(before);
        QVERIFY(revealed().isEmpty());
    }

    // Deleting the row leaves its download running; a new row for the key attaches to it.
    void rowGoesDownloadStays() {
        auto row = std::make_unique<AttachmentDownloadWidget>(nullptr, url("/hang.bin"), "h",
                                                              kGroup, 61, 300);
        row->onDownloadAttachment();
        NormalFileData *record = App::normalFileData(row->key().first);
        // Taken before the row is deleted, to show afterwards that the record still holds the same
        // loader and not a new one.
        NormalCloudFileLoader *loader = record->loader;
        QVERIFY(loader);
        row.reset();
        QCOMPARE(record->loader, loader);
        ReviewAttachmentDownloadWidget other(nullptr, url("/hang.bin"), "h", kGroup, 61, 300);
        // Same URL and id, but the review prefix leads to another record, so this row must not
        // pick up the poll's download.
        QVERIFY(!App::normalFileData(other.key().first)->loader); // the review's own key
        AttachmentDownloadWidget again(nullptr, url("/hang.bin"), "h", kGroup, 61, 300);
        // The new row was never clicked. It shows the cancel link only if its constructor
        // connected it to the loader already running.
        emit loader->progress(loader);
        QVERIFY(!again.cancelLink()->isHidden());
        // The new row can also stop what the deleted one started, because both work through the
        // one record of the key.
        again.onCancelDownloadAttachment();
        QVERIFY(!record->loader);
    }
};

// The rows are widgets, so main() has to create the application object before any test runs.
QTEST_MAIN(GroupRecordsTest)
#include "tst_grouprecords.moc"
