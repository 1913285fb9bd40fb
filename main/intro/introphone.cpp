#include "main/intro/introphone.h"

#include "app/AppClientIdentity.h"
#include "app/AppResources.h"
#include "app/WindowBoxes.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "main/intro/countryinput.h"
#include "main/intro/introwidget.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/registry/AccountManager.h"
#include "ui/inputs/passwordflatinput.h"
#include "ui/inputs/phonepartinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"
#include "ui/widgets/flatlabel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

namespace {

const QString kPasswordMechanism = QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF");

// The list of remembered accounts under the arrow: one row per account, opened and closed by
// the arrow, closed by a choice.
class AccountHistoryList : public TWidget {
public:
    explicit AccountHistoryList(QWidget *parent) : TWidget(parent) {}

    void addRow(IconedButton *row) {
        row->setParent(this);
        _rows.append(row);
        relayout();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const style::dropdown &st = st::dropdownDef;
        p.fillRect(rect(), st.borderColor->brush);
        const int b = int(st.borderWidth);
        p.fillRect(rect().marginsRemoved(QMargins(b, b, b, b)), st::white->brush);
    }

private:
    void relayout() {
        const style::dropdown &st = st::dropdownDef;
        const int b = int(st.borderWidth);
        const QMargins pad = st.padding;
        int width = 0;
        for (IconedButton *row : _rows) width = qMax(width, row->width());
        int y = b + pad.top();
        for (IconedButton *row : _rows) {
            row->setGeometry(b + pad.left(), y, width, row->height());
            y += row->height();
        }
        resize(width + 2 * b + pad.left() + pad.right(), y + pad.bottom() + b);
    }

    QList<IconedButton *> _rows;
};

} // namespace

IntroPhone::IntroPhone(IntroWidget *parent)
    : IntroErrorStage(parent), _tokenRoad(validString(cAccessToken())) {
    _next = new FlatButton(this, lang(lng_password_login), st::btnIntroNext);
    _server = new EnterpriseInput(this, st::introCountry);
    _country = new CountryInput(this, st::introCountry);
    _phone = new PhonePartInput(this, st::inpIntroPhone);
    _phone->setPlaceholder(lang(lng_phone_ph));
    _pwd = new PasswordFlatInput(this, st::inpIntroPassword, lang(lng_intro_password));
    _historyArrow = new ImageButton(this, *App::downArrowIcon());
    _history = new AccountHistoryList(this);
    _split =
        new FlatLabel(this, QStringLiteral("/"), st::introSplitLabel, st::introLabelSplitTextStyle);
    QPalette palette = _split->palette();
    palette.setColor(QPalette::WindowText, st::btnYesColor->color);
    _split->setPalette(palette);
    _code = new LinkButton(this, lang(lng_verification_code_login), st::btnDefLink);
    _ldap = new LinkButton(this, lang(lng_verification_ldap_login), st::btnDefLink);
    _reset = new LinkButton(this, lang(lng_login_password_reset_link), st::btnDefLink);
    _store = new FlatCheckbox(this, lang(lng_signin_store_password), false, st::cbDefFlat);

    // The token road signs in to the server it was started for: no server to choose there.
    _server->setVisible(!_tokenRoad);
    hide();
    if (IntroWidget *container = intro()) setGeometry(container->innerRect());

    _pwd->setEchoMode(QLineEdit::Password);
    _pwd->setAttribute(Qt::WA_InputMethodEnabled, false);
    _phone->resize(_next->width(), _phone->height());
    _next->move((width() - _next->width()) / 2, int(st::introBtnTop));
    if (_tokenRoad) {
        _next->setText(lang(lng_intro_login));
        _next->move((width() - _next->width()) / 2, int(st::introBtnTop));
        _code->hide();
        _ldap->hide();
        _reset->hide();
    }

    connect(_next, &FlatButton::clicked, this, &IntroPhone::onNext);
    connect(_code, &LinkButton::clicked, this, &IntroPhone::onVerificationCodeLogin);
    connect(_ldap, &LinkButton::clicked, this, &IntroPhone::onVerificationLdapLogin);
    connect(_country, &CountryInput::codeChanged, _phone, &PhonePartInput::onChooseCode);
    connect(_phone, &FlatInput::changed, this, &IntroPhone::onInputChange);
    connect(_pwd, &FlatInput::changed, this, &IntroPhone::onInputChange);
    connect(_reset, &LinkButton::clicked, this, &IntroPhone::onResetPwd);
    connect(_historyArrow, &ImageButton::clicked, this, &IntroPhone::toggleHistory);
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        using M = Xmpp::XmppManager;
        connect(manager, &M::sslFatalError, this, &IntroPhone::onSslFatalError);
        connect(manager, QOverload<XmppAuthFailCode, QString>::of(&M::loginFailed), this,
                &IntroPhone::onLoginFailed);
        connect(manager, &M::loginSucceed, this, &IntroPhone::onLoginSucceed);
    }
    followLogins();
    _history->hide();

    const QStringList accounts = XmppStorage::AccountManager::shareInstance()->getAccountList();
    if (accounts.isEmpty()) {
        _historyArrow->hide();
    } else {
        for (const QString &name : accounts) {
            auto *row = new IconedButton(this, st::btnContext, name.mid(1));
            row->setProperty("username", name.mid(1));
            connect(row, &IconedButton::clicked, this, &IntroPhone::onSelectHistoryAccount);
            static_cast<AccountHistoryList *>(_history)->addRow(row);
            _historyRows.append(row);
        }
        _phone->resize(convertScale(258), _phone->height());
        _phone->clear();
        _phone->addedToNumber(accounts.first().mid(1));
        _historyArrow->show();
    }
    _country->onChooseCountry(QStringLiteral("CN"));

    if (_tokenRoad) {
        for (QWidget *w : {static_cast<QWidget *>(_country), static_cast<QWidget *>(_phone),
                           static_cast<QWidget *>(_pwd), static_cast<QWidget *>(_historyArrow),
                           static_cast<QWidget *>(_split), static_cast<QWidget *>(_store)}) {
            w->hide();
        }
    }
}

bool IntroPhone::isCurrent() const {
    IntroWidget *container = intro();
    return container && container->currentStage() == this;
}

QString IntroPhone::loginUsername() const {
    QString account = _phone->text().trimmed();
    account.remove(QLatin1Char(' '));
    return QStringLiteral("u") + account;
}

void IntroPhone::activate() {
    LOG_I(QStringLiteral("Account step: shown"));
    clearError();
    showError(QString());
    _server->showServerName();
    show();
    enableAll(true);
    // The account comes focused with its number selected: after a sign-out (Log Out and Sync
    // Data alike) it holds the most recent account, and a person who types the number again
    // replaces it instead of writing it twice.
    _phone->selectAll();
}

void IntroPhone::deactivate() {
    hide();
    _history->hide();
    _phone->clearFocus();
}

void IntroPhone::onNext() {
    if (_tokenRoad) {
        onAccessTokenLogin();
    } else if (_phone->hasFocus() && _pwd->isEnabled()) {
        _pwd->setFocus();
    } else if (_pwd->hasFocus() && _next->isEnabled()) {
        onSubmitPwd(false);
    }
}

void IntroPhone::onSubmitPwd(bool force) {
    if (!_next->isEnabled()) return;
    showError(QString());
    QString account = _phone->text().trimmed();
    account.remove(QLatin1Char(' '));
    if (account.isEmpty()) {
        showError(lang(lng_intro_login_empty_phone));
        _phone->setFocus();
        return;
    }
    // Not trimmed: a password of blanks is a password.
    const QString password = _pwd->text();
    if (password.isEmpty()) {
        showError(lang(lng_empty_password));
        _pwd->setFocus();
        return;
    }
    if (!force && !_pwd->isEnabled()) return;
    _pwd->setEnabled(false);
    _next->setEnabled(false);
    _store->setEnabled(false);
    setFocus();
    showError(QString());
    if (_tokenRoad) {
        onAccessTokenLogin();
        return;
    }
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) {
        onLoginFailed(XmppAuthFailConnection, QString());
        return;
    }
    if (Xmpp::server().xmppHost.isEmpty()) {
        // Discovery did not answer (yet): ask again unless it is under way.
        LOG_I(QStringLiteral("Account step: the server is not discovered yet"));
        if (!Xmpp::server().discoverReply) manager->fetchServerConfig();
        onLoginFailed(XmppAuthFailConnection, lang(lng_orvo_error_server_discovery));
        return;
    }
    const QString user = loginUsername();
    rememberAccount(user, kPasswordMechanism);
    keepPassword(user, _store->checked());
    LOG_I(QStringLiteral("Account step: signing in as %1").arg(user));
    // Running only once started: the teardown of an earlier connection inside the call is
    // not this login's refusal.
    if (manager->passwordLogin(user, password, App::resource(), false)) {
        setSigningIn(true);
        loginStarted();
    } else {
        onLoginFailed(XmppAuthFailConnection, QString());
    }
}

void IntroPhone::onAccessTokenLogin() {
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) return;
    LOG_I(QStringLiteral("Account step: signing in with the access token"));
    if (manager->tokenLogin(Xmpp::XmppAuthTypePartnerToken, cAccessToken(), App::resource())) {
        setSigningIn(true);
        loginStarted();
    }
}

void IntroPhone::onVerificationCodeLogin() {
    if (!_code->isEnabled()) return;
    IntroWidget *container = intro();
    if (!container) return;
    emit container->loginTypeChanged(IntroWidget::VerificationCodeLogin);
    container->setPhone(_phone->text());
    container->onIntroNext();
}

void IntroPhone::onVerificationLdapLogin() {
    if (!_ldap->isEnabled()) return;
    IntroWidget *container = intro();
    if (!container) return;
    disableAll();
    emit container->loginTypeChanged(IntroWidget::verificationLdapLogin);
    container->onIntroNext();
}

void IntroPhone::onResetPwd() {
    QString account = _phone->text().trimmed();
    account.remove(QLatin1Char(' '));
    if (account.isEmpty()) {
        _phone->setFocus();
        return;
    }
    if (IntroWidget *container = intro()) {
        container->setPhone(account);
        container->onIntroResetPwd();
    }
}

void IntroPhone::onSelectHistoryAccount() {
    const QString name = sender() ? sender()->property("username").toString() : QString();
    _history->hide();
    if (!validString(name)) return;
    _phone->clear();
    _phone->addedToNumber(name);
}

void IntroPhone::toggleHistory() {
    if (_history->isHidden()) {
        _history->show();
        _history->raise();
    } else {
        _history->hide();
    }
}

void IntroPhone::onSslFatalError() {
    if (!isCurrent()) return;
    setSigningIn(false);
    showError(lang(lng_security_ssl_fatal_error));
    enableAll(true);
}

void IntroPhone::onLoginFailed(XmppAuthFailCode failCode, const QString &description) {
    if (!isCurrent()) return;
    passwordLoginFailed(QStringLiteral("Account step"), _signingIn, failCode, description, _pwd,
                        _next, _store);
}

void IntroPhone::onLoginSucceed() {
    if (!isCurrent()) return;
    setSigningIn(false);
    _pwd->setEnabled(true);
    _next->setEnabled(true);
    _store->setEnabled(true);
    // The databases are those of the user the session manager signed in as: on the token
    // road the account field is empty.
    if (!validString(Xmpp::selfName())) return;
    if (finishLogin()) LOG_I(QStringLiteral("Account step: signed in"));
}

void IntroPhone::enableAll(bool focusAccount) {
    _next->setEnabled(true);
    _code->setEnabled(true);
    _ldap->setEnabled(true);
    _phone->setEnabled(true);
    _pwd->setEnabled(true);
    _store->setEnabled(true);
    _country->setEnabled(true);
    if (focusAccount) _phone->setFocus();
}

void IntroPhone::disableAll() {
    _next->setEnabled(false);
    _code->setEnabled(false);
    _ldap->setEnabled(false);
    _phone->setEnabled(false);
    _country->setEnabled(false);
    setFocus();
}

void IntroPhone::setSigningIn(bool on) { _signingIn = on; }

void IntroPhone::loginRefused(const QString &text) { onLoginFailed(XmppAuthFailConnection, text); }

QRect IntroPhone::errorRect() const {
    const int half = int(st::introSkip) / 2;
    const QWidget *above = _ldap->isHidden() ? static_cast<QWidget *>(_next) : _ldap;
    return QRect(_header.x(), above->y() + above->height() + half, _header.width(),
                 st::introErrFont->height);
}

FlatInput *IntroPhone::errorInput() const { return _phone; }

void IntroPhone::paintEvent(QPaintEvent *e) {
    paintHeaderAndError(e, _header,
                        lang(_tokenRoad ? lng_orvoserver_title : lng_verification_phone_login));
}

void IntroPhone::resizeEvent(QResizeEvent *e) {
    if (e->oldSize().width() == width()) return;
    const int W = width(), half = int(st::introSkip) / 2;
    const QSize text = st::introTextSize;
    _header = QRect((W - text.width()) / 2, 0, text.width(), text.height());
    int y = _header.height();
    _server->move((W - _server->width()) / 2, y);
    y += _server->height() + half;
    if (!_country->isHidden()) {
        _country->move((W - _country->width()) / 2, y);
        y += _country->height() + half;
    }
    if (!_phone->isHidden()) {
        _phone->move((W - _country->width()) / 2, y);
        y += _phone->height() + half;
    }
    // Beside the account field, on its middle: the arrow is taller than the field's line.
    _historyArrow->move(_country->x() + _country->width() - _historyArrow->width(),
                        _phone->y() + (_phone->height() - _historyArrow->height()) / 2);
    const int overlap = convertScale(10);
    _history->move(_historyArrow->x() + overlap - _history->width(),
                   _phone->y() + _phone->height() - overlap);
    _history->raise();
    if (!_pwd->isHidden()) {
        _pwd->move((W - _pwd->width()) / 2, y);
        y += _pwd->height() + half;
    }
    const int nextX = (W - _next->width()) / 2 - convertScale(2);
    if (!_store->isHidden()) _store->move(nextX, y);
    if (!_reset->isHidden()) _reset->move(nextX + _next->width() - _reset->width(), y);
    if (!_store->isHidden() || !_reset->isHidden()) y += _store->height() + half;
    _next->move(nextX, y);
    y += _next->height() + half;
    int x = nextX;
    if (!_ldap->isHidden()) {
        _ldap->move(x, y);
        x += _ldap->width();
    }
    _split->move(x + half, y + (_ldap->height() - _split->height()) / 2);
    if (!_code->isHidden()) _code->move(_split->x() + _split->width() + half, y);
}
