#pragma once

// The length limits of the texts the contact and membership boxes send: a text is measured
// after trimming white space at both ends, in UTF-16 code units (a character outside the
// basic multilingual plane counts 2), as the server counts them.

#include <QString>

namespace BoxTextLimits {

// Group names, aliases, nicknames and the comments of requests.
constexpr int kNameLimit = 15;
// One of the own labels.
constexpr int kLabelLimit = 20;

// Whether the text, trimmed, has at most `limit` code units.
inline bool fits(const QString &text, int limit) { return text.trimmed().size() <= limit; }

} // namespace BoxTextLimits
