/*
 * Keeps one main list of conversations and a set of per-character letter lists in step while
 * conversations are added, renamed, moved and deleted. The main list's name table decides whether
 * a conversation is already in, so each add asks it first and the letter lists follow the main
 * list. The sort mode picks between two schemes: in name order a letter list is filled from the
 * main list when first asked for, in position order it is made and filled as rows arrive. The
 * index owns the letter lists through raw pointers until clear().
 */
#include "main/dialogs/dialogsindexed.h"

#include "history/History.h"
#include "session/peer/Peer.h"
#include "session/registry/Peers.h"

#include <QSet>

DialogsIndexed::DialogsIndexed(DialogsSortMode sortMode) : sortMode(sortMode), list(sortMode) {}

DialogsIndexed::~DialogsIndexed() { clear(); }

DialogsList *DialogsIndexed::letterList(QChar ch) {
    auto found = letterLists.find(ch);
    if (found != letterLists.end()) return found.value();
    auto *letters = new DialogsList(sortMode);
    letterLists.insert(ch, letters);
    // In position order the new list stays empty here: the caller appends its row and records it
    // in the conversation's row map.
    if (madeOnDemand()) {
        // The main list is in name order by the same characters: its rows that hold the
        // character, appended in turn, stand where adding each by name would have put them.
        for (DialogRow *row = list.first; row != list.end; row = row->next) {
            if (searchChars(row->history->getPeer()).contains(ch)) letters->addToEnd(row->history);
        }
    }
    return letters;
}

DialogsList *DialogsIndexed::keptList(QChar ch) {
    return madeOnDemand() ? letterLists.value(ch) : letterList(ch);
}

QString DialogsIndexed::searchChars(const Xmpp::Peer *peer) const {
    const auto group = _memberOf.constFind(peer->name());
    // Rows added under a group nickname must be looked up by that nickname's characters, or del
    // would miss some of their letter lists.
    if (group != _memberOf.cend())
        return Xmpp::peerData()->groupMemberNickChars(*group, peer->name()).toLower();
    return peer->displayNameChars().toLower();
}

QMap<QChar, DialogRow *> DialogsIndexed::addToEnd(History *history) {
    if (!history || !history->getPeer()) return {};
    Xmpp::Peer *peer = history->getPeer();
    // The stored map comes back unchanged, so a caller can write the result back with setDialogs
    // for new and known conversations alike.
    if (list.rowByName.contains(peer->name())) return history->getDialogs();

    QMap<QChar, DialogRow *> rows;
    rows.insert(QChar(0), list.addToEnd(history));
    for (const QChar ch : peer->displayNameChars().toLower()) {
        rows.insert(ch, letterList(ch)->addToEnd(history));
    }
    return rows;
}

DialogRow *DialogsIndexed::addByName(History *history) {
    if (!history || !history->getPeer()) return nullptr;
    Xmpp::Peer *peer = history->getPeer();
    if (DialogRow *row = list.rowByName.value(peer->name())) return row;

    DialogRow *row = list.addByName(history);
    for (const QChar ch : peer->displayNameChars().toLower()) {
        // Null means the list is not made yet; letterList will pick this row up from the main
        // list.
        if (DialogsList *letters = keptList(ch)) letters->addByName(history);
    }
    return row;
}

void DialogsIndexed::addManyByName(const QVector<History *> &histories) {
    // Only a conversation the main list does not hold yet joins the letter lists made so far,
    // as with addByName; each letter list gets its conversations in their arrival order.
    QVector<History *> fresh;
    QSet<QString> taken;
    QMap<QChar, QVector<History *>> byLetter;
    for (History *history : histories) {
        if (!history || !history->getPeer()) continue;
        Xmpp::Peer *peer = history->getPeer();
        if (list.rowByName.contains(peer->name()) || taken.contains(peer->name())) continue;
        taken.insert(peer->name());
        fresh.append(history);
        if (letterLists.isEmpty()) continue;
        for (const QChar ch : peer->displayNameChars().toLower()) {
            if (!letterLists.contains(ch)) continue;
            QVector<History *> &letters = byLetter[ch];
            // The loop handles one conversation at a time, so a repeated character finds it at the
            // end of the vector: for "anna" the second n and the second a append nothing.
            if (letters.isEmpty() || letters.last() != history) letters.append(history);
        }
    }
    if (fresh.isEmpty()) return;
    list.addManyByName(fresh);
    for (auto i = byLetter.cbegin(); i != byLetter.cend(); ++i)
        letterLists.value(i.key())->addManyByName(i.value());
}

DialogRow *DialogsIndexed::addByName(const QString &group, History *history) {
    if (!history || !history->getPeer()) return nullptr;
    Xmpp::Peer *peer = history->getPeer();
    if (DialogRow *row = list.rowByName.value(peer->name())) return row;

    DialogRow *row = list.addByName(group, history);
    if (!row) return nullptr;
    // Recorded once the main list has taken the row, since searchChars reads it for letter lists
    // made later and for del.
    _memberOf.insert(peer->name(), group);
    const QString chars = Xmpp::peerData()->groupMemberNickChars(group, peer->name()).toLower();
    for (const QChar ch : chars) {
        if (DialogsList *letters = keptList(ch)) letters->addByName(group, history);
    }
    return row;
}

void DialogsIndexed::adjustByPos(const QMap<QChar, DialogRow *> &rows) {
    // A character whose list does not exist is skipped: moving rows makes no lists.
    for (auto i = rows.cbegin(); i != rows.cend(); ++i) {
        if (!i.value()) continue;
        if (i.key() == QChar(0)) {
            list.adjustByPos(i.value());
        } else if (DialogsList *letters = letterLists.value(i.key())) {
            letters->adjustByPos(i.value());
        }
    }
}

template <typename Kept>
void DialogsIndexed::splitChars(const QString &now, QString &toRemove, QString &toAdd, Kept kept) {
    // With now "abc" and old "bcd", a goes to toAdd, b and c leave toRemove and are passed to
    // kept, and d is left in toRemove.
    for (const QChar ch : now) {
        if (toRemove.contains(ch)) {
            toRemove.remove(ch);
            kept(ch);
        } else {
            toAdd.append(ch);
        }
    }
}

void DialogsIndexed::peerNameChanged(Xmpp::Peer *peer, const QString &, const QString &oldChars) {
    if (!peer) return;
    const QString now = peer->displayNameChars();
    QString toRemove = oldChars;
    QString toAdd;

    if (sortMode == SortByName) {
        DialogRow *mainRow = list.adjustByName(peer);
        if (!mainRow) return;
        // From now on its rows are filed under its display name's characters.
        _memberOf.remove(peer->name());
        splitChars(now, toRemove, toAdd, [&](QChar ch) {
            if (DialogsList *letters = letterLists.value(ch)) letters->adjustByName(peer);
        });
        for (const QChar ch : toRemove) {
            if (DialogsList *letters = letterLists.value(ch)) letters->del(peer->name(), mainRow);
        }
        for (const QChar ch : toAdd) {
            if (DialogsList *letters = keptList(ch)) letters->addByName(mainRow->history);
        }
        return;
    }

    // A new name does not move rows in position order, so characters that stay need no work; rows
    // just join or leave letter lists.
    DialogRow *mainRow = list.rowByName.value(peer->name());
    if (!mainRow) return;
    History *history = mainRow->history;
    splitChars(now, toRemove, toAdd, [](QChar) {});
    // The history's own map, edited and written back: the map getDialogs() hands out is a
    // copy where the history is const.
    QMap<QChar, DialogRow *> rows = history->getDialogs();
    for (const QChar ch : toRemove) {
        rows.remove(ch);
        if (DialogsList *letters = letterLists.value(ch)) letters->del(peer->name(), mainRow);
    }
    for (const QChar ch : toAdd) rows.insert(ch, letterList(ch)->addToEnd(history));
    history->setDialogs(rows);
}

void DialogsIndexed::del(const Xmpp::Peer *peer, DialogRow *replacedBy) {
    if (!peer) return;
    // Read first: the group entry that searchChars depends on is removed below.
    const QString chars = searchChars(peer);
    if (!list.del(peer->name(), replacedBy)) return;
    _memberOf.remove(peer->name());
    for (const QChar ch : chars) {
        if (DialogsList *letters = letterLists.value(ch)) letters->del(peer->name(), replacedBy);
    }
}

void DialogsIndexed::clear() {
    // qDeleteAll frees the lists but leaves their pointers in the map, so the map is emptied right
    // after.
    qDeleteAll(letterLists);
    letterLists.clear();
    _memberOf.clear();
    list.clear();
}

void DialogsIndexed::displayIndexForTest() const {
    for (const DialogsList *letters : letterLists) letters->displayListForTest();
}
