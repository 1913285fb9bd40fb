#pragma once

// How a string is turned into a rich text: which entities and commands are read, and how
// much of a long text is worth parsing.

#include <Qt>

enum TextParseFlags {
    TextParseMultiline = 0x001,      // newlines make paragraphs
    TextParseLinks = 0x002,          // entities are used (detected or given)
    TextParseRichText = 0x004,       // the text carries in-text commands
    TextParseMentions = 0x008,       // detect mentions
    TextParseHashtags = 0x010,       // detect hashtags
    TextParseBotCommands = 0x020,    // detect bot commands
    TextParseMono = 0x040,           // detect code spans and preformatted blocks
    TextParseMicroblogLinks = 0x100, // mentions and hashtags link to a microblogging site
    TextParsePhotoSiteLinks = 0x400, // the same for a photo-sharing site (without 0x100)
};

struct TextParseOptions {
    int flags;
    int maxw; // with maxh (both positive), limits how much of a long text is parsed
    int maxh;
    Qt::LayoutDirection dir; // Qt::LayoutDirectionAuto: each paragraph finds its own
};
