#pragma once

// The picture that is about to be sent, scaled into the box (never enlarged), with Send and
// Cancel (SendPreviewBox): Send hands a copy of the image to the send action. A null or empty
// image shows an empty 20-pixel preview and sends nothing.
//
// User-interface thread only.

#include "ui/boxes/SendPreviewBox.h"

#include <QImage>

#include <functional>

class PhotoSendPreviewBox : public SendPreviewBox {
    Q_OBJECT

public:
    PhotoSendPreviewBox(const QImage &image, std::function<void(const QImage &)> sendAction,
                        std::function<void()> cancelAction);

    const QPixmap &thumbnail() const { return _thumb; }
    int thumbX() const { return _thumbx; }
    int thumbWidth() const { return _thumbw; }
    int thumbHeight() const { return _thumbh; }

protected:
    void send() override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QImage _image;
    QPixmap _thumb;
    int _thumbx = 0;
    int _thumbh = 0;
    int _thumbw = 0;
    std::function<void(const QImage &)> _sendAction;
};
