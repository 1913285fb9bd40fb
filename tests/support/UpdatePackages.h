#pragma once

// Update packages made at test time by independent tools: the RSA key by `openssl genrsa`
// (its public half in PKCS#1 PEM by `openssl rsa -RSAPublicKey_out`), the file list by a
// Python writer of the data-stream format, the body by `xz`, the signature by
// `openssl dgst -sha1 -sign` over everything from byte 148 on. Header-only.

#include "support/PythonScript.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <optional>

namespace TestSupport {

// Runs a tool with input on standard input; its standard output, or nothing when it failed.
inline std::optional<QByteArray> runTool(const QString &program, const QStringList &args,
                                         const QByteArray &input = QByteArray()) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(30000)) return std::nullopt;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// An RSA key pair in a folder of its own: key.pem (private) and public.pem (PKCS#1).
struct RsaKeyFiles {
    QTemporaryDir dir;
    QString privatePath() const { return dir.filePath(QStringLiteral("key.pem")); }
    QString publicPath() const { return dir.filePath(QStringLiteral("public.pem")); }
    QByteArray publicPem() const {
        QFile file(publicPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // `publicForm`: "-RSAPublicKey_out" (PKCS#1) or "-pubout" (SubjectPublicKeyInfo).
    bool generate(int bits = 1024,
                  const QString &publicForm = QStringLiteral("-RSAPublicKey_out")) {
        const QString openssl = QStringLiteral("openssl");
        return dir.isValid() &&
               runTool(openssl, {QStringLiteral("genrsa"), QStringLiteral("-out"), privatePath(),
                                 QString::number(bits)}) &&
               runTool(openssl, {QStringLiteral("rsa"), QStringLiteral("-in"), privatePath(),
                                 publicForm, QStringLiteral("-out"), publicPath()});
    }
};

// One file of a package's list.
struct PackageFile {
    QString name;
    QByteArray data;
    bool executable = false;
    qint64 sizeField = -1; // the size word when it should differ from the data's length
};

// The file list in the data-stream form, written by Python; `count` overrides the count word.
inline QByteArray writeFileList(quint32 version, const QList<PackageFile> &files,
                                qint64 count = -1) {
    QJsonArray list;
    for (const PackageFile &file : files) {
        list.append(QJsonObject{{QStringLiteral("name"), file.name},
                                {QStringLiteral("data"), QString::fromLatin1(file.data.toHex())},
                                {QStringLiteral("exec"), file.executable},
                                {QStringLiteral("size"),
                                 double(file.sizeField < 0 ? file.data.size() : file.sizeField)}});
    }
    const QJsonObject spec{{QStringLiteral("version"), double(version)},
                           {QStringLiteral("count"), double(count < 0 ? files.size() : count)},
                           {QStringLiteral("files"), list}};
    const QString code = QStringLiteral(R"(
import json, struct, sys
spec = json.load(sys.stdin)
out = struct.pack('>II', spec['version'], spec['count'])
for f in spec['files']:
    name = f['name'].encode('utf-16-be')
    data = bytes.fromhex(f['data'])
    out += struct.pack('>I', len(name)) + name
    out += struct.pack('>I', int(f['size']))
    out += struct.pack('>I', len(data)) + data
    out += b'\x01' if f['exec'] else b'\x00'
sys.stdout.buffer.write(out)
)");
    const PythonResult result =
        runPython(code, {}, QJsonDocument(spec).toJson(QJsonDocument::Compact));
    return result.ok ? result.output : QByteArray();
}

// A signed package of `list`: the size word is the list's length plus `sizeDelta`.
inline QByteArray makePackage(const QByteArray &list, const RsaKeyFiles &key, int sizeDelta = 0) {
    const std::optional<QByteArray> packed =
        runTool(QStringLiteral("xz"), {QStringLiteral("-z"), QStringLiteral("-c")}, list);
    if (!packed) return QByteArray();
    QByteArray body(4, '\0');
    qToLittleEndian<qint32>(qint32(list.size() + sizeDelta), body.data());
    body += *packed;
    const std::optional<QByteArray> signature =
        runTool(QStringLiteral("openssl"),
                {QStringLiteral("dgst"), QStringLiteral("-sha1"), QStringLiteral("-sign"),
                 key.privatePath()},
                body);
    if (!signature || signature->size() != 128) return QByteArray();
    return *signature + QCryptographicHash::hash(body, QCryptographicHash::Sha1) + body;
}

} // namespace TestSupport
