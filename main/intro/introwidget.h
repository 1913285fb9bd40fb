#pragma once

// The login container: fills the window's content area while no account is signed in, owns up
// to six sign-in steps and shows one at a time, sliding between them with pictures of the two
// steps (never live widgets). It holds what the steps hand to each other (account text,
// session id, registration and reset data, the login type that decides stage 2), shows the
// back button, holds the notice of a database upgrade over the window, restarts the program
// for a language change and hands over to the main screen on finish().
//
// Stages: 0 the start page (built here, never replaced), 1 the account step, 2 the step of the
// login type (rebuilt on every pass), 3 the sign-up phone verification, 4 the sign-up data,
// 5 the password reset. The steps of stages 1 to 5 come from the registered step maker.
//
// User-interface thread only.

#include "app/WindowScreens.h"
#include "ui/animation/animation.h"
#include "ui/widgets/button.h"

#include <array>

class IconedButton;
class IntroStage;
class TWindow;

class IntroWidget : public IntroScreen {
    Q_OBJECT

public:
    enum LoginType {
        PasswordLogin = 0,
        VerificationCodeLogin = 1,
        verificationLdapLogin = 2,
    };
    Q_ENUM(LoginType)

    // The step kinds a maker builds; Start is built by the container itself.
    enum class Step { Start, Account, Password, Code, Ldap, SignupRequest, Signup, PasswordReset };

    // A child of `parent` (the window's screen holder) driving `window`'s layer and screens.
    IntroWidget(QWidget *parent, TWindow *window);
    ~IntroWidget() override;

    // IntroScreen.
    void animShow(const QPixmap &picture, bool back) override;
    void stopAnimation() override { animStop_show(); }
    void setInnerFocus() override;
    void onIntroNext() override;

    void animStop_show();
    bool animStep_stage(double ms);
    bool animStep_show(double ms);

    bool createNext();
    void prepareMove();
    void makeHideCache(int stage = -1);
    void makeShowCache(int stage = -1);

    QRect innerRect() const;
    // The shown step; null only for a stage outside 0..5.
    QWidget *currentStage() const;
    int current() const { return _current; }
    int moving() const { return _moving; }
    IntroStage *stage(int index) const;
    bool stepAnimating() const;
    bool showAnimating() const;
    double backOpacity() const { return _backOpacity; }
    // The frame of the step slide: the pictures' offsets and opacities.
    int hideOffset() const { return _hideOffset.current(); }
    int showOffset() const { return _showOffset.current(); }
    double hideOpacity() const { return _hideAlpha.current(); }
    double showOpacity() const { return _showAlpha.current(); }
    IconedButton *backButton() const { return _back; }

    // Replaces the container with the main screen (animated); the caller's handler completes.
    void finish();
    void langChangeTo(int language) { _langChangeTo = language; }
    int langToSwitchTo() const { return _langChangeTo; }

    const QString &getPhone() const { return _phone; }
    void setPhone(const QString &phone) { _phone = phone; }
    const QString &sessionID() const { return _sessionId; }
    void setSessionID(const QString &id) { _sessionId = id; }
    int getCallTimeout() const { return _callTimeout; }
    LoginType loginType() const { return _loginType; }
    QString currentCountry() const;

    QString registerId() const { return _registerId; }
    void setRegisterId(const QString &v) { _registerId = v; }
    QString registerUsername() const { return _registerUsername; }
    void setRegisterUsername(const QString &v) { _registerUsername = v; }
    QString registerPassword() const { return _registerPassword; }
    void setRegisterPassword(const QString &v) { _registerPassword = v; }
    QString resetPwdId() const { return _resetPwdId; }
    void setResetPwdId(const QString &v) { _resetPwdId = v; }
    QString resetPwdUsername() const { return _resetPwdUsername; }
    void setResetPwdUsername(const QString &v) { _resetPwdUsername = v; }
    QString resetPwdPassword() const { return _resetPwdPassword; }
    void setResetPwdPassword(const QString &v) { _resetPwdPassword = v; }
    // The login with the registration or reset password has started: the container keeps
    // the passwords no longer.
    void clearStoredPasswords();

signals:
    void loginTypeChanged(IntroWidget::LoginType type);
    void registerSucceed();
    void resetPwdSucceed();
    void countryChanged();

public slots:
    void onIntroBack();
    void onIntroSignup();
    void onIntroPwd();
    void onIntroResetPwd();
    void onIntroCodeOrOrvoidLogin();
    void onDoneStateChanged(int oldState, ButtonStateChangeSource source);
    void onParentResize(const QSize &newSize);
    void onChangeLang();
    void onUpgradingDB();
    void onUpgradedDB();
    void onLoginTypeChanged(IntroWidget::LoginType type) { _loginType = type; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    IntroStage *build(Step kind);
    QRect stageRect(int stage) const;
    void walkCreating(int upTo);

    int _langChangeTo = 0;

    Animation _a_stage;
    QPixmap _cacheHide, _cacheShow;
    int _cacheHideIndex = 0, _cacheShowIndex = 0;
    anim::ivalue _hideOffset = anim::ivalue(0), _showOffset = anim::ivalue(0);
    anim::fvalue _hideAlpha = anim::fvalue(0), _showAlpha = anim::fvalue(0);

    Animation _a_show;
    QPixmap _cacheUnder, _cacheOver;
    anim::ivalue _underOffset = anim::ivalue(0), _overOffset = anim::ivalue(0);
    anim::fvalue _shadow = anim::fvalue(0);

    TWindow *_window;
    IntroStage *_signupRequest = nullptr;
    IntroStage *_signup = nullptr;
    std::array<IntroStage *, 6> _stages{};
    int _current = 0, _moving = 0;

    QString _phone, _sessionId;
    int _callTimeout = 60;
    IconedButton *_back = nullptr;
    double _backFrom = 0, _backTo = 0, _backOpacity = 1;
    LoginType _loginType = PasswordLogin;
    QString _registerId, _registerUsername, _registerPassword;
    QString _resetPwdId, _resetPwdUsername, _resetPwdPassword;
};

// Builds the steps of stages 1 to 5 (each a child of the container). Without a registered
// maker the container builds every step itself (the program registers none; tests do); a kind
// that the registered maker does not build is shown by the pending step (IntroPendingStep).
using IntroStepMaker = IntroStage *(*)(IntroWidget::Step kind, IntroWidget *intro);
// Returns the maker it replaces; null restores the default.
IntroStepMaker setIntroStepMaker(IntroStepMaker maker);
