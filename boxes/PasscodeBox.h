#pragma once

// The box that asks for the security key's passcode before security mode is switched on. It
// does not compare the passcode itself: the session's passcode check does, and the box takes
// the verdict of every check it sent (each once; other ids are not its own). Every wrong
// passcode counts, however quickly the guesses went out, and guesses waiting for their
// verdicts count toward the throttle. Wrong passcodes are throttled by the same rule as the
// lock screen's (passcodeCanTry), on the security key's own pair of counters, which outlive
// the box; a check the service could not answer is not counted.
// Accepted: the title bar's buttons refresh, the box closes and emits passcodeAuthed().
//
// The typed passcode goes to the check only; it is never logged or kept.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"
#include "ui/text/text.h"

#include <QSet>

class BoxButton;
class PasswordField;

class PasscodeBox : public AbstractBox {
    Q_OBJECT

public:
    PasscodeBox();

    PasswordField *field() const { return _field; }
    BoxButton *submitButton() const { return _submit; }
    BoxButton *cancelButton() const { return _cancel; }
    const QString &errorText() const { return _error; }
    // The id of the latest check sent.
    const QString &requestId() const { return _requestId; }

signals:
    void passcodeAuthed();

public slots:
    void onSave();
    void onBadOldPasscode(bool serviceUnavailable = false);
    void onOldChanged();
    void onSubmit();
    void orvoPasscodeAuthSucc(QString id);
    void orvoPasscodeAuthFail(QString id, int code);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;
    void showDone() override;

private:
    int descriptionWidth() const;

    int _textHeight = 0;
    QString _title;
    Text _about;
    BoxButton *_submit = nullptr;
    BoxButton *_cancel = nullptr;
    PasswordField *_field = nullptr;
    QString _requestId;
    // The checks sent whose verdict has not come yet.
    QSet<QString> _pending;
    QString _error;
};
