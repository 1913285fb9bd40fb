#include "main/dialogs/dialogslist.h"

#include "core/logs.h"
#include "history/History.h"
#include "main/dialogs/dialogshost.h"
#include "session/peer/Peer.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

#include <algorithm>
#include <iterator>

namespace {

quint64 positionOf(const DialogRow *row) { return row->history->getPosInDialogs(); }

// Whether row a stands above row b in position order: the greater key first, that is the
// pinned order, then the date to the second. Chats of one second stand by their dates'
// milliseconds, the later first, then by peer name in order, whatever order they were placed
// in: the placing sequence under the key would put the last placed on top, so a sign-in,
// whose answers place chats in the server's order, and a later start, which places them from
// the stored list in its own, would show them differently.
// Equal keys (chats not placed yet, or a sequence that went round) keep the order they came in.
bool sortsAbove(const DialogRow *a, const DialogRow *b) {
    const quint64 pa = positionOf(a), pb = positionOf(b);
    if (pa == pb) return false;
    if ((pa >> 16) != (pb >> 16)) return (pa >> 16) > (pb >> 16);
    const int ma = a->history->getPosInDialogsDate().time().msec();
    const int mb = b->history->getPosInDialogsDate().time().msec();
    if (ma != mb) return ma > mb;
    const int byName = QString::compare(a->history->peerName(), b->history->peerName());
    if (byName != 0) return byName < 0;
    return pa > pb;
}

// One comparison for every name walk: the search characters compare case-insensitively, so
// the walk that re-sorts a renamed row and the one that inserts a row agree on the order.
int compareKeys(const QString &a, const QString &b) {
    return QString::compare(a, b, Qt::CaseInsensitive);
}

} // namespace

DialogsList::DialogsList(DialogsSortMode sortMode)
    : first(&endMarker), end(&endMarker), sortMode(sortMode), current(&endMarker) {}

DialogsList::~DialogsList() { clear(); }

DialogRow *DialogsList::addToEnd(History *history) {
    if (!history || !history->getPeer()) return nullptr;
    const QString name = history->getPeer()->name();
    const auto found = rowByName.constFind(name);
    if (found != rowByName.cend()) return *found;
    _orderKept = false;

    auto *row = new DialogRow(history, end->prev, end, end->index);
    ++end->index;
    if (first == end) {
        first = row;
        current = row;
    } else {
        end->prev->next = row;
    }
    rowByName.insert(name, row);
    ++count;
    end->prev = row;
    if (sortMode == SortByPosition) adjustByPos(row);
    return row;
}

bool DialogsList::insertBefore(DialogRow *row, DialogRow *before) {
    if (row == before) return false;
    _orderKept = false;
    if (current == row) current = row->prev;

    DialogRow *oldPrev = row->prev;
    remove(row);
    row->prev = before->prev;
    row->next = before;
    if (before->prev) {
        before->prev->next = row;
    } else {
        first = row;
    }
    before->prev = row;

    for (DialogRow *step = row; step != oldPrev; step = step->next) {
        ++step->next->index;
        --row->index;
    }
    return true;
}

bool DialogsList::insertAfter(DialogRow *row, DialogRow *after) {
    if (row == after) return false;
    _orderKept = false;
    if (current == row) current = row->next;

    DialogRow *oldNext = row->next;
    remove(row);
    row->prev = after;
    row->next = after->next;
    after->next->prev = row;
    after->next = row;

    for (DialogRow *step = oldNext; step != row; step = step->next) {
        --step->index;
        ++row->index;
    }
    return true;
}

void DialogsList::remove(DialogRow *row) {
    _orderKept = false;
    if (row->prev) {
        row->prev->next = row->next;
    } else {
        first = row->next;
    }
    row->next->prev = row->prev;
}

void DialogsList::adjustByPos(DialogRow *row) {
    if (sortMode != SortByPosition) return;

    DialogRow *target = row;
    if (row != first && sortsAbove(row, first)) {
        target = first;
    } else {
        while (target->prev && sortsAbove(row, target->prev)) target = target->prev;
    }
    if (insertBefore(row, target)) return;

    if (row->next != end && sortsAbove(end->prev, row)) {
        target = end->prev;
    } else {
        target = row;
        while (target->next != end && sortsAbove(target->next, row)) target = target->next;
    }
    insertAfter(row, target);
}

DialogRow *DialogsList::adjustByName(const Xmpp::Peer *peer) {
    if (sortMode != SortByName || !peer) return nullptr;
    DialogRow *row = rowByName.value(peer->name());
    if (!row) return nullptr;

    const QString key = peer->displayNameChars();
    DialogRow *target = row;
    while (target->prev &&
           compareKeys(target->prev->history->getPeer()->displayNameChars(), key) > 0) {
        target = target->prev;
    }
    if (!insertBefore(row, target)) {
        target = row;
        while (target->next != end &&
               compareKeys(target->next->history->getPeer()->displayNameChars(), key) < 0) {
            target = target->next;
        }
        insertAfter(row, target);
    }
    return row;
}

DialogRow *DialogsList::addByName(History *history) { return addSortedByName(history, QString()); }

DialogRow *DialogsList::addByName(const QString &group, History *history) {
    return addSortedByName(history, group);
}

void DialogsList::addManyByName(const QVector<History *> &histories) {
    if (sortMode != SortByName) return;
    struct Keyed {
        QString key;
        DialogRow *row;
    };
    // The new rows in arrival order; a conversation given twice is added once.
    std::vector<Keyed> added;
    for (History *history : histories) {
        if (!history || !history->getPeer()) continue;
        if (rowByName.contains(history->getPeer()->name())) continue;
        DialogRow *row = addToEnd(history);
        if (row) added.push_back({history->getPeer()->displayNameChars(), row});
    }
    if (added.empty()) return;
    const auto before = [](const Keyed &a, const Keyed &b) {
        return compareKeys(a.key, b.key) < 0;
    };
    // Sorting one in by halving puts it after every row whose key is not greater: equal keys
    // keep their arrival order, and the rows there before come first among them. A stable
    // sort of the new rows merged into the list, the list's rows first at a tie, does that.
    std::stable_sort(added.begin(), added.end(), before);
    std::vector<Keyed> listed;
    listed.reserve(size_t(count) - added.size());
    for (DialogRow *row = first; row != end && listed.size() + added.size() < size_t(count);
         row = row->next)
        listed.push_back({row->history->getPeer()->displayNameChars(), row});
    std::vector<Keyed> merged;
    merged.reserve(listed.size() + added.size());
    std::merge(listed.begin(), listed.end(), added.begin(), added.end(), std::back_inserter(merged),
               before);

    // The chain again, in one pass, with its indexes.
    _order.clear();
    _order.reserve(merged.size());
    DialogRow *prev = nullptr;
    int index = 0;
    for (const Keyed &entry : merged) {
        DialogRow *row = entry.row;
        row->prev = prev;
        row->index = index++;
        if (prev) prev->next = row;
        else first = row;
        prev = row;
        _order.push_back(row);
    }
    prev->next = end;
    end->prev = prev;
    end->index = index;
    if (current == end) current = first;
    _orderKept = true;
}

std::vector<DialogRow *> &DialogsList::rowsInOrder() {
    if (!_orderKept) {
        _order.clear();
        _order.reserve(size_t(count));
        for (DialogRow *row = first; row != end; row = row->next) _order.push_back(row);
        _orderKept = true;
    }
    return _order;
}

DialogRow *DialogsList::addSortedByName(History *history, const QString &group) {
    if (sortMode != SortByName) return nullptr;
    const auto keyOf = [&group](const DialogRow *r) {
        Xmpp::Peer *peer = r->history->getPeer();
        return group.isEmpty() ? peer->displayNameChars()
                               : Xmpp::peerData()->groupMemberNickChars(group, peer->name());
    };
    // A new row goes after the last row whose key is not greater: the list is in key order
    // (a renamed peer is moved by adjustByName), so that place is found by halving.
    if (history && history->getPeer() && !rowByName.contains(history->getPeer()->name())) {
        std::vector<DialogRow *> order = std::move(rowsInOrder());
        DialogRow *row = addToEnd(history);
        if (!row) return nullptr;
        const QString key = keyOf(row);
        const auto place =
            std::upper_bound(order.begin(), order.end(), key, [&](const QString &k, DialogRow *r) {
                return compareKeys(keyOf(r), k) > 0;
            });
        if (place != order.end()) insertBefore(row, *place);
        order.insert(place, row);
        _order = std::move(order);
        _orderKept = true;
        return row;
    }

    DialogRow *row = addToEnd(history);
    if (!row) return nullptr;
    const QString key = keyOf(row);
    DialogRow *target = row;
    while (target->prev && compareKeys(keyOf(target->prev), key) > 0) target = target->prev;
    if (!insertBefore(row, target)) {
        target = row;
        while (target->next != end && compareKeys(keyOf(target->next), key) < 0) {
            target = target->next;
        }
        insertAfter(row, target);
    }
    return row;
}

bool DialogsList::del(const QString &peerName, DialogRow *replacedBy) {
    const auto found = rowByName.find(peerName);
    if (found == rowByName.end()) return false;
    _orderKept = false;
    DialogRow *row = *found;
    // Views holding the row move to its replacement before it goes. Without the main
    // content (start-up, teardown, tests of the model alone) nobody holds a row to move.
    if (DialogsHost *host = dialogsHost()) host->dialogRowReplaced(row, replacedBy);

    if (current == row) current = row->next;
    for (DialogRow *change = row->next; change; change = change->next) --change->index;
    remove(row);
    delete row;
    --count;
    rowByName.erase(found);
    return true;
}

void DialogsList::clear() {
    _orderKept = false;
    while (first != end) {
        current = first;
        first = first->next;
        delete current;
    }
    current = end;
    rowByName.clear();
    endMarker.clear();
    count = 0;
}

void DialogsList::adjustCurrent(int y, int h) const {
    if (count == 0 || h <= 0) return;
    // The end marker is never the current row of a non-empty list: a deletion may have left
    // the cache on it, where a hit test would answer the marker itself.
    if (current == end) current = end->prev;
    const int target = y <= 0 ? 0 : y / h;
    while (target < current->index && current != first) current = current->prev;
    while (target >= current->index + 1 && current->next != end) current = current->next;
}

DialogRow *DialogsList::rowAtY(int y, int h) const {
    if (count == 0) return nullptr;
    adjustCurrent(y, h);
    const int target = y <= 0 ? 0 : y / h;
    return current->index == target ? current : nullptr;
}

void DialogsList::paint(Painter &p, int width, int yFrom, int yTo, const Xmpp::Peer *active,
                        const Xmpp::Peer *selected, bool onlyBackground) const {
    const int h = int(st::dlgHeight);
    adjustCurrent(yFrom, h);
    p.translate(0, current->index * h);
    for (DialogRow *row = current; row != end && row->index * h < yTo; row = row->next) {
        const Xmpp::Peer *peer = row->history->getPeer();
        const bool isActive = active && peer && active->name() == peer->name();
        const bool isSelected = selected && peer && selected->name() == peer->name();
        row->paint(p, width, isActive, isSelected, onlyBackground);
        p.translate(0, h);
    }
}

void DialogsList::displayListForTest() const {
    LOG_D(QStringLiteral("display dialog row list for: %1").arg(quintptr(this), 0, 16));
    LOG_D(QStringLiteral("rowbyname keys: %1").arg(QStringList(rowByName.keys()).join(' ')));
    for (DialogRow *row = first; row != end; row = row->next) {
        LOG_D(QStringLiteral("%1").arg(quintptr(row), 0, 16));
    }
    LOG_D(QStringLiteral("display end for: %1").arg(quintptr(this), 0, 16));
}
