// The chat list's painting, recorded instead of rasterised: a chat row's fills (active,
// selected, pinned, background only), its unread badge, draft and marks; the date rule; and
// the result sections: where bars and rows land, which rows an update band reaches, the
// search-in-chat row with its bar, people and channel rows, and the empty list's texts. The
// row's last message: laid out anew when its item was freed and another took its address
// (destroyed messages), and a message waiting in a chat no screen shows, which painting never
// builds and which is built before the row is painted.

#include "app/AppResources.h"
#include "app/ItemRegistry.h"
#include "core/settings.h"
#include "history/HistoryMessageFactory.h"
#include "history/HistoryTexts.h"
#include "lang/datewords.h"
#include "lang/lang.h"
#include "main/dialogs/dialogsinner.h"
#include "session/registry/GroupTopManager.h"
#include "session/registry/Messages.h"
#include "support/ChatListWorld.h"
#include "support/RecordingPaintDevice.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeDialogPreview.h"
#include "support/fakes/FakeDialogsHost.h"
#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/scrollarea.h"

#include <QtTest>

#include <memory>
#include <vector>

using namespace TestSupport;

namespace {

const int W = 350;
const int H = 62;
const int B = 40;

struct Fixture {
    ChatListWorld world;
    FakeDialogsHost host{&world.log};
    ScopedDialogsHost useHost{&host};
    FakeDialogPreview preview;
    ScopedDialogPreview usePreview{&preview};
    QWidget parent;
    std::unique_ptr<DialogsInner> list;

    Fixture() {
        parent.resize(W, 600);
        list = std::make_unique<DialogsInner>(&parent, &host);
        list->resize(W, list->height());
        world.host.list = list.get();
    }
    ~Fixture() {
        world.host.list = nullptr;
        list.reset();
        Xmpp::messageData()->clear();
    }

    DialogRow *row(const QString &name) { return list->dialogsList().list.rowByName.value(name); }

    // A chat whose last message is `text` at `seconds`.
    History *chat(const QString &name, const QString &nick, qint64 seconds, const QString &text) {
        world.addUser(name, nick);
        History *h = world.history(name);
        HistoryItem *item = h->addToHistory(world.message(name + "-last", name, seconds, text));
        h->setLastMessage(item, true);
        return h;
    }

    RecordingPaintEngine &paintRow(DialogRow *row, bool active, bool selected, bool bg = false) {
        device.engine.clear();
        Painter p(&device);
        row->paint(p, W, active, selected, bg);
        return device.engine;
    }

    RecordingPaintEngine &paintList(const QRect &rect) {
        device.engine.clear();
        Painter p(&device);
        list->paintRegion(p, QRegion(rect), false);
        return device.engine;
    }

    RecordingPaintDevice device{QSize(W, 2000)};
};

QStringList texts(const RecordingPaintEngine &e) {
    QStringList out;
    for (const RecordedText &t : e.texts) out << t.text;
    return out;
}

// The texts drawn with their top (device position's baseline minus the font's ascent) in
// [top, top + height).
QStringList textsIn(const RecordingPaintEngine &e, int top, int height) {
    QStringList out;
    for (const RecordedText &t : e.texts) {
        const int y = int(t.devicePosition.y());
        if (y >= top && y < top + height) out << t.text;
    }
    return out;
}

// The colours of the fills that cover the whole row.
QList<QColor> fillsOfRow(const RecordingPaintEngine &e) {
    QList<QColor> out;
    for (const RecordedFill &f : e.fills) {
        if (f.deviceRect == QRectF(0, 0, W, H)) out << f.color;
    }
    return out;
}

// The first piece of `text`: a text whose characters come from several fonts (the draft
// label's CJK brackets) is recorded as consecutive pieces.
const RecordedText *findText(const RecordingPaintEngine &e, const QString &text) {
    for (int i = 0; i < e.texts.size(); ++i) {
        QString joined;
        for (int j = i; j < e.texts.size() && text.startsWith(joined + e.texts[j].text); ++j) {
            joined += e.texts[j].text;
            if (joined == text) return &e.texts[i];
        }
    }
    return nullptr;
}

// Chat-list items made in freed items' places, the last freed first, as the allocator hands
// a freed block to the next request of its size: the item of a destroyed last message and
// the item built for the message shown after it share an address.
struct ItemSlots {
    std::vector<void *> freed;
    ~ItemSlots() {
        for (void *p : freed) ::operator delete(p);
    }
};
ItemSlots &itemSlots() {
    static ItemSlots reusable;
    return reusable;
}

class ReusedItem : public ChatListItem {
public:
    using ChatListItem::ChatListItem;
    static void *operator new(std::size_t size) {
        std::vector<void *> &freed = itemSlots().freed;
        if (freed.empty()) return ::operator new(size);
        void *p = freed.back();
        freed.pop_back();
        return p;
    }
    static void operator delete(void *p) { itemSlots().freed.push_back(p); }
};

class ReusedItems : public ChatListItemFactory {
public:
    HistoryItem *createMessage(History *h, HistoryBlock *b, Xmpp::Message *m) override {
        return new ReusedItem(h, b, m);
    }
};

// A preview drawn from its laid-out cache, laid out again only for another item, as the
// message item draws its own; the texts it laid out, and whether the item's history still
// had a message waiting when it was drawn.
class CachingPreview : public DialogPreview {
public:
    void drawInDialog(Painter &p, const QRect &r, HistoryItem *item, bool,
                      const HistoryItem *&cacheFor, Text &cache) override {
        if (cacheFor != item) {
            cacheFor = item;
            cache.setText(st::dlgHistFont, item->message() ? item->message()->content() : "");
        }
        drawn << cache.original();
        if (item->history()->hasUnseen()) ++drawnWaiting;
        p.setFont(st::dlgHistFont);
        p.drawText(r.left(), r.top() + st::dlgHistFont->ascent, cache.original());
    }
    QStringList drawn;
    int drawnWaiting = 0;
};

// The main content's side of a history's row: created or moved, and repainted, in the list.
class RowHost : public ChatListHistoryHost {
public:
    using ChatListHistoryHost::ChatListHistoryHost;
    void dlgUpdated(History *h) override {
        ChatListHistoryHost::dlgUpdated(h);
        if (list) list->dlgUpdated(h->getDialogs().value(QChar(0)));
    }
};

// A message of the chat registered in the message registry (which owns it), `text` at
// `seconds`.
Xmpp::Message *registered(const QString &uid, const QString &peer, qint64 seconds,
                          const QString &text) {
    auto *m = new Xmpp::Message(uid);
    m->setWith(peer);
    m->setSrc(peer);
    m->setTimestamp(QString::number(seconds * 1000));
    m->setDir(Xmpp::Message::Recv);
    m->setReadState(Xmpp::Message::Unread);
    m->setContent(text);
    Xmpp::messageData()->addMessage(peer, m);
    return m;
}

} // namespace

class DialogsPaintTest : public QObject {
    Q_OBJECT

    std::unique_ptr<App::BuiltInMedia> _media;

private slots:
    void initTestCase() {
        style::startManager();
        anim::startManager();
        _media = std::make_unique<App::BuiltInMedia>();
        _media->initMedia();
        QCOMPARE(int(st::dlgHeight), H);
        QCOMPARE(int(st::searchedBarHeight), B);
    }
    void cleanupTestCase() {
        _media->deinitMedia(true);
        _media.reset();
        anim::stopManager();
    }

    void rowFills_data() {
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("background");
        QTest::addColumn<QList<QColor>>("fills");
        const QColor bg = st::dlgBG->color, hover = st::dlgHoverBG->color,
                     act = st::dlgActBG->color, stick = st::stickBG->color;
        QTest::newRow("plain") << false << false << false << false << QList<QColor>{bg};
        QTest::newRow("selected") << false << false << true << false << QList<QColor>{hover};
        QTest::newRow("active") << false << true << true << false << QList<QColor>{act};
        QTest::newRow("pinned: tinted")
            << true << false << false << false << QList<QColor>{bg, stick};
        QTest::newRow("pinned and selected: no tint")
            << true << false << true << false << QList<QColor>{hover};
        QTest::newRow("pinned, background only: tinted")
            << true << false << false << true << QList<QColor>{bg, stick};
    }
    void rowFills() {
        QFETCH(bool, pinned);
        QFETCH(bool, active);
        QFETCH(bool, selected);
        QFETCH(bool, background);
        QFETCH(QList<QColor>, fills);
        Fixture fx;
        if (pinned) fx.world.pin("u1");
        fx.chat("u1", "anna", 1000, "hi");
        const RecordingPaintEngine &e = fx.paintRow(fx.row("u1"), active, selected, background);
        QCOMPARE(fillsOfRow(e), fills);
        QCOMPARE(e.texts.isEmpty(), background);
    }

    // The badge shows the whole count at the right end of the name line; the name gives way.
    void unreadBadge() {
        Fixture fx;
        const QString longName = "Maximilian Alexander Worthington-Smythe of Somewhere";
        History *h = fx.chat("u1", longName, 1000, "hi");
        const QString plainName =
            texts(fx.paintRow(fx.row("u1"), false, false)).filter("Maxim").value(0);
        h->setUnreadCount(1500, false);
        const RecordingPaintEngine &e = fx.paintRow(fx.row("u1"), false, false);
        const RecordedText *badge = findText(e, "1500");
        QVERIFY(badge);
        const int badgeWidth = st::dlgUnreadFont->width("1500") + 2 * int(st::dlgUnreadPaddingHor);
        QCOMPARE(int(badge->position.x()),
                 W - int(st::dlgPaddingHor) - badgeWidth + int(st::dlgUnreadPaddingHor));
        const QString narrowed = texts(e).filter("Maxim").value(0);
        QVERIFY2(narrowed.size() < plainName.size(), qPrintable(narrowed + " / " + plainName));
        h->setUnreadCount(0, false);
        QVERIFY(!texts(fx.paintRow(fx.row("u1"), false, false)).contains("0"));
    }

    // The date ends at the row's right padding whatever the name line holds: an unread badge,
    // marks before the name, or both.
    void dateEndsAtTheMargin_data() {
        QTest::addColumn<int>("unread");
        QTest::addColumn<bool>("muted");
        QTest::newRow("plain") << 0 << false;
        QTest::newRow("unread badge") << 12 << false;
        QTest::newRow("muted mark") << 0 << true;
        QTest::newRow("badge and mark") << 3 << true;
    }
    void dateEndsAtTheMargin() {
        QFETCH(int, unread);
        QFETCH(bool, muted);
        Fixture fx;
        History *h = fx.chat("u1", "anna", 1000, "hi");
        h->setUnreadCount(unread, false);
        h->getPeer()->asUser()->setPushState(!muted);
        const RecordingPaintEngine &e = fx.paintRow(fx.row("u1"), false, false);
        const QString date = dialogDateText(h->getLastMsg()->date(),
                                            QDateTime::fromSecsSinceEpoch(unixtime()).date(), true);
        const RecordedText *drawn = findText(e, date);
        QVERIFY2(drawn, qPrintable(date));
        QCOMPARE(int(drawn->devicePosition.x()) + st::dlgDateFont->width(date),
                 W - int(st::dlgPaddingHor));
    }

    // The room kept below the last row for the corner button is painted with the list's
    // background: an opaque list would otherwise show there what scrolled by.
    void roomBelowTheRows() {
        Fixture fx;
        fx.chat("u1", "anna", 1000, "hi");
        fx.chat("u2", "bert", 900, "yo");
        fx.list->setBottomSkip(40);
        QCOMPARE(fx.list->height(), 2 * H + 40);
        const RecordingPaintEngine &e = fx.paintList(QRect(0, 2 * H, W, 40));
        bool filled = false;
        for (const RecordedFill &f : e.fills) {
            filled = filled || (f.deviceRect.contains(QRectF(0, 2 * H, W, 40)) &&
                                f.color == st::dlgBG->color);
        }
        QVERIFY(filled);
    }

    // A draft shows on an inactive row (red label, the text after it, no date); the active
    // row shows the last message and its date instead.
    void draftAndActive() {
        Fixture fx;
        History *h = fx.chat(
            "u1", "anna", QDateTime(QDate(2026, 3, 2), QTime(9, 30)).toSecsSinceEpoch(), "hello");
        h->setDraft("see you");
        const QString label = lang(lng_in_dlg_draft);
        const RecordingPaintEngine &inactive = fx.paintRow(fx.row("u1"), false, false);
        const RecordedText *drawn = findText(inactive, label);
        QVERIFY(drawn);
        QCOMPARE(drawn->pen.color(), QColor(255, 0, 0));
        QVERIFY(texts(inactive).contains("see you"));
        QVERIFY(!texts(inactive).contains("hello"));
        QCOMPARE(fx.preview.calls, 0);
        QCOMPARE(texts(inactive).join(QString()), label + "see you" + "anna"); // no date

        const RecordingPaintEngine &active = fx.paintRow(fx.row("u1"), true, false);
        QVERIFY(!findText(active, label));
        QVERIFY(texts(active).contains("hello"));
        QCOMPARE(texts(active).size(), 3); // preview, date, name
        QCOMPARE(fx.preview.layouts, 1);
    }

    // A preview is laid out once; when the senders' names change (the departments arrive)
    // every row lays its preview out again on its next paint.
    void previewsLaidOutAgain() {
        Fixture fx;
        fx.chat("u1", "anna", 1000, "hello");
        fx.chat("u2", "bert", 2000, "there");
        fx.paintRow(fx.row("u1"), false, false);
        fx.paintRow(fx.row("u2"), false, false);
        fx.paintRow(fx.row("u1"), false, false);
        QCOMPARE(fx.preview.layouts, 2);
        fx.list->previewsChanged();
        fx.paintRow(fx.row("u1"), false, false);
        fx.paintRow(fx.row("u2"), false, false);
        QCOMPARE(fx.preview.layouts, 4);
    }

    // The row's last message goes (destroyed here or by the peer, one message or several, or
    // the whole chat) and the row shows the newest that remains: its item is built for the
    // row in the freed item's place, and the row lays the preview out for it, not the
    // destroyed text it laid out at that address; with none left, no message.
    void destroyedLastMessage_data() {
        QTest::addColumn<QStringList>("destroyed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the last one") << QStringList{"m3"} << "second";
        QTest::newRow("several") << QStringList{"m3", "m2"} << "first";
        QTest::newRow("all") << QStringList{"m3", "m2", "m1"} << QString();
    }
    void destroyedLastMessage() {
        QFETCH(QStringList, destroyed);
        QFETCH(QString, shown);
        Fixture fx;
        CachingPreview preview;
        ScopedDialogPreview usePreview(&preview);
        ReusedItems items;
        ChatListWorld::ScopedFactory useItems(&items);
        fx.world.addUser("u1", "anna");
        History *h = fx.world.history("u1");
        const QStringList contents{"first", "second", "destroyed text"};
        QVector<Xmpp::Message *> stored;
        for (int i = 0; i < 3; ++i)
            stored << registered(QStringLiteral("m%1").arg(i + 1), "u1", 1000 + i, contents[i]);
        // A chat no screen shows holds its last message's item only.
        h->addNewMessage(stored[2], NewMessageLast);
        QVERIFY(texts(fx.paintRow(fx.row("u1"), false, false)).contains("destroyed text"));

        for (const QString &uid : destroyed) {
            if (HistoryItem *item = App::histItemById("u1", uid)) item->destroy();
        }
        QVERIFY(h->isEmpty());
        // The chat's newest remaining message, refilled as the chat's last message.
        for (int i = 2; i >= 0; --i) {
            if (destroyed.contains(stored[i]->uniqueId())) continue;
            QVERIFY(h->addNewMessage(stored[i], NewMessageLast));
            break;
        }
        const QStringList line = texts(fx.paintRow(fx.row("u1"), false, false));
        QVERIFY2(!line.contains("destroyed text"), qPrintable(line.join('|')));
        if (shown.isEmpty()) {
            QVERIFY(!h->getLastMsg());
        } else {
            QVERIFY2(line.contains(shown), qPrintable(line.join('|')));
        }
    }

    // A message of a chat no screen shows waits to be built: painting the list and the
    // history's reads leave it waiting and change nothing; the registry's queued call builds
    // it before the list is painted, so the row's first paint after it arrived shows it.
    void waitingMessage() {
        Fixture fx;
        CachingPreview preview;
        ScopedDialogPreview usePreview(&preview);
        RowHost host(&fx.world.log);
        ChatListWorld::ScopedHost useHost(&host);
        host.list = fx.list.get();
        fx.world.addUser("u1", "anna");
        fx.world.addUser("u2", "bert");
        History *h = fx.world.history("u1");
        h->addNewMessage(registered("m1", "u1", 1000, "earlier"), NewMessageLast);
        fx.world.history("u2")->addNewMessage(registered("b1", "u2", 500, "other"), NewMessageLast);
        fx.parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fx.parent));
        QTRY_VERIFY(preview.drawn.contains("earlier"));

        // A burst of the chat's messages, the newest in the middle.
        Histories *histories = fx.world.histories.get();
        QVERIFY(histories->addUnseenMessage(registered("m2", "u1", 1002, "later")));
        QVERIFY(histories->addUnseenMessage(registered("m3", "u1", 1001, "between")));
        QVERIFY(h->hasUnseen());
        HistoryItem *before = h->getLastMsg();
        const QList<HistoryBlock *> blocks = h->blockss();
        const quint64 version = h->lastMsgVersion();
        const quint64 key = h->getPosInDialogs();
        fx.world.log.clear();
        preview.drawn.clear();

        QCOMPARE(h->getLastMsg(), before);
        QCOMPARE(h->lastImportantMessage(), before);
        QCOMPARE(h->maxMsgUid(), QString("m1"));
        QCOMPARE(h->newestMsgOrTipsUUId(), QString("m1"));
        QVERIFY(!h->isEmpty());
        QCOMPARE(h->blockss(), blocks);
        fx.paintList(QRect(0, 0, W, 2 * H));
        QVERIFY(preview.drawn.contains("earlier"));
        QVERIFY(h->hasUnseen());
        QCOMPARE(h->lastMsgVersion(), version);
        QCOMPARE(h->getPosInDialogs(), key);
        QVERIFY(!App::histItemById("u1", "m2"));
        QCOMPARE(fx.world.log.calls(), QStringList());

        preview.drawn.clear();
        preview.drawnWaiting = 0;
        QTRY_VERIFY(!preview.drawn.isEmpty());
        QVERIFY(!h->hasUnseen());
        QCOMPARE(preview.drawnWaiting, 0);
        QCOMPARE(preview.drawn.first(), QString("later"));
        QCOMPARE(h->getLastMsg()->uuid(), QString("m2"));
        // Only the newest message of the burst was built.
        QVERIFY(!App::histItemById("u1", "m3"));
        fx.parent.hide();
    }

    // With no drawer registered (as in the program) the message item draws its own preview:
    // a chat row's last message and a found message show their text on the second line.
    void ownPreviewWithoutDrawer() {
        Fixture fx;
        ScopedDialogPreview none(nullptr);
        HistoryMessageFactory items;
        ChatListWorld::ScopedFactory useItems(&items);
        historyInit();
        History *h = fx.chat("u1", "anna", 1000, "see you at noon");
        const int second = int(st::dlgPaddingVer + st::dlgFont->height + st::dlgSep);
        const QStringList line = textsIn(fx.paintRow(fx.row("u1"), false, false), second, H);
        QVERIFY2(line.join(' ').contains("noon"), qPrintable(line.join('|')));

        FakeDialogRow found(h->getLastMsg());
        fx.device.engine.clear();
        {
            Painter p(&fx.device);
            found.paint(p, W, false, false, false);
        }
        QVERIFY(textsIn(fx.device.engine, second, H).join(' ').contains("noon"));
        QCOMPARE(found.cacheFor, h->getLastMsg());
    }

    // Marks before the name, each st::dlgImgSkip further: speaking restricted, muted,
    // attention, then the group's sprite; the own chat never shows a mute mark.
    void marks() {
        Fixture fx;
        Xmpp::Group *group = fx.world.addGroup("u1_1", "team", {kChatListSelf});
        group->setForbiddenState(true);
        group->setPushState(false);
        auto *top = new Xmpp::Message("top-1");
        top->setWith("u1_1");
        top->setAttention(true);
        Xmpp::messageData()->addMessage("u1_1", top);
        GroupTopManager::shareInstance()->setLastTopMsg("u1_1", "top-1", false);
        fx.world.place("u1_1", 100);
        const RecordingPaintEngine &e = fx.paintRow(fx.row("u1_1"), false, false);
        const int nameLeft = int(st::dlgPaddingHor + st::dlgPhotoSize + st::dlgPhotoPadding);
        QList<int> xs; // the marks, right of the avatar
        for (const RecordedPixmap &pix : e.pixmaps) {
            if (pix.deviceTarget.x() >= nameLeft) xs << int(pix.deviceTarget.x());
        }
        const int left = nameLeft + st::dlgChatImgPos.x();
        const int skip = int(st::dlgImgSkip);
        QCOMPARE(xs, (QList<int>{left, left + skip, left + 2 * skip, left + 3 * skip}));
        QCOMPARE(e.pixmaps.last().source, QRectF(st::dlgChatImg));
        GroupTopManager::shareInstance()->clearAll();

        Xmpp::User *self = fx.world.addUser(kChatListSelf, "me");
        self->setPushState(false);
        fx.world.place(kChatListSelf, 50);
        const RecordingPaintEngine &own = fx.paintRow(fx.row(kChatListSelf), false, false);
        QCOMPARE(own.pixmaps.size(), 1); // the cloud-store avatar alone
        QCOMPARE(own.pixmaps.front().deviceTarget.topLeft(),
                 QPointF(st::dlgPaddingHor, st::dlgPaddingVer));
        QVERIFY(texts(own).contains(lang(lng_my_orvo_cloud)));
    }

    // An organisation prefix too wide with the name: the name stays whole, the prefix is
    // shortened from its end, "..." between them, measured in the font it is drawn in.
    void organisationPrefix() {
        Fixture fx;
        Xmpp::User *user = fx.world.addUser("u1", "Ida Jung");
        user->setDepartmentGroup("International Sales and Customer Relations Department");
        fx.world.place("u1", 100);
        const QString drawn = texts(fx.paintRow(fx.row("u1"), false, false)).filter("Ida").value(0);
        QVERIFY2(drawn.endsWith("...Ida Jung") && drawn.startsWith("Internat"), qPrintable(drawn));
        const DialogRowGeometry g(W);
        QVERIFY(st::contactsNameFont->width(drawn) <= g.name.width());
        QVERIFY(st::contactsNameFont->width(drawn) >
                g.name.width() - st::contactsNameFont->width("WW"));
    }

    void dateRule_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<bool>("chatRow");
        QTest::addColumn<QString>("text");
        const QDate wed(2026, 3, 4);
        QTest::newRow("today: the time") << wed << QDateTime(wed, QTime(7, 5)) << true << "07:05";
        QTest::newRow("same week: weekday")
            << wed << QDateTime(QDate(2026, 3, 2), QTime(23, 0)) << true << "Mon";
        // Empty: the month and day as the date words write them on that day (the year is
        // left out within the year of "today", which the clock below sets, not the real one).
        QTest::newRow("other week, chat row: month and day")
            << wed << QDateTime(QDate(2026, 3, 1), QTime(12, 0)) << true << QString();
        QTest::newRow("other week, found message: the date")
            << wed << QDateTime(QDate(2026, 3, 1), QTime(12, 0)) << false << "1.03.26";
        QTest::newRow("last year")
            << wed << QDateTime(QDate(2025, 3, 3), QTime(12, 0)) << true << "3.03.25";
        // New Year: the week belongs to its week-based year.
        QTest::newRow("yesterday across New Year, same ISO week")
            << QDate(2026, 1, 1) << QDateTime(QDate(2025, 12, 31), QTime(12, 0)) << true << "Wed";
        QTest::newRow("week 1 of another year is not this week")
            << QDate(2026, 1, 1) << QDateTime(QDate(2025, 1, 2), QTime(12, 0)) << true << "2.01.25";
        QTest::newRow("week 53 across New Year")
            << QDate(2027, 1, 1) << QDateTime(QDate(2026, 12, 28), QTime(12, 0)) << false << "Mon";
    }
    void dateRule() {
        QFETCH(QDate, today);
        QFETCH(QDateTime, date);
        QFETCH(bool, chatRow);
        QFETCH(QString, text);
        FakeClock clock;
        ScopedClock useClock(&clock);
        clock.setUnixtime(int32(QDateTime(today, QTime(12, 0)).toSecsSinceEpoch()));
        if (text.isEmpty()) text = langDayOfMonth(date.date());
        QCOMPARE(dialogDateText(date, today, chatRow), text);
    }

    // In its scroll area the list's main part stops short of the scroll bar's strip, which
    // paints backgrounds only: the date and the unread badge end a padding inside the main
    // part, while the row backgrounds still span the strip.
    void rowInScrollArea() {
        Fixture fx;
        FakeClock clock;
        ScopedClock useClock(&clock);
        const QDateTime now(QDate(2026, 3, 4), QTime(12, 0));
        clock.setUnixtime(int32(now.toSecsSinceEpoch()));
        History *h = fx.chat("u1", "anna", now.addDays(-10).toSecsSinceEpoch(), "hi");
        fx.chat("u2", "bert", now.addDays(-20).toSecsSinceEpoch(), "yo");
        h->setUnreadCount(1500, false);
        auto *scroll = new ScrollArea(&fx.parent, st::dlgScroll, true);
        scroll->setGeometry(0, 0, W, 600);
        scroll->setWidget(fx.list.get());
        QVERIFY(fx.list->otherWidth() > 0);
        QCOMPARE(fx.list->fullWidth(), W);
        const int right = fx.list->width() - int(st::dlgPaddingHor);

        const RecordingPaintEngine &e = fx.paintList(QRect(0, 0, W, 2 * H));
        // Both dates end at the padding, the badge row's too: the badge is on the name line.
        for (const QString &name : {QStringLiteral("u1"), QStringLiteral("u2")}) {
            const QString date =
                dialogDateText(fx.row(name)->history->getLastMsg()->date(), now.date(), true);
            const RecordedText *drawn = findText(e, date);
            QVERIFY2(drawn, qPrintable(date));
            QCOMPARE(int(drawn->devicePosition.x()) + st::dlgDateFont->width(date), right);
        }
        const RecordedText *badge = findText(e, "1500");
        QVERIFY(badge);
        QCOMPARE(int(badge->devicePosition.x()) + st::dlgUnreadFont->width("1500") +
                     int(st::dlgUnreadPaddingHor),
                 right);
        for (const RecordedText &t : e.texts) {
            QVERIFY2(t.devicePosition.x() < right, qPrintable(t.text));
        }

        // The strip's share: the backgrounds across the whole width, no text.
        fx.device.engine.clear();
        {
            Painter p(&fx.device);
            fx.list->paintRegion(p, QRegion(fx.list->width(), 0, fx.list->otherWidth(), 2 * H),
                                 true);
        }
        QVERIFY(fx.device.engine.texts.isEmpty());
        QVERIFY(fillsOfRow(fx.device.engine).contains(st::dlgBG->color));

        scroll->takeWidget();
        fx.list->setParent(&fx.parent);
        delete scroll;
    }

    // 3 filter results, no people, 2 channels, no bots: the channel bar at 3H, its rows at
    // 3H + B and 4H + B.
    void sections() {
        Fixture fx;
        fx.list->onFilterUpdate("zz");
        for (const char *name : {"u11", "u12", "u13"}) {
            const_cast<QVector<Xmpp::Peer *> &>(fx.list->filteredList())
                << fx.world.addUser(name, QStringLiteral("f ") + name);
        }
        fx.world.addChannel("c1", "first channel")->setOrvoId("c1id");
        fx.world.addChannel("c2", "second channel");
        fx.list->channelsSearchedReceived("c", {"c1", "c2"});
        QCOMPARE(fx.list->height(), 5 * H + B);
        const RecordingPaintEngine &e = fx.paintList(QRect(0, 0, W, 2000));
        QCOMPARE(textsIn(e, 3 * H, B), QStringList({lang(lng_search_global_channel_results)}));
        QVERIFY(textsIn(e, 3 * H + B, H).contains("first channel"));
        QVERIFY(textsIn(e, 4 * H + B, H).contains("second channel"));
        // A channel without an id stands in the middle of its row, with no second line.
        const RecordedText *alone = findText(e, "second channel");
        const RecordedText *withId = findText(e, "first channel");
        QVERIFY(alone->devicePosition.y() - (4 * H + B) > withId->devicePosition.y() - (3 * H + B));
        QCOMPARE(textsIn(e, 4 * H + B, H), QStringList({"second channel"}));
        QVERIFY(textsIn(e, 3 * H + B, H).contains("c1id"));

        // An update band over the second channel only paints that row; one ending five
        // pixels above the channel rows (in their bar) paints none of them.
        const RecordingPaintEngine &second = fx.paintList(QRect(0, 4 * H + B + 10, W, 20));
        QVERIFY(texts(second).contains("second channel"));
        QVERIFY(!texts(second).contains("first channel"));
        const RecordingPaintEngine &bar = fx.paintList(QRect(0, 3 * H + 2, W, B - 7));
        QVERIFY(!texts(bar).contains("first channel"));
        QVERIFY(texts(bar).contains(lang(lng_search_global_channel_results)));
    }

    void clamps_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("floor");
        QTest::addColumn<int>("ceil");
        QTest::newRow("zero") << 0 << 0 << 0;
        QTest::newRow("inside the first row") << 5 << 0 << 1;
        QTest::newRow("a row's edge") << 62 << 1 << 1;
        QTest::newRow("just below zero") << -5 << 0 << 0;
        QTest::newRow("far below") << -130 << 0 << 0;
        QTest::newRow("past the end") << 1000 << 4 << 4;
    }
    void clamps() {
        QFETCH(int, value);
        QFETCH(int, floor);
        QFETCH(int, ceil);
        QCOMPARE(floorclamp(value, H, 0, 4), floor);
        QCOMPARE(ceilclamp(value, H, 0, 4), ceil);
        QCOMPARE(floorclamp(-5, H, -3, 4), -1); // floor, not truncation
        QCOMPARE(ceilclamp(-70, H, -3, 4), -1);
    }

    // Searching one chat: its row, then "Search for messages" while nothing was searched,
    // or the found-messages bar with the server's total.
    void searchInChat() {
        Fixture fx;
        Xmpp::Peer *chat = fx.world.addUser("u1", "anna");
        fx.list->searchInPeer(chat);
        fx.list->onFilterUpdate("", true);
        RecordingPaintEngine *e = &fx.paintList(QRect(0, 0, W, 2000));
        QVERIFY(textsIn(*e, 0, H).contains("anna"));
        QVERIFY(textsIn(*e, 0, H).contains(lang(lng_dlg_search_chat)));
        QCOMPARE(textsIn(*e, H, B), QStringList({lang(lng_dlg_search_for_messages)}));
        fx.list->searchReceived({}, true, 0);
        e = &fx.paintList(QRect(0, 0, W, 2000));
        QCOMPARE(textsIn(*e, H, B), QStringList({lng_search_found_results(lt_count, 0)}));
        fx.list->searchReceived({fx.world.message("m1", "u1", 100, "found text")}, true, 37);
        e = &fx.paintList(QRect(0, 0, W, 2000));
        QCOMPARE(textsIn(*e, H, B), QStringList({lng_search_found_results(lt_count, 37)}));
        QVERIFY(textsIn(*e, H + B, H).contains("found text"));
    }

    // A people result whose id starts with the people query: "@" and the matched part in
    // the system colour, the rest in the text colour.
    void peopleRow() {
        Fixture fx;
        Xmpp::User stranger("u7");
        stranger.setAutoSave(false);
        stranger.setNickname("Anna Stranger");
        stranger.setOrvoId("AnnaS01");
        fx.list->onFilterUpdate("ann");
        fx.list->peersSearchedReceived("Ann", {&stranger}, true);
        const RecordingPaintEngine &e = fx.paintList(QRect(0, 0, W, 2000));
        const RecordedText *matched = findText(e, "@Ann");
        const RecordedText *rest = findText(e, "aS01");
        QVERIFY(matched && rest);
        QCOMPARE(matched->pen.color(), st::dlgSystemColor->color);
        QCOMPARE(rest->pen.color(), st::dlgTextColor->color);
        QCOMPARE(int(rest->position.x()),
                 int(matched->position.x()) + st::dlgHistFont->width("@Ann"));
        QVERIFY(textsIn(e, B, H).contains("Anna Stranger"));
    }

    void emptyList_data() {
        QTest::addColumn<bool>("received");
        QTest::addColumn<bool>("security");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("loading") << false << true << QStringList{lang(lng_contacts_loading)};
        QTest::newRow("loaded, security mode") << true << true << QStringList{lang(lng_no_chats)};
        QTest::newRow("loaded, plain mode") << true << false << QStringList{};
    }
    void emptyList() {
        QFETCH(bool, received);
        QFETCH(bool, security);
        QFETCH(QStringList, shown);
        cSetDialogsReceived(received);
        cSetSecurityMode(security);
        Fixture fx;
        const RecordingPaintEngine &e = fx.paintList(QRect(0, 0, W, 100));
        QCOMPARE(texts(e), shown);
        QCOMPARE(e.fills.value(0).color, st::white->color);
        cSetDialogsReceived(false);
        cSetSecurityMode(false);
    }
};

QTEST_MAIN(DialogsPaintTest)
#include "tst_dialogspaint.moc"
