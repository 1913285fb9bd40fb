// The attention panel's tree: the node base (children in time order, keys, heights), the day
// separators and tips, the local-day helpers (checked against python3's zoneinfo), the tree
// model under Qt's own model tester, and the overlay scroll bar's arithmetic.

#include "core/settings.h"
#include "history/HistoryTexts.h"
#include "history/historyUI/HistoryModel.h"
#include "history/historyUI/HistoryTreeScrollerBar.h"
#include "history/historyUI/HistoryUtils.h"
#include "history/historyUI/items/HistoryItemRoot.h"
#include "history/historyUI/items/HistoryItemSpace.h"
#include "history/historyUI/items/HistoryItemTime.h"
#include "history/historyUI/items/HistoryItemTip.h"
#include "support/WidgetTestEnv.h"
#include "ui/style/style_auto.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {

// A message node of a fixed height, standing for a bubble.
class FakeNode : public HistoryItemBase {
    Q_OBJECT

public:
    // Nodes start without a parent. Those created on the stack stay with the test, while those
    // given to a HistoryModel come from new, because the model deletes what it removes.
    FakeNode(const QString &key, unsigned long long ts, int height = 40)
        : HistoryItemBase(key, nullptr), ts(ts), height(height) {}
    HistoryItemType itemType() const override { return ItemText; }
    unsigned long long timestampToCompare() override { return ts; }
    // A width of zero or less asks for the height without being recorded, so lastWidth tells which
    // layout width last reached the node.
    int heightByWidth(int width) override {
        if (width > 0) lastWidth = width;
        return height;
    }
    void paint(QPainter *, const PaintOption &) override {}
    // The new height is stored before the signal goes out, so a listener that asks for
    // heightByWidth in its slot already gets the new value.
    void grow(int h) {
        height = h;
        emit heightChanged(this);
    }

    unsigned long long ts;
    int height;
    // 0 means that no layout has reached the node yet; resizeByWidthOnlyOnChange also writes it
    // back by hand to detect a second pass.
    int lastWidth = 0;
};

// Milliseconds of a local date and time (the test runs with TZ=Europe/Berlin).
unsigned long long localMs(int y, int mo, int d, int h = 12, int mi = 0, int s = 0, int ms = 0) {
    // The result depends on the process time zone. With Berlin's summer time, localMs(2024, 6, 3,
    // 0, 0) is 1717365600000, which is 22:00 UTC on 2 June. Leaving out the hour gives noon, well
    // away from either day boundary.
    return static_cast<unsigned long long>(
        QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime).toMSecsSinceEpoch());
}

// The tree as lines: top-level keys, their children indented, with heights.
QStringList dump(HistoryModel &model) {
    // Walks exactly two levels, top-level rows and their children, reading each node from the
    // index's internal pointer. The two leading spaces mark a child, so a search for "  dup"
    // cannot match a top-level row of that key.
    QStringList out;
    for (int i = 0; i != model.rowCount(); ++i) {
        const QModelIndex top = model.index(i, 0);
        auto *node = static_cast<HistoryItemBase *>(top.internalPointer());
        out << node->key();
        for (int j = 0; j != model.rowCount(top); ++j) {
            auto *child = static_cast<HistoryItemBase *>(model.index(j, 0, top).internalPointer());
            out << QStringLiteral("  ") + child->key();
        }
    }
    return out;
}

// A day separator's key carries the local midnight in milliseconds, so the expected key has to be
// built from hour 0 and not from localMs's default noon.
QString dayKey(int y, int mo, int d) {
    return HistoryItemTime::DateKeyPrefix.arg(localMs(y, mo, d, 0, 0));
}

} // namespace

// Checks the node classes first, then the day and size helpers, then the model built from them,
// and last the scroll bar. Each test function builds its own nodes, models and widgets; what they
// share is the widget environment and the process time zone.
class AttentionTreeTest : public QObject {
    Q_OBJECT

private slots:
    // Day keys and expected midnights hold for Berlin alone. Checking the zone here matters
    // because Qt Test runs none of the test functions once initTestCase has failed, so a wrong
    // zone gives one clear message instead of many odd ones.
    void initTestCase() {
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        historyInit();
        QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Berlin"));
    }
    void cleanupTestCase() { _env.reset(); }

    // Three children are in place before the insertion, so usable positions run from 0 to 3: -5 is
    // raised to 0 and 99 is lowered to 3.
    void insertAndRemoveChildren_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("used");
        QTest::newRow("negative goes first") << -5 << 0;
        QTest::newRow("past the end goes last") << 99 << 3;
        QTest::newRow("middle") << 1 << 1;
        QTest::newRow("at the end") << 3 << 3;
    }
    void insertAndRemoveChildren() {
        QFETCH(int, index);
        QFETCH(int, used);
        // The parent is declared first and therefore destroyed last, after the nodes that point to
        // it.
        FakeNode parent(QStringLiteral("p"), 0), a(QStringLiteral("a"), 1),
            b(QStringLiteral("b"), 2), c(QStringLiteral("c"), 3), n(QStringLiteral("n"), 4);
        parent.insertChild(0, &a);
        parent.insertChild(1, &b);
        parent.insertChild(2, &c);
        // insertChild returns the position really used, which can differ from the one asked for;
        // the checks below find the node by that returned value.
        QCOMPARE(parent.insertChild(index, &n), used);
        QCOMPARE(parent.childAt(used), &n);
        QCOMPARE(n.parentItem(), &parent);
        QCOMPARE(parent.childIndex(&n), used);
        // Out of range: null and nothing changes.
        QCOMPARE(parent.removeChild(4), nullptr);
        // Four children make 0 to 3 the valid range, so -1 and 4 are the nearest values outside
        // it.
        QCOMPARE(parent.removeChild(-1), nullptr);
        QCOMPARE(parent.childAt(4), nullptr);
        QCOMPARE(parent.childCount(), 4);
        // removeChild unlinks the node and hands it back without deleting it: n lives on the stack
        // and is still read on the next lines.
        QCOMPARE(parent.removeChild(used), &n);
        QCOMPARE(n.parentItem(), nullptr);
        QCOMPARE(parent.childIndex(&n), -1);
        QCOMPARE(parent.childCount(), 3);
    }

    // The children stand at 10, 20 and 30, and the answer is the number of them that are not later
    // than the new node. 25 passes 10 and 20 and gives 2; 20 also gives 2, so nodes of equal time
    // keep their order of arrival.
    void indexToInsert_data() {
        QTest::addColumn<unsigned long long>("ts");
        QTest::addColumn<int>("expected");
        QTest::newRow("earliest") << 5ULL << 0;
        QTest::newRow("between") << 25ULL << 2;
        QTest::newRow("latest") << 40ULL << 3;
        QTest::newRow("after the equal child") << 20ULL << 2;
        QTest::newRow("equal to the first") << 10ULL << 1;
    }
    void indexToInsert() {
        QFETCH(unsigned long long, ts);
        QFETCH(int, expected);
        FakeNode parent(QStringLiteral("p"), 0), a(QStringLiteral("a"), 10),
            b(QStringLiteral("b"), 20), c(QStringLiteral("c"), 30), n(QStringLiteral("n"), ts);
        // A parent without children answers 0, a usable position, whereas a null node answers -1,
        // which is none.
        QCOMPARE(parent.indexToInsert(&n), 0);
        parent.insertChild(0, &a);
        parent.insertChild(1, &b);
        parent.insertChild(2, &c);
        QCOMPARE(parent.indexToInsert(&n), expected);
        QCOMPARE(parent.indexToInsert(nullptr), -1);
    }

    void compareKeysAndSpacers() {
        // The top bit is set on purpose: read as a signed number, 1 << 63 would be negative and
        // sort before 1. The comparison has to stay unsigned.
        FakeNode small(QStringLiteral("s"), 1), big(QStringLiteral("b"), 1ULL << 63);
        QCOMPARE(small.compareTo(&big), -1);
        QCOMPARE(big.compareTo(&small), 1);
        QCOMPARE(big.compareTo(&big), 0);

        HistoryItemRoot root(nullptr);
        QCOMPARE(root.key(), QStringLiteral("HistoryItemRootKey"));
        // The numeric values of the item types are pinned here and below: root 0, space 1, day 2
        // and tip 3. Reordering the enum breaks these checks.
        QCOMPARE(int(root.itemType()), 0);
        HistoryItemSpace space(0, 1, nullptr);
        QCOMPARE(space.key(), QStringLiteral("HistoryItemSpaceKey:0:1"));
        QCOMPARE(int(space.itemType()), 1);
        QSignalSpy changed(&space, &HistoryItemBase::heightChanged);
        // Heights below 1 are raised to 1. The spacer already has height 1, so neither 0 nor -3
        // changes it and no signal may be sent.
        space.resetHeight(0);
        space.resetHeight(-3);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(space.heightByWidth(500), 1);
        space.resetHeight(30);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<HistoryItemBase *>(), &space);
        QCOMPARE(space.heightByWidth(10), 30);
        // From 30 the same call is a real change back to 1, hence the second signal.
        space.resetHeight(0);
        QCOMPARE(space.heightByWidth(10), 1);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(space.key(), QStringLiteral("HistoryItemSpaceKey:0:1"));

        // Two separators built for the same midnight share a key, which lets a day be looked up by
        // key instead of by scanning the rows.
        HistoryItemTime day(localMs(2024, 6, 3, 0, 0), nullptr);
        HistoryItemTime same(localMs(2024, 6, 3, 0, 0), nullptr);
        QCOMPARE(day.key(), same.key());
        QVERIFY(day.key().startsWith(QStringLiteral("DateKeyPrefix:")));
        QCOMPARE(int(day.itemType()), 2);
        // A separator's height does not depend on the width, not even on 0, so it can be asked for
        // before the first layout.
        const int h = day.heightByWidth(0);
        QVERIFY(h > 0);
        QCOMPARE(day.heightByWidth(50), h);
        QCOMPARE(day.heightByWidth(900), h);
    }

    void resizeChildWidthSumsTheSubtree() {
        HistoryItemRoot root(nullptr);
        FakeNode d1(QStringLiteral("d1"), 1, 5), d2(QStringLiteral("d2"), 2, 7);
        FakeNode m[5] = {{QStringLiteral("m0"), 1, 10},
                         {QStringLiteral("m1"), 2, 20},
                         {QStringLiteral("m2"), 3, 30},
                         {QStringLiteral("m3"), 4, 40},
                         {QStringLiteral("m4"), 5, 50}};
        root.insertChild(0, &d1);
        root.insertChild(1, &d2);
        for (int i = 0; i != 3; ++i) d1.insertChild(i, &m[i]);
        for (int i = 3; i != 5; ++i) d2.insertChild(i - 3, &m[i]);
        // The width goes down through both levels and the heights are added up: 5 + 7 for the days
        // and 150 for the messages make 162. The sum has no term for the root itself.
        QCOMPARE(root.resizeChildWidth(321), 5 + 7 + 10 + 20 + 30 + 40 + 50);
        for (const FakeNode &node : m) QCOMPARE(node.lastWidth, 321);
    }

    void tipBox() {
        HistoryItemTip tip(QStringLiteral("ok"), QStringLiteral("t1"), 77, nullptr);
        QCOMPARE(int(tip.itemType()), 3);
        QCOMPARE(tip.key(), QStringLiteral("t1"));
        // Before its first layout a tip has no height. The first positive width lays it out and
        // announces the change once.
        QCOMPARE(tip.heightByWidth(0), 0);
        QSignalSpy changed(&tip, &HistoryItemBase::heightChanged);
        const int h = tip.heightByWidth(600);
        QVERIFY(h > 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(tip.boxSize().width(), int(st::msgMinWidth));
        // The same width again, or -1, returns the height already worked out without another
        // signal. Announcing it each time would make a listener lay out again for nothing.
        QCOMPARE(tip.heightByWidth(600), h);
        QCOMPARE(tip.heightByWidth(-1), h);
        QCOMPARE(changed.count(), 1);
        // A narrow row still gives the minimum box.
        tip.heightByWidth(50);
        QCOMPARE(tip.boxSize().width(), int(st::msgMinWidth));

        // Two words of 40 letters leave a single space to break at: a row of 4000 holds both on
        // one line, and one of 400 has to wrap. The box then takes the row's width less a margin
        // on each side, not the minimum width.
        HistoryItemTip wide(QString(40, QLatin1Char('w')) + QStringLiteral(" ") +
                                QString(40, QLatin1Char('w')),
                            QStringLiteral("t2"), 1, nullptr);
        const int oneLine = wide.heightByWidth(4000);
        const int wrapped = wide.heightByWidth(400);
        QCOMPARE(wide.boxSize().width(), 400 - 2 * st::msgServiceMargin.left());
        QVERIFY(wrapped > oneLine);
    }

    // The days of a clock change are the hard cases. 31 March 2024 has 23 hours and 27 October has
    // 25 in Berlin, and 00:30 on 31 March is still 30 March in UTC. Dividing timestamps by
    // 86400000 would split both of these pairs.
    void dayHelpers_data() {
        QTest::addColumn<unsigned long long>("a");
        QTest::addColumn<unsigned long long>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("last and first moment of a day")
            << localMs(2024, 6, 3, 23, 59, 59, 999) << localMs(2024, 6, 3, 0, 0) << true;
        QTest::newRow("across midnight")
            << localMs(2024, 6, 3, 23, 59, 59, 999) << localMs(2024, 6, 4, 0, 0) << false;
        QTest::newRow("across the spring change")
            << localMs(2024, 3, 31, 0, 30) << localMs(2024, 3, 31, 23, 59, 59, 999) << true;
        QTest::newRow("before and after the autumn change")
            << localMs(2024, 10, 27, 1, 0) << localMs(2024, 10, 27, 23, 0) << true;
    }
    void dayHelpers() {
        QFETCH(unsigned long long, a);
        QFETCH(unsigned long long, b);
        QFETCH(bool, same);
        QCOMPARE(HistoryUtils::inSameDay(a, b), same);
        // inSameDay and timeCutToDay must agree, as both decide which day a timestamp belongs to.
        // Agreement alone would miss a shared error of an hour, so the start is also checked to be
        // local midnight.
        QCOMPARE(HistoryUtils::timeCutToDay(a) == HistoryUtils::timeCutToDay(b), same);
        const QDateTime start =
            QDateTime::fromMSecsSinceEpoch(qint64(HistoryUtils::timeCutToDay(a)), Qt::LocalTime);
        QCOMPARE(start.time(), QTime(0, 0));
    }

    // The local days of timestamps around Berlin's 2024 spring change, computed by python3.
    void dayGroupingAgreesWithZoneinfo() {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty()) QSKIP("python3 is missing");
        QList<unsigned long long> stamps;
        // The first stamp is midnight of 30 March 2024 in Berlin. Steps of 30 minutes over 72
        // hours give 144 stamps, and since 31 March lasts 23 hours, the last two already fall on 2
        // April.
        for (qint64 t = 1711753200000LL; t < 1711753200000LL + 3 * 86400000LL; t += 1800000LL) {
            stamps << static_cast<unsigned long long>(t);
        }
        QString script =
            QStringLiteral("import sys, datetime, zoneinfo\n"
                           "z = zoneinfo.ZoneInfo('Europe/Berlin')\n"
                           "for line in sys.stdin:\n"
                           "    t = int(line)\n"
                           "    d = datetime.datetime.fromtimestamp(t / 1000, z)\n"
                           "    m = datetime.datetime(d.year, d.month, d.day, tzinfo=z)\n"
                           "    print(d.date().isoformat(), int(m.timestamp() * 1000))\n");
        QProcess p;
        p.start(python, {QStringLiteral("-c"), script});
        QVERIFY(p.waitForStarted());
        for (unsigned long long t : stamps) p.write(QByteArray::number(t) + '\n');
        // Closing the channel gives the script its end of input. Without it the loop over stdin
        // would keep waiting and waitForFinished would time out.
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished());
        const QStringList lines =
            QString::fromLatin1(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // A script that stopped early prints too few lines; this has to be caught before
        // lines.at(i) is used.
        QCOMPARE(lines.size(), stamps.size());
        for (int i = 0; i != stamps.size(); ++i) {
            const QStringList parts = lines.at(i).split(' ');
            const QDate date =
                QDateTime::fromMSecsSinceEpoch(qint64(stamps.at(i)), Qt::LocalTime).date();
            // Qt's own local date is compared first, so a difference in time zone data shows up
            // here and not as an error of timeCutToDay.
            QCOMPARE(date.toString(Qt::ISODate), parts.at(0));
            QCOMPARE(HistoryUtils::timeCutToDay(stamps.at(i)), parts.at(1).toULongLong());
        }
    }

    // One decimal is kept by cutting, not by rounding: 1048575 / 1024 is 1023.999 and prints
    // 1023.9, and 1992294 is just under 1.9 × 1048576 and prints 1.8. MB is the largest unit, so 5
    // GiB prints as 5120.0 MB.
    void sizeTexts_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << QStringLiteral("0 B");
        QTest::newRow("1023") << qint64(1023) << QStringLiteral("1023 B");
        QTest::newRow("1024") << qint64(1024) << QStringLiteral("1.0 KB");
        QTest::newRow("1536") << qint64(1536) << QStringLiteral("1.5 KB");
        QTest::newRow("1048575") << qint64(1048575) << QStringLiteral("1023.9 KB");
        QTest::newRow("1048576") << qint64(1048576) << QStringLiteral("1.0 MB");
        QTest::newRow("1992294 truncates") << qint64(1992294) << QStringLiteral("1.8 MB");
        QTest::newRow("5 GiB") << qint64(5368709120LL) << QStringLiteral("5120.0 MB");
    }
    void sizeTexts() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(HistoryUtils::formatSizeText(bytes), text);
    }
    void durationAndSize() {
        // Minutes are padded to two digits when there is no hour, while the hour itself is not:
        // 3725 is 1 h, 2 min and 5 s. 2411724 bytes lie just under 2.3 MB and are cut to 2.2.
        QCOMPARE(HistoryUtils::formatDurationAndSizeText(65, 2411724),
                 QStringLiteral("01:05, 2.2 MB"));
        QCOMPARE(HistoryUtils::formatDurationAndSizeText(3725, 0), QStringLiteral("1:02:05, 0 B"));
    }

    // Three days of messages inserted out of order, a tip, removals and clear, all under the
    // model tester.
    void modelDays() {
        HistoryModel model;
        // The tester listens to the model's signals and, in Fatal mode, aborts at the first
        // inconsistency, such as rows changed without the matching begin and end calls. It
        // therefore guards each insertion and removal below, not just the compared dumps.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        QCOMPARE(model.headItemHeight(), 0);
        QCOMPARE(model.firstMsgItemKey(), QString());
        QVERIFY(!model.insertRow(0, nullptr));
        QCOMPARE(model.rowCount(), 0);

        // The width is set while the model is still empty; an inserted node must then be laid out
        // at once with it, as the check of lastWidth shows.
        model.resizeByWidth(500);
        auto *m3 = new FakeNode(QStringLiteral("m3"), localMs(2024, 6, 3, 9));
        model.insertHistoryItem(m3);
        // The first insertion also creates the two spacers. Their timestamps, 0 and one far beyond
        // the dates used here, keep them at the ends when rows are placed by time.
        const QString space0 = QStringLiteral("HistoryItemSpaceKey:0:1");
        const QString tail =
            QStringLiteral("HistoryItemSpaceKey:4527120000000:%1").arg(int(st::historyPadding));
        QCOMPARE(dump(model),
                 (QStringList{space0, dayKey(2024, 6, 3), QStringLiteral("  m3"), tail}));
        QCOMPARE(m3->lastWidth, 500);

        auto *m1 = new FakeNode(QStringLiteral("m1"), localMs(2024, 6, 1, 10));
        auto *m2 = new FakeNode(QStringLiteral("m2"), localMs(2024, 6, 2, 0, 0));
        auto *m2b = new FakeNode(QStringLiteral("m2b"), localMs(2024, 6, 2, 23, 59, 59, 999));
        auto *m2c = new FakeNode(QStringLiteral("m2c"), localMs(2024, 6, 2, 0, 0));
        // Inserted as m2b, m2, m2c but expected as m2, m2c, m2b: m2 and m2c share midnight and
        // keep their order of arrival, and m2b, a millisecond before the next midnight, still
        // belongs to 2 June.
        model.insertHistoryItem(m1);
        model.insertHistoryItem(m2b);
        model.insertHistoryItem(m2);
        model.insertHistoryItem(m2c);
        model.insertHistoryItem(nullptr);
        QCOMPARE(dump(model), (QStringList{space0, dayKey(2024, 6, 1), QStringLiteral("  m1"),
                                           dayKey(2024, 6, 2), QStringLiteral("  m2"),
                                           QStringLiteral("  m2c"), QStringLiteral("  m2b"),
                                           dayKey(2024, 6, 3), QStringLiteral("  m3"), tail}));
        QCOMPARE(model.historyItem(QStringLiteral("m2b")), m2b);
        QCOMPARE(model.historyItem(QStringLiteral("nope")), nullptr);
        QVERIFY(model.containsMsgItemByKey(QStringLiteral("m1")));
        // containsBaseItem looks for this very node, while containsMsgItemByKey is satisfied by
        // its key.
        QVERIFY(model.containsBaseItem(m1));

        // The heights: 3 day separators, 5 messages of 40, the spacers 1 and historyPadding.
        const int dayHeight =
            model.historyItem(QStringLiteral("m1"))->parentItem()->heightByWidth(-1);
        QCOMPARE(model.itemsHeight(), 1 + int(st::historyPadding) + 3 * dayHeight + 5 * 40);

        // A height change reaches the view as the node's index.
        QSignalSpy heights(&model, &HistoryModel::itemHeightChanged);
        m2b->grow(70);
        QCOMPARE(heights.count(), 1);
        // This node never enters the model, so it may live on the stack. A height report from it,
        // or from null, must not be passed on, as there is no index to send.
        FakeNode stray(QStringLiteral("stray"), 5);
        model.onItemHeightChanged(&stray);
        model.onItemHeightChanged(nullptr);
        QCOMPARE(heights.count(), 1);
        QVERIFY(!model.indexByItem(&stray).isValid());
        QVERIFY(!model.indexByItem(nullptr).isValid());
        // The row counts within the day, not within the whole tree: m2 is 0, m2c is 1 and m2b is
        // 2.
        QCOMPARE(model.indexByItem(m2c).row(), 1);

        // The head spacer takes the scroll-keeping height.
        model.setHeadItemHeight(25);
        QCOMPARE(model.headItemHeight(), 25);

        // Removing one of a day's messages keeps the day; the last one takes it away.
        QPointer<HistoryItemBase> gone = m1;
        // An unknown key is ignored. Then m1, alone on 1 June, takes its day with it, whereas m2
        // leaves two others behind and 2 June stays.
        model.removeHistoryItemByKey(QStringLiteral("nope"));
        model.removeHistoryItemByKey(QStringLiteral("m1"));
        model.removeHistoryItemByKey(QStringLiteral("m2"));
        // The head spacer keeps the key it was built with, ending in 0:1, although its height was
        // set to 25 above. Lookups by key therefore survive height changes.
        QCOMPARE(dump(model),
                 (QStringList{QStringLiteral("HistoryItemSpaceKey:0:1"), dayKey(2024, 6, 2),
                              QStringLiteral("  m2c"), QStringLiteral("  m2b"), dayKey(2024, 6, 3),
                              QStringLiteral("  m3"), tail}));
        QVERIFY(!model.containsMsgItemByKey(QStringLiteral("m1")));
        // Removed nodes are deleted through the event queue, and no event loop runs here, so the
        // pending deletions have to be delivered by hand before the pointer can turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(gone.isNull());

        // clear takes the spacers away too, so the model is truly empty. The next insertion builds
        // them again: head, day and tail make three rows, and the head is back at height 1 instead
        // of 25.
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.headItemHeight(), 0);
        QCOMPARE(model.historyItem(QStringLiteral("m3")), nullptr);
        model.insertHistoryItem(new FakeNode(QStringLiteral("again"), localMs(2024, 6, 5)));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.headItemHeight(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Tips are never the first message; a second node of one key replaces the first.
    void modelTipsAndDuplicates() {
        HistoryModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.resizeByWidth(400);
        model.insertHistoryItem(new HistoryItemTip(QStringLiteral("joined"), QStringLiteral("tip"),
                                                   localMs(2024, 6, 1), nullptr));
        QCOMPARE(model.firstMsgItemKey(), QString());

        // The first node shares the tip's day and the second lies three days later, so the
        // replacement has to search by key across days and not just among the new node's
        // neighbours.
        QPointer<HistoryItemBase> first =
            new FakeNode(QStringLiteral("dup"), localMs(2024, 6, 1, 13));
        model.insertHistoryItem(first);
        auto *second = new FakeNode(QStringLiteral("dup"), localMs(2024, 6, 4, 13));
        model.insertHistoryItem(second);
        QCOMPARE(model.historyItem(QStringLiteral("dup")), second);
        QCOMPARE(dump(model).count(QStringLiteral("  dup")), 1);
        // This has to be asked before the deferred deletion runs. Afterwards the pointer is null
        // and the check would no longer be about the old node.
        QVERIFY(!model.containsBaseItem(first));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        // Inserting the same node again changes nothing.
        model.insertHistoryItem(second);
        // Taking the node for its own duplicate would remove and delete it while it is still in
        // use.
        QCOMPARE(dump(model).count(QStringLiteral("  dup")), 1);
        // Removing the last message of the day under the tip's day leaves the tip's day.
        model.removeHistoryItemByKey(QStringLiteral("dup"));
        // What remains is the head spacer, the tip's day and the tail spacer; 4 June went away
        // with its one message.
        QCOMPARE(model.rowCount(), 3);
        model.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void resizeByWidthOnlyOnChange() {
        HistoryModel model;
        auto *m = new FakeNode(QStringLiteral("m"), localMs(2024, 6, 1));
        model.insertHistoryItem(m);
        model.resizeByWidth(300);
        QCOMPARE(m->lastWidth, 300);
        // Clearing the mark makes a repeated pass visible: with the same width it must stay 0, and
        // a difference of one pixel is enough to lay out again.
        m->lastWidth = 0;
        model.resizeByWidth(300);
        QCOMPARE(m->lastWidth, 0);
        model.resizeByWidth(301);
        QCOMPARE(m->lastWidth, 301);
    }

    void scrollBarLook() {
        QWidget host;
        QScrollBar source(Qt::Vertical);
        // The bar is declared after the source and the host it points to, so it is destroyed
        // before them.
        HistoryTreeScrollerBar bar(&source, &host);
        QCOMPARE(bar.focusPolicy(), Qt::ClickFocus);
        QVERIFY(bar.invisible());
        QCOMPARE(bar.grooveColor(), QColor(137, 160, 180, 76));
        QCOMPARE(bar.handleColor(), QColor(137, 160, 180, 122));
        // Hovering changes the opacity alone: the groove goes from 76 to 107 and the handle from
        // 122 to 188, on the same base colour.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&bar, &enter);
        QCOMPARE(bar.grooveColor(), QColor(137, 160, 180, 107));
        QCOMPARE(bar.handleColor(), QColor(137, 160, 180, 188));
    }

    void scrollBarArithmetic() {
        QWidget host;
        QScrollBar source(Qt::Vertical);
        source.setPageStep(500);
        HistoryTreeScrollerBar bar(&source, &host);
        bar.resize(6, 300);
        host.show();
        source.setRange(0, 1000);
        // The handle's share of the bar is the page over range plus page: 300 × 500 / 1500 = 100.
        // That leaves 200 pixels of travel, so value 500 of 1000 puts its top at 100.
        QCOMPARE(bar.handleHeight(), 100);
        source.setValue(500);
        QCOMPARE(bar.handleTop(), 100);
        QVERIFY(!bar.invisible());

        // The hide timer makes it invisible; a move over it shows it again.
        QVERIFY(bar.hideTimerId() != 0);
        // Sending the timer event by hand with the bar's own id runs the hiding code at once,
        // without waiting for the real interval.
        QTimerEvent fire(bar.hideTimerId());
        QCoreApplication::sendEvent(&bar, &fire);
        QVERIFY(bar.invisible());
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&bar, &enter);
        QMouseEvent move(QEvent::MouseMove, QPointF(3, 10), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&bar, &move);
        QVERIFY(!bar.invisible());

        // Dragging the handle by 20 pixels moves the value by 20 × 1000 / 200.
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(3, 150));
        // Pressing stops the hide timer, so the bar cannot vanish during a drag; the release
        // starts it again. y 150 lies within the handle, which covers 100 to 200, so the press
        // itself does not make the value jump.
        QVERIFY(bar.hideTimerId() == 0);
        QTest::mouseMove(&bar, QPoint(3, 170));
        QMouseEvent drag(QEvent::MouseMove, QPointF(3, 170), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        // The event names the left button as held, which marks the move as a drag and not as
        // hovering. Both moves end at y 170, so the travel is 20 pixels in all and the value goes
        // from 500 to 600.
        QCoreApplication::sendEvent(&bar, &drag);
        QCOMPARE(source.value(), 600);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(3, 170));
        QVERIFY(bar.hideTimerId() != 0);

        // Groove presses: below the handle adds 1, above does not.
        source.setValue(500);
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(3, 270));
        // A groove press is mapped over the full 300 pixels, not over the 200 of travel used for
        // dragging: 270 gives 900, plus 1 makes 901.
        QCOMPARE(source.value(), 270 * 1000 / 300 + 1);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(3, 270));
        // Value 900 moves the handle down to 180, so that y 30 is clearly above it; the press then
        // gives exactly 100.
        source.setValue(900);
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(3, 30));
        QCOMPARE(source.value(), 30 * 1000 / 300);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(3, 30));
    }

    void scrollBarEmptyRange() {
        QWidget host;
        QScrollBar source(Qt::Vertical);
        source.setPageStep(500);
        HistoryTreeScrollerBar bar(&source, &host);
        bar.resize(6, 300);
        source.setRange(0, 0);
        bar.onRangeChanged(0, 0);
        // The usual share would make the handle fill the whole bar here, 300 × 500 / 500 = 300.
        // With nothing to scroll it must be 0 instead, and its top must not be worked out by
        // dividing by the empty range.
        QCOMPARE(bar.handleHeight(), 0);
        QCOMPARE(bar.handleTop(), 0);
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(3, 200));
        QCOMPARE(source.value(), 0);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(3, 200));
        // A bar of no height divides by nothing either.
        bar.resize(6, 0);
        // This is the opposite case: there is a range to scroll but no height to draw in, and the
        // handle is again 0.
        source.setRange(0, 1000);
        QCOMPARE(bar.handleHeight(), 0);
        const QImage shot = bar.grab().toImage();
        Q_UNUSED(shot);
    }

private:
    // Held by pointer so that its life runs from initTestCase to cleanupTestCase and not for as
    // long as the test object.
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
};

// The moc include below has to stay at the end: FakeNode sits in an unnamed namespace, so its
// meta-object code can be compiled only within this source file, after the class is defined.
QTEST_MAIN(AttentionTreeTest)

#include "tst_attentiontree.moc"
