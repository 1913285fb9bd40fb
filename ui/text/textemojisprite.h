#pragma once

// Where the painter finds an emoji's image: the application's emoji sprite sheet and the cell
// of each emoji in it. The emoji layer above registers its sheet at start; until then a
// placeholder sheet of coloured discs drawn at run time stands in for it.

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

// The registered sprite, or the placeholder while none is. The caller keeps ownership and
// unregisters (null, which brings the placeholder back) before destroying it.
const TextEmojiSprite *textEmojiSprite();
void setTextEmojiSprite(const TextEmojiSprite *sprite);

// Draws one emoji with its top-left corner at (x, y); nothing for a null emoji or an empty
// cell.
void emojiDraw(QPainter &p, const EmojiData *emoji, int x, int y);
