#pragma once

// The emoji sprite used until the application registers its real sheet: a sheet drawn at run
// time of a few coloured discs, one cell for each emoji picked by its codes, so that emoji in
// texts take their room visibly instead of leaving it blank.

#include "ui/text/textemojisprite.h"

class TextEmojiPlaceholder : public TextEmojiSprite {
public:
    static constexpr int kColumns = 8;
    static constexpr int kRows = 2;

    // The sheet is drawn on the first call (it needs the application object).
    const QPixmap &sheet() const override;
    // One of the kColumns × kRows cells of the emoji size; the same emoji always gets the
    // same one. An empty rectangle for null.
    QRect cell(const EmojiData *emoji) const override;

private:
    mutable QPixmap _sheet;
};
