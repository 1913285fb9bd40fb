#pragma once

// The helper's small in-window box: a text, an OK button and, when its text is not empty, a
// cancel button, on white. The box only lays out and reports clicks: each button calls its
// callback with the box, and the callback (never the box) hides and deletes it. A child of
// the window content, which moves and shows it.

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace lanternix {

class TextButton;

class InformBox : public QWidget {
    Q_OBJECT

public:
    using Callback = std::function<void(QWidget *)>;

    // Sized to the configured box size, no larger than the parent.
    InformBox(QWidget *parent, const QString &text, const QString &okText, Callback onOk,
              const QString &cancelText, Callback onCancel);
    ~InformBox() override;

    QLabel *label() const { return _label; }
    TextButton *okButton() const { return _ok; }
    TextButton *cancelButton() const { return _cancel; }

public slots:
    void onConfirm();
    void onCancel();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *_label;
    TextButton *_ok;
    TextButton *_cancel;
    Callback _onOk;
    Callback _onCancel;
};

} // namespace lanternix
