#include "webhelper/protocol/WebFrameReader.h"

WebFrameReader::WebFrameReader(int cap, bool trimPieces) : _cap(cap), _trim(trimPieces) {}

QList<QByteArray> WebFrameReader::append(const QByteArray &bytes) {
    QList<QByteArray> pieces;
    QByteArray data = bytes;
    if (_dropping) {
        const int end = data.indexOf(';');
        if (end < 0) return pieces;
        data.remove(0, end + 1);
        _dropping = false;
    }
    _buffer += data;
    if (_buffer.isEmpty()) return pieces;
    const int last = _buffer.lastIndexOf(';');
    if (last < 0) {
        if (_buffer.size() > _cap) {
            _buffer.clear();
            _dropping = true;
            _overflow = true;
        }
        return pieces;
    }
    QByteArray rest = _buffer.mid(last + 1);
    const QByteArray complete = _buffer.left(last + 1);
    _buffer.clear();
    pieces = complete.split(';');
    if (_trim) {
        for (QByteArray &piece : pieces) piece = piece.trimmed();
    }
    if (rest.size() > _cap) {
        _dropping = true;
        _overflow = true;
    } else {
        _buffer = std::move(rest);
    }
    return pieces;
}

bool WebFrameReader::takeOverflow() {
    const bool overflow = _overflow;
    _overflow = false;
    return overflow;
}

void WebFrameReader::clear() {
    _buffer.clear();
    _dropping = false;
    _overflow = false;
}
