#pragma once

// The left column of the main content: the filter field with its cancel-search button, the
// switch row (chat list, address book) over a shadow line, and the scroll area with the chat
// list (DialogsInner) or, slid over it, the address book (AddressPage). It loads the stored
// chats in the background on its own task queue, fills the contacts and groups indexes, slides
// in as a return movement in the narrow layout, routes the list keys, and runs every search the
// filter starts: stored messages page by page on the task queue, and people, groups, channels
// and bots on the server, each answer shown only while its task or request id is the one still
// awaited. Which mode it is in is told by the chat list's visibility: hidden means the address
// book is shown.
//
// User-interface thread only; only the bodies of the load and search tasks run on the worker.

#include "core/taskqueue.h"
#include "main/mainpages.h"
#include "protocol/XmppResultHandler.h"
#include "session/ops/PeerSearchIqs.h"
#include "ui/animation/animation.h"

#include <QMap>
#include <QSharedPointer>
#include <QStringList>
#include <QTimer>
#include <QVector>

class QDropEvent;

#include <functional>

class AddressPage;
class DialogRow;
class DialogsHost;
class DialogsIndexed;
class DialogsInner;
class FlatInput;
class HistoryItem;
class IconedButton;
class ImageButton;
class PlainShadow;
class ScrollArea;

namespace Xmpp {
struct Dialog;
class Message;
class User;
class Peer;
} // namespace Xmpp

// The server searches the column sends, each returning the request's stanza id (empty when
// nothing was sent). The defaults ask the session manager; tests replace them.
struct DialogsSearchRequests {
    std::function<QString(const QString &)> users;
    std::function<QString(const QString &)> groups;
    std::function<QString(const QString &, bool exact)> channels;
    std::function<QString(const QString &, bool exact)> bots;
};
const DialogsSearchRequests &dialogsSearchRequests();
// Returns the requests it replaces; empty functions restore the session manager's.
DialogsSearchRequests setDialogsSearchRequests(DialogsSearchRequests requests);

class DialogsWidget : public MainDialogs, public Xmpp::XmppCallBack {
    Q_OBJECT

public:
    // Stored messages come in pages of this many.
    static constexpr int kSearchPage = 50;
    // The pause after the last filter change before the full search runs.
    static constexpr int kSearchDelayMs = 900;
    // Queries shorter than this are not kept in the people cache.
    static constexpr int kPeopleCacheMin = 4;

    DialogsWidget(QWidget *parent, DialogsHost *host);
    ~DialogsWidget() override;

    // ---- MainDialogs
    void animShow(const QPixmap &bgAnimCache) override;
    void scrollToPeer(const QString &peerName, const QString &msgUid) override;
    void loadDialogs() override { loadDialogs(true); }
    bool dialogsLoading() const override;
    void createDialog(History *history) override;
    void dlgUpdated(DialogRow *row) override;

    void loadDialogs(bool firstLoad);
    void dlgUpdatedByUid(History *history, const QString &uid) override;
    void itemRemoved(HistoryItem *item) override;
    void itemReplaced(HistoryItem *oldItem, HistoryItem *newItem) override;
    void previewsChanged() override;
    void peerBefore(const Xmpp::Peer *inPeer, const QString &inMsgUid, Xmpp::Peer *&outPeer,
                    QString &outMsgUid) const override;
    void peerAfter(const Xmpp::Peer *inPeer, const QString &inMsgUid, Xmpp::Peer *&outPeer,
                   QString &outMsgUid) const override;
    DialogsIndexed &contactsList();
    DialogsIndexed &groupsList();
    DialogsIndexed &dialogsList();
    void removeDialog(Xmpp::Peer *peer) override;
    void removePeer(Xmpp::Peer *peer) override;
    void reloadLists() override;
    bool addNewContact(const QString &userName, bool scrollTo);
    void dialogsToUp() override;
    void destroyData() override;

    // ---- searches
    void searchMessages(const QString &query, Xmpp::Peer *inPeer = nullptr) override;
    void searchInPeer(Xmpp::Peer *peer) override;
    void leaveSearchInPeer(const QString &keptPeer = QString()) override;
    bool searchFull() const { return _searchFull; }

    // Whether the address book is shown in place of the chat list.
    bool addressShown() const;

    // For tests and the gallery.
    DialogsInner *list() const { return _inner; }
    FlatInput *filter() const { return _filter; }
    ScrollArea *scrollArea() const { return _scroll; }
    AddressPage *addressPage() const { return _address; }
    ImageButton *dialogSwitch() const { return _dialogSwitch; }
    ImageButton *addressSwitch() const { return _addressSwitch; }
    IconedButton *cancelSearchButton() const { return _cancelSearch; }
    PlainShadow *switcherShadow() const { return _switcherShadow; }
    ImageButton *securityOnButton() const { return _securityOn; }
    ImageButton *securityOffButton() const { return _securityOff; }
    QTimer &searchTimer() { return _searchTimer; }
    // The wait of a file drag held over a row before that chat opens.
    QTimer &chooseByDragTimer() { return _chooseByDragTimer; }
    bool dragInScroll() const { return _dragInScroll; }
    TaskQueue &taskQueue() { return _queue; }
    bool showAnimating() const { return _a_show.animating(); }
    bool animStep_show(double ms);
    QString peopleQuery() const { return _peopleQuery; }
    QString searchQuery() const { return _searchQuery; }
    bool messageCached(const QString &query) const { return _messageCache.contains(query); }
    bool peopleCached(const QString &query) const { return _peopleCache.contains(query); }

    // Results of the background tasks (bound through result handlers).
    void dialogsReceived(QMap<QString, Xmpp::Dialog *> dialogs, void *task);
    // A later page of a large account's chats, and the end of the stored contacts' reading.
    void dialogsPageReceived(QMap<QString, Xmpp::Dialog *> dialogs, void *task);
    void storedPeersLoaded(bool more, void *task);
    void searchReceived(bool fromStart, int total, QVector<Xmpp::Message *> messages, void *task);

signals:
    // The contacts or groups index was filled or changed.
    void contactsReceived();
    void groupsReceived();
    // A target chat is being chosen and the address book offers this contact.
    void offerPeer(QString name);
    // A double choice of someone who is not a contact: the open profile starts a chat.
    void notifyProfileToSendMessage();

public slots:
    void activate() override;
    void loadContacts();
    void loadGroups();
    void onPeerUpdated(Xmpp::Peer *peer) override;
    // A user the session added: listed with the others added meanwhile, once the event loop
    // comes round (when it is a contact then).
    void queueAddedUser(Xmpp::User *user);
    void onPeerSelfUpdated();
    void switchToDialog();
    void switchToAddress();
    // Shows the security-mode button that fits the mode, the server and the own settings.
    void updateSecurityButtons();
    void addressChoose(QString name);
    void addressDoubleSelect(QString name);

    void onFilterUpdate(bool force = false);
    void onNeedSearchMessages();
    bool onSearchMessages(bool searchCache = false);
    void onListScroll();
    void onSearchMore(const QString &offsetUid);
    bool onCancelSearch() override;
    void onCancel();
    void onCancelSearchInPeer();
    void onDialogMoved(int movedFrom, int movedTo);
    void onPeersSearched(QString id, Xmpp::XmppResult result, Xmpp::PeerRefs peers);
    void onGroupsSearched(QString id, Xmpp::XmppResult result, QVector<Xmpp::Peer *> groups);
    void onSearchChannelResult(QString id, QString key, QStringList resultIDs, int errorcode,
                               QString info);
    void onSearchBotResult(QString id, QString key, QStringList resultIDs, int errorcode,
                           QString info);
    // A file drag rested on a row: that chat opens and the drag goes on over it.
    void onChooseByDrag();

protected:
    // Drops onto rows (dialogswidget_drag.cpp).
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // The forward target chooser follows a message drag into and out of the list.
    void updateDragInScroll(bool inScroll);
    // Dragged messages that did not come from this program.
    bool foreignMessageDrag(const QDropEvent *e) const;
    // The chat under a drag at a position of the column, when a drop there is allowed.
    Xmpp::Peer *dropTarget(const QPoint &pos);
    void unreadCountsReceived(const QMap<QString, Xmpp::Dialog *> &dialogs);
    // Queues what is left of a paged load (the next page, else the stored contacts' next
    // part) as the load's task, or ends the load.
    void continueLoad();
    void startLoadTask(const QSharedPointer<Task> &task);
    void onContactsFetched(const QVector<Xmpp::Peer *> &peers);
    void onGroupsFetched(const QVector<Xmpp::Peer *> &peers);
    // Lists the users queueAddedUser took.
    void listAddedUsers();
    // Places the scroll area (and the address book over it) below the filter and the gap.
    void placeScroll(int gap);
    // The list's room below its last row while a security-mode button floats over it.
    void updateListBottomSkip();
    void setSwitcherShown(bool shown);
    // Empties the filter and refreshes its placeholder.
    void clearFilterText();
    void peersSearchedReceived(const Xmpp::PeerRefs &peers, const QString &id);
    // Hands people results to the list, keeping the found peers alive while they are shown.
    void showPeople(const Xmpp::PeerRefs &peers, bool clearFirst);
    QString filterPlaceholder() const;

    DialogsHost *_host;
    // A message drag is over the list and has opened the forward chooser; the drag carries
    // messages; a file drag waits on a row.
    bool _dragInScroll = false;
    bool _dragForward = false;
    QTimer _chooseByDragTimer;
    TaskId _loadTaskId = nullptr;
    // The running load: expires when the queue drops the task without delivering.
    QWeakPointer<Task> _loadTask;
    // The pages of a large account's chats still to read, and whether the stored contacts
    // that are no chat are read still, after them.
    QList<QStringList> _loadPages;
    bool _loadPeersLeft = false;
    // The contacts were asked to be listed while the load above still read them: listed
    // when it ends.
    bool _contactsAfterLoad = false;
    // The names of the users added since they were last listed (queueAddedUser).
    QStringList _addedUsers;

    FlatInput *_filter;
    IconedButton *_cancelSearch;
    ScrollArea *_scroll;
    DialogsInner *_inner;
    AddressPage *_address = nullptr;
    ImageButton *_securityOn;
    ImageButton *_securityOff;
    ImageButton *_dialogSwitch;
    ImageButton *_addressSwitch;
    PlainShadow *_switcherShadow;

    Animation _a_show;
    QPixmap _cacheUnder, _cacheOver;
    anim::ivalue _underPos{0}, _overPos{0};
    anim::fvalue _shadowStrength{0};

    Xmpp::Peer *_searchInPeer = nullptr;
    QTimer _searchTimer;
    QString _searchQuery, _peopleQuery, _channelQuery, _botQuery;
    bool _searchFull = false;
    TaskId _searchTaskId = nullptr;
    // The query of a Return pressed before its message search answered: the first row is
    // opened once it has (empty when none waits).
    QString _chooseWhenFound;
    QString _usersRequest, _groupsRequest, _channelRequest, _botRequest;
    // First pages by query, as message uids (the registry may free the messages themselves)
    // with the total found for that query.
    struct CachedMessages {
        QStringList uids;
        int total = 0;
    };
    QMap<QString, CachedMessages> _messageCache;
    QMap<TaskId, QString> _searchQueries;
    QMap<QString, Xmpp::PeerRefs> _peopleCache;
    QMap<QString, QString> _peopleQueries;
    // Whether the people query has had an answer shown yet.
    bool _peopleAnswered = false;
    // The found peers the list shows now (it holds them by plain pointer).
    Xmpp::PeerRefs _shownPeople;

    TaskQueue _queue;
};
