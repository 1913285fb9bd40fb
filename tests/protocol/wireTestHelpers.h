#pragma once

// Helpers shared by the protocol payload tests (header only; each tst_*.cpp is its own
// program).

#include <QByteArray>
#include <QString>

#include "support/SchemaDecode.h"

#include <google/protobuf/message.h>

namespace WireTest {

// Parses hexadecimal text with optional spaces ("08 00 10 00").
inline QByteArray hex(const char *text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

inline QByteArray bytesOf(const google::protobuf::MessageLite &message) {
    const std::string s = message.SerializePartialAsString();
    return QByteArray(s.data(), int(s.size()));
}

} // namespace WireTest

#define WIRE_COMPARE_DECODE_RAW(bytes, expected)                                                   \
    do {                                                                                           \
        const QString _raw = WireTest::decodeRaw(bytes);                                           \
        if (_raw.isNull()) qWarning("protoc not found: --decode_raw check skipped");               \
        else QCOMPARE(_raw, QString(expected));                                                    \
    } while (0)
