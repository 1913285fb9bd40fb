#include "main/overview/overviewmodel.h"

#include "lang/lang.h"
#include "main/overview/overviewfilenodes.h"
#include "main/overview/overviewmessagenodes.h"
#include "session/message/ClientIdentity.h"
#include "session/message/Message.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/listview.h"

#include <memory>

namespace {

// The factory of a message's row; none for a received burn-after-reading message, whose
// content must not outlive its reading.
std::unique_ptr<OverviewModelNodeFactory> factoryFromMsg(Xmpp::Message *message) {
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
    QVector<QString> kept;
    kept.reserve(_rows.size());
    for (const QString &uid : qAsConst(_rows)) {
        const OverviewNodePtr node = _nodes.value(uid);
        if (!node) continue;
        sum += node->height;
        kept.push_back(uid);
    }
    if (kept.size() != _rows.size()) _rows = kept;
    return sum;
}

void OverviewModel::refreshY(int row) {
    if (row < 0 || row >= _rows.size() || !_nodes.value(_rows.at(row))) return;
    int y = 0;
    if (row > 0) {
        if (const OverviewModelNode *above = nodeByRow(row - 1)) y = above->top + above->height;
    }
    bool stale = false;
    for (int i = row; i < _rows.size(); ++i) {
        const OverviewNodePtr node = _nodes.value(_rows.at(i));
        if (!node) {
            stale = true;
            continue;
        }
        node->top = y;
        y += node->height;
    }
    if (stale) {
        QVector<QString> kept;
        for (const QString &uid : qAsConst(_rows))
            if (_nodes.contains(uid)) kept.push_back(uid);
        _rows = kept;
    }
}

OverviewModelNode *OverviewModel::nodeByRow(int row) const { return sharedNodeByRow(row).get(); }

OverviewNodePtr OverviewModel::sharedNodeByRow(int row) const {
    if (row < 0 || row >= _rows.size()) return nullptr;
    return _nodes.value(_rows.at(row));
}

OverviewModelNode *OverviewModel::nodeByUID(const QString &uid) const {
    return sharedNodeByUID(uid).get();
}

OverviewNodePtr OverviewModel::sharedNodeByUID(const QString &uid) const {
    if (uid.isEmpty() || !_rows.contains(uid)) return nullptr;
    return _nodes.value(uid);
}

int OverviewModel::indexOfNode(const OverviewModelNode *node) const {
    return node ? _rows.indexOf(node->uid) : -1;
}

OverviewModelNode *OverviewModel::nodeByPoint(QPoint point) const {
    if (point.x() < 0) return nullptr;
    const int index = Utils::QVectorBinSearch(_rows, [&](int i) {
        const OverviewModelNode *node = nodeByRow(i);
        // A row without a node (dropped on the next walk) is passed over as if above.
        if (!node) return Utils::QVectorBinSearchAfter;
        if (point.y() < node->top) return Utils::QVectorBinSearchBefore;
        if (point.y() > node->top + node->height) return Utils::QVectorBinSearchAfter;
        return Utils::QVectorBinSearchHit;
    });
    return nodeByRow(index);
}

bool OverviewModel::isSelected(const OverviewModelNode *node) const {
    return node && _selected.contains(node->uid);
}

void OverviewModel::addSelectedByIndex(int row) {
    const OverviewModelNode *node = nodeByRow(row);
    if (node && node->isEntry()) _selected.insert(node->uid, 1);
}

void OverviewModel::addSelectedByUID(const QString &uid) {
    const OverviewModelNode *node = nodeByUID(uid);
    if (node && node->isEntry()) _selected.insert(uid, 1);
}

void OverviewModel::removeSelectedByIndex(int row) {
    if (row < 0 || row >= _rows.size()) return;
    _selected.remove(_rows.at(row));
}

void OverviewModel::removeSelectedByNode(const OverviewModelNode *node) {
    if (node && _rows.contains(node->uid)) _selected.remove(node->uid);
}

void OverviewModel::cTravelSelected(
    const std::function<bool(const QString &, const int &, const OverviewModelNode *)> &visit)
    const {
    for (auto i = _selected.cbegin(); i != _selected.cend(); ++i)
        visit(i.key(), i.value(), _nodes.value(i.key()).get());
}

bool OverviewModel::ofDate(int row, const QDate &date) const {
    const OverviewModelNode *node = nodeByRow(row);
    return node && node->time.date() == date;
}

bool OverviewModel::insertNode(const OverviewNodePtr &node) {
    if (!node || nodeByUID(node->uid)) return false;
    int p = _rows.size();
    for (int i = 0; i < _rows.size(); ++i) {
        const OverviewModelNode *row = nodeByRow(i);
        if (row && row->time < node->time) {
            p = i;
            break;
        }
    }
    const QDate date = node->time.date();
    bool heading = false;
    if (p < _rows.size()) {
        heading = !ofDate(p, date) && (p == 0 || !ofDate(p - 1, date));
    } else {
        heading = _rows.isEmpty() || !ofDate(_rows.size() - 1, date);
    }
    if (heading) {
        placeNode(createOverviewTimeNode(node->time), p);
        ++p;
    }
    placeNode(node, p);
    refreshY(heading ? p - 1 : p);
    return true;
}

bool OverviewCleanFileModel::insertNode(const OverviewNodePtr &node) {
    if (!node || nodeByUID(node->uid)) return false;
    int p = _rows.size();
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
    _rows.removeAll(node->uid);
    _rows.insert(qBound(0, row, _rows.size()), node->uid);
    _nodes.insert(node->uid, node);
    return true;
}

bool OverviewModel::insertNodeBefore(const OverviewNodePtr &node, int row) {
    return placeNode(node, row);
}

bool OverviewModel::addNodeToEnd(const OverviewNodePtr &node) {
    return placeNode(node, _rows.size());
}

bool OverviewModel::addNodeToFont(const OverviewNodePtr &node) { return placeNode(node, 0); }

bool OverviewModel::deleteNodeByUID(const QString &uid) {
    _selected.remove(uid);
    const int p = _rows.indexOf(uid);
    if (p < 0) {
        _nodes.remove(uid);
        return false;
    }
    _rows.removeAt(p);
    _nodes.remove(uid);
    bool headingGone = false;
    if (p > 0) {
        const OverviewModelNode *above = nodeByRow(p - 1);
        if (above && above->type == OverviewModelNode::TypeDate) {
            bool lastOfDay = p >= _rows.size();
            if (!lastOfDay) {
                const OverviewModelNode *below = nodeByRow(p);
                if (!below) {
                    _rows.removeAt(p); // a stale row goes as well
                    lastOfDay = true;
                } else {
                    lastOfDay = below->type == OverviewModelNode::TypeDate;
                }
            }
            if (lastOfDay) {
                _nodes.remove(above->uid);
                _rows.removeAt(p - 1);
                headingGone = true;
            }
        }
    }
    refreshY(headingGone ? p - 1 : p);
    return true;
}

bool OverviewModel::clear() {
    _selected.clear();
    _rows.clear();
    _hoverNode.clear();
    _hoverRow.clear();
    _nodes.clear();
    _cloudLoaded = false;
    return true;
}

void OverviewModel::setRowsWidth(int width) {
    for (const OverviewNodePtr &node : qAsConst(_nodes)) node->width = width;
}

OverviewNodePtr OverviewModel::createOverviewModelNode(Xmpp::Message *message, int category) {
    if (!message) return nullptr;
    const std::unique_ptr<OverviewModelNodeFactory> factory = factoryFromMsg(message);
    if (!factory) return nullptr;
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
    return headingNode(OverviewModelNode::TypeDate, last, last.toString(lang(lng_date_m_d_format)));
}

OverviewNodePtr OverviewModel::createOverviewSearchTitleNode(const QString &title) {
    return headingNode(OverviewModelNode::TypeSearchTitle, QDateTime::currentDateTime(), title);
}
