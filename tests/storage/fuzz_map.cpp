// libFuzzer target (built only with clang) for the reader of the account map's records: any
// bytes, as the map holds them once decrypted. A crafted count must neither crash the reader
// nor make it allocate for entries the bytes cannot hold; the sanitizers and libFuzzer's
// memory limit catch both.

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
    Local::MapRecords records;
    (void)Local::readMapRecords(stream, records);
    return 0;
}
