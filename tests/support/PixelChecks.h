#pragma once

// Colour checks on grabbed pictures: blends with a tolerance, and the strongest ink.

#include <QColor>
#include <QImage>
#include <QPair>
#include <QRect>

#include <cstdlib>

namespace TestSupport {

// from + (to - from) * t, channel by channel.
inline QColor mixColor(const QColor &from, const QColor &to, double t) {
    auto channel = [t](int a, int b) { return int(a + (b - a) * t + 0.5); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()), channel(from.alpha(), to.alpha()));
}

inline bool closeColor(const QColor &a, const QColor &b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// The pixel of the area farthest from the given background (the most covered ink).
inline QColor strongestInk(const QImage &image, const QRect &area, const QColor &bg) {
    QColor best = bg;
    int bestDistance = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) +
                          std::abs(c.blue() - bg.blue()) + std::abs(c.alpha() - bg.alpha());
            if (d > bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
    }
    return best;
}

// The colour lies on the blend from one colour to the other, at least at minT of the way.
inline bool onBlend(const QColor &c, const QColor &from, const QColor &to, double minT = 0.5) {
    for (int i = 0; i <= 100; ++i) {
        const double t = i / 100.;
        if (t >= minT && closeColor(c, mixColor(from, to, t))) return true;
    }
    return false;
}

// Whether the pixel differs from the background by more than anti-aliasing noise.
inline bool isInk(const QColor &c, const QColor &bg = Qt::white) { return !closeColor(c, bg, 8); }

// The first and last columns of the area that hold ink, (-1, -1) when none does.
inline QPair<int, int> inkColumns(const QImage &image, const QRect &area,
                                  const QColor &bg = Qt::white) {
    int first = -1, last = -1;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (isInk(image.pixelColor(x, y), bg)) {
                first = (first < 0) ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace TestSupport
