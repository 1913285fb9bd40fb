#pragma once

// The file that is about to be sent, as an outgoing document bubble (icon, name, size), with
// Send and Cancel. Send (the button, Enter or Return) hands the path to the send action,
// Cancel runs the cancel action; both then close the box, and Escape closes it without
// either. A path that is not a regular file reads "0 B"; any other size is the real one,
// also beyond 2 GiB.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"

#include <functional>

class BoxButton;

class FileSendPreviewBox : public AbstractBox {
    Q_OBJECT

public:
    FileSendPreviewBox(const QString &path, std::function<void(const QString &)> sendAction,
                       std::function<void()> cancelAction);

    const QString &name() const { return _name; }
    const QString &sizeText() const { return _sizeText; }
    // The bubble's rectangle at the box's current width.
    QRect bubbleRect() const;
    BoxButton *sendButton() const { return _send; }
    BoxButton *cancelButton() const { return _cancel; }

public slots:
    void onConfirm();
    void onCancel();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;
    void showDone() override;

private:
    QString _path;
    QString _name;
    int _namew = 0;
    QString _sizeText;
    int _sizew = 0;
    int _filew = 0;
    BoxButton *_send = nullptr;
    BoxButton *_cancel = nullptr;
    std::function<void(const QString &)> _sendAction;
    std::function<void()> _cancelAction;
};
