#pragma once

// What the boxes that name a cloud category share (CreateOrvoCloudCategoryBox,
// RenameOrvoCloudCategoryBox): a name field under the blue title with its own close button, a
// confirm button, one error line under the field; a submit checks the trimmed name (connected,
// not empty, at most 45 UTF-16 units, none of \ / : * ? " < > |, the opener's check) and then
// asks the server. Any result of the box's kind re-enables the field and the button; only a
// success carrying the box's own request id calls the done callback with {"categoryName",
// "categoryId"} and closes the box; a failure of any request of the kind shows its text here
// (the results carry no request id on failure).
//
// User-interface thread only.

#include "lang/lang_keys.h"
#include "ui/boxes/AbstractBox.h"

#include <QMap>

#include <functional>

class BoxButton;
class ImageButton;
class InputField;

class CloudCategoryNameBox : public AbstractBox {
    Q_OBJECT

public:
    using NameCheck = std::function<bool(QString)>;
    using Done = std::function<void(QMap<QString, QString>)>;

    // The longest name accepted, in UTF-16 code units.
    static constexpr int kMaxNameLength = 45;
    // The error of a trimmed name by the local checks (empty, length, characters), or
    // lngkeys_cnt when they pass.
    static LangKey localNameError(const QString &name);

    InputField *field() const { return _field; }
    BoxButton *confirmButton() const { return _confirm; }
    ImageButton *ownCloseButton() const { return _close; }
    const QString &errorText() const { return _error; }
    const QString &requestId() const { return _requestId; }
    const QString &categoryId() const { return _categoryId; }

public slots:
    void onSubmitClick();
    void onSubmit();
    void onCodeChanged();

protected:
    CloudCategoryNameBox(const QString &title, const QString &confirmText, NameCheck nameCheck,
                         Done done, const QString &categoryId);

    // Sends the name; the request id, empty when nothing was sent.
    virtual QString sendRequest(const QString &name) = 0;
    // The result of the box's kind.
    void takeResult(bool ok, quint64 id, const QString &text);

    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;

    void init();
    void disableAll();
    void enableAll();
    void setErrorText(const QString &text);

    InputField *_field = nullptr;
    BoxButton *_confirm = nullptr;
    ImageButton *_close = nullptr;
    QString _title;
    QString _error;
    QString _pendingName;
    QString _categoryId;
    QString _requestId;
    NameCheck _nameCheck;
    Done _done;
};
