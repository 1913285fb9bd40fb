#include "main/intro/introwidget.h"

#include "app/AppResources.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "main/intro/introcode.h"
#include "main/intro/introldap.h"
#include "main/intro/intropending.h"
#include "main/intro/introphone.h"
#include "main/intro/intropwdcheck.h"
#include "main/intro/intropwdreset.h"
#include "main/intro/introsignup.h"
#include "main/intro/introsignuprequest.h"
#include "main/intro/introstage.h"
#include "main/intro/introsteps.h"
#include "platform/platform.h"
#include "session/login/XmppManager.h"
#include "storage/localstorage.h"
#include "ui/boxes/TipsMessageBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace {

// The country of the last container built, for the sign-up steps.
QString countryForReg;

IntroStage *defaultStepMaker(IntroWidget::Step kind, IntroWidget *intro) {
    if (kind == IntroWidget::Step::Account) return new IntroPhone(intro);
    if (kind == IntroWidget::Step::Ldap) return new IntroLdap(intro);
    if (kind == IntroWidget::Step::Code) return new IntroCode(intro);
    if (kind == IntroWidget::Step::Password) return new IntroPwdCheck(intro);
    if (kind == IntroWidget::Step::PasswordReset) return new IntroPwdReset(intro);
    if (kind == IntroWidget::Step::SignupRequest)
        return new IntroSignupRequest(intro, intro->getPhone());
    if (kind == IntroWidget::Step::Signup) return new IntroSignup(intro);
    return new IntroPendingStep(intro, kind);
}

IntroStepMaker registeredMaker = nullptr;

} // namespace

IntroStepMaker setIntroStepMaker(IntroStepMaker maker) {
    return std::exchange(registeredMaker, maker);
}

IntroWidget::IntroWidget(QWidget *parent, TWindow *window)
    : IntroScreen(parent),
      _a_stage(animFunc(this, &IntroWidget::animStep_stage)),
      _a_show(animFunc(this, &IntroWidget::animStep_show)),
      _window(window) {
    _stages[0] = new IntroSteps(this);
    _back = new IconedButton(this, st::setClose);
    if (_window) {
        setGeometry(0, int(st::titleHeight), _window->width(),
                    _window->height() - int(st::titleHeight));
    }
    connect(_back, &IconedButton::clicked, this, &IntroWidget::onIntroBack);
    _back->hide();
    countryForReg = psCurrentCountry();
    _back->raise();
    show();
    setFocus();
    cSetPasswordRecovered(false);
    _back->move(st::setClosePos);
    if (_window) _window->hideConnecting();
    connect(this, &IntroWidget::loginTypeChanged, this, &IntroWidget::onLoginTypeChanged);
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::upgradingDB, this, &IntroWidget::onUpgradingDB);
        connect(manager, &Xmpp::XmppManager::upgradedDB, this, &IntroWidget::onUpgradedDB);
    }
}

IntroWidget::~IntroWidget() = default;

QString IntroWidget::currentCountry() const { return countryForReg; }

IntroStage *IntroWidget::stage(int index) const {
    return (index >= 0 && index < int(_stages.size())) ? _stages[size_t(index)] : nullptr;
}

QWidget *IntroWidget::currentStage() const { return stage(_current); }

bool IntroWidget::stepAnimating() const { return _a_stage.animating(); }
bool IntroWidget::showAnimating() const { return _a_show.animating(); }

IntroStage *IntroWidget::build(Step kind) {
    IntroStepMaker maker = registeredMaker ? registeredMaker : &defaultStepMaker;
    IntroStage *step = maker(kind, this);
    step->setGeometry(kind == Step::Signup ? stageRect(4) : innerRect());
    return step;
}

bool IntroWidget::createNext() {
    if (_current >= 5 || _current < 0) return false;
    const size_t next = size_t(_current + 1);
    if (!_stages[next] || _current == 1) {
        switch (_current) {
        case 0: _stages[next] = build(Step::Account); break;
        case 1: {
            if (IntroStage *old = std::exchange(_stages[next], nullptr)) {
                // The old step may be the one asking for the rebuild, inside its own handler:
                // it goes from the event loop, never under its caller. Until then it hears
                // nothing more of this container: a reset's or sign-up's success reached it
                // first, and it signed in and took the new password before the new step could.
                disconnect(this, nullptr, old, nullptr);
                old->hide();
                old->deleteLater();
            }
            const Step kind = _loginType == PasswordLogin           ? Step::Password
                              : _loginType == verificationLdapLogin ? Step::Ldap
                                                                    : Step::Code;
            _stages[next] = build(kind);
        } break;
        case 2: _stages[next] = _signupRequest = build(Step::SignupRequest); break;
        case 3: _stages[next] = _signup = build(Step::Signup); break;
        case 4: _stages[next] = build(Step::PasswordReset); break;
        }
    }
    _back->raise();
    return true;
}

void IntroWidget::walkCreating(int upTo) {
    const int was = _current;
    for (int stage = _current; stage <= upTo; ++stage) {
        _current = stage;
        createNext();
    }
    _current = was;
}

void IntroWidget::onIntroNext() {
    if (!createNext()) return;
    _moving = 1;
    prepareMove();
}

void IntroWidget::onIntroBack() {
    if (_current == 0) return;
    _moving = _current == 5 ? -4 : _current == 3 ? -3 : -1;
    prepareMove();
}

void IntroWidget::onIntroSignup() {
    if (validString(cAccessToken())) return;
    walkCreating(2);
    _moving = 3 - _current;
    prepareMove();
}

void IntroWidget::onIntroPwd() {
    // After a registration or a reset the new password signs in: stage 2 is a password step.
    _loginType = PasswordLogin;
    const int was = _current;
    _current = 1;
    createNext();
    _current = was;
    _moving = _current >= 3 ? 2 - _current : -1;
    prepareMove();
}

void IntroWidget::onIntroResetPwd() {
    walkCreating(4);
    _moving = 5 - _current;
    prepareMove();
}

void IntroWidget::onIntroCodeOrOrvoidLogin() {
    const int was = _current;
    _current = 1;
    createNext();
    _current = was;
    _moving = _current >= 2 ? 2 - _current : -1;
    prepareMove();
}

void IntroWidget::clearStoredPasswords() {
    _registerPassword.clear();
    _resetPwdPassword.clear();
}

void IntroWidget::makeHideCache(int stage) {
    if (stage < 0) stage = _current;
    IntroStage *step = this->stage(stage);
    if (!step) return;
    const QSize size = st::introSize;
    _cacheHide = myGrab(step, QRect(int(st::introSlideShift), 0, size.width(), size.height()));
    _cacheHideIndex = stage;
}

void IntroWidget::makeShowCache(int stage) {
    if (stage < 0) stage = _current + _moving;
    IntroStage *step = this->stage(stage);
    if (!step) return;
    const QSize size = st::introSize;
    _cacheShow = myGrab(step, QRect(int(st::introSlideShift), 0, size.width(), size.height()));
    _cacheShowIndex = stage;
}

void IntroWidget::prepareMove() {
    const int target = _current + _moving;
    IntroStage *from = stage(_current), *to = stage(target);
    if (!from || !to) {
        _moving = 0;
        return;
    }
    if (_cacheHide.isNull() || _cacheHideIndex != _current) makeHideCache(_current);
    to->prepareShow();
    if (_cacheShow.isNull() || _cacheShowIndex != target) makeShowCache(target);

    const int direction = _moving > 0 ? 1 : -1;
    const int shift = int(st::introSlideShift);
    _hideOffset = anim::ivalue(0, -direction * shift);
    _hideAlpha = anim::fvalue(1, 0);
    _showOffset = anim::ivalue(direction * shift, 0);
    _showAlpha = anim::fvalue(0, 1);
    _a_stage.start();

    _backTo = to->hasBack() ? 1 : 0;
    _backFrom = from->hasBack() ? 1 : 0;
    animStep_stage(0);
    _back->setVisible(_backFrom > 0 || _backTo > 0);

    from->deactivate();
    to->hide();
    from->hide();
}

bool IntroWidget::animStep_stage(double ms) {
    const double full = st::introSlideDelta + st::introSlideDuration;
    const double dt = anim::progress(ms, full);
    bool running = true;
    if (dt >= 1) {
        running = false;
        _a_stage.stop();
        _showOffset.finish();
        _showAlpha.finish();
        _cacheShow = _cacheHide = QPixmap();
        _current += _moving;
        _moving = 0;
        setFocus();
        if (IntroStage *step = stage(_current)) {
            step->activate();
            if (!step->hasBack()) _back->hide();
        }
        _backOpacity = 1;
        _back->setOpacity(1);
    } else {
        const double hideDt = ms > st::introSlideDuration ? 1. : ms / st::introSlideDuration;
        const double showDt =
            ms > st::introSlideDelta ? (ms - st::introSlideDelta) / st::introSlideDuration : 0.;
        _showOffset.update(showDt, st::introShowFunc);
        _showAlpha.update(showDt, st::introAlphaShowFunc);
        _hideOffset.update(hideDt, st::introHideFunc);
        _hideAlpha.update(hideDt, st::introAlphaHideFunc);
        if (_backFrom != _backTo) {
            _backOpacity = _backFrom > 0 ? _hideAlpha.current() : _showAlpha.current();
        } else {
            _backOpacity = 1;
        }
        _back->setOpacity(_backOpacity);
    }
    update();
    return running;
}

void IntroWidget::onDoneStateChanged(int oldState, ButtonStateChangeSource source) {
    if (_a_stage.animating()) return;
    if (source == ButtonChangeByPress) {
        if (oldState & Button::FlagDown) {
            _cacheHide = QPixmap();
        } else {
            makeHideCache(_current);
        }
    } else if (source == ButtonChangeByHover && _current != 2) {
        if (!createNext()) return;
        if (_cacheShow.isNull()) makeShowCache(_current + 1);
    }
}

void IntroWidget::animShow(const QPixmap &picture, bool back) {
    (back ? _cacheOver : _cacheUnder) = picture;
    _a_show.stop();
    IntroStage *step = stage(_current);
    if (step) step->show();
    if (step && step->hasBack()) {
        _backOpacity = 1;
        _back->setOpacity(1);
        _back->show();
    } else {
        _back->hide();
    }
    (back ? _cacheUnder : _cacheOver) = myGrab(this);
    if (step) {
        step->deactivate();
        step->hide();
    }
    _back->hide();

    const int shift = int(std::floor(st::slideShift * width()));
    if (back) {
        _underOffset = anim::ivalue(-shift, 0);
        _overOffset = anim::ivalue(0, width());
        _shadow = anim::fvalue(1, 0);
    } else {
        _underOffset = anim::ivalue(0, -shift);
        _overOffset = anim::ivalue(width(), 0);
        _shadow = anim::fvalue(0, 1);
    }
    _a_show.start();
    show();
}

bool IntroWidget::animStep_show(double ms) {
    const double dt = anim::progress(ms, st::slideDuration);
    bool running = true;
    if (dt >= 1) {
        running = false;
        _a_show.stop();
        _underOffset.finish();
        _overOffset.finish();
        _shadow.finish();
        _cacheUnder = _cacheOver = QPixmap();
        setFocus();
        if (IntroStage *step = stage(_current)) {
            step->show();
            step->activate();
            if (step->hasBack()) {
                _backOpacity = 1;
                _back->setOpacity(1);
                _back->show();
            }
        }
    } else {
        _underOffset.update(dt, st::slideFunction);
        _overOffset.update(dt, st::slideFunction);
        _shadow.update(dt, st::slideFunction);
    }
    update();
    return running;
}

void IntroWidget::animStop_show() { _a_show.stop(); }

void IntroWidget::setInnerFocus() {
    if (_a_show.animating() || _a_stage.animating()) {
        setFocus();
    } else if (IntroStage *step = stage(_current)) {
        step->activate();
    }
}

QRect IntroWidget::innerRect() const {
    const QSize size = st::introSize;
    const int w = int(size.width() + 2 * st::introSlideShift), h = size.height();
    const int W = width(), H = height();
    return QRect((W - w) / 2, (H - h) / 2, w, (H + h) / 2);
}

QRect IntroWidget::stageRect(int stage) const {
    QRect rect = innerRect();
    if (stage == 4) {
        rect.setHeight(height() - int(st::introSignupTopSkip));
        rect.moveTop(int(st::introSignupTopSkip));
    }
    return rect;
}

void IntroWidget::resizeEvent(QResizeEvent *) {
    for (int i = 0; i < int(_stages.size()); ++i) {
        if (_stages[size_t(i)]) _stages[size_t(i)]->setGeometry(stageRect(i));
    }
}

void IntroWidget::onParentResize(const QSize &newSize) { resize(newSize); }

void IntroWidget::paintEvent(QPaintEvent *e) {
    const bool all = e->rect() == rect();
    QPainter p(this);
    if (!all) p.setClipRect(e->rect());
    p.fillRect(e->rect(), st::white->brush);

    if (_a_show.animating()) {
        const double r = cRetinaFactor();
        const int over = _overOffset.current(), under = _underOffset.current();
        if (over > 0) {
            p.drawPixmap(QRect(0, 0, over, height()), _cacheUnder,
                         QRect(int(-under * r), 0, int(over * r), int(height() * r)));
            p.setOpacity(_shadow.current() * st::slideFadeOut);
            p.fillRect(0, 0, over, height(), st::black->brush);
            p.setOpacity(1);
        }
        p.drawPixmap(over, 0, _cacheOver);
        p.setOpacity(_shadow.current());
        const int shadowWidth = st::slideShadow.pxWidth();
        p.drawPixmap(QRect(over - shadowWidth, 0, shadowWidth, height()), App::sprite(),
                     st::slideShadow);
        return;
    }
    if (_a_stage.animating()) {
        const int shift = int(st::introSlideShift);
        if (IntroStage *from = stage(_current)) {
            p.setOpacity(_hideAlpha.current());
            p.drawPixmap(from->x() + shift + _hideOffset.current(), from->y(), _cacheHide);
        }
        if (IntroStage *to = stage(_current + _moving)) {
            p.setOpacity(_showAlpha.current());
            p.drawPixmap(to->x() + shift + _showOffset.current(), to->y(), _cacheShow);
        }
    }
}

void IntroWidget::mousePressEvent(QMouseEvent *e) { e->accept(); }

void IntroWidget::keyPressEvent(QKeyEvent *e) {
    if (_a_show.animating() || _a_stage.animating()) return;
    IntroStage *step = stage(_current);
    if (!step) return;
    switch (e->key()) {
    case Qt::Key_Escape: step->onBack(); break;
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Space: step->onNext(); break;
    default: break;
    }
}

void IntroWidget::onUpgradingDB() {
    if (!_window) return;
    _window->showLayer(new TipsMessageBox(lang(lng_upgrading_db_box), true), false, true, false);
}

void IntroWidget::onUpgradedDB() {
    if (_window) _window->hideLayer(false);
}

void IntroWidget::onChangeLang() {
    cSetLang(_langChangeTo);
    Local::writeSettings();
    cSetRestarting(true);
    cSetRestartingToSettings(false);
    App::quit();
}

void IntroWidget::finish() {
    if (_signupRequest) _signupRequest->clean();
    if (_window) _window->setupMain(true);
}
