#pragma once

// The box that changes the signed-in account's password: the old one, the new one and its
// confirmation are checked here one problem at a time in a fixed order (the first that fails
// names its field in the error line), then the session asks the server. The old password is
// compared with the secret the session signed in with, which after a code sign-in is the
// verification code. Nothing is sent while disconnected. The typed passwords are never logged.
//
// User-interface thread only.

#include "lang/lang_keys.h"
#include "ui/boxes/AbstractBox.h"

class FlatButton;
class ImageButton;
class PasswordFlatInput;

class ChangePasswordBox : public AbstractBox {
    Q_OBJECT

public:
    // Which field a refusal names.
    enum class Field { None, Old, New };
    struct Refusal {
        LangKey key = lngkeys_cnt; // lngkeys_cnt: every check passed
        Field focus = Field::None;
    };
    // The local checks in their order: `oldPassword` and `newTyped` as typed, `confirmTyped`
    // as typed; `oldMatches` and `connected` answer steps 8 and 9.
    static Refusal check(const QString &oldPassword, const QString &newTyped,
                         const QString &confirmTyped, bool oldMatches, bool connected);

    ChangePasswordBox();

    PasswordFlatInput *oldField() const { return _old; }
    PasswordFlatInput *newField() const { return _new; }
    PasswordFlatInput *confirmField() const { return _confirm; }
    FlatButton *confirmButton() const { return _button; }
    const QString &confirmButtonText() const { return _buttonText; }
    ImageButton *ownCloseButton() const { return _close; }
    const QString &errorText() const { return _error; }

public slots:
    void onSubmitClick();
    void onChangePasswordResult(bool flag, QString description);
    void onNext(bool ctrlShiftEnter);
    void onCodeChanged();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;
    void showDone() override;

private:
    void onSubmit();
    void setButtonText(const QString &text);

    PasswordFlatInput *_old = nullptr;
    PasswordFlatInput *_new = nullptr;
    PasswordFlatInput *_confirm = nullptr;
    FlatButton *_button = nullptr;
    QString _buttonText;
    ImageButton *_close = nullptr;
    QString _title;
    QString _error;
};
