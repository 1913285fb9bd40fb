#pragma once

// The first sign-up step (stage 3 of the login container): a new user's mobile phone number
// gets an SMS code from the application server, and the code comes back to it. When the
// server accepts it, the phone and the user name ("u" and the 11 digits) go to the container
// and the data step follows.
//
// Without the server's SMS switch the code field and "Send" are hidden: one press asks for a
// registration id and at once submits the deployment's SMS-less code (a setting without a
// default; without it this road is refused). A server that names itself and turns
// registration off gets "Forbid Regist" instead.
//
// User-interface thread only.

#include "main/intro/introsignuprequests.h"
#include "main/intro/introstage.h"

class CodeInput;
class CountryInput;
class EnterpriseInput;
class FlatButton;
class PhonePartInput;

class IntroSignupRequest : public IntroErrorStage {
    Q_OBJECT

public:
    static constexpr int kResendSeconds = 60;

    IntroSignupRequest(IntroWidget *intro, const QString &phone);

    void activate() override;
    void deactivate() override;
    void onNext() override;
    void onBack() override {}
    bool hasBack() const override { return true; }
    void clean() override;

    const QString &phone() const { return _phone; }
    const QString &registerUsername() const { return _registerUsername; }
    bool codeRequested() const { return _codeRequested; }
    int countdown() const { return _countdown->seconds(); }
    QString resendText() const { return _countdown->text(); }
    PhonePartInput *phoneInput() const { return _phoneInput; }
    CodeInput *codeInput() const { return _code; }
    FlatButton *nextButton() const { return _next; }
    FlatButton *resendButton() const { return _resend; }
    const IntroSignupRequests::Requester &requests() const { return *_requests; }

public slots:
    void refreshResend();
    void onResendPhoneCode();
    void onSubmitPhoneCode();
    void onEnterpriseChanged();
    void onEnterpriseBoxClosed();
    void enableAll();
    void disableAll();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    QRect errorRect() const override;

private:
    // Registration is off on a server that names itself: the box, and true.
    bool forbidden();
    void codeReply(const IntroSignupRequests::Result &result);
    void submitReply(const IntroSignupRequests::Result &result);
    void relayout();

    bool _codeRequested = false;
    FlatButton *_next;
    QRect _header;
    EnterpriseInput *_server;
    CountryInput *_country;
    PhonePartInput *_phoneInput;
    CodeInput *_code;
    FlatButton *_resend;
    IntroResendCountdown *_countdown;
    QString _phone;
    QString _registerUsername;
    int _mode = 0; // without SMS: 0 the next press asks for a code, 1 it submits
    IntroSignupRequests::Requester *_requests;
};
