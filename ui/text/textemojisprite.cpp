/*
 * Draws emoji from the registered sprite or a built-in fallback, chosen anew at every draw, so a
 * registration affects the next one.
 */
#include "ui/text/textemojisprite.h"

#include "ui/text/textemojiplaceholder.h"

#include <QPainter>

namespace {
const TextEmojiSprite *registeredSprite = nullptr;
} // namespace

const TextEmojiSprite *textEmojiSprite() {
    if (registeredSprite) {
        return registeredSprite;
    }
    static const TextEmojiPlaceholder placeholder;
    return &placeholder;
}

void setTextEmojiSprite(const TextEmojiSprite *sprite) { registeredSprite = sprite; }

void emojiDraw(QPainter &p, const EmojiData *emoji, int x, int y) {
    if (!emoji) {
        return;
    }
    const TextEmojiSprite *sprite = textEmojiSprite();
    const QRect source = sprite->cell(emoji);
    // QPainter takes an empty source rectangle to mean the whole pixmap, so this check keeps the
    // full sheet from being drawn.
    if (source.isEmpty()) {
        return;
    }
    p.drawPixmap(QPoint(x, y), sprite->sheet(), source);
}
