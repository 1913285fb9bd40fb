#pragma once

// The chat-list row model's index: a main list of conversations and, for every character
// that occurs in a peer's search characters (Xmpp::Peer::displayNameChars, lower case), a
// letter list of the conversations whose characters contain it, anywhere. A filter starts
// from the letter list of its first character. Letter lists are made on demand and go only
// with clear(). Each conversation stands at most once in each list.
//
// User-interface thread only.

#include "main/dialogs/dialogslist.h"

#include <QMap>

class DialogsIndexed {
public:
    explicit DialogsIndexed(DialogsSortMode sortMode);
    ~DialogsIndexed();
    DialogsIndexed(const DialogsIndexed &) = delete;
    DialogsIndexed &operator=(const DialogsIndexed &) = delete;

    // The conversation's rows: QChar(0) the main row, every other key the row in that
    // character's list. For a conversation already listed, its History::getDialogs(). The
    // conversation must have a peer.
    QMap<QChar, DialogRow *> addToEnd(History *history);
    // The main row, sorted in by name (null without a conversation or peer, or in position
    // order); an already listed conversation's row unchanged. The second form orders by the
    // peer's name in the group.
    DialogRow *addByName(History *history);
    DialogRow *addByName(const QString &group, History *history);
    // addByName for each conversation in turn, with one sort and one pass per list.
    void addManyByName(const QVector<History *> &histories);
    // Re-sorts each of a conversation's rows after its position changed.
    void adjustByPos(const QMap<QChar, DialogRow *> &rows);
    // Files a peer under its new search characters (the old name is not used). In position
    // order the conversation's row map follows and is written back with History::setDialogs.
    void peerNameChanged(Xmpp::Peer *peer, const QString &oldName, const QString &oldChars);
    // Deletes the peer from the main list and, when it was there, from its letter lists.
    void del(const Xmpp::Peer *peer, DialogRow *replacedBy = nullptr);
    void clear();

    // The letter lists to the debug log, for debugging.
    void displayIndexForTest() const;

    const DialogsSortMode sortMode;
    DialogsList list;
    QMap<QChar, DialogsList *> letterLists;

private:
    DialogsList *letterList(QChar ch);
    // The characters of `now` split against `old`: those also in `old` (each removed from it
    // once seen) are passed to `kept`; `toRemove` ends with what `old` had alone, `toAdd` with
    // the rest of `now`.
    template <typename Kept>
    static void splitChars(const QString &now, QString &toRemove, QString &toAdd, Kept kept);
};
