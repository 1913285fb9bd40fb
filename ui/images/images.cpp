/*
 * Keeps pictures in up to three forms: encoded bytes, a decoded source pixmap and prepared copies
 * cached by kind and size. A picture whose header tells its size may start deferred, with bytes
 * only, and restore decodes it when its pixels are needed; forget goes the other way and drops the
 * pixmap and the copies. The pix operations settle the size, look in the cache and otherwise build
 * the copy in pixNoCache. A cloud picture also takes over its finished download there. A running
 * count of pixmap bytes follows each step, so whatever stores or drops a pixmap must acquire or
 * release it.
 */
#include "ui/images/images.h"

#include "core/imagereader.h"
#include "core/logs.h"
#include "core/settings.h"
#include "ui/images/cloudimageloader.h"
#include "ui/images/imageoperations.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

// Kept outside the unnamed namespace because Q_INIT_RESOURCE declares a function that has to be
// found at global scope.
static void initImageResources() { Q_INIT_RESOURCE(images); }

namespace {

// Pictures made from a path, owned here until clearAllImages; the blank picture is one of them.
QMap<QString, LocalImage *> localImages;
LocalImage *blankImage = nullptr;
// Bytes of source pixmaps and prepared copies together, at four bytes a pixel.
qint64 globalAquiredSize = 0;

// Cache keys hold the width in bits 32 to 59 above the height, below the kind's tag.
constexpr qint64 kKeyWidthLimit = qint64(1) << 28;

constexpr quint64 kTagPlain = 0, kTagBlurred = 1, kTagRounded = 4, kTagCircled = 5, kTagFitted = 6;

// Depends on the pixmap's size alone, so acquire and release agree for the same pixmap, and a null
// one counts as 0.
qint64 pixmapBytes(const QPixmap &pixmap) {
    return pixmap.isNull() ? 0 : qint64(4) * pixmap.width() * pixmap.height();
}

void acquire(const QPixmap &pixmap) { globalAquiredSize += pixmapBytes(pixmap); }
void release(const QPixmap &pixmap) { globalAquiredSize -= pixmapBytes(pixmap); }

quint64 cacheKey(quint64 tag, qint64 w, int h) {
    // Tag 1 with 100 by 50 gives 0x1000006400000032. The height goes through 32 unsigned bits so
    // that a negative one cannot spread its sign over the width and the tag.
    return (tag << 60) | (quint64(w) << 32) | quint64(quint32(h));
}

// The size rule of the cached operations: a missing size falls back to the source's (times
// the display factor for the kinds drawn at device size); otherwise both are device pixels.
// False when the width would not fit the key.
bool requestSize(const Image *image, int &w, int &h, bool fallbackScaled, qint64 &keyWidth) {
    const int factor = cIntRetinaFactor();
    qint64 width = w;
    if (w <= 0 || image->width() == 0 || image->height() == 0) {
        // Only the width falls back; the height stays as given, and 0 later means in proportion.
        // With a factor of 2 and a source 100 wide, a request for 0 by 0 gives 200 when
        // fallbackScaled is set, else 100.
        width = qint64(image->width()) * (fallbackScaled ? factor : 1);
    } else if (cRetina()) {
        width = qint64(w) * factor;
        h = int(qBound<qint64>(INT_MIN, qint64(h) * factor, INT_MAX));
    }
    if (width < 0 || width >= kKeyWidthLimit) {
        LOG_W(QString("App Warning: refused a picture %1 pixels wide").arg(width));
        return false;
    }
    w = int(width);
    keyWidth = width;
    return true;
}

} // namespace

Image::Image(const QByteArray &format) : formatName(format) {}

// Takes only the prepared copies off the count; the source pixmap belongs to the derived class,
// whose destructor has already released it.
Image::~Image() { invalidateSizeCache(); }

bool Image::loaded() const { return true; }

void Image::load(bool, bool) const {}

bool Image::isNull() const { return blankImage && this == blankImage; }

const QPixmap &Image::cached(quint64 tag, int w, int h, ImagePixOptions options,
                             bool fallbackScaled) const {
    // A circle leaves the restore to width(), height() and pixNoCache.
    if (tag != kTagCircled) restore();
    load(false, true);
    qint64 keyWidth = 0;
    // An unusable width shows the blank picture and leaves nothing in this picture's cache.
    if (!requestSize(this, w, h, fallbackScaled, keyWidth)) return blank()->pix(0, 0);
    const quint64 key = cacheKey(tag, keyWidth, h);
    auto i = preparedPixmaps.constFind(key);
    // The reference points into the cache, so it ends when the copies are invalidated by forget or
    // a finished download, or when the picture is destroyed.
    if (i != preparedPixmaps.cend()) return i.value();
    QPixmap p = pixNoCache(w, h, options, -1, -1);
    if (cRetina()) p.setDevicePixelRatio(cRetinaFactor());
    acquire(p);
    return preparedPixmaps.insert(key, p).value();
}

const QPixmap &Image::pix(int w, int h) const {
    return cached(kTagPlain, w, h, ImagePixSmoothScale, false);
}

const QPixmap &Image::pixBlurred(int w, int h) const {
    return cached(kTagBlurred, w, h, ImagePixSmoothScale | ImagePixBlur, true);
}

const QPixmap &Image::pixRounded(int w, int h) const {
    return cached(kTagRounded, w, h, ImagePixSmoothScale | ImagePixRoundCorners, false);
}

const QPixmap &Image::pixCircled(int w, int h) const {
    return cached(kTagCircled, w, h, ImagePixSmoothScale | ImagePixCircleCrop, false);
}

const QPixmap &Image::pixSingle(int w, int h, int outerw, int outerh) const {
    restore();
    load(false, true);
    qint64 keyWidth = 0;
    if (!requestSize(this, w, h, true, keyWidth)) return blank()->pix(0, 0);
    // Key 0 holds a single copy, so asking for another size replaces it instead of adding one.
    auto i = preparedPixmaps.find(0);
    if (i != preparedPixmaps.end() && i.value().width() == w &&
        (h == 0 || i.value().height() == h)) {
        return i.value();
    }
    // The insert below overwrites this entry, so its bytes leave the count first.
    if (i != preparedPixmaps.end()) release(i.value());
    QPixmap p = pixNoCache(w, h, ImagePixSmoothScale | ImagePixRoundCorners, outerw, outerh);
    if (cRetina()) p.setDevicePixelRatio(cRetinaFactor());
    acquire(p);
    return preparedPixmaps.insert(0, p).value();
}

// Here w and h are device pixels already, while outerw and outerh are logical and multiplied
// below. The order matters: the blur works on source pixels before scaling, and the corners are
// cut last, so that the masks meet the final picture at their own size.
QPixmap Image::pixNoCache(int w, int h, ImagePixOptions options, int outerw, int outerh) const {
    restore();
    (void)loaded(); // a cloud image takes a finished download over here
    if (pixData().isNull()) {
        // The blank picture itself has nothing to fall back on.
        return isNull() ? QPixmap() : QPixmap(blank()->pix(0, 0));
    }
    QImage img = pixData().toImage();
    if (options & ImagePixBlur) img = imageBlur(img);
    const Qt::TransformationMode mode =
        (options & ImagePixSmoothScale) ? Qt::SmoothTransformation : Qt::FastTransformation;
    const int sourceWidth = width(), sourceHeight = height();
    if (w > 0 && sourceWidth != 0 && sourceHeight != 0 &&
        (w != sourceWidth || (h > 0 && h != sourceHeight))) {
        // Without a height the picture keeps its proportions; with one it is stretched to fit
        // exactly.
        img = (h <= 0) ? img.scaledToWidth(w, mode) : img.scaled(w, h, Qt::IgnoreAspectRatio, mode);
    }
    if (outerw > 0 && outerh > 0) {
        const int factor = cIntRetinaFactor();
        outerw *= factor;
        outerh *= factor;
        if (outerw != w || outerh != h) {
            // Both images carry the display factor, so drawing does not rescale and the offset is
            // in logical units: with a factor of 2, a 120-pixel picture in a 200-pixel frame
            // starts at 20, which is 40 device pixels. A larger picture gets a negative offset and
            // is cropped around its centre.
            img.setDevicePixelRatio(cRetinaFactor());
            QImage frame(outerw, outerh, QImage::Format_ARGB32_Premultiplied);
            frame.setDevicePixelRatio(cRetinaFactor());
            // A fresh image holds whatever memory it got: cleared first, so that a picture
            // with transparency that covers the frame never shows stale bytes through it.
            frame.fill(Qt::transparent);
            {
                Painter p(&frame);
                if (w < outerw || h < outerh) p.fillRect(0, 0, outerw, outerh, st::black->brush);
                p.drawImage((frame.width() - img.width()) / (2 * factor),
                            (frame.height() - img.height()) / (2 * factor), img);
            }
            img = frame;
        }
    }
    if (options & ImagePixRoundCorners) {
        imageRound(img);
    } else if (options & ImagePixCircleCrop) {
        imageCircle(img);
    }
    return QPixmap::fromImage(img, Qt::ColorOnly);
}

const QPixmap &Image::pixFitted(int w, int h) const {
    // The size is taken as device pixels, with no display factor applied.
    if (w <= 0 || h <= 0 || w >= kKeyWidthLimit) return blank()->pix(0, 0);
    const quint64 key = cacheKey(kTagFitted, w, h);
    auto i = preparedPixmaps.constFind(key);
    if (i != preparedPixmaps.cend()) return i.value();
    QPixmap p;
    // A deferred picture that only shrinks is decoded straight to the wanted size and stays
    // deferred, so its full-size pixmap is never made for this. If that fails, the ordinary path
    // below is tried.
    if (deferred && w <= width() && h <= height() && (w < width() || h < height())) {
        p = decodeSaved(QSize(w, h));
    }
    if (p.isNull()) p = pixNoCache(w, h, ImagePixSmoothScale);
    acquire(p);
    return preparedPixmaps.insert(key, p).value();
}

void Image::forget() const {
    // A deferred picture has no decoded pixmap to drop, only prepared copies.
    if (deferred) {
        invalidateSizeCache();
        return;
    }
    if (forgotten || pixData().isNull()) return;
    invalidateSizeCache();
    // Bytes kept from the file or the download are used as they are; only a picture made from a
    // pixmap is encoded here, once.
    if (savedBytes.isEmpty()) {
        QBuffer buffer(&savedBytes);
        if (!pixData().save(&buffer, formatName.constData())) {
            savedBytes.clear();
            QBuffer png(&savedBytes);
            if (!pixData().save(&png, "PNG")) {
                savedBytes.clear();
                LOG_W(QString("App Warning: could not encode a picture to forget it"));
                // With no encoded form to come back from, the decoded pixmap is kept.
                return;
            }
            // decodeSaved names this format to the reader, so it has to match the bytes just
            // written.
            formatName = "PNG";
        }
    }
    // Released while the pixmap still has its size; doForget empties it.
    release(pixData());
    doForget();
    forgotten = true;
}

void Image::restore() const {
    if (!forgotten && !deferred) return;
    // Runs before the flags are cleared because doRestore looks at deferred to treat a failed
    // first decode. The flags are then cleared before pixData is called, which would otherwise
    // enter restore again.
    doRestore();
    forgotten = deferred = false;
    acquire(pixData());
}

void Image::invalidateSizeCache() const {
    for (const QPixmap &p : qAsConst(preparedPixmaps)) release(p);
    preparedPixmaps.clear();
}

QPixmap Image::decodeSaved(QSize scaled) const {
    QBuffer buffer(&savedBytes);
    if (!buffer.open(QIODevice::ReadOnly)) return QPixmap();
    QImageReader reader(&buffer, formatName);
    // As the first decode did: a restored or deferred photo keeps the camera's orientation.
    reader.setAutoTransform(true);
    if (scaled.isValid()) {
        // The reader scales before it turns the picture.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        reader.setScaledSize(turned ? scaled.transposed() : scaled);
    }
    const QImage image = App::readBoundedImage(reader);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image, Qt::ColorOnly);
}

// Reads the header only and reports the size the picture will have once decoded. On false the
// picture's fields are untouched and the caller decodes at once.
bool Image::deferDecode(const QByteArray &bytes, QSize &size) const {
    QByteArray copy = bytes; // the buffer needs a non-const array; this shares, not copies
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly)) return false;
    // Formats whose header tells the size the decoder gives (a GIF's decoder paints on its
    // logical screen instead; other plugins may not know before decoding).
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format != "jpeg" && format != "png" && format != "bmp") return false;
    buffer.seek(0);
    QImageReader reader(&buffer, format);
    QSize header = reader.size();
    if (!App::imageSizeAllowed(header)) return false; // refused as the decode would refuse it
    // The later decode turns the picture, so the size is swapped now: a header of 4000 by 3000
    // with a quarter turn is reported as 3000 by 4000.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) {
        header.transpose();
    }
    savedBytes = bytes;
    formatName = format;
    deferred = true;
    size = header;
    return true;
}

// ---- LocalImage ----

LocalImage::LocalImage(const QString &path, QByteArray format) : Image("PNG") {
    QFile file(path);
    const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QSize size;
    if (!content.isEmpty() && deferDecode(content, size)) {
        decodedWidth = size.width();
        decodedHeight = size.height();
        // Nothing is decoded yet, so nothing is counted; restore acquires the pixmap later.
        return;
    }
    QByteArray detected = format;
    const QImage image = content.isEmpty() ? QImage() : App::readImage(content, &detected, false);
    if (!image.isNull()) {
        // Keeping the file's bytes spares forget from encoding the picture again.
        savedBytes = content;
        formatName = detected;
        setPixmap(QPixmap::fromImage(image, Qt::ColorOnly));
    } else {
        formatName = format;
    }
    acquire(localPixmap);
}

LocalImage::LocalImage(const QPixmap &pixmap, QByteArray format) : Image(format) {
    setPixmap(pixmap);
    acquire(localPixmap);
}

void LocalImage::setPixmap(const QPixmap &pixmap) const {
    localPixmap = pixmap;
    // A null pixmap leaves the last known size in place for originWidth and originHeight.
    if (!localPixmap.isNull()) {
        decodedWidth = localPixmap.width();
        decodedHeight = localPixmap.height();
    }
}

const QPixmap &LocalImage::pixData() const {
    if (deferred) restore();
    return localPixmap;
}

// A deferred picture answers from its header, so laying it out decodes nothing.
int LocalImage::width() const {
    if (deferred) return decodedWidth;
    // A forgotten picture is decoded again just to be measured; originWidth answers without that.
    restore();
    return localPixmap.width();
}

int LocalImage::height() const {
    if (deferred) return decodedHeight;
    restore();
    return localPixmap.height();
}

int LocalImage::originWidth() const { return decodedWidth; }

int LocalImage::originHeight() const { return decodedHeight; }

LocalImage::~LocalImage() {
    // A forgotten pixmap left the count in forget; a deferred one is null and counts as 0.
    if (!forgotten) release(localPixmap);
}

// The encoded bytes stay, so the decoded pixmap can go: the count then bounds memory.
void LocalImage::doForget() const { localPixmap = QPixmap(); }

void LocalImage::doRestore() const {
    const QPixmap decoded = decodeSaved();
    // A body that fails to decode behind a sound header: nothing to show, as for any
    // undecodable file.
    if (decoded.isNull() && deferred) decodedWidth = decodedHeight = 0;
    setPixmap(decoded);
}

// ---- CloudImage ----

CloudImage::CloudImage(const QString &first, const QString &second, int size, bool flag,
                       const QString &text, int width, int height)
    : Image("PNG"), hintWidth(width), hintHeight(height), loaderFlag(flag), loaderText(text) {
    // The loader is created but not started; load does that. With no factory registered the
    // pointer stays null, and check then reports the picture as loaded.
    if (CloudImageLoaders *loaders = cloudImageLoaders()) {
        loader = loaders->create(first, second, size, flag, text);
    }
}

// The hint serves until a size is known, and again after a failed load or decode, which leaves 0
// here.
int CloudImage::width() const { return loadedWidth > 0 ? loadedWidth : hintWidth; }

int CloudImage::height() const { return loadedHeight > 0 ? loadedHeight : hintHeight; }

bool CloudImage::loaded() const { return check(); }

void CloudImage::load(bool, bool) const {
    if (loader && !loadStarted) {
        loader->start();
        loadStarted = true;
    }
    // Polled at once, so a loader that is already done is taken over in the same call.
    if (loader) check();
}

// Takes a finished download over exactly once, then drops the loader. A failed download ends the
// same way with an empty pixmap, and since no loader is left, load does not try again.
bool CloudImage::check() const {
    if (!loader) return true;
    if (!loader->done()) return false;
    if (!forgotten && !deferred) release(cloudPixmap);
    cloudPixmap = QPixmap();
    deferred = false;
    QSize size;
    if (deferDecode(loader->bytes(), size)) {
        loadedWidth = size.width();
        loadedHeight = size.height();
    } else {
        // The pixmap is asked for first because the loader learns the format while decoding.
        cloudPixmap = loader->imagePixmap();
        formatName = loader->imageFormat();
        savedBytes = loader->bytes();
        loadedWidth = cloudPixmap.width();
        loadedHeight = cloudPixmap.height();
        acquire(cloudPixmap);
    }
    // Copies made before the download ended show the blank picture under the same keys, so they
    // must go.
    invalidateSizeCache();
    // The bytes have been taken by now; the loader must not be used past this call.
    loader->destroyLater();
    loader = nullptr;
    loadStarted = false;
    forgotten = false;
    return true;
}

CloudImage::~CloudImage() {
    // A download still pending is given up together with the picture.
    if (loader) loader->destroyLater();
    // Taken off the count too, so the count stays the bytes actually held.
    if (!forgotten) release(cloudPixmap);
}

const QPixmap &CloudImage::pixData() const {
    if (deferred) restore();
    return cloudPixmap;
}

void CloudImage::doForget() const { cloudPixmap = QPixmap(); }

void CloudImage::doRestore() const {
    cloudPixmap = decodeSaved();
    // Zero makes width and height return to the hint when the body behind a good header cannot be
    // decoded.
    if (cloudPixmap.isNull() && deferred) loadedWidth = loadedHeight = 0;
}

// ---- Free functions ----

Image *blank() {
    if (!blankImage) {
        // The resources must be registered before the path below is opened. The cast holds because
        // a path always yields a LocalImage.
        initImageResources();
        blankImage =
            static_cast<LocalImage *>(getImage(QStringLiteral(":/gui/art/blank.gif"), "GIF"));
    }
    return blankImage;
}

Image *getImage(const QString &path, QByteArray format) {
    const QFileInfo info(path);
    // Size and modification time are part of the key, so a file changed on disk gets a new
    // picture; the earlier one stays in the map until clearAllImages. A file that cannot be read
    // is remembered too, as an empty picture.
    const QString key = QStringLiteral("//:%1//:%2//:")
                            .arg(info.size())
                            .arg(quint32(info.lastModified().toSecsSinceEpoch())) +
                        path;
    auto i = localImages.constFind(key);
    if (i != localImages.cend()) return i.value();
    auto *image = new LocalImage(path, format);
    localImages.insert(key, image);
    return image;
}

// Not entered in the map, so each call makes a new picture and clearAllImages does not delete it.
Image *getImage(const QPixmap &pixmap, QByteArray format) { return new LocalImage(pixmap, format); }

Image *getImage(const QString &first, const QString &second, int size, bool flag, QString text,
                int width, int height) {
    return new CloudImage(first, second, size, flag, text, width, height);
}

void clearAllImages() {
    // Pointers to path pictures, the blank one included, end here; the next call to blank makes a
    // new one.
    for (LocalImage *image : qAsConst(localImages)) delete image;
    localImages.clear();
    blankImage = nullptr;
}

qint64 imageCacheSize() { return globalAquiredSize; }

// ---- ImagePtr ----

ImagePtr::ImagePtr() : ManagedPtr<Image>(blank()) {}

ImagePtr::ImagePtr(const QString &path, QByteArray format)
    : ManagedPtr<Image>(getImage(path, format)) {}

ImagePtr::ImagePtr(const QPixmap &pixmap, QByteArray format)
    : ManagedPtr<Image>(getImage(pixmap, format)) {}

ImagePtr::ImagePtr(const QString &first, const QString &second, int size, bool flag, QString text,
                   int width, int height)
    : ManagedPtr<Image>(getImage(first, second, size, flag, text, width, height)) {}
