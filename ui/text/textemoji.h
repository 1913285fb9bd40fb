#pragma once

// What the text engine needs of the emoji tables, which live in a layer above it. The emoji
// layer registers its tables at start; until then no text holds an emoji and no emoticon is
// replaced.

#include "core/emojilookup.h"

#include <QPair>
#include <QString>

// The plain-function form of TextEmojiTables::fromText (see there).
typedef EmojiData *(*TextEmojiFromText)(const QChar *ch, const QChar *end, int &outLength);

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
    // Whether an emoji may start with this unit: asked once for every unit when the tables
    // are registered, so that the engine answers the others itself.
    virtual bool mayStart(ushort unit) const {
        Q_UNUSED(unit);
        return true;
    }
    // A plain function answering as fromText, which the engine then calls directly at every
    // position that may start an emoji instead of going through the virtual call; null to
    // keep the virtual call.
    virtual TextEmojiFromText fromTextFunction() const { return nullptr; }
};

// The registered tables, or null. The caller keeps ownership and unregisters (null) before
// destroying them.
const TextEmojiTables *textEmojiTables();
void setTextEmojiTables(const TextEmojiTables *tables);

namespace TextEmojiPrivate {
// One bit per UTF-16 unit, set when the registered tables may find an emoji starting with it;
// none while no tables are registered.
extern quint64 mayStart[0x10000 / 64];
// The registered tables' lookup, or one that finds nothing while none are registered.
extern TextEmojiFromText lookUpText;
} // namespace TextEmojiPrivate

// The operations of the tables as the engine calls them; without tables they find nothing.
// Asked at nearly every position of a text: the units that start no emoji are answered here.
inline EmojiData *emojiFromText(const QChar *ch, const QChar *end, int &outLength) {
    outLength = 0;
    if (ch >= end) {
        return nullptr;
    }
    const uint unit = ch->unicode();
    if (!((TextEmojiPrivate::mayStart[unit >> 6] >> (unit & 63)) & 1)) {
        return nullptr;
    }
    int length = 0;
    EmojiData *result = TextEmojiPrivate::lookUpText(ch, end, length);
    if (!result || length <= 0 || length > end - ch) {
        return nullptr;
    }
    outLength = length;
    return result;
}
QString emojiString(const EmojiData *emoji);
void emojiFind(const QChar *ch, const QChar *end, const QChar *&newEnd, uint32 &code);
EmojiData *emojiGet(uint32 code);
EmojiData *emojiFromKey(uint64 key);
EmojiFields emojiFields(const EmojiData *emoji);
