/*
 * Holds what the steps of the login container share: a fading error line, the handling of a
 * login's outcome and the resend countdown. showError() sets the text and starts the fade,
 * animStep() advances it and paintError() draws it in the band that the concrete step names
 * through errorRect(). followLogins() connects the session manager's reports to the step, which
 * answers through loginRunning() and loginRefused(). The countdown stands apart and drives one
 * button with its own timer.
 */
#include "main/intro/introstage.h"

#include "app/WindowBoxes.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "lang/lang.h"
#include "main/intro/introwidget.h"
#include "session/login/XmppManager.h"
#include "session/registry/AccountManager.h"
#include "ui/inputs/flatinput.h"
#include "ui/inputs/passwordflatinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <utility>

IntroStage::IntroStage(IntroWidget *parent) : TWidget(parent) {}

// Null when the parent is not an IntroWidget or there is none, so callers test the result.
IntroWidget *IntroStage::intro() const { return qobject_cast<IntroWidget *>(parentWidget()); }

IntroErrorStage::IntroErrorStage(IntroWidget *parent) : IntroStage(parent) {}

void IntroErrorStage::showError(const QString &text) {
    if (!text.isEmpty()) flashError();
    // Repeating the text already shown only flashes the input, and clearing an empty line does
    // nothing. While a fade runs the call goes on, because the same text may just be fading out
    // and has to be turned back.
    if (!animating() && text == _error) return;
    if (text.isEmpty()) {
        // The old text stays while it fades out.
        _errorOpacity.start(0);
    } else {
        _error = text;
        _errorOpacity.start(1);
    }
    startFades();
}

// All fades of a step run on the one time that animStep() receives. A step with further fades,
// such as IntroSignup with its photo area, overrides restartFades() so that they restart together
// with the error line.
void IntroErrorStage::startFades() {
    restartFades();
    anim::start(this);
}

void IntroErrorStage::restartFades() { _errorOpacity.restart(); }

void IntroErrorStage::flashError() {
    if (FlatInput *input = errorInput()) input->notaBene();
}

// Removes the error at once, without a fade. The animation is stopped first so that no later step
// works on the old values.
void IntroErrorStage::clearError() {
    anim::stop(this);
    _error.clear();
    _errorOpacity = anim::fvalue(0);
    update();
}

bool IntroErrorStage::animStep(double ms) {
    // The share of the period that has passed: 50 ms of a 200 ms period give 0.25, and from 1 on
    // the fade is over.
    const double dt = ms / st::introErrDuration;
    bool running = true;
    if (dt >= 1) {
        running = false;
        _errorOpacity.finish();
        // The text is dropped only after a fade out. finish() has put the value on its target, so
        // the exact comparison with 0 works; after a fade in the text stays.
        if (_errorOpacity.current() == 0) _error.clear();
    } else {
        _errorOpacity.update(dt, st::introErrFunc);
    }
    update();
    return running;
}

void IntroErrorStage::paintError(QPainter &p) const {
    if (!animating() && _error.isEmpty()) return;
    p.setOpacity(_errorOpacity.current());
    p.setFont(st::introErrFont->qfont);
    p.setPen(st::introErrColor->pen);
    // Centred on its band; a text longer than the band runs past its ends rather than
    // losing its first and last letters ("Service not responding, check your network and
    // try again later." is wider than the directory step's band).
    p.drawText(errorRect(), Qt::AlignCenter | Qt::TextDontClip, _error);
    // Restored for whatever the caller paints next with the same painter.
    p.setOpacity(1);
}

// Without a manager nothing is connected and the step hears of no login. The connections have the
// step as their context and end with it.
void IntroErrorStage::followLogins() {
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) return;
    using M = Xmpp::XmppManager;
    connect(manager, &M::connectionChanged, this, [this, manager] {
        // The manager reports every change of connection, so loginRunning() keeps the step from
        // taking a change outside its own login for a refusal.
        if (loginRunning() && manager->state() == 0) loginRefused(manager->lastErrorText());
    });
    connect(manager, &M::orvoConnectStateChanged, this, [this] {
        if (!loginRunning()) return;
        if (TWindow *window = App::wnd()) window->updateStatus();
    });
}

// Does nothing by default; a step that runs a login and wants to answer a refusal overrides it.
void IntroErrorStage::loginRefused(const QString &) {}

// The databases have to be open before the container finishes. A missing window counts as a
// failure too, and on false the caller stays in its step with the error shown.
bool IntroErrorStage::finishLogin() {
    TWindow *window = App::wnd();
    if (!window || !window->openAccountDatabases()) {
        showError(lang(lng_orvo_error_server_error));
        // A session without its databases goes; not inside the session manager's report.
        if (Xmpp::XmppManager *manager = Xmpp::manager()) {
            // The manager is the timer's context, so the call is dropped if the manager is
            // destroyed first.
            QTimer::singleShot(0, manager, [manager] { manager->logout(true); });
        }
        return false;
    }
    if (IntroWidget *container = intro()) container->finish();
    return true;
}

// A description that came with the failure wins over every text chosen by code. `refused` lets
// each step word its own rejected login. Codes without a text give an empty string, which the
// caller has to expect.
QString IntroErrorStage::loginFailureText(XmppAuthFailCode code, const QString &description,
                                          const QString &refused) {
    if (!description.isEmpty()) return description;
    // Switching on the plain int lets the bare number 1000 stand beside the named codes.
    switch (int(code)) {
    case XmppAuthFailNotAuthorized: return refused;
    case XmppAuthFailAccountLocked: return lang(lng_user_locked);
    case XmppAuthFailConflict: return lang(lng_user_conflict);
    case XmppAuthFailSessionsExceeded: return lang(lng_max_login_sessions);
    case XmppAuthFailBadPartnerToken: return lang(lng_bad_access_token);
    case XmppAuthFailNoPartnerPlatform: return lang(lng_bad_server_platform);
    case 1000:
    case XmppAuthFailConnection: return lang(lng_bad_network);
    default: return QString();
    }
}

void IntroErrorStage::rememberAccount(const QString &user, const QString &mechanism) {
    XmppStorage::AccountManager *accounts = XmppStorage::AccountManager::shareInstance();
    accounts->saveAccount(user);
    accounts->setCurrentUser(user);
    accounts->updateUserLoginType(user, mechanism);
}

// Keeping only sets the duration and stores no password here. Not keeping also overwrites the
// stored password with an empty one.
void IntroErrorStage::keepPassword(const QString &user, bool keep) {
    XmppStorage::AccountManager *accounts = XmppStorage::AccountManager::shareInstance();
    accounts->updateUserPasswordDuration(user, keep ? kStoredPasswordDuration : 0);
    if (!keep) accounts->updateUserPassword(user, QString());
}

void IntroErrorStage::loginStopped(const QString &step, XmppAuthFailCode code) {
    // No connection is under way any more, whatever state the last report left.
    if (TWindow *window = App::wnd()) window->hideConnecting();
    LOG_I(QStringLiteral("%1: the login failed, code %2").arg(step).arg(int(code)));
}

void IntroErrorStage::paintHeaderAndError(QPaintEvent *e, const QRect &header,
                                          const QString &text) {
    // A partial repaint is clipped to its rectangle and skips the header if that is not touched.
    // The error line is always offered for drawing, and the clip cuts it.
    const bool all = e->rect() == rect();
    QPainter p(this);
    if (!all) p.setClipRect(e->rect());
    if (all || e->rect().intersects(header)) {
        p.setFont(st::introHeaderFont->qfont);
        p.setPen(st::introColor->pen);
        p.drawText(header, Qt::AlignHCenter | Qt::AlignTop, text);
    }
    paintError(p);
}

IntroResendCountdown::IntroResendCountdown(FlatButton *button) : QObject(button), _button(button) {
    // Single shot: tick() starts the timer again for each further second, so the countdown ends by
    // itself at 0.
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &IntroResendCountdown::tick);
    setText(lng_intro_sign_up_phone_code_send(lt_second, 0));
}

void IntroResendCountdown::setText(const QString &text) {
    _text = text;
    _button->setText(text);
    _button->update();
}

void IntroResendCountdown::start(int seconds) {
    _button->setEnabled(false);
    _seconds = seconds;
    // The first tick comes as soon as the event loop runs and already takes one off. start(60)
    // therefore shows 59 first and frees the button after about 59 seconds.
    _timer.start(0);
}

// Stops the timer before changing the text, so that no tick still due writes over it.
void IntroResendCountdown::reset() {
    _timer.stop();
    _seconds = 0;
    setText(lng_intro_sign_up_phone_code_send(lt_second, 0));
    _button->setEnabled(true);
}

// Leaves the button disabled with no timer started, so the caller must follow with start() or
// reset() once the reply is in.
void IntroResendCountdown::sending() {
    setText(lang(lng_intro_sign_up_phone_code_sending));
    _button->setEnabled(false);
}

void IntroResendCountdown::tick() {
    // Also callable from outside the timer, where each call takes off a second. At 0 it stays 0
    // and just enables the button again.
    _seconds = qMax(_seconds - 1, 0);
    setText(lng_intro_sign_up_phone_code_send(lt_second, _seconds));
    if (_seconds == 0) {
        _button->setEnabled(true);
    } else {
        _timer.start(1000);
    }
}

void IntroErrorStage::loginStarted() {
    if (TWindow *window = App::wnd()) window->updateStatus();
}

void IntroErrorStage::passwordLoginFailed(const QString &step, bool &signingIn,
                                          XmppAuthFailCode code, const QString &description,
                                          PasswordFlatInput *pwd, QWidget *next, QWidget *store) {
    // The flag is the step's own and is cleared before loginStopped() runs, so a failure reported
    // twice for one login is wound up only once.
    if (std::exchange(signingIn, false)) loginStopped(step, code);
    if (code == XmppAuthFailMustUpgrade) windowBoxes()->showForceUpgrade();
    const QString text = loginFailureText(code, description, lang(lng_bad_password));
    // With no text for the code, the error line stays as it was.
    if (!text.isEmpty()) showError(text);
    pwd->setEnabled(true);
    next->setEnabled(true);
    store->setEnabled(true);
    // The inputs are enabled before this because a disabled widget cannot take the focus. With
    // everything selected, typing replaces the rejected password.
    pwd->selectAll();
    pwd->setFocus();
}
