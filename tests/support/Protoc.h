#pragma once

// protoc itself as an independent reference for the schema's records: fixtures written in
// protobuf text format and encoded by protoc, and protoc's reading of bytes the code wrote.
// The including test's folder defines TESSALY_SCHEMA_DIR (the folder of tessaly.proto).
// Header-only.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QtTest/QtTest>

namespace TestSupport {

// Runs protoc with --encode or --decode of a "wire." record; fails the test when protoc is
// missing or refuses the input.
inline QByteArray runProtoc(const char *mode, const char *type, const QByteArray &input) {
    const QString protoc = QStandardPaths::findExecutable(QStringLiteral("protoc"));
    if (protoc.isEmpty()) {
        QTest::qFail("protoc not found", __FILE__, __LINE__);
        return QByteArray();
    }
    QProcess process;
    process.start(protoc, {QLatin1String(mode) + QStringLiteral("=wire.") + QLatin1String(type),
                           QStringLiteral("--proto_path=" TESSALY_SCHEMA_DIR),
                           QStringLiteral("tessaly.proto")});
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (process.exitCode() != 0) {
        QTest::qFail(process.readAllStandardError().constData(), __FILE__, __LINE__);
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

// The wire bytes of a record written in protobuf text format.
inline QByteArray protocEncode(const char *type, const QByteArray &text) {
    return runProtoc("--encode", type, text);
}

// protoc's text-format reading of a record's bytes.
inline QString protocDecode(const char *type, const QByteArray &bytes) {
    return QString::fromUtf8(runProtoc("--decode", type, bytes));
}

} // namespace TestSupport
