#pragma once

// A plain widget that shows one rich text the way a label does, for pictures of the text
// engine: the hovered link is underlined under the hand cursor, a double click selects the
// word under the pointer, and the text can be elided to a number of lines. Header-only; the
// test that uses it links the text library.

#include "ui/text/text.h"
#include "ui/text/textlinks.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <functional>

namespace TestSupport {

class TextDemoWidget : public QWidget {
public:
    // With entities, the text is taken as marked by them (as a message arrives), else the
    // entities the options ask for are detected.
    TextDemoWidget(QWidget *parent, const style::Font &font, const QString &text,
                   const TextParseOptions &options, int width,
                   const QList<EntityInText> &entities = {})
        : QWidget(parent), _text(0), _height(font->height) {
        if (entities.isEmpty()) {
            _text.setText(font, text, options);
        } else {
            _text.setMarkedText(font, text, entities, options);
        }
        setMouseTracking(true);
        setFixedSize(width, _text.countHeight(width));
    }

    // At most `lines` lines, the last ending in "..." when more text follows.
    void setElided(int lines) {
        _elidedLines = lines;
        setFixedHeight(qMin(height(), lines * _height));
    }
    void setAlignment(Qt::Alignment align) { _align = align; }
    void select(uint16 from, uint16 to) {
        _selection = {from, to};
        update();
    }
    QPair<uint16, uint16> selection() const { return _selection; }
    const Text &text() const { return _text; }

    // The box of the symbols [from, to) on the line at lineTop, found through the text's own
    // hit test: the columns whose point lands upon one of them. Null when none does.
    QRect symbolsBox(int from, int to, int lineTop) const {
        int left = -1, right = -1;
        const int y = lineTop + _height / 2;
        for (int x = 0; x < width(); ++x) {
            uint16 symbol = 0;
            bool after = false, upon = false;
            _text.getSymbol(symbol, after, upon, x, y, width(), _align);
            if (upon && symbol >= from && symbol < to) {
                left = (left < 0) ? x : left;
                right = x;
            }
        }
        return (left < 0) ? QRect() : QRect(left, lineTop, right - left + 1, _height);
    }
    // The box of the symbol's line that holds it, or a null rectangle.
    QRect symbolsBox(int from, int to) const {
        for (int top = 0; top < _text.countHeight(width()); top += _height) {
            if (!symbolsBox(from, from + 1, top).isNull()) {
                return symbolsBox(from, to, top);
            }
        }
        return QRect();
    }
    // The middle of the first link's first symbol, or (-1, -1) when there is no link.
    QPoint linkPoint() const {
        for (int top = 0; top < height(); top += _height) {
            for (int x = 0; x < width(); ++x) {
                if (_text.link(x, top + _height / 2, width(), _align)) {
                    return QPoint(x + 3, top + _height / 2);
                }
            }
        }
        return QPoint(-1, -1);
    }

    // Called with the link's text whenever the hovered link changes (empty when none).
    std::function<void(const QString &)> linkHovered;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(Qt::black);
        if (_elidedLines > 0) {
            _text.drawElided(p, 0, 0, width(), _elidedLines, _align);
        } else {
            _text.draw(p, 0, 0, width(), _align, 0, -1, _selection.first, _selection.second);
        }
    }
    void mouseMoveEvent(QMouseEvent *e) override { updateHover(e->pos()); }
    void leaveEvent(QEvent *) override { updateHover(QPoint(-1, -1)); }
    void mouseDoubleClickEvent(QMouseEvent *e) override {
        uint16 symbol = 0;
        bool after = false, upon = false;
        _text.getSymbol(symbol, after, upon, e->pos().x(), e->pos().y(), width(), _align);
        if (!upon) {
            return;
        }
        const uint32 packed = _text.adjustSelection(symbol, symbol, TextSelectWords);
        select(uint16(packed >> 16), uint16(packed & 0xFFFF));
    }

private:
    void updateHover(QPoint pos) {
        const TextLinkPtr link =
            rect().contains(pos) ? _text.link(pos.x(), pos.y(), width(), _align) : TextLinkPtr();
        if (link == textlnkOver()) {
            return;
        }
        setTextlnkOver(link);
        setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
        if (linkHovered) {
            linkHovered(link ? link->readable() : QString());
        }
    }

    Text _text;
    int _height = 0;
    int _elidedLines = 0;
    Qt::Alignment _align = Qt::AlignLeft;
    QPair<uint16, uint16> _selection = {0, 0};
};

} // namespace TestSupport
