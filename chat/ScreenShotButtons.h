#pragma once

// The small buttons of the capture's tool bar and panels (ScreenShotBar, ScreenShotPaint,
// ScreenShotText): a tool or action button with a picture, a stroke-width dot, a colour cell,
// the cell that shows the current colour, and a vertical separator. A checked tool or dot is
// drawn with a light grey veil over it; the colour cells outline white in grey so that it
// shows on the white panels.
//
// User-interface thread only.

#include <QColor>
#include <QFrame>
#include <QPushButton>
#include <QVector>

class QGridLayout;

class IconButton : public QPushButton {
    Q_OBJECT

public:
    IconButton(QWidget *parent, const QPixmap &icon, const QSize &size);

protected:
    void paintEvent(QPaintEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
};

class DotButton : public QPushButton {
    Q_OBJECT

public:
    DotButton(QWidget *parent, const QPixmap &icon, int width);

    int dotWidth() const { return _width; }

signals:
    void dotClicked(int width);

private slots:
    void onToggled(bool checked);

protected:
    void paintEvent(QPaintEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    int _width;
};

class ColorButton : public QPushButton {
    Q_OBJECT

public:
    ColorButton(QWidget *parent, QColor color);

    QColor color() const { return _color; }

signals:
    void colorClicked(QColor color);

private slots:
    void onClicked();

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void initBtn(QColor color);

    QColor _color;
};

class NowColorButton : public QPushButton {
    Q_OBJECT

public:
    explicit NowColorButton(QWidget *parent);

    void setColor(QColor color);
    QColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QColor _color;
};

class SplitterLine : public QFrame {
    Q_OBJECT

public:
    SplitterLine(QWidget *parent, int height);
};

namespace ScreenShotColors {

// The ten colours both panels offer, in their order.
constexpr int cNum = 10;
const QColor &color(int index);
// All of them, in order.
QVector<QColor> all();

// The colour grid of a panel: the current-colour cell over two rows and two columns, then the
// colours in five columns of two. Every cell's colorClicked goes to `onChosen`.
template <typename Receiver>
QGridLayout *colorGrid(QWidget *parent, NowColorButton *now, Receiver *receiver,
                       void (Receiver::*onChosen)(QColor));
QGridLayout *colorGridLayout(QWidget *parent, NowColorButton *now, QVector<ColorButton *> *cells);

template <typename Receiver>
QGridLayout *colorGrid(QWidget *parent, NowColorButton *now, Receiver *receiver,
                       void (Receiver::*onChosen)(QColor)) {
    QVector<ColorButton *> cells;
    QGridLayout *grid = colorGridLayout(parent, now, &cells);
    for (ColorButton *cell : cells) {
        QObject::connect(cell, &ColorButton::colorClicked, receiver, onChosen);
    }
    return grid;
}

} // namespace ScreenShotColors
