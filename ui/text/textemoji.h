#pragma once

// What the text engine needs of the emoji tables, which live in a layer above it. The emoji
// layer registers its tables at start; until then no text holds an emoji and no emoticon is
// replaced.

#include "core/emojilookup.h"

#include <QPair>
#include <QString>

// One emoji record's fields as the engine reads them.
struct EmojiFields {
    uint32 code = 0;
    uint32 code2 = 0;   // second code, 0 when none
    uint32 color = 0;   // not 0 when the emoji has skin-tone variants
    ushort postfix = 0; // the variation selector that must follow it in text, 0 when none
};

class TextEmojiTables {
public:
    virtual ~TextEmojiTables() = default;

    // The emoji whose code units begin at ch, never reaching past end, or null; outLength
    // covers the whole sequence and a U+FE0F after it.
    virtual EmojiData *fromText(const QChar *ch, const QChar *end, int &outLength) const = 0;
    // The emoji's UTF-16 text.
    virtual QString string(const EmojiData *emoji) const = 0;
    // A text emoticon starting at ch: sets its end and the emoji code; leaves code 0 when
    // none starts there.
    virtual void find(const QChar *ch, const QChar *end, const QChar *&newEnd,
                      uint32 &code) const = 0;
    // The emoji of one code, null, or TwoSymbolEmoji.
    virtual EmojiData *get(uint32 code) const = 0;
    // The emoji of a variant key (code, or code and colour), or null.
    virtual EmojiData *fromKey(uint64 key) const = 0;
    virtual EmojiFields fields(const EmojiData *emoji) const = 0;
    // The basic-plane units, besides '#', '*', the digits and the high surrogates, that may
    // start an emoji lie in [first, second]: the engine answers every other unit itself.
    virtual QPair<ushort, ushort> basicRange() const {
        return qMakePair(ushort(0), ushort(0xFFFF));
    }
};

// The registered tables, or null. The caller keeps ownership and unregisters (null) before
// destroying them.
const TextEmojiTables *textEmojiTables();
void setTextEmojiTables(const TextEmojiTables *tables);

namespace TextEmojiPrivate {
// The registered tables' basic range; empty while none are registered.
extern ushort firstBasic, lastBasic;
EmojiData *lookUpText(const QChar *ch, const QChar *end, int &outLength);
} // namespace TextEmojiPrivate

// The operations of the tables as the engine calls them; without tables they find nothing.
// Asked at nearly every position of a text: the units that start no emoji are answered here.
inline EmojiData *emojiFromText(const QChar *ch, const QChar *end, int &outLength) {
    if (ch < end) {
        // '#', '*' and the digits start keycaps; tested without a branch, so that spaces and
        // letters take one road.
        constexpr quint64 kKeycapStarts =
            (quint64(1) << '#') | (quint64(1) << '*') | (quint64(0x3FF) << '0');
        const ushort unit = ch->unicode();
        const quint64 keycap = (kKeycapStarts >> (unit & 63)) & quint64(unit < 64);
        const bool none =
            (unit < TextEmojiPrivate::firstBasic)
                ? !keycap
                : (unit > TextEmojiPrivate::lastBasic && !QChar::isHighSurrogate(unit));
        if (none) {
            outLength = 0;
            return nullptr;
        }
    }
    return TextEmojiPrivate::lookUpText(ch, end, outLength);
}
QString emojiString(const EmojiData *emoji);
void emojiFind(const QChar *ch, const QChar *end, const QChar *&newEnd, uint32 &code);
EmojiData *emojiGet(uint32 code);
EmojiData *emojiFromKey(uint64 key);
EmojiFields emojiFields(const EmojiData *emoji);
