#pragma once

// Touch scrolling of the message list: a finger drag scrolls the list and, lifted while
// moving, lets it coast on and slow down; a finger landing on the coasting list steers it
// (boost), and one resting there stops it; a finger resting for the platform's drag start
// time selects and, lifted, opens the context menu; a short tap is a left click.
//
// Speeds are whole pixels per second, times whole milliseconds of getms(). The list does the
// pointer work and the scrolling through TouchTarget.
//
// User-interface thread only.

#include <QObject>
#include <QPoint>
#include <QTimer>

#include "core/types.h"

class QTouchEvent;

enum TouchScrollMode {
    TouchFollow = 0, // the list follows the finger, or nothing runs
    TouchCoast = 1,  // the list coasts on after the finger lifted
    TouchBoost = 2,  // a finger landed on the coasting list and steers it
};

class TouchTarget {
public:
    virtual ~TouchTarget();

    virtual bool contextMenuOpen() const = 0;
    // The pointer state machine, at screen positions.
    virtual void dragActionStart(const QPoint &screenPos, Qt::MouseButton button) = 0;
    virtual void dragActionUpdate(const QPoint &screenPos) = 0;
    virtual void dragActionFinish(const QPoint &screenPos, Qt::MouseButton button) = 0;
    virtual void dragActionCancel() = 0;
    // The context menu for a long press lifted at the screen position.
    virtual void showTouchContextMenu(const QPoint &screenPos) = 0;
    virtual int scrollTop() const = 0;
    virtual int scrollTopMax() const = 0;
    virtual void scrollToY(int y) = 0;
};

class TouchScroller : public QObject {
    Q_OBJECT

public:
    static constexpr int kCoastTickMs = 15;
    static constexpr int kMaxSpeed = 2500;
    // A sample taken while the list coasts adds a quarter of itself, up to this.
    static constexpr int kMaxCoastSpeed = 4000;
    // A speed component below this counts as none.
    static constexpr int kMinSpeed = 4;
    // A boost finger resting longer than this stops the list.
    static constexpr int kBoostRestMs = 40;

    explicit TouchScroller(TouchTarget *target, QObject *parent = nullptr);

    // A touch-screen event of the list; false for other devices (they take the toolkit's
    // path). The event is accepted when handled.
    bool touchEvent(QTouchEvent *e);

    // The kinetic steps (see the .cpp).
    void touchUpdateSpeed();
    void touchScrollUpdated(const QPoint &screenPos);
    void touchResetSpeed();
    bool touchHasScrolled(const QPoint &delta);
    void touchDeaccelerate(int elapsed);

    bool active() const { return _touchActive; }
    bool scrolling() const { return _touchScrolling; }
    bool selecting() const { return _touchSelecting; }
    TouchScrollMode mode() const { return _mode; }
    QPoint velocity() const { return _velocity; }
    const QTimer &longPressTimer() const { return _longPressTimer; }
    const QTimer &kineticTimer() const { return _kineticTimer; }
    // Sets the finger positions as a move reported them (for the kinetic steps alone).
    void setTouchPoints(const QPoint &last, const QPoint &now) {
        _touchLastPoint = last;
        _touchPoint = now;
    }

public slots:
    void onTouchScrollTimer();
    void onTouchSelectTimer();

private:
    void cancel();

    TouchTarget *_target;
    bool _touchActive = false;
    bool _touchScrolling = false;
    bool _touchSelecting = false;
    QPoint _touchStartPoint, _touchLastPoint, _touchPoint;
    QTimer _longPressTimer;
    TouchScrollMode _mode = TouchFollow;
    bool _velocitySampled = false;
    bool _boostPending = false;
    QPoint _velocity;
    uint64 _velocitySampleTime = 0;
    uint64 _boostStartTime = 0;
    uint64 _coastTickTime = 0;
    QTimer _kineticTimer;
};
