#include "ui/text/textemoji.h"

namespace {
const TextEmojiTables *_tables = nullptr;
} // namespace

const TextEmojiTables *textEmojiTables() { return _tables; }

namespace TextEmojiPrivate {
ushort firstBasic = 0xFFFF, lastBasic = 0;
} // namespace TextEmojiPrivate

void setTextEmojiTables(const TextEmojiTables *tables) {
    _tables = tables;
    const QPair<ushort, ushort> range =
        tables ? tables->basicRange() : qMakePair(ushort(0xFFFF), ushort(0));
    TextEmojiPrivate::firstBasic = range.first;
    TextEmojiPrivate::lastBasic = range.second;
}

EmojiData *TextEmojiPrivate::lookUpText(const QChar *ch, const QChar *end, int &outLength) {
    outLength = 0;
    if (!_tables || ch >= end) {
        return nullptr;
    }
    EmojiData *result = _tables->fromText(ch, end, outLength);
    if (!result || outLength <= 0 || outLength > end - ch) {
        outLength = 0;
        return nullptr;
    }
    return result;
}

QString emojiString(const EmojiData *emoji) {
    return (_tables && emoji && emoji != TwoSymbolEmoji) ? _tables->string(emoji) : QString();
}

void emojiFind(const QChar *ch, const QChar *end, const QChar *&newEnd, uint32 &code) {
    if (_tables && ch < end) {
        _tables->find(ch, end, newEnd, code);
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
