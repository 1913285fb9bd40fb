#pragma once

// Encoded pictures for tests of decoders. Header-only.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace TestSupport {

// The picture encoded in the format ("PNG", "BMP", ...); empty when it cannot be written.
inline QByteArray encodedImage(const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format)) bytes.clear();
    return bytes;
}

// A GIF of `frames` frames of 1 x 1 pixel (100 ms each) on a logical screen of w x h, written
// byte by byte: decoders paint every frame on a screen-sized canvas, though they may report
// only the frame's size.
inline QByteArray gifOnScreen(quint16 w, quint16 h, int frames = 1) {
    QByteArray gif("GIF89a", 6);
    gif += char(w & 0xFF);
    gif += char(w >> 8);
    gif += char(h & 0xFF);
    gif += char(h >> 8);
    gif += QByteArray("\x80\x00\x00\x00\x00\x00\xff\xff\xff", 9); // two-colour table
    for (int i = 0; i < frames; ++i) {
        gif += QByteArray("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8);          // 100 ms
        gif += QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10); // 1 x 1 at 0, 0
        gif += QByteArray("\x02\x02\x44\x01\x00", 5);                      // one pixel
    }
    gif += ';';
    return gif;
}

} // namespace TestSupport
