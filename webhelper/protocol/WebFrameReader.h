#pragma once

// Cuts the bytes of one connection into frame pieces. Bytes after the last ";" wait for the
// next read. An unfinished frame that grows beyond the cap is dropped up to its ";", so a
// peer that never ends a frame cannot make the buffer grow without bound.

#include <QByteArray>
#include <QList>

class WebFrameReader {
public:
    static constexpr int DefaultCap = 16 * 1024 * 1024;

    explicit WebFrameReader(int cap = DefaultCap, bool trimPieces = false);

    // Appends the bytes read and returns the complete pieces in order (empty pieces kept,
    // trimmed of white space at both ends when asked), without their ";".
    QList<QByteArray> append(const QByteArray &bytes);

    // True once after a read that made the reader drop an oversized frame.
    bool takeOverflow();

    void clear();
    int buffered() const { return _buffer.size(); }

private:
    QByteArray _buffer;
    int _cap;
    bool _trim;
    bool _dropping = false; // inside an oversized frame: bytes up to its ";" are dropped
    bool _overflow = false;
};
