/*
 * Turns a fixed table of emoticons into rows of emoji and text, then paints them as a centred
 * grid. The constructor fills the rows first and derives the box's size from them; paintEvent only
 * reads them. The rows are built once, so a skin tone chosen later does not reach a box that
 * already exists. The constructor's height and paintEvent's offsets use the same style values and
 * have to change together.
 */
#include "boxes/EmojiBox.h"

#include "app/AppResources.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "ui/emoji/emojiconfig.h"
#include "ui/style/style_auto.h"

#include <QKeyEvent>

namespace {

struct Replace {
    uint32 code; // the emoji's code in the tables' 32-bit form
    const char *text;
};

// A code point above U+FFFF as its two UTF-16 units, the high one in the upper half.
constexpr uint32 packed(uint32 point) {
    // U+1F60A leaves 0xF60A after the subtraction: its upper bits, 0x3D, give 0xD83D and its lower
    // ten, 0x20A, give 0xDE0A, so the result is 0xD83DDE0A. U+2764 fits one unit and is returned
    // unchanged.
    return point > 0xFFFF ? (((0xD800 + ((point - 0x10000) >> 10)) << 16) |
                             (0xDC00 + ((point - 0x10000) & 0x3FF)))
                          : point;
}

// The order here is the order on screen. When all 35 entries are known they make five full rows.
const Replace kReplaces[] = {
    {packed(0x1F60A), ":-)"},       {packed(0x1F60D), "8-)"},    {packed(0x2764), "<3"},
    {packed(0x1F48B), ":kiss:"},    {packed(0x1F601), ":grin:"}, {packed(0x1F602), ":joy:"},
    {packed(0x1F61A), ":-*"},       {packed(0x1F606), "xD"},     {packed(0x1F44D), ":like:"},
    {packed(0x1F44E), ":dislike:"}, {packed(0x261D), ":up:"},    {packed(0x270C), ":v:"},
    {packed(0x1F44C), ":ok:"},      {packed(0x1F60E), "B-)"},    {packed(0x1F603), ":-D"},
    {packed(0x1F609), ";-)"},       {packed(0x1F61C), ";-P"},    {packed(0x1F60B), ":-p"},
    {packed(0x1F614), "3("},        {packed(0x1F61E), ":-("},    {packed(0x1F60F), ":]"},
    {packed(0x1F622), ":'("},       {packed(0x1F62D), ":_("},    {packed(0x1F629), ":(("},
    {packed(0x1F628), ":o"},        {packed(0x1F610), ":|"},     {packed(0x1F60C), "3-)"},
    {packed(0x1F620), ">("},        {packed(0x1F621), ">(("},    {packed(0x1F607), "O:)"},
    {packed(0x1F630), ";o"},        {packed(0x1F633), "8|"},     {packed(0x1F632), "8o"},
    {packed(0x1F637), ":X"},        {packed(0x1F608), "}:)"},
};

} // namespace

// _esize is taken one step above EIndex in EmojiSizes, and is 0 when that step is out of range.
EmojiBox::EmojiBox()
    : AbstractBox(st::boxWideWidth),
      _esize((EIndex >= 0 && EIndex + 1 < kEmojiSheetCount) ? EmojiSizes[EIndex + 1] : 0),
      _blockHeight(st::emojiReplaceInnerHeight) {
    setBlueTitle(true);
    fillBlocks();
    // With no emoji known the box keeps the padding's width instead of reading a first row
    // that is not there.
    const int perRow = _blocks.isEmpty() ? 0 : _blocks.front().size();
    // Rows fill in order, so the first is the widest and sets the width. The single
    // emojiReplaceHeight - _blockHeight is slack for the whole grid: paintEvent starts half of it
    // lower.
    resizeMaxHeight(perRow * st::emojiReplaceWidth + 2 * st::emojiReplacePadding,
                    st::boxTitleHeight + st::emojiReplacePadding +
                        _blocks.size() * st::emojiReplaceHeight +
                        (st::emojiReplaceHeight - _blockHeight) + st::emojiReplacePadding);
    prepare();
}

void EmojiBox::fillBlocks() {
    const EmojiColorVariants &variants = cEmojiVariants();
    QVector<Block> row;
    row.reserve(kPerRow);
    for (const Replace &replace : kReplaces) {
        const EmojiData *emoji = emojiGet(replace.code);
        // A skipped entry leaves no gap, because the next known emoji takes its place in the row.
        if (!emoji || emoji == TwoSymbolEmoji) continue;
        const EmojiFields fields = emojiFields(emoji);
        if (fields.color) {
            const auto chosen = variants.constFind(fields.code);
            if (chosen != variants.cend()) {
                const EmojiData *variant = emojiFromKey(chosen.value());
                if (variant && variant != TwoSymbolEmoji) {
                    const EmojiFields tone = emojiFields(variant);
                    // The stored choice counts only if it is a variant of this same emoji;
                    // otherwise the uncoloured one stays.
                    if (tone.code == fields.code && tone.code2 == fields.code2) emoji = variant;
                }
            }
        }
        row.append({emoji, QString::fromUtf8(replace.text)});
        if (row.size() == kPerRow) {
            _blocks.append(row);
            row.clear();
        }
    }
    // Keeps a short last row. After an exact multiple of seven the row is already empty, and no
    // blank row is added to the height.
    if (!row.isEmpty()) _blocks.append(row);
}

void EmojiBox::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Enter || e->key() == Qt::Key_Return) {
        onClose();
    } else {
        AbstractBox::keyPressEvent(e);
    }
}

void EmojiBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, lang(lng_settings_emoji_list));

    p.setFont(st::emojiTextFont);
    p.setPen(st::black);
    const QPixmap &sheet = App::emojiLarge();
    int top =
        st::boxTitleHeight + st::emojiReplacePadding + (st::emojiReplaceHeight - _blockHeight) / 2;
    for (const QVector<Block> &row : _blocks) {
        // Each row is centred by its own length, so a short last row stands in the middle, not at
        // the left edge.
        int left = (width() - row.size() * st::emojiReplaceWidth) / 2;
        for (const Block &block : row) {
            const int x = left + (st::emojiReplaceWidth - _esize) / 2;
            const int y = top + (st::emojiReplaceHeight - _blockHeight) / 2;
            // The source cell is found by multiplying column and row by _esize, which therefore
            // has to equal the cell size of the large sheet.
            p.drawPixmap(
                QPoint(x, y), sheet,
                QRect(block.emoji->column * _esize, block.emoji->row * _esize, _esize, _esize));
            const int textBottom = top + (st::emojiReplaceHeight + _blockHeight) / 2;
            p.drawText(QRect(left, textBottom - st::emojiTextFont->height, st::emojiReplaceWidth,
                             st::emojiTextFont->height),
                       block.text, QTextOption(Qt::AlignHCenter | Qt::AlignTop));
            left += st::emojiReplaceWidth;
        }
        top += st::emojiReplaceHeight;
    }
}
