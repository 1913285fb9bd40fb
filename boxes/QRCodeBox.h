#pragma once

// The box that shows a QR code for a group, channel or bot and saves it as a picture. In
// text mode it encodes the text itself (libqrencode: version 3 at least, level L, 8-bit
// bytes) and draws whole-pixel modules centred with equal margins; in image mode it shows the
// application server's finished picture (Base64) as a square the width of the box. Its whole
// surface is the white code area with the buttons; it paints in full from its first frame.
// Save As writes a 200 × 200 one-bit picture of the code area, in the format of the chosen
// name's suffix; a failed write is reported. A text too long for a code, or a picture that
// does not decode, leaves the area white.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"

#include <QPixmap>

#include <memory>

class BoxButton;

class QRCodeBox : public AbstractBox {
    Q_OBJECT

public:
    // The buttons' distance from the right and bottom edges over a picture.
    static constexpr int kImageButtonMargin = 25;
    // The side of a saved picture.
    static constexpr int kSavedSide = 200;

    // The parent has no effect: the layer becomes it.
    QRCodeBox(QWidget *parent, const QString &content, bool imageMode);
    ~QRCodeBox() override;

    // Encodes the text anew (the previous code is freed) and repaints.
    void setString(const QString &text);

    // The code's side in modules, 0 without a code; whether module (row, column) is dark.
    int codeWidth() const;
    bool dark(int row, int column) const;
    const QPixmap &image() const { return _image; }
    BoxButton *saveButton() const { return _save; }
    BoxButton *cancelButton() const { return _cancel; }

    // The code area drawn for a w × h surface; the margin left for the buttons.
    int paintCode(QPainter &p, int w, int h) const;

public slots:
    void onSaveQRCode();
    void onCancle();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;

private:
    // libqrencode's record, freed with it.
    struct CodeRecord;

    int codeMargin(int w) const;
    void placeButtons();

    BoxButton *_save = nullptr;
    BoxButton *_cancel = nullptr;
    QString _content;
    std::unique_ptr<CodeRecord> _code;
    QByteArray _imageData;
    QPixmap _image;
    bool _imageMode = false;
};
