#pragma once

// Decoding pictures from files and from bytes. Every decode reads the picture's size first and
// refuses pictures too big to hold, so a hostile file never makes the process allocate
// gigabytes: such a picture comes back null, as an undecodable one does.

#include <QImage>

class QByteArray;
class QImageReader;
class QString;

namespace App {

// The largest picture we decode: 16,384 pixels a side and 2^26 pixels in all (256 MiB as
// 32-bit pixels).
constexpr int kImageSideMax = 16384;
constexpr qint64 kImagePixelsMax = qint64(1) << 26;

// True when a picture of that size may be decoded.
[[nodiscard]] bool imageSizeAllowed(const QSize &size);

// The size the reader's decoder will allocate for a picture: the size it reports, enlarged to
// the logical screen of a GIF (whose decoder paints every frame on a screen-sized canvas while
// reporting only the first frame's size). Read before the first picture is decoded.
QSize imageDecodeSize(QImageReader &reader);

// Reads the reader's next picture, after checking the size it reports; a picture out of the
// bound, or one the reader cannot decode, gives a null image (the reason is logged).
QImage readBoundedImage(QImageReader &reader);

// Reads and decodes a file. `format`, when given, is the format hint and receives the format
// actually read; JPEG pictures are turned by their EXIF orientation; with `opaque` a picture
// with alpha is flattened onto white. `animated` (when given) tells whether the file holds
// more than one frame of an animatable format; `content` (when given) receives the file's
// bytes when the picture decoded. A file that cannot be opened gives a null image.
QImage readImage(const QString &file, QByteArray *format = nullptr, bool opaque = true,
                 bool *animated = nullptr, QByteArray *content = nullptr);

// The same for encoded bytes already in memory.
QImage readImage(const QByteArray &data, QByteArray *format = nullptr, bool opaque = true,
                 bool *animated = nullptr);

} // namespace App
