#pragma once

// Placeholder sprite sheets, written instead of the drawn art when the build asks for them
// (TESSALY_PLACEHOLDER_ART, no --art): a transparent sheet with one outlined box per cell,
// written as PNG with Qt Core alone.

#include <QByteArray>
#include <QRect>
#include <QVector>

namespace codegen {

// A width × height RGBA PNG, transparent but for a one-pixel outline of every cell (cells
// lie inside the sheet; the reader checks that).
QByteArray placeholderSheet(int width, int height, const QVector<QRect> &cells);

} // namespace codegen
