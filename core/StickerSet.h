#pragma once

// A sticker set as the settings keep it, by its id. Sticker sets are not kept in this client
// yet: the settings hold the sets by id and their order, and the history layer empties them
// when it clears, so a set carries nothing beyond the id it is filed under.

#include "core/types.h"

struct StickerSet {
    uint64 id = 0;
};
