#pragma once

// Enter, leave and mouse events sent straight to a widget, as the window system would
// deliver them, without a shown window or a real pointer.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace TestSupport {

inline void sendEnter(QWidget *w) {
    QEvent e(QEvent::Enter);
    QApplication::sendEvent(w, &e);
}

inline void sendLeave(QWidget *w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// Returns whether the widget accepted the event.
inline bool sendMouse(QWidget *w, QEvent::Type type, QPoint pos,
                      Qt::MouseButton button = Qt::LeftButton,
                      Qt::MouseButtons held = Qt::NoButton) {
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    e.setAccepted(false);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

inline void sendPress(QWidget *w, QPoint pos = QPoint(1, 1)) {
    sendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
}

inline void sendRelease(QWidget *w, QPoint pos = QPoint(1, 1)) {
    sendMouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

inline void sendClick(QWidget *w, QPoint pos = QPoint(1, 1)) {
    sendEnter(w);
    sendPress(w, pos);
    sendRelease(w, pos);
}

} // namespace TestSupport
