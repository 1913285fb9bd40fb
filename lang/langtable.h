#pragma once

// The storage of the language table, shared by the generated unit that fills it and the
// lookups of lang.cpp. Nothing else touches it.

#include "lang/lang.h"

namespace LangTable {

extern const char *const names[lngkeys_cnt];
// Current texts.
extern LangString values[lngkeys_cnt];
// Empty while a key was never replaced; else the built-in text it displaced, or "{}" when
// that text was empty.
extern LangString originals[lngkeys_cnt];

inline bool valid(LangKey key) { return key >= 0 && key < lngkeys_cnt; }

} // namespace LangTable
