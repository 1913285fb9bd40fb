#pragma once

// The department public peer box: the discovery box over the department tree, whose first
// row "Public Group" opens the public groups. A department clicked shows its public people
// (the tree's last row, those without a department), selected by clicks and made friends by
// the foot bar; "Back" returns to the tree. Typing searches all public people.
//
// User-interface thread only.

#include "boxes/OrganizationListView.h"
#include "boxes/PublicPeerBox.h"

#include <QString>

class departmentPublicUserBoxInner;
class organizationPeerBoxBottom;

class organizationPeerBox : public publicPeerBox, public OrganizationListViewDelegate {
    Q_OBJECT

public:
    explicit organizationPeerBox(int width);
    ~organizationPeerBox() override;

    QString departmentNameByID(quint64 id) const;
    void setRootNodeMemberCount(int count);
    void updateTitleOfAllMember();
    void changeToGroup();

    OrganizationListView *tree() const { return _tree; }
    departmentPublicUserBoxInner *departmentList() const { return _departmentList; }
    organizationPeerBoxBottom *foot() const { return _foot; }
    const QString &title() const { return _title; }
    const QString &membersTitle() const { return _membersTitle; }
    bool treeMode() const { return _treeMode; }
    int noDepartmentTotal() const { return _noDepartmentTotal; }

    void changeInner() override;
    void choosePeer(publicPeerBoxInner::PublicPeerData *record) override;

    // OrganizationListViewDelegate
    void didSelectItem(OrganizationListView *view, int index, OrganizationItem *item) override;
    bool hasFirstTitle(OrganizationListView *) override { return true; }
    void paintFirstTitle(Painter &p, OrganizationListView *view, QPoint mousePos, QSize size,
                         bool hovered) override;
    void clickFirstTitle(OrganizationListView *view) override;

public slots:
    void onFilterUpdate() override;
    void onAutoSearchByPeername() override;
    void onSelectAllPeer();
    void onAddFriends();
    // The box's own count of the people without a department.
    void onCountAnswered(bool ok, quint64 departmentId, const QVector<Xmpp::User *> &users,
                         quint64 total, QString filter, QString info);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;

private:
    QString allMembersTitle() const;

    OrganizationListView *_tree;
    departmentPublicUserBoxInner *_departmentList;
    organizationPeerBoxBottom *_foot;
    int _treeTop;
    int _treeBottomSkip;
    QString _title;
    QString _membersTitle;
    bool _treeMode = true;
    QString _countRequest;
    int _noDepartmentTotal = 0;
};
