#pragma once

// The base of every dialog box. A box has a fixed width and a maximal height, is centred in
// the window and never taller than the window minus two vertical margins. It fades in and out
// by painting one picture of itself, grabbed with all its children, at a changing opacity
// while its children are hidden; it can paint a plain or a blue title strip with a white
// close button, closes on Escape and reports its closing through closed(). Enter and Return
// press its default button (the main button of placeButtons, or the one setDefaultButton
// names) as a click would, unless a text field has the keyboard (it answers them itself).
//
// What a box class does:
//  1. calls this constructor with its width (st::boxWidth or st::boxWideWidth);
//  2. creates its children; optionally setCloseButtonShow(false), then setBlueTitle(true)
//     once;
//  3. calls setMaxHeight with the height its content needs (again when that changes);
//  4. calls prepare() as the last step of its constructor; a box that never does has no
//     picture to fade and shows its children at once;
//  5. overrides hideAll() and showAll() to hide and show its own children, calling these
//     versions too when it has the title widgets or a list layout;
//  6. in paintEvent: Painter p(this); if (paint(p)) return; then its title and content;
//  7. in resizeEvent places its children and calls this resizeEvent for the close button;
//  8. closes itself with onClose(); closePressed() emits its own cancel signal if needed;
//  9. is made on the heap and handed to the window's layer (Ui::showLayer, Ui::replaceLayer),
//     which owns it from then on: nobody else deletes it.
//
// User-interface thread only.

#include "ui/animation/animation.h"
#include "ui/boxes/LayeredWidget.h"
#include "ui/widgets/button.h"

#include <QPointer>

class BlueTitleClose;
class BlueTitleShadow;
class ImageButton;

class AbstractBox : public LayeredWidget {
    Q_OBJECT

public:
    // Width in pixels; with `noBackground` the box does not fill its background.
    explicit AbstractBox(int width, bool noBackground = false);

    void parentResized() override;
    // progress < 1: the picture at that opacity (hiding: falling from where it was); 1 or
    // more: the picture goes and, unless hiding, the children show and showDone() runs.
    void animStep(double progress) override;
    void startHide() override;

    void setMaxHeight(int maxHeight);
    // Width and maximal height together; nothing at all when both are already these.
    void resizeMaxHeight(int width, int maxHeight);
    int maxHeight() const { return _maxHeight; }
    // The smaller of the maximal height and the window's height minus two vertical margins.
    int countHeight() const;

    // The background, or the picture while fading; true: the caller paints nothing more.
    bool paint(QPainter &p);
    // A plain title, or, with the blue title, the blue strip with the title and the
    // additional text (may be empty) in white.
    void paintTitle(Painter &p, const QString &title, const QString &additional = QString());

    // Stores the flag and, while closing is allowed, makes the white close button (whatever
    // the flag).
    void setBlueTitle(bool blue);
    bool blueTitle() const { return _blueTitle; }
    void setCloseButtonShow(bool show) { _closeButtonShow = show; }
    bool closeButtonShow() const { return _closeButtonShow; }
    void raiseShadow();

    // For the fade's observers: whether the picture is there, its opacity, the hiding flag.
    bool hasPicture() const { return !_cache.isNull(); }
    double opacity() const { return a_opacity.current(); }
    bool hiding() const { return _hiding; }
    ImageButton *closeButton() const { return _closeButton; }
    Button *defaultButton() const { return _defaultButton; }

public slots:
    // closePressed(), then closed().
    void onClose();

protected:
    // The last step of a box's constructor: the picture of the whole box, children hidden.
    void prepare();

    // The button row: `main` in the bottom right corner inside st::boxButtonPadding, `second`
    // (may be null) on its left, on the same line. `main` becomes the default button.
    void placeButtons(QWidget *main, QWidget *second);
    // The button that Enter and Return press (null: none). It is pressed while the box shows
    // it (or fades in to show it) and it is enabled, never while the box goes.
    void setDefaultButton(Button *button) { _defaultButton = button; }

    virtual void closePressed() {}
    virtual void hideAll();
    virtual void showAll();
    virtual void showDone() { setFocus(); }

    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void placeTitleWidgets();
    // Presses the default button when there is one to press; whether it did.
    bool pressDefault();

    int _maxHeight = 0;
    bool _hiding = false;
    QPixmap _cache;
    anim::fvalue a_opacity;
    bool _blueTitle = false;
    BlueTitleClose *_blueClose = nullptr;
    BlueTitleShadow *_blueShadow = nullptr;
    ImageButton *_closeButton = nullptr;
    QPointer<Button> _defaultButton;
    bool _closeButtonShow = true;
    bool _noBackground = false;
};
