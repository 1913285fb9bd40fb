/*
 * Takes a new user from a phone number to an accepted code. Button clicks arrive in onNext(),
 * which picks between asking for a code and submitting one. Both actions disable the inputs, hand
 * a form or user name to the Requester and wait for codeReply() or submitReply(), which enable the
 * inputs again. _codeRequested opens the way to a submit, and _mode matters only where the server
 * sends no SMS. The container keeps the registration id between the two requests and receives the
 * phone and user name at the end.
 */
#include "main/intro/introsignuprequest.h"

#include "app/WindowBoxes.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "main/intro/codeinput.h"
#include "main/intro/countryinput.h"
#include "main/intro/introwidget.h"
#include "session/login/LoginSettings.h"
#include "session/login/Server.h"
#include "ui/inputs/phonepartinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QPaintEvent>

using IntroSignupRequests::Outcome;
using IntroSignupRequests::Result;

namespace {

// Read from the current server at each call instead of being stored, so the choice of road follows
// a change of server. The layout follows only once relayout() has run.
bool smsOn() { return Xmpp::server().functionInfo.smsMessage; }

} // namespace

IntroSignupRequest::IntroSignupRequest(IntroWidget *intro, const QString &phone)
    : IntroErrorStage(intro), _phone(phone) {
    _next = new FlatButton(this, lang(lng_intro_sign_up_button), st::btnIntroNext);
    _server = new EnterpriseInput(this, st::introCountry);
    _country = new CountryInput(this, st::introCountry);
    _phoneInput = new PhonePartInput(this, st::inpIntroSignUpPhone);
    _code = new CodeInput(this, st::inpIntroCode, lang(lng_intro_sign_up_phone_code));
    _resend = new FlatButton(this, QString(), st::btnEditSave);
    // Needs _resend to exist already: the countdown writes its first text on the button and
    // becomes its child.
    _countdown = new IntroResendCountdown(_resend);
    _requests = new IntroSignupRequests::Requester(this);

    hide();
    if (intro) setGeometry(intro->innerRect());
    _resend->setEnabled(true);
    _resend->resize(convertScale(120), _code->height());
    // _resend is sized first because its width is subtracted here. With a 300 wide _next, a 120
    // wide _resend and a gap of 10, the code field gets 170, and the pair fills one row as wide as
    // the button.
    _code->resize(_next->width() - _resend->width() - convertScale(10), _code->height());

    connect(_country, &CountryInput::codeChanged, _phoneInput, &PhonePartInput::onChooseCode);
    connect(_country, &CountryInput::codeChanged, this, &IntroSignupRequest::onInputChange);
    connect(_phoneInput, &FlatInput::changed, this, &IntroSignupRequest::onInputChange);
    connect(_server, &EnterpriseInput::clicked, this, &IntroSignupRequest::onInputChange);
    connect(_server, &EnterpriseInput::enterpriseBoxCloed, this,
            &IntroSignupRequest::onEnterpriseBoxClosed);
    connect(_code, &FlatInput::changed, this, &IntroSignupRequest::onInputChange);
    connect(_resend, &FlatButton::clicked, this, &IntroSignupRequest::onResendPhoneCode);
    connect(_next, &FlatButton::clicked, this, &IntroSignupRequest::onNext);
    connect(_server, &EnterpriseInput::enterpriseChanged, this,
            &IntroSignupRequest::onEnterpriseChanged);

    // Comes after the connections, so that a codeChanged from this first choice reaches
    // _phoneInput.
    _country->onChooseCountry(QStringLiteral("CN"));
    setMouseTracking(true);
}

// Looks only at the registration switch and shows the box itself, so a caller just returns on
// true. activate() and onEnterpriseBoxClosed() test the server's name beforehand; the two request
// methods call this without that test.
bool IntroSignupRequest::forbidden() {
    const Xmpp::Server &server = Xmpp::server();
    if (server.functionInfo.registerUser) return false;
    windowBoxes()->showInform(lang(lng_regist_forbidden), {});
    return true;
}

void IntroSignupRequest::activate() {
    _server->showServerName();
    show();
    if (_phoneInput->text().isEmpty()) {
        _phoneInput->setFocus();
    } else {
        _code->setFocus();
    }
    if (!Xmpp::server().serverInfo.name.isEmpty() && forbidden()) return;
    relayout();
}

void IntroSignupRequest::deactivate() {
    hide();
    showError(QString());
}

// The new server may have the SMS switch set differently, so the code row has to appear or vanish
// and the button has to move. An error about the old server is faded out.
void IntroSignupRequest::onEnterpriseChanged() {
    show();
    relayout();
    showError(QString());
}

void IntroSignupRequest::onEnterpriseBoxClosed() {
    if (!Xmpp::server().serverInfo.name.isEmpty()) forbidden();
}

void IntroSignupRequest::clean() {
    _countdown->setSeconds(0);
    _countdown->stop();
}

// _resend is left out on purpose: its enabled state belongs to the countdown, and switching it
// here and in enableAll() would end a running wait early.
void IntroSignupRequest::disableAll() {
    for (QWidget *w : {static_cast<QWidget *>(_server), static_cast<QWidget *>(_country),
                       static_cast<QWidget *>(_phoneInput), static_cast<QWidget *>(_code),
                       static_cast<QWidget *>(_next)})
        w->setEnabled(false);
}

void IntroSignupRequest::enableAll() {
    for (QWidget *w : {static_cast<QWidget *>(_server), static_cast<QWidget *>(_country),
                       static_cast<QWidget *>(_phoneInput), static_cast<QWidget *>(_code),
                       static_cast<QWidget *>(_next)})
        w->setEnabled(true);
}

void IntroSignupRequest::onNext() {
    // A disabled button means a request is under way, so a second one is not started from here.
    if (!_next->isEnabled()) return;
    // With SMS the focused field decides. The phone field asks for a code, or moves on to the code
    // field while the countdown blocks a resend; the code field submits.
    if (smsOn()) {
        if (_phoneInput->hasFocus()) {
            if (_resend->isEnabled()) {
                onResendPhoneCode();
            } else {
                _code->setFocus();
            }
        } else if (_code->hasFocus() && _code->isEnabled()) {
            onSubmitPhoneCode();
        }
        return;
    }
    // _mode 1 passes without focus in the phone field, because codeReply() calls in here by itself
    // and disableAll() has taken the focus from that field in the meantime.
    if (_phoneInput->hasFocus() || _mode == 1) {
        if (Xmpp::server().xmppHost.isEmpty()) {
            showError(lang(lng_invalid_server));
        } else if (_mode == 0) {
            onResendPhoneCode();
        } else {
            onSubmitPhoneCode();
        }
        return;
    }
    _phoneInput->setFocus();
}

void IntroSignupRequest::onResendPhoneCode() {
    if (forbidden()) return;
    const bool sms = smsOn();
    // Without SMS the code comes from the deployment; none set, no sign-up.
    if (!sms && LoginSettings::signupSmslessCode().isEmpty()) {
        showError(lang(lng_intro_sign_up_not_configured));
        return;
    }
    _phone = _phoneInput->text().trimmed();
    // _phone keeps inner spaces as typed, while the length test and the user name use the text
    // without them: "123 4567 8901" has 11 characters left and gives "u12345678901".
    QString digits = _phone;
    digits.remove(QLatin1Char(' '));
    if (digits.isEmpty()) {
        showError(lang(lng_intro_sign_up_error_phone_empty));
        _phoneInput->setFocus();
        return;
    }
    if (digits.size() != 11) {
        showError(lang(lng_intro_sign_up_error_wrong_phoneform));
        _phoneInput->setFocus();
        return;
    }
    _registerUsername = QStringLiteral("u") + digits;
    // Progress shows on the button that is visible: _resend with SMS, _next without it.
    if (sms) {
        _countdown->sending();
    } else {
        _next->setText(QString(lang(lng_intro_sign_up_button)) + QStringLiteral("..."));
        _mode = 0;
    }
    showError(QString());
    disableAll();
    // An id from an earlier request no longer counts from here on, so onSubmitPhoneCode() refuses
    // until the new reply succeeds.
    _codeRequested = false;
    // Must stay last. When nothing can be sent, the Requester calls codeReply() before this call
    // returns, and any state set afterwards would overwrite what the reply has restored.
    _requests->requestCode(_registerUsername, [this](const Result &r) { codeReply(r); });
}

void IntroSignupRequest::codeReply(const Result &result) {
    enableAll();
    const bool sms = smsOn();
    if (result.outcome == Outcome::Success) {
        showError(QString());
        if (IntroWidget *container = intro()) container->setRegisterId(result.reqid);
        _codeRequested = true;
        if (sms) {
            _code->clear();
            _code->setFocus();
            _countdown->start(kResendSeconds);
        } else {
            // Continues the same press: onNext() now goes to onSubmitPhoneCode(). That works only
            // because the button is enabled again and _codeRequested is already true.
            _mode = 1;
            onNext();
        }
        return;
    }
    showError(result.error);
    _phoneInput->setFocus();
    if (sms) {
        // Frees the button at once, so a failed request costs no waiting time.
        _countdown->reset();
    } else {
        _mode = 0;
        _next->setText(lang(lng_intro_sign_up_button));
    }
}

void IntroSignupRequest::refreshResend() {
    _countdown->tick();
    _code->update();
}

void IntroSignupRequest::onSubmitPhoneCode() {
    if (forbidden()) return;
    if (!_codeRequested) {
        showError(lang(lng_get_verifycode));
        _code->setFocus();
        return;
    }
    // The deployment's code is read again here and may be empty by now, hence the second check. An
    // empty typed code is not stopped by that check and goes to the server.
    const QString code = smsOn() ? _code->text().trimmed() : LoginSettings::signupSmslessCode();
    if (code.isEmpty() && !smsOn()) {
        showError(lang(lng_intro_sign_up_not_configured));
        return;
    }
    disableAll();
    showError(QString());
    _next->setText(QString(lang(lng_intro_sign_up_button)) + QStringLiteral("..."));
    const QString reqid = intro() ? intro()->registerId() : QString();
    _requests->submit(IntroSignupRequests::submitForm(reqid, code),
                      [this](const Result &r) { submitReply(r); });
}

void IntroSignupRequest::submitReply(const Result &result) {
    enableAll();
    _next->setText(lang(lng_intro_sign_up_button));
    if (result.outcome == Outcome::Success) {
        showError(QString());
        _mode = 0;
        // The id is used up. Whoever comes back to this step has to ask for a new code before
        // submitting again.
        _codeRequested = false;
        if (IntroWidget *container = intro()) {
            // Both values are stored before onIntroNext(), so that they are in the container when
            // the step changes.
            container->setPhone(_phone);
            container->setRegisterUsername(_registerUsername);
            container->onIntroNext();
        }
        return;
    }
    showError(result.error);
    // After a refusal with SMS, _codeRequested stays true and the user can correct the code.
    // Without SMS, _mode returns to 0 and the next press asks for a new id.
    if (smsOn()) {
        _code->setFocus();
    } else {
        _phoneInput->setFocus();
        _mode = 0;
    }
}

// Stacks the inputs in one column under the header. A hidden code row adds no height, so _next
// moves up into its place.
void IntroSignupRequest::relayout() {
    const int x = (width() - _next->width()) / 2, skip = int(st::introSkip);
    const QSize text = st::introTextSize;
    int y = int(st::introTextTop) + text.height() - skip;
    _server->move(x, y);
    y += _server->height() + skip;
    _country->move(x, y);
    y += _country->height() + skip;
    _phoneInput->move((width() - _country->width()) / 2, y);
    y += _phoneInput->height() + skip;
    const bool sms = smsOn();
    _code->setVisible(sms);
    _resend->setVisible(sms);
    if (sms) {
        _code->move(x, y);
        // Placed from the right edge. In a step 400 wide with a 300 wide _next, x is 50, the code
        // field covers 50 to 220 and this button starts at 230.
        _resend->move(width() - x - _resend->width(), y);
        y += _code->height() + skip;
    }
    _next->move(x, y);
    _header =
        QRect((width() - text.width()) / 2, int(st::introTextTop), text.width(), text.height());
}

// Hangs directly below _next, so the error line moves with the button when the code row comes or
// goes.
QRect IntroSignupRequest::errorRect() const {
    return QRect((width() - int(st::introErrWidth)) / 2, _next->y() + _next->height(),
                 int(st::introErrWidth), int(st::introErrHeight));
}

void IntroSignupRequest::paintEvent(QPaintEvent *e) {
    paintHeaderAndError(e, _header, lang(lng_intro_sign_up_title));
}

void IntroSignupRequest::resizeEvent(QResizeEvent *) { relayout(); }
