#pragma once

// The hover dropdown: a column of IconedButton rows that fades in while the pointer rests on
// an owner button and fades away shortly after it leaves. The owner never talks to it: the
// dropdown is installed as an event filter on the owner's button and reacts to its enter,
// leave and press events, without ever consuming one. The rows belong to the dropdown; their
// owner connects each row's clicked().
//
// With the keyboard focus, Up and Down move one highlighted row (shared with the mouse's
// hover), Enter clicks it and Escape fades the dropdown out.
//
// User-interface thread only.

#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/button.h"

#include <QTimer>
#include <QVector>

class IconedButton;

class Dropdown : public TWidget, public Animated {
    Q_OBJECT

public:
    // The owner hides the dropdown after building it.
    Dropdown(QWidget *parent, const style::dropdown &st = st::dropdownDef);

    // Appends a row (a hidden one too: it widens the dropdown but adds no height) and
    // returns it.
    IconedButton *addButton(IconedButton *button);
    // Deletes every row.
    void resetButtons();
    // Lays the rows out again after the owner has shown or hidden some.
    void updateButtons();

    // Stops any fade and hides at once, telling nobody.
    void fastHide();

    // What the owner button's enter and leave do.
    void otherEnter();
    void otherLeave();

    // True when shown, not fading, and the global rectangle lies inside the rows' area.
    bool overlaps(const QRect &globalRect) const;

    // Kept for the owner that asks for it; nothing here depends on it.
    void ignoreShow(bool ignore = true) { _ignoreShow = ignore; }
    bool showIgnored() const { return _ignoreShow; }

    bool animStep(double ms) override;
    bool eventFilter(QObject *obj, QEvent *e) override;

    // The state, for the owner's layout and for tests.
    const QVector<IconedButton *> &buttons() const { return _buttons; }
    int selected() const { return _selected; }
    bool hidingNow() const { return _hiding; }
    double opacity() const { return _opacity.current(); }
    const QTimer &hideTimer() const { return _hideTimer; }

signals:
    // A fade out has ended.
    void hiding();

public slots:
    void hideStart();
    void hideFinish();
    void showStart();
    void onWndActiveChanged();
    void buttonStateChanged(int oldState, ButtonStateChangeSource source);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void adjustButtons();
    // The rectangle of the rows: the widget less the padding.
    QRect innerRect() const;
    bool rowShown(int index) const;
    void moveSelection(int step);

    bool _ignoreShow = false;
    QVector<IconedButton *> _buttons;
    int _selected = -1;
    const style::dropdown &_st;
    int _width = 0;
    int _height = 0;
    bool _hiding = false;
    anim::fvalue _opacity;
    QTimer _hideTimer;
    BoxShadow _shadow;
};
