#pragma once

// Pictures painted from data rather than from the sprite sheets: an Image knows its source
// pixmap (decoded from a file, given as a pixmap, or downloaded from the cloud) and keeps the
// pixmaps it prepared for painting at given pixel sizes (plain, blurred, rounded, circled,
// framed). A file or downloaded JPEG, PNG or BMP is decoded on its first use, not when it is
// made: its size comes from the header, and a view that shows it fitted can have it decoded
// straight to the smaller size, leaving the full decode to a use that needs every pixel (a
// large photo costs a fraction of its full decode to show). One process-wide count holds the bytes
// of every decoded and prepared pixmap, so the application can make images forget their pixmaps
// when the count has grown; a forgotten image keeps its encoded bytes and decodes them again on its
// next use.
//
// Everything here runs on the user-interface thread. All pixmap operations are const: they
// change only caches behind a logically constant picture.

#include <QByteArray>
#include <QFlags>
#include <QMap>
#include <QPixmap>
#include <QString>

class CloudImageLoad;

enum ImagePixOption {
    ImagePixSmoothScale = 1,
    ImagePixBlur = 2,
    ImagePixRoundCorners = 4,
    ImagePixCircleCrop = 8,
};
Q_DECLARE_FLAGS(ImagePixOptions, ImagePixOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(ImagePixOptions)

class Image {
public:
    explicit Image(const QByteArray &format);
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;

    // Pixel size of the source.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Pixel size of the source last decoded, without decoding it again.
    virtual int originWidth() const = 0;
    virtual int originHeight() const = 0;

    virtual bool loaded() const;
    virtual void load(bool loadFirst = false, bool prior = true) const;

    virtual ~Image();

    // Cached prepared pixmaps; w and h are device-independent sizes (0: the source's).
    // A reference stays valid until its entry is dropped (invalidateSizeCache, forget, a
    // cloud image taking over its download, a pixSingle replacement, destruction).
    const QPixmap &pix(int w = 0, int h = 0) const;
    const QPixmap &pixBlurred(int w = 0, int h = 0) const;
    const QPixmap &pixRounded(int w = 0, int h = 0) const;
    const QPixmap &pixCircled(int w = 0, int h = 0) const;
    // The one rounded pixmap, framed in outerw x outerh when both are positive, kept for
    // large thumbnails instead of one pixmap per size.
    const QPixmap &pixSingle(int w, int h, int outerw, int outerh) const;
    // Prepares a pixmap without caching it; w and h are pixel sizes here.
    QPixmap pixNoCache(int w = 0, int h = 0, ImagePixOptions options = ImagePixOptions(),
                       int outerw = -1, int outerh = -1) const;
    // The picture smoothly scaled to w x h pixels (both pixel sizes, kept with the prepared
    // ones), for a view that shows it fitted. While the first decode is deferred and the size
    // is below the source's, the encoded bytes are decoded straight to that size and the full
    // decode still waits.
    const QPixmap &pixFitted(int w, int h) const;
    // True while the picture waits for its first decode: the encoded bytes and the size read
    // from their header are held, no pixels yet.
    bool decodeDeferred() const { return deferred; }

    // Decodes a forgotten image again, or a deferred one for the first time.
    void restore() const;
    // Gives the decoded and prepared pixmaps up, keeping the encoded bytes (a deferred image
    // has only its prepared ones to give up).
    void forget() const;
    // Drops every prepared pixmap.
    void invalidateSizeCache() const;

    // True for the shared blank image only.
    bool isNull() const;
    QByteArray savedData() const { return savedBytes; }
    bool isForgotten() const { return forgotten; }

    // The source pixmap (null when none is held) and the prepared ones by key.
    virtual const QPixmap &pixData() const = 0;
    const QMap<quint64, QPixmap> &prepared() const { return preparedPixmaps; }

protected:
    virtual void doForget() const = 0;
    virtual void doRestore() const = 0;

    // Decodes savedBytes in formatName (within the decode bound, turned by the EXIF
    // orientation) into a pixmap; to `scaled` when that is a valid size.
    QPixmap decodeSaved(QSize scaled = QSize()) const;
    // Holds the bytes undecoded when their header tells a picture of a format whose header
    // size is the decoded size; false (nothing changed) otherwise.
    bool deferDecode(const QByteArray &bytes, QSize &size) const;

    mutable QByteArray savedBytes;
    mutable QByteArray formatName;
    mutable bool forgotten = false;
    // Never decoded yet: the pixels come at the first use that needs them (see restore).
    mutable bool deferred = false;
    mutable QMap<quint64, QPixmap> preparedPixmaps;

private:
    const QPixmap &cached(quint64 tag, int w, int h, ImagePixOptions options,
                          bool fallbackScaled) const;
};

class LocalImage : public Image {
public:
    LocalImage(const QString &path, QByteArray format = QByteArray());
    LocalImage(const QPixmap &pixmap, QByteArray format = QByteArray());

    int width() const override;
    int height() const override;
    int originWidth() const override;
    int originHeight() const override;

    ~LocalImage() override;

    // Decodes a deferred picture first; a forgotten one stays null until restored.
    const QPixmap &pixData() const override;

protected:
    void doForget() const override;
    void doRestore() const override;

private:
    void setPixmap(const QPixmap &pixmap) const;

    mutable QPixmap localPixmap;
    mutable int decodedWidth = 0, decodedHeight = 0;
};

class CloudImage : public Image {
public:
    CloudImage(const QString &first, const QString &second, int size, bool flag,
               const QString &text, int width, int height);

    int width() const override;
    int height() const override;
    int originWidth() const override { return loadedWidth; }
    int originHeight() const override { return loadedHeight; }

    bool loaded() const override;
    void load(bool loadFirst = false, bool prior = true) const override;

    ~CloudImage() override;

    const QPixmap &pixData() const override;

protected:
    void doForget() const override;
    void doRestore() const override;

private:
    // Takes a finished download over; true when there is nothing left to wait for.
    bool check() const;

    mutable QPixmap cloudPixmap;
    mutable int loadedWidth = 0, loadedHeight = 0;
    int hintWidth = 0, hintHeight = 0;
    [[maybe_unused]] bool loaderFlag = false; // kept for the cloud loader, which registers later
    QString loaderText;
    mutable bool loadStarted = false;
    mutable CloudImageLoad *loader = nullptr;
};

// The shared blank image (":/gui/art/blank.gif", 1 x 1, transparent) that stands for "no
// image"; made on first use and held with the file images.
Image *blank();

// The shared file image for the path, its size and its modification time.
Image *getImage(const QString &path, QByteArray format);
// A new image of the pixmap, registered nowhere.
Image *getImage(const QPixmap &pixmap, QByteArray format);
// A new cloud image, registered nowhere; width and height are the hint size.
Image *getImage(const QString &first, const QString &second, int size, bool flag, QString text,
                int width, int height);

// Deletes every file image, the blank one included; none may be used afterwards.
void clearAllImages();
// Bytes of every decoded and prepared pixmap held.
qint64 imageCacheSize();

// A handle that owns nothing: copying or destroying it never touches the image.
template <typename T>
class ManagedPtr {
public:
    explicit ManagedPtr(T *p) : ptr(p) {}
    T *operator->() const { return ptr; }
    T *get() const { return ptr; }

protected:
    T *ptr;
};

class ImagePtr : public ManagedPtr<Image> {
public:
    ImagePtr();
    ImagePtr(const QString &path, QByteArray format = QByteArray());
    ImagePtr(const QPixmap &pixmap, QByteArray format);
    ImagePtr(const QString &first, const QString &second, int size, bool flag, QString text,
             int width = 0, int height = 0);
};
