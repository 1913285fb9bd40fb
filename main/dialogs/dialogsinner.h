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
class Message;
class Peer;
class User;
} // namespace Xmpp

// The rows of a section to paint for an update band: the first row reached, with floor
// division (value / step rounded down), and the row after the last one reached, with ceiling
// division; both clamped to [lowest, highest]. The emoji panel's (chat/EmojiPanInner.cpp),
// which the content links too.
int floorclamp(int value, int step, int lowest, int highest);
int ceilclamp(int value, int step, int lowest, int highest);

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
    // As refresh, but in the chat list only the rows from `fromY` down are drawn again: the
    // rows above it are as they were (rows added at the end, or none changed at all).
    void refreshBelow(int fromY);
    // Room below the last row, so that scrolled to the end no row stays under what floats
    // over the list's bottom corner (the column's security-mode button).
    void setBottomSkip(int skip);
    int bottomSkip() const { return _bottomSkip; }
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
    // A drag left the list: the hover highlight goes as when the pointer leaves.
    void leaveDrag() { leaveEvent(nullptr); }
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
    // While held, the rows that createDialog adds refresh the list once, at the release,
    // instead of once a row: the stored chats arrive a thousand at a time.
    void holdRefresh() { _refreshHeld = true; }
    void releaseRefresh();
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
    // ---- Filter and search results.
    // Applies the filter text: normalised (folded, lower case, the words joined by one
    // space); a change computes the local results. Emits searchMessages() outside ChatsState,
    // changed or not.
    void onFilterUpdate(QString newFilter, bool force = false);
    void clearFilter();
    void searchInPeer(Xmpp::Peer *peer);
    void setState(State state);
    // One page of found messages; the first page sets the total.
    void searchReceived(const QVector<Xmpp::Message *> &messages, bool fromStart, int fullCount);
    void peersSearchedReceived(const QString &query, const QVector<Xmpp::Peer *> &peers,
                               bool clearFirst);
    void channelsSearchedReceived(const QString &query, const QStringList &ids);
    void botsSearchedReceived(const QString &query, const QStringList &ids);
    // Frees the found messages (and with clearPeople drops the people results).
    void clearSearchResults(bool clearPeople = true);
    void clearPeersSearchedResult() { _people.clear(); }
    void clearChannelsSearchedResult() { _channels.clear(); }
    void clearBotsSearchedResult() { _bots.clear(); }
    void itemReplaced(HistoryItem *oldItem, HistoryItem *newItem);
    // Forgets every laid-out preview (of chat rows and found messages) and repaints.
    void previewsChanged();
    void itemRemoved(HistoryItem *item);

    bool hasFilteredResults() const { return !_filtered.isEmpty(); }
    const QVector<Xmpp::Peer *> &filteredList() const { return _filtered; }
    const QVector<Xmpp::Peer *> &peopleList() const { return _people; }
    const QVector<FakeDialogRow *> &searchList() const { return _foundMessages; }
    QString lastSearchId() const { return _lastFoundId; }
    int searchedCount() const { return _foundTotal; }
    const QString &filterText() const { return _filter; }
    Xmpp::Peer *searchInPeerPeer() const { return _searchPeer; }

    void paintRegion(Painter &p, const QRegion &region, bool paintingOther) override;
    // One result row at the painter's origin: the peer, the row width, active, selected,
    // background only.
    void peopleResultPaint(Xmpp::Peer *peer, Painter &p, int width, bool active, bool selected,
                           bool onlyBackground) const;
    void channelResultPaint(Xmpp::Peer *peer, Painter &p, int width, bool active, bool selected,
                            bool onlyBackground) const;
    void botResultPaint(Xmpp::Peer *peer, Painter &p, int width, bool active, bool selected,
                        bool onlyBackground) const;
    // The row of the chat searched in.
    void searchInPeerPaint(Painter &p, int width, bool onlyBackground) const;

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

    // ---- The row context menu (dialogsinner_menu.cpp).
    void onStickyOnTop();
    void onUnstickyFromTop();
    void onContextClearHistory();
    void onContextProfile();
    void onContextSearch();
    void onMenuDestroyed(QObject *obj);
    void onContextClearHistorySure();
    // Asks before destroying the user's own messages in the menu's chat everywhere; the menu
    // does not offer it.
    void onContextRemoteDestroyConversation();
    void onContextRemoteDestroyConversationSure();

public:
    // The open context menu (null when none), the chat it acts on and the chat of the last
    // confirmation box; for tests and the gallery.
    PopupMenu *contextMenu() const { return _menu; }
    Xmpp::Peer *menuPeer() const { return _menuPeer; }
    Xmpp::Peer *actionPeer() const { return _actionPeer; }

protected:
    void contextMenuEvent(QContextMenuEvent *e) override;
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
    // The conversation of a peer about to be listed, tied to the peer, its mute state set;
    // null, with the reason (kNoSuchPeer, kNotJoined) in `refusal`, for one not to be listed.
    History *peerHistory(Xmpp::Peer *peer, int *refusal);
    // Empties the row map of every history with a chat row (before the rows go).
    void forgetChatRows();
    void freeFoundMessages();
    // A channel or bot answer: the ids' peers of that kind (lookup), each once, none with a
    // chat row, in place of the section's rows.
    void takeSearched(QString &query, QVector<Xmpp::Peer *> &section, const QString &answeredFor,
                      const QStringList &ids, Xmpp::Peer *(*lookup)(const QString &));
    void paintDialogName(Painter &p, const QRect &rect, Xmpp::Peer *peer,
                         const style::Color &color) const;
    void channelOrBotResultPaint(Xmpp::Peer *peer, const QString &id, const QPixmap &icon,
                                 Painter &p, int width, bool active, bool selected,
                                 bool onlyBackground) const;
    // Whether the peer of that name has a chat row.
    static bool hasChatRow(const QString &peerName);

    DialogsHost *_main;
    DialogsIndexed _dialogs{SortByPosition};
    DialogsIndexed _contacts{SortByName};
    DialogsIndexed _groups{SortByName};
    DialogRow *_selectedRow = nullptr;
    bool _mouseSelection = false;
    // The first painting of chat rows is logged once: start-up is measured to it.
    bool _rowsDrawnLogged = false;
    bool _refreshHeld = false;
    bool _refreshPending = false;
    int _bottomSkip = 0;
    int _skipShown = 0; // the part of the height that is that room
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
