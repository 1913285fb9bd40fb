#pragma once

// One list of the chat-list row model: the rows of conversations in a doubly linked chain
// ending in an end marker, in position order (greatest first) or in name order, with a hash
// from peer name to row and a cached current row that painting and hit tests start from.
// The list owns its rows and never the conversations or peers.
//
// Deleting a row tells the registered DialogsHost first (dialogRowReplaced), so views holding
// it move to the replacement; clearing tells nobody, so owners drop their row pointers then.
//
// User-interface thread only.

#include "main/dialogs/dialogrow.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <vector>

class Painter;

namespace Xmpp {
class Peer;
}

class DialogsList {
public:
    explicit DialogsList(DialogsSortMode sortMode);
    ~DialogsList();
    DialogsList(const DialogsList &) = delete;
    DialogsList &operator=(const DialogsList &) = delete;

    // The new row; the existing one when the peer's name is present; null without a
    // conversation or peer. In position order the row is sorted in.
    DialogRow *addToEnd(History *history);
    // Move `row` up before `before` (down after `after`); false when both are the same row.
    bool insertBefore(DialogRow *row, DialogRow *before);
    bool insertAfter(DialogRow *row, DialogRow *after);
    // Unlinks the row from its neighbours only (a step inside the moves).
    void remove(DialogRow *row);
    // Position order: moves the row to its place; nothing in name order.
    void adjustByPos(DialogRow *row);
    // Name order: moves the peer's row to its place and returns it; null otherwise.
    DialogRow *adjustByName(const Xmpp::Peer *peer);
    // Name order: appends and sorts in; null in position order. The second form orders by the
    // peer's name in the group (Xmpp::Peers::groupMemberNickChars).
    DialogRow *addByName(History *history);
    DialogRow *addByName(const QString &group, History *history);
    // Name order: adds each conversation not listed yet exactly where addByName, called for
    // each in turn, would put it, with one sort and one pass over the list (an
    // organisation's ten thousand contacts arrive at once); nothing in position order.
    void addManyByName(const QVector<History *> &histories);
    // Deletes the row of that peer name, announcing `replacedBy` in its place; false when
    // there is none (nothing announced).
    bool del(const QString &peerName, DialogRow *replacedBy = nullptr);
    void clear();

    // The cache moved to the row at y (rows `h` high), or to the first or last row outside.
    void adjustCurrent(int y, int h) const;
    // The row at y, null below the last row or in an empty list.
    DialogRow *rowAtY(int y, int h) const;
    // Paints the rows between the two bounds (painter translated to the first one; it is left
    // translated). A non-empty list only.
    void paint(Painter &p, int width, int yFrom, int yTo, const Xmpp::Peer *active,
               const Xmpp::Peer *selected, bool onlyBackground) const;

    // The rows to the debug log, for debugging.
    void displayListForTest() const;

    DialogRow endMarker;
    DialogRow *first;
    DialogRow *const end;
    const DialogsSortMode sortMode;
    int count = 0;
    QHash<QString, DialogRow *> rowByName;
    mutable DialogRow *current;

private:
    DialogRow *addSortedByName(History *history, const QString &group);
    // The rows in list order, for sorting a new row in by halving: an organisation's contacts
    // arrive by account name, not in display order, and each walk along the chain compared
    // half the list. Kept by the sorted insertion; any other change of the chain drops it and
    // the next insertion reads it again.
    std::vector<DialogRow *> &rowsInOrder();
    std::vector<DialogRow *> _order;
    bool _orderKept = false;
};
