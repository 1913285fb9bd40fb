#pragma once

// Character classes of the text engine: every part that cuts, trims, links or selects text
// judges single UTF-16 code units through these predicates, so the sets must not drift.
// A character outside the Basic Multilingual Plane arrives as two surrogate halves, each
// judged alone. Inline and table-free but for the toolkit's own property lookup: they run
// once per character in the parser and the entity detector.

#include <QChar>

// The marker that opens and closes an in-text command (core/textcommands.h).
constexpr ushort TextCommand = 0x0010;

// The text parser keeps at most this many diacritics after one symbol.
constexpr int chMaxDiacAfterSymbol() { return 2; }

// Whether the platform's text system mis-shapes the Oriya combining marks, so that they
// are dropped as bad characters. Off unless the platform layer turns it on at start (the
// macOS text system from 10.11 on needs it); Linux never does.
extern bool gTextOriyaMarksBad;
inline bool cTextOriyaMarksBad() { return gTextOriyaMarksBad; }
inline void cSetTextOriyaMarksBad(bool bad) { gTextOriyaMarksBad = bad; }

inline bool chIsDiac(QChar ch) {
    return ch.category() == QChar::Mark_NonSpacing || ch.unicode() == 0x0674;
}

// Spaces: the toolkit's white space, every control below U+0020 (but for the command
// marker in rich text), the separators U+2028/U+2029, U+FFFC and the soft hyphen.
inline bool chIsSpace(QChar ch, bool rich = false) {
    const ushort u = ch.unicode();
    return ch.isSpace() || (u < 0x20 && !(rich && u == TextCommand)) || u == 0x2029 ||
           u == 0x2028 || u == 0xFFFC || u == 0x00AD;
}

// Characters the engine drops.
inline bool chIsBad(QChar ch) {
    const ushort u = ch.unicode();
    return u == 0 || (u >= 0x2028 && u < 0x202D) || (u >= 0xFE00 && u < 0xFE0F) ||
           (u >= 0x007F && u < 0x00A0 && u != 0x009C) ||
           (gTextOriyaMarksBad && u >= 0x0B00 && u <= 0x0B7F && chIsDiac(ch));
}

// Cut from the ends of a message. The space test is the plain-text one, so the command
// marker is trimmed unless the text is rich.
inline bool chIsTrimmed(QChar ch, bool rich = false) {
    return (!rich || ch.unicode() != TextCommand) && (chIsSpace(ch) || chIsBad(ch));
}

// Control characters and separators that the message input replaces by U+0020.
inline bool chReplacedBySpace(QChar ch) {
    const ushort u = ch.unicode();
    return u <= 0x02 || (u >= 0x07 && u <= 0x09) || (u >= 0x0B && u <= 0x1F) || u == 0x030A ||
           u == 0x0333 || u == 0x033F || (u >= 0x2028 && u <= 0x202D);
}

inline bool chIsNewline(QChar ch) { return ch.unicode() == 0x000A || ch.unicode() == 0x009C; }

inline bool chIsParagraphSeparator(QChar ch) { return ch.unicode() == 0x000A; }

inline bool chIsLinkEnd(QChar ch) {
    return ch.unicode() == TextCommand || chIsBad(ch) || chIsSpace(ch) || chIsNewline(ch) ||
           ch.isSurrogate();
}

// Punctuation a link does not keep as its last character.
inline bool chIsAlmostLinkEnd(QChar ch) {
    switch (ch.unicode()) {
    case '!':
    case '"':
    case '\'':
    case ',':
    case '.':
    case ':':
    case '?': return true;
    }
    return false;
}

// Only ASCII separates words here: not the backslash, not "_", not U+0009, nothing above
// U+007E.
inline bool chIsWordSeparator(QChar ch) {
    const ushort u = ch.unicode();
    return u == 0x0A || u == 0x20 || (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) ||
           u == 0x5B || u == 0x5D || u == 0x5E || u == 0x60 || (u >= 0x7B && u <= 0x7E);
}

inline bool chIsSentenceEnd(QChar ch) {
    const ushort u = ch.unicode();
    return u == '.' || u == '?' || u == '!';
}

inline bool chIsSentencePartEnd(QChar ch) {
    const ushort u = ch.unicode();
    return u == ',' || u == ':' || u == ';';
}
