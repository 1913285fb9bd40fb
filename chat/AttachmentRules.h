#pragma once

// The rules by which the chat screen prepares what it sends: the size limits of files, the
// thumbnail and the full picture made of an image, the cloud names of files and thumbnails,
// and the JPEG encoding of pictures held in memory. Each limit is kept as written where it
// is used: a document or video refused above 1500 whole MiB, a dropped file taken under
// 1500 MiB, a picture decoded up to 256 MiB.
//
// Pure functions, safe on any thread.

#include "core/types.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Attach {

// A document or a video is refused when its size in whole MiB (rounded down) is above this.
constexpr qint64 kUploadMaxMiB = 1500;
// A file dropped onto the chat must be smaller than this (1500 MiB).
constexpr quint64 kDropFileLimit = 1572864000ULL;
// A picture file is decoded only up to this size (256 MiB, that size included); a dragged
// picture counts as small below it.
constexpr qint64 kPictureLimit = 268435456;
// A document of this many whole MiB or less is tried as a picture (the photo-document).
constexpr qint64 kPhotoDocumentMaxMiB = 10;
// A thumbnail fits into a square of this side.
constexpr int kThumbnailSide = 640;
// A picture with a side above this is sent halved when its pixel count divided by the
// square of this side (integer division) is above kHalvingQuotient.
constexpr int kFullImageSide = 1280;
constexpr qint64 kHalvingQuotient = 4;

// Whole MiB of a size (a size beyond 2^31 - 1 counts as 2^31 - 1).
qint64 wholeMiB(qint64 size);
// Whether a document or a video of that size is refused.
bool uploadTooBig(qint64 size);
// Whether a document of that size is tried as a picture.
bool photoDocumentCandidate(qint64 size);

// The image scaled into the thumbnail square (aspect ratio kept, smooth) when a side is
// above it, else the image itself.
QImage thumbnailOf(const QImage &image);
// The picture to send: halved (smooth) when a side is above kFullImageSide and the pixel
// quotient is above kHalvingQuotient, else the image itself.
QImage fullImageOf(const QImage &image);

// A picture file decoded once, with its thumbnail and the picture to send; null images when
// the file did not decode. `animated` tells whether it holds several frames.
struct PreparedPhoto {
    QImage thumbnail;
    QImage full;
    bool animated = false;
};
PreparedPhoto preparePhoto(const QString &path);

// The cloud name of a file: prefix + the lowercase MD5 hex of "<self>_<ms>_<file name>".
QString fileKey(const QString &prefix, const QString &self, qint64 ms, const QString &fileName);
// The name of a new thumbnail file in `folder`: the MD5 hex of "<self>_<ms>", or, while a
// file of that name exists there, that hash followed by " (2)", " (3)" and so on.
QString freeThumbnailName(const QString &folder, const QString &self, qint64 ms);

// The picture as JPEG at the writer's default quality; false with the writer's reason in
// `error` when it cannot be encoded (a null picture among them).
[[nodiscard]] bool encodeJpeg(const QImage &image, QByteArray *out, QString *error);

} // namespace Attach
