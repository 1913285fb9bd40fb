#pragma once

// The cloud images' loaders, made by the cloud file layer: each image stored in the cloud
// (photos, thumbnails, card pictures by address) fetches and decrypts its bytes through a
// CloudImageLoader. The application registers one factory for its life.

#include "ui/images/cloudimageloader.h"

class CloudImageFileLoads : public CloudImageLoaders {
public:
    CloudImageLoad *create(const QString &first, const QString &second, int size, bool flag,
                           const QString &text) override;
};
