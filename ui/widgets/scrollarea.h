#pragma once

// The scrolling container of the interface: a QScrollArea whose own scroll bars are switched
// off and replaced by thin bars painted from a style::flatScroll record, which fade in while
// the content moves or the pointer is inside and fade out after an idle delay; shadows at the
// top and bottom edges while more content lies beyond them; kinetic scrolling on touch
// screens; and content split in two parts, the second one shown under the vertical bar.
//
// The area never owns its content: destroying the area, or giving it other content, takes
// the content out alive and without a parent, and its owner destroys it.

#include "core/types.h"
#include "ui/animation/animation.h"
#include "ui/style/style_records.h"
#include "ui/widgets/twidget.h"

#include <QPoint>
#include <QScrollArea>
#include <QTimer>

class QScrollBar;
class QTouchEvent;
class ScrollArea;

class ScrollShadow : public QWidget {
    Q_OBJECT

public:
    ScrollShadow(ScrollArea *parent, const style::flatScroll *st);

public slots:
    void changeVisibility(bool shown);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    const style::flatScroll *_st;
};

class ScrollBar : public QWidget, public Animated {
    Q_OBJECT

public:
    ScrollBar(ScrollArea *parent, bool vertical, const style::flatScroll *st);

    ScrollArea *area() const;

    void recountSize();
    // Shows a faded bar, then fades it out after dt ms (never while dragging or for dt < 0).
    void hideTimeout(int64 dt);
    bool animStep(double ms) override;

    // The bar (handle) inside this widget and the colours it is painted in now.
    QRect barRect() const { return _bar; }
    QColor barColor() const { return _barColor.current(); }
    QColor trackColor() const { return _trackColor.current(); }

public slots:
    void updateBar(bool force = false);
    void onValueChanged();
    void onHideTimer();

signals:
    void topShadowVisibility(bool shown);
    void bottomShadowVisibility(bool shown);

protected:
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void startColors(const QColor &track, const QColor &bar);
    int scrollMax() const;

    const style::flatScroll *_st;
    bool _vertical;
    bool _pointerInside = false;
    bool _pointerOnBar = false;
    bool _dragging = false;
    bool _topShadowShown = false;
    bool _bottomShadowShown = false;
    QPoint _dragOrigin;
    QScrollBar *_slider;
    int _dragStartValue = 0;
    int64 _hideAfterMs = -1;
    QTimer _hideTimer;
    anim::cvalue _trackColor, _barColor;
    QRect _bar;
};

// Content whose drawing goes on into a narrow second part, which the area's SplittedWidgetOther
// shows under the vertical bar. In left-to-right layout the second part follows the main one;
// in right-to-left layout it comes first, at x from 0 to otherWidth().
class SplittedWidget : public TWidget {
    Q_OBJECT

public:
    explicit SplittedWidget(QWidget *parent);

    int otherWidth() const { return _otherWidth; }
    void setOtherWidth(int otherWidth) { _otherWidth = otherWidth; }
    int fullWidth() const { return width() + otherWidth(); }

    void resize(int w, int h) { TWidget::resize(w, h); }
    void setHeight(int h);

    void update(int x, int y, int w, int h) { update(QRect(x, y, w, h)); }
    void update(const QRect &r);
    void update(const QRegion &r);

    // Paints the part of the region that lies in the main part (paintingOther false) or in the
    // second part (true), in the coordinates of the whole drawing.
    virtual void paintRegion(Painter &p, const QRegion &region, bool paintingOther) = 0;

public slots:
    void update() { update(0, 0, fullWidth(), height()); }

signals:
    void resizeOther();
    void updateOther(const QRect &r);
    void updateOther(const QRegion &r);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    int _otherWidth = 0;
};

class SplittedWidgetOther : public TWidget {
    Q_OBJECT

public:
    explicit SplittedWidgetOther(ScrollArea *parent);

protected:
    void paintEvent(QPaintEvent *e) override;
};

class ScrollArea : public QScrollArea {
    Q_OBJECT

public:
    ScrollArea(QWidget *parent, const style::flatScroll &st, bool withTouch);
    ~ScrollArea() override;

    int scrollWidth() const;
    int scrollHeight() const;
    int scrollLeftMax() const;
    int scrollTopMax() const;
    int scrollLeft() const { return _lastLeft; }
    int scrollTop() const { return _lastTop; }

    void setWidget(QWidget *w);
    QWidget *takeWidget();

    // A key that the area's parent got first and hands on: scrolls as the area's own would.
    void scrollByKey(QKeyEvent *e) { keyPressEvent(e); }

    // Replaces the bar and track colours at rest and under the pointer (note the order).
    void updateColors(const style::Color &bar, const style::Color &bg, const style::Color &barOver,
                      const style::Color &bgOver);

    TWidget *tparent() const { return qobject_cast<TWidget *>(parentWidget()); }

    const style::flatScroll &scrollStyle() const { return _st; }
    ScrollBar *verticalBar() const { return _verticalBar; }
    ScrollBar *horizontalBar() const { return _horizontalBar; }
    ScrollShadow *topShadow() const { return _topShadow; }
    ScrollShadow *bottomShadow() const { return _bottomShadow; }
    SplittedWidgetOther *otherWidget() const { return _other; }

public slots:
    // Brings [toTop, toBottom] into view, moving as little as possible; toBottom < 0: puts
    // toTop at the top.
    void scrollToY(int toTop, int toBottom = -1);
    void disableScroll(bool dis);
    void onScrolled();
    void onTouchScrollTimer();
    void onResizeOther();
    void onUpdateOther(const QRect &r);
    void onUpdateOther(const QRegion &r);
    void onVerticalScroll();

signals:
    void scrolled();
    void scrollStarted();
    void scrollFinished();
    void geometryChanged();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum class TouchMode {
        FollowFinger = 0,
        Glide = 1,
        GlideTouched = 2,
    };

    bool takesTouch(QTouchEvent *e) const;
    void touchEvent(QTouchEvent *e);
    void touchScrollUpdated(const QPoint &screenPos);
    bool touchScroll(const QPoint &delta);
    void touchUpdateSpeed();
    void touchResetSpeed();
    void touchDeaccelerate(int32 elapsed);
    void dropOther();

    bool _disabled = false;
    style::flatScroll _st;
    ScrollBar *_horizontalBar, *_verticalBar;
    ScrollShadow *_topShadow, *_bottomShadow;
    int _lastLeft = 0, _lastTop = 0;

    bool _touchEnabled;
    bool _gestureScrolling = false;
    bool _fingerDown = false;
    QPoint _gestureStart, _lastPos, _currentPos;
    TouchMode _touchMode = TouchMode::FollowFinger;
    bool _lastPosValid = false;
    bool _awaitingBoost = false;
    QPoint _speed;
    uint64 _speedTime = 0, _boostTime = 0, _glideTime = 0;
    QTimer _glideTimer;
    bool _widgetAcceptsTouch = false;

    SplittedWidgetOther *_other = nullptr;
};
