#pragma once

// Bidirectional levels of one paragraph: a single left-to-right pass that resolves explicit
// embeddings and overrides (up to level 60), weak types, neutrals and the implicit levels in
// one state machine, closing each run as soon as its direction is known. Isolates have no
// effect and no bracket pairs are matched; code units are classified one by one.

#include "core/types.h"

#include <QChar>

// Writes the level of each of the `length` classes into levels[0, length); the base is right
// to left when rtl. True when the paragraph holds bidirectional content: a right-to-left
// base, an R, AL or AN (an EN after AL counts), an RLE or an RLO. Reads and writes nothing
// outside the two arrays' first `length` entries.
bool textBidiLevels(const QChar::Direction *classes, int length, bool rtl, uchar *levels);
