#pragma once

// The base of every sign-in step that the login container (IntroWidget) shows, and the error
// line that the steps with a form share.
//
// The container drives a step only through these operations: prepareShow() before the step
// slides in, deactivate() on the step that leaves, activate() on the arriving step once the
// slide has ended; it shows its back button when the leaving or the arriving step answers
// true to hasBack(). With no slide running, Escape reaching the container calls onBack(), and
// Return, Enter and Space call onNext().
//
// User-interface thread only.

#include "ui/animation/animation.h"
#include "ui/widgets/twidget.h"

#include <QTimer>
#include <QtGlobal>

enum XmppAuthFailCode : qint32;

class IntroWidget;
class FlatButton;
class FlatInput;
class PasswordFlatInput;
class QPaintEvent;

class IntroStage : public TWidget {
    Q_OBJECT

public:
    // A child of the container; hidden until the container shows it.
    explicit IntroStage(IntroWidget *parent);

    // The container, null when the parent is not one.
    IntroWidget *intro() const;

public slots:
    virtual void activate() = 0;
    virtual void prepareShow() {}
    virtual void deactivate() = 0;
    virtual void onNext() = 0;
    virtual void onBack() = 0;

public:
    virtual bool hasBack() const { return false; }
    // The login is over: stop what runs on its own (the sign-up request's countdown).
    virtual void clean() {}
};

// A step with an error line: one text that fades in over st::introErrDuration and fades out
// again, the old text staying on screen while it fades. The step paints it in its error
// rectangle (errorRect()) from its own paintEvent through paintError().
class IntroErrorStage : public IntroStage, public Animated {
    Q_OBJECT

public:
    // A saved password's validity after a login with "Store Password": 100 years, in ms.
    static constexpr qint64 kStoredPasswordDuration = 3153600000000LL;

    explicit IntroErrorStage(IntroWidget *parent);

    // A non-empty text puts the step's error input (errorInput(), when any) in its error
    // state and fades the text in; an empty text fades the line out. The same text again
    // while nothing fades changes nothing.
    void showError(const QString &text);
    bool animStep(double ms) override;
    // Drops the text at once, without a fade.
    void clearError();

    const QString &errorText() const { return _error; }
    double errorOpacity() const { return _errorOpacity.current(); }

public slots:
    void onInputChange() { showError(QString()); }

protected:
    // For a step that starts logins: while loginRunning(), a login the server refuses inside
    // its authentication (which the session manager does not report for a login the user
    // started: the connection just closes) comes to loginRefused() with the manager's last
    // error text, and the window's banner follows the connection. Called once, in the
    // constructor.
    void followLogins();
    virtual bool loginRunning() const { return false; }
    virtual void loginRefused(const QString &text);
    // Remembers the account as the current one, with its mechanism, before a login starts.
    static void rememberAccount(const QString &user, const QString &mechanism);
    // The store-password choice, made before the login: the session manager keeps the
    // password only for an account whose saved password is valid, and without the choice a
    // password kept from before goes.
    static void keepPassword(const QString &user, bool keep);
    // A login this step started is under way: the window's banner shows it.
    static void loginStarted();
    // A login this step started ended without success: the banner goes, one log line.
    static void loginStopped(const QString &step, XmppAuthFailCode code);
    // The login succeeded: the databases of the account the session manager signed in as,
    // then the main screen in place of the container. False, with the error line and the
    // session ended, when the databases do not open.
    bool finishLogin();
    // The text of a failed login: the server's description when there is one, else the
    // code's text (`refused` for refused credentials); empty for an unlisted code.
    static QString loginFailureText(XmppAuthFailCode code, const QString &description,
                                    const QString &refused);
    // A password login this step started failed (`signingIn` is its running flag): the banner
    // and log line, the upgrade box a server demanding a newer version holds, the error text
    // (a refused password by default), and the inputs enabled again with the password
    // selected for another try.
    void passwordLoginFailed(const QString &step, bool &signingIn, XmppAuthFailCode code,
                             const QString &description, PasswordFlatInput *pwd, QWidget *next,
                             QWidget *store);

    // Where the line is painted: height st::introErrHeight.
    virtual QRect errorRect() const = 0;
    // The input shown in its error state with a text; none by default.
    virtual FlatInput *errorInput() const { return nullptr; }
    // Shows the error state before a text: errorInput()'s by default.
    virtual void flashError();
    void paintError(QPainter &p) const;
    // The whole paintEvent of a step: the header text at the top of `header` (only where the
    // event's rectangle meets it), then the error line.
    void paintHeaderAndError(QPaintEvent *e, const QRect &header, const QString &text);
    // Starts the step's one animation clock anew: every value in motion (restartFades())
    // goes on from where it stands, so no fade jumps back when another one begins.
    void startFades();
    virtual void restartFades();

private:
    QString _error;
    anim::fvalue _errorOpacity = anim::fvalue(0);
};

// The button that asks for an SMS or login code, with its countdown: "Send" when it may ask,
// "Sending..." while a request runs, then Resend with the seconds left, one step a second
// (the first at once), and "Send" again at 0.
class IntroResendCountdown : public QObject {
    Q_OBJECT

public:
    explicit IntroResendCountdown(FlatButton *button);

    // Starts counting down from `seconds`; the first step comes at once.
    void start(int seconds);
    // Stops the countdown at 0: an enabled "Send".
    void reset();
    // The request runs: "Sending...", disabled.
    void sending();
    // One step of the countdown (the timer's, or a test's).
    void tick();
    void stop() { _timer.stop(); }

    int seconds() const { return _seconds; }
    void setSeconds(int seconds) { _seconds = seconds; }
    const QString &text() const { return _text; }

private:
    void setText(const QString &text);

    FlatButton *_button;
    QTimer _timer;
    int _seconds = 0;
    QString _text;
};
