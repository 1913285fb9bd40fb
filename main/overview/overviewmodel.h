#pragma once

// The rows of one category of the shared-files list: the entries and the date rows heading
// each day, newest first, with their tops, the hovered row and the selected entries, and the
// hit test that finds the row under a point. The rows are shared: the list's search model and
// a category model may hold the same row, which lives while either holds it. The arrival-order
// variant (OverviewCleanFileModel) keeps entries in the order the server delivers them.
//
// User-interface thread only.

#include "main/overview/overviewmodelnode.h"

#include <QDateTime>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QVector>

#include <functional>

namespace Xmpp {
class Message;
}

class OverviewModel {
public:
    OverviewModel() = default;
    virtual ~OverviewModel();
    OverviewModel(const OverviewModel &) = delete;
    OverviewModel &operator=(const OverviewModel &) = delete;

    int rowCount() const { return _rows.size(); }
    // 0 past the end.
    int rowHeight(int row) const;
    // The sum of the row heights.
    int contentHeight();
    // Lays the tops out again from `row` to the end.
    void refreshY(int row);
    OverviewModelNode *nodeByRow(int row) const;
    OverviewNodePtr sharedNodeByRow(int row) const;
    // Only a node among the rows (the nodes by uid are exactly the rows').
    OverviewModelNode *nodeByUID(const QString &uid) const;
    OverviewNodePtr sharedNodeByUID(const QString &uid) const;
    int indexOfNode(const OverviewModelNode *node) const;
    // The row whose vertical range holds the point's y (content coordinates); both ends of a
    // range count as inside, and the upper row takes the edge two rows share. Null for a
    // negative x.
    OverviewModelNode *nodeByPoint(QPoint point) const;
    // The first row whose bottom is at or below y (content coordinates), rowCount() when none:
    // where painting from y starts.
    int firstRowReaching(int y) const;

    void setHoverNode(OverviewModelNode *node) { _hoverNode = node ? node->uid : QString(); }
    OverviewModelNode *hoverNode() const { return nodeByUID(_hoverNode); }
    void setHoverRow(OverviewModelNode *node) { _hoverRow = node ? node->uid : QString(); }
    OverviewModelNode *hoverRow() const { return nodeByUID(_hoverRow); }

    int selectedNodeCount() const { return _selected.size(); }
    bool isSelected(const OverviewModelNode *node) const;
    bool isSelected(const QString &uid) const { return _selected.contains(uid); }
    // Entries only; indexes outside the rows are ignored.
    void addSelectedByIndex(int row);
    void addSelectedByUID(const QString &uid);
    void removeSelectedByIndex(int row);
    void removeSelectedByNode(const OverviewModelNode *node);
    void clearSelected() { _selected.clear(); }
    // Once per selected uid in ascending order of the uid, with its node (null when none).
    void cTravelSelected(const std::function<bool(const QString &uid, const int &value,
                                                  const OverviewModelNode *node)> &visit) const;
    QStringList selectedUids() const { return _selected.keys(); }

    // By time, with the date rows; false for null or a uid already present (nothing changes).
    virtual bool insertNode(const OverviewNodePtr &node);
    // Moves or puts the node's uid at that row (no tops laid out).
    bool insertNodeBefore(const OverviewNodePtr &node, int row);
    bool addNodeToEnd(const OverviewNodePtr &node);
    bool addNodeToFont(const OverviewNodePtr &node);
    // Removes the row and the date row it leaves without entries; true when it was a row.
    bool deleteNodeByUID(const QString &uid);
    // Lets every row go (a row another model holds lives on) and clears the paging flag.
    bool clear();

    // The paging flag: a page request is outstanding, or the last page came.
    bool cloudLoaded() const { return _cloudLoaded; }
    void setCloudLoaded(bool loaded) { _cloudLoaded = loaded; }

    // Every row's width.
    void setRowsWidth(int width);

    // The entry of a stored message for the category shown, or null.
    static OverviewNodePtr createOverviewModelNode(Xmpp::Message *message, int category);
    // The entry of one article of a channel's history, or null.
    static OverviewNodePtr createOverviewModelArticle(const QString &articleJson);
    // A date row heading the local day of `time`.
    static OverviewNodePtr createOverviewTimeNode(const QDateTime &time);
    static OverviewNodePtr createOverviewSearchTitleNode(const QString &title);

protected:
    bool placeNode(const OverviewNodePtr &node, int row);
    bool ofDate(int row, const QDate &date) const;

    QMap<QString, OverviewNodePtr> _nodes; // the rows' nodes by uid
    QVector<OverviewNodePtr> _rows;
    // Each row's bottom in this model's layout (a node's top may be that of another model
    // sharing it), laid out by refreshY; side by side for the hit test.
    QVector<int> _bottoms;
    QString _hoverNode, _hoverRow;
    QMap<QString, int> _selected;
    bool _cloudLoaded = false;
};

// The single-chat files: entries in the order they arrive, a date row at each change of day.
class OverviewCleanFileModel : public OverviewModel {
public:
    bool insertNode(const OverviewNodePtr &node) override;
};
