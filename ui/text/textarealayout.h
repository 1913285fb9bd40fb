#pragma once

// The layout of a text area's document (the message field and the other flat text areas):
// the toolkit's layout of a plain document, paragraphs of the root frame with inline images,
// but for where a line ends. Words joined by no-break spaces stay on one line where they fit
// one; a run of them wider than the line (text pasted from a web page) ends its lines at
// those spaces before a word is cut, and only a single word wider than the line is cut, as
// in the message bubbles. Every other line ends where the toolkit ends it.
//
// Only the lines change: the document keeps its text, no-break spaces and all, and the
// cursor moves over them as over any character (what the field gives to send, keep as a
// draft and copy reads them as plain spaces: FlatTextarea).

#include <QAbstractTextDocumentLayout>
#include <QPointF>
#include <QSizeF>

class TextAreaLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
    // Asked and set by the text edit for the cursor it draws.
    Q_PROPERTY(int cursorWidth READ cursorWidth WRITE setCursorWidth)

public:
    explicit TextAreaLayout(QTextDocument *document);

    // Puts a new layout in place of the document's (which owns it and lays itself out at
    // once), keeping the cursor width of the one it replaces.
    static TextAreaLayout *install(QTextDocument *document);

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    int cursorWidth() const { return _cursorWidth; }
    void setCursorWidth(int width);

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;
    void resizeInlineObject(QTextInlineObject item, int position,
                            const QTextFormat &format) override;

private:
    // Positions the paragraphs from the top and sets the document's size.
    void placeBlocks();

    QSizeF _size;
    QPointF _origin; // of the root frame's content box, where the paragraphs are placed from
    int _cursorWidth = 1;
};
