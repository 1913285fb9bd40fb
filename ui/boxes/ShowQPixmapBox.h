#pragma once

// A picture with a one-line caption below it ("scan the QR code to download"), without a
// button: Escape or the layer closes it. The box narrows to the picture plus its padding;
// a picture wider than the box is centred and cut on both sides.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"

class BoxButton;

class ShowQPixmapBox : public AbstractBox {
    Q_OBJECT

public:
    explicit ShowQPixmapBox(const QPixmap &picture);

    // The picture's left edge in the box.
    int pictureLeft() const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *) override {}

private:
    QPixmap _picture;
    QString _caption;
    BoxButton *_ok = nullptr;
};
