#pragma once

// The protobuf compiler as the reference reader of our payload bytes. Header-only.

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace WireTest {

// The bytes read by the protobuf compiler against the schema file of the source tree
// ("field: value" lines, trimmed), or a null string when protoc or the file is missing.
inline QString decodeWithSchema(const QByteArray &bytes, const QString &typeName) {
    const QString protoc = QStandardPaths::findExecutable(QStringLiteral("protoc"));
    const QString source = qEnvironmentVariable("TESSALY_SOURCE_DIR");
    if (protoc.isEmpty() || source.isEmpty()) return QString();
    QProcess process;
    process.start(protoc, {QStringLiteral("--decode=") + typeName,
                           QStringLiteral("--proto_path=") + source + QStringLiteral("/protocol"),
                           QStringLiteral("tessaly.proto")});
    if (!process.waitForStarted()) return QString();
    process.write(bytes);
    process.closeWriteChannel();
    process.waitForFinished();
    if (process.exitCode() != 0)
        return QStringLiteral("protoc failed: ") +
               QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace WireTest
