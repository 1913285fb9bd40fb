/*
 * Holds one process-wide pointer, null at first, read and replaced without a lock.
 */
#include "core/emojilookup.h"

namespace {
const EmojiLookup *_emojiLookup = nullptr;
} // namespace

const EmojiLookup *emojiLookup() { return _emojiLookup; }

void setEmojiLookup(const EmojiLookup *lookup) { _emojiLookup = lookup; }
