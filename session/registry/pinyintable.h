#pragma once

// The reading table of the pinyin converter, generated at build time from the Unihan data
// (pinyintable.py): for each code point from kFirst to kLast, its toneless readings joined by
// "|", the most common reading first, none repeated; an empty entry for a character without
// a reading. Entry i runs from kReadings + kOffsets[i] to kReadings + kOffsets[i + 1].

namespace Pinyin {
namespace Table {

inline constexpr unsigned short kFirst = 0x4E00;
inline constexpr unsigned short kLast = 0x9FA5;
inline constexpr int kCount = kLast - kFirst + 1;

extern const char kReadings[];
extern const unsigned int kOffsets[kCount + 1];

} // namespace Table
} // namespace Pinyin
