#pragma once

// The picture that is about to be sent, scaled into the box (never enlarged), with Send and
// Cancel. Send (the button, Enter or Return) hands a copy of the image to the send action,
// Cancel runs the cancel action; both then close the box, and Escape closes it without
// either. A null or empty image shows an empty 20-pixel preview and sends nothing.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"

#include <QImage>

#include <functional>

class BoxButton;

class PhotoSendPreviewBox : public AbstractBox {
    Q_OBJECT

public:
    PhotoSendPreviewBox(const QImage &image, std::function<void(const QImage &)> sendAction,
                        std::function<void()> cancelAction);

    const QPixmap &thumbnail() const { return _thumb; }
    int thumbX() const { return _thumbx; }
    int thumbWidth() const { return _thumbw; }
    int thumbHeight() const { return _thumbh; }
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
    QImage _image;
    QPixmap _thumb;
    int _thumbx = 0;
    int _thumbh = 0;
    int _thumbw = 0;
    BoxButton *_send = nullptr;
    BoxButton *_cancel = nullptr;
    std::function<void(const QImage &)> _sendAction;
    std::function<void()> _cancelAction;
};
