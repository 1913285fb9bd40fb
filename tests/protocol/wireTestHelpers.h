#pragma once

// Helpers shared by the protocol payload tests (header only; each tst_*.cpp is its own
// program).

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include "support/SchemaDecode.h"

#include <google/protobuf/message.h>

namespace WireTest {

// Parses hexadecimal text with optional spaces ("08 00 10 00").
inline QByteArray hex(const char *text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The schema-less reading of the bytes by the protobuf compiler itself ("1: 0" lines),
// or a null string when protoc is not installed.
inline QString decodeRaw(const QByteArray &bytes) {
    const QString protoc = QStandardPaths::findExecutable(QStringLiteral("protoc"));
    if (protoc.isEmpty()) return QString();
    QProcess process;
    process.start(protoc, {QStringLiteral("--decode_raw")});
    if (!process.waitForStarted()) return QString();
    process.write(bytes);
    process.closeWriteChannel();
    process.waitForFinished();
    if (process.exitCode() != 0)
        return QStringLiteral("protoc failed: ") +
               QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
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
