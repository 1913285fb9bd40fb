#pragma once

// The protobuf compiler as the reference reader of our payload bytes. Header-only.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace WireTest {

// protoc run with `arguments`, the bytes on its standard input: what it printed, trimmed;
// "protoc failed: " and its error text when it refused them; a null string when protoc is
// not installed.
inline QString protocReading(const QStringList &arguments, const QByteArray &bytes) {
    const QString protoc = QStandardPaths::findExecutable(QStringLiteral("protoc"));
    if (protoc.isEmpty()) return QString();
    QProcess process;
    process.start(protoc, arguments);
    if (!process.waitForStarted()) return QString();
    process.write(bytes);
    process.closeWriteChannel();
    process.waitForFinished();
    if (process.exitCode() != 0)
        return QStringLiteral("protoc failed: ") +
               QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The bytes read by the protobuf compiler against the schema file of the source tree
// ("field: value" lines, trimmed), or a null string when protoc or the file is missing.
inline QString decodeWithSchema(const QByteArray &bytes, const QString &typeName) {
    const QString source = qEnvironmentVariable("TESSALY_SOURCE_DIR");
    if (source.isEmpty()) return QString();
    return protocReading({QStringLiteral("--decode=") + typeName,
                          QStringLiteral("--proto_path=") + source + QStringLiteral("/protocol"),
                          QStringLiteral("tessaly.proto")},
                         bytes);
}

// The schema-less reading of the bytes ("1: 0" lines), or a null string when protoc is not
// installed.
inline QString decodeRaw(const QByteArray &bytes) {
    return protocReading({QStringLiteral("--decode_raw")}, bytes);
}

} // namespace WireTest
