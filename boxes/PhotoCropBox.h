#pragma once

// Cuts a square out of a picture that is to become a profile or group photo: the picture
// scaled into the box, darkened outside a square that the user moves or resizes by its four
// corners. Save emits ready() with the square, scaled into 320 .. 1280 pixels a side, and
// closes; asked to, the box also starts the upload of the photo for the peer. The opener passes
// a picture that is not null and whose longer side is at most ten times the shorter one.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"

#include <QImage>
#include <QPixmap>

class BoxButton;

class PhotoCropBox : public AbstractBox {
    Q_OBJECT

public:
    // The sides a saved photo is scaled into.
    static constexpr int kMinPhotoSide = 320;
    static constexpr int kMaxPhotoSide = 1280;

    // What the pointer grabs (the down state): nothing, the four corners clockwise from the
    // top left, the inside.
    enum Part { None = 0, TopLeft = 1, TopRight = 2, BottomRight = 3, BottomLeft = 4, Inside = 5 };

    PhotoCropBox(const QImage &picture, const QString &peerName, bool upload);

    // The part under a point of the box.
    int mouseState(QPoint point) const;

    // For tests and the gallery: the scaled picture in the box and the square in its
    // coordinates.
    QRect pictureRect() const { return QRect(_thumbx, _thumby, _thumbw, _thumbh); }
    QRect cropRect() const { return QRect(_cropx, _cropy, _cropw, _cropw); }
    const QString &caption() const { return _caption; }
    BoxButton *saveButton() const { return _done; }
    BoxButton *cancelButton() const { return _cancel; }

    // The photo of a square of the preview `scaled` (its coordinates): the same share of the
    // source, or of the preview when the source is smaller than it, copied in the picture's
    // own format (an indexed picture keeps its colour table) and scaled into the photo range
    // when its side falls outside it.
    static QImage cutPhoto(const QImage &source, const QPixmap &scaled, const QRect &crop);

signals:
    void ready(const QImage &photo);

public slots:
    void onSend();
    void onReady(const QImage &photo);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;

private:
    QString _caption;
    int _downState = None;
    int _thumbx = 0, _thumby = 0, _thumbw = 0, _thumbh = 0;
    int _cropx = 0, _cropy = 0, _cropw = 0;
    int _fromposx = 0, _fromposy = 0, _fromcropx = 0, _fromcropy = 0, _fromcropw = 0;
    BoxButton *_done = nullptr;
    BoxButton *_cancel = nullptr;
    QImage _img;
    QPixmap _thumb;
    QString _peerName;
};
