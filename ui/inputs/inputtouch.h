#pragma once

// The touch handling every text input shares: a finger held still on the input for the
// platform's drag start time and then lifted opens the input's context menu at the touch
// point; a finger that moved by the drag distance, or a short tap, opens nothing. Only touch
// screens count: touch-pad events are left alone. Each input owns one of these.
//
// The toolkit sends the rest of a touch (its moves and its end) only to a widget that
// accepted its begin, and turns a touch nobody accepted into mouse events. So the input
// accepts the touches of a touch screen, and hands each one to its editor as the mouse event
// the toolkit would have made of it: a tap still focuses the input and places the cursor, a
// drag still selects, and the long press is seen to its end.

#include <QObject>
#include <QPoint>
#include <QTimer>

#include <functional>

class QContextMenuEvent;
class QEvent;
class QTouchEvent;
class QWidget;

namespace Ui {

class InputTouch : public QObject {
public:
    // menu receives the context-menu event of a long press; it is called with the widget
    // still alive, never after the widget is gone (the widget owns this object).
    InputTouch(QWidget *widget, std::function<void(QContextMenuEvent *)> menu);

    // True for the begin, update, end and cancel of a touch from a touch screen.
    static bool isScreenTouch(const QEvent *e);

    void touchEvent(QTouchEvent *e);
    // A touch of a touch screen is taken whole: its long-press handling, then the mouse event
    // it stands for; the rest of a touch comes only to a widget that accepted its begin. True
    // when the event was such a touch.
    bool takeScreenTouch(QEvent *e);
    // Sends the widget the mouse event that the touch stands for (press, move, release; a
    // cancelled touch releases the button where the finger was last), with the focus given
    // on the press as a click gives it.
    void forwardAsMouse(QTouchEvent *e);
    // The long-press time has passed (the timer's time-out).
    void onTouchTimer();

    bool pressed() const { return _pressed; }
    bool longPress() const { return _longPress; }
    bool moved() const { return _moved; }
    const QTimer &timer() const { return _timer; }

private:
    QWidget *_widget;
    std::function<void(QContextMenuEvent *)> _menu;
    QTimer _timer;
    bool _pressed = false;
    bool _longPress = false;
    bool _moved = false;
    QPoint _start;
    QPoint _last;
    bool _mouseDown = false;
};

} // namespace Ui
