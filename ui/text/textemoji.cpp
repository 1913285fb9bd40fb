/*
 * Holds the one registered table set and routes the engine's emoji calls to it, giving empty
 * results while there is none. Registration also fills a bitmap of possible first units and picks
 * a lookup function; the inline emojiFromText checks the bitmap before calling that function.
 */
#include "ui/text/textemoji.h"

namespace {

const TextEmojiTables *_tables = nullptr;

EmojiData *lookUpNothing(const QChar *, const QChar *, int &outLength) {
    outLength = 0;
    return nullptr;
}

// The tables' virtual lookup, for tables without a plain function.
EmojiData *lookUpVirtual(const QChar *ch, const QChar *end, int &outLength) {
    return _tables->fromText(ch, end, outLength);
}

} // namespace

const TextEmojiTables *textEmojiTables() { return _tables; }

namespace TextEmojiPrivate {
quint64 mayStart[0x10000 / 64] = {};
TextEmojiFromText lookUpText = lookUpNothing;
} // namespace TextEmojiPrivate

void setTextEmojiTables(const TextEmojiTables *tables) {
    _tables = tables;
    for (uint unit = 0; unit < 0x10000; ++unit) {
        // Unit 0x263A, for example, is bit 58 of word 152. Bits are cleared as well as set, so
        // nothing remains of earlier tables.
        const quint64 bit = quint64(1) << (unit & 63);
        quint64 &word = TextEmojiPrivate::mayStart[unit >> 6];
        word = (tables && tables->mayStart(ushort(unit))) ? (word | bit) : (word & ~bit);
    }
    const TextEmojiFromText function = tables ? tables->fromTextFunction() : nullptr;
    // lookUpVirtual uses _tables unchecked, so it is chosen only for non-null tables.
    TextEmojiPrivate::lookUpText = !tables ? lookUpNothing : function ? function : lookUpVirtual;
}

QString emojiString(const EmojiData *emoji) {
    return (_tables && emoji && emoji != TwoSymbolEmoji) ? _tables->string(emoji) : QString();
}

void emojiFind(const QChar *ch, const QChar *end, const QChar *&newEnd, uint32 &code) {
    if (_tables && ch < end) {
        _tables->find(ch, end, newEnd, code);
        // An end outside (ch, end] counts as nothing found. Without tables or text, code keeps the
        // value passed in.
        if (code && (newEnd <= ch || newEnd > end)) {
            code = 0;
        }
    }
}

EmojiData *emojiGet(uint32 code) { return _tables ? _tables->get(code) : nullptr; }

EmojiData *emojiFromKey(uint64 key) { return _tables ? _tables->fromKey(key) : nullptr; }

EmojiFields emojiFields(const EmojiData *emoji) {
    return (_tables && emoji && emoji != TwoSymbolEmoji) ? _tables->fields(emoji) : EmojiFields();
}
