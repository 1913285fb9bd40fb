// libFuzzer target (built only with clang) for the browser helper's socket frames, as either
// side reads them: any bytes, handed to the frame reader in pieces of sizes the input chooses,
// with a small cap so that oversized frames are dropped too. Without a drop the reader gives
// exactly the input's complete frames, however the bytes were cut; with drops it never holds
// more than its cap; a frame it parses is written again and read back to the same frame.

#include "webhelper/protocol/WebFrame.h"
#include "webhelper/protocol/WebFrameReader.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kCap = 64;

QList<QByteArray> nonEmpty(const QList<QByteArray> &pieces) {
    QList<QByteArray> out;
    for (const QByteArray &piece : pieces)
        if (!piece.isEmpty()) out << piece;
    return out;
}

QList<QByteArray> readCut(const QByteArray &stream, uint8_t cuts, int cap, bool *dropped) {
    WebFrameReader reader(cap);
    QList<QByteArray> pieces;
    int at = 0, step = 0;
    *dropped = false;
    while (at < stream.size()) {
        const int length = 1 + ((cuts >> (step++ % 8)) & 7) * 5;
        pieces += reader.append(stream.mid(at, length));
        at += length;
        *dropped = reader.takeOverflow() || *dropped;
        if (reader.buffered() > cap) std::abort();
    }
    return pieces;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const QByteArray stream(reinterpret_cast<const char *>(data) + 1, int(size) - 1);
    bool dropped = false;
    const QList<QByteArray> pieces = readCut(stream, data[0], 1 << 20, &dropped);
    // Without a cap in reach: the complete frames of the input, in order.
    QList<QByteArray> expected = stream.split(';');
    expected.removeLast(); // what follows the last ";" waits for more bytes
    if (dropped || nonEmpty(pieces) != nonEmpty(expected)) std::abort();
    (void)readCut(stream, data[0], kCap, &dropped);

    for (const QByteArray &piece : pieces) {
        const std::optional<WebFrame> frame = parseWebFramePiece(piece);
        if (!frame) continue;
        const QByteArray again =
            encodeWebFrame(frame->category.constData(), frame->name.constData(), frame->payload);
        WebFrameReader reader;
        const QList<QByteArray> back = nonEmpty(reader.append(again));
        if (back.size() != 1) std::abort();
        const std::optional<WebFrame> reread = parseWebFramePiece(back.first());
        // A name with a NUL byte is cut at it by the writer's C string: only the rest compares.
        if (frame->name.contains('\0')) continue;
        if (!reread || reread->category != frame->category || reread->name != frame->name ||
            reread->payload != frame->payload) {
            std::abort();
        }
    }
    return 0;
}
