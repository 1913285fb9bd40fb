#include "lang/lang.h"

#include "core/textcommands.h"
#include "lang/langtable.h"

#include <climits>
#include <cmath>

LangString lang(LangKey key) {
    return LangTable::valid(key) ? LangTable::values[key] : LangString();
}

LangString langOriginal(LangKey key) {
    if (!LangTable::valid(key)) return LangString();
    const LangString &original = LangTable::originals[key];
    if (original == QLatin1String("{}")) return LangString();
    return original.isEmpty() ? LangTable::values[key] : original;
}

const char *langKeyName(LangKey key) { return LangTable::valid(key) ? LangTable::names[key] : ""; }

LangString LangString::tag(ushort tag, const QString &value) const {
    const QChar *begin = constData();
    const QChar *end = begin + size();
    const ushort wanted = ushort(TextCommandTagSlot + tag);
    for (const QChar *p = begin; p != end;) {
        if (p->unicode() != TextCommand) {
            ++p;
            continue;
        }
        if (end - p >= 4 && p[1].unicode() == TextCommandTagSlot && p[3].unicode() == TextCommand) {
            if (p[2].unicode() != wanted) {
                p += 4;
                continue;
            }
            const int at = int(p - begin);
            QString result;
            result.reserve(size() + value.size() - 4);
            if (at > 0) result.append(begin, at);
            if (!value.isEmpty()) result.append(value);
            if (at + 4 < size()) result.append(p + 4, int(end - p) - 4);
            return result;
        }
        const QChar *after = textSkipCommand(p, end, true);
        p = (after == p) ? p + 1 : after;
    }
    return *this;
}

LangString langCounted(LangKey zeroForm, ushort tag, double value) {
    // A value beyond the 32-bit range (or not a number) counts as not whole rather than
    // overflowing the conversion.
    const bool inRange = value >= double(INT_MIN) && value <= double(INT_MAX);
    const int floor = inRange ? int(std::floor(value)) : 0;
    const int ceil = inRange ? int(std::ceil(value)) : 1;
    int form = 2;
    QString number;
    if (floor == ceil) {
        form = (floor == 0) ? 0 : (floor == 1) ? 1 : 2;
        number = QString::number(floor);
    } else {
        number = QString::number(value, 'g', 6);
    }
    while (form > 0 && lang(LangKey(zeroForm + form)).isEmpty()) --form;
    return lang(LangKey(zeroForm + form)).tag(tag, number);
}
