#pragma once

// Which way the lines of a picture run: of the directions given (degrees up from the
// horizontal), the one along which the picture's marked pixels fall into the sharpest rows.
// For the water mark's checks, on a picture made in memory and on a shot of an X server.

#include <QHash>
#include <QImage>
#include <QList>

#include <cmath>
#include <functional>

namespace TestSupport {

inline int lineDirection(const QImage &picture, const QList<int> &angles,
                         const std::function<bool(QRgb)> &marked) {
    int best = -1;
    double bestScore = -1;
    for (int angle : angles) {
        const double a = angle / 180. * M_PI;
        QHash<int, int> rows;
        int count = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (!marked(picture.pixel(x, y))) continue;
                ++count;
                // The distance across lines that rise to the right at the angle.
                ++rows[int(std::floor(x * std::sin(a) + y * std::cos(a)))];
            }
        }
        double score = 0;
        for (int n : qAsConst(rows)) score += double(n) * n;
        score = count ? score / count : 0;
        if (score > bestScore) {
            bestScore = score;
            best = angle;
        }
    }
    return best;
}

} // namespace TestSupport
