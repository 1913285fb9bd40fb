/*
 * Paints a text broken into lines, with its selection, link styles, right-to-left order and an
 * optional ellipsis, and tells which link or character lies under a point. draw walks the blocks
 * and hands each finished line to drawLine, which lays it out through the toolkit's text engine. A
 * lookup runs that walk once in recording mode, keeps the lines in a cache on the text, and then
 * sends the line at the point through drawLine without a painter. The line's state lives in
 * members, so draw or lookup must set it before drawLine reads it, and a false result from
 * drawLine ends the walk.
 */
#include "ui/text/textpainter.h"

#include "core/rtl.h"
#include "ui/text/textbidi.h"
#include "ui/text/textemojisprite.h"
#include "ui/text/textlinks.h"
#include "ui/text/textstyle.h"

#include <QPainter>
#include <cstring>
#include <private/qfontengine_p.h>
#include <private/qunicodetools_p.h>

namespace {

// QChar::Script codes of the older shaper's scripts, in its own order (Common first).
constexpr uchar kHbScripts[] = {
    QChar::Script_Common,     QChar::Script_Greek,   QChar::Script_Cyrillic, QChar::Script_Armenian,
    QChar::Script_Hebrew,     QChar::Script_Arabic,  QChar::Script_Syriac,   QChar::Script_Thaana,
    QChar::Script_Devanagari, QChar::Script_Bengali, QChar::Script_Gurmukhi, QChar::Script_Gujarati,
    QChar::Script_Oriya,      QChar::Script_Tamil,   QChar::Script_Telugu,   QChar::Script_Kannada,
    QChar::Script_Malayalam,  QChar::Script_Sinhala, QChar::Script_Thai,     QChar::Script_Lao,
    QChar::Script_Tibetan,    QChar::Script_Myanmar, QChar::Script_Georgian, QChar::Script_Hangul,
    QChar::Script_Ogham,      QChar::Script_Runic,   QChar::Script_Khmer,    QChar::Script_Nko,
    QChar::Script_Inherited,
};
constexpr int kHbScriptCount = int(sizeof(kHbScripts));

QFixed advanceSum(const QGlyphLayout &glyphs, int from, int to) {
    QFixed result = 0;
    for (int g = from; g < to; ++g) {
        result += glyphs.effectiveAdvance(g);
    }
    return result;
}

} // namespace

// Scripts missing from the table, such as Latin and Han, answer 0, the index of Common. The search
// starts at 1 since that fallback covers entry 0 already.
uchar script_to_hbscript(uchar script) {
    for (int i = 1; i < kHbScriptCount; ++i) {
        if (kHbScripts[i] == script) {
            return uchar(i);
        }
    }
    return 0;
}

uchar hbscript_to_script(uchar script) {
    return (script < kHbScriptCount) ? kHbScripts[script] : uchar(QChar::Script_Common);
}

// A block cursor over the text's blocks: the block holding a symbol is the last one whose
// start is at or before it.
// While an elided line is painted, the block at `lentIndex` is replaced by `lent`, the block
// the ellipsis borrows; the text's own list is never changed.
struct TextPainter::BlockCursor {
    const QVector<ITextBlock *> &blocks;
    int count;
    int index;
    int lentIndex = -1;
    const ITextBlock *lent = nullptr;

    const ITextBlock *at(int i) const { return (i == lentIndex && lent) ? lent : blocks[i]; }
    const ITextBlock *current() const { return at(index); }
    const ITextBlock *next() const { return (index + 1 < count) ? at(index + 1) : nullptr; }
    // Moves forward to the block holding `symbol`; true when it moved.
    bool forwardTo(int symbol) {
        bool moved = false;
        // Blocks are passed while the next one starts at or before the symbol: starts at 0, 5 and
        // 9 with symbol 7 leave the cursor on the second block. There is no way back here, so
        // callers that need to go back lower `index` themselves.
        while (next() && next()->from() <= symbol) {
            ++index;
            moved = true;
        }
        return moved;
    }
};

// The cursor copies the count and the lent block as they are now. One made before elideSaveBlock
// keeps the old view, so a fresh one is needed afterwards.
TextPainter::BlockCursor TextPainter::blockCursor(int index) const {
    return BlockCursor{_t->_blocks, _blocksSize, index, _lentIndex, _lentBlock.get()};
}

TextPainter::TextPainter(QPainter *p, const Text *t) : _p(p), _t(t) {}

TextPainter::~TextPainter() = default;

uint16 TextPainter::_blockEnd(const Text *t, int index) {
    return (index + 1 < t->_blocks.size()) ? t->_blocks[index + 1]->from()
                                           : uint16(t->_text.size());
}

uint16 TextPainter::_blockLength(const Text *t, int index) {
    return _blockEnd(t, index) - t->_blocks[index]->from();
}

// Walks the blocks and breaks lines greedily: `_wLeft` is the room left on the line, and a block
// or word that would make it negative leads to a break. Each line goes to drawLine with its end
// and the index of the block it stops at. The same walk serves recording, where there may be no
// painter.
void TextPainter::draw(int32 left, int32 top, int32 w, Qt::Alignment align, int32 yFrom, int32 yTo,
                       uint16 selectedFrom, uint16 selectedTo) {
    if (_t->_text.isEmpty() || _t->_blocks.isEmpty()) {
        return;
    }
    _blocksSize = _t->_blocks.size();
    if (!textstyleCurrent()) {
        _initDefault();
    }
    if (_p) {
        _p->setFont(_t->_font->qfont);
        _originalPen = _p->pen();
    }
    _x = left;
    _y = top;
    _yFrom = yFrom + top;
    _yTo = (yTo < 0) ? -1 : (yTo + top);
    if (_p) {
        const QRectF clip = _p->clipBoundingRect();
        // An empty clip rectangle means no clipping and leaves the band alone. Otherwise the band
        // shrinks to the clip: with top 10, yFrom 0, yTo -1 and a clip from 20 to 50, the band
        // becomes 20 to 50.
        if (clip.width() > 0 || clip.height() > 0) {
            if (_yFrom < clip.y()) {
                _yFrom = int(clip.y());
            }
            if (_yTo < 0 || _yTo > clip.y() + clip.height()) {
                _yTo = int(clip.y() + clip.height());
            }
        }
    }
    _selectedFrom = selectedFrom;
    _selectedTo = selectedTo;
    _str = _t->_text.unicode();
    _w = _wLeft = w;
    _align = align;
    _parDirection = _t->_startDir;
    if (_parDirection == Qt::LayoutDirectionAuto) {
        _parDirection = rtl() ? Qt::RightToLeft : Qt::LeftToRight;
    }
    initNextParagraph(0);

    _lineStart = 0;
    _lineStartBlock = 0;
    _lineHeight = 0;
    _fontHeight = _t->_font->height;
    QFixed last_rBearing = 0, last_rPadding = 0;
    // As in Text::countHeight: no word has ended on this line yet, and a joined word stands on it.
    bool longWordLine = true, joinedLine = false;
    const auto &blocks = _t->_blocks;
    for (int i = 0; i < _blocksSize; ++i) {
        const ITextBlock *b = blocks[i];
        const int32 blockHeight = _blockHeight(b, _t->_font);
        const QFixed rBearing = _blockRBearing(b);
        if (b->type() == TextBlockTypeNewline) {
            // An empty paragraph has gathered no height, so the newline lends its own; otherwise
            // the line would take no room.
            if (!_lineHeight) {
                _lineHeight = blockHeight;
            }
            const uint16 lineEnd = _blockEnd(_t, i);
            if (!drawLine(lineEnd, i + 1)) {
                return;
            }
            _y += _lineHeight;
            _lineHeight = 0;
            _lineStart = lineEnd;
            _lineStartBlock = i + 1;
            last_rBearing = rBearing;
            last_rPadding = b->f_rpadding();
            _wLeft = _w - (b->f_width() - last_rBearing);
            elisionReduction(blockHeight);
            const auto next = static_cast<const NewlineBlock *>(b)->nextDirection();
            // The newline carries the direction of the paragraph after it. Without one the
            // paragraph follows the interface's direction, as the first one does.
            _parDirection = (next != Qt::LayoutDirectionAuto)
                                ? next
                                : (rtl() ? Qt::RightToLeft : Qt::LeftToRight);
            initNextParagraph(i + 1);
            longWordLine = true;
            joinedLine = false;
            continue;
        }
        // The right padding of what came before is charged when something follows it, so trailing
        // spaces at a line's end may hang over the edge. With 30 left, a pending padding of 4 and
        // no bearings, a block of 26 fits exactly, while one of 27 leaves -1 and does not.
        const QFixed newWidthLeft =
            _wLeft - b->f_lpadding() - last_rBearing - (last_rPadding + b->f_width() - rBearing);
        if (newWidthLeft >= 0) {
            last_rBearing = rBearing;
            last_rPadding = b->f_rpadding();
            _wLeft = newWidthLeft;
            _lineHeight = qMax(_lineHeight, blockHeight);
            longWordLine = false;
            continue;
        }
        if (b->type() == TextBlockTypeText) {
            const auto &words = static_cast<const TextBlock *>(b)->words();
            const int count = words.size();
            // `f` is the word a new line would start with if the current one had to end now, and
            // f_wLeft and f_lineHeight are the line's state at that point. With `f` still 0 the
            // break falls before the block.
            QFixed f_wLeft = _wLeft;
            int32 f_lineHeight = _lineHeight;
            int f = 0;
            JoinedRun run(words, _w);
            const auto overlongRun = [&run] { return run.overlong(); };
            QFixed lpadding = b->f_lpadding();
            for (int j = 0; j < count; ++j) {
                const TextWord *word = &words[j];
                const bool wordEndsHere = word->endsWord();
                QFixed j_width = (word->f_width() >= 0) ? word->f_width() : -word->f_width();
                const QFixed wordWidthLeft = _wLeft - lpadding - last_rBearing -
                                             (last_rPadding + j_width - word->f_rbearing());
                lpadding = 0;
                if (wordWidthLeft >= 0) {
                    last_rBearing = word->f_rbearing();
                    last_rPadding = word->f_rpadding();
                    _wLeft = wordWidthLeft;
                    _lineHeight = qMax(_lineHeight, blockHeight);
                    if (wordEndsHere) {
                        longWordLine = false;
                    }
                    if (_lineMayEndAfter(*word, longWordLine, joinedLine, overlongRun)) {
                        f_wLeft = _wLeft;
                        f_lineHeight = _lineHeight;
                        f = j + 1;
                        joinedLine = joinedLine || word->joined();
                    }
                    run.passed(j);
                    continue;
                }
                // The last visible line of an elided text ends after this word instead.
                if (_elideLast && _y + qMax(_lineHeight, blockHeight) >= _yTo) {
                    // Breaking here would start a line below the band. The overflowing word is
                    // taken into this line instead, and prepareElidedLine cuts the text to the
                    // width and adds the ellipsis.
                    _lineHeight = qMax(_lineHeight, blockHeight);
                    const uint16 lineEnd = (j + 1 < count) ? words[j + 1].from() : _blockEnd(_t, i);
                    drawLine(lineEnd, i);
                    return;
                }
                // The overflowing word is not a place to break, so the walk returns to the last
                // one allowed. If the line may end after word 1 but not after 2 or 3, and word 4
                // overflows, `f` is 2: the line ends before word 2, which opens the next line, and
                // the loop goes on with word 3.
                if (f != j) {
                    j = f;
                    word = &words[j];
                    _wLeft = f_wLeft;
                    _lineHeight = f_lineHeight;
                    j_width = (word->f_width() >= 0) ? word->f_width() : -word->f_width();
                }
                if (!drawLine(word->from(), i)) {
                    return;
                }
                _y += _lineHeight;
                _lineHeight = qMax(0, blockHeight);
                _lineStart = word->from();
                _lineStartBlock = i;
                last_rBearing = word->f_rbearing();
                last_rPadding = word->f_rpadding();
                // The word that opens a line pays no padding or bearing of its predecessor.
                // elisionReduction comes after this because it tests the advanced `_y` and then
                // lowers the fresh `_wLeft`.
                _wLeft = _w - (j_width - last_rBearing);
                elisionReduction(blockHeight);
                longWordLine = !word->endsWord();
                joinedLine = word->joined();
                run.passed(j);
                f = j + 1;
                f_wLeft = _wLeft;
                f_lineHeight = _lineHeight;
            }
            continue;
        }
        // A block without words cannot be split: on the last visible line it is taken in and left
        // to the ellipsis, elsewhere the line ends before it.
        if (_elideLast && _y + qMax(_lineHeight, blockHeight) >= _yTo) {
            _lineHeight = qMax(_lineHeight, blockHeight);
            drawLine(_blockEnd(_t, i), i);
            return;
        }
        if (!drawLine(b->from(), i)) {
            return;
        }
        _y += _lineHeight;
        _lineHeight = qMax(0, blockHeight);
        _lineStart = b->from();
        _lineStartBlock = i;
        last_rBearing = rBearing;
        last_rPadding = b->f_rpadding();
        _wLeft = _w - (b->f_width() - last_rBearing);
        elisionReduction(blockHeight);
        longWordLine = true;
        joinedLine = false;
    }
    // What remains is the last line. Passing the block count as the end index means that no block
    // follows, which also keeps this line from being elided.
    if (_lineStart < _t->_text.size()) {
        if (!drawLine(uint16(_t->_text.size()), _blocksSize)) {
            return;
        }
    }
    // Below the last line the answer is the end of the text. While recording, the walk runs to its
    // end wherever the point is, so nothing may be answered then.
    if (_getSymbol && !_recording) {
        setSymbol(_t->_text.size(), false, false);
    }
}

TextLinkPtr TextPainter::link(int32 x, int32 y, int32 width, Qt::Alignment align) {
    TextLinkPtr result;
    if (_t->isNull() || x < 0 || x >= width || y < 0) {
        return result;
    }
    _lnkX = x;
    _lnkY = y;
    // The output pointers are set for the length of the lookup. A pointer that is set is what
    // tells drawLine's helpers which question is asked, so it is cleared as soon as the walk is
    // over.
    _lookupLink = &result;
    lookup(y, width, align);
    _lookupLink = nullptr;
    return result;
}

void TextPainter::getState(TextLinkPtr &lnk, bool &inText, int32 x, int32 y, int32 width,
                           Qt::Alignment align) {
    // The outputs are reset first, so a point outside the text or between its items reports no
    // link and not in text.
    lnk.reset();
    inText = false;
    if (_t->isNull() || x < 0 || x >= width || y < 0) {
        return;
    }
    _lnkX = x;
    _lnkY = y;
    _lookupLink = &lnk;
    _inText = &inText;
    lookup(y, width, align);
    _lookupLink = nullptr;
    _inText = nullptr;
}

void TextPainter::getSymbol(uint16 &symbol, bool &after, bool &upon, int32 x, int32 y, int32 width,
                            Qt::Alignment align) {
    symbol = 0;
    after = false;
    upon = false;
    // Unlike in link and getState, x is not checked: a point left or right of a line still selects
    // that line's first or last symbol, as a drag past the edge needs.
    if (_t->isNull() || y < 0) {
        return;
    }
    _lnkX = x;
    _lnkY = y;
    _getSymbol = &symbol;
    _getSymbolAfter = &after;
    _getSymbolUpon = &upon;
    lookup(y, width, align);
    _getSymbol = nullptr;
    _getSymbolAfter = nullptr;
    _getSymbolUpon = nullptr;
}

void TextPainter::setSymbol(int symbol, bool after, bool upon) {
    // Positions are 16-bit: a point past the last one that fits selects up to it rather than
    // wrapping to a position near the start.
    *_getSymbol = uint16(qMin(symbol, 0xFFFE));
    *_getSymbolAfter = after;
    *_getSymbolUpon = upon;
}

// A point left or right of the line's content: the line's first or last symbol, by the
// paragraph's direction. False when it decided (the walk ends).
bool TextPainter::lookupBesideLine(QFixed startX, int lineEnd, int trimmedLineEnd,
                                   const ITextBlock *endBlock) {
    Q_UNUSED(trimmedLineEnd);
    const bool before = (_lnkX < startX);
    if (!before && _lnkX < startX + (_w - _wLeft)) {
        return true;
    }
    const bool rtlPar = (_parDirection == Qt::RightToLeft);
    const bool inBox = before ? (_lnkX >= 0) : (_lnkX < _w);
    // Left of a left-to-right line or right of a right-to-left one lies the line's start, on the
    // other side its end. For a line of symbols 10 to 24 (lineEnd 25) the end side gives symbol 24
    // with `after` set; an empty line gives its start.
    if (before != rtlPar) {
        setSymbol(_lineStart, false, inBox && _lineStart > 0);
    } else {
        const bool hasEnd = lineEnd > _lineStart;
        setSymbol(hasEnd ? lineEnd - 1 : _lineStart, hasEnd,
                  inBox && lineEnd < _t->_text.size() &&
                      (!endBlock || endBlock->type() != TextBlockTypeSkip));
    }
    return false;
}

void TextPainter::lookupObject(const ITextBlock *block, const ITextBlock *next, QFixed x,
                               QFixed itemWidth, bool rtlItem, int trimmedLineEnd) {
    if (block->type() == TextBlockTypeSkip) {
        // On a skip block the point counts as the end of the line's trimmed text, or as its start
        // in a right-to-left paragraph or when trimming left nothing.
        if (_parDirection == Qt::RightToLeft || trimmedLineEnd <= _lineStart) {
            setSymbol(_lineStart, false, false);
        } else {
            setSymbol(trimmedLineEnd - 1, true, false);
        }
        return;
    }
    const int from = block->from();
    int to = next ? next->from() : _t->_text.size();
    const QFixed objectWidth = block->f_width();
    // A space that ends the block has a zone of its own beside the object. With x 100, object
    // width 20 and padding 4, a left-to-right point from 120 on hits the space, and from 122 on it
    // lies after it.
    if (to > from && _str[to - 1] == QLatin1Char(' ')) {
        if (!rtlItem && _lnkX >= x + objectWidth) {
            setSymbol(to - 1, _lnkX >= x + objectWidth + block->f_rpadding() / 2, true);
            return;
        }
        if (rtlItem && _lnkX < x + (itemWidth - objectWidth)) {
            setSymbol(to - 1, _lnkX < x + (itemWidth - objectWidth) / 2, true);
            return;
        }
        --to;
    }
    if (to <= from) {
        setSymbol(from, false, true);
        return;
    }
    // In a right-to-left item the object sits at the right end with the padding on its left, so
    // its middle shifts by the difference. For x 100, item width 24 and object width 20 the middle
    // is 110 left to right and 114 right to left.
    const QFixed middle = x + objectWidth / 2 + (rtlItem ? (itemWidth - objectWidth) : QFixed(0));
    if ((_lnkX < middle) != rtlItem) {
        setSymbol(from, false, true);
    } else {
        setSymbol(to - 1, true, true);
    }
}

// Each character of a cluster owns an equal share of the cluster's advance, measured from the
// item's edge in its reading direction.
void TextPainter::lookupText(const TextLookupCache::Shaped &shaped,
                             const TextLookupCache::Item &item) {
    QFixed edge = item.rtl ? (item.x + item.width) : item.x;
    for (int c = item.clustersFrom; c < item.clustersTo; ++c) {
        const TextLookupCache::Cluster &cluster = shaped.clusters.at(c);
        const QFixed advance = cluster.advance;
        const int n = cluster.count;
        for (int k = 0; k < n; ++k) {
            // An advance of 12 over 3 characters ends them at 4, 8 and 12 with middles at 2, 6 and
            // 10. A point 5 from the edge therefore hits the second character in its first half,
            // and the answer is before it.
            const QFixed end = advance * (2 * k + 2) / (2 * n);
            const QFixed middle = advance * (2 * k + 1) / (2 * n);
            const bool hit = item.rtl ? (_lnkX >= edge - end) : (_lnkX < edge + end);
            if (hit) {
                const bool before = item.rtl ? (_lnkX >= edge - middle) : (_lnkX < edge + middle);
                setSymbol(cluster.symbol + k, !before, true);
                return;
            }
        }
        edge += item.rtl ? -advance : advance;
    }
    if (item.end > item.start) {
        setSymbol(item.end - 1, true, true);
    } else {
        setSymbol(item.start, false, true);
    }
}

TextLookupCache &TextPainter::lookupCache(int32 width, Qt::Alignment align) {
    if (!textstyleCurrent()) {
        _initDefault();
    }
    // The hovered and pressed links enter the key because eSetFont picks fonts by them, and a font
    // changes widths. A text without links leaves them null, so hovering elsewhere does not
    // discard its cache.
    const bool links = !_t->_links.isEmpty();
    const void *over = links ? textlnkOver().get() : nullptr;
    const void *down = links ? textlnkDown().get() : nullptr;
    auto &cache = _t->_lookupCache;
    if (cache && cache->width == width && cache->align == align && cache->rtl == rtl() &&
        cache->style == textstyleCurrent() && cache->linkOver == over && cache->linkDown == down) {
        return *cache;
    }
    cache = std::make_unique<TextLookupCache>();
    cache->width = width;
    cache->align = align;
    cache->rtl = rtl();
    cache->style = textstyleCurrent();
    cache->linkOver = over;
    cache->linkDown = down;
    _cache = cache.get();
    _recording = true;
    draw(0, 0, width, align, 0, -1, 0, 0);
    _recording = false;
    return *cache;
}

// The walk of draw, with the lines taken from the cache: the lines above the point are passed
// over, the first one that reaches it answers as draw would.
void TextPainter::lookup(int32 y, int32 width, Qt::Alignment align) {
    if (_t->_text.isEmpty() || _t->_blocks.isEmpty()) {
        return;
    }
    TextLookupCache &cache = lookupCache(width, align);
    _cache = &cache;
    _blocksSize = _t->_blocks.size();
    _x = 0;
    _yFrom = y;
    _yTo = y + 1;
    _selectedFrom = _selectedTo = 0;
    _str = _t->_text.unicode();
    _w = width;
    _align = align;
    _fontHeight = _t->_font->height;
    for (int i = 0, count = cache.lines.size(); i < count; ++i) {
        const TextLookupCache::Line &line = cache.lines.at(i);
        // The same centring as in drawLine. The two must agree, or the search would stop at
        // another line than the one painted at the point.
        const int32 top = line.y + (line.lineHeight - _fontHeight) / 2;
        if (top >= _yTo) {
            _cache = nullptr;
            return;
        }
        if (top + _fontHeight <= _yFrom) {
            continue;
        }
        _y = line.y;
        _lineHeight = line.lineHeight;
        _lineStart = line.lineStart;
        _lineStartBlock = line.lineStartBlock;
        _wLeft = line.wLeft;
        _parDirection = line.parDirection;
        _parStartBlock = line.parStartBlock;
        _parStart = line.parStart;
        _parLength = line.parLength;
        _parAnalysis.resize(0);
        _parHasBidi = false;
        _cacheLine = i;
        if (!drawLine(line.lineEnd, line.endBlockIndex)) {
            _cache = nullptr;
            return;
        }
    }
    _cache = nullptr;
    if (_getSymbol) {
        setSymbol(_t->_text.size(), false, false);
    }
}

void TextPainter::drawElided(int32 left, int32 top, int32 w, Qt::Alignment align, int32 lines,
                             int32 yFrom, int32 yTo, int32 removeFromEnd) {
    if (lines <= 0 || _t->isNull()) {
        return;
    }
    const int32 fontHeight = _t->_font->height;
    // The last line is elided when the asked band reaches it. With 3 lines of 16, a yTo of 20
    // stays as it is and nothing is elided, since the third line starts at 32; a yTo of 40 becomes
    // 48.
    if (yTo < 0 || (lines - 1) * fontHeight < yTo) {
        yTo = lines * fontHeight;
        _elideLast = true;
        _elideRemoveFromEnd = removeFromEnd;
    }
    draw(left, top, w, align, yFrom, yTo, 0, 0);
}

// A line that will reach the band's bottom keeps room for what the caller paints after it.
void TextPainter::elisionReduction(int32 blockHeight) {
    if (_elideLast && _elideRemoveFromEnd > 0 && _y + blockHeight >= _yTo) {
        _wLeft -= _elideRemoveFromEnd;
    }
}

namespace {
const QString &ellipsis() {
    static const QString result = QStringLiteral("...");
    return result;
}
} // namespace

QScriptLine TextPainter::layOut(QTextEngine &engine, int from, int length) {
    // The order matters: the direction and `_e` must be set before itemizing, and the items must
    // exist before shaping. `_e` keeps pointing at the engine on the caller's stack, so the caller
    // sets it to null when done. Positions in the result count from the start of the engine's
    // string, not of the text.
    engine.option.setTextDirection(_parDirection);
    _e = &engine;
    eItemize();
    QScriptLine line;
    line.from = from;
    line.length = length;
    eShapeLine(line);
    return line;
}

TextPainter::ItemPart TextPainter::itemPart(const QScriptLine &line, int item) const {
    const QScriptItem &si = _e->layoutData->items.at(item);
    const unsigned short *logClusters = _e->logClusters(&si);
    ItemPart result;
    // An item can reach into the context characters around the line, so it is clipped to the line
    // and its glyphs with it. For an item of 8 characters at 0 and a line from 2 with length 5,
    // characters 2 to 6 remain, with the glyphs from logClusters[2] up to, but not including,
    // logClusters[7].
    result.start = qMax(int(line.from), si.position);
    result.end = si.position + _e->length(item);
    result.glyphsStart = logClusters[result.start - si.position];
    result.glyphsEnd = si.num_glyphs;
    if (line.from + line.length < result.end) {
        result.end = line.from + line.length;
        result.glyphsEnd = logClusters[result.end - si.position];
    }
    return result;
}

void TextPainter::prepareElidedLine(QString &lineText, int lineFrom, int &lineLength,
                                    int &endBlockIndex, int pass) {
    _f = _t->_font;
    QStackTextEngine engine(lineText, _f->qfont);
    const QScriptLine line = layOut(engine, lineFrom, lineLength);

    // The room is counted from the full width again, not from `_wLeft`, with the ellipsis and the
    // caller's reserved space kept back.
    QFixed wLeft = _w - _t->_font->width(ellipsis()) - _elideRemoveFromEnd;
    const int firstItem = engine.findItem(line.from);
    const int lastItem = engine.findItem(line.from + line.length - 1);
    const int nItems = (firstItem >= 0 && lastItem >= firstItem) ? (lastItem - firstItem + 1) : 0;
    BlockCursor cursor = blockCursor(_lineStartBlock);
    for (int i = 0; i < nItems; ++i) {
        const int item = firstItem + i;
        QScriptItem &si = engine.layoutData->items[item];
        cursor.forwardTo(_localFrom + si.position);
        const ITextBlock *block = cursor.current();
        const int type = block->type();
        if (si.analysis.flags == QScriptAnalysis::Object) {
            si.width = block->f_width() + block->f_rpadding();
        }
        if (type == TextBlockTypeEmoji || type == TextBlockTypeSkip ||
            type == TextBlockTypeNewline) {
            // The object does not fit, so the text is cut before its block and a lent text block
            // takes that place. Without it the dots would fall into the object's block and be
            // itemized as an object instead of being painted as text.
            if (wLeft < si.width) {
                const int blockFrom = block->from();
                lineText = lineText.mid(0, blockFrom - _localFrom) + ellipsis();
                lineLength = blockFrom + ellipsis().size() - _lineStart;
                setElideBidi(blockFrom, ellipsis().size());
                _e = nullptr;
                elideSaveBlock(cursor.index, endBlockIndex, blockFrom);
                _wLeft = wLeft;
                return;
            }
            wLeft -= si.width;
            continue;
        }
        const unsigned short *logClusters = engine.logClusters(&si);
        const QGlyphLayout glyphs = engine.shapedGlyphs(&si);
        const auto [itemStart, itemEnd, glyphsStart, glyphsEnd] = itemPart(line, item);
        for (int g = glyphsStart; g < glyphsEnd; ++g) {
            const QFixed advance = glyphs.effectiveAdvance(g);
            if (advance <= wLeft) {
                wLeft -= advance;
                continue;
            }
            // Finds the character to cut at: the first one of the item's part whose cluster does
            // not begin before the glyph that overflowed.
            int pos = itemStart;
            while (pos < itemEnd && logClusters[pos - si.position] < g) {
                ++pos;
            }
            // The cut lies inside the current block, so the ellipsis belongs to it and no block
            // needs to be lent. Lowering the count keeps the later blocks out of the cursors.
            _blocksSize = cursor.index + 1;
            endBlockIndex = cursor.index + 1;
            _e = nullptr;
            // Shaping the shorter text may change its width: fit it again, a few times at
            // most. A line cut to nothing takes the ellipsis at once.
            if (pos < lineText.size() && pass < 4 && pos > lineFrom) {
                // The retry gets the shortened text without dots. If that fits whole, the code
                // after the loop appends them, and it lends no block there because the count was
                // already lowered here.
                lineText = lineText.mid(0, pos);
                lineLength = _localFrom + pos - _lineStart;
                prepareElidedLine(lineText, lineFrom, lineLength, endBlockIndex, pass + 1);
            } else {
                lineText = lineText.mid(0, pos) + ellipsis();
                lineLength = _localFrom + pos + ellipsis().size() - _lineStart;
                setElideBidi(_localFrom + pos, ellipsis().size());
                _wLeft = wLeft;
            }
            return;
        }
    }
    const int position = _localFrom + lineText.size();
    setElideBidi(position, ellipsis().size());
    lineText += ellipsis();
    lineLength += ellipsis().size();
    _e = nullptr;
    // The whole line fits beside the ellipsis, and the dots now cover positions that belong to
    // what follows. The first later block that starts at or after them, or the end block, is
    // therefore replaced by a lent text block.
    if (!pass) {
        int index = cursor.index + 1;
        while (index < _blocksSize && index != endBlockIndex &&
               cursor.at(index)->from() < position) {
            ++index;
        }
        if (index < _blocksSize) {
            elideSaveBlock(index, endBlockIndex, position);
        }
    }
    _wLeft = wLeft;
}

void TextPainter::setElideBidi(int position, int count) {
    // Entries count from the paragraph's start: with `_parStart` 100, position 130 and 3 dots the
    // array must hold 33 entries, and 30 to 32 are set. Without the growth, eItemize's range check
    // could reject the line and it would get no items.
    const int newSize = position + count - _parStart;
    if (newSize > _parAnalysis.size()) {
        const int oldSize = _parAnalysis.size();
        _parAnalysis.resize(newSize);
        std::memset(static_cast<void *>(_parAnalysis.data() + oldSize), 0,
                    size_t(newSize - oldSize) * sizeof(QScriptAnalysis));
    }
    const uchar level = (_parDirection == Qt::RightToLeft) ? 1 : 0;
    for (int k = newSize - count; k < newSize; ++k) {
        if (k >= 0) {
            _parAnalysis[k].bidiLevel = level;
        }
    }
}

// The ellipsis borrows the kind of the block at index (its flags and link) for this line: a
// block of ours stands in that place, the text's own list stays as it is.
void TextPainter::elideSaveBlock(int index, int &endBlockIndex, int position) {
    const ITextBlock *saved = blockCursor(0).at(index);
    _lentBlock =
        std::make_unique<TextBlock>(_t->_font, _t->_text, QFixed(0x7FFFFF), uint16(position), 0,
                                    uchar(saved->flags()), style::Color(), saved->lnkIndex());
    _lentIndex = index;
    _blocksSize = index + 1;
    endBlockIndex = index + 1;
}

// Must run on each way out of an elided line, or later cursors would still see the lent block and
// the lowered count.
void TextPainter::restoreAfterElided() {
    _lentBlock.reset();
    _lentIndex = -1;
    _blocksSize = _t->_blocks.size();
}

void TextPainter::initNextParagraph(int position) {
    _parStartBlock = position;
    // An empty analysis marks the levels as not computed. initParagraphBidi works them out when a
    // line of the paragraph is really laid out, so a paragraph outside the band costs nothing.
    _parAnalysis.resize(0);
    _parHasBidi = false;
    if (position >= _blocksSize) {
        _parStart = _t->_text.size();
        _parLength = 0;
        return;
    }
    _parStart = _t->_blocks[position]->from();
    int end = _t->_text.size();
    // The newline stays out of the paragraph. For "abc", a newline and "def", block 0 gives start
    // 0 and length 3, and the block after the newline gives start 4 and length 3.
    for (int i = position; i < _blocksSize; ++i) {
        if (_t->_blocks[i]->type() == TextBlockTypeNewline) {
            end = _t->_blocks[i]->from();
            break;
        }
    }
    _parLength = end - _parStart;
}

void TextPainter::initParagraphBidi() {
    if (!_parLength || !_parAnalysis.isEmpty()) {
        return;
    }
    const bool rtlPar = (_parDirection == Qt::RightToLeft);
    // A left-to-right paragraph with no character from U+0590 (the start of the Hebrew block) on
    // has level 0 throughout, so the full algorithm is left out. Emoji are passed over because
    // their code units can lie above that bound without being right-to-left.
    bool needed = rtlPar;
    if (!needed) {
        BlockCursor cursor = blockCursor(_parStartBlock);
        for (int k = 0; k < _parLength; ++k) {
            const int symbol = _parStart + k;
            cursor.forwardTo(symbol);
            if (_str[symbol].unicode() >= 0x0590 &&
                cursor.current()->type() != TextBlockTypeEmoji) {
                needed = true;
                break;
            }
        }
    }
    _parAnalysis.resize(_parLength);
    if (needed) {
        fillParagraphBidi();
    } else {
        std::memset(static_cast<void *>(_parAnalysis.data()), 0,
                    size_t(_parLength) * sizeof(QScriptAnalysis));
        _parHasBidi = false;
    }
}

// The levels of a paragraph that holds right-to-left text or runs right to left. Emoji and
// skip blocks count as common separators whatever their characters.
void TextPainter::fillParagraphBidi() {
    std::memset(static_cast<void *>(_parAnalysis.data()), 0,
                size_t(_parLength) * sizeof(QScriptAnalysis));
    QVarLengthArray<QChar::Direction, 4096> classes(_parLength);
    QVarLengthArray<uchar, 4096> levels(_parLength);
    BlockCursor cursor = blockCursor(_parStartBlock);
    for (int k = 0; k < _parLength; ++k) {
        cursor.forwardTo(_parStart + k);
        const int type = cursor.current()->type();
        classes[k] = (type == TextBlockTypeEmoji || type == TextBlockTypeSkip)
                         ? QChar::DirCS
                         : _str[_parStart + k].direction();
        levels[k] = 0;
    }
    _parHasBidi = textBidiLevels(classes.constData(), _parLength, _parDirection == Qt::RightToLeft,
                                 levels.data());
    for (int k = 0; k < _parLength; ++k) {
        _parAnalysis[k].bidiLevel = levels[k];
    }
}

void TextPainter::eItemize() {
    _e->validate();
    if (_e->layoutData->items.size()) {
        return;
    }
    const int length = _e->layoutData->string.length();
    if (!length) {
        return;
    }
    // The line text lies inside the paragraph (plus an ellipsis that grew the analysis); a
    // line outside it gets no items rather than writes beyond the array.
    const int offset = _localFrom - _parStart;
    if (offset < 0 || offset + length > _parAnalysis.size()) {
        return;
    }
    _e->layoutData->hasBidi = _parHasBidi;
    // The line writes its scripts and flags straight into the paragraph's entries and keeps their
    // bidi levels. Those were computed over the whole paragraph; a line taken alone could order
    // its text differently.
    QScriptAnalysis *analysis = _parAnalysis.data() + (_localFrom - _parStart);

    {
        QVarLengthArray<uchar, 256> scripts(length);
        QUnicodeTools::initScripts(reinterpret_cast<const ushort *>(_e->layoutData->string.utf16()),
                                   length, scripts.data());
        for (int i = 0; i < length; ++i) {
            analysis[i].script = scripts.at(i);
        }
    }

    BlockCursor cursor = blockCursor(_lineStartBlock);
    for (int i = 0; i < length; ++i) {
        cursor.forwardTo(_localFrom + i);
        const int type = cursor.current()->type();
        if (type == TextBlockTypeEmoji || type == TextBlockTypeSkip) {
            analysis[i].script = QChar::Script_Common;
            analysis[i].flags = QScriptAnalysis::Object;
        } else {
            analysis[i].flags = QScriptAnalysis::None;
        }
        // The round trip folds scripts outside the table into Common, so Latin and Han text can
        // share an item while Greek keeps its own.
        analysis[i].script = hbscript_to_script(script_to_hbscript(uchar(analysis[i].script)));
    }

    auto &items = _e->layoutData->items;
    cursor.index = _lineStartBlock;
    cursor.forwardTo(_localFrom);
    const ITextBlock *itemBlock = cursor.current();
    int start = 0;
    for (int i = 1; i < length; ++i) {
        cursor.forwardTo(_localFrom + i);
        const QScriptAnalysis &a = analysis[i];
        const QScriptAnalysis &s = analysis[start];
        // An item ends where the block, the level, the object flag or the script changes, or after
        // 4096 characters. A full stop does not end an item by its script. Since no item crosses a
        // block, one font per item is enough in eShapeLine.
        const bool same =
            (cursor.current() == itemBlock) && a.bidiLevel == s.bidiLevel && a.flags == s.flags &&
            (a.script == s.script || _e->layoutData->string.at(i) == QLatin1Char('.')) &&
            (i - start < 4096);
        if (!same) {
            items.append(QScriptItem(start, analysis[start]));
            start = i;
            itemBlock = cursor.current();
        }
    }
    items.append(QScriptItem(start, analysis[start]));
}

void TextPainter::eShapeLine(const QScriptLine &line) {
    const int firstItem = _e->findItem(line.from);
    const int lastItem = _e->findItem(line.from + line.length - 1);
    if (firstItem < 0) {
        return;
    }
    BlockCursor cursor = blockCursor(_lineStartBlock);
    // The font must be in the engine before an item is shaped, because shaping measures with it.
    eSetFont(cursor.current());
    for (int item = firstItem; item <= lastItem; ++item) {
        const int position = _localFrom + _e->layoutData->items.at(item).position;
        if (cursor.forwardTo(position)) {
            eSetFont(cursor.current());
        }
        _e->shape(item);
    }
}

style::Font TextPainter::applyFlags(int32 flags, const style::Font &font) const {
    return textBlockFont(font, flags);
}

// Links are numbered from 1 in a block; 0 means none, and a number past the list gives null, like
// an entry that is not filled yet.
TextLinkPtr TextPainter::blockLink(const ITextBlock *block) const {
    const uint16 index = block->lnkIndex();
    return (index && index <= _t->_links.size()) ? _t->_links.at(index - 1) : TextLinkPtr();
}

void TextPainter::eSetFont(const ITextBlock *block) {
    const uint16 flags = uint16(block->flags());
    style::Font newFont = _t->_font;
    if (flags) {
        newFont = applyFlags(flags, _t->_font);
    }
    if (block->lnkIndex()) {
        // A link entry not filled yet (null) is never the hovered or pressed link.
        const TextLinkPtr link = blockLink(block);
        const bool over = link && textlnkOver() == link;
        const bool down = link && textlnkDown() == link;
        const style::textStyle *current = textstyleCurrent();
        // The hover font needs the link under the mouse and no other link pressed, so dragging
        // from one link over another does not light up the second.
        const style::Font &candidate =
            (over && (down || !textlnkDown())) ? current->linkOverFont : current->linkFont;
        // A link font equal to the text's own leaves newFont alone; assigning it could lose the
        // flags applied above.
        if (_t->_font != candidate) {
            newFont = candidate;
        }
    }
    if (newFont != _f) {
        // Within one family the link font's flags and the block's are joined, so a bold link whose
        // font is underlined gets both. A font of another family is used as it is.
        if (newFont->family() == _t->_font->family()) {
            newFont = applyFlags(int32(newFont->flags()) | flags, _t->_font);
        }
        _f = newFont;
        _e->fnt = _f->qfont;
        _e->resetFontEngineCache();
    }
}

// The order of the tests sets the precedence: a link's colour wins over the monospace colour, and
// a hashtag keeps its own pen even while pressed. Plain text falls back to the pen the painter had
// when draw began.
const QPen *TextPainter::blockPen(const ITextBlock *block) {
    const style::textStyle *current = textstyleCurrent();
    if (block->lnkIndex()) {
        const TextLinkPtr link = blockLink(block);
        if (link && link->type() == QLatin1String("HashtagLink")) {
            static const QPen hashtagPen = st::lightGreen->pen;
            return &hashtagPen;
        }
        // A link entry not filled yet (null) is never the hovered and pressed link.
        if (link && textlnkOver() == link && textlnkDown() == link) {
            return &current->linkDownColor->pen;
        }
        return &current->linkColor->pen;
    }
    if (block->flags() & (TextBlockFlagCode | TextBlockFlagPre)) {
        return &current->monoColor->pen;
    }
    return &_originalPen;
}

void TextPainter::fillSelection(QFixed from, QFixed to) {
    if (to > from) {
        _p->fillRect(QRectF(from.toReal(), _y + _yDelta, (to - from).toReal(), _fontHeight),
                     textstyleCurrent()->extraColor->brush);
    }
}

// The part of a text item's glyph advance that the selection covers, shared equally among the
// characters of a cluster that the selection cuts; selX moves to the span's start.
QFixed TextPainter::partialSelection(const QScriptItem &si, int itemStart, int itemEnd,
                                     QFixed &selX) {
    const unsigned short *logClusters = _e->logClusters(&si);
    const QGlyphLayout glyphs = _e->shapedGlyphs(&si);
    const int itemLength = itemEnd - itemStart;
    const int base = itemStart - si.position;
    // The selection's bounds inside the item's part: with `_localFrom` 100, a part from 5 to 15
    // and a selection from 108 to 112, s is 3 and e is 7.
    const int s = qMax(0, _selectedFrom - (_localFrom + itemStart));
    const int e = qMin(itemLength, _selectedTo - (_localFrom + itemStart));
    QFixed selWidth = 0;
    for (int ch = 0; ch < e;) {
        const int glyph = logClusters[base + ch];
        const QFixed advance = glyphs.effectiveAdvance(glyph);
        int ch2 = ch + 1;
        while (ch2 < itemLength && logClusters[base + ch2] == glyph) {
            ++ch2;
        }
        // Clusters before the selection push selX along, clusters inside it add their full
        // advance, and a cut one adds a share. A cluster of 2 characters and advance 10 with s 1
        // and e 2 moves selX by 5 and adds 5.
        if (ch2 <= s) {
            selX += advance;
        } else if (ch >= s && ch2 <= e) {
            selWidth += advance;
        } else {
            int partStart = ch;
            if (ch < s) {
                partStart = s;
                selX += advance * (s - ch) / (ch2 - ch);
            }
            if (ch2 >= e) {
                selWidth += advance * (e - partStart) / (ch2 - ch);
                break;
            }
            selWidth += advance * (ch2 - partStart) / (ch2 - ch);
        }
        ch = ch2;
    }
    return selWidth;
}

// Handles one line in one of three ways: it is recorded, painted, or asked about a point. True
// tells the walk to go on. False tells it that nothing more is needed: the line lies below the
// band, the lookup has its answer, or the elided line is done.
bool TextPainter::drawLine(uint16 lineEnd, int endBlockIndex) {
    if (_recording) {
        _cache->lines.push_back({_y, _lineHeight, uint16(_lineStart), lineEnd, _lineStartBlock,
                                 endBlockIndex, _wLeft, _parDirection, _parStartBlock, _parStart,
                                 _parLength});
        return true;
    }
    _yDelta = (_lineHeight - _fontHeight) / 2;
    if (_yTo >= 0 && _y + _yDelta >= _yTo) {
        return false;
    }
    if (_y + _yDelta + _fontHeight <= _yFrom) {
        return true;
    }
    const int textLength = _t->_text.size();
    const ITextBlock *endBlock =
        (endBlockIndex < _blocksSize) ? _t->_blocks[endBlockIndex] : nullptr;

    uint16 trimmedLineEnd = lineEnd;
    // Newlines and trailing spaces are not painted, but a space that opens the line stays. "ab",
    // two spaces and a newline from 10 to 15 trim to 12; three spaces from 10 to 13 trim to 11.
    while (trimmedLineEnd > _lineStart) {
        const QChar ch = _t->_text.at(trimmedLineEnd - 1);
        if (ch == QLatin1Char('\n') ||
            (ch == QLatin1Char(' ') && trimmedLineEnd - 1 > _lineStart)) {
            --trimmedLineEnd;
        } else {
            break;
        }
    }

    const ITextBlock *startBlock = _t->_blocks[_lineStartBlock];
    _localFrom = _lineStart;
    if (startBlock->from() < _lineStart) {
        // Up to two characters of the same block before the line go along, so that letters which
        // join across the break get the right shapes. The line's own range leaves them unpainted.
        // The end of the line gets the same treatment below.
        _localFrom = _lineStart - qMin(_lineStart - int(startBlock->from()), 2);
    }
    int lineTextEnd = trimmedLineEnd;
    if (endBlock && trimmedLineEnd > endBlock->from()) {
        lineTextEnd = qMin(trimmedLineEnd + 2, int(_blockEnd(_t, endBlockIndex)));
    }
    // The ellipsis is needed when text goes on after a line that reaches the band's end. Without
    // an end block the text is over and nothing is cut.
    const bool elided = _elideLast && endBlock && (_y + _lineHeight >= _yTo);
    if (elided) {
        lineTextEnd = trimmedLineEnd;
    }
    QString lineText;
    const int lineFrom = _lineStart - _localFrom;
    int lineLength = trimmedLineEnd - _lineStart;
    if (elided) {
        lineText = _t->_text.mid(_localFrom, lineTextEnd - _localFrom);
        // Must come before prepareElidedLine: setElideBidi grows the analysis, and an array that
        // is no longer empty counts as computed, so the paragraph's real levels would be missing.
        initParagraphBidi();
        prepareElidedLine(lineText, lineFrom, lineLength, endBlockIndex, 0);
        endBlock = (endBlockIndex < _blocksSize) ? blockCursor(0).at(endBlockIndex) : nullptr;
    }

    const bool rtlPar = (_parDirection == Qt::RightToLeft);
    QFixed x = _x;
    // `_wLeft` is the unused width. Left and right are mirrored in a right-to-left paragraph, so
    // `AlignLeft` there pushes the line to the right.
    if (_align & Qt::AlignHCenter) {
        x += (_wLeft / 2).round();
    } else if (((_align & Qt::AlignLeft) && rtlPar) || ((_align & Qt::AlignRight) && !rtlPar)) {
        x += _wLeft;
    }

    if (_getSymbol && !lookupBesideLine(x, lineEnd, trimmedLineEnd, endBlock)) {
        return false;
    }
    if (_p) {
        // A selection that comes from the line above or runs on to the line below also covers the
        // free margin on that side. With `_x` 0, `_w` 100 and `_wLeft` 30, a left-aligned line
        // selected past its end gets 70 to 100 filled as well.
        const bool selectFromStart =
            (_selectedTo > _lineStart) && (_lineStart > 0) && (_selectedFrom <= _lineStart);
        const bool selectTillEnd = (_selectedTo >= lineEnd) && (lineEnd < textLength) &&
                                   (_selectedFrom < lineEnd) &&
                                   (!endBlock || endBlock->type() != TextBlockTypeSkip);
        if (((selectFromStart && !rtlPar) || (selectTillEnd && rtlPar)) && x > _x) {
            fillSelection(_x, x);
        }
        if (((selectTillEnd && !rtlPar) || (selectFromStart && rtlPar)) && x < _x + _wLeft) {
            fillSelection(x + _w - _wLeft, _x + _w);
        }
    }
    if (trimmedLineEnd == _lineStart && !elided) {
        return true;
    }
    if (!_p) {
        return lookupInLine(x, trimmedLineEnd, lineTextEnd);
    }

    initParagraphBidi();
    // Must match the font given to the engine, since eSetFont skips a font equal to `_f`.
    _f = _t->_font;
    if (!elided) {
        lineText = _t->_text.mid(_localFrom, lineTextEnd - _localFrom);
    }
    QStackTextEngine engine(lineText, _f->qfont);
    const QScriptLine line = layOut(engine, lineFrom, lineLength);

    int firstItem = 0;
    QVarLengthArray<int, 256> visualOrder;
    const int nItems =
        orderLineItems(engine, line, endBlock, trimmedLineEnd, firstItem, visualOrder);
    if (!nItems) {
        _e = nullptr;
        if (elided) {
            restoreAfterElided();
            return false;
        }
        return true;
    }

    BlockCursor cursor = blockCursor(_lineStartBlock);
    const int y = _y + _yDelta;
    const QFixed baseline = y + _t->_font->ascent;
    const int emojiY = int((_fontHeight - st::emojiSize) / 2.0);
    // moveCursor acts on a change of block, so the first block's font and pen are set here.
    eSetFont(cursor.current());
    _p->setPen(*blockPen(cursor.current()));
    // Items come in visual order, so positions can run backwards in right-to-left text and the
    // cursor must be able to go both ways.
    const auto moveCursor = [&](int position) {
        bool moved = false;
        while (cursor.index > _lineStartBlock && position < cursor.current()->from()) {
            --cursor.index;
            moved = true;
        }
        while (cursor.next() && cursor.next()->from() <= position) {
            ++cursor.index;
            moved = true;
        }
        if (moved) {
            _p->setPen(*blockPen(cursor.current()));
            eSetFont(cursor.current());
        }
    };
    for (int i = 0; i < nItems; ++i) {
        const int item = firstItem + visualOrder[i];
        const QScriptItem &si = engine.layoutData->items.at(item);
        const bool rtlItem = (si.analysis.bidiLevel % 2);
        moveCursor(_localFrom + si.position);
        const ITextBlock *block = cursor.current();
        if (si.analysis.flags >= QScriptAnalysis::TabOrObject) {
            if (block->type() == TextBlockTypeEmoji) {
                const QFixed glyphX = rtlItem ? x + si.width - block->f_width() : x;
                if (_localFrom + si.position < _selectedTo) {
                    const int blockFrom = block->from();
                    const int blockTo = cursor.next() ? cursor.next()->from() : textLength;
                    // The space after an emoji is selected apart from it. For an emoji at 10 and
                    // 11 with a space at 12, a selection starting at 12 fills the gap, one from 10
                    // up to but not including 12 fills the emoji alone, and one covering all three
                    // fills the whole item.
                    const bool endsInSpace =
                        blockTo > blockFrom && _str[blockTo - 1] == QLatin1Char(' ');
                    if (_localFrom + si.position < _selectedFrom) {
                        if (endsInSpace && blockTo - 1 >= _selectedFrom) {
                            if (rtlItem) {
                                fillSelection(x, glyphX);
                            } else {
                                fillSelection(x + block->f_width(), x + si.width);
                            }
                        }
                    } else if (!endsInSpace || blockTo - 1 < _selectedTo) {
                        fillSelection(x, x + si.width);
                    } else {
                        fillSelection(glyphX, glyphX + block->f_width());
                    }
                }
                emojiDraw(*_p, static_cast<const EmojiBlock *>(block)->emoji(),
                          (glyphX + int(st::emojiPadding)).round().toInt(), y + emojiY);
            }
            x += si.width;
            continue;
        }

        const unsigned short *logClusters = engine.logClusters(&si);
        const QGlyphLayout glyphs = engine.shapedGlyphs(&si);
        const auto [itemStart, itemEnd, glyphsStart, glyphsEnd] = itemPart(line, item);
        const QFixed itemWidth = advanceSum(glyphs, glyphsStart, glyphsEnd);
        {
            // The toolkit keeps this item's constructors to itself; its fields are public.
            QFontEngine *fontEngine = engine.fontEngine(si);
            QTextItemInt gf;
            gf.glyphs = glyphs.mid(glyphsStart, glyphsEnd - glyphsStart);
            gf.f = &_e->fnt;
            gf.chars = engine.layoutData->string.unicode() + itemStart;
            gf.num_chars = itemEnd - itemStart;
            gf.fontEngine = fontEngine;
            gf.logClusters = logClusters + itemStart - si.position;
            gf.width = itemWidth;
            gf.justified = false;
            gf.ascent = fontEngine->ascent();
            gf.descent = fontEngine->descent();
            if (rtlItem) {
                gf.flags |= QTextItem::RightToLeft;
            }
            if (_e->fnt.underline()) {
                gf.underlineStyle = QTextCharFormat::SingleUnderline;
            }
            if (_e->fnt.overline()) {
                gf.flags |= QTextItem::Overline;
            }
            if (_e->fnt.strikeOut()) {
                gf.flags |= QTextItem::StrikeOut;
            }

            if (_localFrom + itemStart < _selectedTo && _localFrom + itemEnd > _selectedFrom) {
                QFixed selX = x, selWidth = itemWidth;
                if (_localFrom + itemEnd > _selectedTo || _localFrom + itemStart < _selectedFrom) {
                    selWidth = partialSelection(si, itemStart, itemEnd, selX);
                }
                if (rtlItem) {
                    // partialSelection measures from the left in logical order, so a right-to-left
                    // item needs the span mirrored. For x 100, width 50, selX 110 and selWidth 20
                    // it moves to 120 and covers 120 to 140.
                    selX = x + itemWidth - (selX - x) - selWidth;
                }
                fillSelection(selX, selX + selWidth);
            }
            _p->drawTextItem(QPointF(x.toReal(), baseline.toReal()), gf);
        }
        x += itemWidth;
    }
    _e = nullptr;
    if (elided) {
        restoreAfterElided();
        return false; // the elided line is the last one painted
    }
    return true;
}

int TextPainter::orderLineItems(QTextEngine &engine, const QScriptLine &line,
                                const ITextBlock *endBlock, int trimmedLineEnd, int &firstItem,
                                QVarLengthArray<int, 256> &visualOrder) {
    firstItem = engine.findItem(line.from);
    const int lastItem = engine.findItem(line.from + line.length - 1);
    const int nItems = (firstItem >= 0 && lastItem >= firstItem) ? (lastItem - firstItem + 1) : 0;
    if (!nItems) {
        return 0;
    }
    visualOrder.resize(nItems);
    QVarLengthArray<uchar, 256> levels(nItems);
    BlockCursor cursor = blockCursor(_lineStartBlock);
    for (int i = 0; i < nItems; ++i) {
        QScriptItem &si = engine.layoutData->items[firstItem + i];
        cursor.forwardTo(_localFrom + si.position);
        const ITextBlock *block = cursor.current();
        if (block->type() == TextBlockTypeSkip) {
            // Level 0 keeps a skip block out of the runs that get reversed, so one that ends the
            // line stays at its right end in a right-to-left paragraph too.
            levels[i] = si.analysis.bidiLevel = 0;
        } else {
            levels[i] = uchar(si.analysis.bidiLevel);
        }
        if (si.analysis.flags == QScriptAnalysis::Object) {
            const ITextBlock *next = cursor.next();
            // An object that ends the line gives up its right padding, in step with the trailing
            // space that was trimmed from the line.
            const bool lastOnLine = (next == endBlock) && (!next || next->from() >= trimmedLineEnd);
            si.width = block->f_width() + (lastOnLine ? QFixed(0) : block->f_rpadding());
        }
    }
    // Afterwards visualOrder[i] is the logical index, within the line, of the item at place i from
    // the left.
    QTextEngine::bidiReorder(nItems, levels.data(), visualOrder.data());
    return nItems;
}

// Lays the current line out once and keeps, in visual order, the x range of every item with
// its block and the advances of its clusters: what the lookups ask of a line.
const TextLookupCache::Shaped &TextPainter::shapedLine(QFixed x, int trimmedLineEnd,
                                                       int lineTextEnd) {
    // Recently shaped lines are kept in a ring and reused, so moving the mouse within a line need
    // not lay it out again. The stored x values stay valid because the width and the alignment are
    // part of the cache's key.
    for (const TextLookupCache::Shaped &shaped : _cache->shaped) {
        if (shaped.line == _cacheLine) {
            return shaped;
        }
    }
    TextLookupCache::Shaped &shaped = _cache->shaped[_cache->nextShaped];
    _cache->nextShaped = (_cache->nextShaped + 1) % TextLookupCache::kShapedLines;
    shaped.line = _cacheLine;
    shaped.items.clear();
    shaped.clusters.clear();

    const ITextBlock *endBlock = (_cache->lines.at(_cacheLine).endBlockIndex < _blocksSize)
                                     ? _t->_blocks[_cache->lines.at(_cacheLine).endBlockIndex]
                                     : nullptr;
    initParagraphBidi();
    _f = _t->_font;
    const QString lineText = _t->_text.mid(_localFrom, lineTextEnd - _localFrom);
    QStackTextEngine engine(lineText, _f->qfont);
    const QScriptLine line = layOut(engine, _lineStart - _localFrom, trimmedLineEnd - _lineStart);
    int firstItem = 0;
    QVarLengthArray<int, 256> visualOrder;
    const int nItems =
        orderLineItems(engine, line, endBlock, trimmedLineEnd, firstItem, visualOrder);
    BlockCursor cursor = blockCursor(_lineStartBlock);
    const auto moveCursor = [&](int position) {
        while (cursor.index > _lineStartBlock && position < cursor.current()->from()) {
            --cursor.index;
        }
        cursor.forwardTo(position);
    };
    for (int i = 0; i < nItems; ++i) {
        const int item = firstItem + visualOrder[i];
        const QScriptItem &si = engine.layoutData->items.at(item);
        moveCursor(_localFrom + si.position);
        TextLookupCache::Item entry;
        entry.x = x;
        entry.block = cursor.index;
        entry.rtl = (si.analysis.bidiLevel % 2);
        entry.clustersFrom = entry.clustersTo = shaped.clusters.size();
        if (si.analysis.flags >= QScriptAnalysis::TabOrObject) {
            entry.object = true;
            entry.width = si.width;
            entry.start = entry.end = _localFrom + si.position;
            shaped.items.push_back(entry);
            x += si.width;
            continue;
        }
        entry.object = false;
        const unsigned short *logClusters = engine.logClusters(&si);
        const QGlyphLayout glyphs = engine.shapedGlyphs(&si);
        const auto [itemStart, itemEnd, glyphsStart, glyphsEnd] = itemPart(line, item);
        const QFixed itemWidth = advanceSum(glyphs, glyphsStart, glyphsEnd);
        for (int ch = itemStart; ch < itemEnd;) {
            // Characters with the same cluster value share one entry. Symbols are stored as
            // positions in the text, not in the line's string, so the lookups can report them
            // directly.
            const int glyph = logClusters[ch - si.position];
            int ch2 = ch + 1;
            while (ch2 < itemEnd && logClusters[ch2 - si.position] == glyph) {
                ++ch2;
            }
            shaped.clusters.push_back({_localFrom + ch, ch2 - ch, glyphs.effectiveAdvance(glyph)});
            ch = ch2;
        }
        entry.width = itemWidth;
        entry.start = _localFrom + itemStart;
        entry.end = _localFrom + itemEnd;
        entry.clustersTo = shaped.clusters.size();
        shaped.items.push_back(entry);
        x += itemWidth;
    }
    _e = nullptr;
    return shaped;
}

bool TextPainter::lookupInLine(QFixed x, int trimmedLineEnd, int lineTextEnd) {
    const TextLookupCache::Shaped &shaped = shapedLine(x, trimmedLineEnd, lineTextEnd);
    for (const TextLookupCache::Item &item : shaped.items) {
        // The range is half-open, so a point on the border of two items belongs to the right one.
        if (_lnkX < item.x || _lnkX >= item.x + item.width) {
            continue;
        }
        const ITextBlock *block = _t->_blocks[item.block];
        if (_lookupLink) {
            if (block->lnkIndex()) {
                *_lookupLink = blockLink(block);
            }
            if (_inText) {
                *_inText = !item.object || (block->type() != TextBlockTypeSkip);
            }
        } else if (_getSymbol) {
            if (item.object) {
                const ITextBlock *next =
                    (item.block + 1 < _blocksSize) ? _t->_blocks[item.block + 1] : nullptr;
                lookupObject(block, next, item.x, item.width, item.rtl, trimmedLineEnd);
            } else {
                lookupText(shaped, item);
            }
        }
        return false;
    }
    return true;
}
