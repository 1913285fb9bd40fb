/*
 * Plots a one-pixel outline for each non-empty cell into a buffer of RGBA rows and packs that
 * buffer by hand as a PNG: signature, IHDR, IDAT, IEND. The PNG is built in memory and returned;
 * writing it to disk is left to the caller.
 */
#include "ui/style/codegen/spritesheet.h"

#include <QtEndian>

namespace codegen {

namespace {

// The CRC-32 that PNG requires, from a table built on the first call.
quint32 crc32(const QByteArray &data) {
    static const auto table = [] {
        QVector<quint32> t(256);
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[int(n)] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char byte : data) c = table[int((c ^ quint8(byte)) & 0xFF)] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray bigEndian(quint32 v) {
    QByteArray out(4, '\0');
    qToBigEndian(v, out.data());
    return out;
}

// The length counts the data alone, while the checksum covers type and data; PNG readers reject
// the chunk otherwise.
QByteArray chunk(const char *type, const QByteArray &data) {
    const QByteArray typed = QByteArray(type) + data;
    return bigEndian(quint32(data.size())) + typed + bigEndian(crc32(typed));
}

} // namespace

QByteArray placeholderSheet(int width, int height, const QVector<QRect> &cells) {
    // Rows of RGBA pixels, each after its filter byte (0: none).
    const int stride = 1 + width * 4;
    QByteArray pixels(stride * height, '\0');
    const auto plot = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        char *p = pixels.data() + y * stride + 1 + x * 4;
        p[0] = char(0x80), p[1] = char(0x80), p[2] = char(0x80), p[3] = char(0xFF);
    };
    for (const QRect &cell : cells) {
        if (cell.width() <= 0 || cell.height() <= 0) continue;
        // QRect's right() is left + width - 1, so the outline stays inside the cell: left 10 and
        // width 4 colour columns 10 to 13.
        for (int x = cell.left(); x <= cell.right(); ++x)
            plot(x, cell.top()), plot(x, cell.bottom());
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            plot(cell.left(), y), plot(cell.right(), y);
    }

    QByteArray header = bigEndian(quint32(width)) + bigEndian(quint32(height));
    header += char(8); // bits per channel
    header += char(6); // RGBA
    header += QByteArray(3, '\0');
    // qCompress writes the zlib stream after a four-byte length of its own.
    const QByteArray zlib = qCompress(pixels, 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) +
           chunk("IEND", QByteArray());
}

} // namespace codegen
