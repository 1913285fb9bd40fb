// The helper's download list: the items' texts and icons, the model's days, the pane that
// asks the main program and applies its answers (a recording sender and confirmation box
// stand in for the socket and the information box), and the rows' clickable spots. The
// list answers are written by python3 in the form the main program sends.

#include "RecordingConfirm.h"
#include "RecordingSender.h"
#include "support/PythonScript.h"
#include "support/TestSupport.h"
#include "webhelper/lanternix/DownloadFileDelegate.h"
#include "webhelper/lanternix/DownloadFileModel.h"
#include "webhelper/lanternix/DownloadFileTree.h"
#include "webhelper/lanternix/DownloadFileTreeFoot.h"
#include "webhelper/lanternix/ILink.h"
#include "webhelper/lanternix/LanternixConfigure.h"
#include "webhelper/lanternix/ModelItemFile.h"
#include "webhelper/lanternix/Resource.h"
#include "webhelper/lanternix/TreeView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using LC = LanternixConfigure;

namespace {

// Each key is one pair of characters repeated to 32, the length that removals() also expects of a
// request key. The keys must equal those the python script writes, because fixtureList() and the
// tests after it find their rows by them.
const QString RunningKey = QStringLiteral("a1").repeated(16); // 45.3 % of 1,000,000 bytes
const QString PhotoKey = QStringLiteral("b2").repeated(16);   // finished, on disk
const QString NotesKey = QStringLiteral("c3").repeated(16);   // finished, moved away
const QString SetupKey = QStringLiteral("d4").repeated(16);   // failed
const QString TalkKey = QStringLiteral("e5").repeated(16);    // finished, on disk, alone on 03-01

// The handlers of the pane take raw bytes, so the answers in these tests are built as objects and
// pass through here or, for bad input, are written by hand.
QByteArray downloadsJson(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A finished file (status 2) with neither size nor "fileExists". The time goes in as a double
// because JSON numbers are doubles in Qt; milliseconds of 2024 are about 1.7e12, far below 2^53,
// so the value comes back exact.
QJsonObject downloadsEntry(const QString &key, quint64 created, const QString &name = "f.bin") {
    return {{"key", key}, {"name", name}, {"createTime", double(created)}, {"status", 2}};
}

// Milliseconds for a moment in March 2024 in local time. downloadsTree() prints the days in local
// time too, so the expected texts hold in whatever time zone the test runs.
quint64 downloadsAt(int day, int hour, int minute = 0) {
    return quint64(QDateTime(QDate(2024, 3, day), QTime(hour, minute)).toMSecsSinceEpoch());
}

// The tree as text: "MM-dd: key key | MM-dd: key".
QString downloadsTree(const ModelItemBase *root) {
    // The casts rest on the shape of the tree: children of the root are days, children of a day
    // are files. A root without days gives an empty text.
    QStringList days;
    for (const ModelItemBase *day : root->items()) {
        QString text =
            QDateTime::fromMSecsSinceEpoch(qint64(static_cast<const ModelItemDate *>(day)->time()))
                .toString(QStringLiteral("MM-dd:"));
        for (const ModelItemBase *file : day->items()) {
            text += QLatin1Char(' ') + static_cast<const ModelItemFile *>(file)->key();
        }
        days << text;
    }
    return days.join(QStringLiteral(" | "));
}

// The pane with its stand-ins, the model under QAbstractItemModelTester throughout.
struct Pane {
    Pane() {
        pane.setSender(&sender);
        pane.setConfirm(&confirm);
        pane.resize(520, 800);
    }
    // Objects given to deleteLater() are deleted here, while the pane and its model still exist,
    // since this body runs before the members are destroyed. The null receiver means the pending
    // deletions of all objects.
    ~Pane() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The key of the last request of that name.
    QString lastKey(const QString &name) const {
        // The search runs from the newest frame backwards, because a test may have sent the same
        // request more than once and the pane heeds the newest key.
        for (int i = sender.frames.size() - 1; i >= 0; --i) {
            if (sender.frames[i].name != name) continue;
            // A payload is either a JSON object with a "key" or the bare key itself. Text that is
            // not JSON parses to an empty object, and then the whole payload is returned as the
            // key.
            const QJsonObject object =
                QJsonDocument::fromJson(sender.frames[i].payload.toUtf8()).object();
            return object.isEmpty() ? sender.frames[i].payload : object.value("key").toString();
        }
        return QString();
    }
    // Asks for the list and answers with the fixture of python3 under the request's key.
    bool loadFixture(const QJsonObject &fixture) {
        // The request has to come first: the pane applies a list only under the key it last asked
        // with. That key replaces the one in the fixture, in a copy, so the shared fixture stays
        // as python3 wrote it. The result tells whether the list was taken.
        pane.toRequestFileList();
        QJsonObject answer = fixture;
        answer.insert("key", lastKey("getFileList"));
        pane.onRequestFileList(downloadsJson(answer));
        return pane.showsList();
    }
    void tick() {
        // The timer event is made by hand and delivered before sendEvent() returns, so a test can
        // count requests tick by tick without waiting seconds. It carries the id of the running
        // poll timer, so the poll must be running when this is called.
        QTimerEvent tick(pane.pollTimerId());
        QCoreApplication::sendEvent(&pane, &tick);
    }
    // Walks the days in turn and returns null for a key that is in none of them. Tests use the
    // null to prove that an unknown entry made no row; those that use the result directly must ask
    // for a key known to be listed.
    ModelItemFile *file(const QString &key) const {
        for (const ModelItemBase *day : pane.model()->root()->items()) {
            for (ModelItemBase *item : day->items()) {
                auto *file = static_cast<ModelItemFile *>(item);
                if (file->key() == key) return file;
            }
        }
        return nullptr;
    }
    // The row rectangle of a file in the view.
    QRect rowOf(const QString &key) const {
        // The key must be in the list. The rectangle is in viewport coordinates, the same that the
        // delegate's layout and the simulated clicks on the viewport work in.
        return pane.view()->visualRect(pane.model()->index(file(key)));
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // tester goes before the model it watches, and the pane before the sender and the box it
    // points to.
    RecordingSender sender;
    RecordingConfirm confirm;
    DownloadFileTree pane;
    // Built after the pane because it needs the pane's model. From then on each change of the
    // model is checked, and an inconsistent one fails the running test.
    QAbstractItemModelTester tester{pane.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest};
};

} // namespace

// Tests of single items, the model and the delegate build just what they need; tests of the pane
// each make a fresh Pane, so no rows, keys or timers carry over. What they share is the python3
// fixture and the global scale. A pane test mostly runs one loop: cause a request, read its key or
// payload from the recording sender, hand the pane an answer, then compare the tree, the timer and
// the frames.
class DownloadsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other tests; a failed check here makes QtTest skip them all.
    void initTestCase() {
        // The items' "~ModelItemBase" lines would fill the test's output.
        QLoggingCategory::setFilterRules(QStringLiteral("lanternix.downloads.debug=false"));
        // The tests run at 100 %. rowSizes() is the one that changes the scale, and it sets it
        // back itself.
        LC::SetRealScale(LC::dbisOne);
        LC::init();
        QVERIFY(_folder.isValid());
        // One run of the script serves all tests. The folder passed to it lives as long as the
        // test object.
        const PythonResult list =
            runPythonFile(fixturePath("webhelper/downloads.py"), {"key", _folder.path()});
        QVERIFY2(list.ok, qPrintable(list.error));
        _fixture = QJsonDocument::fromJson(list.output).object();
        // Output that is not JSON would parse to an empty object with 0 entries, so a broken
        // fixture is caught here and not as puzzling failures in the tests that load it.
        QCOMPARE(_fixture.value("data").toArray().size(), 5);
    }

    void formatFileSize_data() {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << quint64(0) << "0.0 B";
        QTest::newRow("1023") << quint64(1023) << "1023.0 B";
        QTest::newRow("1024") << quint64(1024) << "1.0 KB";
        QTest::newRow("1536") << quint64(1536) << "1.5 KB";
        // The text is cut after one decimal, not rounded: 1,048,575 / 1024 is 1023.999, which
        // rounding would turn into "1024.0 KB". The unit changes exactly at the power of 1024.
        QTest::newRow("2^20 - 1") << quint64((1 << 20) - 1) << "1023.9 KB";
        QTest::newRow("2^20") << quint64(1 << 20) << "1.0 MB";
        QTest::newRow("2^30 - 1") << quint64((1u << 30) - 1) << "1023.9 MB";
        QTest::newRow("2^30") << quint64(1u << 30) << "1.0 GB";
        // GB is the largest unit, so 5 * 1024 GB stays "5120.0 GB".
        QTest::newRow("5 TB") << (quint64(5) << 40) << "5120.0 GB";
    }
    void formatFileSize() {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        // The leading colons are needed: inside the class the plain name means this test slot,
        // which hides the free function.
        QCOMPARE(::formatFileSize(bytes), text);
    }

    // Entries applied in turn, and the percentage text after each.
    void progressText_data() {
        QTest::addColumn<QStringList>("entries"); // "size offset"
        QTest::addColumn<QStringList>("texts");
        // The first offset of 0 gives no text. 453 of 1000 gives "45.3 %", the same offset again
        // keeps it, and 1200 of 1000 is held at "100 %". Whole percentages carry no decimal.
        QTest::newRow("a first 0, then on")
            << QStringList{"1000 0", "1000 453", "1000 453", "1000 1000", "1000 1200"}
            << QStringList{"", "45.3 %", "45.3 %", "100 %", "100 %"};
        QTest::newRow("no size yet") << QStringList{"0 500"} << QStringList{""};
        // unused
        QTest::newRow("a size learned later waits for the next offset")
            << QStringList{"0 500", "1000 500", "1000 600"} << QStringList{"", "", "60 %"};
        QTest::newRow("a first offset above 0") << QStringList{"1000 5"} << QStringList{"0.5 %"};
    }
    // One item takes all entries of a row, since the text depends on what came before. With "0
    // 500", "1000 500", "1000 600" the second entry brings the size but no new offset, so the text
    // stays empty until 600 arrives and gives "60 %".
    void progressText() {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, texts);
        ModelItemFile file(RunningKey);
        for (int i = 0; i < entries.size(); ++i) {
            const QStringList values = entries[i].split(' ');
            file.fromJson({{"key", RunningKey},
                           {"fileSize", values[0].toDouble()},
                           {"downloadOffset", values[1].toDouble()}});
            QCOMPARE(file.downloadOffsetText(), texts[i]);
        }
    }

    // Entries of another key, members left out, and values of the wrong kind.
    void entryRules() {
        // The key guards the whole entry: the one for NotesKey changes neither name nor status.
        // For the right key, a member left out keeps its value, while a member of the wrong kind
        // resets it.
        ModelItemFile file(PhotoKey);
        file.fromJson({{"key", PhotoKey}, {"name", "a.png"}, {"status", 2}, {"fileSize", 10}});
        file.fromJson({{"key", NotesKey}, {"name", "other.txt"}, {"status", 3}});
        QCOMPARE(file.name(), QStringLiteral("a.png"));
        QCOMPARE(file.status(), 2);
        // The name is left out and stays "a.png". The status text "two" gives 0, not the earlier
        // 2; the size -5 gives 0, not the earlier 10; and the time 1e300, too large for 64 bits,
        // gives 0 as well.
        file.fromJson({{"key", PhotoKey},
                       {"status", "two"},
                       {"fileExists", "yes"},
                       {"fileSize", -5},
                       {"createTime", 1e300}});
        QCOMPARE(file.name(), QStringLiteral("a.png"));
        QCOMPARE(file.status(), 0);
        QCOMPARE(file.fileExists(), false);
        QCOMPARE(file.fileSize(), quint64(0));
        QCOMPARE(file.createTime(), quint64(0));
    }

    // The gray icon only for a finished file that is missing; endings are case-sensitive.
    void icons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("exists"); // the "fileExists" values sent in turn
        QTest::addColumn<QString>("icon");   // "normal", "gray" of the name, or "other"
        QTest::newRow("finished, there") << "a.pdf" << 2 << "1"
                                         << "normal";
        QTest::newRow("finished, missing") << "a.pdf" << 2 << "0"
                                           << "gray";
        QTest::newRow("running, missing") << "a.pdf" << 1 << "0"
                                          << "normal";
        QTest::newRow("failed, missing") << "a.pdf" << 3 << "0"
                                         << "normal";
        // Two entries go in, first missing and then there. The expected icon is still the gray
        // one: the icon chosen with the first entry is not chosen again when the file returns.
        QTest::newRow("missing, then back") << "a.pdf" << 2 << "01"
                                            << "gray";
        QTest::newRow("PDF in capitals") << "REPORT.PDF" << 2 << "1"
                                         << "other";
    }
    void icons() {
        QFETCH(QString, name);
        QFETCH(int, status);
        QFETCH(QString, exists);
        QFETCH(QString, icon);
        ModelItemFile file(PhotoKey);
        // Before the first entry there is no name to choose an icon by, so the pointer is null.
        QVERIFY(!file.icon());
        for (const QChar flag : exists) {
            file.fromJson({{"key", PhotoKey},
                           {"name", name},
                           {"status", status},
                           {"fileExists", flag == QLatin1Char('1')}});
        }
        // The icons are compared as pointers, not as images, so the store must hand out the same
        // pixmap each time it is asked for the same name.
        Resource *store = Resource::ShareInstance();
        QPixmap *expected = icon == "gray"    ? store->fileGrayIcon(name)
                            : icon == "other" ? store->otherIcon()
                                              : store->fileIcon(name);
        QCOMPARE(file.icon(), expected);
        // Guards against a store that returns one pixmap for both kinds, which would let the
        // comparison above pass without proving anything.
        QVERIFY(file.icon() !=
                (icon == "gray" ? store->fileIcon(name) : store->fileGrayIcon(name)));
    }

    // Up to 4 characters as they are; a name that fits whole; else the longest head that
    // fits with "..." and the last five characters.
    void nameText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::newRow("four characters, no room") << "a.gz" << 1;
        QTest::newRow("fits") << "report.pdf" << 1000;
        QTest::newRow("narrow") << "quarterly-report-of-the-northern-region.pdf" << 150;
        QTest::newRow("very narrow") << "quarterly-report-of-the-northern-region.pdf" << 40;
        QTest::newRow("no room at all") << "quarterly-report.pdf" << 0;
    }
    void nameText() {
        QFETCH(QString, name);
        QFETCH(int, width);
        // The reference below and the item measure with the same metrics, so the expected text is
        // right for whatever font the machine has.
        const QFontMetrics metrics(LC::font());
        ModelItemFile file(PhotoKey);
        file.setName(name);
        QString expected = name;
        if (name.size() > 4 && metrics.horizontalAdvance(name) > width) {
            // The reference: the longest prefix of tail + "..." + head that fits.
            const QString probe = name.right(5) + "..." + name.left(name.size() - 5);
            // Tail and dots take the first 8 characters of the probe, so a prefix of n characters
            // leaves n - 8 for the head. If 20 characters fit, the name shows its first 12, then
            // "..." and the last five. If fewer than 8 fit, the head is empty and the dots with
            // the tail are shown even though they are wider than the room.
            int fits = 0;
            for (int n = 0; n < probe.size(); ++n) {
                if (metrics.horizontalAdvance(probe.left(n)) <= width) fits = n;
            }
            expected = name.left(qMax(fits - 8, 0)) + "..." + name.right(5);
        }
        QCOMPARE(file.nameText(width, metrics), expected);
        // Asked again with nothing changed, the item must give the same text, whatever it kept
        // from the first call.
        QCOMPARE(file.nameText(width, metrics), expected);
        // A new name is measured afresh.
        file.setName(name + "x");
        // The added letter changes the tail of a shortened name too: "a.gz" at width 1 becomes the
        // five characters "a.gzx", which no longer count as short and give "...a.gzx".
        QVERIFY(file.nameText(width, metrics) != expected || name.size() <= 3);
    }

    // Days newest first, each holding only its own files newest first; equal times keep the
    // order they came in; a day between two known ones goes between them.
    void dayPlacement() {
        // Declared before the model and the tester, the root outlives both.
        ModelItemRoot root;
        DownloadFileModel model(&root);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The order of arrival is chosen to reach each kind of place: n3 has the time of n2 and
        // goes after it, o1 opens a day at the end, m1 one in the middle, n0 goes to the front of
        // a day already there, and z1 opens a day at the top. m1 and m2, at 23:59 and 00:00, are
        // the two edges of one day.
        const QList<QPair<QString, quint64>> arrivals{
            {"n1", downloadsAt(5, 15)}, {"n2", downloadsAt(5, 11)},     {"n3", downloadsAt(5, 11)},
            {"o1", downloadsAt(1, 8)},  {"m1", downloadsAt(3, 23, 59)}, {"n0", downloadsAt(5, 23)},
            {"m2", downloadsAt(3, 0)},  {"z1", downloadsAt(9, 0, 1)},
        };
        for (const auto &arrival : arrivals) {
            auto *file = new ModelItemFile(arrival.first);
            file->setCreateTime(arrival.second);
            model.insertItem(file);
        }
        QCOMPARE(downloadsTree(&root),
                 QStringLiteral("03-09: z1 | 03-05: n0 n1 n2 n3 | 03-03: m1 m2 | 03-01: o1"));
        // A day carries its midnight, not the time of the file that opened it: 03-03 was opened by
        // m1 at 23:59, yet its time is 00:00.
        QCOMPARE(static_cast<ModelItemDate *>(root.items()[2])->time(), downloadsAt(3, 0));
        // Row 1 is 03-05 with four files. The index looked up from the item n2 must equal the one
        // built from row 2 under that day, and its parent must lead back to the day.
        const QModelIndex day = model.index(1, 0);
        QCOMPARE(model.rowCount(day), 4);
        QCOMPARE(model.index(root.items()[1]->items()[2]), model.index(2, 0, day));
        QCOMPARE(model.parent(model.index(2, 0, day)), day);
        // The model has one column, so column 1 gives no index; the root is the invisible parent
        // of the days and has none either. A day is enabled but cannot be selected.
        QVERIFY(!model.index(0, 1).isValid());
        QVERIFY(!model.index(&root).isValid());
        QCOMPARE(model.flags(day), Qt::ItemIsEnabled);
    }

    // Only the answer to the newest list request is applied, once.
    void newestListKeyWins() {
        Pane p;
        p.pane.toRequestFileList();
        const QString first = p.lastKey("getFileList");
        p.pane.toRequestFileList();
        const QString second = p.lastKey("getFileList");
        QVERIFY(first != second);
        QCOMPARE(p.sender.frames.size(), 2);
        QCOMPARE(p.sender.frames[0].category, QStringLiteral("webfile"));
        const QJsonArray one{downloadsEntry(PhotoKey, downloadsAt(5, 11))};
        // The first key was replaced by the second request, so its answer must leave the pane
        // empty although its content is well formed.
        p.pane.onRequestFileList(downloadsJson({{"key", first}, {"data", one}}));
        QVERIFY(!p.pane.showsList());
        QCOMPARE(p.pane.model()->rowCount(), 0);
        p.pane.onRequestFileList(downloadsJson({{"key", second}, {"data", one}}));
        QVERIFY(p.pane.showsList());
        // Files are hidden under a collapsed day, so the pane has to expand the days a list
        // brings.
        QVERIFY(p.pane.view()->isExpanded(p.pane.model()->index(0, 0)));
        const QJsonArray two{downloadsEntry(NotesKey, downloadsAt(4, 18))};
        // The second key was used up by the answer before. The same key with another file changes
        // nothing, so 03-04 does not appear.
        p.pane.onRequestFileList(downloadsJson({{"key", second}, {"data", two}}));
        QCOMPARE(downloadsTree(p.pane.model()->root()), "03-05: " + PhotoKey);
        // Bytes that do not parse, and no bytes at all, are ignored and leave the listed day in
        // place.
        p.pane.onRequestFileList(QByteArray("not json"));
        p.pane.onRequestFileList(QByteArray());
        QCOMPARE(p.pane.model()->rowCount(), 1);
    }

    // A file in the list keeps its day and its place: a later list or progress entry that
    // gives it another creation time changes the rest of it only.
    void placedFileKeepsItsDay() {
        Pane p;
        p.pane.toRequestFileList();
        p.pane.onRequestFileList(downloadsJson(
            {{"key", p.lastKey("getFileList")},
             {"data", QJsonArray{downloadsEntry(PhotoKey, downloadsAt(5, 11), "a.png"),
                                 downloadsEntry(NotesKey, downloadsAt(5, 9))}}}));
        p.pane.toRequestFileList();
        QJsonObject moved = downloadsEntry(PhotoKey, downloadsAt(1, 8), "b.png");
        // Status 1 makes the file a running one. Without it the tick further down would find
        // nothing to ask for, and there would be no progress key to answer under.
        moved.insert("status", 1);
        p.pane.onRequestFileList(downloadsJson(
            {{"key", p.lastKey("getFileList")},
             {"data", QJsonArray{moved, downloadsEntry(TalkKey, downloadsAt(4, 18))}}}));
        // NotesKey is not in the second list and still stays: a later list updates and adds, but
        // does not remove. TalkKey is new and gets its day below 03-05.
        QCOMPARE(downloadsTree(p.pane.model()->root()),
                 "03-05: " + PhotoKey + " " + NotesKey + " | 03-04: " + TalkKey);
        QCOMPARE(p.file(PhotoKey)->createTime(), downloadsAt(5, 11));
        QCOMPARE(p.file(PhotoKey)->name(), QStringLiteral("b.png"));
        p.tick();
        p.pane.onRequestFileDownloadOffset(downloadsJson(
            {{"key", p.lastKey("getDownloadOffset")},
             {"data", QJsonArray{QJsonObject{{"key", PhotoKey}, {"createTime", -1}}}}}));
        QCOMPARE(p.file(PhotoKey)->createTime(), downloadsAt(5, 11));
        QCOMPARE(downloadsTree(p.pane.model()->root()),
                 "03-05: " + PhotoKey + " " + NotesKey + " | 03-04: " + TalkKey);
    }

    // The fixture of python3 in three days, newest first.
    void fixtureList() {
        Pane p;
        QVERIFY(p.loadFixture(_fixture));
        QCOMPARE(downloadsTree(p.pane.model()->root()), "03-05: " + RunningKey + ' ' + PhotoKey +
                                                            " | 03-04: " + NotesKey + ' ' +
                                                            SetupKey + " | 03-01: " + TalkKey);
        QCOMPARE(p.file(RunningKey)->downloadOffsetText(), QStringLiteral("45.3 %"));
        // 1,000,000 / 1024 is 976.56, cut to 976.5.
        QCOMPARE(p.file(RunningKey)->fileSizeText(), QStringLiteral("976.5 KB"));
        QCOMPARE(p.file(TalkKey)->fileSizeText(), QStringLiteral("700.0 MB"));
        QVERIFY(p.file(PhotoKey)->fileExists());
        QVERIFY(!p.file(NotesKey)->fileExists());
        QCOMPARE(p.file(NotesKey)->icon(), Resource::ShareInstance()->fileGrayIcon("notes.txt"));
    }

    // The poll asks every second for the running files, under a new key; an unanswered
    // request is replaced on the fourth tick after it, and the replaced one's answer is
    // dropped. With nothing running the poll stops.
    void poll() {
        Pane p;
        QVERIFY(p.loadFixture(_fixture));
        QVERIFY(p.pane.pollTimerId() != 0);
        // The signal carries the request's key and the list of file keys, so the spy counts the
        // requests and also gives the keys that the answers below need.
        QSignalSpy asked(&p.pane, &DownloadFileTree::requestFileDownloadOffsetList);
        p.tick();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0][1].toStringList(), QStringList{RunningKey});
        const QJsonObject request =
            QJsonDocument::fromJson(p.sender.frames.last().payload.toUtf8()).object();
        QCOMPARE(p.sender.frames.last().name, QStringLiteral("getDownloadOffset"));
        QCOMPARE(request.value("fileList").toArray(), QJsonArray{RunningKey});
        const QString stale = request.value("key").toString();
        QCOMPARE(stale, asked[0][0].toString());

        // These three ticks fall while the request is still open and must send nothing; the tick
        // after them gives up waiting and asks anew.
        for (int skipped = 0; skipped < 3; ++skipped) p.tick();
        QCOMPARE(asked.size(), 1);
        p.tick();
        QCOMPARE(asked.size(), 2);
        const QString fresh = asked[1][0].toString();
        QVERIFY(fresh != stale);

        // Builds a progress answer for the running file under a chosen request key. The second
        // entry names a file that is not listed; progress may update rows but must not create one.
        const auto progress = [&](const QString &key, double offset, int status) {
            return downloadsJson({{"key", key},
                                  {"data", QJsonArray{QJsonObject{{"key", RunningKey},
                                                                  {"fileSize", 1000000},
                                                                  {"downloadOffset", offset},
                                                                  {"status", status},
                                                                  {"fileExists", true}},
                                                      QJsonObject{{"key", "ff"}, {"status", 1}}}}});
        };
        p.pane.onRequestFileDownloadOffset(progress(stale, 900000, 1));
        QCOMPARE(p.file(RunningKey)->downloadOffsetText(), QStringLiteral("45.3 %"));
        // 600,000 of 1,000,000 gives "60 %". This answer also closes the request, so the next one
        // under the same key is dropped and 70 % never shows.
        p.pane.onRequestFileDownloadOffset(progress(fresh, 600000, 1));
        QCOMPARE(p.file(RunningKey)->downloadOffsetText(), QStringLiteral("60 %"));
        QVERIFY(!p.file("ff"));
        p.pane.onRequestFileDownloadOffset(progress(fresh, 700000, 1)); // answered already
        QCOMPARE(p.file(RunningKey)->downloadOffsetText(), QStringLiteral("60 %"));

        // After an answer the very next tick asks again; the wait of several ticks applies to open
        // requests only.
        p.tick();
        QCOMPARE(asked.size(), 3);
        p.pane.onRequestFileDownloadOffset(progress(asked[2][0].toString(), 1000000, 2));
        QCOMPARE(p.file(RunningKey)->status(), 2);
        // The answer that finishes the last running file does not stop the timer itself. The next
        // tick finds nothing to ask for, stops it and sends no request.
        p.tick();
        QCOMPARE(p.pane.pollTimerId(), 0);
        QCOMPARE(asked.size(), 3);

        // A restart of a key the pane does not know changes nothing; of a known one it runs
        // again and the poll starts.
        p.pane.onRestartDownloadResponse(downloadsJson({{"key", "k"}, {"fileKey", "unknown"}}));
        p.pane.onRestartDownloadResponse(downloadsJson({{"fileKey", SetupKey}}));
        // Neither answer counted: one names an unlisted file, the other has no "key". SetupKey is
        // therefore still failed.
        QCOMPARE(p.pane.pollTimerId(), 0);
        QCOMPARE(p.file(SetupKey)->status(), 3);
        // The "key" has to be present but need not match a request, since none was sent here; the
        // row is found by "fileKey".
        p.pane.onRestartDownloadResponse(downloadsJson({{"key", "k"}, {"fileKey", SetupKey}}));
        QCOMPARE(p.file(SetupKey)->status(), 1);
        QVERIFY(p.pane.pollTimerId() != 0);
    }

    // An empty list leaves the pane empty; its poll stops at the first tick.
    void emptyList() {
        Pane p;
        p.pane.toRequestFileList();
        p.pane.onRequestFileList(
            downloadsJson({{"key", p.lastKey("getFileList")}, {"data", QJsonArray()}}));
        QVERIFY(!p.pane.showsList());
        // The answer to the list request starts the timer even without rows; it is the tick that
        // notices there is nothing to poll.
        QVERIFY(p.pane.pollTimerId() != 0);
        p.tick();
        QCOMPARE(p.pane.pollTimerId(), 0);
        // The one frame is the list request, so the tick sent nothing.
        QCOMPARE(p.sender.frames.size(), 1);
    }

    // The delete mark asks for confirmation; the request goes out once accepted, and the row
    // goes only with the answer. The last file of a day takes the day with it, the last
    // file of all shows the empty state.
    void removals() {
        Pane p;
        QVERIFY(p.loadFixture(_fixture));
        // The pane has to be on screen before rows are measured and clicked, and the check of
        // visible labels at the end depends on it too.
        p.pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.pane));
        const QRect row = p.rowOf(TalkKey);
        const auto layout = p.pane.delegate()->fileRowLayout(row, *p.file(TalkKey));
        // Counted after the wait for the window, because the poll timer may have sent a request of
        // its own while events were running.
        const int framesBefore = p.sender.frames.size();
        QTest::mouseClick(p.pane.view()->viewport(), Qt::LeftButton, {},
                          layout.deleteMark.center());
        QCOMPARE(p.confirm.questions.size(), 1);
        QCOMPARE(p.confirm.questions[0].text, QStringLiteral("Delete this download record?"));
        QCOMPARE(p.confirm.questions[0].okText, QStringLiteral("Delete"));
        QCOMPARE(p.sender.frames.size(), framesBefore); // nothing before the user agrees
        p.confirm.acceptLast();
        QCOMPARE(p.sender.frames.last().name, QStringLiteral("removeHistory"));
        const QJsonObject request =
            QJsonDocument::fromJson(p.sender.frames.last().payload.toUtf8()).object();
        QCOMPARE(request.value("fileKey").toString(), TalkKey);
        QCOMPARE(request.value("key").toString().size(), 32);
        QCOMPARE(p.pane.model()->rowCount(), 3);

        // The first answer names an unlisted file and the second lacks "key"; both are ignored, so
        // the three days remain.
        p.pane.onRemoveHistoryResponse(downloadsJson({{"key", "k"}, {"fileKey", "unknown"}}));
        p.pane.onRemoveHistoryResponse(downloadsJson({{"fileKey", TalkKey}}));
        QCOMPARE(p.pane.model()->rowCount(), 3);
        p.pane.onRemoveHistoryResponse(downloadsJson({{"key", "k"}, {"fileKey", TalkKey}}));
        QCOMPARE(downloadsTree(p.pane.model()->root()), "03-05: " + RunningKey + ' ' + PhotoKey +
                                                            " | 03-04: " + NotesKey + ' ' +
                                                            SetupKey);
        // RunningKey and PhotoKey together empty 03-05, which disappears. NotesKey leaves SetupKey
        // behind in 03-04, so that day stays.
        for (const QString &key : {RunningKey, PhotoKey, NotesKey}) {
            p.pane.onRemoveHistoryResponse(downloadsJson({{"key", "k"}, {"fileKey", key}}));
        }
        QCOMPARE(downloadsTree(p.pane.model()->root()), "03-04: " + SetupKey);
        QVERIFY(p.pane.showsList());
        p.pane.onRemoveHistoryResponse(downloadsJson({{"key", "k"}, {"fileKey", SetupKey}}));
        QCOMPARE(p.pane.model()->rowCount(), 0);
        QVERIFY(!p.pane.showsList());
        // With no rows left, the foot with the "Clean" button is hidden as well.
        QVERIFY(p.pane.foot()->isHidden());
        const auto labels = p.pane.findChildren<QLabel *>();
        // The main program's text is shown as it stands, never as markup.
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
            return label->isVisible() && label->text() == QLatin1String("Download Empty") &&
                   label->textFormat() == Qt::PlainText;
        }));
    }

    // "Clean" asks first and clears the list only when the main program's answer comes.
    void cleanWaitsForTheAnswer() {
        Pane p;
        QVERIFY(p.loadFixture(_fixture));
        const int framesBefore = p.sender.frames.size();
        // click() works on a button that is not on screen, so this test does not show the pane.
        p.pane.foot()->button()->click();
        QCOMPARE(p.confirm.questions.size(), 1);
        QCOMPARE(p.confirm.questions[0].text, QStringLiteral("Clean all download records?"));
        QCOMPARE(p.sender.frames.size(), framesBefore);
        p.confirm.acceptLast();
        QCOMPARE(p.sender.frames.last().name, QStringLiteral("removeAllHistory"));
        QCOMPARE(p.pane.model()->rowCount(), 3);
        QVERIFY(p.pane.showsList());
        // An answer without "key" does not count, even for clearing the list; with one, whatever
        // its text, it does.
        p.pane.onRemoveAllHistoryResponse(downloadsJson({{"fileKey", "x"}}));
        QCOMPARE(p.pane.model()->rowCount(), 3);
        p.pane.onRemoveAllHistoryResponse(downloadsJson({{"key", "any"}}));
        QCOMPARE(p.pane.model()->rowCount(), 0);
        QVERIFY(!p.pane.showsList());
        // Nothing is left to poll for, and a late progress answer finds nothing.
        p.pane.onRequestFileDownloadOffset(downloadsJson({{"key", "any"}, {"data", QJsonArray()}}));
        QVERIFY(!p.file(RunningKey));
    }

    // The clickable spots by status: the delete mark on every file row, the link text only
    // where one is drawn. Left clicks become the view's requests; the right button does
    // nothing.
    void rowSpots_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("linkAction"); // at the link's place; "" for none
        QTest::newRow("running") << RunningKey << "";
        QTest::newRow("finished") << PhotoKey << "openfilefolder";
        QTest::newRow("finished, missing") << NotesKey << "";
        QTest::newRow("failed") << SetupKey << "redownloadfile";
    }
    void rowSpots() {
        QFETCH(QString, key);
        QFETCH(QString, linkAction);
        Pane p;
        QVERIFY(p.loadFixture(_fixture));
        p.pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.pane));
        ModelItemFile *file = p.file(key);
        const QModelIndex index = p.pane.model()->index(file);
        const QRect row = p.rowOf(key);
        // The layout depends on the item as well as the rectangle: its link is empty for a row
        // without one. That is why the place of the link is taken from PhotoKey's item, laid out
        // in this same row.
        const auto layout = p.pane.delegate()->fileRowLayout(row, *file);
        // Where a finished file's link would be, for the rows without one.
        const QRect linkPlace = p.pane.delegate()->fileRowLayout(row, *p.file(PhotoKey)).link;

        // Asks the delegate what lies at a point. The cursor starts as a shape that no check
        // expects, so a call that left it unset would fail. The link returned through the pointer
        // belongs to the caller: it is clicked once to learn its action word and then deleted.
        const auto spot = [&](const QPoint &point) {
            Qt::CursorShape cursor = Qt::IBeamCursor;
            ILink *found = nullptr;
            p.pane.delegate()->getState(point, row, index, cursor, found);
            QString action;
            if (found) {
                found->onClick(Qt::LeftButton,
                               [&](const QString &word, const QString &) { action = word; });
                delete found;
            }
            return qMakePair(action, cursor);
        };
        QCOMPARE(spot(layout.deleteMark.center()),
                 qMakePair(QStringLiteral("removedownloadfile"), Qt::PointingHandCursor));
        QCOMPARE(
            spot(linkPlace.center()),
            qMakePair(linkAction, linkAction.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor));
        // A point about a quarter of the way across the row, away from both the mark and the link:
        // no action and a plain arrow.
        QCOMPARE(spot(row.center() - QPoint(row.width() / 4, 0)),
                 qMakePair(QString(), Qt::ArrowCursor));
        QCOMPARE(layout.link.isEmpty(), linkAction.isEmpty());

        // From here the real path is tested, from a click on the viewport to the signal of the
        // view and the frame that the pane sends.
        QSignalSpy removals(p.pane.view(), &TreeView::removeDownloadFile);
        QSignalSpy opens(p.pane.view(), &TreeView::openFileFoler);
        QSignalSpy again(p.pane.view(), &TreeView::redownloadFile);
        QWidget *viewport = p.pane.view()->viewport();
        QTest::mouseClick(viewport, Qt::RightButton, {}, layout.deleteMark.center());
        QTest::mouseClick(viewport, Qt::RightButton, {}, linkPlace.center());
        QCOMPARE(removals.size() + opens.size() + again.size(), 0);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, linkPlace.center());
        QCOMPARE(opens.size(), linkAction == "openfilefolder" ? 1 : 0);
        QCOMPARE(again.size(), linkAction == "redownloadfile" ? 1 : 0);
        if (!opens.isEmpty()) {
            QCOMPARE(opens[0][0].toString(), key);
            // Opening the folder sends the bare key as payload, whereas the restart below sends an
            // object with "fileKey". PhotoKey can stand here because it is the one data row with
            // that link.
            QCOMPARE(p.sender.frames.last(), (SentFrame{"webfile", "openFileFolder", PhotoKey}));
        }
        if (!again.isEmpty()) {
            QCOMPARE(p.sender.frames.last().name, QStringLiteral("restartDownload"));
            QCOMPARE(QJsonDocument::fromJson(p.sender.frames.last().payload.toUtf8())
                         .object()
                         .value("fileKey")
                         .toString(),
                     key);
        }
        // Over the delete mark the pointer is a hand; over the day band it stays as it was.
        p.pane.view()->updateCursor(layout.deleteMark.center());
        QCOMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);
        // The pointer is a hand from the mark before. Finding it still a hand over the band, not
        // an arrow, shows that day rows leave the cursor alone.
        const QRect band = p.pane.view()->visualRect(p.pane.model()->index(0, 0));
        p.pane.view()->updateCursor(band.center());
        QCOMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);
    }

    // The sizes of the rows at each scale.
    void rowSizes_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QList<int>>("sizes"); // width, day, file, side, track, small, large
        // The sizes at 100 % are the base, and the others are scaled and cut to whole pixels: at
        // 125 % the day height 30 gives 37.5 and becomes 37, the side 58 gives 72.5 and becomes
        // 72.
        QTest::newRow("100 %") << int(LC::dbisOne) << QList<int>{300, 30, 120, 58, 150, 12, 14};
        QTest::newRow("125 %") << int(LC::dbisOneAndQuarter)
                               << QList<int>{375, 37, 150, 72, 187, 15, 17};
        QTest::newRow("150 %") << int(LC::dbisOneAndHalf)
                               << QList<int>{450, 45, 180, 87, 225, 18, 21};
        QTest::newRow("200 %") << int(LC::dbisTwo) << QList<int>{600, 60, 240, 116, 300, 24, 28};
    }
    void rowSizes() {
        QFETCH(int, scale);
        QFETCH(QList<int>, sizes);
        // The delegate takes its sizes from the scale when it is built, so the scale is set for
        // that moment alone. Setting it back before the first check keeps a failure, which leaves
        // the function early, from passing the scale on to other tests.
        LC::SetRealScale(LC::DBIScale(scale));
        DownloadFileDelegate delegate;
        LC::SetRealScale(LC::dbisOne);
        ModelItemRoot root;
        DownloadFileModel model(&root);
        auto *file = new ModelItemFile(RunningKey);
        file->fromJson({{"key", RunningKey},
                        {"name", "a.bin"},
                        {"status", 1},
                        {"fileSize", 1000},
                        {"downloadOffset", 1000}});
        model.insertItem(file);
        const QStyleOptionViewItem option;
        QCOMPARE(delegate.sizeHint(option, model.index(0, 0)), QSize(sizes[0], sizes[1]));
        QCOMPARE(delegate.sizeHint(option, model.index(file)), QSize(sizes[0], sizes[2]));
        // The row is wider than the size hint, to show that the margins hold to its edges. At 100
        // % row.right() is 799, so the delete mark must end at pixel 740 (740 + 1 = 799 - 58).
        const QRect row(0, 0, 800, sizes[2]);
        const auto layout = delegate.fileRowLayout(row, *file);
        QCOMPARE(layout.content.left(), sizes[3]);
        QCOMPARE(layout.deleteMark.right() + 1, row.right() - sizes[3]);
        // The progress track has a fixed length per scale and does not stretch with the row.
        QCOMPARE(layout.trackRight - layout.trackLeft, sizes[4]);
        QCOMPARE(delegate.smallFont().pixelSize(), sizes[5]);
        QCOMPARE(delegate.largeFont().pixelSize(), sizes[6]);
    }

private:
    // Removed from disk when the test object is destroyed, after the last test.
    QTemporaryDir _folder;
    // Filled once by initTestCase() and only read afterwards; loadFixture() changes a copy.
    QJsonObject _fixture;
};

// This main creates a QApplication, which the widgets, pixmaps and fonts used here need.
QTEST_MAIN(DownloadsTest)
#include "tst_downloads.moc"
