#pragma once

// The one-field editor: a blue title strip with its own close icon, one field, an OK button
// and an error line under the field. The owner gives the title, the placeholder, the value and
// a submit function; a submit (OK or Enter) while connected calls the function with the
// field's text trimmed and the box, and closes the box when it returns true. A false return
// keeps the box as it is; the function tells the user why with showError. While not
// connected the box shows "Service not respond, check your network and try again later."
// and the function is not called. The next edit clears the error line.
//
// The alias and nickname boxes are this editor with their checks built in.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"

#include <functional>

class BoxButton;
class ImageButton;
class InputField;

class PropertySetBox : public AbstractBox {
    Q_OBJECT

public:
    using Submit = std::function<bool(QString, PropertySetBox *)>;

    PropertySetBox(const QString &title, const QString &placeholder, const QString &value,
                   Submit submit);

    // The error line, with the field marked and focused.
    void showError(const QString &text);

    InputField *field() const { return _field; }
    BoxButton *okButton() const { return _ok; }
    ImageButton *ownCloseButton() const { return _close; }
    const QString &title() const { return _title; }
    const QString &errorText() const { return _error; }

public slots:
    void onSubmit();
    void onSubmitClick();
    void onFieldChanged();

protected:
    // The function's part: true closes the box. The alias and nickname boxes check and send
    // here instead of through a function.
    virtual bool submitText(const QString &text);

    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;
    void showDone() override;

private:
    QString _title;
    ImageButton *_close = nullptr;
    InputField *_field = nullptr;
    BoxButton *_ok = nullptr;
    QString _error;
    Submit _submit;
};
