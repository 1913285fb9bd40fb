#include "app/AppCloudImages.h"

#include "files/CloudImageLoader.h"

namespace {

// One image's load. The file layer's loader is a QObject whose download may still call back
// into it: it goes by deleteLater, never at once.
class FileLayerLoad : public CloudImageLoad {
public:
    FileLayerLoad(const QString &first, const QString &second, int size, bool flag,
                  const QString &text)
        : _loader(new CloudImageLoader(first, second, size, flag, text)) {}
    ~FileLayerLoad() override { _loader->deleteLater(); }

    void start() override { _loader->start(); }
    bool done() const override { return _loader->done(); }
    const QByteArray &bytes() const override { return _loader->bytes(); }
    QPixmap imagePixmap() override { return _loader->imagePixmap(); }
    QByteArray imageFormat() const override { return _loader->imageFormat(); }
    void destroyLater() override { delete this; }

private:
    CloudImageLoader *_loader;
};

} // namespace

CloudImageLoad *CloudImageFileLoads::create(const QString &first, const QString &second, int size,
                                            bool flag, const QString &text) {
    return new FileLayerLoad(first, second, size, flag, text);
}
