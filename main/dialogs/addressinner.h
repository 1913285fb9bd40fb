#pragma once

// The organisation address book that the chat-list column slides over the chat list: the
// departments of the organisation as a tree, the people of each department loaded from the
// server 300 at a time, and, while the column's filter holds text, the public people found
// for it. A person (or a found group) clicked is reported by `choose`, double-clicked by
// `doubleSelect`; the column opens the profile or the chat.
//
// Rows are keyed (department id, "") for a department, (0, "") for the whole organisation,
// (0, user name) for a person (one row per person in the whole tree) and (department id,
// OrganizationInnerTips::OrganizationInnerTipsSymbols) for a department's tips row. Under a
// spread department come its people, its tips row, then its sub-departments.
//
// Every directory view hears the same result signals of the session manager: the address
// book keeps the id of its latest request per department (and of its search) and ignores any
// other answer.
//
// User-interface thread only.

#include "main/dialogs/addresspage.h"
#include "main/dialogs/organizationnodes.h"
#include "main/dialogs/organizationshowlist.h"
#include "main/dialogs/organizationtree.h"
#include "protocol/XmppResultHandler.h"
#include "ui/widgets/listview.h"
#include "ui/widgets/twidget.h"

#include <QHash>
#include <QPair>
#include <QSharedPointer>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <memory>

class AddressStatus;
class LinkButton;
class PlainShadow;

namespace Xmpp {
class Peer;
class User;
} // namespace Xmpp

class AddressInner : public AddressPage, public ListViewDelegate, public ListViewDataSource {
    Q_OBJECT

public:
    using Key = QPair<quint64, QString>;

    explicit AddressInner(QWidget *parent);
    ~AddressInner() override;

    // The column's calls.
    void readyToShow() override;
    void readyToHide() override {}
    void clearFilterResult() override;
    void updateFilter(const QString &text) override;

    // ListViewDataSource
    int listViewCount(ListView *list) override;
    void refreashDimensionByWidth(ListView *list, int index, int width) override;
    // ListViewDelegate
    void paintItem(Painter &p, ListView *list, int index, int paintType) override;
    void decorateCursorByItemIndex(ListView *list, int index, MouseEventType type,
                                   Qt::CursorShape &cursor) override;
    void mouseEventItemIndex(ListView *list, int index, MouseEventType type) override;

    // What the tests and the gallery read.
    const QVector<Key> &shownRows() const { return _show.shown(); }
    const QStringList &searchResults() const { return _searchResults; }
    OrganizationInnerNode *node(const Key &key) const { return _show.node(key); }
    OrganizationInnerOrgnization *department(quint64 id) const { return _show.department(id); }
    const Tree<Key> &tree() const { return _show.tree(); }
    QString pendingRequest(quint64 departmentId) const {
        return _show.requests().value(departmentId);
    }
    bool isPending(quint64 departmentId) const { return _show.requests().contains(departmentId); }
    QString searchRequestId() const { return _searchRequestId; }
    QString chosenPeerName() const { return _chosenPeerName; }
    // The text of the status band now ("" for none).
    QString statusText() const;
    ListView *listView() const { return _list; }
    const QTimer &autoSearchTimer() const { return _autoSearch; }
    LinkButton *refreshLink() const { return _refresh; }
    int headerHeight() const;
    static Key tipsKey(quint64 departmentId);

    // Fold or spread a department as a click on its row does.
    void toggleDepartment(quint64 id);
    // The next page of a department, as a click on its "Load more" row asks.
    void loadMore(quint64 departmentId);

public slots:
    void onQueryDepartmentPublicUserResult(bool flag, quint64 departmentid,
                                           const QVector<Xmpp::User *> &users, quint64 total,
                                           QString filter, QString info);
    void onPublicPeerQueryReceived(QString id, QVector<Xmpp::Peer *> *peers, quint64 total,
                                   QString filter);
    void onPublicPeerSearchReceived(QString id, Xmpp::XmppResult result,
                                    QVector<Xmpp::Peer *> peers);
    void onPublicUsersSearchReceived(QString id, Xmpp::XmppResult result,
                                     QVector<QSharedPointer<Xmpp::Peer>> peers);
    void onDirectoryQueryFailed(QString id);
    void onAutoSearchPeer();
    void onRefresh();
    void onSpreadAll();
    void onFoldAll();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    bool searchMode() const { return !_filter.isEmpty(); }
    int rowCount() const;
    OrganizationInnerNode *rowNode(int index) const;
    Xmpp::Peer *ownPeer(const QString &name) const { return _peers.value(name); }
    // Keeps a copy of a result's peer under its name unless one is kept; the result's own
    // objects live only while its signal is delivered.
    void keepPeer(Xmpp::Peer *peer);
    Xmpp::Peer *resolveClicked(const QString &name, const char *groupWarning);

    void init();
    void execSpreadChildren(quint64 id);
    // A failed request of a department (0: the whole organisation) that was awaited.
    void failed(quint64 departmentId, const QString &id);
    void departmentsAnswered();
    // Ends a department's wait after a failure: it may ask again.
    void endWait(quint64 departmentId);
    // Members of the department asked so far: the next page starts there. For the whole
    // organisation every user its pages brought, wherever placed.
    int loadedCount(quint64 departmentId) const;
    void updateStatus();
    void layoutHeader();

    ListView *_list = nullptr;
    LinkButton *_spreadAll = nullptr;
    LinkButton *_foldAll = nullptr;
    LinkButton *_refresh = nullptr;
    PlainShadow *_shadow = nullptr;
    AddressStatus *_status = nullptr;
    // The departments and people shown, with the member page asked per department.
    OrganizationShowList _show;
    QHash<QString, Xmpp::Peer *> _peers; // owned copies
    QString _rootRequestId;
    // The department list asked before the first page when none is known yet (department 0,
    // one person): its answer fills the department directory that the tree is built from.
    QString _departmentsRequestId;
    bool _departmentsAsked = false;
    int _rootReceived = 0;
    bool _rootLoad = true;
    qint64 _lastDoubleClick = 0;
    const quint32 _pageSize = OrganizationShowList::kPageLength;
    QString _chosenPeerName;
    QHash<QString, OrganizationInnerNode *> _searchNodes;
    QString _filter;
    QString _searchRequestId;
    QStringList _searchResults;
    QTimer _autoSearch;
    const int _autoSearchInterval = 900;
};
