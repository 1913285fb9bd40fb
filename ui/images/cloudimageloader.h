#pragma once

// What an image stored in the cloud needs of the loader that fetches it. The cloud file layer
// provides loaders through a factory registered at start; while none is registered a cloud
// image has no loader and paints blank at its hint size.

#include <QByteArray>
#include <QPixmap>
#include <QString>

class CloudImageLoad {
public:
    virtual ~CloudImageLoad();

    // Starts loading (from the local copy or the cloud); nothing once done.
    virtual void start() = 0;
    // True once the load has ended, successfully or not.
    virtual bool done() const = 0;
    // The loaded encoded bytes, empty after a failure.
    virtual const QByteArray &bytes() const = 0;
    // The bytes decoded (transparency kept); null when empty or undecodable.
    virtual QPixmap imagePixmap() = 0;
    // The format found while decoding; empty before that or when decoding failed.
    virtual QByteArray imageFormat() const = 0;
    // The owner has taken the result over: the loader goes when the event loop next runs.
    virtual void destroyLater() = 0;
};

class CloudImageLoaders {
public:
    virtual ~CloudImageLoaders();

    // A new loader, not started, for the two parts of the cloud file key; size, flag and
    // text go to the download request unchanged.
    virtual CloudImageLoad *create(const QString &first, const QString &second, int size, bool flag,
                                   const QString &text) = 0;
};

// The registered factory, or null. Not owned. The setter returns the one it replaces.
CloudImageLoaders *cloudImageLoaders();
CloudImageLoaders *setCloudImageLoaders(CloudImageLoaders *loaders);
