// The background data tasks on a real queue: cache files and their names, the loads that go
// to the registry (a fake), what the chat-list load delivers and frees, the search's first
// page, the topic export, and the collected log archive uploaded to the object stand-in.

#include "core/logs.h"
#include "core/settings.h"
#include "core/taskqueue.h"
#include "files/CloudFileManager.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/DataTaskServices.h"
#include "files/DataTasks.h"
#include "files/LogsUploadOwner.h"
#include "files/QNConf.h"
#include "servers/ObjectStoreServer.h"
#include "session/login/sessionstate.h"
#include "storage/localpaths.h"
#include "support/FileBytes.h"
#include "support/PythonScript.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeCloudSessionServices.h"
#include "support/fakes/ScopedInstall.h"

#include <QDir>
#include <QtTest>

using TestSupport::FakeCloudSessionServices;

namespace {

// Runs the data tasks, some through a TaskQueue and some by calling process() and finish() by
// hand, and checks what they hand to their callbacks. FakeData answers the loads and notes the
// calls, while Receiver and LogsOwner turn what reaches them into strings that the tests compare.
// The dialog pointers made here are plain numbers in pointer form, so nothing may dereference
// them. initTestCase() installs the working folder, the fake and the own user name for the whole
// run. Because that one fake is shared, a test that reads its counters clears them first.
Xmpp::Dialog *dialog(quintptr n) { return reinterpret_cast<Xmpp::Dialog *>(n); }

// Several overrides echo their arguments, so the delivered result shows what the task passed on,
// and in which place.
struct FakeData : DataTaskServices {
    void loadData() override { calls << "loadData"; }
    void startFetch() override { calls << "startFetch"; }
    // The flag is written as 1 or 0, which gives "lastDialogs 1" for an initial load. The map has
    // two entries, so a freed count of 2 means one whole map was given back.
    QMap<QString, Xmpp::Dialog *> lastDialogs(bool, bool initial) override {
        calls << QStringLiteral("lastDialogs %1").arg(initial);
        return {{"u1", dialog(0x10)}, {"u2", dialog(0x20)}};
    }
    // Counts entries, not calls: two maps of two entries give 4. The pointers themselves are not
    // touched, as they point to nothing.
    void freeDialogs(const QMap<QString, Xmpp::Dialog *> &dialogs) override {
        freed += dialogs.size();
    }
    // The count comes back as text behind the peer, so a load of 20 for "u5" yields "u5" and "20".
    QVector<QString> loadMessages(const QString &peer, const QString &, int, int count,
                                  bool) override {
        return {peer, QString::number(count)};
    }
    QStringList loadGroupAttentionMsg(const QString &group, const QString &, int) override {
        return {group};
    }
    QVector<QString> loadTopicMessages(const QString &topic, const QString &, int) override {
        return {topic};
    }
    QString exportTopicHistory(const QString &, const QString &topic,
                               const QString &path) override {
        return topic.isEmpty() ? QString() : path;
    }
    QVector<Xmpp::Message *> searchMessages(const QString &, const QString &, const QString &, int,
                                            int &found, bool) override {
        // The total is set to 7 while the list stays empty, so a 7 in a result can only come from
        // this out parameter and not from the size of the list.
        found = 7;
        return {};
    }
    // Kept in call order, so comparing the list also checks the sequence of the steps.
    QStringList calls;
    int freed = 0;
};
using ScopedDataServices = TestSupport::ScopedInstall<DataTaskServices, &setDataTaskServices>;

// Derives from XmppCallBack so that resultCallback() can bind its methods as task handlers. A test
// can also destroy it before delivery to see what happens to a result without a taker.
struct Receiver : Xmpp::XmppCallBack {
    // Notes the size and frees nothing: entries that were delivered belong to the receiver, and
    // the fake's freed count must stay 0 for them.
    void dialogs(QMap<QString, Xmpp::Dialog *> d, void *) { got << QString::number(d.size()); }
    void page(QString peer, QVector<QString> ids, void *) {
        got << peer + ":" + QStringList(ids.toList()).join(",");
    }
    // The first-page flag becomes 1 or 0, so "1 7" is a first page with a total of seven.
    void search(bool first, int total, QVector<Xmpp::Message *>, void *) {
        got << QStringLiteral("%1 %2").arg(first).arg(total);
    }
    QStringList got;
};

// Joins the result number, path and both halves of the key with single spaces. The reader splits
// at spaces again, so none of these parts may contain one.
struct LogsOwner : LogsUploadOwner {
    void onLogsSent(CloudFileResult result, QString path, CloudFileKey key, QString) override {
        results << QStringLiteral("%1 %2 %3 %4").arg(int(result)).arg(path, key.first, key.second);
    }
    QStringList results;
};
using ScopedLogsOwner = TestSupport::ScopedInstall<LogsUploadOwner, &setLogsUploadOwner>;

// Runs one task on a queue and waits until it has finished (or was dropped).
template <typename T>
void run(TaskQueue &queue, T *task, const std::function<bool()> &over) {
    // The queue gets the bare pointer and nothing here deletes the task afterwards.
    queue.addTask(task);
    // On a time-out the macro returns from this helper only, and the calling test goes on to its
    // own checks.
    QTRY_VERIFY(over());
}

} // namespace

class DataTasksTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    FakeData _data;
    // Declared after _data, so it is destroyed first and the fake is still alive while its
    // installation is undone.
    std::unique_ptr<ScopedDataServices> _use;

private slots:
    void initTestCase() {
        _dir = std::make_unique<TestSupport::TempWorkingDir>();
        _use = std::make_unique<ScopedDataServices>(&_data);
        // The name also appears in the log archive's name, which logsCollection() expects to begin
        // with "u8001".
        Xmpp::setSelf(QStringLiteral("u8001"));
    }
    void cleanupTestCase() { Xmpp::setSelf(QString()); }

    // Two tasks in one millisecond: the second file gets " (2)"; both go to "cache/" while
    // no user folder is open, and neither overwrites the other.
    void cacheFilesInOneMillisecond() {
        // Whether both tasks fall into one millisecond can't be forced, so up to 50 pairs are
        // tried and a pair with unrelated names is passed over.
        for (int attempt = 0; attempt < 50; ++attempt) {
            QStringList names, paths;
            auto keep = [&](QString path, QString name, qint64) {
                paths << path;
                names << name;
            };
            FileCacheTask first("first", keep), second("second", keep);
            // Both tasks are processed before either is finished, and they finish in the order
            // they were made, so index 0 in both lists belongs to "first" and index 1 to "second".
            first.process();
            second.process();
            first.finish();
            second.finish();
            // Equal names would mean that the second file replaced the first, so this fails at
            // once instead of trying another pair.
            if (names.at(1) == names.at(0)) QFAIL("one name for two files");
            if (names.at(1) != names.at(0) + " (2)") continue; // another millisecond
            QCOMPARE(paths.at(0), cWorkingDir() + "cache/" + names.at(0));
            QCOMPARE(TestSupport::readFileBytes(paths.at(0)), QByteArray("first"));
            QCOMPARE(TestSupport::readFileBytes(paths.at(1)), QByteArray("second"));
            return;
        }
        QFAIL("no two tasks ran in one millisecond");
    }

    // With a user folder open the files go straight into it.
    void cacheFolder_data() {
        QTest::addColumn<bool>("userFolder");
        QTest::newRow("before login") << false;
        QTest::newRow("user folder") << true;
    }
    void cacheFolder() {
        QFETCH(bool, userFolder);
        if (userFolder) {
            QVERIFY(Local::setBasePath(Local::dataFolderPath()));
            QVERIFY(Local::openUserFolder());
        }
        // Read while the user folder is still open, because it is closed before the comparison at
        // the end.
        const QString folder = userFolder ? Local::userPath() : cWorkingDir() + "cache/";
        QString path;
        FileCacheTask task("x", [&](QString p, QString, qint64 size) {
            path = p;
            QCOMPARE(size, qint64(1));
        });
        task.process();
        task.finish();
        // The folder is closed and the base path reset ahead of the last check: a failing QCOMPARE
        // returns from the test and would otherwise leave both set for the tests that follow.
        Local::closeUserFolder();
        QVERIFY(Local::setBasePath(QString()));
        QCOMPARE(QFileInfo(path).absolutePath() + "/", folder);
    }

    // The index is part of the digest: two contents give two names, in order.
    void filesCacheTask() {
        TaskQueue queue(nullptr, 0);
        QList<QString> paths;
        QList<qint64> sizes;
        run(queue,
            new FilesCacheTask({"aa", "bbb"},
                               [&](QList<QString> p, QList<QString> n, QList<qint64> s) {
                                   paths = p;
                                   sizes = s;
                                   QCOMPARE(n.size(), 2);
                                   // Rules out a second name that is merely the first one with
                                   // something appended, such as " (2)".
                                   QVERIFY(!n.at(1).startsWith(n.at(0)));
                               }),
            [&] { return !paths.isEmpty(); });
        // The sizes are the byte counts of "aa" and "bbb", in the order the contents were given.
        QCOMPARE(sizes, (QList<qint64>{2, 3}));
        QCOMPARE(TestSupport::readFileBytes(paths.at(1)), QByteArray("bbb"));
    }

    // The chat-list load: with the flag it loads the local data and starts the fetch;
    // without it neither. Entries no receiver takes are freed.
    void dialogLoad_data() {
        QTest::addColumn<bool>("initial");
        QTest::addColumn<bool>("withHandler");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("freed");
        QTest::newRow("initial load")
            << true << true << QStringList{"loadData", "lastDialogs 1", "startFetch"} << 0;
        QTest::newRow("later load") << false << true << QStringList{"lastDialogs 0"} << 0;
        // No receiver takes the result, so both entries of the fake's map have to come back
        // through freeDialogs().
        QTest::newRow("no receiver") << false << false << QStringList{"lastDialogs 0"} << 2;
    }
    void dialogLoad() {
        QFETCH(bool, initial);
        QFETCH(bool, withHandler);
        QFETCH(QStringList, calls);
        QFETCH(int, freed);
        _data.calls.clear();
        _data.freed = 0;
        // Declared before the queue, so it is destroyed after it and outlives the tasks that call
        // into it.
        Receiver receiver;
        TaskQueue queue(nullptr, 0);
        auto handler = withHandler ? receiver.resultCallback(&Receiver::dialogs)
                                   : Xmpp::XmppCallBack::noCallback();
        queue.addTask(new DialogLoadTask(initial, handler));
        QTRY_COMPARE(_data.calls, calls);
        QTRY_COMPARE(_data.freed, freed);
        QCOMPARE(receiver.got, withHandler ? QStringList{"2"} : QStringList());
    }

    // A dropped chat-list result frees its entries too, and so does one whose receiver is
    // gone.
    void undeliveredDialogsAreFreed() {
        _data.freed = 0;
        // finish() is not called here: destroying a processed task has to give its entries back by
        // itself.
        auto task = std::make_unique<DialogLoadTask>(false, nullptr);
        task->process();
        task.reset();
        QCOMPARE(_data.freed, 2);

        auto receiver = std::make_unique<Receiver>();
        task =
            std::make_unique<DialogLoadTask>(false, receiver->resultCallback(&Receiver::dialogs));
        task->process();
        // The receiver goes between process() and finish(), so the handler has no target left when
        // the result is due. The total of 4 is two entries per task, which also shows that none is
        // freed twice.
        receiver.reset();
        task->finish();
        task.reset();
        QCOMPARE(_data.freed, 4);
    }

    // Four of the five queued tasks have a receiver, so four strings are expected, in queue order.
    // The page results pair the callback's peer with the fake's echo.
    void pagesAndSearch() {
        Receiver receiver;
        TaskQueue queue(nullptr, 0);
        queue.addTask(
            new MessageLoadTask("u5", "m9", -1, 20, receiver.resultCallback(&Receiver::page)));
        queue.addTask(new TopicMessageLoadTask("u5", "news", "", 10,
                                               receiver.resultCallback(&Receiver::page)));
        queue.addTask(
            new MessageSearchTask("hi", "", "", 50, receiver.resultCallback(&Receiver::search)));
        // A start id of "m3" asks for a later page: the receiver gets "0 0", although the fake
        // reported 7, so the total comes with the first page alone.
        queue.addTask(
            new MessageSearchTask("hi", "", "m3", 50, receiver.resultCallback(&Receiver::search)));
        // A search without a handler must run through quietly and add no string.
        queue.addTask(new MessageSearchTask("hi", "", "", 50, nullptr));
        QTRY_COMPARE(receiver.got.size(), 4);
        QCOMPARE(receiver.got, (QStringList{"u5:u5,20", "u5:news", "1 7", "0 0"}));
        AttentionMessageLoader loader;
        // The spy is connected before the task is queued, so the signal can't pass unseen.
        QSignalSpy loaded(&loader, &AttentionMessageLoader::loaded);
        queue.addTask(new AttentionMessageLoadTask("g1", "", 5, &loader));
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().at(1).toStringList(), QStringList{"g1"});
    }

    void topicExport_data() {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("result");
        QTest::newRow("topic") << "news"
                               << "/tmp/x.txt";
        QTest::newRow("empty topic") << ""
                                     << "";
    }
    void topicExport() {
        QFETCH(QString, topic);
        QFETCH(QString, result);
        TaskQueue queue(nullptr, 0);
        // An empty string is a valid answer here, so the wait needs a start value that no row
        // expects.
        QString got = "unset";
        queue.addTask(new TopicMessageExportTask("u5", topic, "/tmp/x.txt",
                                                 [&](QString path, TaskId) { got = path; }));
        QTRY_VERIFY(got != "unset");
        QCOMPARE(got, result);
    }

    // The collected archive of the period is uploaded, unencrypted, under the collection's
    // key; Python's zipfile lists the log files in it. No archive, no upload.
    void logsCollection() {
        TestServers::ObjectStoreServer store;
        QVERIFY(store.start());
        FakeCloudSessionServices services;
        TestSupport::ScopedCloudSessionServices useServices(&services);
        services.authorities = {store.caCertificate()};
        // The upload asks the session services for a token, and this answer is ready before the
        // task starts.
        services.tokenAnswer = FakeCloudSessionServices::TokenAnswer{true, "tok", 0, {}};
        QVERIFY(QNConf::setUploadHost(store.baseUrl()));
        cloudFile::initByVendor("qiniu");
        fileManager()->init();
        LogsOwner owner;
        ScopedLogsOwner useOwner(&owner);
        // Puts at least one line into the log, so the period below has something to collect.
        LOG_I(QStringLiteral("a line of the period"));
        // The window runs from an hour ago to a minute ahead, so the line just logged lies inside
        // it. The final ":00" is literal text in the format, matching the four-part times used for
        // the empty period.
        const QString from =
            QDateTime::currentDateTime().addSecs(-3600).toString("yyyy-MM-dd hh:mm:ss:00");
        const QString to =
            QDateTime::currentDateTime().addSecs(60).toString("yyyy-MM-dd hh:mm:ss:00");

        TaskQueue queue(nullptr, 0);
        auto *task = new LogsCollectionTask("c1", from, to);
        queue.addTask(task);
        QTRY_COMPARE_WITH_TIMEOUT(owner.results.size(), 1, 20000);
        const QStringList parts = owner.results.first().split(' ');
        QCOMPARE(parts.at(0), QStringLiteral("0"));
        QCOMPARE(parts.at(2), QStringLiteral("c1"));
        // The second half of the key is the archive's file name, and it is also the object's path
        // in the store.
        const QString archive = parts.at(3);
        QVERIFY(archive.startsWith("u8001_desktop_osx"));
        QCOMPARE(parts.at(1), cWorkingDir() + "DebugLogs/" + archive);
        const QByteArray stored = store.object("/" + archive).value_or(QByteArray());
        QCOMPARE(stored, TestSupport::readFileBytes(parts.at(1)));
        const auto listing =
            TestSupport::runPython("import sys, zipfile, io\n"
                                   "z = zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read()))\n"
                                   "print('\\n'.join(z.namelist()))\n",
                                   {}, stored);
        QVERIFY2(listing.ok, qPrintable(listing.error));
        QVERIFY(QString::fromUtf8(listing.output).contains(QRegularExpression("log_.*\\.txt")));

        // Taken before the empty period is collected, so that one request more would show.
        const int requests = store.requests().size();
        LogsCollectionTask empty("c2", "2001-01-01 00:00:00:00", "2001-01-02 00:00:00:00");
        // Run by hand instead of through the queue, so the task is still there when its archive
        // name is read.
        empty.process();
        QCOMPARE(empty.archiveName(), QString());
        empty.finish();
        // There is no event to wait for when nothing should happen, so a wrong upload gets 200 ms
        // to appear.
        QTest::qWait(200);
        QCOMPARE(store.requests().size(), requests);
        QCOMPARE(owner.results.size(), 1);
        // The manager and the factory are shut down before the local store, services and owner go
        // out of scope.
        fileManager()->deinit();
        cloudFile::resetFactory();
        QVERIFY(QNConf::setUploadHost(QString()));
    }
};

QTEST_GUILESS_MAIN(DataTasksTest)
#include "tst_datatasks.moc"
