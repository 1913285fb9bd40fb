#pragma once

// The capture's tool bar: the rectangle, ellipse, pen and text tools (at most one on), then
// undo, store, save, cancel and confirm. It holds no capture state: every click leaves as a
// signal to the capture dialog (ScreenShotPart). Switching a tool on switches the others off
// first, so the dialog always hears the old tool's false before the new tool's true; a second
// click on the checked tool switches it off. Each button's tooltip names what it does.
//
// User-interface thread only.

#include <QPoint>
#include <QWidget>

class IconButton;

class ScreenShotBar : public QWidget {
    Q_OBJECT

public:
    explicit ScreenShotBar(QWidget *parent);

    void setUndoDisabled(bool disabled);
    // The bottom-right corner of a tool's button, in bar coordinates.
    QPoint rectBtnBottomRight() const;
    QPoint ellipseBtnBottomRight() const;
    QPoint paintBtnBottomRight() const;
    QPoint textBtnBottomRight() const;

    // The buttons, for tests and the gallery: 0 rectangle, 1 ellipse, 2 pen, 3 text, 4 undo,
    // 5 store, 6 save, 7 cancel, 8 confirm.
    IconButton *button(int index) const;

signals:
    void shotConfirmed();
    void shotRefused();
    void shotSave();
    void shotPainting(bool on);
    void shotPaintUndo();
    void shotRect(bool on);
    void shotEllipse(bool on);
    void shotText(bool on);
    void shotCollect();

public slots:
    void onPainting(bool on);
    void onEllipse(bool on);
    void onRect(bool on);
    void onText(bool on);

protected:
    void enterEvent(QEvent *e) override;

private:
    void allButtonOff(IconButton *keep);

    IconButton *_undo = nullptr;
    IconButton *_paint = nullptr;
    IconButton *_rect = nullptr;
    IconButton *_ellipse = nullptr;
    IconButton *_text = nullptr;
    IconButton *_actions[4] = {}; // store, save, cancel, confirm
};
