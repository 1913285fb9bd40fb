#pragma once

// The capture's pen panel: three stroke widths and the colour grid, editing the pen of the
// drawing tool that is on. The pen belongs to the capture dialog, which hands the panel the
// pen of each tool as it is switched on (setPen); the panel only writes its width and colour.
//
// User-interface thread only.

#include <QColor>
#include <QVector>
#include <QWidget>

class DotButton;
class NowColorButton;
class QPen;

class ScreenShotPaint : public QWidget {
    Q_OBJECT

public:
    static constexpr int cNum = 10;
    static const QVector<QColor> colors;

    ScreenShotPaint(QWidget *parent, QPen *pen);

    void setPen(QPen *pen);

    // Parts, for tests: 0 small, 1 middle, 2 big.
    DotButton *dot(int index) const { return _dots[index]; }
    NowColorButton *nowColor() const { return _nowColor; }

public slots:
    void onColorChosen(QColor color);
    void onDotChosen(int width);

protected:
    void enterEvent(QEvent *e) override;

private:
    QPen *_pen = nullptr;
    DotButton *_dots[3] = {};
    NowColorButton *_nowColor = nullptr;
};
