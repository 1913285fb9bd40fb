#pragma once

// A row of the chat-list row model: one conversation in a doubly linked list, with its
// position in the list, and the row of one found message in the message search results.
//
// User-interface thread only.

#include "ui/text/text.h"

#include <QDateTime>
#include <QRect>

#include <memory>

class History;
class HistoryItem;
class Painter;

namespace Xmpp {
class Peer;
}

// The order of a row list.
enum DialogsSortMode : qint32 {
    SortByPosition = 0, // History::getPosInDialogs(), greatest first (unsigned)
    SortByName = 1,     // the peer's search characters, ascending
};

// The places inside a row (0, 0, width, st::dlgHeight) that every kind of chat-list row
// shares: the avatar, the name rectangle (marks move its left edge, a badge or date narrows
// it) and the second line.
struct DialogRowGeometry {
    explicit DialogRowGeometry(int width);
    // Moves the name's left edge past one mark.
    void skipMark();
    QPoint avatar;
    int nameLeft;  // where the name starts before any mark
    QRect name;    // the name rectangle, moved and narrowed as the row is painted
    int secondTop; // the second line's top
    int secondBaseline;
    int width;
};

// The date shown for a message of `date` (local time) when today is `today`: the time
// today; the weekday within the same ISO week (of the same week-based year); with
// `monthDayStep` (chat rows) the month and day within the same year; else "d.MM.yy".
QString dialogDateText(const QDateTime &date, const QDate &today, bool monthDayStep);

// Draws the peer's avatar at the row's avatar place: the cloud-store picture for the own
// chat (with `ownCloud`), else its circled photo, asking an unloaded one to load with `load`.
void paintDialogAvatar(Painter &p, const DialogRowGeometry &g, Xmpp::Peer *peer, bool ownCloud,
                       bool load);

// The name of a chat-list row: the cloud-store text for the own chat, else the display name,
// with a user's organisation prefix shortened first when the whole is wider than `width` in
// `font` (the font it is drawn in).
QString dialogRowName(Xmpp::Peer *peer, int width, const style::Font &font);

class DialogRow {
public:
    DialogRow(History *history = nullptr, DialogRow *prev = nullptr, DialogRow *next = nullptr,
              int index = 0)
        : prev(prev), next(next), history(history), index(index) {}

    // Forgets its neighbours, conversation and view data; index 0.
    void clear() {
        prev = next = nullptr;
        history = nullptr;
        viewData = nullptr;
        index = 0;
    }

    // Paints the row at the painter's origin, `width` wide and st::dlgHeight high.
    void paint(Painter &p, int width, bool active, bool selected, bool onlyBackground) const;

    DialogRow *prev;          // null for the first row
    DialogRow *next;          // the list's end marker after the last row; null for the marker
    History *history;         // not owned; null only in an end marker
    int index;                // from 0; the end marker's is the number of rows
    void *viewData = nullptr; // a list view's own data, never read by the model

    // The last message's laid-out preview, made on the first paint that needs one, and the
    // history's lastMsgVersion it was laid out at: an item freed and another made at its
    // address (a destroyed last message, the stored one rebuilt for the row) is not the same.
    mutable const HistoryItem *previewFor = nullptr;
    mutable quint64 previewVersion = 0;
    mutable std::unique_ptr<Text> preview;
};

// The row of one found message: the item and its one-line preview, laid out for `cacheFor`.
class FakeDialogRow {
public:
    explicit FakeDialogRow(HistoryItem *item);

    void paint(Painter &p, int width, bool active, bool selected, bool onlyBackground) const;

    HistoryItem *item; // not owned
    mutable const HistoryItem *cacheFor = nullptr;
    mutable Text cache;
};
