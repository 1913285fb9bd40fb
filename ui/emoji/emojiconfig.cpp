/*
 * Converts emoji between text, packed codes, 64-bit keys and rows of the generated table, and
 * picks the sprite sheet for the screen scale. emojiInit comes first: it sets the sheet and the
 * row pointer that the lookups from text, codes and keys test, then registers two adapters through
 * which the text engine and the recent list reach the same functions. Text goes through
 * emojiAtText to a row; emojiKey turns a row into a number that emojiOfKey resolves again. Flags,
 * skin tones and joined sequences need more than one code, so each has its own emojiGet overload.
 */
#include "ui/emoji/emojiconfig.h"

#include "core/emojilookup.h"
#include "core/settings.h"
#include "ui/emoji/emojitable.h"

#include <algorithm>

// The sheets are compiled into this library; a static library keeps them only when referenced.
static void initEmojiResources() { Q_INIT_RESOURCE(emoji); }

// Runs parallel to EmojiNames: one index picks both, so index 3 means 36 and the 200x sheet. A new
// size needs its sheet at the same place.
const int EmojiSizes[kEmojiSheetCount] = {18, 22, 27, 36, 45};
const char *const EmojiNames[kEmojiSheetCount] = {
    ":/gui/art/emoji.webp",      ":/gui/art/emoji_125x.webp", ":/gui/art/emoji_150x.webp",
    ":/gui/art/emoji_200x.webp", ":/gui/art/emoji_250x.webp",
};

// The chosen sheet, written by emojiInit; -1, 0 and an empty name mean that it has not run.
int EIndex = -1;
int ESize = 0;
QString EName;

namespace {

constexpr ushort kEmojiVariationSelector = 0xFE0F;
constexpr ushort kEmojiJoiner = 0x200D;
constexpr ushort kEmojiKeycapMark = 0x20E3;
// The skin tones U+1F3FB to U+1F3FF as packed pairs: the high surrogate in the upper 16 bits, the
// low one in the lower 16.
constexpr uint32 kEmojiFirstModifier = 0xD83CDFFBU;
constexpr uint32 kEmojiLastModifier = 0xD83CDFFFU;
// An upper half of 0xFFFF is no surrogate, so it cannot clash with a packed pair. In a code the
// lower half is then a sequence index, in a color field the row of the first skin-tone variant.
constexpr uint32 kEmojiSequenceCode = 0xFFFF0000U;
constexpr uint32 kEmojiEyeCode = 0xD83DDC41U;          // U+1F441
constexpr uint32 kEmojiSpeechBubbleCode = 0xD83DDDE8U; // U+1F5E8
constexpr uint32 kEmojiManCode = 0xD83DDC68U;          // U+1F468
constexpr uint32 kEmojiWomanCode = 0xD83DDC69U;        // U+1F469
constexpr int kEmojiEyeSequence = 18;
const QLatin1String kEmojiUrlPrefix("emoji://e.");

// The rows once emojiInit has run: every lookup finds nothing before.
const EmojiData *emojiRows = nullptr;

inline bool emojiIsHigh(ushort unit) { return (unit & 0xFC00) == 0xD800; }
inline bool emojiIsLow(ushort unit) { return (unit & 0xFC00) == 0xDC00; }
inline bool emojiIsKeycapBase(ushort unit) {
    return (unit >= '0' && unit <= '9') || unit == '#' || unit == '*';
}
// Reads two units, so the caller must have checked that both exist. 0xD83D and 0xDC68 pack to
// 0xD83DDC68.
inline uint32 emojiPair(const QChar *at) {
    return (uint32(at[0].unicode()) << 16) | at[1].unicode();
}
// The color field has three meanings: 0 for an emoji without tones, 0xFFFF above a row number for
// a base that has variants, and otherwise the variant's own packed modifier.
inline bool emojiHasVariants(EmojiPtr emoji) {
    return (emoji->color & kEmojiSequenceCode) == kEmojiSequenceCode;
}
inline bool emojiIsVariant(EmojiPtr emoji) { return emoji->color && !emojiHasVariants(emoji); }

// The interfaces below this layer hand out non-const pointers; the rows are never written.
inline EmojiData *emojiUnconst(EmojiPtr emoji) { return const_cast<EmojiData *>(emoji); }

// The row of a basic-plane unit or of a surrogate pair, kTwoSymbolRow for a regional-indicator
// letter, or kNoRow: lookups in the generated mappings, no search. A pair's low unit that is no
// low surrogate finds no row.
inline int emojiRowOfUnit(uint32 unit) {
    using namespace EmojiTable;
    // One unsigned comparison checks both ends: a unit below the first code wraps to a huge number
    // and fails too.
    if (unit - kFirstBasicCode > kLastBasicCode - kFirstBasicCode) {
        return kNoRow;
    }
    // Two steps: the high byte picks a page, the low byte a cell. U+2764 reads page entry 0x27,
    // then column 0x64; a negative page has no emoji.
    const int page = kBasicPageIndex[unit >> 8];
    return (page < 0) ? kNoRow : kBasicRows[page][unit & 0xFF];
}
inline int emojiRowOfPair(uint32 high, uint32 low) {
    using namespace EmojiTable;
    // Both differences are unsigned, so a value below its start wraps and fails the upper bound.
    // 0xDC68 gives column 0x68.
    const uint32 page = high - kFirstPairHigh, column = low - 0xDC00;
    return (page < uint32(kPairHighCount) && column < 0x400) ? kPairRows[page][column] : kNoRow;
}
// The keycap row of '#', '*' or a digit.
inline int emojiKeycapRow(uint32 base) {
    using namespace EmojiTable;
    // The keycap rows follow the order '#', '*', '0' to '9', so '7' is at kFirstKeycapRow + 9.
    switch (base) {
    case '#': return kFirstKeycapRow;
    case '*': return kFirstKeycapRow + 1;
    }
    return (base >= '0' && base <= '9') ? kFirstKeycapRow + 2 + int(base - '0') : kNoRow;
}

// The row of one packed code (a skin-tone base, never a variant), kTwoSymbolRow for a
// regional-indicator letter, or kNoRow.
int emojiRowOfCode(uint32 code) {
    using namespace EmojiTable;
    // Packed codes come in four forms, told apart by the upper half: zero for a single unit, a
    // high surrogate for a pair, a keycap's base character above U+20E3 (0x003520E3 for '5'), and
    // 0xFFFF above a sequence index.
    if (code < 0x10000) {
        return emojiRowOfUnit(code);
    }
    const uint32 high = code >> 16, low = code & 0xFFFF;
    if (emojiIsHigh(ushort(high))) {
        return emojiRowOfPair(high, low);
    }
    if (low == kEmojiKeycapMark) {
        return emojiKeycapRow(high);
    }
    if (high == 0xFFFF) {
        return (low < uint32(kSequenceCount)) ? kFirstSequenceRow + int(low) : kNoRow;
    }
    return kNoRow;
}

EmojiPtr emojiOfCode(uint32 code) {
    if (!emojiRows) {
        return nullptr;
    }
    const int row = emojiRowOfCode(code);
    if (row >= 0) {
        return emojiRows + row;
    }
    // TwoSymbolEmoji is a marker and not a row: it says that a second letter is needed, so callers
    // compare against it before reading fields.
    return (row == EmojiTable::kTwoSymbolRow) ? TwoSymbolEmoji : nullptr;
}

// The index of a regional-indicator letter packed as a pair, or -1.
int emojiRegionalLetter(uint32 code) {
    // The packed first letter, A. The letter C is 0xD83CDDE8 and gives 2.
    constexpr uint32 kFirst = 0xD83CDDE6U;
    return (code >= kFirst && code < kFirst + EmojiTable::kRegionalLetterCount) ? int(code - kFirst)
                                                                                : -1;
}

void emojiAppendPacked(QString &text, uint32 packed) {
    // Writes the upper unit first, so 0x003520E3 becomes '5' and then U+20E3. Sequence codes must
    // not come here, since their halves are not characters.
    if (packed >= 0x10000) {
        text.append(QChar(ushort(packed >> 16)));
    }
    text.append(QChar(ushort(packed & 0xFFFF)));
}

// The emoji at the start of [from, end) and the units it covers, a U+FE0F after it included;
// null with outLength 0 when none starts there. Every unit is read only after a test that it
// lies before end. Asked at every position of a text that may start an emoji, so the lengths
// come from the kind of code (the table's tests pin them: one unit, a pair, a keycap's two, a
// flag's four, a variant two more than its base) and a row is read only for a skin tone or a
// joined sequence.
EmojiData *emojiAtText(const QChar *from, const QChar *end, int &outLength) {
    using namespace EmojiTable;
    outLength = 0;
    if (!emojiRows || !from || from >= end) {
        return nullptr;
    }
    const ptrdiff_t left = end - from;
    const uint32 first = from[0].unicode();
    int row = kNoRow;
    int length = 1;
    if (emojiIsHigh(ushort(first))) {
        // A high surrogate at the very end has no partner to read.
        if (left < 2) {
            return nullptr;
        }
        row = emojiRowOfPair(first, from[1].unicode());
        length = 2;
        if (row == kTwoSymbolRow) {
            // A flag: two regional-indicator letters that name one.
            EmojiPtr flag = (left >= 4) ? emojiGet(emojiPair(from), emojiPair(from + 2)) : nullptr;
            row = flag ? int(flag - emojiRows) : kNoRow;
            length = 4;
        } else if (row >= 0 && left >= 3 && from[2].unicode() == kEmojiJoiner) {
            // With no known sequence, row and length stay those of the first emoji, and the joiner
            // is left in the text after it.
            if (EmojiPtr sequence = emojiGet(from, end)) {
                row = int(sequence - emojiRows);
                length = sequence->length;
            }
        }
    } else if (emojiIsKeycapBase(ushort(first)) && left >= 2) {
        const ushort second = from[1].unicode();
        if (second == kEmojiKeycapMark) {
            row = emojiKeycapRow(first);
            length = 2;
        } else if (second == kEmojiVariationSelector && left >= 3 &&
                   from[2].unicode() == kEmojiKeycapMark) {
            // Read with its selector, which is counted, and nothing after it.
            outLength = 3;
            return emojiUnconst(emojiRows + emojiKeycapRow(first));
        } else {
            row = emojiRowOfUnit(first);
        }
    } else {
        row = emojiRowOfUnit(first);
    }
    if (row < 0) {
        return nullptr;
    }
    if (length < left && from[length].unicode() == kEmojiVariationSelector) {
        ++length;
    }
    // A skin-tone modifier joins its base, with or without a U+FE0F between them.
    if (left - length >= 2 && from[length].unicode() == ushort(kEmojiFirstModifier >> 16)) {
        // Unsigned again: low units below 0xDFFB wrap past the range. U+1F3FD has low unit 0xDFFD
        // and gives 2.
        const uint32 modifier = uint32(from[length + 1].unicode()) - (kEmojiFirstModifier & 0xFFFF);
        if (modifier <= kEmojiLastModifier - kEmojiFirstModifier &&
            emojiHasVariants(emojiRows + row)) {
            // The five variants lie in consecutive rows in tone order, so the tone's offset is
            // added to the first variant's row. A base without variants leaves the modifier
            // unconsumed.
            row = int(emojiRows[row].color & 0xFFFF) + int(modifier);
            length += 2;
            // The longest such form is a pair, a selector, a modifier and a selector: 2 + 1 + 2 +
            // 1 = 6 units.
            if (length < left && from[length].unicode() == kEmojiVariationSelector) {
                ++length;
            }
        }
    }
    outLength = length;
    return emojiUnconst(emojiRows + row);
}

// The text emoticons with their emoji as packed codes; where one is the start of another,
// the longer one is taken when it matches.
struct EmojiEmoticon {
    const char *text;
    uint32 code;
};
const EmojiEmoticon kEmojiEmoticons[] = {
    {"3(", 0xD83DDE14U},        {"3-)", 0xD83DDE0CU},    {"8-)", 0xD83DDE0DU},
    {"8o", 0xD83DDE32U},        {"8|", 0xD83DDE33U},     {":'(", 0xD83DDE22U},
    {":((", 0xD83DDE29U},       {":-(", 0xD83DDE1EU},    {":-)", 0xD83DDE0AU},
    {":-*", 0xD83DDE1AU},       {":-D", 0xD83DDE03U},    {":-p", 0xD83DDE0BU},
    {":X", 0xD83DDE37U},        {":]", 0xD83DDE0FU},     {":_(", 0xD83DDE2DU},
    {":dislike:", 0xD83DDC4EU}, {":grin:", 0xD83DDE01U}, {":joy:", 0xD83DDE02U},
    {":kiss:", 0xD83DDC8BU},    {":like:", 0xD83DDC4DU}, {":o", 0xD83DDE28U},
    {":ok:", 0xD83DDC4CU},      {":up:", 0x261DU},       {":v:", 0x270CU},
    {":|", 0xD83DDE10U},        {";-)", 0xD83DDE09U},    {";-P", 0xD83DDE1CU},
    {";o", 0xD83DDE30U},        {"<3", 0x2764U},         {">(", 0xD83DDE20U},
    {">((", 0xD83DDE21U},       {"B-)", 0xD83DDE0EU},    {"O:)", 0xD83DDE07U},
    {"xD", 0xD83DDE06U},        {"}:)", 0xD83DDE08U},
};

// A quick filter before the table is scanned. It must list the first character of each emoticon in
// kEmojiEmoticons, or a new entry would not be found.
inline bool emojiStartsEmoticon(ushort unit) {
    switch (unit) {
    case '3':
    case '8':
    case ':':
    case ';':
    case '<':
    case '>':
    case 'B':
    case 'O':
    case 'x':
    case '}': return true;
    }
    return false;
}

void emojiFindEmoticon(const QChar *from, const QChar *end, const QChar *&emoticonEnd,
                       uint32 &code) {
    // Without a match both output arguments stay untouched, so the caller has to set them
    // beforehand.
    if (!emojiRows || !from || from >= end || !emojiStartsEmoticon(from->unicode())) {
        return;
    }
    int bestLength = 0;
    uint32 bestCode = 0;
    for (const EmojiEmoticon &emoticon : kEmojiEmoticons) {
        int length = 0;
        while (emoticon.text[length] && from + length < end &&
               from[length].unicode() == ushort(uchar(emoticon.text[length]))) {
            ++length;
        }
        // Reaching the terminating zero means that the whole emoticon matched. For ">((" the entry
        // ">(" gives 2 and ">((" then 3, so the order of the table does not matter.
        if (!emoticon.text[length] && length > bestLength) {
            bestLength = length;
            bestCode = emoticon.code;
        }
    }
    if (bestLength) {
        emoticonEnd = from + bestLength;
        code = bestCode;
    }
}

EmojiPtr emojiOfKey(uint64 key) {
    // Undoes emojiKey: a zero upper half means that the lower half is the whole code; otherwise
    // the upper half is the code and the lower half a flag's second letter or a skin tone.
    const uint32 high = uint32(key >> 32), low = uint32(key & 0xFFFFFFFFU);
    const uint32 code = high ? high : low;
    const uint32 second = high ? low : 0;
    EmojiPtr emoji = emojiOfCode(code);
    if (emoji == TwoSymbolEmoji) {
        return emojiGet(code, second);
    }
    // A second part that is no skin tone falls back to the base emoji, whereas an unknown second
    // letter of a flag gives null.
    if (emoji && emoji->color && second) {
        return emojiGet(emoji, second);
    }
    return emoji;
}

QString emojiText(EmojiPtr emoji) {
    if (!emoji || emoji == TwoSymbolEmoji) {
        return QString();
    }
    if (emoji->code >= kEmojiSequenceCode) {
        return emojiGetSequence(int(emoji->code & 0xFFFF));
    }
    QString result;
    // The longest result: two units each for code, second code and tone, plus one for the postfix.
    result.reserve(7);
    emojiAppendPacked(result, emoji->code);
    if (emoji->secondCode) {
        emojiAppendPacked(result, emoji->secondCode);
    }
    // The color of a base holds a row number, which must not get into the text; a variant's is a
    // real character.
    if (emojiIsVariant(emoji)) {
        emojiAppendPacked(result, emoji->color);
    }
    if (emoji->postfix) {
        result.append(QChar(emoji->postfix));
    }
    return result;
}

// What the text engine reads of the table.
class EmojiTextTables final : public TextEmojiTables {
public:
    EmojiData *fromText(const QChar *ch, const QChar *end, int &outLength) const override {
        return emojiAtText(ch, end, outLength);
    }
    QString string(const EmojiData *emoji) const override { return emojiText(emoji); }
    void find(const QChar *ch, const QChar *end, const QChar *&newEnd,
              uint32 &code) const override {
        emojiFindEmoticon(ch, end, newEnd, code);
    }
    EmojiData *get(uint32 code) const override { return emojiUnconst(emojiOfCode(code)); }
    EmojiData *fromKey(uint64 key) const override { return emojiUnconst(emojiOfKey(key)); }
    EmojiFields fields(const EmojiData *emoji) const override {
        return EmojiFields{emoji->code, emoji->secondCode, emoji->color, emoji->postfix};
    }
    // What emojiAtText can find: a keycap, a pair of the mapped planes, a mapped unit.
    bool mayStart(ushort unit) const override {
        // May say yes where emojiAtText then finds nothing, as for a digit without its keycap
        // mark. The reverse would make a caller that asks here first miss an emoji.
        return emojiIsKeycapBase(unit) ||
               (unit >= EmojiTable::kFirstPairHigh &&
                unit < EmojiTable::kFirstPairHigh + EmojiTable::kPairHighCount) ||
               emojiRowOfUnit(unit) >= 0;
    }
    TextEmojiFromText fromTextFunction() const override { return emojiAtText; }
};

// What the foundation's recent-emoji list reads of the table.
class EmojiSettingsLookup final : public EmojiLookup {
public:
    EmojiData *emojiGet(uint32 code) const override { return emojiUnconst(emojiOfCode(code)); }
    EmojiData *emojiFromKey(uint64 key) const override { return emojiUnconst(emojiOfKey(key)); }
    // The scope operator picks the free function; without it the member would call itself.
    uint64 emojiKey(const EmojiData *emoji) const override { return ::emojiKey(emoji); }
    bool emojiHasPostfix(const EmojiData *emoji) const override {
        return emoji && emoji != TwoSymbolEmoji && emoji->postfix;
    }
};

// Both live as long as the program, because emojiInit hands out their addresses.
const EmojiTextTables emojiTextTables;
const EmojiSettingsLookup emojiSettingsLookup;

} // namespace

// Reads the scale at the time of the call, so a later change of scale takes effect only through
// another call. A retina screen takes the double-size sheet whatever the scale is.
void emojiInit() {
    initEmojiResources();
    if (cRetina()) {
        EIndex = 3;
    } else {
        switch (cScale()) {
        case dbisOneAndQuarter: EIndex = 1; break;
        case dbisOneAndHalf: EIndex = 2; break;
        case dbisTwo: EIndex = 3; break;
        default: EIndex = 0; break;
        }
    }
    ESize = EmojiSizes[EIndex];
    EName = QString::fromLatin1(EmojiNames[EIndex]);
    // Set before the adapters are registered, so that whoever gets them can already look rows up.
    emojiRows = EmojiTable::kRows;
    setEmojiLookup(&emojiSettingsLookup);
    setTextEmojiTables(&emojiTextTables);
}

EmojiPtr emojiGet(uint32 code, uint32 secondCode) {
    const int first = emojiRegionalLetter(code), second = emojiRegionalLetter(secondCode);
    if (!emojiRows || first < 0 || second < 0) {
        return nullptr;
    }
    // The order of the letters counts: D and E have indexes 3 and 4 and read kFlagRows[3][4]. A
    // negative entry means that the two letters name no flag.
    const int row = EmojiTable::kFlagRows[first][second];
    return (row >= 0) ? emojiRows + row : nullptr;
}

EmojiPtr emojiGet(const QChar *from, const QChar *end) {
    if (!emojiRows || !from || from >= end) {
        return nullptr;
    }
    // The eye with the speech bubble is two pairs around a joiner, 2 + 1 + 2 = 5 units, too short
    // for the family and couple test below.
    const ptrdiff_t left = end - from;
    if (left >= 5 && from[2].unicode() == kEmojiJoiner && emojiPair(from) == kEmojiEyeCode &&
        emojiPair(from + 3) == kEmojiSpeechBubbleCode) {
        return emojiOfCode(kEmojiSequenceCode | kEmojiEyeSequence);
    }
    // Three members and two joiners take 8 units; a fourth member with its joiner makes 11.
    if (left < 8 || from[2].unicode() != kEmojiJoiner || from[5].unicode() != kEmojiJoiner) {
        return nullptr;
    }
    const uint32 first = emojiPair(from);
    if (first != kEmojiManCode && first != kEmojiWomanCode) {
        return nullptr;
    }
    // The second member is a pair or U+2764 U+FE0F: either packs as two units.
    const uint32 members[4] = {
        first,
        emojiPair(from + 3),
        emojiPair(from + 6),
        (left >= 11 && from[8].unicode() == kEmojiJoiner) ? emojiPair(from + 9) : 0,
    };
    // Four members are tried before three, since a family of four may begin with a known family of
    // three, and its last member would be left behind as a separate emoji.
    for (const int count : {4, 3}) {
        if (count == 4 && !members[3]) {
            continue;
        }
        for (int n = 0; n < EmojiTable::kSequenceCount; ++n) {
            const uint32 *sequence = EmojiTable::kSequenceMembers[n];
            const int size = sequence[3] ? 4 : sequence[2] ? 3 : 2;
            // The size must agree as well: comparing three members alone would also accept a
            // four-member sequence that starts with them.
            if (size == count && std::equal(sequence, sequence + count, members)) {
                return emojiOfCode(kEmojiSequenceCode | uint32(n));
            }
        }
    }
    return nullptr;
}

// Gives back its argument, null and the marker included, when there is no tone to apply. A color
// of 0xFFFF0200 with the modifier 0xD83CDFFD gives row 0x202.
EmojiPtr emojiGet(EmojiPtr emoji, uint32 modifier) {
    if (!emoji || emoji == TwoSymbolEmoji || !emojiHasVariants(emoji) ||
        modifier < kEmojiFirstModifier || modifier > kEmojiLastModifier) {
        return emoji;
    }
    return EmojiTable::kRows + (emoji->color & 0xFFFF) + (modifier - kEmojiFirstModifier);
}

QString emojiGetSequence(int n) {
    if (n < 0 || n >= EmojiTable::kSequenceCount) {
        return QString();
    }
    // Each text is built on first use and kept. Members are joined by U+200D and a zero ends a
    // shorter list, so three pairs become 3 * 2 + 2 = 8 units.
    static QString texts[EmojiTable::kSequenceCount];
    QString &text = texts[n];
    if (text.isEmpty()) {
        for (const uint32 member : EmojiTable::kSequenceMembers[n]) {
            if (!member) {
                break;
            }
            if (!text.isEmpty()) {
                text.append(QChar(kEmojiJoiner));
            }
            emojiAppendPacked(text, member);
        }
    }
    return text;
}

uint64 emojiKey(EmojiPtr emoji) {
    if (!emoji || emoji == TwoSymbolEmoji) {
        return 0;
    }
    if (emoji->secondCode) {
        // Two-part emoji put the second part in the lower half, the form that emojiOfKey splits.
        // Thumbs up (0xD83DDC4D) with the tone U+1F3FD has the key 0xD83DDC4DD83CDFFD.
        return (uint64(emoji->code) << 32) | emoji->secondCode;
    }
    if (emojiIsVariant(emoji)) {
        return (uint64(emoji->code) << 32) | emoji->color;
    }
    return emoji->code;
}

EmojiPtr emojiFromUrl(const QString &name) {
    bool ok = false;
    const uint64 key = name.midRef(kEmojiUrlPrefix.size()).toULongLong(&ok, 16);
    return ok ? emojiOfKey(key) : nullptr;
}

QString emojiUrl(EmojiPtr emoji) { return kEmojiUrlPrefix + QString::number(emojiKey(emoji), 16); }

QString emojiReplaceText(const QString &text, const QString &replacement) {
    const QChar *start = text.constData(), *end = start + text.size();
    QString result;
    // Marks where the text not yet copied begins, so plain runs are appended in one piece. With
    // "*" as replacement, a letter, an emoji and a letter give the first letter and "*" in the
    // loop and the last letter at the return.
    const QChar *copied = start;
    for (const QChar *ch = start; ch < end;) {
        int length = 0;
        if (emojiAtText(ch, end, length)) {
            if (result.isEmpty()) {
                result.reserve(text.size());
            }
            result.append(copied, int(ch - copied)).append(replacement);
            ch += length;
            copied = ch;
        } else {
            ++ch;
        }
    }
    // An emoji covers at least one unit, so an unmoved mark means that none was found, and the
    // text is returned as it is.
    if (copied == start) {
        return text;
    }
    return result.append(copied, int(end - copied));
}

EmojiPack emojiPack(DBIEmojiTab tab) {
    if (tab == dbietRecent) {
        // Built anew on each call because the recent list changes while the program runs; the
        // category packs below are fixed and filled once.
        const RecentEmojiPack &recent = cGetRecentEmojis();
        EmojiPack result;
        result.reserve(recent.size());
        for (const auto &entry : recent) {
            result.push_back(entry.first);
        }
        return result;
    }
    if (tab < 0 || tab >= EmojiTable::kCategoryCount) {
        return EmojiPack();
    }
    static EmojiPack categories[EmojiTable::kCategoryCount];
    EmojiPack &pack = categories[tab];
    if (pack.isEmpty()) {
        const int size = EmojiTable::kCategorySizes[tab];
        pack.reserve(size);
        for (int i = 0; i < size; ++i) {
            pack.push_back(EmojiTable::kRows + EmojiTable::kCategoryRows[tab][i]);
        }
    }
    return pack;
}

// Gives the size of emojiPack's result without building it, so both must treat a tab the same way.
int emojiPackCount(DBIEmojiTab tab) {
    if (tab == dbietRecent) {
        return cGetRecentEmojis().size();
    }
    return (tab >= 0 && tab < EmojiTable::kCategoryCount) ? EmojiTable::kCategorySizes[tab] : 0;
}
