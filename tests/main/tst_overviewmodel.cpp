// The shared-files list's rows: newest-first insertion with a date row per local day (also
// across a 23-hour day), arrival order, removal taking emptied date rows along, the hit test,
// the selection, the row kinds a stored message makes, the cloud category rows and model, and
// the file row's icon, texts, transfer states, download naming and menu.

#include "app/AppResources.h"
#include "app/MediaRegistries.h"
#include "lang/lang.h"
#include "lang/mediatexts.h"
#include "main/overview/overviewfilenodes.h"
#include "main/overview/overviewmodel.h"
#include "main/overview/overviewtypecategory.h"
#include "session/message/Attachment.h"
#include "session/message/Message.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeClientIdentity.h"
#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/listview.h"
#include "ui/widgets/popupmenu.h"
#include "ui/widgets/twidget.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

// An entry row of a given time (local), height 40.
OverviewNodePtr entry(const QString &uid, const QDateTime &time) {
    // Built by hand rather than through createOverviewModelNode, so no message or media record
    // stands behind the row. The fixed height makes the expected tops multiples of 40; the date
    // rows the model adds must also come out 40 high for those numbers to hold.
    auto node = std::make_shared<OverviewModelNode>(uid);
    node->type = OverviewModelNode::TypeFile;
    node->time = time;
    node->height = 40;
    return node;
}

// The strings carry no zone suffix, so Qt reads them as local time, the same clock the date rows
// group by.
QDateTime at(const char *text) { return QDateTime::fromString(QLatin1String(text), Qt::ISODate); }

// The rows as "D" for a date row (with its label) and the uid for an entry, with the tops.
QStringList rows(OverviewModel &model) {
    // Label, order and top go into one string, so a single comparison covers sorting, grouping and
    // layout. The cast to the date node relies on the type having been checked first.
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const OverviewModelNode *node = model.nodeByRow(i);
        const QString name =
            node->type == OverviewModelNode::TypeDate
                ? QStringLiteral("D") +
                      static_cast<const OverviewModelDateNode *>(node)->label.plainText()
                : node->uid;
        out << QStringLiteral("%1@%2").arg(name).arg(node->top);
    }
    return out;
}

// Stands in for a stored message. One attachment carries values for the different kinds at once:
// the size shows in a file row, width and height in a picture row, and the length of 75 in an
// audio row as "01:15". Tests that compare those texts depend on the numbers here.
std::unique_ptr<Xmpp::Message> message(const QString &uid, Xmpp::Message::ChatMessageType type,
                                       Xmpp::Message::MessageBurnType burn,
                                       Xmpp::Message::MessageDir dir) {
    auto msg = std::make_unique<Xmpp::Message>(uid);
    msg->setType(type);
    msg->setBurnType(burn);
    msg->setDir(dir);
    msg->setWith(QStringLiteral("u2@tessaly"));
    msg->setSrc(QStringLiteral("u2@tessaly"));
    // Milliseconds since the epoch, as a string; mediaRowTexts compares the row's time with the
    // same instant.
    msg->setTimestamp(QStringLiteral("1700000000000"));
    Xmpp::Attachment attachment;
    attachment.setSourceUrl(QStringLiteral("files/report.pdf"));
    (void)attachment.setSourceSize(2048);
    (void)attachment.setWidth(640);
    (void)attachment.setHeight(480);
    (void)attachment.setAudioLength(75);
    // Set only after the attachment is filled in, so the message does not depend on later changes
    // to the local object.
    msg->setAttachment(attachment);
    return msg;
}

// Keeps the menu's own order, so the comparisons fail on a reordered menu as well as on a wrong
// entry.
QStringList menuTexts(PopupMenu &menu) {
    QStringList out;
    for (QAction *action : menu.actions()) out << action->text();
    return out;
}

} // namespace

// Serves both as the set of tests and as the receiver of the menus' actions. QtTest runs private
// slots only, so the empty menu slots stay public; moved below, they would run as tests. Media,
// style and animation are brought up once and shared, so media records made in one test are still
// there in the next, and tests that build rows from messages use uids of their own.
class OverviewModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<App::BuiltInMedia> _media;
    // Declared before the scope that points to it, so that it is destroyed after that scope.
    FakeClientIdentity _identity;
    std::unique_ptr<ScopedClientIdentity> _useIdentity;

public slots:
    // The menus' slots, so that actions connect.
    void selectMessage() {}
    void setToCategory() {}
    void onClearSelected() {}
    void storeToOrvoCloud() {}
    void cleanFileSelectedItems() {}
    void goToMessage() {}
    void openContextFile() {}
    void showContextInFolder() {}
    void saveContextFile() {}
    void downloadContextFile() {}
    void cancelContextDownload() {}
    void onForwardSelected() {}
    void onDeleteSelected() {}
    void forwardMessage() {}
    void deleteMessage() {}
    void onContextRenameCategory() {}
    void onContextDeleteCategory() {}

private slots:
    // QtTest calls this before the first data function. That matters because iconByFileName_data
    // already reads the icons' cache keys while it fills its table.
    void initTestCase() {
        style::startManager();
        anim::startManager();
        _media = std::make_unique<App::BuiltInMedia>();
        _media->initMedia();
        _useIdentity = std::make_unique<ScopedClientIdentity>(&_identity);
    }
    // Takes down what initTestCase set up, with the identity scope first and the animation manager
    // last. The images are collected while the photo records can still be read, and deleted only
    // after the registries are cleared.
    void cleanupTestCase() {
        _useIdentity.reset();
        // The pictures' cloud images belong to no registry: the test frees them.
        QSet<Image *> images;
        // These are the uids of the picture messages built in factoryTable (type 3, burn 0, dir 1)
        // and in mediaRowTexts. A new test that makes a picture row has to add its uid here, or
        // that row's images are not freed.
        for (const char *id : {"f3-0-1", "img"}) {
            // Thumb, medium and full may point to the same image. The set keeps each pointer once,
            // so qDeleteAll does not delete one twice.
            PhotoData *photo = App::photo(id);
            for (const ImagePtr &image : {photo->thumb, photo->medium, photo->full})
                if (!image->isNull()) images.insert(image.get());
        }
        (void)App::clearMediaRegistries();
        qDeleteAll(images);
        clearAllImages();
        _media->deinitMedia(true);
        _media.reset();
        anim::stopManager();
    }

    // Each insertion is checked with the whole list, because a row that goes in above others has
    // to move them all down: c brings its own date row, so a goes from 40 to 120.
    void orderedInsertion() {
        OverviewModel model;
        QVERIFY(model.insertNode(entry("a", at("2024-05-02T10:00:00"))));
        QCOMPARE(rows(model), QStringList({"D05.02@0", "a@40"}));
        QVERIFY(model.insertNode(entry("b", at("2024-05-02T09:00:00"))));
        QCOMPARE(rows(model), QStringList({"D05.02@0", "a@40", "b@80"})); // one date row
        QVERIFY(model.insertNode(entry("c", at("2024-05-03T08:00:00"))));
        QCOMPARE(rows(model), QStringList({"D05.03@0", "c@40", "D05.02@80", "a@120", "b@160"}));
        QVERIFY(model.insertNode(entry("d", at("2024-05-02T09:00:00")))); // equal time: below
        QCOMPARE(rows(model),
                 QStringList({"D05.03@0", "c@40", "D05.02@80", "a@120", "b@160", "d@200"}));
        const QStringList before = rows(model);
        // A uid already in the list is turned down before its time counts: no second entry
        // appears, and no date row for June 1 either. A null node is refused in the same way.
        QVERIFY(!model.insertNode(entry("a", at("2024-06-01T00:00:00"))));
        QVERIFY(!model.insertNode(nullptr));
        QCOMPARE(rows(model), before);
        // Four entries and two date rows of 40 each.
        QCOMPARE(model.contentHeight(), 240);
    }

    void arrivalOrder() {
        // The entries arrive newest first, and a date row opens wherever the day changes: b ends
        // at 120, so the row for May 1 starts there and c follows at 160.
        OverviewCleanFileModel model;
        for (const auto &[uid, time] :
             std::vector<std::pair<const char *, const char *>>{{"a", "2024-05-03T10:00:00"},
                                                                {"b", "2024-05-03T08:00:00"},
                                                                {"c", "2024-05-01T23:00:00"},
                                                                {"d", "2024-05-01T22:00:00"}})
            QVERIFY(model.insertNode(entry(uid, at(time))));
        QCOMPARE(rows(model),
                 QStringList({"D05.03@0", "a@40", "b@80", "D05.01@120", "c@160", "d@200"}));
    }

    // Before the removal the list is D05.03@0, c@40, D05.02@80, a@120, b@160, D05.01@200, e@240.
    // Taking c out also takes its date row, so the rest moves up by 80; taking a out leaves b
    // under the same date row and moves the rows below up by only 40.
    void removal_data() {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QStringList>("expected");
        // Rows: D05.03 c | D05.02 a b | D05.01 e (the last row of the list).
        QTest::newRow("only entry of a day")
            << "c" << QStringList({"D05.02@0", "a@40", "b@80", "D05.01@120", "e@160"});
        QTest::newRow("one of two keeps it")
            << "a"
            << QStringList({"D05.03@0", "c@40", "D05.02@80", "b@120", "D05.01@160", "e@200"});
        QTest::newRow("only entry at the end")
            << "e" << QStringList({"D05.03@0", "c@40", "D05.02@80", "a@120", "b@160"});
    }
    void removal() {
        QFETCH(QString, removed);
        QFETCH(QStringList, expected);
        OverviewModel model;
        model.insertNode(entry("a", at("2024-05-02T10:00:00")));
        model.insertNode(entry("b", at("2024-05-02T09:00:00")));
        model.insertNode(entry("c", at("2024-05-03T09:00:00")));
        model.insertNode(entry("e", at("2024-05-01T09:00:00")));
        // Selected first, to show that removal also drops the uid from the selection. Otherwise
        // the selection count would include a row that is gone.
        model.addSelectedByUID(removed);
        QVERIFY(model.deleteNodeByUID(removed));
        QCOMPARE(rows(model), expected);
        QCOMPARE(model.selectedNodeCount(), 0);
        // A second removal finds nothing and says so by returning false.
        QVERIFY(!model.deleteNodeByUID(removed));
    }

    // Two models hold the same node through shared pointers, and clearing one must not take the
    // row away from the other. The weak pointer watches the node's lifetime without prolonging it.
    void sharedRowsOutliveAClear() {
        OverviewModel category, search;
        OverviewNodePtr node = entry("a", at("2024-05-02T10:00:00"));
        std::weak_ptr<OverviewModelNode> watch = node;
        category.insertNode(node);
        search.insertNode(node);
        // Drops the test's own reference; with it still held, neither check on the weak pointer
        // would tell anything about the models.
        node.reset();
        category.clear();
        QVERIFY(!watch.expired()); // the search still shows it
        QCOMPARE(search.nodeByUID("a"), watch.lock().get());
        search.clear();
        QVERIFY(watch.expired()); // and nothing leaks once both let go
    }

    // Both ends of a row count as inside it, so a covers 0 to 40 and b covers 40 to 80. The y they
    // share goes to the upper row; 81 lies below the last row and x = -1 left of the list.
    void hitTestAndSelection() {
        OverviewModel model;
        auto a = std::make_shared<OverviewModelNode>("a");
        a->type = OverviewModelNode::TypeFile;
        a->height = 40;
        auto b = std::make_shared<OverviewModelNode>("b");
        b->type = OverviewModelNode::TypeFile;
        b->height = 40;
        // Rows added at the end get no date row, as b's top of 40 shows, and their tops are
        // assigned by refreshY, counted from the row passed in.
        model.addNodeToEnd(a);
        model.addNodeToEnd(b);
        model.refreshY(0);
        QCOMPARE(b->top, 40);
        QCOMPARE(model.nodeByPoint(QPoint(5, 40)), a.get()); // the upper row takes the edge
        QCOMPARE(model.nodeByPoint(QPoint(5, 41)), b.get());
        QCOMPARE(model.nodeByPoint(QPoint(5, 81)), nullptr);
        QCOMPARE(model.nodeByPoint(QPoint(-1, 10)), nullptr);
        const QVector<int> none;
        // With no items there is nothing to ask, and the result is -1. When the callback answers
        // "after" for every item, the search runs out of range and also returns -1 rather than an
        // index at either end.
        QCOMPARE(Utils::QVectorBinSearch(none, [](int) { return Utils::QVectorBinSearchHit; }), -1);
        const QVector<int> three{1, 2, 3};
        QCOMPARE(Utils::QVectorBinSearch(three, [](int) { return Utils::QVectorBinSearchAfter; }),
                 -1);

        OverviewModel dated;
        dated.insertNode(entry("x", at("2024-05-02T10:00:00")));
        dated.addSelectedByIndex(0); // the date row
        // The list has two rows, so index 7 is out of range and is ignored, like the date row
        // before it.
        dated.addSelectedByIndex(7);
        QCOMPARE(dated.selectedNodeCount(), 0);
        dated.addSelectedByIndex(1);
        QCOMPARE(dated.selectedUids(), QStringList({"x"}));
        // The hover is a plain pointer to a row. Deleting that row has to reset it, or the model
        // would go on pointing to a destroyed node.
        dated.setHoverNode(dated.nodeByRow(1));
        dated.deleteNodeByUID("x");
        QCOMPARE(dated.hoverNode(), nullptr);
    }

    // The hit test and the first row to paint against a walk over the rows, for every y in
    // and around lists of even, mixed and empty (0) heights, also when the heights are so
    // uneven that the mean puts the start far from the row.
    void hitTestAgreesWithAWalk_data() {
        // Only heights are given; the tops follow from them through refreshY. Rows of height 0
        // share their top with the next row, which is where a search can settle on a neighbour of
        // the right one.
        QTest::addColumn<QVector<int>>("heights");
        QTest::newRow("one row") << QVector<int>{40};
        QTest::newRow("even") << QVector<int>(50, 60);
        QTest::newRow("date rows and entries")
            << QVector<int>{40, 60, 60, 60, 40, 60, 40, 60, 60, 40, 60, 60, 60, 60};
        QTest::newRow("empty rows") << QVector<int>{0, 30, 0, 0, 30, 0};
        // The total is 38 + 2000 + 3000 = 5038, a mean of about 126 per row. Row 4 starts at 2003,
        // where the mean would suggest row 15, so a search that starts from the mean has to move a
        // long way back.
        QVector<int> uneven(40, 1);
        uneven[3] = 2000;
        uneven[35] = 3000;
        QTest::newRow("uneven") << uneven;
    }
    void hitTestAgreesWithAWalk() {
        QFETCH(QVector<int>, heights);
        OverviewModel model;
        for (int i = 0; i < heights.size(); ++i) {
            auto node = std::make_shared<OverviewModelNode>(QString::number(i));
            node->type = OverviewModelNode::TypeFile;
            node->height = heights[i];
            model.addNodeToEnd(node);
        }
        model.refreshY(0);
        const int total = model.contentHeight();
        // Starts above the first row and ends below the last, so the answers for a point outside
        // the list are covered too.
        for (int y = -3; y <= total + 3; ++y) {
            // The row count stands for "no row reaches y", the expected answer below the last row.
            // Walking backwards, each match overwrites the one before, which leaves the topmost
            // row whose bottom is at or below y; for a negative y that is row 0.
            int first = model.rowCount();
            for (int i = model.rowCount() - 1; i >= 0; --i) {
                const OverviewModelNode *node = model.nodeByRow(i);
                if (node->top + node->height >= y) first = i;
            }
            QCOMPARE(model.firstRowReaching(y), first);
            const OverviewModelNode *hit = model.nodeByPoint(QPoint(5, y));
            // The walk goes down from the top and stops at the first match, so on an edge shared
            // by two rows the upper one wins. A row of height 0 can still be hit, at exactly its
            // own top.
            const OverviewModelNode *walked = nullptr;
            for (int i = 0; i < model.rowCount() && !walked; ++i) {
                const OverviewModelNode *node = model.nodeByRow(i);
                if (node->top <= y && y <= node->top + node->height) walked = node;
            }
            QCOMPARE(hit, walked);
        }
    }

    // A 23-hour day: both entries under one date row, which sorts above them; the grouping by
    // local date agrees with python3's for the same instants.
    void daylightSavingDay() {
        // The time zone belongs to the whole process, and other tests compare local times, so the
        // former value is kept to be put back after the loop.
        const QByteArray zone = qgetenv("TZ");
        for (const char *tz : {"Europe/Berlin", "UTC"}) {
            qputenv("TZ", tz);
            // Makes the C library read TZ again; setting the variable alone need not change
            // conversions already set up for the former zone.
            tzset();
            OverviewModel model;
            // In Berlin these are 00:30 and 23:30 on March 31, then 01:30 on April 1; the clock
            // goes forward on March 31. In UTC they are 23:30 on March 30, then 21:30 and 23:30 on
            // March 31. The same entries therefore group differently: entry 1 shares a day with 0
            // in Berlin and with 2 in UTC.
            const QList<qint64> instants = {1711841400000, 1711920600000, 1711927800000};
            for (int i = 0; i < instants.size(); ++i)
                model.insertNode(
                    entry(QString::number(i), QDateTime::fromMSecsSinceEpoch(instants[i])));
            // Date rows are written with the year here, unlike in rows(), to match the form of
            // python's isoformat().
            QStringList ours;
            for (int i = 0; i < model.rowCount(); ++i) {
                const OverviewModelNode *node = model.nodeByRow(i);
                ours << (node->type == OverviewModelNode::TypeDate
                             ? node->time.toString("yyyy-MM-dd")
                             : node->uid);
            }
            QProcess python;
            python.setProcessEnvironment([&] {
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert("TZ", tz);
                return env;
            }());
            // The script sorts the instants newest first and prints a date whenever it changes,
            // followed by the entry's index, which is the order the model should show. It is given
            // the zone through its own environment.
            python.start("python3", {"-c", "import datetime\n"
                                           "ms=[1711841400000,1711920600000,1711927800000]\n"
                                           "out=[];last=None\n"
                                           "for i,m in sorted(enumerate(ms),key=lambda x:-x[1]):\n"
                                           "  d=datetime.datetime.fromtimestamp(m/1000).date()\n"
                                           "  if d!=last: out.append(d.isoformat()); last=d\n"
                                           "  out.append(str(i))\n"
                                           "print(' '.join(out))"});
            if (!python.waitForFinished(30000)) QSKIP("python3 is missing");
            const QString theirs = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
            QCOMPARE(ours.join(' '), theirs);
            // A written-out answer for the zone with the short day, so that the two sides cannot
            // pass by agreeing on a wrong grouping.
            if (QByteArray(tz) == "Europe/Berlin")
                QCOMPARE(theirs, QString("2024-04-01 2 2024-03-31 1 0"));
        }
        // An unset variable reads as empty. It is removed again rather than set to an empty
        // string, which the C library would take as UTC.
        if (zone.isEmpty()) qunsetenv("TZ");
        else qputenv("TZ", zone);
        tzset();
    }

    // A nodeType of 0 means that no row is made. A burn message makes one only when it was sent
    // (dir 0), not when it was received (dir 1). Video shares kind 3 with plain files, and types
    // without a file, or unknown ones, give nothing.
    void factoryTable_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("burn");
        QTest::addColumn<int>("dir");
        QTest::addColumn<int>("nodeType");
        QTest::newRow("received burn") << 5 << 1 << 1 << 0;
        QTest::newRow("sent burn") << 5 << 1 << 0 << 3;
        QTest::newRow("audio") << 2 << 0 << 1 << 6;
        QTest::newRow("image") << 3 << 0 << 1 << 7;
        QTest::newRow("video") << 4 << 0 << 1 << 3;
        QTest::newRow("file") << 5 << 0 << 1 << 3;
        QTest::newRow("tips") << 6 << 0 << 1 << 0;
        QTest::newRow("vote") << 8 << 0 << 1 << 0;
        QTest::newRow("unknown") << 42 << 0 << 1 << 0;
    }
    void factoryTable() {
        QFETCH(int, type);
        QFETCH(int, burn);
        QFETCH(int, dir);
        QFETCH(int, nodeType);
        // The uid is put together from the three numbers, so no two table rows share one. The
        // image case becomes "f3-0-1", which cleanupTestCase looks up by that name.
        auto msg = message(QStringLiteral("f%1-%2-%3").arg(type).arg(burn).arg(dir),
                           Xmpp::Message::ChatMessageType(type),
                           Xmpp::Message::MessageBurnType(burn), Xmpp::Message::MessageDir(dir));
        const OverviewNodePtr node = OverviewModel::createOverviewModelNode(msg.get(), -2);
        // A null node is mapped to 0, so the table can list "no row" beside the real kinds.
        QCOMPARE(node ? node->type : 0, nodeType);
        QVERIFY(!OverviewModel::createOverviewModelNode(nullptr, -2));
    }

    void mediaRowTexts() {
        auto image =
            message("img", Xmpp::Message::Image, Xmpp::Message::BurnNever, Xmpp::Message::Recv);
        auto node = OverviewModel::createOverviewModelNode(image.get(), -2);
        // The cast relies on the factory's choice of node class for the message type, which
        // factoryTable checks.
        auto *photo = static_cast<OverviewModelImageNode *>(node.get());
        QCOMPARE(photo->firstText.plainText(), QString("Photo, 640 x 480"));
        auto audio =
            message("aud", Xmpp::Message::Audio, Xmpp::Message::BurnNever, Xmpp::Message::Recv);
        node = OverviewModel::createOverviewModelNode(audio.get(), -2);
        QCOMPARE(static_cast<OverviewModelAudioNode *>(node.get())->firstText.plainText(),
                 QString("Audio, 01:15"));
        auto file =
            message("doc", Xmpp::Message::File, Xmpp::Message::BurnNever, Xmpp::Message::Recv);
        // The source is a path with parent steps; the title must keep only its last part, "x.pdf",
        // and the icon still follows from the extension.
        Xmpp::Attachment hostile = file->attachment();
        hostile.setSourceUrl("../../x.pdf");
        file->setAttachment(hostile);
        node = OverviewModel::createOverviewModelNode(file.get(), -2);
        auto *doc = static_cast<OverviewModelNormalFileNode *>(node.get());
        QCOMPARE(doc->title, QString("x.pdf"));
        // The row shows local time, so the expected text is computed from the instant; a fixed
        // string would hold in one time zone only.
        QCOMPARE(doc->timeText.plainText(),
                 QDateTime::fromMSecsSinceEpoch(1700000000000).toString("HH:mm:ss"));
        QCOMPARE(doc->sizeText.plainText(), formatSizeText(2048));
        // Equal cache keys mean the very same pixmap, a stricter check than equal pixels.
        QCOMPARE(doc->icon.cacheKey(), App::overviewFilePDFIcon()->cacheKey());
        QVERIFY(!doc->ready);
        QCOMPARE(doc->statusText.plainText(), QString());
    }

    void iconByFileName_data() {
        // The name is compared as written: "a.pdf" gets the PDF icon, while "a.PDF" falls through
        // to the general one, as does an empty name.
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("icon");
        QTest::newRow("upper-case PDF") << "a.PDF" << App::overviewFileOtherIcon()->cacheKey();
        QTest::newRow("pdf") << "a.pdf" << App::overviewFilePDFIcon()->cacheKey();
        QTest::newRow("7z") << "a.7z" << App::overviewFileRARIcon()->cacheKey();
        QTest::newRow("first match wins") << "a.docx" << App::overviewFileWordIcon()->cacheKey();
        QTest::newRow("picture") << "a.png" << App::overviewFilePictureIcon()->cacheKey();
        QTest::newRow("none") << "" << App::overviewFileOtherIcon()->cacheKey();
    }
    void iconByFileName() {
        QFETCH(QString, name);
        QFETCH(qint64, icon);
        QCOMPARE(Overview::iconByFileName(name).cacheKey(), icon);
        // Types without an icon of their own, here 0 and 6, get the general icon instead of a null
        // pixmap.
        QCOMPARE(Overview::iconByType(0).cacheKey(), App::overviewFileOtherIcon()->cacheKey());
        QCOMPARE(Overview::iconByType(6).cacheKey(), App::overviewFileOtherIcon()->cacheKey());
    }

    // A real picture on disk becomes the icon, scaled; one that declares a huge size is
    // refused before it is decoded.
    void localPictureIcon() {
        QTemporaryDir dir;
        QImage picture(96, 64, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 40));
        const QString png = dir.filePath("a.png");
        QVERIFY(picture.save(png));
        const QPixmap icon = Overview::localPictureIcon(png);
        QVERIFY(!icon.isNull());
        // Dividing by the pixel ratio gives the size in layout units, and the retina factor turns
        // that back into device pixels. For example, an 80 pixel icon with ratio 2 is 40 units,
        // and with a factor of 2 the result has to be 80 pixels again.
        const QSize want = App::overviewFileOtherIcon()->size() /
                           App::overviewFileOtherIcon()->devicePixelRatio() * cIntRetinaFactor();
        QCOMPARE(icon.size(), want);
        QCOMPARE(icon.toImage().pixelColor(want.width() / 2, want.height() / 2),
                 QColor(200, 30, 40));

        // A wide photo keeps its proportions: it covers the square and its middle shows, a
        // square in it stays a square and the band at its left edge is cut off.
        QImage wide(96, 64, QImage::Format_RGB32);
        // The 64 rows fill the square's height, so 64 of the 96 columns remain visible, from 16 to
        // 79. The blue band at 0 to 7 falls outside, and the red square, centred at (48, 32), ends
        // up in the middle at half the icon's width and height.
        wide.fill(Qt::white);
        {
            // The painter has to finish before the image is saved; leaving the block ends it.
            QPainter p(&wide);
            p.fillRect(0, 0, 8, 64, Qt::blue);
            p.fillRect(32, 16, 32, 32, Qt::red);
        }
        const QString widePng = dir.filePath("wide.png");
        QVERIFY(wide.save(widePng));
        const QImage covered = Overview::localPictureIcon(widePng).toImage();
        QCOMPARE(covered.size(), want);
        // Counts red pixels along the middle row and the middle column. White also has a high red
        // value, so the low green value is what tells the red square apart.
        int redColumns = 0, redRows = 0;
        for (int x = 0; x < covered.width(); ++x)
            redColumns += covered.pixelColor(x, covered.height() / 2).red() > 200 &&
                          covered.pixelColor(x, covered.height() / 2).green() < 60;
        for (int y = 0; y < covered.height(); ++y)
            redRows += covered.pixelColor(covered.width() / 2, y).red() > 200 &&
                       covered.pixelColor(covered.width() / 2, y).green() < 60;
        // Without this, an icon showing no red at all would pass the next check with 0 x 0.
        QVERIFY(redColumns > 0);
        // One pixel of difference is allowed, as scaling may round or blend the edges differently
        // in the two directions.
        QVERIFY2(qAbs(redColumns - redRows) <= 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(redColumns).arg(redRows)));
        QVERIFY(covered.pixelColor(0, covered.height() / 2).red() > 200); // white, not the band

        // A PNG header declaring 30000 x 30000 pixels and nothing behind it.
        QByteArray huge = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
        // Decoded at four bytes a pixel, the declared size would take about 3.6 GB, so the refusal
        // has to rest on the header alone.
        huge += QByteArray::fromHex("00007530000075300806000000");
        huge += QByteArray(4, '\0');
        QFile file(dir.filePath("huge.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(huge);
        // Closing writes out the buffered bytes, so the reader finds the complete header on disk.
        file.close();
        QVERIFY(Overview::localPictureIcon(file.fileName()).isNull());
        // A file that does not exist gives a null pixmap as well, so callers have one result to
        // check for.
        QVERIFY(Overview::localPictureIcon(dir.filePath("missing.png")).isNull());
    }

    void fileTransferStates() {
        auto file =
            message("states", Xmpp::Message::File, Xmpp::Message::BurnNever, Xmpp::Message::Recv);
        auto node = OverviewModel::createOverviewModelNode(file.get(), -2);
        auto *doc = static_cast<OverviewModelNormalFileNode *>(node.get());
        // The row keeps a pointer to this record and copies what it shows from it. The test plays
        // the part of the upload by changing the record, and the row's progress and status text
        // follow only once update() is called.
        DocumentData *record = doc->document;
        record->status = MediaFileUploading;
        record->uploadOffset = 512;
        doc->update();
        QCOMPARE(doc->progress, 512);
        QCOMPARE(doc->statusText.plainText(), formatDownloadText(512, record->size));
        // In both states download() must return false, which means that no transfer was started.
        for (int status : {int(MediaFileUploading), int(MediaFileFailed)}) {
            record->status = status;
            QVERIFY(!doc->download(false)); // neither while uploading nor after a failure
        }
        // Back to ready with no offset: the row returns to -1, its value for "no transfer", and
        // the text of the upload must not linger.
        record->status = MediaFileReady;
        record->uploadOffset = 0;
        doc->update();
        QCOMPARE(doc->progress, -1);
        QCOMPARE(doc->statusText.plainText(), QString());
    }

    // Category -2 is the chat's files, -3 the single-chat files, and the positive numbers are
    // cloud categories. The category decides the second entry: store, clean or move. In select
    // mode, forwarding and deleting apply to the selection, and away from a row only selecting and
    // the category's bulk action remain.
    void fileMenu_data() {
        QTest::addColumn<bool>("over");
        QTest::addColumn<bool>("selectMode");
        QTest::addColumn<bool>("selfChat");
        QTest::addColumn<int>("category");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("not over") << false << false << false << -2
                                  << QStringList({"Select Message"});
        QTest::newRow("not over, select, cloud")
            << false << true << true << 5 << QStringList({"Select Message", "Move To Category"});
        QTest::newRow("not over, select, single-chat files")
            << false << true << true << -3 << QStringList({"Select Message", "Clean Selected"});
        QTest::newRow("over, chat files")
            << true << false << false << -2
            << QStringList({"Go To Message", "Store Message", "Download File", "Forward File",
                            "Delete File", "Select File"});
        QTest::newRow("over, single-chat files: no delete")
            << true << false << true << -3
            << QStringList(
                   {"Go To Message", "Clean File", "Download File", "Forward File", "Select File"});
        QTest::newRow("over, select, cloud")
            << true << true << true << 1
            << QStringList({"Go To Message", "Move To Category", "Download File",
                            "Forward Selected", "Delete Selected", "Select Message"});
    }
    void fileMenu() {
        QFETCH(bool, over);
        QFETCH(bool, selectMode);
        QFETCH(bool, selfChat);
        QFETCH(int, category);
        QFETCH(QStringList, entries);
        auto file =
            message("menu", Xmpp::Message::File, Xmpp::Message::BurnNever, Xmpp::Message::Recv);
        auto node = OverviewModel::createOverviewModelNode(file.get(), category);
        // No model lays this row out, so its place is set by hand: a y of 110 lies within the row,
        // while 10 is above it.
        node->top = 100;
        node->width = 300;
        PopupMenu menu(st::defaultPopupMenu);
        const QPoint pos = over ? QPoint(10, 110) : QPoint(10, 10);
        // The test object is passed as the receiver, so each action needs a matching slot in this
        // class to connect to.
        QVERIFY(node->decorateContextMenu(
            &menu, this,
            OverviewModelNode::DecorateCtxMenuParam(pos, category, selectMode, false, selfChat,
                                                    category == -3)));
        QCOMPARE(menuTexts(menu), entries);
    }

    void dateRowMenu() {
        const OverviewNodePtr date =
            OverviewModel::createOverviewTimeNode(at("2024-05-02T10:00:00"));
        // A date row takes the last second of its day. In a newest-first list that places it above
        // the entries of the same day: 10:00:00 becomes 23:59:59.
        QCOMPARE(date->time, at("2024-05-02T23:59:59"));
        PopupMenu menu(st::defaultPopupMenu);
        QVERIFY(date->decorateContextMenu(&menu, this, {QPoint(), 1, false, false, true, false}));
        QCOMPARE(menuTexts(menu), QStringList({"Select Message"}));
        PopupMenu none(st::defaultPopupMenu);
        // The third value turns select mode on. A date row then has nothing to offer: it returns
        // false and leaves the menu empty, so the caller can tell that there is no menu to show.
        QVERIFY(!date->decorateContextMenu(&none, this, {QPoint(), 1, true, false, true, false}));
        QVERIFY(none.actions().isEmpty());
    }

    void categoryModel() {
        OverViewTypeCategoryModel model;
        const int h = 40;
        // Inserted out of order on purpose; the model sorts by id and has to work out the tops
        // anew each time. The id is also passed as the message count, which is why category 5
        // starts with 5 messages.
        for (unsigned long long id : {5ULL, 0ULL, 1ULL}) {
            auto *row = new OverViewTypeCategory(QPixmap(), QStringLiteral("c%1").arg(id), id, id);
            row->height = h;
            model.insertCategory(row);
        }
        QCOMPARE(model.order(), QVector<unsigned long long>({0, 1, 5}));
        QCOMPARE(model.categoryByIndex(0)->top, 0);
        QCOMPARE(model.categoryByIndex(1)->top, h);
        QCOMPARE(model.categoryByIndex(2)->top, 2 * h);
        // Asking one past the end, by index or by point, gives null, so callers need no range
        // check of their own but must check the result.
        QCOMPARE(model.categoryByIndex(model.count()), nullptr);
        QCOMPARE(model.categoryByPoint(QPoint(0, 3 * h + 1)), nullptr);
        QCOMPARE(model.categoryByPoint(QPoint(0, h + 1))->id(), 1ULL);

        OverViewTypeCategory *first = model.categoryById(5);
        // An id already present does not add a row. The existing object stays, so pointers to it
        // remain valid; it takes the new name but keeps its count of 5 instead of the 77 passed
        // in.
        model.insertCategory(new OverViewTypeCategory(QPixmap(), "renamed", 5, 77));
        QCOMPARE(model.categoryById(5), first);
        QCOMPARE(first->name(), QString("renamed"));
        QCOMPARE(first->msgCount(), 5ULL);

        // Counts are capped at 9999999.
        model.setCategoryMsgCountById(5, 10485760);
        QCOMPARE(first->msgCount(), 9999999ULL);
        model.setCategoryMsgCountById(5, 3);
        // 3 less 5 would wrap round to a huge number in an unsigned count, so it stops at 0.
        model.decreaseCategoryMsgCountById(5, 5);
        QCOMPARE(first->msgCount(), 0ULL);
        // The rows below the removed one move up: the new first row starts at 0, and two rows of
        // 40 remain.
        model.removeCategory(0);
        QCOMPARE(model.categoryByIndex(0)->top, 0);
        QCOMPARE(model.contentHeight(), 2 * h);
    }

    void categoryMenuAndElision() {
        // Ids 0, 1 and the largest 64-bit value are categories that cannot be renamed or deleted.
        // They get no entries, and the return value says so.
        for (unsigned long long id : {0ULL, 1ULL, ~0ULL, 105ULL}) {
            OverViewTypeCategory row(QPixmap(), "n", id, 0);
            PopupMenu menu(st::defaultPopupMenu);
            const bool added = row.decorateContextMenu(&menu, QPoint(), this);
            QCOMPARE(added, id == 105);
            QCOMPARE(menuTexts(menu), id == 105
                                          ? QStringList({"Rename Category", "Delete Category"})
                                          : QStringList());
        }
        // Sixty wide letters cannot fit into 200 pixels next to the count "(12)", so the name has
        // to be shortened.
        OverViewTypeCategory row(QPixmap(), QString(60, 'W'), 105, 12);
        row.width = 200;
        row.height = 40;
        const QString shown = row.shownName();
        QVERIFY(shown.size() < 60);
        // The space is shared: the name, the count and the margins together must stay within the
        // row's width, or the name would run into the count.
        QVERIFY(st::normalFont->width(shown) + st::normalFont->width("(12)") +
                    st::overviewTypeInnerMarginLeft + 2 * st::overviewTypeInnerMarginRight +
                    st::overviewTypeInnerMarginRight <=
                200);
        OverViewTypeCategory shortRow(QPixmap(), "ab", 105, 0);
        shortRow.width = 200;
        // A name that fits is returned unchanged.
        QCOMPARE(shortRow.shownName(), QString("ab"));
    }
};

// Creates the application object before the tests run, which the pixmaps and menus need. As the
// class with Q_OBJECT is declared in a source file, its moc file has to be included after it.
QTEST_MAIN(OverviewModelTest)
#include "tst_overviewmodel.moc"
