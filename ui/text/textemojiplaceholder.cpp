/*
 * Draws a grid of coloured discs once, keeps it as a pixmap, and maps each emoji to a cell by
 * hashing its fields, so different emoji can share a disc.
 */
#include "ui/text/textemojiplaceholder.h"

#include "ui/style/style_auto.h"
#include "ui/text/textemoji.h"

#include <QImage>
#include <QPainter>

const QPixmap &TextEmojiPlaceholder::sheet() const {
    if (_sheet.isNull()) {
        const int size = st::emojiSize;
        QImage image(size * kColumns, size * kRows, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (int k = 0; k < kColumns * kRows; ++k) {
            // Hues spread round the circle, the second row lighter, each disc with a darker
            // rim so that it reads as one symbol on any background.
            const QColor fill =
                QColor::fromHsv(k % kColumns * 360 / kColumns, k < kColumns ? 200 : 120, 240);
            const QRectF cell((k % kColumns) * size, (k / kColumns) * size, size, size);
            p.setPen(QPen(fill.darker(150), 1.));
            p.setBrush(fill);
            // The inset keeps the rim and its smoothed edge inside the cell, away from its
            // neighbours.
            p.drawEllipse(cell.adjusted(1.5, 1.5, -1.5, -1.5));
        }
        // Painting has to finish before the image is converted.
        p.end();
        _sheet = QPixmap::fromImage(image);
    }
    return _sheet;
}

QRect TextEmojiPlaceholder::cell(const EmojiData *emoji) const {
    if (!emoji) {
        return QRect();
    }
    const EmojiFields fields = emojiFields(emoji);
    // Unsigned arithmetic wraps, so the remainder is never negative. Code 0x2764 with no second
    // code or colour gives 312604, and modulo 16 that is cell 12: column 4, row 1.
    const uint hash = fields.code * 31u + fields.code2 * 17u + fields.color;
    const int k = int(hash % uint(kColumns * kRows));
    const int size = st::emojiSize;
    return QRect((k % kColumns) * size, (k / kColumns) * size, size, size);
}
