// libFuzzer target (built only with clang) for the reader of the settings blocks, which the
// settings file and the user settings file share: any bytes, as such a file holds them once
// decrypted. A crafted count must neither crash the reader nor make it allocate for entries
// the bytes cannot hold; the sanitizers and libFuzzer's memory limit catch both.

#include "core/version.h"
#include "storage/localblocks.h"
#include "storage/localfile.h"

#include <QByteArray>
#include <QDataStream>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QDataStream stream(bytes);
    stream.setVersion(Local::kLocalStreamVersion);
    (void)Local::readSettingBlocks(stream, appVersion(), false);
    return 0;
}
