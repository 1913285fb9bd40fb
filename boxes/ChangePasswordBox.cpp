#include "boxes/ChangePasswordBox.h"

#include "app/AppResources.h"
#include "app/apputils.h"
#include "boxes/BoxSession.h"
#include "boxes/SecretBoxParts.h"
#include "lang/lang.h"
#include "ui/inputs/passwordflatinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

namespace {

constexpr int kMinLength = 8;
constexpr int kMaxLength = 30;
// The session manager's state while connected.
constexpr int kConnected = 2;

bool edgeSpace(const QString &text) {
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

} // namespace

ChangePasswordBox::Refusal ChangePasswordBox::check(const QString &oldPassword,
                                                    const QString &newTyped,
                                                    const QString &confirmTyped, bool oldMatches,
                                                    bool connected) {
    const QString newPassword = newTyped.trimmed();
    if (oldPassword.isEmpty()) return {lng_change_password_invalid_old, Field::Old};
    if (edgeSpace(newTyped)) return {lng_intro_sign_up_error_invalidpassword, Field::New};
    if (!App::checkPasswordValid(newPassword))
        return {lng_intro_sign_up_error_invalidpassword_format, Field::New};
    if (!App::checkPasswordFormate(newPassword))
        return {lng_intro_sign_up_error_invalidpassword_format_case_sensitive, Field::New};
    if (newPassword.size() < kMinLength || newPassword.size() > kMaxLength)
        return {lng_change_password_invalid_new, Field::New};
    if (newPassword != confirmTyped.trimmed())
        return {lng_change_password_invalid_new_confirm, Field::New};
    if (newPassword == oldPassword) return {lng_change_password_invalid_new_old_same, Field::New};
    if (!oldMatches) return {lng_change_password_incorrect_old, Field::Old};
    if (!connected) return {lng_change_password_timeout, Field::None};
    return {};
}

ChangePasswordBox::ChangePasswordBox()
    : AbstractBox(st::boxWideWidth),
      _old(
          new PasswordFlatInput(this, st::inpIntroName, lang(lng_change_password_placeholder_old))),
      _new(
          new PasswordFlatInput(this, st::inpIntroName, lang(lng_change_password_placeholder_new))),
      _confirm(new PasswordFlatInput(this, st::inpIntroName,
                                     lang(lng_change_password_placeholder_new_confirm))),
      _button(new FlatButton(this, lang(lng_change_password_btn), st::btnIntroNext)),
      _buttonText(lang(lng_change_password_btn)),
      _title(lang(lng_change_password_title)) {
    setCloseButtonShow(false);
    setBlueTitle(true);
    const int fieldWidth = st::boxWideWidth - 2 * st::boxTitlePosition.x();
    for (PasswordFlatInput *field : {_old, _new, _confirm})
        field->resize(fieldWidth, field->height());
    _button->setWidth(fieldWidth);
    _close = new ImageButton(this, *App::boxCloseIcon());

    setMaxHeight(st::boxTitleHeight + st::passcodePadding.top() + _old->height() + _new->height() +
                 _confirm->height() + 3 * st::introSkip + _button->height() +
                 st::boxButtonPadding.bottom() + st::introErrHeight);

    connect(_close, &Button::clicked, this, &AbstractBox::onClose);
    connect(_button, &Button::clicked, this, &ChangePasswordBox::onSubmitClick);
    for (PasswordFlatInput *field : {_old, _new, _confirm}) {
        connect(field, &PasswordFlatInput::submitted, this, &ChangePasswordBox::onNext);
        connect(field, &PasswordFlatInput::changed, this, &ChangePasswordBox::onCodeChanged);
    }
    connect(boxSession(), &BoxSession::changePasswordResult, this,
            &ChangePasswordBox::onChangePasswordResult);

    prepare();
}

void ChangePasswordBox::onSubmitClick() { onSubmit(); }

void ChangePasswordBox::onNext(bool) {
    if (_old->hasFocus()) {
        _new->setFocus();
    } else if (_new->hasFocus()) {
        _confirm->setFocus();
    } else if (_confirm->hasFocus()) {
        onSubmit();
    }
}

void ChangePasswordBox::onSubmit() {
    BoxSession *session = boxSession();
    const QString oldPassword = _old->getLastText();
    const Refusal refusal =
        check(oldPassword, _new->getLastText(), _confirm->getLastText(),
              session->checkOldPassword(oldPassword), session->state() == kConnected);
    if (refusal.key != lngkeys_cnt) {
        _error = lang(refusal.key);
        if (refusal.focus == Field::Old) _old->setFocus();
        if (refusal.focus == Field::New) _new->setFocus();
        update();
        return;
    }
    setButtonText(QString(lang(lng_change_password_title)) + QStringLiteral("..."));
    update();
    session->changePassword(_new->getLastText().trimmed());
}

void ChangePasswordBox::onChangePasswordResult(bool flag, QString description) {
    setButtonText(lang(lng_change_password_title));
    if (flag) {
        onClose();
        return;
    }
    _error = description;
    update();
}

void ChangePasswordBox::setButtonText(const QString &text) {
    _buttonText = text;
    _button->setText(text);
}

void ChangePasswordBox::onCodeChanged() {
    if (_error.isEmpty()) return;
    _error = QString();
    update();
}

void ChangePasswordBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, _title);
    paintBoxErrorLine(p,
                      QRect(st::boxPadding.left(), _button->y() + _button->height(), _old->width(),
                            st::introErrHeight),
                      _error, style::al_center);
}

void ChangePasswordBox::resizeEvent(QResizeEvent *e) {
    placeTitleCross(_close, width());
    const int left = (width() - _old->width()) / 2;
    int top = st::boxTitleHeight + st::passcodePadding.top();
    for (QWidget *widget : std::initializer_list<QWidget *>{_old, _new, _confirm, _button}) {
        widget->move(left, top);
        top += widget->height() + st::introSkip;
    }
    AbstractBox::resizeEvent(e);
}

void ChangePasswordBox::hideAll() {
    _old->hide();
    _new->hide();
    _confirm->hide();
    _button->hide();
    _close->hide();
    AbstractBox::hideAll();
}

void ChangePasswordBox::showAll() {
    AbstractBox::showAll();
    _old->show();
    _new->show();
    _confirm->show();
    _button->show();
    _close->show();
}

void ChangePasswordBox::showDone() { _old->setFocus(); }
