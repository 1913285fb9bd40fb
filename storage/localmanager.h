#pragma once

// The delayed map writer: merges the map writes asked for within a short time into one.

#include <QObject>
#include <QTimer>

namespace _local_inner {

class Manager : public QObject {
    Q_OBJECT

public:
    Manager();

    // Asks for a map write after 1 ms (fast) or 1000 ms. A fast request (re)starts the
    // timer; a slow one leaves a running timer's deadline alone, except that one already
    // due writes now.
    void writeMap(bool fast);
    // Stops the timer: an immediate write is starting.
    void writingMap();
    // Writes a pending map now.
    void finish();

    // The timer, for tests that drive it.
    QTimer &timer() { return _mapWriteTimer; }

public slots:
    void mapWriteTimeout();

private:
    QTimer _mapWriteTimer;
};

} // namespace _local_inner
