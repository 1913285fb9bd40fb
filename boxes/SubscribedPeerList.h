#pragma once

// The boxes of the subscribed bots and of the subscribed channels: one list over the peer
// registry with a delayed server search, in a bot and a channel flavour. Without a filter the
// list shows the subscribed peers in their stored order; with one it shows only what the
// server's search found (900 ms after the last change, for at least 2 characters, while
// connected), each row with its public id under the nickname. A click closes the box's layer
// and the settings page, then opens the chat of a subscribed peer or the profile page of any
// other. The bot flavour animates its searching text ("Searching." to "Searching..." every
// 600 ms); the channel flavour shows a static "Searching...".
//
// An answer is taken only when its request id and its key match the pending search and the
// current filter; an error answer shows as an empty result. The list owns every row item it
// built while the box is open.
//
// User-interface thread only.

#include "lang/lang.h"
#include "ui/boxes/AbstractBox.h"
#include "ui/widgets/listview.h"
#include "ui/widgets/twidget.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimer>

class IconedButton;
class InputField;
class ScrollableBoxShadow;

namespace Xmpp {
class Peer;
}

enum class SubscribedPeerKind { Bots, Channels };

// The data of one row: the peer's registry name, nickname and public id as they were when the
// row was built.
class SubscribedPeerItem {
public:
    explicit SubscribedPeerItem(const QString &name) : _name(name) {}

    QString name() const { return _name; }
    QString nickname() const { return _nickname; }
    QString orvoId() const { return _orvoId; }
    void setNickname(const QString &nickname) { _nickname = nickname; }
    void setOrvoID(const QString &id) { _orvoId = id; }

    // The row's photo, nickname and (withId) public id; `peer` is the registry's record.
    void paint(Painter &p, Xmpp::Peer *peer, const ListViewRow *row, bool withId) const;

private:
    QString _name;
    QString _nickname;
    QString _orvoId;
};

class SubscribedPeerListView : public TWidget, public ListViewDelegate, public ListViewDataSource {
    Q_OBJECT

public:
    enum class State { Browse, Waiting, Searching, Result };

    SubscribedPeerListView(QWidget *parent, SubscribedPeerKind kind);
    ~SubscribedPeerListView() override;

    SubscribedPeerKind kind() const { return _kind; }

    // Loads the subscribed peers; the box calls it once.
    void init();
    void updateFilter(const QString &text);
    void clearFilterResult();

    // The peer of the registry under the name (a bot or a channel), or null.
    Xmpp::Peer *findPeer(const QString &name) const;
    // A new item of the peer, owned by the caller; null for a null peer.
    SubscribedPeerItem *itemFromPeer(Xmpp::Peer *peer) const;

    // For the box and the tests.
    State state() const;
    QStringList shownNames() const;
    QString filter() const { return _filter; }
    QString pendingRequestId() const { return _searchRequestId; }
    const SubscribedPeerItem *item(const QString &name) const { return _items.value(name); }
    int itemCount() const { return _items.size(); }
    // The empty-state text drawn over the list, or empty when none.
    QString emptyText() const;
    ListView *listView() { return &_listView; }
    const QTimer &searchTimer() const { return _searchTimer; }
    // The 600 ms timer of the searching dots (bots only), 0 while it does not run.
    int dotsTimerId() const { return _dotsTimer; }

    // ListViewDataSource
    int listViewCount(ListView *list) override;
    void refreashDimensionByWidth(ListView *list, int index, int width) override;
    // ListViewDelegate
    void paintItem(Painter &p, ListView *list, int index, int paintType) override;
    void mouseEventItemIndex(ListView *list, int index, MouseEventType type) override;
    void decorateCursorByItemIndex(ListView *list, int index, MouseEventType type,
                                   Qt::CursorShape &shape) override;

public slots:
    void onAutoSearch(bool local = false);
    void onSearchResult(QString id, QString key, QStringList resultIDs, int errorcode,
                        QString info);

protected:
    void timerEvent(QTimerEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    bool filterSet() const;
    const QStringList &shownList() const;
    SubscribedPeerItem *shownItem(int index) const;
    void rebuild();
    QString searchingBase() const;
    void stopDots();

    const SubscribedPeerKind _kind;
    ListView _listView;
    QStringList _subscribedNames;
    QMap<QString, SubscribedPeerItem *> _items;
    QString _filter;
    QString _searchRequestId;
    bool _searching = false;
    bool _searchFinished = true;
    QStringList _resultNames;
    QString _searchingText;
    const QStringList _searchingDots{QStringLiteral("."), QStringLiteral(".."),
                                     QStringLiteral("...")};
    int _dotIndex = 2;
    QTimer _searchTimer;
    int _searchDelay = 900;
    int _dotsTimer = 0;
};

class SubscribedPeerBox : public AbstractBox {
    Q_OBJECT

public:
    SubscribedPeerBox(SubscribedPeerKind kind, int width);
    ~SubscribedPeerBox() override;

    // "Bot (3)", "Channel (2)", or the bare title without subscriptions.
    QString titleText() const;
    SubscribedPeerListView *list() const { return _list; }
    InputField *filterInput() const { return _filterInput; }
    IconedButton *filterCancel() const { return _filterCancel; }

public slots:
    void onFilterUpdate();
    void onFilterCancel();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;
    void showDone() override;

private:
    const SubscribedPeerKind _kind;
    SubscribedPeerListView *_list;
    InputField *_filterInput;
    IconedButton *_filterCancel;
    ScrollableBoxShadow *_filterShadow;
    int _listTop = 0;
};

// The two flavours by the names the title bar asks for.
class BotBox : public SubscribedPeerBox {
    Q_OBJECT

public:
    explicit BotBox(int width) : SubscribedPeerBox(SubscribedPeerKind::Bots, width) {}
};

class ChannelBox : public SubscribedPeerBox {
    Q_OBJECT

public:
    explicit ChannelBox(int width) : SubscribedPeerBox(SubscribedPeerKind::Channels, width) {}
};
