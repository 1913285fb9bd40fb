#pragma once

// Paints a rich text: one walk over its blocks breaks them into lines at the given width
// (the rule of Text::countHeight) and lays each line that reaches the paint band out with the
// toolkit's text engine, itemised by our own rule (items follow the blocks), then paints the
// selection background, the glyphs and the emoji from left to right.

#include "ui/text/text.h"

#include <QPen>
#include <QVarLengthArray>

#include <memory>
#include <private/qtextengine_p.h>

class QPainter;

// Scripts are told apart only as finely as the older shaper's 29 script codes: every script
// outside them maps to 0 (Common) there, and back to QChar::Script_Common.
uchar script_to_hbscript(uchar script);
uchar hbscript_to_script(uchar script);

// What the lookups keep of a text laid out at one width (the key): where every line starts
// and the state the line walk had there, and, for the few lines asked about last, the x
// range of each item in visual order with the advances of its characters' clusters.
struct TextLookupCache {
    struct Line {
        int32 y, lineHeight;
        uint16 lineStart, lineEnd;
        int lineStartBlock, endBlockIndex;
        QFixed wLeft;
        Qt::LayoutDirection parDirection;
        int parStartBlock, parStart, parLength;
    };
    struct Item {
        QFixed x, width;
        int block;      // index of the block the item belongs to
        int start, end; // symbols of the item on the line
        bool rtl, object;
        int clustersFrom, clustersTo;
    };
    struct Cluster {
        int symbol, count; // first symbol and number of symbols sharing the advance
        QFixed advance;
    };
    struct Shaped {
        int line = -1;
        QVector<Item> items;
        QVector<Cluster> clusters;
    };
    static constexpr int kShapedLines = 8;

    int32 width = 0;
    Qt::Alignment align;
    bool rtl = false;
    const void *style = nullptr;
    const void *linkOver = nullptr; // link fonts may differ from the plain ones
    const void *linkDown = nullptr;
    QVector<Line> lines;
    Shaped shaped[kShapedLines];
    int nextShaped = 0;
};

class TextPainter {
public:
    TextPainter(QPainter *p, const Text *t);
    ~TextPainter();

    void draw(int32 left, int32 top, int32 width, Qt::Alignment align, int32 yFrom, int32 yTo,
              uint16 selectedFrom, uint16 selectedTo);
    // Paints at most `lines` lines; when more text follows the last of them it ends with
    // "...", with removeFromEnd pixels kept free after it.
    void drawElided(int32 left, int32 top, int32 width, Qt::Alignment align, int32 lines,
                    int32 yFrom, int32 yTo, int32 removeFromEnd);

    // Lookups: no paint device, the band one pixel high at y, and a walk that stops at the
    // first hit. Points are relative to the text's top-left corner.
    TextLinkPtr link(int32 x, int32 y, int32 width, Qt::Alignment align);
    void getState(TextLinkPtr &lnk, bool &inText, int32 x, int32 y, int32 width,
                  Qt::Alignment align);
    void getSymbol(uint16 &symbol, bool &after, bool &upon, int32 x, int32 y, int32 width,
                   Qt::Alignment align);

    static uint16 _blockEnd(const Text *t, int index);
    static uint16 _blockLength(const Text *t, int index);

private:
    struct BlockCursor;
    BlockCursor blockCursor(int index) const;

    // Itemises and shapes [from, from + length) of the engine's text.
    QScriptLine layOut(QTextEngine &engine, int from, int length);
    // Sets the widths of the line's objects and orders its items visually; the item count.
    int orderLineItems(QTextEngine &engine, const QScriptLine &line, const ITextBlock *endBlock,
                       int trimmedLineEnd, int &firstItem, QVarLengthArray<int, 256> &visualOrder);

    // Runs the question set up by link, getState or getSymbol on the cached lines.
    void lookup(int32 y, int32 width, Qt::Alignment align);
    TextLookupCache &lookupCache(int32 width, Qt::Alignment align);
    bool lookupInLine(QFixed x, int trimmedLineEnd, int lineTextEnd);
    const TextLookupCache::Shaped &shapedLine(QFixed x, int trimmedLineEnd, int lineTextEnd);
    // The part of an item on the line: characters [start, end), glyphs [glyphsStart, glyphsEnd).
    struct ItemPart {
        int start, end, glyphsStart, glyphsEnd;
    };
    ItemPart itemPart(const QScriptLine &line, int item) const;

    void prepareElidedLine(QString &lineText, int lineFrom, int &lineLength, int &endBlockIndex,
                           int pass);
    void setElideBidi(int position, int count);
    void elideSaveBlock(int index, int &endBlockIndex, int position);
    void restoreAfterElided();
    void elisionReduction(int32 blockHeight);

    bool drawLine(uint16 lineEnd, int endBlock);
    void initNextParagraph(int position);
    void initParagraphBidi();
    void fillParagraphBidi();
    void eItemize();
    void eShapeLine(const QScriptLine &line);
    void eSetFont(const ITextBlock *block);
    const QPen *blockPen(const ITextBlock *block);
    style::Font applyFlags(int32 flags, const style::Font &font) const;
    TextLinkPtr blockLink(const ITextBlock *block) const;
    void fillSelection(QFixed from, QFixed to);
    bool lookupBesideLine(QFixed startX, int lineEnd, int trimmedLineEnd,
                          const ITextBlock *endBlock);
    void lookupObject(const ITextBlock *block, const ITextBlock *next, QFixed x, QFixed itemWidth,
                      bool rtlItem, int trimmedLineEnd);
    void lookupText(const TextLookupCache::Shaped &shaped, const TextLookupCache::Item &item);
    void setSymbol(int symbol, bool after, bool upon);
    QFixed partialSelection(const QScriptItem &si, int itemStart, int itemEnd, QFixed &selX);

    QPainter *_p = nullptr;
    const Text *_t = nullptr;
    Qt::Alignment _align;
    QPen _originalPen;
    int32 _yFrom = 0, _yTo = 0;
    uint16 _selectedFrom = 0, _selectedTo = 0;
    const QChar *_str = nullptr;

    QFixed _x, _w, _wLeft;
    int32 _y = 0, _yDelta = 0, _lineHeight = 0, _fontHeight = 0;
    int _blocksSize = 0;

    int _lineStart = 0, _localFrom = 0, _lineStartBlock = 0;

    int _parStartBlock = 0;
    Qt::LayoutDirection _parDirection = Qt::LeftToRight;
    int _parStart = 0, _parLength = 0;
    bool _parHasBidi = false;
    QVarLengthArray<QScriptAnalysis, 4096> _parAnalysis;

    QTextEngine *_e = nullptr;

    // Elision: on, the pixels kept free after the ellipsis, and the block it borrows (the
    // index it stands at for the elided line, and our own copy of that block's kind).
    bool _elideLast = false;
    int32 _elideRemoveFromEnd = 0;
    int _lentIndex = -1;
    std::unique_ptr<ITextBlock> _lentBlock;

    // Lookups: the cache of the text, the line walked now (its index), and whether the walk
    // records the lines instead of visiting them.
    TextLookupCache *_cache = nullptr;
    int _cacheLine = -1;
    bool _recording = false;

    // The lookup point and the questions asked, each null when not asked.
    QFixed _lnkX;
    int32 _lnkY = 0;
    TextLinkPtr *_lookupLink = nullptr;
    bool *_inText = nullptr;
    uint16 *_getSymbol = nullptr;
    bool *_getSymbolAfter = nullptr;
    bool *_getSymbolUpon = nullptr;
    style::Font _f;
};
