#pragma once

// The foldable department tree: one row per visible department, indented by its depth, with
// a fold triangle where it has sub-departments, the organisation icon, its name and member
// count. A click on the triangle folds or unfolds; a click elsewhere selects the department
// and reports it to the delegate (a virtual department only folds and unfolds). The tree is
// built from the department directory each time it announces its departments; the host may
// put a row of its own above the tree and ask for the row "No department member" at the end.
//
// User-interface thread only.

#include "boxes/OrganizTreeNode.h"
#include "ui/widgets/listview.h"
#include "ui/widgets/twidget.h"

#include <QMap>
#include <QPoint>
#include <QSize>
#include <QVector>

class OrganizationListView;

class OrganizationListViewDelegate {
public:
    virtual ~OrganizationListViewDelegate() = default;
    virtual void didSelectItem(OrganizationListView *view, int treeIndex,
                               OrganizationItem *item) = 0;
    virtual bool hasFirstTitle(OrganizationListView *) { return false; }
    virtual void paintFirstTitle(Painter &, OrganizationListView *, QPoint, QSize, bool) {}
    virtual void clickFirstTitle(OrganizationListView *) {}
};

class OrganizationListView : public TWidget, public ListViewDelegate, public ListViewDataSource {
    Q_OBJECT

public:
    // The row of the people without a department.
    static constexpr quint64 kNoDepartmentId = ~quint64(0);
    // Failed loads are asked again this many times.
    static constexpr int kLoadRetries = 3;

    OrganizationListView(QWidget *parent, OrganizationListViewDelegate *delegate);
    ~OrganizationListView() override;

    void showNodeByID(quint64 id);
    void hideNodeByID(quint64 id);
    OrganizationItem *nodeByID(quint64 id) const;
    void fillSelected(QVector<OrganizationItem *> &selected);
    void setHoldSelect(bool hold) { _holdSelect = hold; }
    void setNeedShowRootNodeAtEnd(bool need) { _needRootAtEnd = need; }
    void setRootNodeMemberCount(qint32 count);
    void requestDepartment();
    void addNewNode(OrganizationItem *item);
    void insertIndex(int position, quint64 id);
    void removeIndex(int position);

    const QVector<quint64> &shownIds() const { return _shown; }
    quint64 selectedId() const { return _selected; }
    ListView *listView() const { return _list; }
    // The fold square of a row at this depth, in row coordinates.
    QRect triangleRect(const OrganizationItem *item, int rowHeight) const;

    // ListViewDataSource
    int listViewCount(ListView *list) override;
    void refreashDimensionByWidth(ListView *list, int index, int width) override;
    // ListViewDelegate
    void paintItem(Painter &p, ListView *list, int index, int paintType) override;
    void mouseEventItemIndex(ListView *list, int index, MouseEventType type) override;
    void decorateCursorByItemIndex(ListView *list, int index, MouseEventType type,
                                   Qt::CursorShape &cursor) override;

public slots:
    void onDepartmentLoaded();
    void onDepartmentLoadFailed(int failedTimes);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    bool hasFirstTitle() { return _delegate && _delegate->hasFirstTitle(this); }
    int firstRows() { return hasFirstTitle() ? 1 : 0; }
    OrganizationItem *itemAtTreeIndex(int treeIndex) const;
    void toggle(OrganizationItem *item, int listIndex);

    ListView *_list;
    OrganizationItem _root;
    QMap<quint64, OrganizationItem *> _nodes; // the root under 0, not owned; the rest owned
    QVector<quint64> _shown;
    OrganizationListViewDelegate *_delegate;
    bool _holdSelect = true;
    bool _needRootAtEnd = false;
    quint64 _selected = 0;
    int _triangleRow = -1;
    qint32 _rootMemberCount = 0;
};
