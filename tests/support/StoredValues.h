#pragma once

// Values of an account database read back independently of the program's database code:
// plyvel reads the leveldb folder, Python's SM4 (python3-cryptography) decrypts each value,
// and the toolkit's data stream decodes it. Header-only.

#include "support/PythonScript.h"

#include <QDataStream>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <QVariant>

namespace TestSupport {

// The values under keys (absent keys left out) of the closed database at path, stored under
// the 32-byte database key (SM4-CBC: key = bytes 0-15, IV = bytes 16-31). Sets error when
// Python fails.
inline QMap<QString, QVariant> readStoredValues(const QString &path, const QByteArray &dbKey,
                                                const QStringList &keys, QString *error) {
    static const char code[] = R"(
import json, sys, plyvel
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
key = bytes.fromhex(sys.argv[2])
db = plyvel.DB(sys.argv[1], create_if_missing=False)
out = {}
for k in sys.argv[3:]:
    v = db.get(k.encode())
    if v is None:
        continue
    d = Cipher(algorithms.SM4(key[:16]), modes.CBC(key[16:])).decryptor()
    p = d.update(v) + d.finalize()
    out[k] = p[:-p[-1]].hex()
db.close()
print(json.dumps(out))
)";
    QMap<QString, QVariant> values;
    const PythonResult result = runPython(
        QString::fromLatin1(code), QStringList{path, QString::fromLatin1(dbKey.toHex())} + keys);
    if (!result.ok) {
        if (error) *error = result.error;
        return values;
    }
    const QJsonObject found = QJsonDocument::fromJson(result.output).object();
    for (auto it = found.constBegin(); it != found.constEnd(); ++it) {
        QByteArray bytes = QByteArray::fromHex(it.value().toString().toLatin1());
        QDataStream stream(&bytes, QIODevice::ReadOnly);
        stream.setVersion(QDataStream::Qt_5_4);
        QVariant value;
        stream >> value;
        values.insert(it.key(), value);
    }
    return values;
}

} // namespace TestSupport
