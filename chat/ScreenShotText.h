#pragma once

// The capture's text panel: the font size box and the colour grid, editing the text pen of
// the capture dialog, whose width is the point size of text boxes. Every choice is reported
// with fontChanged(), on which the dialog applies the pen to the text box being edited.
//
// User-interface thread only.

#include <QColor>
#include <QVector>
#include <QWidget>

class NowColorButton;
class QComboBox;
class QPen;

class ScreenShotText : public QWidget {
    Q_OBJECT

public:
    static constexpr int cNum = 10;
    static const QVector<QColor> colors;

    ScreenShotText(QWidget *parent, QPen *pen);

    void setPen(QPen *pen);

    QComboBox *sizeBox() const { return _size; }
    NowColorButton *nowColor() const { return _nowColor; }

signals:
    void fontChanged();

public slots:
    void onColorChosen(QColor color);
    void onSizeChosen(const QString &text);

protected:
    void enterEvent(QEvent *e) override;

private:
    NowColorButton *_nowColor = nullptr;
    QComboBox *_size = nullptr;
    QPen *_pen = nullptr;
};
