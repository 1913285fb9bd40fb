#pragma once

// Pinyin for zero-terminated UTF-8 byte strings, over the same reading table as
// Pinyin::name2py. Every write stays within the lengths the caller passes.

// Converts in to out (outLength bytes, terminator included): ASCII and characters other
// than U+4E00..U+9FA5 are copied, each such ideograph becomes its readings ("|" between
// them; firstLetterOnly keeps one letter of each, polyphone 0 only the first), with blanks
// around it when addBlank is set; convertFullWidth turns U+FF01..U+FF5E and U+3000 into
// ASCII. A sequence cut short by the terminator, or a byte that cannot start one, ends the
// conversion; the rest goes to overflow (overflowLength bytes) when given. out (and
// overflow) always end with a zero. Returns the bytes written to out, or -1 when out or
// overflow ran out of room (what fits is written) or an argument is missing.
int utf8_to_pinyin(const char *in, char *out, int outLength, int firstLetterOnly, int polyphone,
                   int addBlank, int convertFullWidth, char *overflow = nullptr,
                   int overflowLength = 0);

// 1 when the first bytes of text (at most 20) are well-formed UTF-8 so far, else 0.
int is_utf8_string(const char *text);
