#pragma once

// The organisation contact tree: the own contacts hung under the organisation's departments,
// one row per visible item in a list view. Departments fold and spread on a click; a click on
// a contact closes the box on the layer and opens the contact's profile page.
//
// The tree is built once, in the constructor, from the peer registry's contacts and the
// directory's departments as they are then; later changes are not followed. Only the show
// list (the keys of the rows, top to bottom) changes, by folding and spreading: it is edited
// in place, never rebuilt. Rows keep no registry pointer: users are looked up by name when a
// row is painted or clicked.
//
// User-interface thread only.

#include "boxes/OrganizationContactItems.h"
#include "ui/widgets/listview.h"
#include "ui/widgets/twidget.h"

#include <QMap>
#include <QVector>

namespace Xmpp {
class User;
}

// How a click on a person reaches the main content: the layer is closed first, then this
// opens the profile page (the main content's showPeerProfile(user, false, -1, false)). Tests
// install their own; the setter returns the one it replaces (null: the main content's).
namespace OrganizationContacts {
using ProfileOpener = void (*)(Xmpp::User *user);
ProfileOpener setProfileOpener(ProfileOpener opener);
// Closes the layer and opens the user's profile.
void closeAndOpenProfile(Xmpp::User *user);
} // namespace OrganizationContacts

class OrganizationContactListView : public TWidget,
                                    public ListViewDelegate,
                                    public ListViewDataSource {
public:
    // The public-users row's id under the root.
    static constexpr quint64 kPublicRowId = quint64(1) << 31;

    // withPublicRow: the "Discover Interesting Person" row first under the root;
    // customerServiceFirst: the customer-service account, when a contact, leads the
    // contacts (otherwise it is left out).
    OrganizationContactListView(QWidget *parent, bool withPublicRow, bool customerServiceFirst);
    ~OrganizationContactListView() override;

    // Hangs the item under its parent department (the root when that is no department of
    // the tree) and takes it; a null item does nothing.
    void addNewNode(OrganizationContactBase *item);
    // The contacts of the department's subtree, counted once and kept.
    int countOrganitionContacts(OCDepartmentItem *department);
    void showNodeByID(const OCKey &key, bool recursive);
    void hideNodeByID(const OCKey &key);
    void showAllNode();
    void hideAllNode();
    void insertToShow(int index, const OCKey &key);
    void removeFromShow(int index);
    void updateRowAt(int index);

    // ListViewDataSource
    int listViewCount(ListView *list) override;
    void refreashDimensionByWidth(ListView *list, int index, int width) override;
    // ListViewDelegate
    void paintItem(Painter &p, ListView *list, int index, int paintType) override;
    void mouseEventItemIndex(ListView *list, int index, MouseEventType type) override;

    // Debug dumps.
    void showAllNodes();
    void showShowNodes();
    void showTree();
    void showChildTree(OrganizationContactBase *item);

    // What hosts, tests and the gallery read.
    const QVector<OCKey> &shownKeys() const { return _showList; }
    OrganizationContactBase *node(const OCKey &key) const { return _nodes.value(key); }
    OCDepartmentItem *department(quint64 id) const;
    OCDepartmentItem *rootItem() { return &_root; }
    ListView *listView() const { return _list; }

protected:
    void resizeEvent(QResizeEvent *e) override;

    // The item of a row, or null.
    OrganizationContactBase *rowItem(int index) const;
    // Where the row's item starts: the margin and one step per level below the top.
    static int itemLeft(const OrganizationContactBase *item);
    // Folds a spread department, spreads a folded one, and repaints its row.
    void toggleDepartment(int index, OCDepartmentItem *department);

    ListView *_list = nullptr;
    OCDepartmentItem _root;
    QMap<OCKey, OrganizationContactBase *> _nodes;
    QVector<OCKey> _showList;

private:
    QVector<quint64> chooseDepartments(const QStringList &contacts) const;
};
