#pragma once

// Where the painter finds an emoji's image: the application's emoji sprite sheet and the cell
// of each emoji in it. The emoji layer above registers its sheet at start; until then no
// emoji image is drawn (its cell stays empty).

#include <QPixmap>
#include <QRect>

struct EmojiData;
class QPainter;

class TextEmojiSprite {
public:
    virtual ~TextEmojiSprite() = default;
    // The whole sheet; it carries the screen's device pixel ratio on a high-density screen.
    virtual const QPixmap &sheet() const = 0;
    // The emoji's cell in sheet pixels; an empty rectangle when the sheet has none for it.
    virtual QRect cell(const EmojiData *emoji) const = 0;
};

// The registered sheet, or null. The caller keeps ownership and unregisters (null) before
// destroying it.
const TextEmojiSprite *textEmojiSprite();
void setTextEmojiSprite(const TextEmojiSprite *sprite);

// Draws one emoji with its top-left corner at (x, y); nothing without a sheet or a cell.
void emojiDraw(QPainter &p, const EmojiData *emoji, int x, int y);
