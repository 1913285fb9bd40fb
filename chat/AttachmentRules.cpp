/*
 * Computes size decisions, scaled pictures, names and JPEG bytes from its arguments alone, apart
 * from preparePhoto, which reads a file, and freeThumbnailName, which depends on the folder's
 * contents.
 */
#include "chat/AttachmentRules.h"

#include "core/appfiles.h"
#include "core/imagereader.h"

#include <QBuffer>
#include <QImageWriter>

#include <limits>

namespace Attach {

qint64 wholeMiB(qint64 size) {
    return qMin<qint64>(size, std::numeric_limits<qint32>::max()) >> 20;
}

// Rounding down lets 1500 MiB plus one byte pass; 1501 MiB is the first size refused. The cap in
// wholeMiB yields 2047, so huge sizes are still refused.
bool uploadTooBig(qint64 size) { return wholeMiB(size) > kUploadMaxMiB; }

bool photoDocumentCandidate(qint64 size) { return (size >> 20) <= kPhotoDocumentMaxMiB; }

QImage thumbnailOf(const QImage &image) {
    if (image.width() > kThumbnailSide || image.height() > kThumbnailSide) {
        return image.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio,
                            Qt::SmoothTransformation);
    }
    return image;
}

QImage fullImageOf(const QImage &image) {
    const int w = image.width(), h = image.height();
    if (w <= kFullImageSide && h <= kFullImageSide) return image;
    // Widened to 64 bits because the pixel count can exceed an int. 4000x3000 gives 12000000 /
    // 1638400 = 7 and is halved to 2000x1500; 3000x2000 gives 3 and stays. There is one halving
    // only, so the result may still exceed the side limit.
    const qint64 quotient = qint64(w) * h / (qint64(kFullImageSide) * kFullImageSide);
    if (quotient <= kHalvingQuotient) return image;
    return image.scaled(w / 2, h / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

PreparedPhoto preparePhoto(const QString &path) {
    PreparedPhoto photo;
    const QImage image = App::readImage(path, nullptr, true, &photo.animated);
    if (image.isNull()) return photo;
    photo.thumbnail = thumbnailOf(image);
    photo.full = fullImageOf(image);
    return photo;
}

QString fileKey(const QString &prefix, const QString &self, qint64 ms, const QString &fileName) {
    // The three values go in by one arg() call, so a "%1" within a file name is not taken for a
    // placeholder.
    return prefix + App::toMD5(QStringLiteral("%1_%2_%3").arg(self, QString::number(ms), fileName));
}

QString freeThumbnailName(const QString &folder, const QString &self, qint64 ms) {
    return App::correctNewFilename(
        folder, App::toMD5(QStringLiteral("%1_%2").arg(self, QString::number(ms))));
}

bool encodeJpeg(const QImage &image, QByteArray *out, QString *error) {
    out->clear();
    if (image.isNull()) {
        *error = QStringLiteral("no picture");
        return false;
    }
    QBuffer buffer(out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    if (!writer.write(image)) {
        *error = writer.errorString();
        // Drops partly written bytes, so `out` is empty after every failure. `error` is written
        // only on failure.
        out->clear();
        return false;
    }
    return true;
}

} // namespace Attach
