#pragma once

// The widths of a text's beginnings as the engine shapes its words, from one shaping pass:
// what a caller needs that measures many parts of one text (the eliders) without laying each
// part out.

#include <QFont>
#include <QString>

#include <vector>

// Element i is the width of the text before position i (text.size() + 1 elements). The width
// of a cluster of several units (a surrogate pair, a base with its combining marks, a
// ligature) is shared evenly among its units, as a cursor inside a ligature is placed.
std::vector<qreal> textAdvances(const QFont &font, const QString &text);
