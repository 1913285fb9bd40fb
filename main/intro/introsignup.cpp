#include "main/intro/introsignup.h"

#include "app/AppResources.h"
#include "app/DefaultAvatars.h"
#include "app/apputils.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "main/intro/introwidget.h"
#include "session/login/LoginSettings.h"
#include "ui/inputs/passwordflatinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

using IntroSignupRequests::Outcome;
using IntroSignupRequests::Result;

namespace {

QLabel *makeMark(QWidget *parent) {
    auto *mark = new QLabel(QStringLiteral("*"), parent);
    QPalette palette = mark->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    mark->setPalette(palette);
    QFont font = st::normalFont->qfont;
    font.setPointSize(16);
    mark->setFont(font);
    return mark;
}

// The mark left of its input, centred on it for a height of 16.
void placeMark(QLabel *mark, const QWidget *input) {
    const int h = convertScale(16);
    mark->setGeometry(input->x() - convertScale(20), input->y() + (input->height() - h) / 2,
                      convertScale(16), h);
}

} // namespace

IntroSignup::IntroSignup(IntroWidget *intro) : IntroErrorStage(intro) {
    _next = new FlatButton(this, lang(lng_intro_sign_up_button), st::btnIntroNext);
    _nicknameMark = makeMark(this);
    _nickname = new FlatInput(this, st::inpIntroName, lang(lng_intro_sign_up_nickname));
    _pwdMark = makeMark(this);
    _confirmMark = makeMark(this);
    _pwd = new PasswordFlatInput(this, st::inpIntroName, lang(lng_intro_sign_up_password));
    _confirm =
        new PasswordFlatInput(this, st::inpIntroName, lang(lng_intro_sign_up_password_confirm));
    _requests = new IntroSignupRequests::Requester(this);

    hide();
    if (intro) setGeometry(intro->innerRect());
    for (FlatInput *input :
         {_nickname, static_cast<FlatInput *>(_pwd), static_cast<FlatInput *>(_confirm)}) {
        input->resize(_next->width(), input->height());
        connect(input, &FlatInput::changed, this, &IntroSignup::onInputChange);
    }
    connect(_next, &FlatButton::clicked, this, [this] { onSubmit(); });
    setMouseTracking(true);
}

QString IntroSignup::checkEntries(const QString &nicknameText, const QString &typedPassword,
                                  const QString &confirmText, int *focus) {
    const QString nickname = nicknameText.trimmed(), password = typedPassword.trimmed(),
                  confirm = confirmText.trimmed();
    *focus = 0;
    if (nickname.isEmpty()) return lang(lng_intro_sign_up_error_nonickname);
    static const QString forbidden = QStringLiteral("/:*?\"<>|@#%");
    for (const QChar c : nickname)
        if (forbidden.contains(c)) return lang(lng_intro_sign_up_error_invalidnickname);
    if (nickname.size() >= 15) return lang(lng_intro_sign_up_error_longnickname);
    *focus = 1;
    if (typedPassword.startsWith(QLatin1Char(' ')) || typedPassword.endsWith(QLatin1Char(' ')))
        return lang(lng_intro_sign_up_error_invalidpassword);
    if (password.isEmpty()) return lang(lng_intro_sign_up_error_nopassword);
    if (password.size() < 8 || password.size() > 30)
        return lang(lng_intro_sign_up_error_shortpassword);
    if (!App::checkPasswordValid(password))
        return lang(lng_intro_sign_up_error_invalidpassword_format);
    if (!App::checkPasswordFormate(password))
        return lang(lng_intro_sign_up_error_invalidpassword_format_case_sensitive);
    *focus = 2;
    if (confirm.isEmpty()) return lang(lng_intro_sign_up_error_confirmpassword);
    *focus = 1;
    if (password != confirm) return lang(lng_intro_sign_up_error_errorpassword);
    return QString();
}

void IntroSignup::activate() {
    show();
    _nickname->setFocus();
}

void IntroSignup::deactivate() {
    hide();
    showError(QString());
}

void IntroSignup::onNext() {
    if (_nickname->hasFocus()) {
        _pwd->setFocus();
    } else if (_pwd->hasFocus()) {
        _confirm->setFocus();
    } else if (_confirm->hasFocus() && _next->isEnabled()) {
        onSubmit(false);
    }
}

void IntroSignup::enableAll() {
    for (QWidget *w : {static_cast<QWidget *>(_nickname), static_cast<QWidget *>(_pwd),
                       static_cast<QWidget *>(_confirm), static_cast<QWidget *>(_next)})
        w->setEnabled(true);
    _disabled = false;
}

void IntroSignup::disableAll() {
    for (QWidget *w : {static_cast<QWidget *>(_nickname), static_cast<QWidget *>(_pwd),
                       static_cast<QWidget *>(_confirm), static_cast<QWidget *>(_next)})
        w->setEnabled(false);
    _disabled = true;
}

void IntroSignup::onSubmit(bool force) {
    if (!force && !_nickname->isEnabled()) return;
    int focus = 0;
    const QString problem = checkEntries(_nickname->getLastText(), _pwd->getLastText(),
                                         _confirm->getLastText(), &focus);
    FlatInput *inputs[] = {_nickname, _pwd, _confirm};
    if (!problem.isEmpty()) {
        showError(problem);
        inputs[focus]->setFocus();
        return;
    }
    // Every new account with one passcode built into the program would share it: the
    // deployment must set its own.
    const QString passcode = LoginSettings::signupPasscode();
    if (passcode.isEmpty()) {
        showError(lang(lng_intro_sign_up_not_configured));
        return;
    }
    IntroWidget *container = intro();
    if (!container) return;
    const QString nickname = _nickname->getLastText().trimmed();
    const QString password = _pwd->getLastText().trimmed();
    disableAll();
    _next->setText(QString(lang(lng_intro_sign_up_button)) + QStringLiteral("..."));
    _requests->registerAccount(IntroSignupRequests::registerForm(container->registerId(), password,
                                                                 container->registerUsername(),
                                                                 nickname, _sex == 1, passcode),
                               [this, password](const Result &r) { registerReply(r, password); });
}

void IntroSignup::registerReply(const Result &result, const QString &password) {
    _next->setText(lang(lng_intro_sign_up_button));
    enableAll();
    switch (result.outcome) {
    case Outcome::Success:
        if (IntroWidget *container = intro()) {
            container->onIntroPwd();
            container->setRegisterPassword(password);
            emit container->registerSucceed();
        }
        return;
    case Outcome::Malformed:
        showError(result.error);
        _nickname->setFocus();
        return;
    case Outcome::NetworkFailure:
    case Outcome::Refused: showError(result.error); return;
    }
}

void IntroSignup::onPhotoReady(const QImage &image) {
    _photoImage = image;
    const int side = int(st::introPhotoSize) * cIntRetinaFactor();
    _photo = QPixmap::fromImage(
        image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    _photo.setDevicePixelRatio(cRetinaFactor());
    update();
}

int IntroSignup::iconHeight() const { return App::checkedIcon()->height() / cIntRetinaFactor(); }

QRect IntroSignup::photoRect() const {
    return QRect(_photoPos, QSize(int(st::introPhotoSize), int(st::introPhotoSize)));
}

QRect IntroSignup::choiceRect() const {
    const int avatar = int(st::contactsPhotoSize);
    return QRect(_choicePos,
                 QSize(2 * avatar + convertScale(20), avatar + convertScale(10) + iconHeight()));
}

void IntroSignup::resizeEvent(QResizeEvent *) {
    const QSize text = st::introSignupTextSize;
    _header =
        QRect((width() - text.width()) / 2, int(st::introTextTop), text.width(), text.height());
    if (_laidOutWidth == width()) return;
    _laidOutWidth = width();
    const int x = (width() - _next->width()) / 2, gap = int(st::introSignupSkip);
    const int photo = int(st::introPhotoSize), avatar = int(st::contactsPhotoSize);
    _photoPos = QPoint(x, int(st::introTextTop) + text.height() + gap);
    const int blockWidth = 2 * avatar + convertScale(20);
    _choicePos = QPoint(_photoPos.x() + photo + (_next->width() - photo - blockWidth) / 2,
                        _photoPos.y() + (photo - avatar - iconHeight() - convertScale(10)) / 2);
    _nickname->move((width() - _next->width()) / 2, _photoPos.y() + photo + gap);
    _pwd->move(x, _nickname->y() + _nickname->height() + gap);
    _confirm->move(x, _pwd->y() + _pwd->height() + gap);
    _next->move(x, _confirm->y() + _confirm->height() + gap);
    placeMark(_nicknameMark, _nickname);
    placeMark(_pwdMark, _pwd);
    placeMark(_confirmMark, _confirm);
}

QRect IntroSignup::errorRect() const {
    return QRect((width() - int(st::introErrWidth)) / 2,
                 _next->y() + _next->height() + int(st::introSignupSkip) / 2,
                 int(st::introErrWidth), int(st::introErrHeight));
}

void IntroSignup::paintEvent(QPaintEvent *e) {
    QPainter p(this);
    if (_header.intersects(e->rect())) {
        p.setFont(st::introHeaderFont->qfont);
        p.setPen(st::introColor->pen);
        p.drawText(_header, intro() ? intro()->getPhone() : QString(),
                   QTextOption(Qt::AlignHCenter | Qt::AlignTop));
        p.setFont(st::introFont->qfont);
        p.drawText(_header, lang(lng_signup_desc), QTextOption(Qt::AlignHCenter | Qt::AlignBottom));
    }
    paintError(p);
    p.setOpacity(1);
    if (_photo.isNull()) {
        const QRect cell = st::introPhotoImg, over = st::introOverPhotoImg;
        const double hover = _photoOpacity.current();
        if (hover < 1) p.drawPixmap(photoRect(), App::sprite(), cell);
        if (hover > 0) {
            p.setOpacity(hover);
            p.drawPixmap(photoRect(), App::sprite(), over);
            p.setOpacity(1);
        }
    } else {
        p.drawPixmap(_photoPos, _photo);
    }
    const int avatar = int(st::contactsPhotoSize);
    // Loaded when first shown: the container builds the step on the way to other steps too.
    if (_maleAvatar.isNull()) {
        _maleAvatar = userDefAvatar(0)->pix(avatar, avatar);
        _femaleAvatar = userDefAvatar(1)->pix(avatar, avatar);
    }
    const QPixmap &on = *App::checkedIcon(), &off = *App::uncheckedIcon();
    const int iconWidth = cRetina() ? on.width() / 2 : on.width();
    QPoint at = _choicePos;
    for (int sex = 0; sex < 2; ++sex) {
        p.drawPixmap(at, sex ? _femaleAvatar : _maleAvatar);
        p.drawPixmap(at.x() + (avatar - iconWidth) / 2, at.y() + avatar + convertScale(10),
                     _sex == sex ? on : off);
        at.rx() += avatar + convertScale(20);
    }
}

void IntroSignup::mouseMoveEvent(QMouseEvent *e) {
    if (_disabled) return;
    const bool over = photoRect().contains(e->pos());
    if (over != _photoOver) {
        _photoOver = over;
        if (_photo.isNull()) {
            _photoOpacity.start(over ? 1 : 0);
            startFades();
        }
    }
    setCursor((over || choiceRect().contains(e->pos())) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void IntroSignup::restartFades() {
    IntroErrorStage::restartFades();
    _photoOpacity.restart();
}

bool IntroSignup::animStep(double ms) {
    // The hover fade shares the error line's clock and period, and ends with it.
    const double dt = ms / st::introErrDuration;
    if (dt >= 1) {
        _photoOpacity.finish();
    } else {
        _photoOpacity.update(dt, anim::linear);
    }
    return IntroErrorStage::animStep(ms);
}

void IntroSignup::mousePressEvent(QMouseEvent *e) {
    if (_disabled) return;
    mouseMoveEvent(e);
    if (photoRect().contains(e->pos())) return;
    if (!choiceRect().contains(e->pos())) return;
    _sex = e->pos().x() >= _choicePos.x() + int(st::contactsPhotoSize) + convertScale(10) ? 1 : 0;
    update();
}
