#pragma once

// A rectangle written in left-to-right terms inside an outer width, mirrored against that
// width when the interface is laid out right to left.

#include "core/rtl.h"

#include <QRect>

inline QRect rtlrect(int x, int y, int w, int h, int outerw) {
    return rtl() ? QRect(outerw - x - w, y, w, h) : QRect(x, y, w, h);
}
inline QRect rtlrect(const QRect &r, int outerw) {
    return rtlrect(r.x(), r.y(), r.width(), r.height(), outerw);
}
