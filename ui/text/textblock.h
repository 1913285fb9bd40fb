#pragma once

// The blocks of a rich text: runs of its plain string drawn one way. Text blocks are
// measured and cut into words once, when they are made; every later layout is arithmetic
// over the stored numbers. Widths are 26.6 fixed point (1/64 pixel).

#include "core/types.h"
#include "ui/style/style_core.h"

#include <QVector>
#include <private/qfixed_p.h>

struct EmojiData;

enum TextBlockType {
    TextBlockTypeNewline = 0x01,
    TextBlockTypeText = 0x02,
    TextBlockTypeEmoji = 0x03,
    TextBlockTypeSkip = 0x04,
};

enum TextBlockFlags {
    TextBlockFlagBold = 0x01,
    TextBlockFlagItalic = 0x02,
    TextBlockFlagUnderline = 0x04,
    TextBlockFlagTilde = 0x08, // a run of "~" drawn in the semibold face
    TextBlockFlagSemibold = 0x10,
    TextBlockFlagCode = 0x20,
    TextBlockFlagPre = 0x40,
};

class ITextBlock {
public:
    // Paddings from the space rule (a leading or trailing U+0020); text blocks measure them.
    // The colour is not kept: blocks draw in the painter's colours.
    ITextBlock(const style::Font &font, const QString &str, uint16 from, uint16 length, uchar flags,
               const style::Color &color, uint16 lnkIndex);
    virtual ~ITextBlock() = default;
    virtual ITextBlock *clone() const = 0;

    uint16 from() const { return _from; }
    int width() const { return _width.round().toInt(); }
    QFixed f_width() const { return _width; }
    QFixed f_lpadding() const { return _lpadding; }
    QFixed f_rpadding() const { return _rpadding; }
    uint16 lnkIndex() const { return uint16((_flags >> 12) & 0xFFFF); }
    void setLnkIndex(uint16 index) { _flags = (_flags & ~(0xFFFFU << 12)) | (uint32(index) << 12); }
    int type() const { return int((_flags >> 8) & 0x0F); }
    int flags() const { return int(_flags & 0xFF); }
    const style::Color &color() const;

protected:
    void setType(int type) { _flags |= (uint32(type) & 0x0F) << 8; }

    uint16 _from = 0;
    uint32 _flags = 0; // 0-7 flags, 8-11 type, 12-27 link index
    QFixed _width = 0;
    QFixed _lpadding = 0;
    QFixed _rpadding = 0;
};

class TextWord {
public:
    TextWord() = default;
    // The right bearing is clamped to the 16 bits it is stored in.
    TextWord(uint16 from, QFixed width, QFixed rbearing, QFixed rpadding = 0);

    uint16 from() const { return _from; }
    QFixed f_rbearing() const { return QFixed::fromFixed(_rbearing); }
    // Negative: the line may not end after this word at will. It is a piece of a broken
    // long word that the word continues after, or a word joined to the next one.
    QFixed f_width() const { return _width; }
    QFixed f_rpadding() const { return _rpadding; }
    void add_rpadding(QFixed padding) { _rpadding += padding; }
    // Ends at a no-break space (its right padding, where a piece has none) joining it to the
    // next word: the words it joins keep to one line when they fit one, and a line ends
    // here before it ends inside a word of theirs. Kept in the width's sign and the padding,
    // so that a word stays 12 bytes and a layout at a new width reads no more than before
    // (a word of no width stays one a line may end after, as after a zero-width space).
    bool joined() const { return _width < 0 && _rpadding > 0; }
    void join() { _width = -qAbs(_width); }
    // The line may end after this word as after any word: neither a piece nor joined.
    bool endsWord() const { return _width >= 0; }

private:
    uint16 _from = 0;
    int16 _rbearing = 0;
    QFixed _width = 0;
    QFixed _rpadding = 0;
};

class TextBlock : public ITextBlock {
public:
    TextBlock(const style::Font &font, const QString &str, QFixed minResizeWidth, uint16 from,
              uint16 length, uchar flags, const style::Color &color, uint16 lnkIndex);
    ITextBlock *clone() const override { return new TextBlock(*this); }

    QFixed f_rbearing() const { return _words.isEmpty() ? QFixed(0) : _words.back().f_rbearing(); }
    const QVector<TextWord> &words() const { return _words; }
    // Whether a word of the block is joined to the next one: the layouts of a block that
    // joins none keep the plain rule's loop.
    bool joins() const { return (_flags & kJoinsFlag) != 0; }

private:
    friend class BlockParser;
    static constexpr uint32 kJoinsFlag = 1U << 28; // above the link index
    QVector<TextWord> _words;
};

class EmojiBlock : public ITextBlock {
public:
    EmojiBlock(const style::Font &font, const QString &str, uint16 from, uint16 length, uchar flags,
               const style::Color &color, uint16 lnkIndex, const EmojiData *emoji);
    ITextBlock *clone() const override { return new EmojiBlock(*this); }

    const EmojiData *emoji() const { return _emoji; }

private:
    const EmojiData *_emoji = nullptr; // owned by the emoji tables
};

class SkipBlock : public ITextBlock {
public:
    SkipBlock(const style::Font &font, const QString &str, uint16 from, int32 width, int32 height,
              uint16 lnkIndex);
    ITextBlock *clone() const override { return new SkipBlock(*this); }

    int height() const { return _height; }

private:
    int _height = 0;
};

class NewlineBlock : public ITextBlock {
public:
    NewlineBlock(const style::Font &font, const QString &str, uint16 from, uint16 length);
    ITextBlock *clone() const override { return new NewlineBlock(*this); }

    // The direction of the paragraph this break opens; automatic until the text sets it.
    Qt::LayoutDirection nextDirection() const { return _nextDir; }
    void setNextDirection(Qt::LayoutDirection dir) { _nextDir = dir; }

private:
    Qt::LayoutDirection _nextDir = Qt::LayoutDirectionAuto;
};

// The monospace font code and preformatted blocks derive theirs from. The application
// registers its own at start; until then the system's 13-pixel monospace face.
const style::Font &textMonofont();
void setTextMonofont(const style::Font &font);

// The font a text block of these flags is measured and drawn in, for a text in `font`.
style::Font textBlockFont(const style::Font &font, int flags);

// The height of a block in a text of `font` under the current text style: a skip block's
// own, else the larger of the style's line height and the font's height.
int _blockHeight(const ITextBlock *block, const style::Font &font);
// A text block's last word's right bearing; 0 for other blocks. Never positive.
QFixed _blockRBearing(const ITextBlock *block);

// Where a line may end, shared by the layouts that count heights and that draw. A line may
// end after any word that ends at will; while no such word stands on the line (a long
// word's pieces, joined words start it), also after a joined word, and after a piece only
// until a joined word stands on it: joined words part before a word is cut. A run of joined
// words wider than a whole line parts at its no-break spaces wherever it starts.
// overlongRun() tells whether the word's run is wider than a line; it is asked only of a
// joined word on a line where a word ended at will. kJoins false: the word's block joins no
// words (TextBlock::joins()).
template <bool kJoins = true, typename OverlongRun>
inline bool _lineMayEndAfter(const TextWord &word, bool longWordLine, bool joinedLine,
                             OverlongRun &&overlongRun) {
    if (word.endsWord()) {
        return true;
    }
    return (kJoins && word.joined()) ? (longWordLine || overlongRun())
                                     : (longWordLine && !joinedLine);
}
// The width of the words from `from` to the end of their run: through the joined words and
// the pieces of broken words, to the first word a line may end after at will.
QFixed _runWidth(const QVector<TextWord> &words, int from);

// The run of joined words a layout is in within one text block, and whether it is wider
// than the line. It is measured only when a line could end at one of its no-break spaces,
// once per run: most texts hold none, and then a layout at a new width measures nothing.
class JoinedRun {
public:
    JoinedRun(const QVector<TextWord> &words, QFixed width) : _words(words), _width(width) {}

    // After the layout placed word `index`: a word that ends at will closes its run. Nothing
    // to follow in a block that joins no words (kJoins false).
    template <bool kJoins = true>
    void passed(int index) {
        if (kJoins && _words[index].endsWord()) {
            _start = index + 1;
            _overlong = -1;
        }
    }
    bool overlong() {
        if (_overlong < 0) {
            _overlong = (_runWidth(_words, _start) > _width) ? 1 : 0;
        }
        return _overlong != 0;
    }

private:
    const QVector<TextWord> &_words;
    const QFixed _width;
    int _start = 0;
    int _overlong = -1; // not measured yet
};
