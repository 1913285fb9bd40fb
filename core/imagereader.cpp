#include "core/imagereader.h"

#include "core/logs.h"

#include <QBuffer>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>

namespace App {

bool imageSizeAllowed(const QSize &size) {
    if (size.width() <= 0 || size.height() <= 0) return false;
    if (size.width() > kImageSideMax || size.height() > kImageSideMax) return false;
    return qint64(size.width()) * qint64(size.height()) <= kImagePixelsMax;
}

QSize imageDecodeSize(QImageReader &reader) {
    QSize size = reader.size();
    QIODevice *device = reader.device();
    if (device && device->pos() == 0) {
        const QByteArray head = device->peek(10);
        if (head.size() == 10 && head.startsWith("GIF8")) {
            const auto *p = reinterpret_cast<const uchar *>(head.constData());
            const QSize screen(p[6] | (p[7] << 8), p[8] | (p[9] << 8));
            size = size.isValid() ? size.expandedTo(screen) : screen;
        }
    }
    return size;
}

QImage readBoundedImage(QImageReader &reader) {
    // Readers that cannot tell the size before decoding are checked after it; the common
    // formats (PNG, JPEG, GIF, BMP) all report it from their headers.
    const QSize announced = imageDecodeSize(reader);
    if (announced.isValid() && !imageSizeAllowed(announced)) {
        LOG_W(QString("App Warning: refused to decode a picture of %1x%2")
                  .arg(announced.width())
                  .arg(announced.height()));
        return QImage();
    }
    QImage result;
    if (!reader.read(&result)) return QImage();
    if (!imageSizeAllowed(result.size())) {
        LOG_W(QString("App Warning: refused a decoded picture of %1x%2")
                  .arg(result.width())
                  .arg(result.height()));
        return QImage();
    }
    return result;
}

namespace {

QImage decodeWith(QIODevice *device, const QByteArray &hint, QByteArray *format, bool *animated) {
    device->seek(0);
    QImageReader reader(device, hint);
    reader.setAutoTransform(true);
    // Named from the content before reading: afterwards the reader would look at the end.
    const QByteArray detected = reader.format();
    if (animated) *animated = reader.supportsAnimation() && reader.imageCount() > 1;
    QImage result = readBoundedImage(reader);
    if (result.isNull()) return result;
    if (format) *format = detected;
    // The size as stored, before the EXIF orientation turned it: a picture turned by a
    // quarter has its sides the other way round.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    LOG_I(QStringLiteral("image read real format %1, data %2, image fmt %3, w %4, h %5")
              .arg(QString::fromLatin1(detected.toLower()))
              .arg(device->size())
              .arg(int(result.format()))
              .arg(turned ? result.height() : result.width())
              .arg(turned ? result.width() : result.height()));
    return result;
}

QImage decode(QIODevice *device, QByteArray *format, bool opaque, bool *animated) {
    const QByteArray hint = format ? *format : QByteArray();
    QImage result = decodeWith(device, hint, format, animated);
    // The format is a hint: a picture saved under another format's name still decodes.
    if (result.isNull() && !hint.isEmpty())
        result = decodeWith(device, QByteArray(), format, animated);
    if (result.isNull()) return result;
    if (opaque && result.hasAlphaChannel()) {
        QImage solid(result.size(), QImage::Format_ARGB32_Premultiplied);
        solid.setDevicePixelRatio(result.devicePixelRatio());
        solid.fill(Qt::white);
        {
            QPainter p(&solid);
            p.drawImage(0, 0, result);
        }
        result = solid.convertToFormat(QImage::Format_RGB32);
    }
    return result;
}

} // namespace

QImage readImage(const QString &file, QByteArray *format, bool opaque, bool *animated,
                 QByteArray *content) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (animated) *animated = false;
        return QImage();
    }
    QByteArray bytes = f.readAll();
    QImage result = readImage(bytes, format, opaque, animated);
    if (content && !result.isNull()) *content = bytes;
    return result;
}

QImage readImage(const QByteArray &data, QByteArray *format, bool opaque, bool *animated) {
    QByteArray copy = data; // the buffer needs a non-const array; this shares, not copies
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly)) {
        if (animated) *animated = false;
        return QImage();
    }
    return decode(&buffer, format, opaque, animated);
}

} // namespace App
