#pragma once

// The language table: every text the program shows, by key. The table is filled with the
// built-in English texts during static initialisation, a language file may replace texts
// at start (lang/langloaderplain.h), and from then on it is only read, from any thread,
// without a lock.
//
// A tag inside a text is the in-text command U+0010, U+0020, U+0020 + tag index, U+0010.
// Texts with tags are filled only through the generated tag functions (lang/lang_auto.h,
// included at the end of this header): lng_<key>(lngtag_<tag>, value, ...).

#include "lang/lang_keys.h"

#include <QString>

class LangString : public QString {
public:
    LangString() = default;
    LangString(const QString &text) : QString(text) {}
    LangString(const LangString &other) = default;
    LangString(LangString &&other) = default;
    LangString &operator=(const QString &text) {
        QString::operator=(text);
        return *this;
    }
    LangString &operator=(const LangString &other) = default;
    LangString &operator=(LangString &&other) = default;
    ~LangString() = default;

    // A copy in which the first marker of `tag` holds `value`. Other in-text commands are
    // stepped over whole, so a marker inside another command's argument is never taken.
    // Without such a marker the text comes back unchanged.
    LangString tag(ushort tag, const QString &value) const;
};

// The key's current text; empty for a value outside the table.
LangString lang(LangKey key);

// The built-in text, also after a language file replaced the key; empty outside the table.
LangString langOriginal(LangKey key);

// The key's name ("lng_reconnecting__tagged"); "" (never null) outside the table.
const char *langKeyName(LangKey key);

// The counted form of `value`: `zeroForm` is form 0 of a counted tag, forms 1 and 2 are the
// next two keys. A whole 0 takes form 0, a whole 1 form 1, anything else form 2; an empty
// form gives way to the one below it (form 0 is used even when empty). The first marker
// of `tag` in the chosen form receives the number.
LangString langCounted(LangKey zeroForm, ushort tag, double value);

#include "lang/lang_auto.h"
