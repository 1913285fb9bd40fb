#pragma once

// The chat list inside the chat-list column's scroll area. It shows one of three states: the
// user's chats (ChatsState); the filter results followed by the server's people, channel and
// bot results, and found messages when some are held (FilterState); or the same with the
// found-message section always (FoundState). It keeps the highlighted row, follows the mouse
// and the keys the column hands it, opens what is chosen through the main content
// (DialogsHost), tells the column where to scroll, and walks the shown entries for the chat
// screen's previous and next chat. Beside the chat rows it keeps the indexes of contacts and
// groups that the column hands out, and follows the session's changes to all three.
//
// Rows are H = st::dlgHeight high; a section's header bar B = st::searchedBarHeight.
// Invariant: in ChatsState only selectedRow is the highlight; in the other states only the
// five section indexes, at most one of them designating a row.
//
// User-interface thread only.

#include "main/dialogs/dialogsindexed.h"
#include "ui/widgets/scrollarea.h"

#include <QMap>
#include <QVector>

class DialogsHost;
class IconedButton;
class LinkButton;
class PopupMenu;

namespace Xmpp {
struct Dialog;
class Peer;
class User;
} // namespace Xmpp

class DialogsInner : public SplittedWidget {
    Q_OBJECT

public:
    enum State : qint32 {
        ChatsState = 0,
        FilterState = 1,
        FoundState = 2,
    };

    // Return values of addNewPeer/addNewContact besides a row's y (which is 0 or more).
    static constexpr int kNoSuchPeer = -2;
    static constexpr int kNoChatRow = -1;
    // A group the user does not belong to: added nowhere. Distinct from y 0, a row's place.
    static constexpr int kNotJoined = -3;

    DialogsInner(QWidget *parent, DialogsHost *main);
    ~DialogsInner() override;

    State state() const { return _state; }
    void refresh(bool toTop = false);
    void setMouseSel(bool msel, bool toTop = false);
    bool choosePeer();
    void selectSkip(int direction);
    void selectSkipPage(int pixels, int direction);
    void scrollToPeer(const QString &peerName, const QString &msgId);
    void peerBefore(const Xmpp::Peer *inPeer, const QString &inMsgId, Xmpp::Peer *&outPeer,
                    QString &outMsgId) const;
    void peerAfter(const Xmpp::Peer *inPeer, const QString &inMsgId, Xmpp::Peer *&outPeer,
                   QString &outMsgId) const;
    Xmpp::Peer *updateFromParentDrag(QPoint globalPos);
    void loadPeerPhotos(int yFrom);
    // Repaints one row: the peer's, or the highlighted one with null.
    void updateSelectedRow(Xmpp::Peer *peer = nullptr);
    void activate() {}

    int filteredOffset() const;
    int peopleOffset() const;
    int channelOffset() const;
    int botOffset() const;
    int searchedOffset() const;

    // ---- Rows from data.
    void dialogsReceived(const QMap<QString, Xmpp::Dialog *> &dialogs);
    void createDialog(History *history);
    void removeDialog(Xmpp::Peer *peer);
    void removePeer(Xmpp::Peer *peer);
    // The y of the peer's chat row, or one of the values above.
    int addNewPeer(Xmpp::Peer *peer, bool select);
    int addNewContact(Xmpp::User *user, bool select);
    void peerReceived(Xmpp::Peer *peer);
    void multiPeersReceived(const QVector<Xmpp::Peer *> &peers);
    void dlgUpdated(DialogRow *row);
    void dlgUpdatedByUid(History *history, const QString &uid);
    void updatePeer(const QString &peerName);
    DialogsIndexed &contactsList() { return _contacts; }
    DialogsIndexed &groupsList() { return _groups; }
    DialogsIndexed &dialogsList() { return _dialogs; }
    void destroyData();
    // Frees the found messages (and with clearPeople drops the people results).
    void clearSearchResults(bool clearPeople = true);

    void paintRegion(Painter &p, const QRegion &region, bool paintingOther) override;

signals:
    void mustScrollTo(int scrollToTop, int scrollToBottom);
    void dialogMoved(int movedFrom, int movedTo);
    void searchMessages();
    void searchResultChosen();
    void cancelSearchInPeer();

public slots:
    void onUpdateSelected(bool force = false);
    void onParentGeometryChanged();
    void onStartChat();
    void onStartChatOpenSecurity();

    void onUpdateDialog(QString peerName);
    void onDeleteDialog(QString peerName);
    void onMsgAttentionChanged(QString groupname, QString uuid);
    void onGroupTopConfirmed(QString groupname);
    void onPeerNameChanged(Xmpp::Peer *peer, const QString &oldDN, const QString &oldDNChars);
    void onPeerPhotoChanged(Xmpp::Peer *peer);
    void onDialogRowReplaced(DialogRow *oldRow, DialogRow *newRow);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

    // One shown entry in the order of the sections (filter results, people, channels, bots,
    // found messages): its peer and, for a found message, the message uid.
    struct Entry {
        Xmpp::Peer *peer = nullptr;
        QString msgId;
        bool found = false;
    };
    QVector<Entry> shownEntries() const;
    // The position in the shown order of the valid selection, or -1.
    int selectedInSequence() const;
    // Selects the position in the shown order (clearing the other sections).
    void selectInSequence(int position);
    // The y of the highlighted row outside ChatsState, -1 when none.
    int selectedTop() const;
    bool anySelected() const;
    void clearSelection();
    void updateBand(int y);
    void neighbour(const Xmpp::Peer *inPeer, const QString &inMsgId, int direction,
                   Xmpp::Peer *&outPeer, QString &outMsgId) const;
    int rowHeight() const;
    // Empties the row map of every history with a chat row (before the rows go).
    void forgetChatRows();

    DialogsHost *_main;
    DialogsIndexed _dialogs{SortByPosition};
    DialogsIndexed _contacts{SortByName};
    DialogsIndexed _groups{SortByName};
    DialogRow *_selectedRow = nullptr;
    bool _mouseSelection = false;
    QString _filter;
    QVector<Xmpp::Peer *> _filtered;
    int _filteredSelected = -1;
    QVector<FakeDialogRow *> _foundMessages; // owned
    int _foundTotal = 0;
    int _foundSelected = -1;
    QString _peopleQuery;
    QVector<Xmpp::Peer *> _people;
    int _peopleSelected = -1;
    QString _channelQuery;
    QVector<Xmpp::Peer *> _channels;
    int _channelSelected = -1;
    QString _botQuery;
    QVector<Xmpp::Peer *> _bots;
    int _botSelected = -1;
    QString _lastFoundId;
    State _state = ChatsState;
    QPoint _mouseGlobalPos;
    LinkButton *_startChatButton;
    LinkButton *_openSecurityButton;
    IconedButton *_cancelSearchInPeerButton;
    Xmpp::Peer *_searchPeer = nullptr;
    Xmpp::Peer *_menuPeer = nullptr;
    Xmpp::Peer *_actionPeer = nullptr;
    PopupMenu *_menu = nullptr;
};
