/*
 * Turns a data source's row heights into a scrolled column and routes paints and mouse events
 * between Qt and the delegate. The inner widget holds the row geometry and calls the outer list's
 * virtual methods, which forward to the delegate or the data source. A width change measures the
 * rows again, restacks their y values and then fits the inner widget's height to the last row.
 * Rows must stay sorted by y, because hit testing, painting and the visible-range queries share
 * one binary search. No rows exist until init() is called, and it may be called again to rebuild
 * them.
 */
#include "ui/widgets/listview.h"

#include "core/logs.h"
#include "core/snap.h"
#include "ui/style/style_auto.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>

#include <climits>

namespace {

// Marks the time the data source or the delegate is being asked. Nothing may add, remove or
// rebuild rows then: the walk in progress holds the row vector.
class AskingScope {
public:
    explicit AskingScope(bool &flag) : _flag(flag), _was(flag) { _flag = true; }
    // Puts back the earlier value, not false, so a scope nested in another does not lift the outer
    // one's guard.
    ~AskingScope() { _flag = _was; }

private:
    bool &_flag;
    bool _was;
};

} // namespace

ListViewScrollInner::ListViewScrollInner(ListView *view) : TWidget(nullptr), _view(view) {
    // -1 stands for no row, in both arrays.
    for (int i = 0; i < kTracked; ++i) _lastMouseIds[i] = _mouseIds[i] = -1;
}

ListViewScrollInner::~ListViewScrollInner() { clearRow(); }

// Callers return before touching any row when this gives true. A debug build stops at the
// assertion; a release build logs and carries on without the change.
bool ListViewScrollInner::refuseWhileAsking(const char *what) const {
    if (!_asking) return false;
    LOG_E(QStringLiteral("ListView: %1 asked for while the list's source or delegate was being "
                         "asked, ignored")
              .arg(QLatin1String(what)));
    Q_ASSERT(!"rows changed from inside measuring or painting");
    return true;
}

// Deletes the rows, so pointers obtained from rowByIndex() are invalid after it.
void ListViewScrollInner::clearRow() {
    qDeleteAll(_rows);
    _rows.clear();
}

// Rebuilds the rows from the source's count, a negative one counting as 0. New rows have no height
// until resizeToWidth() has them measured, which is why resetHeight() comes after it.
void ListViewScrollInner::reset(bool repaint) {
    if (refuseWhileAsking("a rebuild")) return;
    clearRow();
    int count = 0;
    {
        AskingScope asking(_asking);
        count = qMax(0, _view->rowCount());
    }
    _rows.reserve(count);
    for (int i = 0; i < count; ++i) _rows.push_back(new ListViewRow());
    resizeToWidth(width());
    resetHeight();
    if (repaint) update();
}

void ListViewScrollInner::resizeToWidth(int width) {
    {
        AskingScope asking(_asking);
        int y = 0;
        for (int i = 0, count = _rows.size(); i < count; ++i) {
            ListViewRow *row = _rows[i];
            // The y and width are set before the row is measured, so a source that calls
            // updateAt() meanwhile repaints the right place. The height is read after: heights 20
            // and 30 put the third row at 50.
            row->setY(y);
            row->setWidth(width);
            _view->refreashDimensionByWidth(i, width);
            y += row->height();
        }
    }
    // Called after the guard is lifted, so the delegate may change rows from here.
    _view->refreshedItemsDimension();
}

// A new height brings a resizeEvent(), which measures and comes back here; the cycle ends when the
// size no longer changes, as Qt sends no event then.
void ListViewScrollInner::resetHeight() {
    const int height = _rows.isEmpty() ? 0 : (_rows.back()->y() + _rows.back()->height());
    resize(width(), height);
}

// Restacks the rows below from, whose own y is taken as right. Callers pass the index before the
// change, and -1 becomes 0. With heights 20, 30, 40 and a row of 10 inserted at 1, the y values
// become 0, 20, 30, 60.
void ListViewScrollInner::refreshY(int from) {
    from = qMax(0, from);
    if (from >= _rows.size()) return;
    int y = (from == 0) ? 0 : _rows[from]->y();
    for (int i = from, count = _rows.size(); i < count; ++i) {
        _rows[i]->setY(y);
        y += _rows[i]->height();
    }
}

// Keeps the tracked indices on the same rows after an insert (delta 1) or a removal (delta -1). A
// tracked 4 becomes 5 after an insert at 2 and -1 when row 4 itself is removed. An untracked -1
// lies below any valid index and stays.
void ListViewScrollInner::refreshMouseID(int index, int delta) {
    auto shift = [index, delta](int &id) {
        if (id == index) {
            id = (delta <= 0) ? -1 : (id + delta);
        } else if (id > index) {
            id += delta;
        }
    };
    for (int i = 0; i < kTracked; ++i) {
        shift(_lastMouseIds[i]);
        shift(_mouseIds[i]);
    }
}

void ListViewScrollInner::insertAt(int index, bool adjust) {
    if (refuseWhileAsking("an insert")) return;
    if (index < 0 || index > _rows.size()) return;
    auto *row = new ListViewRow();
    // Where the row sits, so that the rows stay sorted by y for the search even while it has
    // no height (then nothing below it moves and no re-measuring runs).
    if (index > 0) row->setY(_rows[index - 1]->y() + _rows[index - 1]->height());
    row->setWidth(width());
    // The row goes in before it is measured, because the source reaches it through
    // rowByIndex(index).
    _rows.insert(index, row);
    {
        AskingScope asking(_asking);
        _view->refreashDimensionByWidth(index, width());
    }
    const int h = row->height();
    // Shifted before the resize below, whose event can lead to calls into the delegate and a
    // repaint.
    refreshMouseID(index, 1);
    if (adjust && h > 0) {
        resize(width(), height() + h);
        // Qt holds back the resize event of a hidden widget until it is shown, so the y values are
        // corrected here too.
        refreshY(index - 1);
    }
}

void ListViewScrollInner::removeAt(int index, bool adjust) {
    if (refuseWhileAsking("a removal")) return;
    if (index < 0 || index >= _rows.size()) return;
    ListViewRow *row = _rows.takeAt(index);
    // Read before the row is deleted; a row without height leaves the rows below where they are.
    const int h = row->height();
    delete row;
    refreshMouseID(index, -1);
    if (adjust && h > 0) {
        resize(width(), height() - h);
        refreshY(index - 1);
    }
}

// Allowed while the source is being asked, since it changes no rows. Indices out of range are
// ignored, and trackRow() relies on that for -1.
void ListViewScrollInner::updateAt(int index) {
    if (index < 0 || index >= _rows.size()) return;
    const ListViewRow *row = _rows[index];
    update(0, row->y(), width(), row->height());
}

ListViewRow *ListViewScrollInner::rowByIndex(int index) const {
    return (index >= 0 && index < _rows.size()) ? _rows[index] : nullptr;
}

// Returns -1 when no row is hit, and ignores x. Both edges of a row count as hits, so the bottom
// edge of the whole list still finds the last row: with rows at 0 to 20 and 20 to 50, 50 gives row
// 1 and 51 gives -1.
int ListViewScrollInner::findIndexByPos(const QPoint &pos) const {
    const int y = pos.y();
    return Utils::QVectorBinSearch<ListViewRow *>(_rows, [this, y](int index) {
        const ListViewRow *row = _rows[index];
        if (y < row->y()) return Utils::QVectorBinSearchBefore;
        if (y > row->y() + row->height()) return Utils::QVectorBinSearchAfter;
        return Utils::QVectorBinSearchHit;
    });
}

void ListViewScrollInner::trackRow(ListViewDelegate::MouseEventType type, int index) {
    if (index >= 0) {
        switch (type) {
        case ListViewDelegate::MouseHover: _view->onMouseHover(index); break;
        case ListViewDelegate::MousePress: _view->onMousePress(index); break;
        case ListViewDelegate::MouseClick: _view->onMouseClick(index); break;
        case ListViewDelegate::MouseDoubleClick: _view->onMouseDoubleClick(index); break;
        case ListViewDelegate::MouseShowContext: _view->onMouseShowContext(index); break;
        }
    }
    // Event types run from 1 to 5, the slots from 0 to 4.
    const int t = int(type) - 1;
    _mouseIds[t] = index;
    // The delegate hears repeated events on one row, but a repaint is asked for just when the
    // tracked row changes: a hover going from 3 to 5 repaints both. An index of -1 clears the slot
    // without telling the delegate.
    if (_lastMouseIds[t] != _mouseIds[t]) {
        updateAt(_lastMouseIds[t]);
        updateAt(_mouseIds[t]);
        _lastMouseIds[t] = _mouseIds[t];
    }
}

// Acts like a real click, delegate call included, so a delegate that calls it unconditionally from
// its own click handling would recurse without end. An index past the last row clears the clicked
// row.
void ListViewScrollInner::setClickAt(int index) {
    if (index >= _rows.size()) index = -1;
    trackRow(ListViewDelegate::MouseClick, index);
}

void ListViewScrollInner::mouseMoveEvent(QMouseEvent *e) {
    // Stored first, so that the delegate can read mousePos() while handling the hover.
    _mousePos = e->pos();
    trackRow(ListViewDelegate::MouseHover, findIndexByPos(e->pos()));
}

void ListViewScrollInner::mousePressEvent(QMouseEvent *e) {
    trackRow(ListViewDelegate::MousePress, findIndexByPos(e->pos()));
}

// A left release counts as a click on the row under it, whichever row was pressed. Qt sends a
// release after each press of a double click, so that gesture yields two clicks as well.
void ListViewScrollInner::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) setClickAt(findIndexByPos(e->pos()));
}

void ListViewScrollInner::mouseDoubleClickEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) {
        trackRow(ListViewDelegate::MouseDoubleClick, findIndexByPos(e->pos()));
    }
}

void ListViewScrollInner::contextMenuEvent(QContextMenuEvent *e) {
    trackRow(ListViewDelegate::MouseShowContext, findIndexByPos(e->pos()));
}

void ListViewScrollInner::enterEvent(QEvent *e) {
    setMouseTracking(true);
    TWidget::enterEvent(e);
}

void ListViewScrollInner::leaveEvent(QEvent *e) {
    setMouseTracking(false);
    const int hover = ListViewDelegate::MouseHover - 1;
    // Just the hover ends here; the clicked and other tracked rows stay marked after the pointer
    // leaves.
    _mouseIds[hover] = -1;
    if (_lastMouseIds[hover] != -1) {
        updateAt(_lastMouseIds[hover]);
        _lastMouseIds[hover] = -1;
    }
    if (cursor().shape() != Qt::ArrowCursor) setCursor(Qt::ArrowCursor);
    _mousePos = QPoint(-1, -1);
    TWidget::leaveEvent(e);
}

void ListViewScrollInner::resizeEvent(QResizeEvent *e) {
    resizeToWidth(width());
    resetHeight();
    update();
}

void ListViewScrollInner::paintEvent(QPaintEvent *e) {
    Painter p(this);
    const QRect r = e->rect();
    p.setClipRect(r);
    p.fillRect(r, _view->listviewBackgroup());
    if (_rows.isEmpty()) return;

    const int count = _rows.size();
    // The rows fill the widget's whole height, so the search normally hits; snap() turns a miss,
    // -1, into the valid index 0.
    const int first = snap(findIndexByPos(r.topLeft()), 0, count - 1);
    const int last = snap(findIndexByPos(r.bottomLeft()), 0, count - 1);
    AskingScope asking(_asking);
    p.translate(0, _rows[first]->y());
    for (int i = first; i <= last; ++i) {
        int flags = PaintNone;
        if (i == _mouseIds[ListViewDelegate::MouseHover - 1]) flags |= PaintHover;
        if (i == _mouseIds[ListViewDelegate::MouseClick - 1]) flags |= PaintClick;
        if (i == _mouseIds[ListViewDelegate::MouseDoubleClick - 1]) flags |= PaintDoubleClick;
        if (i == _mouseIds[ListViewDelegate::MouseShowContext - 1]) flags |= PaintShowContext;
        // Gets the flags gathered so far, so the delegate can decide by them.
        if (_view->itemHoldSelect(i, flags)) flags |= PaintClick;
        // Painter changes made by the delegate end with the row; otherwise they would shift the
        // translation to the next one.
        p.save();
        _view->paintItem(p, i, flags);
        p.restore();
        p.translate(0, _rows[i]->height());
    }
}

ListView::ListView(QWidget *parent, ListViewDelegate *delegate, ListViewDataSource *dataSource)
    : TWidget(parent),
      _scrollArea(this, st::dlgScroll, true),
      _inner(this),
      _delegate(delegate),
      _dataSource(dataSource) {
    _scrollArea.setWidget(&_inner);
    _scrollArea.setFocusPolicy(Qt::NoFocus);
    connect(&_scrollArea, &ScrollArea::scrolled, this, &ListView::scrolled);
    _scrollArea.show();
}

void ListView::init() {
    // Rows are first measured at the old width. If the new head, foot or margins change the width,
    // resetDimension() has them measured again.
    _inner.reset(true);
    if (_headView) _headView->hide();
    if (_footView) _footView->hide();
    _headView = _delegate->headView(this);
    _footView = _delegate->footView(this);
    _headViewSkip = _delegate->headViewSkip(this);
    _footViewSkip = _delegate->footViewSkip(this);
    for (QWidget *view : {_headView, _footView}) {
        if (!view) continue;
        view->setParent(this);
        // Needed because setParent() hides a widget. The views asked for earlier were hidden
        // above, not deleted, and the delegate may return the same ones again.
        view->show();
    }
    resetDimension();
    resetPosition();
    update();
    // Raised by hand, so listeners refresh after a rebuild even if the scroll position did not
    // move.
    emit _scrollArea.scrolled();
}

void ListView::insertAt(int index) { _inner.insertAt(index, true); }

void ListView::removeAt(int index) { _inner.removeAt(index, true); }

void ListView::updateAt(int index) { _inner.updateAt(index); }

void ListView::setClickAt(int index) { _inner.setClickAt(index); }

ListViewRow *ListView::rowByIndex(int index) const { return _inner.rowByIndex(index); }

QPoint ListView::mousePos() const { return _inner.mousePos(); }

int ListView::listViewHeight() const { return _inner.height(); }

void ListView::scrollToY(int64 y) {
    // Clamped before narrowing: 3000000000 becomes 2147483647 instead of wrapping to a negative
    // position.
    _scrollArea.scrollToY(int(snap<int64>(y, INT_MIN, INT_MAX)), -1);
}

int ListView::currentListViewTopPos() const { return _scrollArea.scrollTop(); }

int ListView::currentListViewBottomPos() const {
    // The height less the scroll bar's maximum is the visible part: with a height of 1000, a
    // maximum of 600 and a top of 250, the bottom is at 650. A maximum of 0 gives the end of the
    // rows.
    return _inner.height() - _scrollArea.verticalScrollBar()->maximum() + _scrollArea.scrollTop();
}

int ListView::currentListTopIndex() const {
    return _inner.findIndexByPos(QPoint(0, _scrollArea.scrollTop()));
}

int ListView::currentListBottomIndex() const {
    return _inner.findIndexByPos(QPoint(0, currentListViewBottomPos()));
}

void ListView::installInnerEventFilter(QObject *filter) { _inner.installEventFilter(filter); }

void ListView::setInnerProperty(const QString &name, const QVariant &value) {
    _inner.setProperty(name.toUtf8().constData(), value);
}

QVariant ListView::innerProperty(const QString &name) const {
    return _inner.property(name.toUtf8().constData());
}

// The widget is placed in the rows' coordinates and scrolls with them. The inner widget becomes
// its Qt parent, and since reparenting hides it, the caller has to show it.
void ListView::addWidgetToInner(QWidget *widget) {
    if (widget) widget->setParent(&_inner);
}

void ListView::paintItem(Painter &p, int index, int paintType) {
    _delegate->paintItem(p, this, index, paintType);
}

bool ListView::itemHoldSelect(int index, int paintType) {
    return _delegate->itemHoldSelect(this, index, paintType);
}

QColor ListView::listviewBackgroup() { return _delegate->listviewBackgroup(this); }

int ListView::rowCount() { return _dataSource->listViewCount(this); }

void ListView::refreashDimensionByWidth(int index, int width) {
    _dataSource->refreashDimensionByWidth(this, index, width);
}

void ListView::onMouseHover(int index) { rowEvent(index, ListViewDelegate::MouseHover); }

void ListView::onMousePress(int index) { rowEvent(index, ListViewDelegate::MousePress); }

void ListView::onMouseClick(int index) { rowEvent(index, ListViewDelegate::MouseClick); }

void ListView::onMouseDoubleClick(int index) {
    rowEvent(index, ListViewDelegate::MouseDoubleClick);
}

void ListView::onMouseShowContext(int index) {
    rowEvent(index, ListViewDelegate::MouseShowContext);
}

void ListView::refreshedItemsDimension() { _delegate->refreshedItemsDimension(); }

void ListView::rowEvent(int index, ListViewDelegate::MouseEventType type) {
    _delegate->mouseEventItemIndex(this, index, type);
    // Starts from the arrow at every event, so a delegate that leaves the shape alone gets the
    // arrow back.
    Qt::CursorShape shape = Qt::ArrowCursor;
    _delegate->decorateCursorByItemIndex(this, index, type, shape);
    if (_inner.cursor().shape() != shape) _inner.setCursor(shape);
}

void ListView::headFootEvent(const QPoint &pos, ListViewDelegate::MouseEventType type) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    // The position is in the list's coordinates and is mapped into the view before the test; the
    // head is tried first.
    if (_headView && _headView->rect().contains(_headView->mapFrom(this, pos))) {
        _delegate->mouseEventOnHead(this, type);
        _delegate->decorateCursorByHead(this, type, shape);
        if (_headView->cursor().shape() != shape) _headView->setCursor(shape);
    } else if (_footView && _footView->rect().contains(_footView->mapFrom(this, pos))) {
        _delegate->mouseEventOnFoot(this, type);
        _delegate->decorateCursorByFoot(this, type, shape);
        if (_footView->cursor().shape() != shape) _footView->setCursor(shape);
    }
}

void ListView::mouseMoveEvent(QMouseEvent *e) {
    headFootEvent(e->pos(), ListViewDelegate::MouseHover);
}

void ListView::mousePressEvent(QMouseEvent *e) {
    headFootEvent(e->pos(), ListViewDelegate::MousePress);
}

void ListView::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) headFootEvent(e->pos(), ListViewDelegate::MouseClick);
}

void ListView::mouseDoubleClickEvent(QMouseEvent *e) {
    headFootEvent(e->pos(), ListViewDelegate::MouseDoubleClick);
}

void ListView::contextMenuEvent(QContextMenuEvent *e) {
    headFootEvent(e->pos(), ListViewDelegate::MouseShowContext);
}

void ListView::enterEvent(QEvent *e) {
    setMouseTracking(true);
    TWidget::enterEvent(e);
}

void ListView::leaveEvent(QEvent *e) {
    setMouseTracking(false);
    if (cursor().shape() != Qt::ArrowCursor) setCursor(Qt::ArrowCursor);
    TWidget::leaveEvent(e);
}

void ListView::resizeEvent(QResizeEvent *e) {
    // Sizes come first, because resetPosition() places the foot by the scroll area's new height.
    resetDimension();
    resetPosition();
}

void ListView::resetDimension() {
    const int headHeight = _headView ? _headView->height() : 0;
    const int footHeight = _footView ? _footView->height() : 0;
    const int w =
        width() - marginLeft() - marginRight() - _delegate->marginLeft() - _delegate->marginRight();
    const int h = height() - marginTop() - headHeight - _headViewSkip - _delegate->marginTop() -
                  _delegate->marginBottom() - _footViewSkip - footHeight - marginBottom();
    _scrollArea.resize(w, h);
    // A changed width makes the inner widget measure its rows and set its own height; the old
    // height is passed just to keep it until then.
    _inner.resize(_scrollArea.width(), _inner.height());
}

// Stacks head, rows and foot downwards. In a list 500 high with a head of 40, a foot of 30 and no
// margins or skips, the rows get 430 and the foot lands at 470. The delegate's side margins inset
// the rows but not the head or foot.
void ListView::resetPosition() {
    int y = marginTop();
    if (_headView) {
        _headView->move(marginLeft(), y);
        y += _headView->height();
    }
    _scrollArea.move(marginLeft() + _delegate->marginLeft(),
                     y + _headViewSkip + _delegate->marginTop());
    y += _headViewSkip + _delegate->marginTop() + _scrollArea.height() + _delegate->marginBottom() +
         _footViewSkip;
    if (_footView) _footView->move(marginLeft(), y);
}
