#pragma once

// Loaders of cloud images that finish when the test says so, with bytes or a failure. The
// factory keeps every loader it made (a released one is only marked), so a test can look at
// what an image asked of its loader after the image let it go.

#include "core/imagereader.h"
#include "support/fakes/ScopedInstall.h"
#include "ui/images/cloudimageloader.h"

#include <memory>
#include <vector>

namespace TestSupport {

class FakeCloudImageLoad : public CloudImageLoad {
public:
    FakeCloudImageLoad(const QString &first, const QString &second, int size, bool flag,
                       const QString &text)
        : first(first), second(second), size(size), flag(flag), text(text) {}

    void start() override { ++starts; }
    bool done() const override { return finished; }
    const QByteArray &bytes() const override { return data; }
    QPixmap imagePixmap() override {
        QByteArray detected;
        const QImage image = App::readImage(data, &detected, false);
        format = image.isNull() ? QByteArray() : detected;
        return image.isNull() ? QPixmap() : QPixmap::fromImage(image, Qt::ColorOnly);
    }
    QByteArray imageFormat() const override { return format; }
    void destroyLater() override { ++releases; }

    void finish(const QByteArray &bytes) {
        data = bytes;
        finished = true;
    }
    void fail() {
        data.clear();
        finished = true;
    }

    const QString first, second;
    const int size;
    const bool flag;
    const QString text;
    int starts = 0;
    int releases = 0;
    bool finished = false;
    QByteArray data, format;
};

class FakeCloudImageLoaders : public CloudImageLoaders {
public:
    CloudImageLoad *create(const QString &first, const QString &second, int size, bool flag,
                           const QString &text) override {
        loaders.push_back(std::make_unique<FakeCloudImageLoad>(first, second, size, flag, text));
        return loaders.back().get();
    }
    FakeCloudImageLoad *last() const { return loaders.empty() ? nullptr : loaders.back().get(); }

    std::vector<std::unique_ptr<FakeCloudImageLoad>> loaders;
};

using ScopedCloudImageLoaders = ScopedInstall<CloudImageLoaders, &setCloudImageLoaders>;

} // namespace TestSupport
