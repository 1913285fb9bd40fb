// The group attention panel over a connected session manager: pages of the group's attention
// messages read from the registry on the panel's worker thread, then asked of the server
// (the request as written), the live signals, the read confirmations gathered per second,
// the view's selection and the delegate's read reports.

#include "core/settings.h"
#include "files/DataTaskServices.h"
#include "files/DataTasks.h"
#include "files/SessionDataTaskServices.h"
#include "history/GroupWaterMark.h"
#include "history/HistoryTexts.h"
#include "history/historyUI/AttentionWidget.h"
#include "history/historyUI/HistoryDelegate.h"
#include "history/historyUI/HistoryModel.h"
#include "history/historyUI/HistoryTreeView.h"
#include "history/historyUI/items/HistoryItemText.h"
#include "history/historyUI/items/HistoryItemTip.h"
#include "protocol/wire/messageSync.pb.h"
#include "session/login/Server.h"
#include "session/peer/User.h"
#include "session/registry/ConnectedSession.h"
#include "support/LogCapture.h"
#include "support/WidgetTestEnv.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QtTest>

#include <memory>

namespace {

const QString kGroup = QStringLiteral("u1_1");

struct Panel {
    RegistryTest::ConnectedSession session;
    SessionDataTaskServices services;
    DataTaskServices *servicesBefore = setDataTaskServices(&services);
    std::unique_ptr<AttentionWidget> panel;

    Panel() { cSetSecurityMode(true); }
    ~Panel() {
        panel.reset();
        setDataTaskServices(servicesBefore);
    }

    // Attention messages a1 … aN of the group, numbered 1 … N, one a minute.
    void storeAttention(int count, int from = 1) {
        for (int i = from; i < from + count; ++i) {
            RegistryTest::Spec s;
            s.uid = QStringLiteral("a%1").arg(i);
            s.with = kGroup;
            s.src = QStringLiteral("u2");
            s.seqNo = i;
            s.time = 1700000000000ULL + quint64(i) * 60000ULL;
            s.attention = true;
            RegistryTest::store(s);
        }
    }

    AttentionMessageLoader *loader() { return panel->findChild<AttentionMessageLoader *>(); }

    // Opens the panel on the group and waits for its first page.
    void open(int height = 400) {
        panel = std::make_unique<AttentionWidget>(nullptr);
        panel->resize(500, height);
        panel->show();
        QSignalSpy pages(loader(), &AttentionMessageLoader::loaded);
        panel->setPeer(kGroup);
        QVERIFY(pages.wait());
    }
    // Scrolls to the top; true when a local page came back.
    bool scrollTopForPage() {
        QSignalSpy pages(loader(), &AttentionMessageLoader::loaded);
        QScrollBar *bar = panel->view()->verticalScrollBar();
        bar->setValue(bar->minimum());
        panel->onScrolled();
        return !panel->taskPending() || pages.wait();
    }
    int messageNodes() {
        int n = 0;
        HistoryModel *m = panel->model();
        for (int i = 0; i != m->rowCount(); ++i) n += m->rowCount(m->index(i, 0));
        return n;
    }
    QList<TestSupport::SentStanza> sentOf(const char *element) {
        QList<TestSupport::SentStanza> out;
        for (const TestSupport::SentStanza &s : session.fx.iqs())
            if (s.element == QLatin1String(element)) out << s;
        return out;
    }
};

} // namespace

class AttentionPanelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        historyInit();
    }
    void cleanupTestCase() { _env.reset(); }
    void cleanup() { cSetSecurityMode(false); }

    // 45 stored: 30, then 15 more from the oldest shown, then the server from its number.
    void pagingFromStoreThenServer() {
        Panel p;
        p.storeAttention(45);
        p.open();
        QCOMPARE(p.messageNodes(), 30);
        QVERIFY(p.panel->emptyLabel()->isHidden());
        QScrollBar *bar = p.panel->view()->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(!p.panel->localExhausted());
        QCOMPARE(p.panel->model()->firstMsgItemKey(), QStringLiteral("a16"));

        QVERIFY(p.scrollTopForPage());
        QCOMPARE(p.messageNodes(), 45);
        QVERIFY(p.panel->localExhausted());
        // The rows inserted above keep the view off the top.
        QVERIFY(bar->value() > bar->minimum());

        bar->setValue(bar->minimum());
        p.panel->onScrolled();
        const QList<TestSupport::SentStanza> asked = p.sentOf("sessiongroupattentionmessage");
        QCOMPARE(asked.size(), 1);
        const auto request = asked.first().payload<wire::GroupAttentionMessageGetRequest>();
        QCOMPARE(request.messageseqno(), quint64(1));
        QCOMPARE(request.len(), qint64(-30));
        QCOMPARE(p.panel->pendingServerRequest(), asked.first().id);
        // A second scroll while it is pending asks nothing more.
        p.panel->onScrolled();
        QCOMPARE(p.sentOf("sessiongroupattentionmessage").size(), 1);

        // Answers for another request are ignored.
        p.panel->onGetGroupAttentionMsgsReceived(QStringLiteral("other"), kGroup, {}, true);
        QCOMPARE(p.panel->pendingServerRequest(), asked.first().id);
    }

    void serverPages_data() {
        QTest::addColumn<int>("kind"); // 0: empty page, 1: a full page, 2: failure
        QTest::addColumn<bool>("exhausted");
        QTest::newRow("page of 0") << 0 << true;
        QTest::newRow("30 of 30") << 1 << false;
        QTest::newRow("failure") << 2 << true;
    }
    void serverPages() {
        QFETCH(int, kind);
        QFETCH(bool, exhausted);
        Panel p;
        p.storeAttention(3);
        p.open();
        QVERIFY(p.panel->localExhausted());
        // A short list does not scroll: the server is asked at once.
        const QString id = p.panel->pendingServerRequest();
        QVERIFY(!id.isEmpty());
        if (kind == 2) {
            p.panel->onGetGroupAttentionMsgsFailed(id);
        } else if (kind == 0) {
            p.panel->onGetGroupAttentionMsgsReceived(id, kGroup, {}, true);
        } else {
            // The manager stored the page's messages before announcing them.
            p.storeAttention(0);
            QSignalSpy pages(p.loader(), &AttentionMessageLoader::loaded);
            p.panel->onGetGroupAttentionMsgsReceived(id, kGroup, {QStringLiteral("a1")}, false);
            QVERIFY(!p.panel->localExhausted() || pages.count() > 0 || pages.wait());
        }
        QCOMPARE(p.panel->serverExhausted(), exhausted);
    }

    void emptyGroupAndSecurityMode() {
        {
            Panel p;
            p.open();
            QVERIFY(!p.panel->emptyLabel()->isHidden());
            QCOMPARE(p.messageNodes(), 0);
            // Live insertions take the picture away.
            p.storeAttention(1);
            p.panel->onMsgAttentionChanged(kGroup, QStringLiteral("a1"));
            QCOMPARE(p.messageNodes(), 1);
            QVERIFY(p.panel->emptyLabel()->isHidden());
        }
        Panel p;
        cSetSecurityMode(false);
        p.storeAttention(5);
        p.panel = std::make_unique<AttentionWidget>(nullptr);
        p.panel->resize(500, 400);
        p.panel->setPeer(kGroup);
        QVERIFY(!p.panel->taskPending());
        QVERIFY(!p.panel->emptyLabel()->isHidden());
        QCOMPARE(p.messageNodes(), 0);
    }

    void liveSignals() {
        Panel p;
        p.storeAttention(5);
        p.open();
        QCOMPARE(p.messageNodes(), 5);
        Xmpp::Message *a3 = Xmpp::messageData()->message(QStringLiteral("a3"));
        a3->setAttention(false);
        p.panel->onMsgAttentionChanged(kGroup, QStringLiteral("a3"));
        QVERIFY(!p.panel->model()->containsMsgItemByKey(QStringLiteral("a3")));
        a3->setAttention(true);
        p.panel->onMsgAttentionChanged(QStringLiteral("u1_9"), QStringLiteral("a3"));
        QVERIFY(!p.panel->model()->containsMsgItemByKey(QStringLiteral("a3")));
        p.panel->onMsgAttentionChanged(kGroup, QStringLiteral("a3"));
        QVERIFY(p.panel->model()->containsMsgItemByKey(QStringLiteral("a3")));

        // A remote destroy of three ids removes the two shown.
        p.panel->msgRemoteDestroyReceived(
            kGroup, {QStringLiteral("nope"), QStringLiteral("a1"), QStringLiteral("a2")});
        QCOMPARE(p.messageNodes(), 3);
        p.panel->msgBurntReceiptReceived(QStringLiteral("u1_9"), {QStringLiteral("a3")});
        QCOMPARE(p.messageNodes(), 3);

        // A new attention message of an unknown peer is refused with a warning.
        TestSupport::LogCapture log;
        Xmpp::Message stray(QStringLiteral("stray"));
        stray.setWith(QStringLiteral("u77_77"));
        stray.setSrc(QStringLiteral("u77"));
        stray.setChatType(Xmpp::Message::GroupChat);
        stray.setAttention(true);
        p.panel->newMessageReceived(&stray);
        QVERIFY(log.contains(QStringLiteral("message: stray  has no valied peer")));
        QVERIFY(!p.panel->model()->containsMsgItemByKey(QStringLiteral("stray")));

        // setPeer with the same group keeps the list.
        p.panel->setPeer(kGroup);
        QCOMPARE(p.messageNodes(), 3);

        // The session of another group: nothing; the panel's own: it slides out and goes.
        QPointer<AttentionWidget> watched = p.panel.get();
        p.panel->onDeleteSessionReceived(QStringLiteral("u1_9"));
        QVERIFY(p.panel->isVisible());
        AttentionWidget *raw = p.panel.release();
        raw->onDeleteSessionReceived(kGroup);
        QTRY_VERIFY(watched.isNull());
    }

    // Ten nodes painted within a second: one confirmation, without own messages, top-read
    // ones and messages without a number.
    void readBatching() {
        Panel p;
        p.storeAttention(10);
        Xmpp::messageData()->message(QStringLiteral("a2"))->setDir(Xmpp::Message::Send);
        Xmpp::messageData()->message(QStringLiteral("a3"))->setTopIsRead(true);
        Xmpp::messageData()->message(QStringLiteral("a4"))->setSeqNo(0);
        // Tall enough that every row is painted.
        p.open(2000);
        p.panel->view()->viewport()->repaint();
        QVERIFY(p.panel->readTimerId() != 0);
        QCOMPARE(p.sentOf("sessiongrouptopmessageconfirm").size(), 0);
        QTimerEvent fire(p.panel->readTimerId());
        QCoreApplication::sendEvent(p.panel.get(), &fire);
        QCOMPARE(p.panel->readTimerId(), 0);
        const QList<TestSupport::SentStanza> sent = p.sentOf("sessiongrouptopmessageconfirm");
        QCOMPARE(sent.size(), 1);
        const auto request = sent.first().payload<wire::GroupTopMessageConfirmRequest>();
        QList<quint64> seqNos;
        for (int i = 0; i != request.seqnos_size(); ++i) seqNos << request.seqnos(i);
        std::sort(seqNos.begin(), seqNos.end());
        QCOMPARE(seqNos, (QList<quint64>{1, 5, 6, 7, 8, 9, 10}));
        // Painting again reports nothing more.
        p.panel->view()->viewport()->repaint();
        QCOMPARE(p.panel->readTimerId(), 0);
    }

    // The delegate reports a node once, for the readable kinds only.
    void delegateReports() {
        HistoryDelegate delegate;
        QSignalSpy read(&delegate, &HistoryDelegate::itemRead);
        HistoryModel model;
        model.insertHistoryItem(new HistoryItemTip(QStringLiteral("tip"), QStringLiteral("t"),
                                                   1700000000000ULL, nullptr));
        auto *text = new HistoryItemText(QStringLiteral("x"), nullptr);
        text->setTimestamp(1700000001000ULL);
        text->setContent(QStringLiteral("hello"));
        model.insertHistoryItem(text);
        model.resizeByWidth(400);
        QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 400, 100);
        const QModelIndex day = model.index(1, 0);
        for (int round = 0; round != 2; ++round) {
            for (int row = 0; row != model.rowCount(day); ++row) {
                delegate.paint(&painter, option, model.index(row, 0, day));
            }
        }
        QCOMPARE(read.count(), 1);
        QCOMPARE(read.first().first().toString(), QStringLiteral("x"));
        QCOMPARE(delegate.sizeHint(option, QModelIndex()), QSize(0, 0));
    }

    // A drag from a later symbol back to an earlier one selects (earlier, later).
    void dragSelection() {
        Panel p;
        RegistryTest::Spec s;
        s.uid = QStringLiteral("long");
        s.with = kGroup;
        s.src = QStringLiteral("u2");
        s.seqNo = 1;
        s.time = 1700000000000ULL;
        s.attention = true;
        s.content = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
        RegistryTest::store(s);
        p.open();
        p.panel->view()->viewport()->repaint();
        auto *item = qobject_cast<HistoryItemText *>(p.panel->model()->historyItem(s.uid));
        QVERIFY(item);
        const QRect text = item->textRect();
        QVERIFY(text.isValid());
        // Points over symbols: find the x of symbol 10 and of symbol 3.
        auto xOf = [&](int wanted) {
            for (int x = text.left(); x <= text.right(); ++x) {
                unsigned short symbol = 0;
                bool after = false, upon = false;
                if (item->mouseTextSymbol(QPoint(x, text.center().y()), symbol, after, upon) &&
                    !after && symbol == wanted) {
                    return x;
                }
            }
            return -1;
        };
        const int x10 = xOf(10), x3 = xOf(3);
        QVERIFY(x10 >= 0 && x3 >= 0);
        QWidget *viewport = p.panel->view()->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(x10, text.center().y()));
        QMouseEvent move(QEvent::MouseMove, QPointF(x3, text.center().y()), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(x3, text.center().y()));
        QCOMPARE(item->selectionStart(), (unsigned short)3);
        QCOMPARE(item->selectionEnd(), (unsigned short)10);
        QCOMPARE(item->selectedText(), QStringLiteral("defghij"));
    }

    // The watermark: the own name with duty and the last four phone digits, twice the size
    // on a retina display.
    void waterMarkTile() {
        GroupWaterMark mark;
        QVERIFY(mark.tileFor(QString(), QSize(100, 50)).isNull());
        const bool retina = cRetina();
        const double factor = cRetinaFactor();
        cSetRetina(true);
        cSetRetinaFactor(2.);
        const QPixmap &tile = mark.tileFor(QStringLiteral("Me  1234"), QSize(100, 50));
        QCOMPARE(tile.size(), QSize(200, 100));
        QCOMPARE(tile.devicePixelRatio(), 2.);
        cSetRetina(retina);
        cSetRetinaFactor(factor);

        // The text: off while the server does not ask; then "name  digits", a name with fewer
        // than four digits taking what there is.
        RegistryTest::ConnectedSession session;
        Xmpp::server().dynamicFunctionInfo.supportGroupWaterMark = false;
        QCOMPARE(groupWaterMarkText(), QString());
        Xmpp::server().dynamicFunctionInfo.supportGroupWaterMark = true;
        Xmpp::User *own = Xmpp::peerData()->user(QStringLiteral("u1"));
        QVERIFY(own);
        QCOMPARE(groupWaterMarkText(), own->dispalyRealNameWithDuty() + QStringLiteral("  1"));
        Xmpp::server().dynamicFunctionInfo.supportGroupWaterMark = false;
    }

private:
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
};

QTEST_MAIN(AttentionPanelTest)

#include "tst_attentionpanel.moc"
