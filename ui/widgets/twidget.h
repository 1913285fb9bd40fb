#pragma once

// The base of every widget of the toolkit and the painter of every paint handler. Layout and
// paint code is written in left-to-right terms against an outer width; when the interface is
// laid out right to left the same calls mirror: an item of width w at x in an outer width W
// lands at W - x - w.

#include "ui/style/style_core.h"
#include "ui/widgets/rtlrect.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

class Painter : public QPainter {
public:
    explicit Painter(QPaintDevice *device) : QPainter(device) {}

    using QPainter::setBrush;
    using QPainter::setFont;
    using QPainter::setPen;
    void setFont(const style::Font &font) { QPainter::setFont(font->qfont); }
    void setPen(const style::Color &color) { QPainter::setPen(color->pen); }
    void setBrush(const style::Color &color) { QPainter::setBrush(color->brush); }
    void setBrush(const QColor &color) { QPainter::setBrush(QBrush(color)); }

    // Text by the top of its line: the baseline is y + the current font's ascent. A negative
    // textWidth is measured in the current font, only when the position needs it.
    void drawTextLeft(int x, int y, int outerw, const QString &text, int textWidth = -1);
    void drawTextRight(int x, int y, int outerw, const QString &text, int textWidth = -1);

    void drawPixmapLeft(int x, int y, int outerw, const QPixmap &pix);
    void drawPixmapLeft(int x, int y, int outerw, const QPixmap &pix, const QRect &from);
    void drawPixmapLeft(const QPoint &p, int outerw, const QPixmap &pix, const QRect &from) {
        drawPixmapLeft(p.x(), p.y(), outerw, pix, from);
    }
    void drawPixmapRight(int x, int y, int outerw, const QPixmap &pix);
    void drawPixmapRight(int x, int y, int outerw, const QPixmap &pix, const QRect &from);
    void drawPixmapRight(const QPoint &p, int outerw, const QPixmap &pix, const QRect &from) {
        drawPixmapRight(p.x(), p.y(), outerw, pix, from);
    }

    // Cells of the sprite sheet (nothing while the media registry has none).
    void drawSpriteLeft(int x, int y, int outerw, const style::sprite &s);
    void drawSpriteLeft(const QPoint &p, int outerw, const style::sprite &s) {
        drawSpriteLeft(p.x(), p.y(), outerw, s);
    }
    void drawSpriteRight(int x, int y, int outerw, const style::sprite &s);
    void drawSpriteRight(const QPoint &p, int outerw, const style::sprite &s) {
        drawSpriteRight(p.x(), p.y(), outerw, s);
    }
    // Never mirrored.
    void drawSprite(const QPoint &p, const style::sprite &s);
    void drawSpriteCenter(const QRect &r, const style::sprite &s);

private:
    void drawTextAt(int x, int y, const QString &text);
    // The mirrored left edge of a source of pixel width w: (outerw - x) - w / ratio, truncated.
    static int mirroredPixmapX(int x, int outerw, int pixelWidth, qreal ratio);
};

class TWidget : public QWidget {
    Q_OBJECT

public:
    explicit TWidget(QWidget *parent = nullptr) : QWidget(parent) {}

    TWidget *tparent() const { return qobject_cast<TWidget *>(parentWidget()); }

    // The pointer went from this widget onto one of its children, or came back. The event may
    // be null (a button pressed under a cursor that never entered it): overrides accept that.
    virtual void leaveToChildEvent(QEvent *e) {}
    virtual void enterFromChildEvent(QEvent *e) {}

    // Around the rendering of a snapshot (myGrab): hide what must not show, and restore it.
    virtual void grabStart() {}
    virtual void grabFinish() {}

    void moveToLeft(int x, int y, int outerw = 0);
    void moveToRight(int x, int y, int outerw = 0);

    QRect myrtlrect(int x, int y, int w, int h) const { return rtlrect(x, y, w, h, width()); }
    QRect myrtlrect(const QRect &r) const { return rtlrect(r, width()); }
    void rtlupdate(const QRect &r) { update(myrtlrect(r)); }

protected:
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
};

// Places any widget as TWidget::moveToLeft does: x from the left edge, mirrored against the
// outer width (the parent's width when 0 or less) in right-to-left layout.
void moveWidgetToLeft(QWidget *widget, int x, int y, int outerw = 0);

// Delivers pending resize events to a widget resized while hidden or never shown, and to its
// non-window children that wait for one, so that it can be rendered off screen.
void myEnsureResized(QWidget *target);

// A snapshot of rect of the widget (all of it when rect is null) at the display factor,
// transparent where nothing paints, with the widget's grabStart and grabFinish around it.
QPixmap myGrab(TWidget *target, QRect rect = QRect());
