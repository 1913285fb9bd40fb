#pragma once

// A row of the chat-list row model: one conversation in a doubly linked list, with its
// position in the list, and the row of one found message in the message search results.
//
// User-interface thread only.

#include "ui/text/text.h"

class History;
class HistoryItem;
class Painter;

// The order of a row list.
enum DialogsSortMode : qint32 {
    SortByPosition = 0, // History::getPosInDialogs(), greatest first (unsigned)
    SortByName = 1,     // the peer's search characters, ascending
};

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
};

// The row of one found message: the item and its one-line preview, laid out for `cacheFor`.
class FakeDialogRow {
public:
    explicit FakeDialogRow(HistoryItem *item);

    void paint(Painter &p, int width, bool active, bool selected, bool onlyBackground) const;

    HistoryItem *item; // not owned
    mutable HistoryItem *cacheFor = nullptr;
    mutable Text cache;
};
