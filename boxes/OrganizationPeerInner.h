#pragma once

// The organisation directory list: the departments as a foldable tree with the public people
// of each, 300 a page, or the public groups, 300 a page; the first row switches between the
// two. A filter text shows the answer of a server search of the shown kind instead. People
// are selected by a click (or, where the server adds friends by itself, a click opens the
// profile); "Profile" on a hovered person opens it. The box below offers select all and add
// friends.
//
// Every directory list hears the same result signals: this one keeps the ids of its own
// department pages, group page and search and takes only their answers, dispatched by id.
// The records of an answer live only while its signal is delivered: the list keeps copies.
// A page the service refuses is forgotten at once, one it never answers after a watchdog
// longer than the request's own waits, so its "Load more" comes back.
//
// User-interface thread only.

#include "main/dialogs/organizationshowlist.h"
#include "protocol/XmppResultHandler.h"
#include "ui/widgets/listview.h"
#include "ui/widgets/twidget.h"

#include <QHash>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

class LinkButton;

namespace Xmpp {
class Peer;
class User;
} // namespace Xmpp

class OrganizationPeerInner : public TWidget, public ListViewDelegate, public ListViewDataSource {
    Q_OBJECT

public:
    enum InnerType { OrganizationPeerInnerTypeContact = 0, OrganizationPeerInnerTypeGroup = 1 };
    using Key = OrganizationShowList::Key;
    static constexpr int kSearchDelay = 900;
    static constexpr quint64 kGroupSearchCount = 1000;
    // Longer than a page request's time-outs and retries together.
    static constexpr int kWatchdogMs = 130000;
    static const char *const kTargetIndexProperty;

    explicit OrganizationPeerInner(QWidget *parent);
    ~OrganizationPeerInner() override;

    int innerType() const { return _type; }
    void updateFilter(const QString &text);
    void clearFilterResult();
    void selectAllPeer();
    void addSelectedFriend();

    // What the box, the tests and the gallery read.
    const OrganizationShowList &rows() const { return _show; }
    const QStringList &groupRows() const { return _groupList; }
    const QStringList &resultRows() const { return _results; }
    const QStringList &selectedPeers() const { return _selected; }
    Xmpp::Peer *record(const QString &name) const { return _peers.value(name); }
    QString statusText() const;
    QString firstLoadRequest() const { return _firstLoad; }
    QString groupRequest() const { return _groupRequest; }
    QString searchRequest() const { return _searchRequest; }
    bool moreGroups() const { return _moreGroups; }
    quint64 memberTotal() const { return _memberTotal; }
    LinkButton *profileLink() const { return _profile; }
    ListView *listView() const { return _list; }
    const QTimer &searchTimer() const { return _timer; }
    const QTimer &watchdog() const { return _watchdog; }
    int rowCount() const;
    OrganizationInnerNode *rowNode(int index) const;

    // ListViewDataSource
    int listViewCount(ListView *list) override;
    void refreashDimensionByWidth(ListView *list, int index, int width) override;
    // ListViewDelegate
    void paintItem(Painter &p, ListView *list, int index, int paintType) override;
    void mouseEventItemIndex(ListView *list, int index, MouseEventType type) override;
    void decorateCursorByItemIndex(ListView *list, int index, MouseEventType type,
                                   Qt::CursorShape &cursor) override;

signals:
    void updateTitle(QString title, QString subtitle);
    void switchType();
    void shouldClose();

public slots:
    void onAutoSearchPeer();
    void onPublicPeerSearchReceived(QString requestId, Xmpp::XmppResult result,
                                    QVector<Xmpp::Peer *> peers);
    void onPublicUsersSearchReceived(QString requestId, Xmpp::XmppResult result,
                                     QVector<QSharedPointer<Xmpp::Peer>> peers);
    void onQueryDepartmentPublicUserResult(bool ok, quint64 departmentId,
                                           const QVector<Xmpp::User *> &users, quint64 totalCount,
                                           QString filter, QString requestId);
    void onPublicGroupQueryReceived(QString requestId, QVector<Xmpp::Peer *> *groups,
                                    quint64 totalCount, QString filter);
    void onDirectoryQueryFailed(QString requestId);
    void onWatchdog();
    void onDetails();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    bool filterMode() const { return !_filter.isEmpty(); }
    void init();
    void addSwitch();
    void removeGroupTips();
    void addGroupTips(OrganizationInnerTips *tips);
    // Keeps a copy of a peer under its name unless one is kept.
    void keepPeer(Xmpp::Peer *peer);
    Xmpp::Peer *resolve(const QString &name);
    void openProfile(Xmpp::Peer *peer, const char *groupWarning);
    void placeProfileLink(int index);
    void hideProfileLink();
    void toggleSelected(const QString &name);
    void loadMorePeople(quint64 departmentId);
    void loadMoreGroups();
    void switchKind();
    void departmentPageFailed(quint64 departmentId);
    void armWatchdog();
    void layoutStatus();
    static QString membersTitle(quint64 count);

    ListView *_list;
    OrganizationShowList _show{OrganizationShowList::DeselectOnFold};
    QHash<QString, Xmpp::Peer *> _peers; // owned copies, the first object of a name
    QString _firstLoad;
    QStringList _selected;
    LinkButton *_profile;
    quint64 _memberTotal = 0;
    quint64 _groupTotal = 0;
    int _type = OrganizationPeerInnerTypeContact;
    QHash<QString, OrganizationInnerNode *> _groupNodes;
    QStringList _groupList;
    QString _groupRequest;
    bool _moreGroups = true;
    QHash<QString, OrganizationInnerNode *> _resultNodes;
    QString _filter;
    QString _searchRequest;
    QStringList _results;
    QTimer _timer;
    QTimer _watchdog;
};
