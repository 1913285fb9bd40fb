/*
 * Makes the blocks a rich text is drawn from and measures them once, in their constructors. A text
 * block picks its font from its flags, shapes its part of the string with a text engine that lives
 * on the stack, and lets the parser fill in words, width and paddings; the other kinds do without
 * shaping. Word positions count from the start of the whole string, not of the block. Code and
 * preformatted text depend on a shared monospace font, so it has to be set before such blocks are
 * made: a later change doesn't remeasure them.
 */
#include "ui/text/textblock.h"

#include "ui/text/textstyle.h"

#include <private/qfontengine_p.h>
#include <private/qtextengine_p.h>

namespace {

style::Font &monofontSlot() {
    static style::Font result;
    return result;
}

// A run being measured: its length in code units and its width.
struct ScriptLine {
    int length = 0;
    QFixed width = 0;
};

} // namespace

// Cuts a text block's string into words, measured with the glyphs of the toolkit's shaper
// and broken where its line-breaking analysis allows a break or white space stands.
class BlockParser {
public:
    BlockParser(QTextEngine *engine, TextBlock *block, QFixed minResizeWidth, int blockFrom)
        : _engine(engine), _block(block) {
        parseWords(minResizeWidth, blockFrom);
    }

private:
    void parseWords(QFixed minResizeWidth, int blockFrom);
    void addNextCluster(ScriptLine &line);
    glyph_t currentGlyph() const;
    void takeRightBearing(glyph_t glyph);

    QTextEngine *_engine;
    TextBlock *_block;
    const QScriptItem *_item = nullptr;
    QGlyphLayout _glyphs;
    unsigned short *_logClusters = nullptr;
    QFontEngine *_fontEngine = nullptr;
    int _pos = 0;
    int _itemEnd = 0;
    QFixed _rbearing = 0;
};

// Takes one whole cluster: first the code units that map to the same glyph, then the glyphs up to
// the next cluster start. A letter with a combining accent can thus add 2 to the length but a
// single advance to the width. Both loops run at least once, so _pos moves on with each call.
void BlockParser::addNextCluster(ScriptLine &line) {
    const int base = _item->position;
    int glyph = _logClusters[_pos - base];
    do {
        ++_pos;
        ++line.length;
    } while (_pos < _itemEnd && _logClusters[_pos - base] == glyph);
    do {
        if (!_glyphs.attributes[glyph].dontPrint) {
            line.width += _glyphs.advances[glyph];
        }
        ++glyph;
    } while (glyph < _item->num_glyphs && !_glyphs.attributes[glyph].clusterStart);
}

// Looks at the code unit just before _pos, the one addNextCluster() took last; 0 when this item
// has none.
glyph_t BlockParser::currentGlyph() const {
    if (_pos <= _item->position) {
        return 0;
    }
    const int glyph = _logClusters[_pos - 1 - _item->position];
    return (glyph < _item->num_glyphs) ? _glyphs.glyphs[glyph] : 0;
}

void BlockParser::takeRightBearing(glyph_t glyph) {
    if (!glyph || !_fontEngine) {
        return;
    }
    qreal rb = 0.;
    _fontEngine->getGlyphBearings(glyph, nullptr, &rb);
    // Only an overhang is kept: a bearing of -1.5 pixels becomes -96 in 1/64 units, a positive one
    // becomes 0.
    _rbearing = qMin(QFixed(0), QFixed::fromFixed(int(rb * 64)));
}

// A word wider than minResizeWidth is cut at grapheme boundaries. With a limit of 50 and four
// letters 20 wide, the third makes 60: the first two become a piece of width -40, the third one of
// -20, and the last letter ends the word with +20. The block's width still grows by 80.
void BlockParser::parseWords(QFixed minResizeWidth, int blockFrom) {
    const QCharAttributes *attributes = _engine->attributes();
    if (!attributes) {
        return;
    }
    const QString &string = _engine->layoutData->string;
    const int length = string.length();
    // A no-break space ends a word as any white space does, but joins it to the next one:
    // the word before it is marked, and the layout keeps the joined words together.
    const auto wordSpace = [&](int pos) { return attributes[pos].whiteSpace; };
    const auto noBreak = [&](int pos) {
        return string.at(pos).decompositionTag() == QChar::NoBreak;
    };
    int item = -1;
    int newItem = _engine->findItem(0);
    QFixed lpadding = 0;
    auto &words = _block->_words;
    words.clear();
    _block->_flags &= ~TextBlock::kJoinsFlag;
    int wordStart = 0;
    bool addingEachGrapheme = false;
    int lastGraphemeBoundaryPosition = -1;
    ScriptLine lastGraphemeBoundaryLine;
    glyph_t previousGlyph = 0;
    // word and wordStart outlive an item, so a word that runs across two items is measured as one.
    ScriptLine word, whitespace;
    bool spacesJoin = true; // the white space since the last word holds no-break spaces only

    const int itemCount = _engine->layoutData->items.size();
    while (newItem >= 0 && newItem < itemCount) {
        if (newItem != item) {
            item = newItem;
            _item = &_engine->layoutData->items[item];
            if (!_item->num_glyphs) {
                _engine->shape(item);
                // Shaping can move the engine's buffers, so the attributes are fetched again and
                // the glyph pointers are taken only afterwards.
                attributes = _engine->attributes();
                if (!attributes) {
                    break;
                }
            }
            _logClusters = _engine->logClusters(_item);
            _pos = _item->position;
            _itemEnd = _pos + _engine->length(item);
            _glyphs = _engine->shapedGlyphs(_item);
            _fontEngine = _engine->fontEngine(*_item);
        }
        if (wordSpace(_pos)) {
            while (_pos < _itemEnd && wordSpace(_pos)) {
                // Carries over an item's end, so white space split between items joins two words
                // only when both parts are no-break spaces.
                spacesJoin = spacesJoin && noBreak(_pos);
                addNextCluster(whitespace);
            }
            if (words.isEmpty()) {
                lpadding += whitespace.width;
            } else {
                words.back().add_rpadding(whitespace.width);
                _block->_width += whitespace.width;
                // Joined only to a word that follows, by no-break spaces alone.
                if (spacesJoin && _pos < length && !wordSpace(_pos)) {
                    words.back().join();
                    _block->_flags |= TextBlock::kJoinsFlag;
                }
            }
            whitespace = ScriptLine();
            wordStart = _pos;
            addingEachGrapheme = false;
            lastGraphemeBoundaryPosition = -1;
            lastGraphemeBoundaryLine = ScriptLine();
        } else {
            spacesJoin = true;
            do {
                addNextCluster(word);
                if (_pos >= length || wordSpace(_pos) || attributes[_pos].lineBreak) {
                    takeRightBearing(currentGlyph());
                    words.push_back(TextWord(wordStart + blockFrom, word.width, _rbearing));
                    _block->_width += word.width;
                    word = ScriptLine();
                    wordStart = _pos;
                    break;
                } else if (attributes[_pos].graphemeBoundary) {
                    // The first piece ends at the last boundary that still fit the limit; the
                    // cluster that overshot it goes into the next piece.
                    if (!addingEachGrapheme && word.width > minResizeWidth) {
                        if (lastGraphemeBoundaryPosition >= 0) {
                            takeRightBearing(previousGlyph);
                            words.push_back(TextWord(wordStart + blockFrom,
                                                     -lastGraphemeBoundaryLine.width, _rbearing));
                            _block->_width += lastGraphemeBoundaryLine.width;
                            word.width -= lastGraphemeBoundaryLine.width;
                            word.length -= lastGraphemeBoundaryLine.length;
                            wordStart = lastGraphemeBoundaryPosition;
                        }
                        addingEachGrapheme = true;
                    }
                    if (addingEachGrapheme) {
                        takeRightBearing(currentGlyph());
                        words.push_back(TextWord(wordStart + blockFrom, -word.width, _rbearing));
                        _block->_width += word.width;
                        word = ScriptLine();
                        wordStart = _pos;
                    } else {
                        lastGraphemeBoundaryPosition = _pos;
                        lastGraphemeBoundaryLine = word;
                        previousGlyph = currentGlyph();
                    }
                }
            } while (_pos < _itemEnd);
        }
        if (_pos == _itemEnd) {
            newItem = item + 1;
        }
    }
    _block->_lpadding = lpadding;
    if (words.isEmpty()) {
        _block->_rpadding = 0;
    } else {
        // Trailing white space is kept apart from the width: with letters 10 wide and spaces 5,
        // "ab cd " adds up to 50 and ends as width 45 and right padding 5.
        _block->_rpadding = words.back().f_rpadding();
        _block->_width -= _block->_rpadding;
        words.squeeze();
    }
}

// The flag word is packed with the type bits still zero, which setType() needs because it only
// ORs: flags 1 and link 3 give 0x3001, then 0x3201 once the text type is set.
ITextBlock::ITextBlock(const style::Font &font, const QString &str, uint16 from, uint16 length,
                       uchar flags, const style::Color &color, uint16 lnkIndex)
    : _from(from), _flags(uint32(flags) | (uint32(lnkIndex) << 12)) {
    if (length && font) {
        const int last = int(from) + length - 1;
        if (last < str.size() && str.at(last).unicode() == ' ') {
            _rpadding = font->spaceWidth;
        }
        // A block that is a single space has it as right padding only; without the length test it
        // would count twice.
        if (length > 1 && from < str.size() && str.at(from).unicode() == ' ') {
            _lpadding = font->spaceWidth;
        }
    }
}

const style::Color &ITextBlock::color() const {
    static const style::Color empty;
    return empty;
}

// The clamp keeps the int16 cast from wrapping; 0x7FFF in 1/64 pixels is just under 512 pixels.
TextWord::TextWord(uint16 from, QFixed width, QFixed rbearing, QFixed rpadding)
    : _from(from),
      _rbearing(int16(qBound(-0x7FFF, rbearing.value(), 0x7FFF))),
      _width(width),
      _rpadding(rpadding) {}

// Flags are applied by rank. Code and preformatted text return early, so the block's bold or
// italic flag doesn't reach them; bold wins over semibold; tilde comes last and replaces the whole
// font, size included.
style::Font textBlockFont(const style::Font &font, int flags) {
    if (flags & (TextBlockFlagPre | TextBlockFlagCode)) {
        const style::Font &mono = textMonofont();
        // The monospace font lends only its family here: a 13-pixel one in a 15-pixel text is made
        // again at 15 with the text's own flags.
        if (mono->size() != font->size() || mono->flags() != font->flags()) {
            return style::Font(font->size(), font->flags(), mono->family());
        }
        return mono;
    }
    style::Font result = font;
    if (flags & TextBlockFlagBold) {
        result = result->bold();
    } else if (flags & TextBlockFlagSemibold) {
        const style::Font &semibold = st::semiboldFont;
        result = (semibold->size() != font->size() || semibold->flags() != font->flags())
                     ? style::Font(font->size(), font->flags(), semibold->family())
                     : semibold;
    }
    if (flags & TextBlockFlagItalic) {
        result = result->italic();
    }
    if (flags & TextBlockFlagUnderline) {
        result = result->underline();
    }
    if (flags & TextBlockFlagTilde) {
        result = st::semiboldFont;
    }
    return result;
}

TextBlock::TextBlock(const style::Font &font, const QString &str, QFixed minResizeWidth,
                     uint16 from, uint16 length, uchar flags, const style::Color &color,
                     uint16 lnkIndex)
    : ITextBlock(font, str, from, length, flags, color, lnkIndex) {
    setType(TextBlockTypeText);
    if (!length || !font) {
        return;
    }
    const style::Font blockFont = textBlockFont(font, flags);
    // The engine sees only this part, so its positions start at 0 and the parser adds the block's
    // start to each word's.
    const QString part = str.mid(from, length);
    QStackTextEngine engine(part, blockFont->qfont);
    engine.itemize();
    BlockParser parser(&engine, this, minResizeWidth, from);
}

EmojiBlock::EmojiBlock(const style::Font &font, const QString &str, uint16 from, uint16 length,
                       uchar flags, const style::Color &color, uint16 lnkIndex,
                       const EmojiData *emoji)
    : ITextBlock(font, str, from, length, flags, color, lnkIndex), _emoji(emoji) {
    setType(TextBlockTypeEmoji);
    _width = int(st::emojiSize + 2 * st::emojiPadding);
}

SkipBlock::SkipBlock(const style::Font &font, const QString &str, uint16 from, int32 width,
                     int32 height, uint16 lnkIndex)
    : ITextBlock(font, str, from, 1, 0, style::Color(), lnkIndex), _height(height) {
    setType(TextBlockTypeSkip);
    _width = width;
}

NewlineBlock::NewlineBlock(const style::Font &font, const QString &str, uint16 from, uint16 length)
    : ITextBlock(font, str, from, length, 0, style::Color(), 0) {
    setType(TextBlockTypeNewline);
    // The base constructor may have counted a space at either end; a line break takes no room for
    // it.
    _lpadding = _rpadding = 0;
}

const style::Font &textMonofont() {
    style::Font &slot = monofontSlot();
    // The default is made only when nothing was registered before the first request. Callers get a
    // reference to the slot, so a later setTextMonofont() shows through it.
    if (!slot) {
        slot = style::Font(13, 0, QStringLiteral("monospace"));
    }
    return slot;
}

void setTextMonofont(const style::Font &font) { monofontSlot() = font; }

int _blockHeight(const ITextBlock *block, const style::Font &font) {
    if (block->type() == TextBlockTypeSkip) {
        return static_cast<const SkipBlock *>(block)->height();
    }
    const style::textStyle *current = textstyleCurrent();
    // With no current text style the line height counts as 0 and the font's height wins.
    const double lineHeight = current ? current->lineHeight : 0.;
    return int(qMax(lineHeight, double(font->height)));
}

QFixed _blockRBearing(const ITextBlock *block) {
    if (block->type() == TextBlockTypeText) {
        return static_cast<const TextBlock *>(block)->f_rbearing();
    }
    return 0;
}

// Signs are dropped, since pieces and joined words store negative widths. Words of -30 with
// padding 5, -20 and 40 give 30 + 5 + 20 + 40 = 95; the closing word's own padding is left out.
// Starting past the end gives 0.
QFixed _runWidth(const QVector<TextWord> &words, int from) {
    QFixed result = 0;
    for (int k = from; k < words.size(); ++k) {
        const TextWord &word = words[k];
        result += (word.f_width() >= 0) ? word.f_width() : -word.f_width();
        if (word.endsWord()) {
            break;
        }
        result += word.f_rpadding();
    }
    return result;
}
