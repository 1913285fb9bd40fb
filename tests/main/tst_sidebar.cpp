// The topic side panel over the real message database: a group conversation of three days
// with "#plan" messages among others, loaded through the real topic query on the panel's own
// task queue. Entering and reloading, paging, the day rows, removal, hit testing, placement,
// the slides, closing and going back, and the export to a text file compared byte for byte
// with a file written by hand and read back by Python. Run with TZ=UTC.

#include "SideBarWorld.h"
#include "app/AppCorners.h"
#include "app/ItemRegistry.h"
#include "core/settings.h"
#include "history/BubbleWorld.h"
#include "history/History.h"
#include "history/HistoryMessageFactory.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "main/mainwidget.h"
#include "main/sidebarwidget.h"
#include "main/sidehistoryinner.h"
#include "main/topicbar.h"
#include "support/FileBytes.h"
#include "support/PythonScript.h"
#include "support/TestSupport.h"
#include "support/WidgetEvents.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "support/fakes/FakeSaveDialog.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/text/textlinks.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatlabel.h"
#include "ui/widgets/scrollarea.h"

#include <QPropertyAnimation>
#include <QSemaphore>
#include <QtTest/QtTest>

#include <atomic>
#include <memory>

using namespace TestSupport;

using namespace SideBarWorld;

class SideBarTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<World> _world;
    QWidget _holder;
    std::unique_ptr<MainWidget> _main;
    FakeSaveDialog _dialogs;
    std::unique_ptr<FakeBoxLayer> _layer;
    Ui::BoxLayer *_previousLayer = nullptr;

    SideBarWidget *panel() const { return static_cast<SideBarWidget *>(_main->sideBar()); }
    SideHistoryInner *list() const { return panel()->list(); }
    // Opens the topic beside the chat and waits for its first page.
    void openTopic(const QString &peer, const QString &topic) {
        _main->showTopicHistory(peer, topic);
        QTRY_VERIFY(!list()->loading());
    }
    QString shownBoxText() const {
        ConfirmBox *box = _layer->window.findChild<ConfirmBox *>();
        return box ? box->message().text().original() : QString();
    }

private slots:
    void initTestCase() {
        qputenv("TZ", "UTC");
        _env = std::make_unique<WidgetTestEnv>();
        // The close button takes its size from its icon.
        BubbleWorld::setIcon(App::blackCloseIcon(), Qt::black, 16);
        setFileDialogBackend(&_dialogs);
        _holder.resize(1000, 700);
    }
    void init() {
        _world = std::make_unique<World>();
        _layer = std::make_unique<FakeBoxLayer>();
        _previousLayer = Ui::setBoxLayer(_layer.get());
        cSetWideMode(true);
        _main = std::make_unique<MainWidget>(&_holder, nullptr);
        _main->resize(1000, 700);
        _holder.show();
        _dialogs.shown.clear();
        _dialogs.answer.clear();
    }
    void cleanup() {
        _main.reset();
        Ui::setBoxLayer(_previousLayer);
        _layer.reset();
        _world.reset();
    }
    void cleanupTestCase() {
        *const_cast<QPixmap *>(App::blackCloseIcon()) = QPixmap();
        setFileDialogBackend(nullptr);
        _env.reset();
    }

    // ---- Entering.

    // The content's placeholder pages make the real panel; a hashtag opens it beside the chat
    // with its bar, and the topic's messages oldest at the top with their days.
    void hashtagOpensThePanel() {
        openTopic(kGroup, "#plan");
        QVERIFY(panel()->isVisible());
        QVERIFY(panel()->topicBar()->isVisible());
        QVERIFY(panel()->closeButton()->isHidden());
        QCOMPARE(panel()->topicBar()->backTitle(), QStringLiteral("#plan"));
        QCOMPARE(panel()->topicBar()->exportButton()->isVisible(), true);
        QCOMPARE(list()->type(), int(SideHistoryInner::ModeTopic));
        QCOMPARE(panel()->sideBarWith(), kGroup);
        QCOMPARE(rowsOf(list()).join(' '), kPlanRows.join(' '));
        // Seven stored messages, five of the topic: one page, the last.
        QCOMPARE(_world->data.loads.loadAcquire(), 1);
        QVERIFY(!list()->moreAvailable());
        // The list is scrolled to its bottom: the newest message is in view.
        QCOMPARE(panel()->scrollArea()->scrollTop(), panel()->scrollArea()->scrollTopMax());
    }

    void reentering_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("same topic keeps its rows") << kGroup << "#plan" << false;
        QTest::newRow("another topic reloads") << kGroup << "#planning" << true;
        QTest::newRow("another conversation reloads") << "u3"
                                                      << "#plan" << true;
    }
    void reentering() {
        QFETCH(QString, peer);
        QFETCH(QString, topic);
        QFETCH(bool, reloads);
        openTopic(kGroup, "#plan");
        HistoryItem *first = list()->row("m01");
        panel()->scrollArea()->scrollToY(5);
        const int top = panel()->scrollArea()->scrollTop();
        openTopic(peer, topic);
        QCOMPARE(_world->data.loads.loadAcquire(), reloads ? 2 : 1);
        if (!reloads) {
            QCOMPARE(list()->row("m01"), first);
            QCOMPARE(panel()->scrollArea()->scrollTop(), top);
        } else {
            QCOMPARE(list()->with(), peer);
            QCOMPARE(list()->topic(), topic);
            QVERIFY(!list()->rowKeys().contains("m01"));
        }
    }

    // A topic chosen while the first page of another still loads: that page never shows.
    void supersededResultsAreDropped() {
        _world->data.close();
        _main->showTopicHistory(kGroup, "#plan");
        QVERIFY(_world->data.entered.tryAcquire(1, 10000));
        _main->showTopicHistory(kGroup, "#planning");
        _world->data.open();
        QTRY_VERIFY(!list()->loading());
        QTest::qWait(50);
        QCOMPARE(rowsOf(list()), QStringList({"date 2026-03-02", "m05"}));
        // A result naming a task that is not waited for changes nothing.
        int task = 0;
        list()->topicFirstMsgsCallback(kGroup, {"m01"}, &task);
        list()->topicMoreMsgsCallback(kGroup, {"m01"}, &task);
        QCOMPARE(rowsOf(list()), QStringList({"date 2026-03-02", "m05"}));
    }

    // A page that arrives after the panel was cleared adds nothing.
    void lateResultAfterClearing() {
        _world->data.close();
        _main->showTopicHistory(kGroup, "#plan");
        QVERIFY(_world->data.entered.tryAcquire(1, 10000));
        panel()->clear();
        _world->data.open();
        QTRY_VERIFY(!list()->loading());
        QVERIFY(list()->rowKeys().isEmpty());
        QCOMPARE(list()->type(), int(SideHistoryInner::ModeEmpty));
    }

    // A hashtag clicked in a message opens its topic for the message's conversation.
    void hashtagClick() {
        struct Targets : TextClickTargets {
            MainWidget *main = nullptr;
            void openLocalUrl(const QString &) override {}
            void openPeerByName(const QString &, bool, const QString &) override {}
            void sendBotCommand(const QString &, const QString &) override {}
            QString mousedItemPeer() const override { return kGroup; }
            void showTopicHistory(const QString &peer, const QString &topic) override {
                main->showTopicHistory(peer, topic);
            }
            bool isDownloadable(const QString &) const override { return false; }
            bool browserHelperInstalled() const override { return false; }
            void showInBrowserHelper(const QString &) override {}
            void confirmLink(const QString &) override {}
            void openWith(const QString &) override {}
        } targets;
        targets.main = _main.get();
        setTextClickTargets(&targets);
        HashtagLink("#plan").onClick(Qt::LeftButton);
        setTextClickTargets(nullptr);
        QTRY_VERIFY(!list()->loading());
        QVERIFY(panel()->isVisible());
        QCOMPARE(rowsOf(list()), kPlanRows);
    }

    void unknownPeerLeavesTheListEmpty() {
        _main->showTopicHistory("u77", "#plan");
        QCOMPARE(list()->type(), int(SideHistoryInner::ModeEmpty));
        QVERIFY(list()->rowKeys().isEmpty());
        QCOMPARE(panel()->topicBar()->backTitle(), QStringLiteral("#plan"));
        QCOMPARE(_world->data.loads.loadAcquire(), 0);
    }

    // ---- Paging.

    void pageSizes_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("more");
        QTest::newRow("49: the end") << 49 << false;
        QTest::newRow("50: more may come") << 50 << true;
    }
    void pageSizes() {
        QFETCH(int, stored);
        QFETCH(bool, more);
        World::storeMany(stored);
        // What the first page left; a page of 50 lets the panel ask for the next at once.
        QList<bool> moreAfterPage;
        connect(list(), &SideHistoryInner::msgLoaded, this,
                [&] { moreAfterPage << list()->moreAvailable(); });
        openTopic("u2", "#plan");
        QCOMPARE(moreAfterPage.value(0), more);
        QCOMPARE(list()->rowKeys().size(), stored + 1); // one day
        // Asking again loads only while more may come; the empty page then ends it.
        list()->loadMore();
        QTRY_VERIFY(!list()->loading());
        QCOMPARE(moreAfterPage.size(), more ? 2 : 1);
        QCOMPARE(_world->data.loads.loadAcquire(), more ? 2 : 1);
        QVERIFY(!list()->moreAvailable());
    }

    // The next page is asked for when the scroll top comes within three scroll heights of the
    // top, once while it loads; the rows in view stay where they were when it arrives.
    void scrollingUpLoadsOlderPages() {
        World::storeMany(120);
        _main->resize(1000, 300);
        openTopic("u2", "#plan");
        ScrollArea *scroll = panel()->scrollArea();
        QCOMPARE(list()->rowKeys().size(), 51);
        QCOMPARE(_world->data.loads.loadAcquire(), 1);
        const int threshold = 3 * scroll->height();
        QVERIFY(scroll->scrollTopMax() > threshold + 100);
        scroll->scrollToY(threshold + 10);
        QCOMPARE(_world->data.loads.loadAcquire(), 1);

        _world->data.close();
        scroll->scrollToY(threshold - 10);
        QVERIFY(_world->data.entered.tryAcquire(1, 10000));
        QVERIFY(list()->loading());
        scroll->scrollToY(threshold - 40);
        scroll->scrollToY(0);
        const int topBefore = scroll->scrollTop();
        const int heightBefore = list()->height();
        _world->data.open();
        QTRY_VERIFY(!list()->loading());
        QCOMPARE(_world->data.loads.loadAcquire(), 2);
        QCOMPARE(list()->rowKeys().size(), 101); // one day row for the one day
        QCOMPARE(scroll->scrollTop() - topBefore, list()->height() - heightBefore);
        QCOMPARE(list()->rowKeys().at(1), QStringLiteral("p020"));
    }

    // ---- Day rows.

    // However the conversation arrives in pages, each day has one row above its first message,
    // also where a page starts on a day already shown.
    void dayRowsAcrossPages_data() {
        QTest::addColumn<QStringList>("pages"); // each newest first, "," between uids
        QTest::newRow("one page") << QStringList{"m07,m06,m04,m03,m01"};
        QTest::newRow("page ends at a day") << QStringList{"m07,m06", "m04,m03,m01"};
        QTest::newRow("page ends within a day") << QStringList{"m07", "m06,m04,m03", "m01"};
        QTest::newRow("one at a time") << QStringList{"m07", "m06", "m04", "m03", "m01"};
    }
    void dayRowsAcrossPages() {
        QFETCH(QStringList, pages);
        openTopic(kGroup, "#nothing");
        for (const QString &page : pages) {
            list()->addMsgsToFront(kGroup, page.split(',').toVector());
        }
        QCOMPARE(rowsOf(list()), kPlanRows);
        // Listed, empty and unknown uids are skipped.
        list()->addMsgsToFront(kGroup, {"m01", "", "nope"});
        QCOMPARE(rowsOf(list()), kPlanRows);
    }

    void removal_data() {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("the only one of a day")
            << "m04"
            << QStringList{"date 2026-03-01", "m01", "m03", "date 2026-03-03", "m06", "m07"};
        QTest::newRow("the last row, alone on its day")
            << "m07" << QStringList{"date 2026-03-01", "m01", "m03", "date 2026-03-02", "m04",
                                    "date 2026-03-03", "m06"};
        QTest::newRow("one of two") << "m01" << QStringList{"date 2026-03-01",
                                                            "m03",
                                                            "date 2026-03-02",
                                                            "m04",
                                                            "date 2026-03-03",
                                                            "m06",
                                                            "m07"};
        QTest::newRow("not listed") << "m02" << kPlanRows;
    }
    void removal() {
        QFETCH(QString, removed);
        QFETCH(QStringList, rows);
        openTopic(kGroup, "#plan");
        QHash<QString, HistoryItem *> before;
        for (const QString &key : list()->rowKeys()) before.insert(key, list()->row(key));
        // The way a destroyed message's item reaches the panel: through the content.
        _main->removePartMsgByID(removed);
        QCOMPARE(rowsOf(list()), rows);
        for (const QString &key : list()->rowKeys()) QCOMPARE(list()->row(key), before.value(key));
        int expected = int(st::historyPadding);
        for (const QString &row : rows) expected += row.startsWith("date") ? kDate : kMsg;
        QCOMPARE(list()->contentHeight(), expected);
    }

    // A message item freed by its history without telling the panel is never painted.
    void freedItemsLeaveTheList() {
        openTopic(kGroup, "#plan");
        delete App::histItemById(kGroup, "m03");
        QVERIFY(!list()->grab().isNull());
        QCOMPARE(rowsOf(list()), QStringList({"date 2026-03-01", "m01", "date 2026-03-02", "m04",
                                              "date 2026-03-03", "m06", "m07"}));
    }

    // ---- Hit testing.

    void hitTesting() {
        openTopic(kGroup, "#plan");
        SideHistoryInner *l = list();
        // Running bottoms without the top padding: date 20, m01 50, m03 80, date 100, ...
        QCOMPARE(l->itemByPoint(QPoint(5, 0)), l->row(l->rowKeys().at(0)));
        QCOMPARE(l->itemByPoint(QPoint(5, 19)), l->row(l->rowKeys().at(0)));
        QCOMPARE(l->itemByPoint(QPoint(5, 20)), l->row("m01"));
        QCOMPARE(l->itemByPoint(QPoint(5, 79)), l->row("m03"));
        const int total = 3 * kDate + 5 * kMsg;
        QCOMPARE(l->itemByPoint(QPoint(5, total - 1)), l->row("m07"));
        QCOMPARE(l->itemByPoint(QPoint(5, total)), static_cast<HistoryItem *>(nullptr));

        ScrollArea *scroll = panel()->scrollArea();
        HistoryItem *m03 = l->row("m03");
        const int shift = l->height() - scroll->height() - int(st::historyPadding) + m03->y();
        QCOMPARE(l->mapMouseToItem(QPoint(7, 500), m03), QPoint(7, 500 - shift));
        QCOMPARE(l->mapMouseToItem(QPoint(7, 500), nullptr), QPoint(0, 0));

        const int top = scroll->scrollTop();
        QCOMPARE(l->clampMousePosition(QPoint(-5, top - 9)), QPoint(0, top));
        QCOMPARE(l->clampMousePosition(QPoint(5000, top + 5000)),
                 QPoint(scroll->width() - 1, top + scroll->height() - 1));
        QCOMPARE(l->clampMousePosition(QPoint(3, top + 2)), QPoint(3, top + 2));
    }

    // ---- The topic bar.

    // The title beside the arrow, cut short before the export button; the arrow fades in
    // under the pointer, which is a hand over the back area only.
    void topicBar() {
        openTopic(kGroup, "#plan");
        TopicBar *bar = panel()->topicBar();
        QCOMPARE(bar->height(), int(st::topBarHeight));
        QCOMPARE(bar->exportButton()->geometry().right(), bar->width() - 1);
        const QRect back = bar->backRect();
        QCOMPARE(back.left(), st::topBarBackPadding.left());
        QVERIFY(back.right() < bar->exportButton()->x());
        bar->setBackTitle("#" + QString(300, QLatin1Char('w')));
        QVERIFY(bar->backRect().right() < bar->exportButton()->x());
        QVERIFY(bar->backRect().width() > back.width());

        sendEnter(bar);
        QVERIFY(bar->hasMouseTracking());
        _env->step(int(st::topBarDuration) / 2);
        QVERIFY(bar->hoverValue() > 0.2 && bar->hoverValue() < 0.8);
        _env->step(int(st::topBarDuration));
        QCOMPARE(bar->hoverValue(), 1.);
        sendMouse(bar, QEvent::MouseMove, bar->backRect().center());
        QCOMPARE(bar->cursor().shape(), Qt::PointingHandCursor);
        sendMouse(bar, QEvent::MouseMove, QPoint(bar->backRect().right() + 5, 2));
        QCOMPARE(bar->cursor().shape(), Qt::ArrowCursor);

        QSignalSpy back2(bar, &TopicBar::goBack);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->backRect().right() + 5, 2));
        QCOMPARE(back2.size(), 0);
        QTest::mouseRelease(bar, Qt::RightButton, {}, bar->backRect().center());
        QCOMPARE(back2.size(), 0);

        sendLeave(bar);
        QVERIFY(!bar->hasMouseTracking());
        _env->step(int(st::topBarDuration) + 1);
        QCOMPARE(bar->hoverValue(), 0.);
    }

    // ---- Placement, slides, closing.

    void placement_data() {
        QTest::addColumn<int>("mode"); // 0 empty, 1 member, 3 topic
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QRect>("expected");
        const QRect area(300, 0, 700, 600);
        QTest::newRow("topic, wide") << 3 << true << area;
        QTest::newRow("topic, narrow") << 3 << false << area;
        QTest::newRow("member, narrow") << 1 << false << area;
        QTest::newRow("member, wide: right three quarters") << 1 << true << QRect(475, 0, 525, 600);
        QTest::newRow("empty keeps its place") << 0 << true << QRect(1, 2, 3, 4);
    }
    void placement() {
        QFETCH(int, mode);
        QFETCH(bool, wide);
        QFETCH(QRect, expected);
        SideBarWidget *p = panel();
        p->setGeometry(1, 2, 3, 4);
        if (mode == 3) p->setTopic(kGroup, "#plan");
        if (mode == 1) p->setPeer(kGroup, "u2");
        QCOMPARE(list()->type(), mode);
        p->setBoundings(QRect(300, 0, 700, 600), wide);
        QCOMPARE(p->geometry(), expected);
        // The same values again change nothing.
        p->setGeometry(9, 9, 9, 9);
        p->setBoundings(QRect(300, 0, 700, 600), wide);
        QCOMPARE(p->geometry(), QRect(9, 9, 9, 9));
    }

    void memberModeQueuesNoLoad() {
        _main->showPartHistory(kGroup, "u2");
        QCOMPARE(list()->type(), int(SideHistoryInner::ModeMember));
        QCOMPARE(list()->peer(), QStringLiteral("u2"));
        QVERIFY(panel()->closeButton()->isVisible());
        QVERIFY(panel()->topicBar()->isHidden());
        // Nor does scrolling: what a member's history lists is not settled.
        panel()->onScrolled();
        list()->loadMore();
        QTest::qWait(20);
        QCOMPARE(_world->data.loads.loadAcquire(), 0);
        _main->showPartHistory("u404_1", "u2");
        QCOMPARE(list()->type(), int(SideHistoryInner::ModeEmpty));
    }

    void slides() {
        SideBarWidget *p = panel();
        p->hide();
        p->setTopic(kGroup, "#plan");
        p->setGeometry(300, 0, 700, 600);
        p->animationShow();
        QVERIFY(p->isVisible());
        QVERIFY(p->slide());
        QCOMPARE(p->slide()->duration(), 100);
        QCOMPARE(p->slide()->startValue().toRect(), QRect(1000, 0, 700, 600));
        QCOMPARE(p->slide()->endValue().toRect(), QRect(300, 0, 700, 600));
        QTRY_VERIFY(!p->slide()); // deleted when it stops
        QCOMPARE(p->geometry(), QRect(300, 0, 700, 600));
        // Shown already: no slide.
        p->animationShow();
        QVERIFY(!p->slide());

        QSignalSpy finished(p, &SideBarWidget::closeFinished);
        p->animationClose();
        QCOMPARE(p->slide()->endValue().toRect(), QRect(990, 0, 700, 600));
        QTRY_COMPARE(finished.size(), 1);
        // The content empties and hides it.
        QVERIFY(p->isHidden());
        QVERIFY(p->sideBarWith().isEmpty());
    }

    void closeAndBack_data() {
        QTest::addColumn<bool>("topic");
        QTest::newRow("back arrow of a topic") << true;
        QTest::newRow("close button of a member") << false;
    }
    void closeAndBack() {
        QFETCH(bool, topic);
        if (topic) {
            openTopic(kGroup, "#plan");
        } else {
            _main->showPartHistory(kGroup, "u2");
        }
        QTRY_VERIFY(!panel()->slide());
        QSignalSpy finished(panel(), &SideBarWidget::closeFinished);
        if (topic) {
            TopicBar *bar = panel()->topicBar();
            QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->backRect().center());
        } else {
            QTest::mouseClick(panel()->closeButton(), Qt::LeftButton);
        }
        QVERIFY(panel()->sideBarWith().isEmpty());
        QCOMPARE(list()->type(), int(SideHistoryInner::ModeEmpty));
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(panel()->isHidden());
    }

    // The queue stops its worker 10,000 ms after its last task: the idle timer is armed
    // with that interval, and when it fires the thread ends.
    void queueStopsWhenIdle() {
        openTopic(kGroup, "#plan");
        TaskQueue *queue = list()->taskQueue();
        QVERIFY(queue->isThreadRunning());
        const QList<QTimer *> timers = queue->findChildren<QTimer *>();
        QTimer *idle = nullptr;
        for (QTimer *t : timers) {
            if (t->interval() == 10000) idle = t;
        }
        QVERIFY(idle);
        QVERIFY(idle->isSingleShot());
        QTRY_VERIFY(idle->isActive());
        QTest::qWait(50);
        QVERIFY(queue->isThreadRunning());
        QMetaObject::invokeMethod(idle, "timeout", Qt::DirectConnection);
        QVERIFY(!queue->isThreadRunning());
    }

    // ---- Export.

    // "Export" asks where, with the txt filter before all files and the topic's own name,
    // and the file holds the topic's messages of known senders, oldest first, byte for byte
    // as written by hand; Python reads the same triples back.
    void exportWritesTheTopic() {
        openTopic(kGroup, "#plan");
        const QString path = _world->account.dir() + "/out.txt";
        _dialogs.answer = path;
        _world->data.close();
        QTest::mouseClick(panel()->topicBar()->exportButton(), Qt::LeftButton);
        QCOMPARE(_dialogs.shown.size(), 1);
        QCOMPARE(_dialogs.shown[0][0], QString(lang(lng_save_file)));
        QVERIFY2(_dialogs.shown[0][1].endsWith("#plan.txt"), qPrintable(_dialogs.shown[0][1]));
        QCOMPARE(_dialogs.shown[0][2],
                 QStringLiteral("Comma Separated Value (*.txt);;") + cFileFilterAll());
        QVERIFY(list()->isExporting());
        QVERIFY(panel()->exportLabel()->isVisible());
        QCOMPARE(panel()->exportLabel()->displayText(),
                 QString(lang(lng_export_history_topic_exec)));

        // While it runs: the waiting box and nothing else.
        QVERIFY(_world->data.entered.tryAcquire(1, 10000));
        QTest::mouseClick(panel()->topicBar()->exportButton(), Qt::LeftButton);
        QCOMPARE(shownBoxText(), QString(lang(lng_export_history_topic_exec_and_waiting)));
        QCOMPARE(_dialogs.shown.size(), 1);
        list()->exportTopicTo(path + ".second");
        _world->data.open();
        QTRY_VERIFY(!list()->isExporting());
        QVERIFY(panel()->exportLabel()->isHidden());
        QCOMPARE(_world->data.exports.loadAcquire(), 1);
        QVERIFY(!QFile::exists(path + ".second"));

        const QByteArray written = readFileBytes(path);
        const QByteArray expected = readFixture("main/fixtures/topic_plan.txt");
        QVERIFY(!expected.isEmpty());
        QCOMPARE(written, expected);
        QProcess cmp;
        cmp.start("cmp", {path, fixturePath("main") + "/fixtures/topic_plan.txt"});
        QVERIFY(cmp.waitForFinished(10000));
        QCOMPARE(cmp.exitCode(), 0);

        const PythonResult read =
            runPython("import sys\n"
                      "data = open(sys.argv[1], 'rb').read().decode('utf-8')\n"
                      "records = data.split('\\r\\n\\r\\n')\n"
                      "assert records[-1] == ''\n"
                      "for r in records[:-1]:\n"
                      "    first, second = r.split('\\r\\n')\n"
                      "    name, content = first.split(': ', 1)\n"
                      "    label, when = second.split(': ', 1)\n"
                      "    assert label == 'Time'\n"
                      "    print(name + '|' + content + '|' + when)\n",
                      {path});
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(QString::fromUtf8(read.output).trimmed().split('\n'),
                 QStringList({"Nick u2|#plan kick-off on Monday|2026-03-01 09:00:00:000",
                              "Nick u3|#plan draft is in the wiki|2026-03-01 11:15:30:250",
                              QString::fromUtf8("Nick u1|#plan \xE6\x9C\x80\xE7\xBB\x88\xE7\x89"
                                                "\x88\xE6\x9C\xAC ready|2026-03-03 16:20:00:000"),
                              "Nick u2|#plan ok|2026-03-03 17:05:00:123"}));
        QVERIFY(shownBoxText() != QString(lang(lng_export_topic_failed)));
    }

    void cancelledDialogDoesNothing() {
        openTopic(kGroup, "#plan");
        _dialogs.answer.clear();
        QTest::mouseClick(panel()->topicBar()->exportButton(), Qt::LeftButton);
        QCOMPARE(_dialogs.shown.size(), 1);
        QVERIFY(!list()->isExporting());
        QVERIFY(panel()->exportLabel()->isHidden());
        QTest::qWait(20);
        QCOMPARE(_world->data.exports.loadAcquire(), 0);
    }

    // The suggested name cannot steer the dialog to another folder.
    void suggestedNames_data() {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "#plan"
                               << "#plan.txt";
        QTest::newRow("path") << "#a/../b"
                              << "#a_.._b.txt";
        QTest::newRow("backslash and colon") << "#c:\\x"
                                             << "#c__x.txt";
    }
    void suggestedNames() {
        QFETCH(QString, topic);
        QFETCH(QString, name);
        QCOMPARE(SideBarWidget::exportFileName(topic), name);
    }

    // A file that cannot be written is told, not passed off as done.
    void failedExportIsTold() {
        openTopic(kGroup, "#plan");
        _dialogs.answer = _world->account.dir() + "/missing/folder/out.txt";
        QTest::mouseClick(panel()->topicBar()->exportButton(), Qt::LeftButton);
        QTRY_VERIFY(!list()->isExporting());
        QCOMPARE(shownBoxText(), QString(lang(lng_export_topic_failed)));
    }

    // ---- The panel as a person sees it (TESSALY_SHOTS=<folder>): real message bubbles.

    void screenshot() {
        const QString folder = qEnvironmentVariable("TESSALY_SHOTS");
        if (folder.isEmpty()) QSKIP("set TESSALY_SHOTS to a folder to write the picture");
        QDir().mkpath(folder);
        historyInit();
        App::prepareAllCorners();
        BubbleWorld::setBubbleIcons();
        BubbleWorld::Environment environment;
        ScopedPeerEnvironment useEnvironment(&environment);
        HistoryMessageFactory real;
        _world->useFactory.reset();
        HistoryWorld::ScopedFactory useReal(&real);
        openTopic(kGroup, "#plan");
        QTRY_VERIFY(!panel()->slide());
        QVERIFY(_holder.grab().save(folder + "/topic-panel.png"));
        panel()->clear();
        BubbleWorld::clearBubbleIcons();
        App::releaseCorners();
    }
};

QTEST_MAIN(SideBarTest)
#include "tst_sidebar.moc"
