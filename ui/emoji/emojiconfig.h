#pragma once

// The emoji vocabulary of the client: one static table of 1,604 emoji, each tied to a cell of
// the sprite sheets; the lookups from UTF-16 text to an emoji and back; the 64-bit emoji key
// under which an emoji is stored in the settings, cached and named inside editable documents;
// the text emoticons; and the lists of the emoji panel's categories.
//
// The lookups the text engine calls by name (emojiFromText, emojiString, emojiFind, the
// one-code emojiGet and emojiFromKey) are declared by ui/text/textemoji.h and answered by the
// tables emojiInit registers; the other operations are here. Everything runs on the user
// interface thread.

#include "core/types.h"
#include "ui/text/textemoji.h"

#include <QString>
#include <QVector>

// One emoji of the table. Rows live in one static array for the whole run and are never moved
// or freed, so a pointer to one may be kept anywhere.
struct EmojiData {
    constexpr EmojiData(uint16 column, uint16 row, uint32 code, uint32 secondCode, uint16 length,
                        uint16 postfix, uint32 color)
        : column(column),
          row(row),
          code(code),
          secondCode(secondCode),
          length(length),
          postfix(postfix),
          color(color) {}

    uint16 column, row; // the cell in the sprite sheet, 0..39 and 0..40
    // The first element packed from its UTF-16 units: the unit, a surrogate pair as high << 16
    // | low, a keycap as its base character << 16 | 0x20E3, a joined sequence as
    // 0xFFFF0000 | its number. A skin-tone variant keeps its base's code.
    uint32 code;
    uint32 secondCode; // a flag's second letter as a packed pair, else 0
    uint16 length;     // UTF-16 units in text, a trailing U+FE0F not counted
    uint16 postfix;    // 0xFE0F when the emoji is written with it, else 0
    // 0: no skin tones; 0xFFFF0000 | i: a base whose five variants are rows i .. i + 4;
    // otherwise this row is a variant and the value is its modifier as a packed pair.
    uint32 color;
};
typedef const EmojiData *EmojiPtr;
typedef QVector<EmojiPtr> EmojiPack;

// The tabs of the emoji panel: the recent emoji, then the seven categories.
enum DBIEmojiTab {
    dbietRecent = -1,
    dbietPeople = 0,
    dbietNature = 1,
    dbietFood = 2,
    dbietActivity = 3,
    dbietTravel = 4,
    dbietObjects = 5,
    dbietSymbols = 6,
};

// The sprite sheets: 40 columns by 41 rows of square cells, one sheet per interface scale.
// EmojiSizes gives the cell side in pixels and EmojiNames the resource of each index.
constexpr int kEmojiSheetCount = 5;
constexpr int kEmojiSheetColumns = 40;
constexpr int kEmojiSheetRows = 41;
extern const int EmojiSizes[kEmojiSheetCount];
extern const char *const EmojiNames[kEmojiSheetCount];

// The index of the main sheet (-1 until emojiInit), its cell side and its resource name. The
// large sheet is the one at EIndex + 1.
extern int EIndex;
extern int ESize;
extern QString EName;

// Chooses the sheet for the current screen (a high-density screen: 200 %; else the interface
// scale 100 %..200 %) and registers the tables with the foundation and the text engine. Called
// once at start, before any lookup; until then every lookup finds nothing.
void emojiInit();

// The flag of two packed regional-indicator letters, or null.
EmojiPtr emojiGet(uint32 code, uint32 secondCode);
// The joined sequence that starts at from in the text ending at end, or null.
EmojiPtr emojiGet(const QChar *from, const QChar *end);
// The skin-tone variant of a base for a modifier packed as a pair (0xD83CDFFB..0xD83CDFFF);
// the emoji itself for null, an emoji without variants or any other modifier.
EmojiPtr emojiGet(EmojiPtr emoji, uint32 modifier);
// The text of joined sequence n; empty for n outside 0..18.
QString emojiGetSequence(int n);

// The key an emoji is stored and cached under: code << 32 | secondCode for a flag, code << 32
// | modifier for a variant, else the code. Keys come from codes only, never from rows.
uint64 emojiKey(EmojiPtr emoji);
// The emoji of an image name "emoji://e." followed by the key in lowercase hexadecimal; null
// when the rest of the name is no key of an emoji.
EmojiPtr emojiFromUrl(const QString &name);
// The image name of an emoji inside an editable document.
QString emojiUrl(EmojiPtr emoji);

// A copy of text with every emoji replaced by replacement.
QString emojiReplaceText(const QString &text, const QString &replacement);

// Whether a text position may border an emoticon: any may; the text engine decides whether
// the letters around an emoticon forbid replacing it.
inline bool emojiEdge(const QChar *) { return true; }

// The emoji of a tab: the recent emoji in their current order, or a category's list.
EmojiPack emojiPack(DBIEmojiTab tab);
int emojiPackCount(DBIEmojiTab tab);
