#pragma once

// The openssl command line as an independent reference of AES-256-CBC. Header-only.

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace TestSupport {

// `openssl enc -aes-256-cbc` (PKCS#7 padding) of input under the key and IV, or its
// decryption; empty when the command fails.
inline QByteArray opensslEnc(const QByteArray &input, const QByteArray &key, const QByteArray &iv,
                             bool decrypt = false) {
    QProcess p;
    QStringList args{QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"),
                     QStringLiteral("-K"),  QString::fromLatin1(key.toHex()),
                     QStringLiteral("-iv"), QString::fromLatin1(iv.toHex())};
    if (decrypt) args << QStringLiteral("-d");
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForStarted()) return QByteArray();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

} // namespace TestSupport
