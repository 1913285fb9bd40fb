#pragma once

// What the recent-emoji list of the global settings needs from the emoji tables, which
// live in a layer above the foundation. The emoji layer registers its implementation at
// start; until then the recent-emoji list cannot be built.

#include "core/types.h"

struct EmojiData; // owned by the emoji tables for the life of the process

// The marker that emoji lookup returns for a code that only starts a two-code emoji;
// callers treat it as no emoji.
inline EmojiData *const TwoSymbolEmoji = reinterpret_cast<EmojiData *>(quintptr(1));

class EmojiLookup {
public:
    virtual ~EmojiLookup() = default;

    // The emoji of one code (a basic-plane code unit, or high and low surrogate packed into
    // the high and low 16 bits); null when unknown; TwoSymbolEmoji for a code that only
    // starts a two-code emoji.
    virtual EmojiData *emojiGet(uint32 code) const = 0;

    // The inverse of emojiKey; null when the code is unknown.
    virtual EmojiData *emojiFromKey(uint64 key) const = 0;

    // Code << 32 combined with the second code, or with the colour when it is non-zero and
    // below 0xFFFF0000; else the code alone.
    virtual uint64 emojiKey(const EmojiData *emoji) const = 0;

    // Whether the emoji is written followed by U+FE0F.
    virtual bool emojiHasPostfix(const EmojiData *emoji) const = 0;
};

// The registered lookup, or null. The caller keeps ownership and unregisters (null)
// before destroying it.
const EmojiLookup *emojiLookup();
void setEmojiLookup(const EmojiLookup *lookup);
