#pragma once

// What the photo and file previews share: the wide box with Send and Cancel in its button
// row. Send (the button, Enter or Return) runs the preview's own send, Cancel the cancel
// action; both then close the box, and Escape closes it without either. The box takes the
// focus once shown.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"

#include <functional>

class BoxButton;

class SendPreviewBox : public AbstractBox {
    Q_OBJECT

public:
    BoxButton *sendButton() const { return _send; }
    BoxButton *cancelButton() const { return _cancel; }

public slots:
    void onConfirm();
    void onCancel();

protected:
    explicit SendPreviewBox(std::function<void()> cancelAction);

    // Hands what the preview shows to its send action.
    virtual void send() = 0;

    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;
    void showDone() override;

private:
    BoxButton *_send = nullptr;
    BoxButton *_cancel = nullptr;
    std::function<void()> _cancelAction;
};
