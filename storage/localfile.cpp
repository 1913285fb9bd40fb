#include "storage/localfile.h"

#include "core/logs.h"
#include "core/version.h"
#include "storage/localkey.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtEndian>

#include <openssl/crypto.h>

#include <cstring>

namespace Local {
namespace {

const char kMagic[4] = {'Z', 'D', 'F', '$'};
constexpr int kChecksumSize = 16;
constexpr int kBlockHeader = 16; // the message key before the ciphertext

const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

QByteArray int32Le(int32 value) {
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    return QByteArray(bytes, 4);
}

QByteArray checksum(const QByteArray &section, int32 version) {
    HashMd5 md5(section.constData(), uint32(section.size()));
    const QByteArray tail = int32Le(int32(section.size())) + int32Le(version);
    md5.feed(tail.constData(), uint32(tail.size()));
    md5.feed(kMagic, 4);
    return QByteArray(reinterpret_cast<const char *>(md5.result()), kChecksumSize);
}

// Reads and verifies one copy; on success fills data and version.
bool readCopy(const QString &path, const QString &name, QByteArray &data, int32 &version) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_E(QStringLiteral("App Info: failed to open '%1' for reading").arg(name));
        return false;
    }
    const QByteArray magic = file.read(4);
    if (magic.size() != 4) {
        LOG_E(QStringLiteral("App Info: failed to read magic from '%1'").arg(name));
        return false;
    }
    if (std::memcmp(magic.constData(), kMagic, 4) != 0) {
        LOG_E(QStringLiteral("App Info: bad magic in '%1'").arg(name));
        return false;
    }
    const QByteArray versionBytes = file.read(4);
    if (versionBytes.size() != 4) {
        LOG_E(QStringLiteral("App Info: failed to read version from '%1'").arg(name));
        return false;
    }
    const int32 fileVersion = qFromLittleEndian<qint32>(versionBytes.constData());
    if (fileVersion > appVersion()) {
        LOG_E(QStringLiteral("App Info: version too big %1 for '%2', my version %3")
                  .arg(fileVersion)
                  .arg(name)
                  .arg(appVersion()));
        return false;
    }
    const QByteArray rest = file.readAll();
    if (rest.size() < kChecksumSize) {
        LOG_E(QStringLiteral("App Info: bad file '%1', could not read sign part").arg(name));
        return false;
    }
    const QByteArray section = rest.left(rest.size() - kChecksumSize);
    if (checksum(section, fileVersion) != rest.right(kChecksumSize)) {
        LOG_E(QStringLiteral("App Info: bad file '%1', signature did not match").arg(name));
        return false;
    }
    data = section;
    version = fileVersion;
    return true;
}

} // namespace

// ---- FileReadDescriptor ----

FileReadDescriptor::~FileReadDescriptor() { detach(); }

void FileReadDescriptor::attach(int offset) {
    detach();
    buffer.setBuffer(&data);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(offset);
    stream.setDevice(&buffer);
    stream.setVersion(kLocalStreamVersion);
}

void FileReadDescriptor::detach() {
    stream.setDevice(nullptr);
    if (buffer.isOpen()) buffer.close();
}

// ---- EncryptedDescriptor ----

EncryptedDescriptor::EncryptedDescriptor(uint32 size) {
    uint32 fullSize = 4 + size;
    if (fullSize & 0x0F) fullSize += 0x10 - (fullSize & 0x0F);
    data.reserve(int(fullSize));
    data.resize(4);
    buffer.setBuffer(&data);
    buffer.open(QIODevice::WriteOnly);
    buffer.seek(4);
    stream.setDevice(&buffer);
    stream.setVersion(kLocalStreamVersion);
}

EncryptedDescriptor::~EncryptedDescriptor() {
    finish();
    if (!data.isEmpty()) OPENSSL_cleanse(data.data(), size_t(data.size()));
}

void EncryptedDescriptor::finish() {
    if (stream.device()) stream.setDevice(nullptr);
    if (buffer.isOpen()) buffer.close();
}

// ---- FileWriteDescriptor ----

FileWriteDescriptor::FileWriteDescriptor(const QString &name, int options) { init(name, options); }

FileWriteDescriptor::FileWriteDescriptor(uint64 key, int options) {
    init(toFilePart(key), options);
}

FileWriteDescriptor::~FileWriteDescriptor() { finish(); }

void FileWriteDescriptor::init(const QString &name, int options) {
    const QString folder = folderFor(options);
    if (folder.isEmpty()) return;

    const QString a = folder + name + QLatin1Char('0');
    QString target = a;
    if (options & FileOption_Safe) {
        const QString b = folder + name + QLatin1Char('1');
        const QFileInfo infoA(a), infoB(b);
        if (infoA.exists() && infoB.exists()) {
            // Rewrite the older copy; the newer one stays until the new copy is complete.
            const bool aNotNewer = infoA.lastModified() <= infoB.lastModified();
            target = aNotNewer ? a : b;
            _toDelete = aNotNewer ? b : a;
        } else if (infoA.exists()) {
            target = b;
            _toDelete = a;
        } else if (infoB.exists()) {
            _toDelete = b;
        }
    }

    _file.setFileName(target);
    if (!_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        _toDelete.clear();
        return;
    }
    _file.setPermissions(kOwnerOnly);
    _file.write(kMagic, 4);
    _file.write(int32Le(appVersion()));
    _stream.setDevice(&_file);
    _stream.setVersion(kLocalStreamVersion);
}

bool FileWriteDescriptor::writeData(const QByteArray &data) {
    if (!_file.isOpen()) return false;
    _stream << data;
    char length[4];
    const uint32 size = data.isNull() ? 0xFFFFFFFFu : uint32(data.size());
    qToBigEndian<quint32>(size, length);
    _md5.feed(length, 4);
    _md5.feed(data.constData(), uint32(data.size()));
    _dataSize += 4 + data.size();
    if (_stream.status() != QDataStream::Ok) {
        _failed = true;
        return false;
    }
    return true;
}

QByteArray FileWriteDescriptor::prepareEncrypted(EncryptedDescriptor &data, const zvqAuthKey &key) {
    data.finish();
    QByteArray &plain = data.data;
    const uint32 size = uint32(plain.size());
    uint32 fullSize = size;
    if (fullSize & 0x0F) {
        fullSize += 0x10 - (fullSize & 0x0F);
        plain.resize(int(fullSize));
        memset_rand(plain.data() + size, fullSize - size);
    }
    qToLittleEndian<quint32>(size, plain.data());

    uchar sha[20];
    hashSha1(plain.constData(), fullSize, sha);
    QByteArray encrypted(int(kBlockHeader + fullSize), Qt::Uninitialized);
    std::memcpy(encrypted.data(), sha, kBlockHeader);
    if (!aesEncryptLocal(plain.constData(), encrypted.data() + kBlockHeader, fullSize, key, sha))
        return QByteArray();
    return encrypted;
}

bool FileWriteDescriptor::writeEncrypted(EncryptedDescriptor &data, const zvqAuthKey &key) {
    if (!_file.isOpen()) return false;
    const QByteArray encrypted = prepareEncrypted(data, key);
    if (encrypted.isEmpty()) {
        // A container without its block must not replace the good copy.
        _failed = true;
        return false;
    }
    return writeData(encrypted);
}

void FileWriteDescriptor::finish() {
    if (!_file.isOpen()) return;
    _stream.setDevice(nullptr);
    if (_failed) {
        _file.remove();
        return;
    }
    const QByteArray tail = int32Le(_dataSize) + int32Le(appVersion());
    _md5.feed(tail.constData(), uint32(tail.size()));
    _md5.feed(kMagic, 4);
    _file.write(reinterpret_cast<const char *>(_md5.result()), kChecksumSize);
    const bool written = _file.flush() && _file.error() == QFileDevice::NoError;
    _file.close();
    if (!written) {
        _file.remove();
        return;
    }
    if (!_toDelete.isEmpty()) QFile::remove(_toDelete);
}

// ---- Reading ----

bool readFile(FileReadDescriptor &result, const QString &name, int options) {
    const QString folder = folderFor(options);
    if (folder.isEmpty()) return false;

    const QString a = folder + name + QLatin1Char('0');
    const QString b = folder + name + QLatin1Char('1');
    QStringList candidates;
    if (options & FileOption_Safe) {
        const QFileInfo infoA(a), infoB(b);
        if (infoA.exists() && infoB.exists()) {
            const bool bNewer = infoB.lastModified() > infoA.lastModified();
            candidates = bNewer ? QStringList{b, a} : QStringList{a, b};
        } else {
            candidates = QStringList{infoA.exists() ? a : b};
        }
    } else {
        candidates = QStringList{a};
    }

    for (int i = 0; i < candidates.size(); ++i) {
        if (!QFileInfo::exists(candidates.at(i)) && i > 0) break;
        QByteArray data;
        int32 version = 0;
        if (!readCopy(candidates.at(i), name, data, version)) continue;
        result.detach();
        result.data = data;
        result.version = version;
        result.attach(0);
        for (int j = 0; j < candidates.size(); ++j) {
            if (j != i) QFile::remove(candidates.at(j));
        }
        return true;
    }
    return false;
}

bool decryptLocal(EncryptedDescriptor &result, const QByteArray &encrypted, const zvqAuthKey &key) {
    const int size = encrypted.size();
    if (size <= kBlockHeader || (size & 0x0F)) {
        LOG_W(QStringLiteral("App Error: bad encrypted part size: %1").arg(size));
        return false;
    }
    const uint32 fullLen = uint32(size - kBlockHeader);
    QByteArray decrypted(int(fullLen), Qt::Uninitialized);
    if (!aesDecryptLocal(encrypted.constData() + kBlockHeader, decrypted.data(), fullLen, key,
                         encrypted.constData())) {
        return false;
    }
    uchar sha[20];
    hashSha1(decrypted.constData(), fullLen, sha);
    if (std::memcmp(sha, encrypted.constData(), kBlockHeader) != 0) {
        OPENSSL_cleanse(decrypted.data(), size_t(decrypted.size()));
        LOG_E(
            QStringLiteral("App Info: bad decrypt key, data not decrypted - incorrect password?"));
        return false;
    }
    const uint32 dataLen = qFromLittleEndian<quint32>(decrypted.constData());
    if (dataLen > uint32(decrypted.size()) || dataLen <= fullLen - 16 || dataLen < 4) {
        OPENSSL_cleanse(decrypted.data(), size_t(decrypted.size()));
        LOG_E(QStringLiteral(
                  "App Error: bad decrypted part size: %1, fullLen: %2, decrypted size: %3")
                  .arg(dataLen)
                  .arg(fullLen)
                  .arg(decrypted.size()));
        return false;
    }
    // The random padding is no part of the plaintext.
    OPENSSL_cleanse(decrypted.data() + dataLen, fullLen - dataLen);
    decrypted.resize(int(dataLen));

    result.finish();
    result.data = decrypted;
    result.buffer.setBuffer(&result.data);
    result.buffer.open(QIODevice::ReadOnly);
    result.buffer.seek(4);
    result.stream.setDevice(&result.buffer);
    result.stream.setVersion(kLocalStreamVersion);
    return true;
}

bool readEncryptedFile(FileReadDescriptor &result, const QString &name, int options,
                       const zvqAuthKey &key) {
    QByteArray encrypted;
    EncryptedDescriptor decrypted;
    bool ok = readFile(result, name, options);
    if (ok) {
        result.stream >> encrypted;
        ok = _checkStreamStatus(result.stream) && decryptLocal(decrypted, encrypted, key);
    }
    if (!ok) {
        result.detach();
        result.data = QByteArray();
        result.version = 0;
        return false;
    }
    decrypted.finish();
    result.detach();
    result.data = decrypted.data;
    result.attach(4);
    return true;
}

bool readEncryptedFile(FileReadDescriptor &result, uint64 fileKey, int options,
                       const zvqAuthKey &key) {
    return readEncryptedFile(result, toFilePart(fileKey), options, key);
}

// ---- Keys and names ----

bool keyAlreadyUsed(const QString &path, int options) {
    if (QFileInfo::exists(path + QLatin1Char('0'))) return true;
    return (options & FileOption_Safe) && QFileInfo::exists(path + QLatin1Char('1'));
}

uint64 genKey(int options) {
    return genKey(options, [] { return rand_value<uint64>(); });
}

uint64 genKey(int options, const std::function<uint64()> &random) {
    const QString folder = folderFor(options);
    if (folder.isEmpty()) return 0;
    uint64 key = 0;
    do {
        key = random();
    } while (key == 0 || keyAlreadyUsed(folder + toFilePart(key), options));
    return key;
}

void clearKey(uint64 key, int options) {
    const QString folder = folderFor(options);
    if (folder.isEmpty()) return;
    const QString name = folder + toFilePart(key);
    QFile::remove(name + QLatin1Char('0'));
    if (options & FileOption_Safe) QFile::remove(name + QLatin1Char('1'));
}

bool _checkStreamStatus(QDataStream &stream) {
    if (stream.status() == QDataStream::Ok) return true;
    LOG_W(QStringLiteral("Bad data stream status: %1").arg(int(stream.status())));
    return false;
}

uint32 _stringSize(const QString &text) { return uint32(text.size()) * 2 + 4; }

} // namespace Local
