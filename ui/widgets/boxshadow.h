#pragma once

// Shadows. BoxShadow paints a soft shadow around a rectangle from one sprite cell that shows
// the shadow's top-left corner: the cell becomes a black alpha mask mirrored into the four
// corners, and the lowest row of the corner gives the gradient of the edges; without a sprite
// sheet (none registered yet) it paints nothing. PlainShadow is a thin widget filled with one
// colour, a separator or flat shadow line.

#include "ui/widgets/twidget.h"

#include <QMargins>
#include <QVector>

class BoxShadow {
public:
    enum {
        Left = 1,
        Top = 2,
        Right = 4,
        Bottom = 8,
    };

    explicit BoxShadow(const style::sprite &topLeft);

    // The shadow of box shifted down by shifty, on the sides set in flags.
    void paint(QPainter &p, const QRect &box, int shifty, int flags = Left | Top | Right | Bottom);
    // The room the shadow takes outside the box for that shift.
    QMargins getDimensions(int shifty) const;

private:
    int _size = 0, _pixsize = 0;
    QPixmap _corners, _left, _top, _right, _bottom;
    QVector<style::Color> _colors;
};

class PlainShadow : public TWidget {
public:
    // The colour is the style table's and is not owned.
    PlainShadow(QWidget *parent, const style::Color &color) : TWidget(parent), _color(color) {}

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    const style::Color &_color;
};
