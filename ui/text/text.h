#pragma once

// The rich text object of the interface: a plain string cut into blocks, with the links the
// blocks point to. It is parsed and measured once, when set; the height at any width is then
// a pass over the stored words.

#include "core/ITextLink.h"
#include "ui/text/EntityInText.h"
#include "ui/text/TextParseOptions.h"
#include "ui/text/textblock.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QVector>

#include <memory>

class QPainter;
struct TextLookupCache;

extern const TextParseOptions _defaultOptions;   // links and paragraphs
extern const TextParseOptions _textPlainOptions; // paragraphs only

enum TextSelectType {
    TextSelectSymbols = 0x01,
    TextSelectWords = 0x02,
    TextSelectParagraphs = 0x03,
};

class Text {
public:
    enum ExpandLinksMode {
        ExpandLinksNone = 0,      // a link as its shown text
        ExpandLinksShortened = 1, // its address when shown as it or a shortened form of it
        ExpandLinksAll = 2,       // as 1, and "shown ( address )" for a text of its own
    };

    explicit Text(int32 minResizeWidth = 0x7FFFFF);
    Text(const style::Font &font, const QString &text,
         const TextParseOptions &options = _defaultOptions, int32 minResizeWidth = 0x7FFFFF,
         bool richText = false);
    Text(const Text &other);
    Text &operator=(const Text &other);
    ~Text();

    void setText(const style::Font &font, const QString &text,
                 const TextParseOptions &options = _defaultOptions);
    void setMarkedText(const style::Font &font, const QString &text,
                       const QList<EntityInText> &entities,
                       const TextParseOptions &options = _defaultOptions);
    // Square-bracket markup: [b] [i] [u] [a href="..."] and their closing forms, the keys of
    // `tags`, and a backslash that keeps the next character as written.
    void setRichText(const style::Font &font, const QString &text, TextParseOptions options,
                     const QMap<QChar, QPair<QString, QString>> &tags = {});
    void replaceFont(const style::Font &font) {
        _font = font;
        dropLookupCache();
    }
    void clean();

    int32 maxWidth() const { return _maxWidth.ceil().toInt(); }
    int32 minHeight() const { return _minHeight; }
    int32 countHeight(int32 width) const;

    // Paints the lines that reach the band [yFrom, yTo) below top (yTo < 0: no bottom) at
    // this width, with [selectedFrom, selectedTo) on the selection background. The painter's
    // pen and font are as before on return.
    void draw(QPainter &p, int32 left, int32 top, int32 width, Qt::Alignment align = Qt::AlignLeft,
              int32 yFrom = 0, int32 yTo = -1, uint16 selectedFrom = 0,
              uint16 selectedTo = 0) const;

    // Paints at most `lines` lines; when more text follows, the last one ends with "...",
    // removeFromEnd pixels before the line's end.
    void drawElided(QPainter &p, int32 left, int32 top, int32 width, int32 lines = 1,
                    Qt::Alignment align = Qt::AlignLeft, int32 yFrom = 0, int32 yTo = -1,
                    int32 removeFromEnd = 0) const;
    void drawLeftElided(QPainter &p, int32 left, int32 top, int32 width, int32 outerWidth,
                        int32 lines = 1, Qt::Alignment align = Qt::AlignLeft, int32 yFrom = 0,
                        int32 yTo = -1, int32 removeFromEnd = 0) const;
    // As draw, mirrored inside outerWidth when the interface is laid out right to left.
    void drawLeft(QPainter &p, int32 left, int32 top, int32 width, int32 outerWidth,
                  Qt::Alignment align = Qt::AlignLeft, int32 yFrom = 0, int32 yTo = -1,
                  uint16 selectedFrom = 0, uint16 selectedTo = 0) const;

    // The link under a point of the text laid out at this width, or null. A copy: it stays
    // valid when the text is set again.
    TextLinkPtr link(int32 x, int32 y, int32 width, Qt::Alignment align = Qt::AlignLeft) const;
    TextLinkPtr linkLeft(int32 x, int32 y, int32 width, int32 outerWidth,
                         Qt::Alignment align = Qt::AlignLeft) const;
    // The link under the point (null when none) and whether the point is over the text's run.
    void getState(TextLinkPtr &lnk, bool &inText, int32 x, int32 y, int32 width,
                  Qt::Alignment align = Qt::AlignLeft) const;
    // The symbol under the point, whether the point stands after it, and whether it lies
    // within the text's run.
    void getSymbol(uint16 &symbol, bool &after, bool &upon, int32 x, int32 y, int32 width,
                   Qt::Alignment align = Qt::AlignLeft) const;
    // Widens [from, to) to whole words or paragraphs; packed as (from << 16) | to.
    uint32 adjustSelection(uint16 from, uint16 to, TextSelectType selectType) const;

    bool isEmpty() const { return _text.isEmpty(); }
    bool isNull() const { return !_font; }
    bool hasLinks() const { return !_links.isEmpty(); }
    bool hasSkipBlock() const;

    // Fills the entry of link index n (1-based); ignored for 0 or beyond the list.
    void setLink(uint16 lnkIndex, const TextLinkPtr &link);
    void setSkipBlock(int32 width, int32 height);
    void removeSkipBlock();

    // The plain text of [from, to) with links written out by `mode`.
    QString original(uint16 selectedFrom = 0, uint16 selectedTo = 0xFFFF,
                     ExpandLinksMode mode = ExpandLinksShortened) const;
    // The entities of the whole text, over the string original() gives in mode 1.
    QList<EntityInText> originalEntities() const;

    // Read access for the painter, hit tests and tests.
    const QString &plainText() const { return _text; }
    const QVector<ITextBlock *> &blocks() const { return _blocks; }
    const QVector<TextLinkPtr> &links() const { return _links; }
    const style::Font &font() const { return _font; }
    Qt::LayoutDirection startDirection() const { return _startDir; }
    QFixed minResizeWidth() const { return _minResizeWidth; }

private:
    friend class TextParser;
    friend class TextPainter;

    void recountNaturalSize(bool initial, Qt::LayoutDirection optionsDir);
    void removeLastBlock();
    void dropLookupCache() const;

    QFixed _minResizeWidth;
    QFixed _maxWidth = 0;
    int32 _minHeight = 0;
    QString _text;
    style::Font _font;
    QVector<ITextBlock *> _blocks;
    QVector<TextLinkPtr> _links;
    Qt::LayoutDirection _startDir = Qt::LayoutDirectionAuto;
    // Lookups run on every pointer move: the lines at the last width asked, and the shaped
    // items of the lines asked lately. Never copied; every change of the text drops it.
    mutable std::unique_ptr<TextLookupCache> _lookupCache;
};
