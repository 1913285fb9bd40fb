/*
 * Puts a real HistoryInnerBase list on screen over rows whose geometry is plain arithmetic, so a
 * test can work out which row, symbol or link a mouse event should hit. Fixture builds the screen,
 * scroll area, list and rows, and sends events straight to the list. RowList maps list points to
 * rows by index, and RowItem maps points within a row to symbols, links and cursor states. The
 * recording screen, host and links write to the one log in HistoryWorld::World. Row index, item y
 * and painting all rest on kRow, and ~Fixture() takes things down in a fixed order.
 */
#pragma once

// A message list over fixed rows for the pointer tests and the list gallery: rows 60 pixels
// high from list y 0, each a bubble from x 20 to 420 (4 pixels of margin above and below), a
// line of text of 10-pixel symbols from x 30 at y 10–30, a link over "link!" (symbols 23–27)
// and the time stamp at x 360–410, y 36–52. Items live in one block of a real history and are
// registered, so the registry's uuid references find them.

#include "HistoryWorld.h"
#include "app/ItemRegistry.h"
#include "history/HistoryInnerBase.h"
#include "history/HistoryListHost.h"
#include "history/HistoryWidgetBase.h"
#include "ui/style/style_auto.h"
#include "ui/text/textlinks.h"
#include "ui/widgets/scrollarea.h"
#include "ui/widgets/twidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace ListWorld {

// Layout, hit testing, painting and repaint areas all use this height, so a row's top is its index
// times 60.
constexpr int kRow = 60;
constexpr int kBubbleLeft = 20, kBubbleRight = 420;
constexpr int kTextLeft = 30, kSymbol = 10, kTextTop = 10, kTextBottom = 30;
// The end is exclusive. "row05 alpha beta gamma " fills symbols 0–22, so the link covers x 260 up
// to, not including, 310. This holds while row numbers have two digits; a third would shift the
// words by one symbol.
constexpr int kLinkFrom = 23, kLinkTo = 28; // "link!"

class RecordingLink : public ITextLink {
public:
    // The type is copied: a caller's temporary (qPrintable of a table cell) dies at the end of
    // its statement, and the latin-1 view must keep pointing at live bytes.
    RecordingLink(TestSupport::CallLog *log, const char *type, QString name)
        : _log(log),
          _typeBytes(type),
          _type(_typeBytes.constData(), _typeBytes.size()),
          _name(std::move(name)) {}
    void onClick(Qt::MouseButton button) const override {
        // The button is logged as its Qt number, so a left click on the link of m05 reads "click
        // m05 1".
        _log->add(QStringLiteral("click %1 %2").arg(_name).arg(int(button)));
    }
    const QLatin1String &type() const override { return _type; }

private:
    TestSupport::CallLog *_log;
    // Must stay declared before _type: members are initialised in declaration order, and _type
    // takes its pointer and size from these bytes.
    QByteArray _typeBytes;
    QLatin1String _type;
    QString _name;
};

// A row with a fixed size and a text of equally wide symbols. Its public fields let a test change
// the link, the deletable flag or the symbol reported for one row.
class RowItem : public HistoryItem {
public:
    RowItem(History *history, HistoryBlock *block, Xmpp::Message *message, int type, QString text)
        : HistoryItem(history, block, message), _type(type), text(std::move(text)) {}

    void initDimensions() override { _maxw = kBubbleRight; }
    // The width is ignored: text never wraps here, which keeps row tops at multiples of 60.
    int resize(int) override { return _height = kRow; }
    int type() const override { return _type; }
    bool serviceMsg() const override { return _type != HistoryItemMessage; }
    bool canDelete() const override { return deletable; }
    HistoryMedia *getMedia(bool) const override { return media.get(); }
    // The right and bottom edges are exclusive: x 20–419 and y 4–55 are inside. The type plays no
    // part, so a day separator answers over the full bubble area although it paints a smaller box.
    bool hasPoint(int x, int y) const override {
        return x >= kBubbleLeft && x < kBubbleRight && y >= 4 && y < kRow - 4;
    }
    void getState(TextLinkPtr &lnk, HistoryCursorState &state, int x, int y) const override {
        // Both results are set before any return, so a link or state left over from the previous
        // point cannot survive a miss.
        lnk.reset();
        state = HistoryDefaultCursorState;
        if (!hasPoint(x, y)) return;
        // Point (365, 40) is in the time stamp. Point (265, 20) is in the text at symbol (265 -
        // 30) / 10 = 23, the first of the link. Anywhere else in the bubble keeps the default
        // state and no link.
        if (x >= 360 && x < 410 && y >= 36 && y < 52) {
            state = HistoryInDateCursorState;
        } else if (y >= kTextTop && y < kTextBottom && x >= kTextLeft &&
                   x < kTextLeft + kSymbol * text.size()) {
            state = HistoryInTextCursorState;
            const int symbol = (x - kTextLeft) / kSymbol;
            if (link && symbol >= kLinkFrom && symbol < kLinkTo) lnk = link;
        }
    }
    void getSymbol(uint16 &symbol, bool &after, bool &upon, int x, int y) const override {
        // A forced symbol wins wherever the pointer is, and counts as directly upon the text.
        if (forcedSymbol >= 0) {
            symbol = uint16(forcedSymbol);
            after = forcedAfter;
            upon = true;
            return;
        }
        const int n = text.size();
        // Points above the text, or left of it on its line, keep this result: the start of the
        // text, not upon any symbol.
        symbol = 0;
        after = upon = false;
        if (y >= kTextBottom) {
            // Below the text line the answer is the text's end, whatever x is.
            symbol = uint16(n);
        } else if (y >= kTextTop && x >= kTextLeft) {
            const int k = (x - kTextLeft) / kSymbol;
            if (k < n) {
                symbol = uint16(k);
                // The second half of a symbol counts as after it: x 47 is symbol 1 with remainder
                // 7, so `after` is set, while x 42 leaves it clear.
                after = (x - kTextLeft) % kSymbol >= kSymbol / 2;
                upon = true;
            } else {
                // Right of the text the answer is the last symbol with `after` set, which names
                // the end of the text without being upon it.
                symbol = uint16(n - 1);
                after = true;
            }
        }
    }
    uint32 adjustSelection(uint16 from, uint16 to, TextSelectType type) const override {
        // Words grow outwards from both ends to the nearest space or text end, so an empty range
        // at 25 becomes 23–28, all of "link!". Paragraphs take the whole text, and other types
        // leave the range as it is.
        int a = from, b = to;
        if (type == TextSelectParagraphs) {
            a = 0;
            b = text.size();
        } else if (type == TextSelectWords) {
            while (a > 0 && text.at(a - 1) != QLatin1Char(' ')) --a;
            while (b < text.size() && text.at(b) != QLatin1Char(' ')) ++b;
        }
        // The start goes into the high 16 bits and the exclusive end into the low 16. 23–28
        // becomes 0x0017001C, which selectedText(), draw() and Fixture::selectedRows() unpack in
        // the same way.
        return (uint32(a) << 16) | uint32(b);
    }
    QString selectedText(uint32 selection) const override {
        // FullItemSel is a marker and not a range, so it must be tested before the halves are
        // unpacked. A selection of 0 unpacks to 0–0 and gives an empty text.
        if (selection == FullItemSel) return text;
        const int from = int(selection >> 16), to = int(selection & 0xFFFF);
        return text.mid(from, to - from);
    }
    void draw(Painter &p, uint32 selection) const override {
        const QRect bubble(kBubbleLeft, 4, kBubbleRight - kBubbleLeft, kRow - 8);
        // Anything that is not a message is painted as one grey box, with no bubble and no sign of
        // selection.
        if (_type != HistoryItemMessage) {
            p.fillRect(QRect(150, 20, 120, 20), QColor(200, 200, 200));
            return;
        }
        p.fillRect(bubble, selection == FullItemSel ? QColor(53, 140, 212) : QColor(255, 255, 255));
        // A part selection lies under the symbols, so it has to be filled before them. Range 23–28
        // covers x 260 to 310.
        if (selection != FullItemSel && selection) {
            const int from = int(selection >> 16), to = int(selection & 0xFFFF);
            p.fillRect(QRect(kTextLeft + from * kSymbol, kTextTop, (to - from) * kSymbol,
                             kTextBottom - kTextTop),
                       QColor(194, 220, 242));
        }
        p.setPen(Qt::black);
        // Symbols are small blocks instead of letters, which keeps the picture independent of
        // fonts. Symbol 0 is 6 pixels wide from x 32; spaces stay blank, so words can be told
        // apart.
        for (int k = 0; k < text.size(); ++k) {
            if (text.at(k) != QLatin1Char(' ')) {
                p.fillRect(QRect(kTextLeft + k * kSymbol + 2, kTextTop + 6, kSymbol - 4, 8),
                           QColor(60, 60, 60));
            }
        }
    }
    void drawInDialog(Painter &, const QRect &, bool, const HistoryItem *&, Text &) const override {
    }
    QString notificationText() const override { return text; }

    int _type;
    QString text;
    TextLinkPtr link;
    bool deletable = true;
    // Any negative value turns the override off, because 0 is a valid symbol.
    int forcedSymbol = -1;
    bool forcedAfter = false;
    std::unique_ptr<HistoryMedia> media;
};

// A chat screen that carries out none of the actions asked of it and logs them instead. Entries
// for message actions start with "screen.", which keeps them apart from those of the list and its
// host.
class RecordingChatScreen : public HistoryWidgetBase {
public:
    explicit RecordingChatScreen(TestSupport::CallLog *log) : _log(log) {}
    void updateTopBarSelection() override { _log->add(QStringLiteral("updateTopBarSelection")); }
    void onListEscapePressed() override { _log->add(QStringLiteral("escape")); }
    void onDeleteSelected() override { _log->add(QStringLiteral("deleteSelected")); }
    bool isInAttention() const override { return attention; }
    void hideAttention(bool immediately) override {
        _log->add(QStringLiteral("hideAttention %1").arg(immediately));
        // Dropping the flag makes isInAttention() answer false from here on, so a test must set it
        // again before a second round.
        attention = false;
    }
    void doneShow() override { _log->add(QStringLiteral("doneShow")); }
    // Counted and not logged, so these calls do not appear between the entries a test compares.
    void updateToEndVisibility() override { ++toEndUpdates; }
    void onReplyToMessage() override { _log->add(QStringLiteral("screen.reply")); }
    void forwardMessage() override { _log->add(QStringLiteral("screen.forward")); }
    void onForwardSelected() override { _log->add(QStringLiteral("screen.forwardSelected")); }
    void deleteMessage() override { _log->add(QStringLiteral("screen.delete")); }
    void remoteDestroyMessage() override { _log->add(QStringLiteral("screen.remoteDestroy")); }
    void onRemoteDestroySelected() override {
        _log->add(QStringLiteral("screen.remoteDestroySelected"));
    }
    void selectMessage() override { _log->add(QStringLiteral("screen.select")); }
    void onClearOneSelected() override { _log->add(QStringLiteral("screen.clearOne")); }
    void groupMessageStatusFetch() override { _log->add(QStringLiteral("screen.readStatus")); }
    void onMentionHashtagOrBotCommandInsert(QString str, QString jid) override {
        // Both values go in through one arg() call, so a "%2" inside the inserted text is not
        // taken for a placeholder.
        _log->add(QStringLiteral("screen.mention %1 %2").arg(str, jid));
    }
    bool attention = false;
    int toEndUpdates = 0;

private:
    TestSupport::CallLog *_log;
};

class RecordingListHost : public HistoryListHost {
public:
    explicit RecordingListHost(TestSupport::CallLog *log) : _log(log) {}
    // Works once per setting: the first caller gets true and clears the flag, and later calls get
    // false until the test sets it again.
    bool takeInactivePress() override {
        const bool result = inactivePress;
        inactivePress = false;
        return result;
    }
    void setInnerFocus() override { _log->add(QStringLiteral("setInnerFocus")); }
    void showSelfCardHintLayer() override { _log->add(QStringLiteral("selfCardHint")); }
    void searchCardPeer(CardPeer kind, const QString &name) override {
        _log->add(QStringLiteral("search %1 %2").arg(int(kind)).arg(name));
    }
    void showGroupNotFound() override { _log->add(QStringLiteral("groupNotFound")); }
    void showPeerProfile(Xmpp::Peer *peer) override { _log->add("profile " + peer->name()); }
    bool inactivePress = false;

private:
    TestSupport::CallLog *_log;
};

using ScopedListHost = TestSupport::ScopedInstall<HistoryListHost, &setHistoryListHost>;

// The list under test. It supplies the row lookup its base needs and leaves the mouse handling to
// the base.
class RowList : public HistoryInnerBase {
public:
    RowList(HistoryWidgetBase *screen, ScrollArea *scroll, History *history,
            TestSupport::CallLog *log)
        : HistoryInnerBase(screen, scroll, history), _log(log) {}

    // Index i must hold the item at y i * 60, since the lookups below go by index and not by the
    // item's own y. The list does not delete these items.
    std::vector<RowItem *> rows;
    // The base's own drag-out and context menu instead of the recording ones.
    bool realDrag = false;
    bool realMenu = false;

    // Compares addresses without reading the item, so null or an item from elsewhere is allowed
    // and gives -1.
    int rowOf(const HistoryItem *item) const {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == item) return int(i);
        return -1;
    }
    HistoryItem *itemByPoint(QPoint point) const override {
        // Needed because integer division rounds towards zero: y -30 would otherwise give row 0.
        // Only y matters, so a point beside the bubble still finds its row.
        if (point.y() < 0) return nullptr;
        const size_t row = size_t(point.y() / kRow);
        return row < rows.size() ? rows[row] : nullptr;
    }
    QPoint mapMouseToItem(QPoint point, const HistoryItem *item) const override {
        const int row = rowOf(item);
        // List point (265, 320) lies in row 5 and becomes (265, 20). The row test comes first so
        // that a null item is never read. The fallback (0, 0) is outside the bubble, so hasPoint()
        // rejects it.
        return (row < 0 || item->detached()) ? QPoint() : point - QPoint(0, row * kRow);
    }
    HistoryItem *prevItem(HistoryItem *item) const override {
        const int row = rowOf(item);
        // Above 0 rules out both the top row, which has nothing before it, and -1 for an unknown
        // item.
        return row > 0 ? rows[size_t(row - 1)] : nullptr;
    }
    HistoryItem *nextItem(HistoryItem *item) const override {
        const int row = rowOf(item);
        // The test for row >= 0 matters: an unknown item's -1 plus one would otherwise yield the
        // top row.
        return (row >= 0 && size_t(row + 1) < rows.size()) ? rows[size_t(row + 1)] : nullptr;
    }
    void updateMsg(const HistoryItem *item) override {
        _log->add("repaint " + item->uuid());
        // For an item not in the list the row is -1, and the rectangle from y -60 to 0 lies
        // outside the widget. The call is logged but nothing is repainted.
        update(0, rowOf(item) * kRow, width(), kRow);
    }
    // Whole messages from the range's first top to its last bottom: a selecting range adds the
    // selectable ones up to the limit and drops the others, a deselecting one drops the
    // selected items whose top lies inside.
    void applyDragSelection(SelectedItems *toItems) const override {
        // A text range and whole messages do not mix. If the first entry is a range within a
        // message, it is dropped before messages are added.
        if (!toItems->isEmpty() && toItems->cbegin().value() != FullItemSel) toItems->clear();
        const int first = rowOf(rangeFirst), last = rowOf(rangeLast);
        if (first < 0 || last < 0) return;
        if (!rangeSelects) {
            for (auto i = toItems->begin(); i != toItems->end();) {
                const int top = i.key()->y();
                // Rows 2 to 4 cover tops from 120 up to, not including, 300. This goes by the
                // item's y, so it also covers selected items that are not in `rows`.
                if (top >= first * kRow && top < (last + 1) * kRow) {
                    // erase() returns the following entry, so the loop must not advance again
                    // after it.
                    i = toItems->erase(i);
                } else {
                    ++i;
                }
            }
            return;
        }
        for (int row = first; row <= last; ++row) {
            RowItem *item = rows[size_t(row)];
            if (isSelectableMessage(item)) {
                if (!toItems->contains(item)) {
                    // Only a new item is held against the limit; rows already selected are kept.
                    // Filling runs downwards, so when the limit is reached it is the lower rows
                    // that stay out.
                    if (toItems->size() >= kMaxSelectedItems) break;
                    toItems->insert(item, FullItemSel);
                }
            } else {
                toItems->remove(item);
            }
        }
    }
    // Top to bottom, as the real list gives it: the selection is keyed by item address, whose
    // order is the allocator's and reverses rows on some runs.
    QString getSelectedText() const override {
        QStringList parts;
        for (const RowItem *row : rows) {
            const auto i = selection.constFind(const_cast<RowItem *>(row));
            if (i != selection.cend()) parts << row->selectedText(i.value());
        }
        return parts.join(QStringLiteral("\n\n"));
    }
    void onDragExec() override {
        // By default the drag is just logged, so a test can check that it started without running
        // the base's version.
        if (realDrag) return HistoryInnerBase::onDragExec();
        _log->add(QStringLiteral("dragExec"));
    }
    void showContextMenu(QContextMenuEvent *e, bool fromTouch) override {
        if (realMenu) return HistoryInnerBase::showContextMenu(e, fromTouch);
        // The position is the event's own, in list coordinates, so it can be compared with
        // Fixture::at().
        _log->add(QStringLiteral("contextMenu %1 %2 %3")
                      .arg(e->pos().x())
                      .arg(e->pos().y())
                      .arg(fromTouch));
    }
    void onListScroll() override {}

    // The list's own access to the state the tests look at.
    using HistoryInnerBase::pressPoint;
    using HistoryInnerBase::pressSymbol;
    using HistoryInnerBase::selection;

protected:
    void paintEvent(QPaintEvent *e) override {
        Painter p(this);
        p.fillRect(e->rect(), QColor(230, 235, 240));
        // A range being dragged shows as if applied, as the list paints it.
        SelectedItems shown = selection;
        if (pointerAction == PointerSelecting && rangeFirst && rangeLast) {
            applyDragSelection(&shown);
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            p.save();
            p.translate(0, int(i) * kRow);
            const auto s = shown.constFind(rows[i]);
            // A row without an entry is drawn with 0, which RowItem::draw() takes as unselected.
            rows[i]->draw(p, s == shown.cend() ? 0u : s.value());
            p.restore();
        }
    }

private:
    TestSupport::CallLog *_log;
};

// A chat screen with the list of `count` rows in its scroll area (500 × 600), shown. Row 3
// is a day separator; row i's text is "row<i> alpha beta gamma link! more words".
struct Fixture {
    // First member, so its log is there before the host takes its address, and its messages are
    // still there throughout ~Fixture().
    HistoryWorld::World world;
    RecordingListHost host{&world.log};
    ScopedListHost useHost{&host};
    std::unique_ptr<RecordingChatScreen> screen;
    ScrollArea *scroll = nullptr;
    RowList *list = nullptr;
    History *history = nullptr;
    std::unique_ptr<HistoryBlock> block;
    // The lookup that was in place before this fixture, put back by the destructor.
    App::MessageLookup oldLookup;

    explicit Fixture(int count = 30, const QString &peer = QStringLiteral("u42")) {
        world.addUser(peer);
        history = App::history(peer);
        // The lambda keeps `this`, so a Fixture must stay at its address while installed. It
        // searches the world's stored messages and answers null for an unknown uuid.
        oldLookup = App::setMessageLookup([this](const QString &uuid) -> Xmpp::Message * {
            for (const auto &m : world.messages)
                if (m->uniqueId() == uuid) return m.get();
            return nullptr;
        });
        screen = std::make_unique<RecordingChatScreen>(&world.log);
        screen->resize(500, 600);
        scroll = new ScrollArea(screen.get(), st::historyScroll, false);
        scroll->setGeometry(0, 0, 500, 600);
        list = new RowList(screen.get(), scroll, history, &world.log);
        block = std::make_unique<HistoryBlock>(history);
        for (int i = 0; i < count; ++i) {
            const QString uid = QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0'));
            // Rows are one second apart, from 01:00 on 2 March local time, so their times rise
            // with their index within one day.
            Xmpp::Message *m = world.message(uid, peer, HistoryWorld::dayMs(1, 1) + i * 1000);
            auto *item =
                new RowItem(history, block.get(), m, i == 3 ? HistoryItemDate : HistoryItemMessage,
                            QStringLiteral("row%1 alpha beta gamma link! more words")
                                .arg(i, 2, 10, QLatin1Char('0')));
            item->link = TextLinkPtr(new RecordingLink(&world.log, "UrlLink", uid));
            block->items.push_back(item);
            // Must equal the row's index times kRow: applyDragSelection() compares this y with row
            // tops.
            item->setY(i * kRow);
            item->resize(500);
            regItem(peer, item, false);
            // Filled in the same order as the block's items, so a row index means the same item in
            // both.
            list->rows.push_back(item);
        }
        // The default 30 rows make 1800 pixels in a view of 600, which leaves room to scroll.
        list->resize(500, count * kRow);
        scroll->setWidget(list);
        screen->show();
    }
    ~Fixture() {
        // The list goes first, because it holds plain pointers to the rows; the block follows,
        // then the screen that is the scroll area's parent.
        delete list;
        list = nullptr;
        block.reset();
        screen.reset();
        // The installed lambda reads world.messages, so it has to be replaced before the members
        // are destroyed.
        App::setMessageLookup(oldLookup);
        // Hover, press and link references are shared by the whole program. Clearing them keeps
        // the next test from starting with a row of this one.
        App::hoveredItem(QString());
        App::pressedItem(QString());
        App::hoveredLinkItem(QString());
        App::pressedLinkItem(QString());
        App::mousedItem(QString());
        setTextlnkOver(TextLinkPtr());
        textlnkDown(TextLinkPtr());
    }

    RowItem *row(int i) const { return list->rows[size_t(i)]; }
    // A point of row i in list coordinates.
    QPoint at(int i, int x, int y) const { return QPoint(x, i * kRow + y); }
    QPoint global(QPoint local) const { return list->mapToGlobal(local); }
    // The x of symbol k's left or right half.
    static int symbolX(int k, bool right = false) {
        // Offsets 2 and 7 fall on either side of the middle at 5, where getSymbol() switches
        // `after`. symbolX(23) is 262 and symbolX(23, true) is 267.
        return kTextLeft + k * kSymbol + (right ? 7 : 2);
    }

    void send(QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, local, global(local), button, buttons, Qt::NoModifier);
        // Delivered directly and handled before the call returns, so a test can look at the
        // results on its next line.
        QApplication::sendEvent(list, &e);
    }
    void press(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        send(QEvent::MouseButtonPress, p, b, b);
    }
    void move(QPoint p, Qt::MouseButtons held = Qt::LeftButton) {
        // A move names no button of its own, just those held. Pass Qt::NoButton as `held` for
        // plain hovering; the default is a left drag.
        send(QEvent::MouseMove, p, Qt::NoButton, held);
    }
    void release(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        // The held buttons are empty, since Qt reports the state after the release.
        send(QEvent::MouseButtonRelease, p, b, Qt::NoButton);
    }
    void doubleClick(QPoint p) {
        // Sends the double-click event alone. A test that needs the first click or the final
        // release sends them itself.
        send(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    }
    void click(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        press(p, b);
        release(p, b);
    }
    QStringList selectedRows() const {
        QStringList result;
        for (auto i = list->selection.cbegin(); i != list->selection.cend(); ++i) {
            // A whole message in row 5 reads "5", and a range within it "5:23-28".
            result << QString::number(list->rowOf(i.key())) + (i.value() == FullItemSel
                                                                   ? QString()
                                                                   : QStringLiteral(":%1-%2")
                                                                         .arg(i.value() >> 16)
                                                                         .arg(i.value() & 0xFFFF));
        }
        // The selection is ordered by item address, which differs between runs. Comparing the row
        // as a number also puts 9 before 10, where comparing text would not.
        std::sort(result.begin(), result.end(), [](const QString &a, const QString &b) {
            return a.section(QLatin1Char(':'), 0, 0).toInt() <
                   b.section(QLatin1Char(':'), 0, 0).toInt();
        });
        return result;
    }
};

} // namespace ListWorld
