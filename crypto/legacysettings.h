#pragma once

// The key and IV of the legacy AES-256-CBC format. They are deployment configuration, not
// code: the values must be those with which the deployment's existing legacy data was
// written, so the program carries none of its own. Until a deployment supplies them (its
// settings file, or the setters) both are empty and every legacy function fails with a
// logged error instead of reading or writing data under a key of our own invention.
//
// The deployment settings file (INI form, the same file that carries the protocol's
// namespace base) holds them as hexadecimal text:
//
//   [legacy]
//   key=<64 hexadecimal digits>
//   iv=<32 hexadecimal digits>
//
// Readable and writable from any thread. The values are never logged.

#include <QByteArray>
#include <QString>

class DeploymentFile;

namespace Orvo {

// 32 bytes once configured, else empty.
QByteArray cLegacyKey();
// Sets the key; anything but 32 bytes is refused (false, value unchanged).
bool cSetLegacyKey(const QByteArray &key);

// 16 bytes once configured, else empty.
QByteArray cLegacyIV();
bool cSetLegacyIV(const QByteArray &iv);

// Whether both the key and the IV are configured.
bool hasLegacySettings();

// Reads the [legacy] section of a deployment settings file. Absent keys leave the current
// values; the key and IV must be given together. Returns false (with a reason in *error
// when given, which never repeats a value) when the file cannot be read or a value has the
// wrong form; nothing is changed then.
bool loadLegacySettings(const QString &path, QString *error = nullptr);
bool loadLegacySettings(const DeploymentFile &file, QString *error = nullptr);
// Whether loadLegacySettings(file) would succeed; changes nothing.
bool checkLegacySettings(const DeploymentFile &file, QString *error = nullptr);

// Back to the unconfigured state: no key, no IV.
void resetLegacySettings();

} // namespace Orvo
