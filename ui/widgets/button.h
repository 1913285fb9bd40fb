#pragma once

// The clickable base of every button, check box and radio button. Mouse events become three
// flags (over, down, disabled); every change is reported with the state before it and its
// cause, and a press released over the button emits clicked(). It paints nothing itself.
// The disabled flag is advisory: the button still clicks; owners test it, or disable the
// widget when input must be blocked.

#include "ui/widgets/twidget.h"

enum ButtonStateChangeSource {
    ButtonChangeByCode = 0,  // setDisabled, clearState
    ButtonChangeByPress = 1, // a mouse press or release
    ButtonChangeByHover = 2, // the mouse entering, leaving or moving
};

class Button : public TWidget {
    Q_OBJECT

public:
    enum {
        FlagOver = 0x01,
        FlagDown = 0x02,
        FlagDisabled = 0x04,
    };

    explicit Button(QWidget *parent);

    int getState() const { return _state; }
    void setOver(bool over, ButtonStateChangeSource source = ButtonChangeByHover);
    void setDisabled(bool disabled = true);
    // Clears every flag and always reports it.
    void clearState();
    // Presses of any mouse button count, not only the left one.
    void setAcceptBoth(bool acceptBoth = true) { _acceptBoth = acceptBoth; }

signals:
    void clicked();
    void stateChanged(int oldState, ButtonStateChangeSource source);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    void setFlag(int flag, bool on, ButtonStateChangeSource source);

    int _state = 0;
    bool _acceptBoth = false;
};
