#include "ui/text/textemojisprite.h"

#include <QPainter>

namespace {
const TextEmojiSprite *registeredSprite = nullptr;
} // namespace

const TextEmojiSprite *textEmojiSprite() { return registeredSprite; }

void setTextEmojiSprite(const TextEmojiSprite *sprite) { registeredSprite = sprite; }

void emojiDraw(QPainter &p, const EmojiData *emoji, int x, int y) {
    if (!registeredSprite || !emoji) {
        return;
    }
    const QRect source = registeredSprite->cell(emoji);
    if (source.isEmpty()) {
        return;
    }
    p.drawPixmap(QPoint(x, y), registeredSprite->sheet(), source);
}
