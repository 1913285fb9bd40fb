#pragma once

// The message of the text boxes (confirmation, information, tips): a text wrapped to the
// box's text width, cut to at most 16 lines with the last one elided, painted below the
// box's top padding, and its links hovered, pressed and clicked through the text engine's
// global hovered and pressed links. A click on a link closes the whole layer first, then
// opens the link.
//
// User-interface thread only.

#include "ui/text/text.h"

#include <QPoint>

class QWidget;
class Painter;

class BoxMessageText {
public:
    // The longest message in lines; what is beyond is cut, the last line elided.
    static constexpr int kMaxLines = 16;

    BoxMessageText();

    // Plain (paragraphs only), or with links and the square-bracket markup.
    void setText(const QString &text, bool withLinks);
    bool hasLinks() const { return _text.hasLinks(); }
    int width() const { return _width; }
    int height() const { return _height; }
    const Text &text() const { return _text; }

    void paint(Painter &p, int outerWidth) const;

    // Mouse tracking of the box `box`: a move at a global position, a press, a release with
    // a button, the pointer leaving the box, and updateLink (the cursor where it is now).
    void mouseMove(QWidget *box, const QPoint &globalPos);
    void mousePress(QWidget *box, const QPoint &globalPos);
    void mouseRelease(QWidget *box, const QPoint &globalPos, Qt::MouseButton button);
    void leave(QWidget *box);
    void updateLink(QWidget *box);
    const TextLinkPtr &hoveredLink() const { return _myLink; }

private:
    void updateHover(QWidget *box);

    Text _text;
    int _width = 0;
    int _height = 0;
    QPoint _lastMousePos;
    TextLinkPtr _myLink;
};
