#pragma once

// Where the main window opens and what of its place is saved, as pure functions over the
// list of screens, so that the rules can be checked without real screens. The saved
// placement (TWindowPos) names its screen by the CRC-32 of the screen's name in UTF-8 and
// keeps the rectangle relative to that screen's top-left corner.

#include "core/settings.h"

#include <QRect>
#include <QSizeF>
#include <QString>
#include <QVector>

#include <optional>

struct PsScreenInfo {
    QString name;
    QRect geometry; // the screen's full geometry in desktop coordinates
};

// The window's minimum and default sizes (style values, not rounded).
struct PsWindowSizes {
    QSizeF minimum;
    QSizeF standard;
};

// The hash that names a screen in the saved placement.
int32 psScreenNameHash(const QString &name);

// The geometry to open with: centred at the default size on `available` (the default screen's
// available area), unless the saved placement names a screen of the list that is at least the
// minimum size, on which the saved rectangle (clamped to the screen's size) starts more than
// 10 pixels inside its right and bottom edges. Only the first screen of that name counts.
QRect psRestoredGeometry(const TWindowPos &saved, const QVector<PsScreenInfo> &screens,
                         const QRect &available, const PsWindowSizes &sizes);

// The placement to store for a window in `state` with the normal-state `geometry`, or nothing
// when nothing must be written: minimised, not yet shown, too small, or unchanged. Maximised
// sets the flag and keeps the saved rectangle (the geometry is taken only when none is saved);
// any other state records the geometry against the screen whose centre is nearest to the
// window's centre (the first of equals), with the flag off.
std::optional<TWindowPos> psPlacementToSave(const TWindowPos &saved, Qt::WindowState state,
                                            bool initialised, const QRect &geometry,
                                            const QVector<PsScreenInfo> &screens,
                                            const PsWindowSizes &sizes);
