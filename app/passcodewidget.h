#pragma once

// The lock screen: covers the window's screens under the title bar while the program is
// locked with the local passcode. It asks for the passcode and opens the local data with it,
// throttles wrong tries (core/passcodetries.h, with cPasscodeBadTries and cPasscodeLastTry)
// and offers to log out instead. A good passcode ends it: over a signed-out window the sign-in
// steps replace it; over a signed-in session the passcode is checked against the map in use
// and the window slides its kept content back (TWindow::clearPasscode).
//
// It slides in over a picture of the screen it covers: during the slide its controls are
// hidden and only the two pictures are painted. Presses that reach it go no further.
//
// User-interface thread only.

#include "app/WindowScreens.h"
#include "ui/animation/animation.h"
#include "ui/inputs/flatinput.h"
#include "ui/widgets/flatbutton.h"

class PasscodeWidget : public PasscodeScreen {
    Q_OBJECT

public:
    // The parent is the window's body: the lock screen takes its area under the title bar.
    explicit PasscodeWidget(QWidget *parent);
    ~PasscodeWidget() override;

    // Starts the slide: forward, the lock screen comes in from the right over `picture`;
    // back, `picture` leaves to the right and uncovers it.
    void animShow(const QPixmap &picture, bool back) override;
    // One step, `ms` since the start; false once the slide has ended.
    bool animStep_show(double ms);
    void animStop_show();
    void stopAnimation() override { animStop_show(); }
    bool sliding() const { return _a_show.animating(); }

    // The field, the Submit button and the log-out link, in that order.
    void showAll();
    void hideAll();
    void setInnerFocus() override;

    // What the screen shows, for its owner and the tests.
    const QString &error() const { return _error; }
    FlatInput *field() { return &_passcode; }
    FlatButton *submitButton() { return &_submit; }
    LinkButton *logoutLink() { return &_logout; }

public slots:
    void onParentResize(const QSize &size);
    void onError();
    void onChanged();
    void onSubmit() override;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // A passcode that did not open the key: counted with its time, then the error.
    void failedTry();

    Animation _a_show;
    QPixmap _cacheUnder, _cacheOver;
    anim::ivalue a_coordUnder = anim::ivalue(0), a_coordOver = anim::ivalue(0);
    anim::fvalue a_shadow = anim::fvalue(0.);

    FlatInput _passcode;
    FlatButton _submit;
    LinkButton _logout;
    QString _error;
};
