#pragma once

// Accent folding behind the search keys of filtered lists: accented and decorated Latin
// letters and the fullwidth forms fold to plain ASCII, and diacritics are dropped, so that
// a name matches however its letters were composed.

#include <QString>

// The folded ASCII letter or digit of one code point, or QChar(0) when it does not fold.
// Holds every code point whose canonical decomposition starts with an ASCII letter (as
// that letter in lower case; not the Kelvin and Angstrom signs), further Latin letters
// without such a decomposition, and the fullwidth digits and letters (capitals stay
// capitals). Nothing below U+0080 and nothing of another script folds.
QChar chNoAccent(int code);

// The text without diacritics (chIsDiac) and with every folding letter replaced. A text
// with nothing to change comes back as a shared copy, without allocation.
QString textAccentFold(const QString &text);

// The key a typed query is matched with: trimmed, lower-cased, folded.
QString textSearchKey(const QString &text);
