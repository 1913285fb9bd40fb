// The items between the messages: the day separator and the tips pill (a pill as wide as its
// text, centred, with the text centred in the whole row; the whole row between the margins
// counts as on the item; nothing to click or select; notification texts held to 255
// characters) and the unread bar (its counted text, frozen by a count of 0, a fixed height,
// never hit).

#include "HistoryWorld.h"

#include "app/ItemRegistry.h"
#include "history/HistoryDateMsg.h"
#include "history/HistoryTipsMsg.h"
#include "session/registry/Messages.h"
#include "session/registry/Tips.h"
#include "support/RecordingPaintDevice.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeHistoryHighlight.h"
#include "support/fakes/ScopedInstall.h"
#include "ui/style/style_auto.h"
#include "ui/text/textlinks.h"
#include "ui/widgets/twidget.h"

#include <QtTest>

using namespace HistoryWorld;

namespace {

// A world with one chat whose messages are in the message registry too.
struct Chat : World {
    Chat() { addUser(QStringLiteral("u1")); }
    ~Chat() { Xmpp::messageData()->clear(); }

    History *history() { return histories->findOrInsert(QStringLiteral("u1"), 0); }

    // A tips message of someone who left, under that nickname; the registry owns it.
    Xmpp::Message *tips(const QString &uid, const QString &nick, qint64 ms = 1000) {
        Xmpp::Message *m = message(uid, QStringLiteral("u1"), ms);
        for (auto &owned : messages) {
            if (owned.get() == m) owned.release();
        }
        m->setType(Xmpp::Message::Tips);
        m->setContent(Xmpp::Tips(Xmpp::Tips::SomeoneQuit, QString(), nick, QString(), QString(),
                                 false, QString())
                          .dump());
        Xmpp::messageData()->addMessage(QStringLiteral("u1"), m);
        return m;
    }
};

// The factory the message item's factory stands for here: the real service items, test items
// for messages.
class ServiceFactory : public TestFactory {
public:
    HistoryItem *createTips(History *h, HistoryBlock *b, Xmpp::Message *m) override {
        return new HistoryTipsMsg(h, b, m);
    }
    HistoryItem *createDate(History *h, HistoryBlock *b, const QDateTime &date) override {
        return new HistoryDateMsg(h, b, date.date());
    }
    HistoryUnreadBar *createUnreadBar(History *h, HistoryBlock *b, int count,
                                      const QDateTime &date) override {
        return new HistoryUnreadBar(h, b, count, date);
    }
};

struct Painted {
    QVector<RecordedText> texts;
    QVector<RecordedFill> fills;
    int pixmaps = 0;
};

Painted paint(const HistoryItem *item, uint32 selection = 0) {
    RecordingPaintDevice device(QSize(1000, 400));
    {
        Painter p(&device);
        item->draw(p, selection);
    }
    return {device.engine.texts, device.engine.fills, int(device.engine.pixmaps.size())};
}

} // namespace

class HistoryServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { _env = std::make_unique<TestSupport::WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    // Narrower than both side margins: no pill, no text. Wider: the pill as wide as the text
    // and centred, the text centred in the row.
    void pill() {
        Chat chat;
        History *history = chat.history();
        HistoryDateMsg date(history, nullptr, QDate(2026, 3, 1));
        date.initDimensions();
        const int margin = st::msgServiceMargin.left();

        history->setWidth(2 * margin - 1);
        date.resize(history->getWidth());
        const Painted none = paint(&date);
        QVERIFY(none.texts.isEmpty());
        QVERIFY(none.fills.isEmpty());
        QCOMPARE(none.pixmaps, 0);

        history->setWidth(600);
        const int height = date.resize(600);
        QCOMPARE(height, date.minHeight() + st::msgServicePadding.top() +
                             st::msgServicePadding.bottom() + st::msgServiceMargin.top() +
                             st::msgServiceMargin.bottom());
        const Painted shown = paint(&date);
        QCOMPARE(shown.texts.size(), 1);
        const RecordedText &text = shown.texts.first();
        const int textWidth = QFontMetrics(text.font).horizontalAdvance(text.text);
        QVERIFY2(qAbs(int(text.position.x()) + textWidth / 2 - 300) <= 1,
                 qPrintable(QString::number(text.position.x())));
        // The pill's body: centred, as wide as the text and its padding.
        const int pillLeft = margin + (600 - 2 * margin - date.maxWidth()) / 2;
        bool body = false;
        for (const RecordedFill &fill : shown.fills) {
            body = body || (qRound(fill.rect.left()) >= pillLeft &&
                            qRound(fill.rect.right()) <= pillLeft + date.maxWidth() &&
                            fill.rect.width() > date.maxWidth() / 2);
        }
        QVERIFY(body);
        QCOMPARE(text.pen.color(), st::msgServiceColor->color);

        // Hits: anywhere in the row between the margins, beside the pill too.
        QVERIFY(date.hasPoint(margin, st::msgServiceMargin.top()));
        QVERIFY(date.hasPoint(600 - margin - 1, height - st::msgServiceMargin.bottom() - 1));
        QVERIFY(!date.hasPoint(margin - 1, st::msgServiceMargin.top()));
        QVERIFY(!date.hasPoint(600 - margin, st::msgServiceMargin.top()));
        QVERIFY(!date.hasPoint(margin, height - st::msgServiceMargin.bottom()));
        history->setWidth(2 * margin);
        QVERIFY(!date.hasPoint(margin, st::msgServiceMargin.top()));
    }

    // Neither item offers a link or a symbol; neither is counted as a message.
    // A jumped-to tips pill fades over its whole row in the incoming style's colour, and ends
    // the highlight once the fade is over.
    void highlight() {
        Chat chat;
        TestSupport::FakeHistoryHighlight highlight;
        TestSupport::ScopedHistoryHighlight use(&highlight);
        History *history = chat.history();
        history->setWidth(600);
        HistoryTipsMsg item(history, nullptr, chat.tips(QStringLiteral("t9"), "Bob"));
        item.initDimensions();
        const int height = item.resize(600);
        highlight.item = item.uuid();
        const auto rowFill = [&](const Painted &painted) {
            for (const RecordedFill &fill : painted.fills) {
                if (fill.rect.toRect() == QRect(0, 0, 600, height) &&
                    fill.color.rgb() == st::inTextStyle.selectOverlayColor->color.rgb())
                    return true;
            }
            return false;
        };
        QVERIFY(!rowFill(paint(&item)));
        highlight.ms = 100;
        QVERIFY(rowFill(paint(&item)));
        QCOMPARE(highlight.stops, 0);
        highlight.ms = st::activeFadeInDuration + st::activeFadeOutDuration + 1;
        QVERIFY(!rowFill(paint(&item)));
        QCOMPARE(highlight.stops, 1);
    }

    void noLinksNoText_data() {
        QTest::addColumn<bool>("tips");
        QTest::newRow("day separator") << false;
        QTest::newRow("tips") << true;
    }
    void noLinksNoText() {
        QFETCH(bool, tips);
        Chat chat;
        History *history = chat.history();
        history->setWidth(600);
        std::unique_ptr<HistoryItem> item;
        if (tips) {
            item = std::make_unique<HistoryTipsMsg>(history, nullptr,
                                                    chat.tips(QStringLiteral("t1"), "Bob", 5000));
            QCOMPARE(item->uuid(), QStringLiteral("t1"));
            QCOMPARE(item->type(), int(HistoryItemTips));
            QCOMPARE(item->date().toMSecsSinceEpoch(), qint64(5000));
            QVERIFY(item->inDialogsText().contains("Bob"));
        } else {
            item = std::make_unique<HistoryDateMsg>(history, nullptr, QDate(2026, 3, 1));
            QCOMPARE(item->type(), int(HistoryItemDate));
            QCOMPARE(item->date(), QDate(2026, 3, 1).startOfDay());
            QVERIFY(!item->uuid().isEmpty());
        }
        item->initDimensions();
        item->resize(600);
        const int x = 300, y = item->height() / 2;
        QVERIFY(item->hasPoint(x, y));
        TextLinkPtr link(new TextLink(QStringLiteral("https://example.org")));
        HistoryCursorState state = HistoryInTextCursorState;
        item->getState(link, state, x, y);
        QVERIFY(!link);
        QCOMPARE(state, HistoryDefaultCursorState);
        uint16 symbol = 7;
        bool after = true, upon = true;
        item->getSymbol(symbol, after, upon, x, y);
        QCOMPARE(symbol, uint16(0xFFFF));
        QVERIFY(!after);
        QVERIFY(!upon);
        QCOMPARE(item->selectedText(0xFFFFFFFF), QString());
        QVERIFY(item->serviceMsg());
        QVERIFY(!item->needCheck());
        QCOMPARE(item->getMedia(), nullptr);
        QVERIFY(!item->animating());
    }

    // The notification keeps 255 characters and adds "..." to a longer text.
    void notification_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("expected");
        QTest::newRow("300") << 300 << 258;
        QTest::newRow("256") << 256 << 258;
        QTest::newRow("255") << 255 << 255;
        QTest::newRow("short") << 40 << 40;
    }
    void notification() {
        QFETCH(int, length);
        QFETCH(int, expected);
        Chat chat;
        const int frame = Xmpp::messageData()->tipsContent(chat.tips("probe", "X")).size() - 1;
        const QString nick(length - frame, QLatin1Char('n'));
        HistoryTipsMsg item(chat.history(), nullptr, chat.tips(QStringLiteral("t2"), nick));
        QCOMPARE(item.inDialogsText().size(), length);
        const QString text = item.notificationText();
        QCOMPARE(text.size(), expected);
        if (length > 255) {
            QVERIFY(text.endsWith("..."));
            QCOMPARE(text.left(255), item.inDialogsText().left(255));
        }
    }

    // The chat list shows the plain text in the system colour, the active row's colour when
    // active, and lays it out once per item.
    void inDialog() {
        Chat chat;
        HistoryTipsMsg item(chat.history(), nullptr, chat.tips(QStringLiteral("t3"), "Bob"));
        const HistoryItem *cacheFor = nullptr;
        Text cache;
        for (const bool active : {false, true}) {
            RecordingPaintDevice device(QSize(400, 100));
            {
                Painter p(&device);
                item.drawInDialog(p, QRect(0, 0, 300, st::dlgHistFont->height), active, cacheFor,
                                  cache);
            }
            QCOMPARE(cacheFor, static_cast<const HistoryItem *>(&item));
            QVERIFY(!device.engine.texts.isEmpty());
            QCOMPARE(device.engine.texts.first().pen.color(),
                     (active ? st::dlgActiveColor : st::dlgSystemColor)->color);
        }
        QCOMPARE(cache.original(), item.inDialogsText());
    }

    void unreadBar_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("frozen");
        QTest::newRow("0") << 0 << "" << true;
        QTest::newRow("1") << 1 << "1 unread message" << false;
        QTest::newRow("5") << 5 << "5 unread messages" << false;
    }
    void unreadBar() {
        QFETCH(int, count);
        QFETCH(QString, text);
        QFETCH(bool, frozen);
        Chat chat;
        History *history = chat.history();
        history->setWidth(500);
        HistoryUnreadBar bar(history, nullptr, count, QDateTime::fromMSecsSinceEpoch(1000));
        QCOMPARE(bar.text(), text);
        QCOMPARE(bar.frozen(), frozen);
        QCOMPARE(bar.minHeight(), int(st::unreadBarHeight));
        for (const int width : {0, 100, 5000})
            QCOMPARE(bar.resize(width), int(st::unreadBarHeight));
        // A count of 0 freezes the text; later counts change nothing.
        bar.setCount(0);
        bar.setCount(9);
        QCOMPARE(bar.text(), text);
        QVERIFY(bar.frozen());
        // Never hovered, pressed or selected.
        QVERIFY(!bar.hasPoint(250, 5));
        uint16 symbol = 7;
        bool after = true, upon = true;
        bar.getSymbol(symbol, after, upon, 250, 5);
        QCOMPARE(symbol, uint16(0));
        QVERIFY(!upon);
        QCOMPARE(bar.selectedText(0xFFFFFFFF), QString());
        QCOMPARE(bar.notificationText(), QString());

        const Painted shown = paint(&bar);
        if (text.isEmpty()) return;
        QCOMPARE(shown.texts.size(), 1);
        QCOMPARE(shown.texts.first().text, text);
        QCOMPARE(shown.texts.first().pen.color(), st::unreadBarColor->color);
        bool border = false;
        for (const RecordedFill &fill : shown.fills) {
            border = border || (fill.color == st::unreadBarBorder->color &&
                                qRound(fill.rect.top()) == st::unreadBarHeight - st::lineWidth &&
                                qRound(fill.rect.width()) == 500);
        }
        QVERIFY(border);
    }

    // Built by the history through the factory: day separators where the day changes, the
    // tips pill and the bar before the first unread item, each at its own height.
    void inHistory() {
        Chat chat;
        ServiceFactory factory;
        ScopedFactory useFactory(&factory);
        History *history = chat.history();
        Xmpp::Message *first = chat.message(QStringLiteral("m1"), QStringLiteral("u1"), dayMs(0));
        Xmpp::Message *second = chat.message(QStringLiteral("m2"), QStringLiteral("u1"), dayMs(1));
        for (Xmpp::Message *m : {first, second}) {
            for (auto &owned : chat.messages) {
                if (owned.get() == m) owned.release();
            }
            Xmpp::messageData()->addMessage(QStringLiteral("u1"), m);
        }
        chat.tips(QStringLiteral("t1"), QStringLiteral("Bob"), dayMs(1, 13));
        history->addNewerSlice({QStringLiteral("t1"), QStringLiteral("m2"), QStringLiteral("m1")});
        history->geomResize(600);
        QCOMPARE(checkInvariants(history), QString());
        history->setUnreadCount(2, false);
        history->setShowFrom(App::histItemById(QStringLiteral("u1"), QStringLiteral("m2")));
        history->addUnreadBar();
        QVERIFY(history->getUnreadBar());
        history->geomResize(600, nullptr, history->getUnreadBar());
        QCOMPARE(checkInvariants(history), QString());
        HistoryDateMsg probe(history, nullptr, QDate(2026, 3, 2));
        probe.initDimensions();
        const int dateHeight = probe.resize(600);
        const int d = dateHeight, bar = st::unreadBarHeight;
        const int tips = App::histItemById(QStringLiteral("u1"), QStringLiteral("t1"))->height();
        QVERIFY(tips > 0);
        const QStringList expected = {
            QStringLiteral("block y=0 h=%1").arg(d),
            QStringLiteral("  date 2026-03-01 y=0 h=%1").arg(d),
            QStringLiteral("block y=%1 h=%2").arg(d).arg(30 + d + bar + 30 + tips),
            QStringLiteral("  msg m1 y=0 h=30"),
            QStringLiteral("  date 2026-03-02 y=30 h=%1").arg(d),
            QStringLiteral("  bar 2 unread messages y=%1 h=%2").arg(30 + d).arg(bar),
            QStringLiteral("  msg m2 y=%1 h=30").arg(30 + d + bar),
            QStringLiteral("  tips t1 y=%1 h=%2").arg(60 + d + bar).arg(tips),
        };
        QCOMPARE(dump(history), expected);
    }

    // A tip names people as they are named now: after a rename it is composed again (the
    // history is then laid out anew); with the same names it stays. The chat-list row lays
    // its preview out again either way.
    void namesChanged() {
        Chat chat;
        ServiceFactory factory;
        ScopedFactory useFactory(&factory);
        History *history = chat.history();
        Xmpp::User *friendOf = Xmpp::peerData()->user(QStringLiteral("u1"));
        friendOf->setNickname(QStringLiteral("Ada"));
        Xmpp::Message *tip = chat.tips(QStringLiteral("t1"), QString());
        tip->setContent(Xmpp::Tips(Xmpp::Tips::BecomeFriend, QStringLiteral("u1"), QString(),
                                   QString(), QString(), false, QString())
                            .dump());
        history->addNewerSlice({QStringLiteral("t1")});
        history->geomResize(600);
        HistoryItem *item = App::histItemById(QStringLiteral("u1"), QStringLiteral("t1"));
        QVERIFY(item && item->inDialogsText().contains(QStringLiteral("Ada")));
        quint64 version = history->lastMsgVersion();
        QVERIFY(!history->namesChanged());
        QVERIFY(history->lastMsgVersion() != version);
        friendOf->setNickname(QStringLiteral("Ada Lovelace"));
        version = history->lastMsgVersion();
        QVERIFY(history->namesChanged());
        QVERIFY(history->lastMsgVersion() != version);
        QVERIFY2(item->inDialogsText().contains(QStringLiteral("Ada Lovelace")),
                 qPrintable(item->inDialogsText()));
    }

private:
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
};

QTEST_MAIN(HistoryServiceTest)

#include "tst_historyservice.moc"
