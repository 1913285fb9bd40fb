#pragma once

// The chat-list row model's index: a main list of conversations and, for every character
// that occurs in a peer's search characters (Xmpp::Peer::displayNameChars, lower case), a
// letter list of the conversations whose characters contain it, anywhere. A filter starts
// from the letter list of its first character. Letter lists are made on demand and go only
// with clear(). Each conversation stands at most once in each list.
//
// In name order a letter list is made when it is first asked for (letterList), from the main
// list, which is in the same order, and kept up to date from then on: an organisation's ten
// thousand contacts would otherwise stand in some ten letter lists each, a row and a hash
// entry apiece, for a filter that may never be typed. In position order the conversation's
// row map (History::getDialogs) holds its letter rows, so those lists are made as rows come.
//
// User-interface thread only.

#include "main/dialogs/dialogslist.h"

#include <QHash>
#include <QMap>
#include <QString>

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

    // The letter lists made so far to the debug log, for debugging.
    void displayIndexForTest() const;

    // The letter list of a character, made when missing (empty when no conversation's
    // characters hold it).
    DialogsList *letterList(QChar ch);

    const DialogsSortMode sortMode;
    DialogsList list;
    // The letter lists made so far (see the top).
    QMap<QChar, DialogsList *> letterLists;

private:
    // The lowercased characters the conversation's rows are filed under: the group-member
    // form's where it was added so.
    QString searchChars(const Xmpp::Peer *peer) const;
    // In name order a missing letter list is left to be made when asked for.
    bool madeOnDemand() const { return sortMode == SortByName; }
    // The list of a character as the adds and renames keep it: made at once in position
    // order, in name order only when already made (null otherwise).
    DialogsList *keptList(QChar ch);
    // Per peer name, the group of a conversation added in the group-member form.
    QHash<QString, QString> _memberOf;
    // The characters of `now` split against `old`: those also in `old` (each removed from it
    // once seen) are passed to `kept`; `toRemove` ends with what `old` had alone, `toAdd` with
    // the rest of `now`.
    template <typename Kept>
    static void splitChars(const QString &now, QString &toRemove, QString &toAdd, Kept kept);
};
