#pragma once

// The password reset step (stage 5 of the login container): the account's phone proves
// itself with an SMS code, then the account gets a new password. Three exchanges with the
// application server: the reset request (GET "/app/reset_pwd_req", giving a "reqid"), the
// code request (POST "/app/reset_pwd_req" with the reqid and the account, the server sends
// the SMS code; "Send" is then blocked for 60 seconds) and the submit (POST
// "/app/reset_pwd_submit" with the reqid, the code and the new password). After a successful
// submit the container goes back to its password step, which signs in with the new password.
//
// The reqid, the account and the new password live in the container. Only the reply to the
// latest request of each kind counts (told by a serial of the step's own); a reply after the
// step's deletion is dropped. Every request verifies the server's certificate and every form
// value is percent-encoded. Without the server's SMS switch the code field and "Send" are
// hidden and an empty code is submitted.
//
// User-interface thread only.

#include "main/intro/introstage.h"

class CodeInput;
class FlatButton;
class PasswordFlatInput;
class QNetworkReply;

class IntroPwdReset : public IntroErrorStage {
    Q_OBJECT

public:
    static constexpr int kResendSeconds = 60;

    explicit IntroPwdReset(IntroWidget *parent);
    ~IntroPwdReset() override;

    void activate() override;
    void deactivate() override;
    void onNext() override;
    void onBack() override {}
    bool hasBack() const override { return true; }
    void clean() override;

    // "u" and the container's phone number, trimmed, without any blank.
    QString loginUsername() const;
    // The text of a reply's code: none for 0, else the description, else the generic text.
    static QString errCodeToString(int code, const QString &description);
    // The check of a new password and its confirmation: the text that refuses it, or none.
    static QString passwordProblem(const QString &typed, const QString &confirm);
    // A form body of the items in this order, each value percent-encoded.
    static QString formBody(const QList<QPair<QString, QString>> &items);

    int countdown() const { return _countdown->seconds(); }
    QString resendText() const { return _countdown->text(); }
    CodeInput *codeInput() const { return _code; }
    PasswordFlatInput *newPassword() const { return _pwd; }
    PasswordFlatInput *confirmPassword() const { return _confirm; }
    FlatButton *nextButton() const { return _next; }
    FlatButton *resendButton() const { return _resend; }

public slots:
    void sendResetPwdRequest(const QString &name);
    void onResendPhoneCode();
    void onSubmitPhoneCode();
    void refreshResend();
    void enableAll();
    void disableAll();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    QRect errorRect() const override;

private:
    void resetReply(QNetworkReply *reply, quint64 serial);
    void smsReply(QNetworkReply *reply, quint64 serial);
    void submitReply(QNetworkReply *reply, quint64 serial);
    // Sends one request of a kind; from now on only its reply counts for that kind.
    void send(quint64 *serial, quint64 *key, const QString &path, const QString *form,
              void (IntroPwdReset::*handler)(QNetworkReply *, quint64));
    void relayout();

    PasswordFlatInput *_pwd;
    PasswordFlatInput *_confirm;
    FlatButton *_next;
    QRect _header;
    CodeInput *_code;
    FlatButton *_resend;
    IntroResendCountdown *_countdown;
    // The serial of the latest request of each kind (0: none) and its network key.
    quint64 _resetReqID = 0, _smsReqID = 0, _smsVerifyID = 0;
    quint64 _resetKey = 0, _smsKey = 0, _verifyKey = 0;
    quint64 _serials = 0;
    QString _resetName; // the account of the latest reset request
    QString _submitted; // the new password of the latest submit
};
