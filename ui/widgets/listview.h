#pragma once

// The virtualised list of rows of varying height. The list owns no item data: a data source
// says how many rows there are and measures each one for a width, and a delegate paints rows,
// hears mouse events on them, picks the cursor and may add a head view above and a foot view
// below the scrolled rows. The list keeps only the geometry of each row, finds the row under
// a point by binary search, paints only the rows a repaint reaches, and tracks the hovered,
// pressed, clicked, double-clicked and context-clicked rows for the delegate to paint.
//
// Everything runs on the user-interface thread. The delegate and the data source are asked
// without any lock held: a source may repaint a row (updateAt) while it measures, but must
// not add, remove or rebuild rows then.

#include "ui/widgets/scrollarea.h"
#include "ui/widgets/twidget.h"

#include <QMargins>
#include <QVariant>
#include <QVector>

namespace Utils {

enum QVectorBinSearchHitResult {
    QVectorBinSearchBefore = -1, // the wanted element lies before the probed one
    QVectorBinSearchHit = 0,
    QVectorBinSearchAfter = 1, // it lies after
};

// The index of the element the probe hits, or -1. The probe takes an index and returns a
// QVectorBinSearchHitResult for the element there.
template <typename T, typename Probe>
int QVectorBinSearch(const QVector<T> &vector, Probe &&probe) {
    int lo = 0, hi = vector.size() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        switch (probe(mid)) {
        case QVectorBinSearchBefore: hi = mid - 1; break;
        case QVectorBinSearchAfter: lo = mid + 1; break;
        case QVectorBinSearchHit: return mid;
        }
    }
    return -1;
}

} // namespace Utils

class ListViewMargins {
public:
    explicit ListViewMargins(const QMargins &margins = QMargins()) : _margins(margins) {}

    int marginLeft() const { return _margins.left(); }
    int marginTop() const { return _margins.top(); }
    int marginRight() const { return _margins.right(); }
    int marginBottom() const { return _margins.bottom(); }
    void setMargin(const QMargins &margins) { _margins = margins; }

private:
    QMargins _margins;
};

// The geometry of one row. Its y is the sum of the heights of the rows before it; the data
// source sets its height (and may set its margins) while measuring it.
class ListViewRow : public ListViewMargins {
public:
    int y() const { return _y; }
    int height() const { return _height; }
    int width() const { return _width; }
    void setHeight(int height) { _height = height; }
    void setY(int y) { _y = y; }
    void setWidth(int width) { _width = width; }

private:
    int _y = 0;
    int _height = 0;
    int _width = 0;
};

// The states a row is painted in (bits).
enum ListViewPaintType {
    PaintNone = 0,
    PaintHover = 2,
    PaintClick = 4, // the clicked row, or one the delegate holds selected
    PaintDoubleClick = 8,
    PaintShowContext = 16,
};

class ListView;

class ListViewDelegate : public ListViewMargins {
public:
    enum MouseEventType {
        MouseHover = 1,
        MousePress = 2,
        MouseClick = 3,
        MouseDoubleClick = 4,
        MouseShowContext = 5,
    };

    virtual ~ListViewDelegate() = default;

    // Paints the row with (0, 0) at its top-left corner.
    virtual void paintItem(Painter &p, ListView *list, int index, int paintType) = 0;
    // True paints the row as clicked whatever row was clicked.
    virtual bool itemHoldSelect(ListView *list, int index, int paintType) { return false; }
    virtual QWidget *headView(ListView *list) { return nullptr; }
    virtual QWidget *footView(ListView *list) { return nullptr; }
    virtual int headViewSkip(ListView *list) { return 0; }
    virtual int footViewSkip(ListView *list) { return 0; }
    virtual void mouseEventOnHead(ListView *list, MouseEventType type) {}
    virtual void decorateCursorByHead(ListView *list, MouseEventType type, Qt::CursorShape &shape) {
    }
    virtual void mouseEventOnFoot(ListView *list, MouseEventType type) {}
    virtual void decorateCursorByFoot(ListView *list, MouseEventType type, Qt::CursorShape &shape) {
    }
    virtual void mouseEventItemIndex(ListView *list, int index, MouseEventType type) {}
    virtual void decorateCursorByItemIndex(ListView *list, int index, MouseEventType type,
                                           Qt::CursorShape &shape) {}
    virtual QColor listviewBackgroup(ListView *list) { return QColor(255, 255, 255); }
    // Every row was just measured.
    virtual void refreshedItemsDimension() {}
};

class ListViewDataSource {
public:
    virtual ~ListViewDataSource() = default;

    virtual int listViewCount(ListView *list) = 0;
    // Measures the row (ListView::rowByIndex) for the width: sets its height.
    virtual void refreashDimensionByWidth(ListView *list, int index, int width) = 0;
};

// The scroll area's content: holds the rows and receives the mouse events over them.
class ListViewScrollInner : public TWidget {
    Q_OBJECT

public:
    explicit ListViewScrollInner(ListView *view);
    ~ListViewScrollInner() override;

    void reset(bool repaint);
    void insertAt(int index, bool adjust);
    void removeAt(int index, bool adjust);
    void updateAt(int index);
    void setClickAt(int index);
    int findIndexByPos(const QPoint &pos) const;
    ListViewRow *rowByIndex(int index) const;
    int rowCount() const { return _rows.size(); }
    QPoint mousePos() const { return _mousePos; }

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    static constexpr int kTracked = 5;

    void resizeToWidth(int width);
    void resetHeight();
    void refreshY(int from);
    void refreshMouseID(int index, int delta);
    void clearRow();
    // Runs the row event of the type for the row under the point and moves its tracked row.
    void trackRow(ListViewDelegate::MouseEventType type, int index);
    // A structural change asked for while the data source is being asked: refused.
    bool refuseWhileAsking(const char *what) const;

    ListView *_view;
    QVector<ListViewRow *> _rows;
    int _lastMouseIds[kTracked];
    int _mouseIds[kTracked];
    QPoint _mousePos = QPoint(-1, -1);
    // Set while the data source is asked for the count or a height.
    bool _asking = false;
};

class ListView : public TWidget, public ListViewMargins {
    Q_OBJECT

public:
    ListView(QWidget *parent, ListViewDelegate *delegate, ListViewDataSource *dataSource);

    void init();
    void insertAt(int index);
    void removeAt(int index);
    void updateAt(int index);
    void setClickAt(int index);
    ListViewRow *rowByIndex(int index) const;
    QPoint mousePos() const;
    int listViewHeight() const;
    void scrollToY(int64 y);
    int currentListViewTopPos() const;
    int currentListViewBottomPos() const;
    int currentListTopIndex() const;
    int currentListBottomIndex() const;
    void installInnerEventFilter(QObject *filter);
    void setInnerProperty(const QString &name, const QVariant &value);
    QVariant innerProperty(const QString &name) const;
    void addWidgetToInner(QWidget *widget);

    ScrollArea *scrollArea() { return &_scrollArea; }
    ListViewScrollInner *inner() { return &_inner; }

    virtual void paintItem(Painter &p, int index, int paintType);
    virtual bool itemHoldSelect(int index, int paintType);
    virtual QColor listviewBackgroup();
    virtual int rowCount();
    virtual void refreashDimensionByWidth(int index, int width);
    virtual void onMouseHover(int index);
    virtual void onMousePress(int index);
    virtual void onMouseClick(int index);
    virtual void onMouseDoubleClick(int index);
    virtual void onMouseShowContext(int index);
    virtual void refreshedItemsDimension();

signals:
    void scrolled();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    void rowEvent(int index, ListViewDelegate::MouseEventType type);
    void headFootEvent(const QPoint &pos, ListViewDelegate::MouseEventType type);
    void resetDimension();
    void resetPosition();

    ScrollArea _scrollArea;
    ListViewScrollInner _inner;
    ListViewDelegate *_delegate;
    ListViewDataSource *_dataSource;
    QWidget *_headView = nullptr;
    int _headViewSkip = 0;
    QWidget *_footView = nullptr;
    int _footViewSkip = 0;
};
