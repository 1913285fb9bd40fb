#pragma once

#include "core/version.h"

#include <QByteArray>
#include <QString>

class DeploymentFile;

// An update must be newer than the running program's appVersion() (core/version.h).

// The update folders under the working folder: the downloaded package lies in "zupdates/",
// an unpacked update in "zupdates/temp" with the ready marker "zupdates/temp/ready".
QString updateFolder();     // W + "zupdates/"
QString updateTempFolder(); // W + "zupdates/temp"
// Deletes the whole update folder.
void clearUpdateFolder();

// "%1.%2.%3" of a version number (major, minor, patch), "%1.%2" when the patch is 0.
QString updateVersionText(quint32 version);

// The RSA public key that signs update packages, as PEM (PKCS#1 "RSA PUBLIC KEY" or
// "PUBLIC KEY"). It comes from the deployment settings:
//
//   [update]
//   publicKey = <path of a PEM file; relative to the deployment file's folder>
//
// Packages are signed with 1024-bit RSA, PKCS#1 v1.5 over SHA-1: the format fixes them.
// Without a key every package is refused.
namespace UpdateKey {
// Whether the file's [update] section is acceptable; the key's PEM in *pem when given.
bool check(const DeploymentFile &file, const QString &folder, QString *error,
           QByteArray *pem = nullptr);
void set(const QByteArray &pem);
QByteArray get();
} // namespace UpdateKey

// Checks a complete package and unpacks it into "zupdates/temp" with the version file
// "zdata/version" and, last, the ready marker. False after the one log line of the failure;
// the caller then deletes the update folder.
[[nodiscard]] bool unpackUpdatePackage(const QString &packagePath);
