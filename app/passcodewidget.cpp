/*
 * Takes a passcode, tests it against the local data and hands control to the window when it fits.
 * Passcodes are tested in onSubmit(); a wrong one goes through failedTry(), which stores the count
 * and time that the next onSubmit() looks at first. animShow() prepares two pictures and starts
 * the slide, animStep_show() moves it on, and paintEvent() draws the slide or the resting screen,
 * depending on whether _a_show is running. An error text stays until the next edit of the field.
 */
#include "app/passcodewidget.h"

#include "app/AppResources.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/passcodetries.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "storage/localstorage.h"
#include "ui/style/style_auto.h"

#include <QPaintEvent>

#include <cmath>

PasscodeWidget::PasscodeWidget(QWidget *parent)
    : PasscodeScreen(parent),
      _a_show(animFunc(this, &PasscodeWidget::animStep_show)),
      _passcode(this, st::passcodeInput),
      _submit(this, lang(lng_passcode_submit), st::passcodeSubmit),
      _logout(this, lang(lng_passcode_logout), st::btnDefLink) {
    const int top = int(st::titleHeight);
    const int parentHeight = parent ? parent->height() : 0;
    setGeometry(0, top, parent ? parent->width() : 0, int(parentHeight - st::titleHeight));

    _passcode.setEchoMode(QLineEdit::Password);
    _passcode.setAttribute(Qt::WA_InputMethodEnabled, false);

    if (TWindow *window = App::wnd()) {
        connect(window, &TWindow::resized, this, &PasscodeWidget::onParentResize);
        connect(&_logout, &Button::clicked, window, &TWindow::onLogout);
    }
    connect(&_submit, &Button::clicked, this, &PasscodeWidget::onSubmit);
    connect(&_passcode, &FlatInput::changed, this, &PasscodeWidget::onChanged);
    connect(&_passcode, &FlatInput::submitted, this, [this](bool) { onSubmit(); });

    show();
    _passcode.setFocus();
}

// The controls are members as well as child widgets. Members are destroyed before the QWidget base
// and leave its list of children, so none is deleted twice.
PasscodeWidget::~PasscodeWidget() = default;

void PasscodeWidget::onParentResize(const QSize &size) { resize(size); }

void PasscodeWidget::onSubmit() {
    // An empty field is not a try: it is not counted and sets no error text.
    if (_passcode.text().isEmpty()) {
        _passcode.setFocus();
        _passcode.notaBene();
        return;
    }
    // Asked before the passcode is tested, so a throttled press leaves the count and the time as
    // they were.
    if (!passcodeCanTry(cPasscodeBadTries(), cPasscodeLastTry())) {
        _error = lang(lng_flood_error);
        _passcode.setFocus();
        _passcode.notaBene();
        update();
        return;
    }
    const QByteArray passcode = _passcode.text().toUtf8();
    if (App::main()) {
        // Locked over a signed-in session: the map in use stays; only its key block is asked.
        if (!Local::checkPasscode(passcode)) {
            failedTry();
            return;
        }
        cSetPasscodeBadTries(0);
        if (TWindow *window = App::wnd()) window->clearPasscode();
        return;
    }
    // Any other result counts as success here and leads on to the sign-in steps.
    if (Local::readMap(passcode) == Local::ReadMapPasscodeNeeded) {
        failedTry();
        return;
    }
    cSetPasscodeBadTries(0);
    if (TWindow *window = App::wnd()) window->setupIntro(true, false);
}

void PasscodeWidget::failedTry() {
    // Both values are kept outside the widget, so a lock screen created later still sees the
    // earlier tries.
    cSetPasscodeBadTries(cPasscodeBadTries() + 1);
    cSetPasscodeLastTry(getms(true));
    onError();
}

void PasscodeWidget::onError() {
    _error = lang(lng_passcode_wrong);
    // Selected, so that the next typing replaces the wrong passcode.
    _passcode.selectAll();
    _passcode.setFocus();
    _passcode.notaBene();
    update();
}

void PasscodeWidget::onChanged() {
    if (_error.isEmpty()) return;
    _error.clear();
    update();
}

void PasscodeWidget::animShow(const QPixmap &picture, bool back) {
    (back ? _cacheOver : _cacheUnder) = picture;

    // A running slide stops before the grab, or paintEvent() would paint its pictures into the new
    // one. The controls are shown just for the grab, then hidden, as they would stand still on top
    // of the moving pictures.
    _a_show.stop();
    showAll();
    (back ? _cacheUnder : _cacheOver) = myGrab(this);
    hideAll();

    // The lower picture moves by this part of the width while the upper one crosses all of it. If
    // slideShift were 0.25 and the width 400, a forward slide would take the upper from 400 to 0
    // and the lower from 0 to -100; back reverses both.
    const int shift = int(std::floor(st::slideShift * width()));
    if (back) {
        a_coordUnder = anim::ivalue(-shift, 0);
        a_coordOver = anim::ivalue(0, width());
        a_shadow = anim::fvalue(1., 0.);
    } else {
        a_coordUnder = anim::ivalue(0, -shift);
        a_coordOver = anim::ivalue(width(), 0);
        a_shadow = anim::fvalue(0., 1.);
    }
    _a_show.start();
    show();
}

bool PasscodeWidget::animStep_show(double ms) {
    const double dt = anim::progress(ms, st::slideDuration);
    bool res = true;
    if (dt >= 1) {
        // Stopped before the repaint below, so that paintEvent() takes its resting branch and does
        // not need the pictures dropped here.
        _a_show.stop();
        res = false;
        a_coordUnder.finish();
        a_coordOver.finish();
        a_shadow.finish();
        _cacheUnder = _cacheOver = QPixmap();
        showAll();
        if (TWindow *window = App::wnd()) window->setInnerFocus();
    } else {
        a_coordUnder.update(dt, st::slideFunction);
        a_coordOver.update(dt, st::slideFunction);
        a_shadow.update(dt, st::slideFunction);
    }
    update();
    return res;
}

// Stops without finishing: the pictures are kept and the controls stay as they are. Showing them
// again is left to the last animStep_show() or a call of showAll().
void PasscodeWidget::animStop_show() { _a_show.stop(); }

void PasscodeWidget::showAll() {
    _passcode.show();
    _submit.show();
    _logout.show();
}

void PasscodeWidget::hideAll() {
    _passcode.hide();
    _submit.hide();
    _logout.hide();
}

void PasscodeWidget::setInnerFocus() { _passcode.setFocus(); }

// Qt delivers the event already accepted, and QWidget's own handler would ignore it and so pass it
// to the parent. The empty body ends it here; the key handler below does the same.
void PasscodeWidget::mousePressEvent(QMouseEvent *) {}

void PasscodeWidget::keyPressEvent(QKeyEvent *) {}

void PasscodeWidget::paintEvent(QPaintEvent *e) {
    const bool all = e->rect() == rect();
    Painter p(this);
    if (!all) p.setClipRect(e->rect());

    if (_a_show.animating()) {
        const double r = cRetinaFactor();
        const int over = a_coordOver.current(), under = a_coordUnder.current();
        if (over > 0) {
            // The target is in logical pixels, the source in the pixmap's own, hence the factor r.
            // With r = 2, over = 160 and under = -60, the strip from 0 to 160 shows the source
            // from 120, 320 wide.
            p.drawPixmap(QRect(0, 0, over, height()), _cacheUnder,
                         QRect(int(-under * r), 0, int(over * r), int(height() * r)));
            p.setOpacity(a_shadow.current() * st::slideFadeOut);
            p.fillRect(0, 0, over, height(), st::black->brush);
            // Without the reset the upper picture would be drawn with the dimming's opacity.
            p.setOpacity(1);
        }
        p.drawPixmap(over, 0, _cacheOver);
        p.setOpacity(a_shadow.current());
        const int shadowWidth = st::slideShadow.pxWidth();
        p.drawPixmap(QRect(over - shadowWidth, 0, shadowWidth, height()), App::sprite(),
                     st::slideShadow);
        return;
    }

    p.fillRect(rect(), st::setBG->brush);
    p.setFont(st::passcodeHeaderFont);
    p.drawText(QRect(0, _passcode.y() - int(st::passcodeHeaderHeight), width(),
                     int(st::passcodeHeaderHeight)),
               Qt::AlignCenter, lang(lng_passcode_enter));
    if (!_error.isEmpty()) {
        p.setFont(st::boxTextFont);
        p.setPen(st::setErrColor);
        // The text goes into the gap of passcodeSubmitSkip that resizeEvent() leaves between field
        // and button.
        p.drawText(
            QRect(0, _passcode.y() + _passcode.height(), width(), int(st::passcodeSubmitSkip)),
            Qt::AlignCenter, _error);
    }
}

void PasscodeWidget::resizeEvent(QResizeEvent *) {
    // The field is placed first because the button and the link take their positions from it. At a
    // height of 900 it starts at 300.
    _passcode.move((width() - _passcode.width()) / 2, height() / 3);
    _submit.move(_passcode.x(), int(_passcode.y() + _passcode.height() + st::passcodeSubmitSkip));
    _logout.move(_passcode.x() + (_passcode.width() - _logout.width()) / 2,
                 _submit.y() + _submit.height() + st::linkFont->ascent);
}
