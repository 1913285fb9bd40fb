#pragma once

// An emoji sheet as the text painter draws from it: a sheet of 40 by 41 square cells as
// written by the generator (the media layer loads the one emojiInit chose, EName), and the
// cell of each emoji in it. Registered with setTextEmojiSprite by whoever loaded the sheet.

#include "ui/emoji/emojiconfig.h"
#include "ui/text/textemojisprite.h"

class EmojiSprite final : public TextEmojiSprite {
public:
    // The cell side follows the sheet's width in pixels, so any of the five sheets fits.
    explicit EmojiSprite(const QPixmap &sheet);

    const QPixmap &sheet() const override { return _sheet; }
    // The square at (column × side, row × side); empty for null and for a sheet that is not
    // of the table's shape.
    QRect cell(const EmojiData *emoji) const override;

private:
    QPixmap _sheet;
    int _side = 0;
};
