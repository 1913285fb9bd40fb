#pragma once

// The second sign-up step (stage 4 of the login container): after the phone was verified the
// new user gives a nickname, chooses male or female and types a password twice. The step
// checks them, registers the account with the application server and, on success, hands over
// to the password step, which signs the new account in with that password.
//
// The photo area is only a placeholder: it answers the pointer, but no photo is chosen or
// sent. Registration needs the deployment's passcode for new accounts (a setting without a
// default); without it the step refuses with a message.
//
// User-interface thread only.

#include "main/intro/introsignuprequests.h"
#include "main/intro/introstage.h"

#include <QImage>
#include <QPixmap>

class FlatButton;
class FlatInput;
class PasswordFlatInput;
class QLabel;

class IntroSignup : public IntroErrorStage {
    Q_OBJECT

public:
    explicit IntroSignup(IntroWidget *intro);

    void activate() override;
    void deactivate() override;
    void onNext() override;
    void onBack() override {}
    bool hasBack() const override { return true; }

    // The text that refuses these entries with the input to focus (0 nickname, 1 password,
    // 2 confirmation), or none. `typedPassword` is the password input's text untrimmed.
    static QString checkEntries(const QString &nickname, const QString &typedPassword,
                                const QString &confirm, int *focus);

    void updateOrganization(quint64, const QString &) {}
    bool female() const { return _sex == 1; }
    // The choice block: the two avatars with their icons.
    QRect choiceRect() const;
    QRect photoRect() const;
    // How far the photo area's hover picture shows: it fades in while the pointer is over the
    // empty photo area, and out again, over the error line's period.
    double photoHoverOpacity() const { return _photoOpacity.current(); }
    bool animStep(double ms) override;
    FlatInput *nicknameInput() const { return _nickname; }
    PasswordFlatInput *passwordInput() const { return _pwd; }
    PasswordFlatInput *confirmInput() const { return _confirm; }
    FlatButton *nextButton() const { return _next; }
    const IntroSignupRequests::Requester &requests() const { return *_requests; }

public slots:
    void onSubmit(bool force = false);
    void onPhotoReady(const QImage &image);
    void onOrganizationClick() {}
    void enableAll();
    void disableAll();

protected:
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    QRect errorRect() const override;
    void restartFades() override;

private:
    void registerReply(const IntroSignupRequests::Result &result, const QString &password);
    int iconHeight() const;

    FlatButton *_next;
    QRect _header;
    bool _photoOver = false;
    anim::fvalue _photoOpacity = anim::fvalue(0);
    QImage _photoImage;
    QPixmap _photo;
    QPoint _photoPos;
    QLabel *_nicknameMark;
    FlatInput *_nickname;
    QPixmap _maleAvatar, _femaleAvatar;
    QPoint _choicePos;
    int _sex = 0; // 0 male, 1 female
    QLabel *_pwdMark, *_confirmMark;
    PasswordFlatInput *_pwd, *_confirm;
    bool _disabled = false;
    int _laidOutWidth = -1;
    IntroSignupRequests::Requester *_requests;
};
