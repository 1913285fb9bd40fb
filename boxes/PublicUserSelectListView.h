#pragma once

// The member picker's page of the organisation's public users: the department tree, folded
// at first, with the people of each department loaded from the server 300 at a time under
// it, and a paging row ("Load more", "Loading", "Finished") at the end of a department. People
// are ticked and unticked by a click; held names (the own user, a group's members) are shown
// ticked and do not change. The box hands over the names before it shows the page and reads
// them back when it leaves it.
//
// Every directory list hears the same result signals of the session manager: this one keeps
// the id of the page it asked per department and ignores any other answer. The records of an
// answer live only while its signal is delivered: the list keeps copies of its own.
//
// User-interface thread only.

#include "main/dialogs/organizationshowlist.h"
#include "ui/widgets/listview.h"
#include "ui/widgets/twidget.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Xmpp {
class Peer;
class User;
} // namespace Xmpp

class PublicUserSelectListView : public TWidget,
                                 public ListViewDelegate,
                                 public ListViewDataSource {
    Q_OBJECT

public:
    using Key = OrganizationShowList::Key;

    explicit PublicUserSelectListView(QWidget *parent);
    ~PublicUserSelectListView() override;

    // Sends the first page once; a page that could not be sent is asked on the next call.
    void readyToShow();
    void readyToHide() {}

    void setSelectedPeers(const QStringList &names) { _selected = names; }
    void setHoldPeers(const QStringList &names) { _held = names; }
    QStringList selectedPeers() const { return _selected; }
    QStringList holdPeers() const { return _held; }
    int selectCount() const { return _selected.size(); }
    int holdCount() const { return _held.size(); }
    int selectAndHoldCount() const { return selectCount() + holdCount(); }
    void updateRowAt(int index);

    // The status band's text now ("Searching...", "Finished" or nothing).
    QString statusText() const;
    const OrganizationShowList &rows() const { return _show; }
    ListView *listView() const { return _list; }
    Xmpp::User *record(const QString &name) const;
    QString firstLoadRequest() const { return _firstLoad; }

    // ListViewDataSource
    int listViewCount(ListView *list) override;
    void refreashDimensionByWidth(ListView *list, int index, int width) override;
    // ListViewDelegate
    void paintItem(Painter &p, ListView *list, int index, int paintType) override;
    void mouseEventItemIndex(ListView *list, int index, MouseEventType type) override;
    void decorateCursorByItemIndex(ListView *list, int index, MouseEventType type,
                                   Qt::CursorShape &cursor) override;

signals:
    void selectedPeer(QString name);
    void unSelectedPeer(QString name);

public slots:
    void onQueryDepartmentPublicUserResult(bool ok, quint64 departmentId,
                                           const QVector<Xmpp::User *> &users, quint64 totalCount,
                                           QString filter, QString requestId);
    void onPublicPeerQueryReceived(QString requestId, QVector<Xmpp::Peer *> *users,
                                   quint64 totalCount, QString filter);
    void onDirectoryQueryFailed(QString requestId);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void init();
    // A page that failed: its department may ask again and the list stops searching.
    void pageFailed(quint64 departmentId);
    void clickPerson(int index, const QString &name);
    void loadMore(quint64 departmentId);
    void layoutList();
    // Rows or requests changed: the status band and the list follow.
    void changed();

    ListView *_list;
    OrganizationShowList _show;
    QHash<QString, Xmpp::User *> _users; // owned copies, the first record of a name
    QString _firstLoad;
    bool _firstShow = true;
    QStringList _selected;
    QStringList _held;
};
