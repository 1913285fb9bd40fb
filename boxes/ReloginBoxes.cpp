#include "boxes/ReloginBoxes.h"

#include "boxes/BoxSession.h"
#include "boxes/SecretBoxParts.h"
#include "boxes/UpgradeBox.h"
#include "core/settings.h"
#include "core/version.h"
#include "lang/lang.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/inputs/inputfield.h"
#include "ui/inputs/passwordflatinput.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"

#include <utility>

namespace {

const QString kCodeLoginType = QStringLiteral("ZIRA-DESKTOP");
const QString kPasswordLoginType = QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF");

// The server demands a newer client.
constexpr int kMustUpgrade = 1001;

void showForceUpgrade() { Ui::showLayer(new ForceUpgradeBox(QString()), false, true); }

// The white cross of the title strip, which logs out.
ImageButton *makeLogoutButton(QWidget *parent) {
    QPixmap icon(cRetina() ? QStringLiteral(":/gui/art/close_white_12@2x.png")
                           : QStringLiteral(":/gui/art/close_white_12.png"));
    icon.setDevicePixelRatio(cRetinaFactor());
    return new ImageButton(parent, icon);
}

} // namespace

LangKey reloginFailureKey(bool passwordBox, int code) {
    switch (code) {
    case 401: return passwordBox ? lng_bad_password : lng_bad_passcode;
    case 403: return passwordBox ? lng_user_locked : lngkeys_cnt;
    case 409: return passwordBox ? lng_user_conflict : lngkeys_cnt;
    case 998: return lng_max_login_sessions;
    case 1002: return lng_bad_access_token;
    case 1003: return lng_bad_server_platform;
    case 9999:
    case 1000: return passwordBox ? lng_bad_network : lngkeys_cnt;
    default: return lngkeys_cnt;
    }
}

loginCodeVerifyBox::loginCodeVerifyBox()
    : AbstractBox(st::boxWideWidth),
      _title(lang(lng_login_title)),
      _about(textWidth()),
      _submit(new BoxButton(this, lang(lng_login_verifycode_login), st::defaultBoxButton)),
      _request(new BoxButton(this, lang(lng_login_verifycode_request), st::defaultBoxButton)),
      _code(new InputField(this, st::defaultInputField, lang(lng_login_verifycode_ph))) {
    setCloseButtonShow(false);
    setBlueTitle(true);
    _logout = makeLogoutButton(this);
    _about.setRichText(st::normalFont, lang(lng_verification_code_sent_hint), _defaultOptions);
    _textHeight = _about.countHeight(textWidth());

    setMaxHeight(st::boxTitleHeight + st::passcodePadding.top() + _code->height() +
                 2 * st::passcodeSkip + _textHeight + st::passcodePadding.bottom() +
                 st::boxButtonPadding.top() + _submit->height() + st::boxButtonPadding.bottom());

    connect(_submit, &Button::clicked, this, &loginCodeVerifyBox::onSubmitClick);
    connect(_request, &Button::clicked, this, &loginCodeVerifyBox::onRequestClick);
    connect(_code, &InputField::submitted, this, [this](bool) { onSubmit(); });
    connect(_code, &InputField::changed, this, &loginCodeVerifyBox::onCodeChanged);
    connect(_logout, &Button::clicked, this, &loginCodeVerifyBox::onLogout);
    BoxSession *session = boxSession();
    connect(session, &BoxSession::loginSucceed, this, &loginCodeVerifyBox::didLogin);
    connect(session, &BoxSession::reloginSucceed, this, &loginCodeVerifyBox::didLogin);
    connect(session, &BoxSession::loginFailed, this, &loginCodeVerifyBox::didLoginFailed);
    connect(session, &BoxSession::upgradingDB, this, &loginCodeVerifyBox::onUpgradingDB);
    connect(session, &BoxSession::upgradedDB, this, &loginCodeVerifyBox::onUpgradedDB);
    connect(session, &BoxSession::desktopLoginRequest, this,
            &loginCodeVerifyBox::onDesktopLoginRequest);

    prepare();
    onRequestClick();
}

int loginCodeVerifyBox::textWidth() const {
    return st::boxWideWidth - st::boxPadding.left() - st::boxPadding.right();
}

QMap<QString, QString> loginCodeVerifyBox::loginRequestQuery() {
    BoxSession *session = boxSession();
    QString version = QString::fromLatin1(appVersionStr());
    if (cDevVersion()) version += QStringLiteral("dev");
    return {{QStringLiteral("username"), session->currentUser()},
            {QStringLiteral("deviceName"), cUpdateDeviceType()},
            {QStringLiteral("platform"), cUpdatePlatform()},
            {QStringLiteral("appVersion"), version},
            {QStringLiteral("resource"), session->resource()}};
}

void loginCodeVerifyBox::onSubmitClick() { onSubmit(); }

void loginCodeVerifyBox::onRequestClick() {
    boxSession()->sendLoginRequest(loginRequestQuery());
    update();
}

void loginCodeVerifyBox::onDesktopLoginRequest(int returnCode, QString session) {
    if (returnCode == 0) {
        _session = session;
        return;
    }
    if (returnCode == kMustUpgrade) {
        showForceUpgrade();
        return;
    }
    if (!session.isEmpty()) {
        _error = session;
    } else {
        switch (returnCode) {
        case 131474: _error = lang(lng_user_locked); break;
        case 131473: _error = lang(lng_user_unknown); break;
        case 131475: _error = lang(lng_max_login_sessions); break;
        default: _error = lang(lng_server_error); break;
        }
    }
    _code->selectAll();
    _code->setFocus();
    _code->showError();
    update();
}

void loginCodeVerifyBox::onSubmit() {
    const QString code = _code->getLastText().trimmed();
    if (code.isEmpty()) {
        _code->showError();
        return;
    }
    BoxSession *session = boxSession();
    const QString name = session->currentUser();
    session->saveAccount(name);
    session->setCurrentUser(name);
    session->updateUserLoginType(name, kCodeLoginType);
    session->login(name, code, session->resource(), _session);
}

void loginCodeVerifyBox::onCodeChanged() {
    if (_error.isEmpty()) return;
    _error = QString();
    update();
}

void loginCodeVerifyBox::didLogin() {
    if (std::exchange(_loggedIn, true)) return;
    onClose();
}

void loginCodeVerifyBox::onUpgradingDB() { didLogin(); }

void loginCodeVerifyBox::didLoginFailed(int code, QString info) {
    _code->selectAll();
    _code->setFocus();
    _code->showError();
    if (code == kMustUpgrade) {
        showForceUpgrade();
        return;
    }
    if (!info.isEmpty()) {
        _error = info;
    } else if (const LangKey key = reloginFailureKey(false, code); key != lngkeys_cnt) {
        _error = lang(key);
    }
    update();
}

void loginCodeVerifyBox::onLogout() { boxSession()->logOut(); }

void loginCodeVerifyBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, _title);
    textstyleSet(&st::usernameTextStyle);
    const int fieldBottom = _code->y() + _code->height();
    p.setPen(st::black);
    _about.drawLeft(p, st::boxPadding.left(),
                    fieldBottom + st::passcodePadding.bottom() + st::passcodeSkip, textWidth(),
                    width());
    textstyleRestore();
    paintBoxErrorLine(p, QRect(st::boxPadding.left(), fieldBottom, textWidth(), st::passcodeSkip),
                      _error, style::al_left);
}

void loginCodeVerifyBox::resizeEvent(QResizeEvent *e) {
    placeTitleCross(_logout, width());
    _code->resize(textWidth(), _code->height());
    _code->moveToLeft(st::boxPadding.left(), st::boxTitleHeight + st::passcodePadding.top(),
                      width());
    placeButtons(_submit, _request);
    AbstractBox::resizeEvent(e);
}

void loginCodeVerifyBox::hideAll() {
    _code->hide();
    _submit->hide();
    _request->hide();
    _logout->hide();
    AbstractBox::hideAll();
}

void loginCodeVerifyBox::showAll() {
    _code->show();
    _submit->show();
    _request->show();
    _logout->show();
    AbstractBox::showAll();
}

void loginCodeVerifyBox::showDone() { _code->setFocus(); }

loginPasswordBox::loginPasswordBox()
    : AbstractBox(st::boxWideWidth),
      _password(new PasswordFlatInput(this, st::inpIntroName, lang(lng_intro_password))),
      _store(new FlatCheckbox(this, lang(lng_signin_store_password), false, st::cbDefFlat)),
      _login(new FlatButton(this, lang(lng_login_verifycode_login), st::btnIntroNext)),
      _title(lang(lng_login_title)) {
    setCloseButtonShow(false);
    setBlueTitle(true);
    _logout = makeLogoutButton(this);
    const int fieldWidth = st::boxWideWidth - 2 * st::boxTitlePosition.x();
    _password->resize(fieldWidth, _password->height());
    _login->setWidth(fieldWidth);

    setMaxHeight(st::boxTitleHeight + st::passcodePadding.top() + _password->height() +
                 st::passcodeSkip + st::boxButtonPadding.top() + _login->height() +
                 st::boxButtonPadding.bottom() + st::introErrTop);

    connect(_login, &Button::clicked, this, &loginPasswordBox::onSubmitClick);
    connect(_password, &PasswordFlatInput::submitted, this, [this](bool) { onSubmit(); });
    connect(_password, &PasswordFlatInput::changed, this, &loginPasswordBox::onCodeChanged);
    connect(_store, &FlatCheckbox::changed, this, &loginPasswordBox::onPasswordStore);
    connect(_logout, &Button::clicked, this, &loginPasswordBox::onLogout);
    BoxSession *session = boxSession();
    connect(session, &BoxSession::loginSucceed, this, &loginPasswordBox::didLogin);
    connect(session, &BoxSession::reloginSucceed, this, &loginPasswordBox::didLogin);
    connect(session, &BoxSession::loginFailed, this, &loginPasswordBox::didLoginFailed);
    connect(session, &BoxSession::upgradingDB, this, &loginPasswordBox::onUpgradingDB);
    connect(session, &BoxSession::upgradedDB, this, &loginPasswordBox::onUpgradedDB);

    prepare();
}

void loginPasswordBox::onSubmitClick() { onSubmit(); }

void loginPasswordBox::onSubmit() {
    const QString password = _password->getLastText().trimmed();
    if (password.isEmpty()) {
        _error = lang(lng_empty_password);
        update();
        return;
    }
    BoxSession *session = boxSession();
    const QString name = session->currentUser();
    session->saveAccount(name);
    session->setCurrentUser(name);
    session->updateUserLoginType(name, kPasswordLoginType);
    session->passwordLogin(name, password, session->resource());
}

void loginPasswordBox::onCodeChanged() {
    if (_error.isEmpty()) return;
    _error = QString();
    update();
}

void loginPasswordBox::didLogin() {
    if (std::exchange(_loggedIn, true)) return;
    BoxSession *session = boxSession();
    session->updateUserPasswordDuration(session->currentUser(),
                                        _store->checked() ? kStoredPasswordMs : 0);
    onClose();
}

void loginPasswordBox::onUpgradingDB() { didLogin(); }

void loginPasswordBox::didLoginFailed(int code, QString description) {
    _password->setFocus();
    if (code == kMustUpgrade) {
        showForceUpgrade();
        return;
    }
    if (!description.isEmpty()) {
        _error = description;
    } else if (const LangKey key = reloginFailureKey(true, code); key != lngkeys_cnt) {
        _error = lang(key);
    }
    update();
}

void loginPasswordBox::onLogout() { boxSession()->logOut(); }

void loginPasswordBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, _title);
    paintBoxErrorLine(p,
                      QRect(st::boxPadding.left(), _login->y() + _login->height(),
                            _password->width(), st::introErrHeight),
                      _error, style::al_center);
}

void loginPasswordBox::resizeEvent(QResizeEvent *e) {
    placeTitleCross(_logout, width());
    const int left = (width() - _password->width()) / 2;
    _password->move(left, st::boxTitleHeight + st::passcodePadding.top());
    // Fixed pixel gaps, not scaled with the interface.
    _store->move(left, _password->y() + _password->height() + 5);
    _login->move(left, _store->y() + _store->height() + st::introSkip - 10);
    AbstractBox::resizeEvent(e);
}

void loginPasswordBox::hideAll() {
    _password->hide();
    _store->hide();
    _login->hide();
    _logout->hide();
    AbstractBox::hideAll();
}

void loginPasswordBox::showAll() {
    _password->show();
    _store->show();
    _login->show();
    _logout->show();
    AbstractBox::showAll();
}

void loginPasswordBox::showDone() { _password->setFocus(); }
