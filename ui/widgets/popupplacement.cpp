#include "ui/widgets/popupplacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace Ui {

namespace {

// One axis: the frame runs from `at` + `before` over `length`, on [low, high).
int placeOnAxis(int low, int high, int length, int before, int preferred, int flipped) {
    const auto fits = [&](int at) { return at + before >= low && at + before + length <= high; };
    if (fits(preferred)) return preferred;
    if (fits(flipped)) return flipped;
    // Too long for either side: moved on, its start kept on the screen before its end.
    const int moved = std::min(preferred + before, high - length);
    return std::max(moved, low) - before;
}

} // namespace

QRect screenRectAt(const QPoint &point) {
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QPoint placePopup(const QRect &screen, const QSize &size, const QMargins &margins,
                  const QPoint &preferred, const QPoint &flipped) {
    if (screen.isEmpty()) return preferred;
    const int width = size.width() - margins.left() - margins.right();
    const int height = size.height() - margins.top() - margins.bottom();
    return QPoint(placeOnAxis(screen.left(), screen.left() + screen.width(), width, margins.left(),
                              preferred.x(), flipped.x()),
                  placeOnAxis(screen.top(), screen.top() + screen.height(), height, margins.top(),
                              preferred.y(), flipped.y()));
}

} // namespace Ui
