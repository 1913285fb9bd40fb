/*
 * Keeps a department tree in two forms: items by id, and a flat list of the ids now visible, whose
 * changes are passed on row by row to a child list widget. A directory answer creates items, hangs
 * them under their parents and shows the root's children; folding and unfolding then edit the flat
 * list. When the host has a row of its own on top, list rows run one ahead of tree indexes, so
 * painting and mouse handling convert before they look up an item. Both also use the same triangle
 * rectangle, so the square that is drawn is the one that reacts.
 */
#include "boxes/OrganizationListView.h"

#include "app/AppResources.h"
#include "lang/lang.h"
#include "session/registry/DepartmentManager.h"
#include "ui/style/style_auto.h"

#include <QPaintEvent>

namespace {

// Size in layout pixels: 48 device pixels at a ratio of 2 give 24. A missing or null pixmap gives
// an invalid size, which isEmpty() reports as empty, so paintItem draws no icon.
QSize departmentIconSize(const QPixmap *pixmap) {
    if (!pixmap || pixmap->isNull()) return QSize();
    const qreal ratio = qMax<qreal>(1, pixmap->devicePixelRatio());
    return QSize(int(pixmap->width() / ratio), int(pixmap->height() / ratio));
}

constexpr int kDepartmentRowMargin = 5;

} // namespace

OrganizationListView::OrganizationListView(QWidget *parent, OrganizationListViewDelegate *delegate)
    : TWidget(parent),
      _list(new ListView(this, this, this)),
      _root(0, QString(), 0, 0, true),
      _delegate(delegate) {
    _root.setSpread(true);
    // The root is a member, not a heap object, but sits in the map so that id 0 is looked up like
    // the others.
    _nodes.insert(0, &_root);
    _list->move(0, 0);
    _list->init();
    showNodeByID(0);
    DepartmentManager *directory = DepartmentManager::shareInstance();
    // Both answers are connected before the request goes out, so even an immediate answer reaches
    // the view.
    connect(directory, &DepartmentManager::loadedDepartments, this,
            &OrganizationListView::onDepartmentLoaded);
    connect(directory, &DepartmentManager::loadedDepartmentsFailed, this,
            &OrganizationListView::onDepartmentLoadFailed);
    requestDepartment();
    resize(0, 0);
}

OrganizationListView::~OrganizationListView() {
    // The root has to leave the map first: qDeleteAll would otherwise delete a member of this
    // object.
    _nodes.remove(0);
    qDeleteAll(_nodes);
}

void OrganizationListView::requestDepartment() {
    DepartmentManager::shareInstance()->requestDepartment();
}

OrganizationItem *OrganizationListView::nodeByID(quint64 id) const { return _nodes.value(id); }

// Leaves exactly one entry: the selected item, or the root when nothing is selected or the
// selected id has no item.
void OrganizationListView::fillSelected(QVector<OrganizationItem *> &selected) {
    selected.clear();
    selected.append(_nodes.value(_selected, &_root));
}

// The count may come before or after the directory. It is stored for the row that
// onDepartmentLoaded creates and also written into a row that already exists. Nothing is repainted
// here; that is left to the caller.
void OrganizationListView::setRootNodeMemberCount(qint32 count) {
    _rootMemberCount = count;
    if (OrganizationItem *none = _nodes.value(kNoDepartmentId))
        none->setMemberCount(quint64(qint64(count)));
}

// Runs again on each announcement. New items replace those of the same id, and insertIndex ignores
// ids already visible, so a repeated load does not double rows.
void OrganizationListView::onDepartmentLoaded() {
    for (const DepartmentInfo &info : DepartmentManager::shareInstance()->departments())
        addNewNode(new OrganizationItem(info.id, info.name, info.memberCount, info.parentId,
                                        info.isVirtual));
    if (_needRootAtEnd) {
        addNewNode(new OrganizationItem(kNoDepartmentId,
                                        lang(lng_organization_no_department_member),
                                        quint64(qint64(_rootMemberCount)), 0, false));
    }
    showNodeByID(0);
}

void OrganizationListView::onDepartmentLoadFailed(int failedTimes) {
    // A failedTimes of 3 still asks again; 4 gives up.
    if (failedTimes <= kLoadRetries) requestDepartment();
}

// Takes ownership of the item: it is either deleted here or kept in the map until it is replaced
// or the view dies. An item whose parent id is unknown at this moment goes under the root, so a
// parent has to be added before its children.
void OrganizationListView::addNewNode(OrganizationItem *item) {
    if (!item) return;
    if (item->nodeID() == 0) {
        delete item; // the root is the view's own
        return;
    }
    OrganizationItem *parent = _nodes.value(item->parentID(), &_root);
    // A department never hangs under itself, nor under the earlier item of its own id that
    // a second load replaces (and deletes) below.
    if (parent == item || parent->nodeID() == item->nodeID()) parent = &_root;
    parent->insertChildNode(item->nodeID());
    if (OrganizationItem *old = _nodes.value(item->nodeID()); old && old != item) {
        // Rows keep only ids: the replaced item goes at once.
        delete old;
    }
    _nodes.insert(item->nodeID(), item);
    // The depth is worked out once, from the parent's depth at this moment, and triangleRect turns
    // it into the indent.
    item->setDep(parent->dep() + 1);
}

void OrganizationListView::showNodeByID(quint64 id) {
    OrganizationItem *node = _nodes.value(id);
    if (!node) return;
    // Children go in directly below their parent: a parent at visible index 2 gives position 3.
    // All use this same position, so the child visited last ends up on top.
    const int position = id == 0 ? 0 : _shown.indexOf(id) + 1;
    node->travelChildNode(
        [this, position](quint64 child) {
            insertIndex(position, child);
            return false;
        },
        false);
    node->setSpread(true);
}

// Folds from the inside out: each child is folded before its own row is removed, so no deeper row
// stays behind. The children are left folded too, and unfolding this node later brings back just
// its direct children. The root cannot be folded.
void OrganizationListView::hideNodeByID(quint64 id) {
    if (id == 0) return;
    OrganizationItem *node = _nodes.value(id);
    if (!node) return;
    node->travelChildNode(
        [this](quint64 child) {
            if (child != 0) {
                hideNodeByID(child);
                // The index is searched after the recursion has removed rows. For a child that is
                // not visible it is -1, which removeIndex ignores.
                removeIndex(_shown.indexOf(child));
            }
            return false;
        },
        true);
    node->setSpread(false);
}

// The id list changes before the widget is told, so listViewCount already gives the new number if
// the widget asks during the call. With a host row, tree position 0 is list row 1.
void OrganizationListView::insertIndex(int position, quint64 id) {
    if (position < 0 || position > _shown.size() || _shown.contains(id)) return;
    _shown.insert(position, id);
    _list->insertAt(position + firstRows());
}

void OrganizationListView::removeIndex(int position) {
    if (position < 0 || position >= _shown.size()) return;
    _shown.remove(position);
    _list->removeAt(position + firstRows());
}

int OrganizationListView::listViewCount(ListView *) { return _shown.size() + firstRows(); }

void OrganizationListView::refreashDimensionByWidth(ListView *list, int index, int) {
    if (ListViewRow *row = list->rowByIndex(index)) {
        row->setMargin(QMargins(kDepartmentRowMargin, 0, kDepartmentRowMargin, 0));
        // mouseEventItemIndex builds the triangle from this same style height; a different height
        // here would move the drawn triangle away from the square that takes clicks.
        row->setHeight(int(st::organizationListItemHeight));
    }
}

OrganizationItem *OrganizationListView::itemAtTreeIndex(int treeIndex) const {
    if (treeIndex < 0 || treeIndex >= _shown.size()) return nullptr;
    return _nodes.value(_shown.at(treeIndex));
}

// With an indent step of 16, an item at depth 2 starts at 5 + 32 = 37; a square of 10 in a row of
// 40 starts at y 15.
QRect OrganizationListView::triangleRect(const OrganizationItem *item, int rowHeight) const {
    const int side = int(st::organizationSpreadIconSize);
    const int x = kDepartmentRowMargin + int(double(st::organizationListDeepSkip) * item->dep());
    return QRect(x, (rowHeight - side) / 2, side, side);
}

void OrganizationListView::paintItem(Painter &p, ListView *list, int index, int paintType) {
    ListViewRow *row = list->rowByIndex(index);
    if (!row) return;
    const QPoint mouse = list->mousePos();
    const bool hovered = (paintType & PaintHover) != 0;
    if (hasFirstTitle()) {
        if (index == 0) {
            _delegate->paintFirstTitle(p, this, mouse, QSize(row->width(), row->height()), hovered);
            return;
        }
        --index;
    }
    OrganizationItem *item = itemAtTreeIndex(index);
    if (!item) return;
    const int w = row->width(), h = row->height();
    const bool selected = item->nodeID() == _selected;
    // The style's secondary active colour is white, on which the selected row's white texts
    // would vanish: the selected row takes the active colour.
    if (selected) {
        p.fillRect(0, 1, w, h - 1, st::dlgActiveBG->brush);
    } else if (hovered) {
        p.fillRect(0, 1, w, h - 1, st::contactsBgOver->brush);
    }
    // Saved and restored so that antialiasing applies to the triangle alone and not to the line
    // and texts below.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing);
    // The mouse position is relative to the list, so the row's top is taken off: y 95 in a row
    // starting at 80 is 15.
    const QPoint local(mouse.x(), mouse.y() - row->y());
    const QRect square = triangleRect(item, h);
    int x = square.x();
    if (item->childCount() != 0) {
        // Under the mouse the triangle grows by one pixel on its sides. Unfolded it is filled,
        // with its right angle at the bottom right; folded it is an outline pointing right.
        const int d = square.contains(local) ? 1 : 0;
        const int l = square.left(), t = square.top(), b = t + square.height();
        if (item->isSpread()) {
            const int tw = int(st::organizationSpreadTriangleWidth);
            const QPointF corners[3] = {QPointF(l - d, b + d), QPointF(l + tw + d, b - tw - d),
                                        QPointF(l + tw + d, b + d)};
            p.setPen(st::gray);
            p.setBrush(st::gray->brush);
            p.drawPolygon(corners, 3);
        } else {
            const int tw = int(st::organizationSpreadTriangleInWidth);
            const QPointF corners[3] = {QPointF(l - d, t - d), QPointF(l - d, b + d),
                                        QPointF(l + tw + d, t + square.height() / 2.0)};
            p.setPen(QColor(192, 192, 192));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(corners, 3);
        }
    }
    p.restore();
    const int skip = int(st::organizationSpreadIconSkip);
    // The square's width is added for items without children too, which keeps icons and names of
    // one depth aligned.
    x += square.width() + skip;
    const int scrollWidth = int(st::contactsScroll.width);
    p.setPen(st::boxScrollShadowBg);
    p.drawLine(x, h - 1, width() - scrollWidth - kDepartmentRowMargin, h - 1);
    const QPixmap *icon = App::organizationIcon();
    const QSize iconSize = departmentIconSize(icon);
    if (!iconSize.isEmpty()) p.drawPixmap(x, (h - iconSize.height()) / 2, *icon);
    x += iconSize.width() + 2 * skip;
    const style::Font &nameFont = st::contactsNameFont;
    const style::Font &countFont = st::contactsStatusFont;
    const QString count = item->memberCount()
                              ? lng_chat_status_members(lt_count, double(item->memberCount()))
                              : QString();
    const int countWidth = count.isEmpty() ? 0 : countFont->width(count);
    p.setFont(nameFont);
    p.setPen(selected ? st::white : st::linksDateColor);
    // The name gets what the other parts leave: a row of 300 with x at 70, a count 60 wide, a
    // scrollbar of 10 and the margin of 5 leaves 155. Longer names are elided, and a zero member
    // count leaves its space to the name.
    const int nameWidth = qMax(0, w - x - countWidth - scrollWidth - kDepartmentRowMargin);
    p.drawText(x, (h - nameFont->height) / 2 + nameFont->ascent,
               nameFont->elided(item->name(), nameWidth));
    if (!count.isEmpty()) {
        p.setFont(countFont);
        p.setPen(selected ? st::white : st::contactsStatusFg);
        p.drawText(w - scrollWidth - kDepartmentRowMargin - countWidth,
                   (h - countFont->height) / 2 + countFont->ascent, count);
    }
}

void OrganizationListView::toggle(OrganizationItem *item, int listIndex) {
    if (item->isSpread()) {
        hideNodeByID(item->nodeID());
    } else {
        showNodeByID(item->nodeID());
    }
    // Rows come and go below the clicked one, so its list index still holds and its triangle can
    // be redrawn.
    _list->updateAt(listIndex);
}

void OrganizationListView::mouseEventItemIndex(ListView *list, int index, MouseEventType type) {
    ListViewRow *row = list->rowByIndex(index);
    if (!row) return;
    // Repaints need the list's own row number, while index becomes the tree index below.
    const int listIndex = index;
    if (hasFirstTitle()) {
        if (index == 0) {
            if (type == MouseClick) _delegate->clickFirstTitle(this);
            return;
        }
        --index;
    }
    OrganizationItem *item = itemAtTreeIndex(index);
    if (!item) return;
    const QPoint local(list->mousePos().x(), list->mousePos().y() - row->y());
    const QRect square = triangleRect(item, int(st::organizationListItemHeight));
    if (type == MouseClick) {
        // An item that reports strictIndependent() folds on a click anywhere in its row and is
        // never reported to the delegate.
        if (item->strictIndependent() || square.contains(local)) {
            toggle(item, listIndex);
            return;
        }
        // With holding off no row stays highlighted, but the delegate is still told of the click.
        if (_holdSelect) {
            _selected = item->nodeID();
            _list->update();
        }
        if (_delegate) _delegate->didSelectItem(this, index, item);
    } else if (type == MouseHover) {
        // _triangleRow remembers the row whose triangle is enlarged, so moving the mouse inside
        // one square causes no further repaints. Once the mouse is off the square, that row is
        // redrawn at normal size and forgotten.
        if (square.contains(local)) {
            if (listIndex != _triangleRow) {
                _list->updateAt(listIndex);
                _triangleRow = listIndex;
            }
        } else if (_triangleRow >= 0) {
            _list->updateAt(listIndex);
            _list->updateAt(_triangleRow);
            _triangleRow = -1;
        }
    }
}

void OrganizationListView::decorateCursorByItemIndex(ListView *, int index, MouseEventType,
                                                     Qt::CursorShape &cursor) {
    if (hasFirstTitle() && index == 0) cursor = Qt::PointingHandCursor;
}

// Draws nothing itself: the list covers the whole view, as resizeEvent keeps it.
void OrganizationListView::paintEvent(QPaintEvent *) {}

void OrganizationListView::resizeEvent(QResizeEvent *e) {
    TWidget::resizeEvent(e);
    _list->setGeometry(0, 0, width(), height());
}
