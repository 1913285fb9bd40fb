/*
 * Takes the cell side from the sheet's width and keeps it only if both dimensions fit the grid:
 * 1600 by 1640 pixels gives 40-pixel cells.
 */
#include "ui/emoji/emojisprite.h"

EmojiSprite::EmojiSprite(const QPixmap &sheet) : _sheet(sheet) {
    const int side = sheet.width() / kEmojiSheetColumns;
    if (side > 0 && sheet.width() == side * kEmojiSheetColumns &&
        sheet.height() == side * kEmojiSheetRows) {
        _side = side;
    }
}

QRect EmojiSprite::cell(const EmojiData *emoji) const {
    if (!emoji || emoji == TwoSymbolEmoji || !_side) {
        return QRect();
    }
    return QRect(emoji->column * _side, emoji->row * _side, _side, _side);
}
