/*
 * Holds a list as rows, their bottom edges and a map from uid to row, and changes the three
 * together. An insertion finds its place by time, adds a date row where a new day starts, and goes
 * through placeNode, which leaves the geometry stale until refreshY lays it out from the first
 * changed row. Painting and the hit test then search the bottom edges. Hover and selection are
 * kept as uids and looked up when needed, so a row that has gone resolves to null instead of a
 * dangling pointer. The static creators turn a message or an article into a row through a
 * short-lived factory.
 */
#include "main/overview/overviewmodel.h"

#include "lang/lang.h"
#include "main/overview/overviewfilenodes.h"
#include "main/overview/overviewmessagenodes.h"
#include "session/message/ClientIdentity.h"
#include "session/message/Message.h"
#include "ui/style/style_auto.h"

#include <memory>

namespace {

// The factory of a message's row; none for a received burn-after-reading message, whose
// content must not outlive its reading.
std::unique_ptr<OverviewModelNodeFactory> factoryFromMsg(Xmpp::Message *message) {
    // A burn-after-reading message that this user sent passes this test and gets its row like any
    // other.
    if (message->burnType() != Xmpp::Message::BurnNever && message->dir() != Xmpp::Message::Send)
        return nullptr;
    switch (message->type()) {
    case Xmpp::Message::Text: return std::make_unique<OverviewModelTxtNodeFactory>(message);
    case Xmpp::Message::Audio: return std::make_unique<OverviewModelAudioNodeFactory>(message);
    case Xmpp::Message::Image: return std::make_unique<OverviewModelImageNodeFactory>(message);
    case Xmpp::Message::Video:
    case Xmpp::Message::File: return std::make_unique<OverviewModelNormalFileNodeFactory>(message);
    case Xmpp::Message::Card: return std::make_unique<OverviewModelCardNodeFactory>(message);
    case Xmpp::Message::ChannelArticle:
        return std::make_unique<OverviewModelArticleNodeFactory>(message);
    case Xmpp::Message::Share: return std::make_unique<OverviewModelShareNodeFactory>(message);
    default: return nullptr;
    }
}

// Date and search-title rows are both built here and differ in type, time and label. Each takes a
// fresh uid because rows are keyed by uid: placeNode would pull out an earlier heading that had
// the same one.
OverviewNodePtr headingNode(int type, const QDateTime &time, const QString &label) {
    auto node = std::make_shared<OverviewModelDateNode>(Xmpp::clientMsgUniqueId());
    node->type = type;
    node->time = time;
    node->height = st::overviewNodeTimeHeight;
    node->margins.setTop(st::overviewNodeTimeTop);
    node->margins.setLeft(st::overviewNodeTimeLeft);
    node->label.setText(st::semiboldFont, label, _defaultOptions);
    return node;
}

} // namespace

OverviewModel::~OverviewModel() = default;

int OverviewModel::rowHeight(int row) const {
    const OverviewModelNode *node = nodeByRow(row);
    return node ? node->height : 0;
}

int OverviewModel::contentHeight() {
    int sum = 0;
    // Summed from the nodes and not read from the last bottom, so the result also holds between
    // placeNode and refreshY.
    for (const OverviewNodePtr &node : qAsConst(_rows)) sum += node->height;
    return sum;
}

void OverviewModel::refreshY(int row) {
    // A row equal to the row count is normal here: deleting the last row passes it, and nothing
    // below needs moving.
    if (row < 0 || row >= _rows.size()) return;
    // From this model's own bottom above: a row the search shares may carry the search's top.
    int y = row > 0 ? _bottoms.at(row - 1) : 0;
    // Taken once before the loop, so that a shared vector detaches here and not at each write. The
    // pointer stays good because the loop never resizes _bottoms.
    int *bottoms = _bottoms.data();
    for (int i = row; i < _rows.size(); ++i) {
        OverviewModelNode *node = _rows.at(i).get();
        node->top = y;
        y += node->height;
        bottoms[i] = y;
    }
}

OverviewModelNode *OverviewModel::nodeByRow(int row) const {
    return (row < 0 || row >= _rows.size()) ? nullptr : _rows.at(row).get();
}

OverviewNodePtr OverviewModel::sharedNodeByRow(int row) const {
    return (row < 0 || row >= _rows.size()) ? nullptr : _rows.at(row);
}

OverviewModelNode *OverviewModel::nodeByUID(const QString &uid) const {
    return uid.isEmpty() ? nullptr : _nodes.value(uid).get();
}

OverviewNodePtr OverviewModel::sharedNodeByUID(const QString &uid) const {
    return uid.isEmpty() ? nullptr : _nodes.value(uid);
}

// Compares pointers, not uids: another node object with the same uid is not found.
int OverviewModel::indexOfNode(const OverviewModelNode *node) const {
    if (!node) return -1;
    for (int i = 0; i < _rows.size(); ++i)
        if (_rows.at(i).get() == node) return i;
    return -1;
}

OverviewModelNode *OverviewModel::nodeByPoint(QPoint point) const {
    // The rows start at 0 and each one's top is the bottom of the row above, which is above
    // the point when the row is the first to reach it.
    if (point.x() < 0 || point.y() < 0) return nullptr;
    // Below the last row the search returns the row count, which nodeByRow turns into null.
    return nodeByRow(firstRowReaching(point.y()));
}

// With bottoms 30, 90 and 150, y = 90 gives row 1 (the shared edge belongs to the upper row), y =
// 91 gives row 2 and y = 151 gives 3, the row count.
int OverviewModel::firstRowReaching(int y) const {
    const int count = _bottoms.size();
    const int *bottoms = _bottoms.constData();
    if (count == 0 || y <= bottoms[0]) return 0;
    if (y > bottoms[count - 1]) return count;
    // The rows are of a few heights: start at the row the mean height puts y in, widen by
    // doubling steps until y is bracketed, then halve. A long list then costs about what a
    // short one does, and no more than two binary searches when the heights vary widely.
    // The bottoms grow with the row; bottoms[lo] < y <= bottoms[hi] once bracketed.
    const int guess = qBound(0, int(qint64(y) * count / qMax(1, bottoms[count - 1])), count - 1);
    // The two early returns leave bottoms[0] < y <= bottoms[count - 1]. That is what ends both
    // widening loops: going down, the last row reaches y at the latest; going up, row 0 falls
    // short of it.
    int lo = guess, hi = guess;
    if (bottoms[guess] < y) {
        for (int step = 1;; step *= 2) {
            hi = qMin(lo + step, count - 1);
            if (bottoms[hi] >= y) break;
            lo = hi;
        }
    } else {
        for (int step = 1;; step *= 2) {
            lo = qMax(hi - step, 0);
            if (bottoms[lo] < y) break;
            hi = lo;
        }
    }
    // Each step keeps lo short of y and hi reaching it, so once they are neighbours hi is the
    // first row that reaches y.
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (bottoms[mid] < y) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return hi;
}

bool OverviewModel::isSelected(const OverviewModelNode *node) const {
    return node && _selected.contains(node->uid);
}

void OverviewModel::addSelectedByIndex(int row) {
    const OverviewModelNode *node = nodeByRow(row);
    // The value 1 carries nothing; the key alone marks the selection, so selecting a row twice
    // changes nothing.
    if (node && node->isEntry()) _selected.insert(node->uid, 1);
}

void OverviewModel::addSelectedByUID(const QString &uid) {
    const OverviewModelNode *node = nodeByUID(uid);
    if (node && node->isEntry()) _selected.insert(uid, 1);
}

void OverviewModel::removeSelectedByIndex(int row) {
    if (row < 0 || row >= _rows.size()) return;
    _selected.remove(_rows.at(row)->uid);
}

void OverviewModel::removeSelectedByNode(const OverviewModelNode *node) {
    if (node && _nodes.contains(node->uid)) _selected.remove(node->uid);
}

void OverviewModel::cTravelSelected(
    const std::function<bool(const QString &, const int &, const OverviewModelNode *)> &visit)
    const {
    // The visitor's return value is ignored and does not stop the walk. The visitor must not
    // change this model's selection, since the iterator runs over _selected itself.
    for (auto i = _selected.cbegin(); i != _selected.cend(); ++i)
        visit(i.key(), i.value(), _nodes.value(i.key()).get());
}

bool OverviewModel::ofDate(int row, const QDate &date) const {
    const OverviewModelNode *node = nodeByRow(row);
    return node && node->time.date() == date;
}

// Example: the list starts with a heading for 5 May and an entry of 6 May arrives. Row 0 is older,
// so p is 0; it has another date and nothing is above it, so a heading goes to row 0, the entry to
// row 1, and the layout restarts at row 0.
bool OverviewModel::insertNode(const OverviewNodePtr &node) {
    if (!node || nodeByUID(node->uid)) return false;
    int p = _rows.size();
    for (int i = 0; i < _rows.size(); ++i) {
        const OverviewModelNode *row = nodeByRow(i);
        // Strictly older: an entry with the same time as existing rows lands below them.
        if (row && row->time < node->time) {
            p = i;
            break;
        }
    }
    const QDate date = node->time.date();
    bool heading = false;
    if (p < _rows.size()) {
        // One neighbour of the same day is enough to do without a heading, as that day already has
        // one. The row at p matters as well as the one above it, because p is where the new entry
        // pushes in.
        heading = !ofDate(p, date) && (p == 0 || !ofDate(p - 1, date));
    } else {
        heading = _rows.isEmpty() || !ofDate(_rows.size() - 1, date);
    }
    if (heading) {
        placeNode(createOverviewTimeNode(node->time), p);
        ++p;
    }
    placeNode(node, p);
    // p was moved past a new heading, so the layout has to start one row higher to include it.
    refreshY(heading ? p - 1 : p);
    return true;
}

bool OverviewCleanFileModel::insertNode(const OverviewNodePtr &node) {
    if (!node || nodeByUID(node->uid)) return false;
    int p = _rows.size();
    // Compares with the last row only. Entries of days 5, 6 and 5 in that order therefore get
    // three headings, the day 5 one twice.
    const bool heading = _rows.isEmpty() || !ofDate(_rows.size() - 1, node->time.date());
    if (heading) {
        addNodeToEnd(createOverviewTimeNode(node->time));
        ++p;
    }
    addNodeToEnd(node);
    refreshY(heading ? p - 1 : p);
    return true;
}

bool OverviewModel::placeNode(const OverviewNodePtr &node, int row) {
    if (!node) return false;
    // A row of the same uid leaves its place (and gives way to this node).
    const int old = indexOfNode(_nodes.value(node->uid).get());
    // The old place is vacated first, so the target row counts without it: moving A to row 2 in A,
    // B, C gives B, C, A. The row is clamped afterwards because the list may have become one
    // shorter.
    if (old >= 0) {
        _rows.removeAt(old);
        _bottoms.removeAt(old);
    }
    // Laid out by the next refreshY, as the node's top.
    const int at = qBound(0, row, _rows.size());
    // The three containers must change together. The new bottom is a placeholder equal to the one
    // above, and the bottoms below are stale until refreshY runs from this row or higher.
    _rows.insert(at, node);
    _bottoms.insert(at, at > 0 ? _bottoms.at(at - 1) : 0);
    _nodes.insert(node->uid, node);
    return true;
}

bool OverviewModel::insertNodeBefore(const OverviewNodePtr &node, int row) {
    return placeNode(node, row);
}

// Unlike insertNode, adds no date row and moves a uid that is already present instead of refusing
// it; the caller has to run refreshY.
bool OverviewModel::addNodeToEnd(const OverviewNodePtr &node) {
    return placeNode(node, _rows.size());
}

bool OverviewModel::addNodeToFont(const OverviewNodePtr &node) { return placeNode(node, 0); }

bool OverviewModel::deleteNodeByUID(const QString &uid) {
    // Deselected before the lookup, so a uid that is selected but has no row is dropped too.
    _selected.remove(uid);
    const int p = indexOfNode(nodeByUID(uid));
    if (p < 0) return false;
    _rows.removeAt(p);
    _bottoms.removeAt(p);
    _nodes.remove(uid);
    bool headingGone = false;
    if (p > 0) {
        const OverviewModelNode *above = _rows.at(p - 1).get();
        // A date row left without entries goes as well.
        if (above->type == OverviewModelNode::TypeDate &&
            (p >= _rows.size() || _rows.at(p)->type == OverviewModelNode::TypeDate)) {
            // The map entry goes before the row: _rows still owns the heading here, which keeps
            // above->uid alive while it is used as the key.
            _nodes.remove(above->uid);
            _rows.removeAt(p - 1);
            _bottoms.removeAt(p - 1);
            headingGone = true;
        }
    }
    // When the heading went too, the first row that moved is one higher.
    refreshY(headingGone ? p - 1 : p);
    return true;
}

bool OverviewModel::clear() {
    _selected.clear();
    _rows.clear();
    _bottoms.clear();
    _hoverNode.clear();
    _hoverRow.clear();
    _nodes.clear();
    _cloudLoaded = false;
    return true;
}

void OverviewModel::setRowsWidth(int width) {
    // Writes to the shared nodes, so another model holding the same row sees the new width. Rows
    // inserted later keep their own width until the next call.
    for (const OverviewNodePtr &node : qAsConst(_rows)) node->width = width;
}

OverviewNodePtr OverviewModel::createOverviewModelNode(Xmpp::Message *message, int category) {
    if (!message) return nullptr;
    const std::unique_ptr<OverviewModelNodeFactory> factory = factoryFromMsg(message);
    if (!factory) return nullptr;
    // The returned pointer takes ownership of the new row. A null from the factory becomes an
    // empty pointer, which insertNode refuses.
    return OverviewNodePtr(factory->create(category));
}

OverviewNodePtr OverviewModel::createOverviewModelArticle(const QString &articleJson) {
    if (articleJson.isEmpty()) return nullptr;
    OverviewModelHistoryArticleNodeFactory factory(articleJson);
    return OverviewNodePtr(factory.create(-4));
}

OverviewNodePtr OverviewModel::createOverviewTimeNode(const QDateTime &time) {
    // The day's last second from the calendar date: local midnight plus 86399 seconds lands on
    // the next day when the day has 23 hours.
    const QDateTime last(time.date(), QTime(23, 59, 59));
    // The time is also the sort key: an entry of 10:00 looks for the first older row, passes the
    // heading at 23:59:59 and so lands below it.
    return headingNode(OverviewModelNode::TypeDate, last, last.toString(lang(lng_date_m_d_format)));
}

OverviewNodePtr OverviewModel::createOverviewSearchTitleNode(const QString &title) {
    return headingNode(OverviewModelNode::TypeSearchTitle, QDateTime::currentDateTime(), title);
}
