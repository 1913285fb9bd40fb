// libFuzzer target (built only with clang) for the picture reader's bounds: any bytes, as a
// received picture may hold them. Whatever a header claims, the reader gives a null picture or
// one within its bounds, and never allocates for a picture beyond them (libFuzzer's memory
// limit, set above the largest picture allowed, catches that).

#include "core/imagereader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // The image plugins (JPEG, GIF) load through an application object.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    bool animated = false;
    QByteArray format;
    const QImage image = App::readImage(bytes, &format, true, &animated);
    if (!image.isNull() && !App::imageSizeAllowed(image.size())) std::abort();
    return 0;
}
