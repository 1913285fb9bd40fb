/*
 * Checks a downloaded update package and unpacks it into the temp folder below the update folder.
 * unpackUpdatePackage leads: it verifies the SHA-1 digest and the RSA signature over it,
 * decompresses the .xz body in memory and passes the result to unpackList, which writes the files,
 * then the version file and last the "ready" marker. The public key is shared state behind a
 * mutex: UpdateKey::check validates a configured key, and UpdateKey::set must have stored one
 * before a package can be unpacked. Failures are logged where they are found and come back as
 * false, which may leave a partly filled temp folder to the caller.
 */
#include "app/UpdatePackage.h"

#include "core/deploymentfile.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "platform/platform.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QtEndian>

#include <lzma.h>
#include <openssl/decoder.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr int SignatureSize = 128;
constexpr int DigestSize = 20;
// The body starts at byte 152: 128 of signature, 20 of digest and 4 of unpacked size. The digest
// covers everything from byte 148 on, and the signature covers the digest.
constexpr int HeaderSize = SignatureSize + DigestSize + 4;
// The bundle's version file as the list names it.
constexpr char BundleVersionName[] = "Semavra.app/Contents/Resources/version";

// Guards keyPem, as the key may be set on one thread and read on the downloader's. Callers get
// their own QByteArray, so the lock is not held while the key is parsed.
QMutex keyMutex;
QByteArray keyPem;

struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// An RSA public key from PEM text, in the PKCS#1 or the SubjectPublicKeyInfo form.
Pkey readPublicKey(const QByteArray &pem) {
    // Stays null unless the decoder fills it, and EVP_PKEY_free accepts null, so the failure path
    // below needs no case of its own. Passing no structure name to the decoder is what lets both
    // PEM forms through.
    EVP_PKEY *key = nullptr;
    OSSL_DECODER_CTX *decoder = OSSL_DECODER_CTX_new_for_pkey(
        &key, "PEM", nullptr, "RSA", EVP_PKEY_PUBLIC_KEY, nullptr, nullptr);
    if (!decoder) return Pkey();
    const unsigned char *data = reinterpret_cast<const unsigned char *>(pem.constData());
    size_t length = size_t(pem.size());
    const bool ok = !pem.isEmpty() && OSSL_DECODER_from_data(decoder, &data, &length) == 1;
    OSSL_DECODER_CTX_free(decoder);
    if (!ok) {
        EVP_PKEY_free(key);
        return Pkey();
    }
    return Pkey(key);
}

// Takes bare pointers without lengths: the caller must provide 128 bytes of signature and 20 of
// digest. EVP_PKEY_verify does not hash, so it gets the finished digest; naming SHA-1 tells it
// which digest identifier to expect inside the padding.
bool verifySignature(EVP_PKEY *key, const char *signature, const char *digest) {
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new(key, nullptr);
    if (!context) return false;
    const bool ok =
        EVP_PKEY_verify_init(context) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1 &&
        EVP_PKEY_CTX_set_signature_md(context, EVP_sha1()) == 1 &&
        EVP_PKEY_verify(context, reinterpret_cast<const unsigned char *>(signature), SignatureSize,
                        reinterpret_cast<const unsigned char *>(digest), DigestSize) == 1;
    EVP_PKEY_CTX_free(context);
    return ok;
}

// The same code reads differently when it comes from setting up the decoder or from decoding,
// hence two functions; compare LZMA_OPTIONS_ERROR in lzmaCodeText.
QString lzmaInitText(lzma_ret code) {
    switch (code) {
    case LZMA_MEM_ERROR: return QStringLiteral("Memory allocation failed");
    case LZMA_OPTIONS_ERROR: return QStringLiteral("Specified preset is not supported");
    case LZMA_UNSUPPORTED_CHECK:
        return QStringLiteral("Specified integrity check is not supported");
    default: return QStringLiteral("Unknown error, possibly a bug");
    }
}

QString lzmaCodeText(lzma_ret code) {
    switch (code) {
    case LZMA_MEM_ERROR: return QStringLiteral("Memory allocation failed");
    case LZMA_FORMAT_ERROR: return QStringLiteral("The input data is not in the .xz format");
    case LZMA_OPTIONS_ERROR: return QStringLiteral("Unsupported compression options");
    case LZMA_DATA_ERROR: return QStringLiteral("Compressed file is corrupt");
    case LZMA_BUF_ERROR: return QStringLiteral("Compressed data is truncated or otherwise corrupt");
    default: return QStringLiteral("Unknown error, possibly a bug");
    }
}

// The whole .xz body decoded into exactly `size` bytes, or nothing after its log line.
std::optional<QByteArray> decompress(const QByteArray &packed, qint32 size) {
    // A negative size becomes an empty buffer. The bytes are uninitialized, so the buffer may only
    // be returned once the decoder has filled it to the end.
    QByteArray output(qMax(size, 0), Qt::Uninitialized);
    lzma_stream stream = LZMA_STREAM_INIT;
    // LZMA_CONCATENATED accepts several .xz streams in a row and needs LZMA_FINISH in lzma_code to
    // know where the input ends. UINT64_MAX sets no memory limit.
    const lzma_ret init = lzma_stream_decoder(&stream, UINT64_MAX, LZMA_CONCATENATED);
    if (init != LZMA_OK) {
        LOG_E(QStringLiteral("Error initializing the decoder: %1 (error code %2)")
                  .arg(lzmaInitText(init))
                  .arg(int(init)));
        return std::nullopt;
    }
    stream.next_in = reinterpret_cast<const uint8_t *>(packed.constData());
    stream.avail_in = size_t(packed.size());
    stream.next_out = reinterpret_cast<uint8_t *>(output.data());
    stream.avail_out = size_t(output.size());
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    // lzma_end frees only the decoder's internal state; the counters read below keep their values.
    lzma_end(&stream);
    if (stream.avail_in) {
        LOG_E(QStringLiteral("Error in decompression, %1 bytes left in _in of %2 whole.")
                  .arg(stream.avail_in)
                  .arg(packed.size()));
        return std::nullopt;
    }
    // A body that decodes to 900 bytes where 1000 were declared leaves 100 free here and is
    // refused.
    if (stream.avail_out) {
        LOG_E(QStringLiteral("Error in decompression, %1 bytes free left in _out of %2 whole.")
                  .arg(stream.avail_out)
                  .arg(output.size()));
        return std::nullopt;
    }
    if (result != LZMA_OK && result != LZMA_STREAM_END) {
        LOG_E(QStringLiteral("Error in decompression: %1 (error code %2)")
                  .arg(lzmaCodeText(result))
                  .arg(int(result)));
        return std::nullopt;
    }
    return output;
}

// A name from the list, confined to the update folder: relative, no "." or ".." component,
// no empty component.
bool isSafeName(const QString &name) {
    // A NUL would cut the name short in system calls that take C strings.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)) ||
        name.contains(QLatin1Char('\\'))) {
        return false;
    }
    // split keeps empty parts, so "a//b" and "a/" are refused as well as "a/../b".
    for (const QString &part : name.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
            return false;
        }
    }
    return true;
}

bool writeVersionFile(const QString &path, quint32 version) {
    const QString text = updateVersionText(version);
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    // The length counts bytes of four-byte characters: version 1002003 gives "1.2.3", so 20 is
    // written and the file is 4 + 4 + 20 = 28 bytes long. size() * 4 fits because the text holds
    // only digits and dots, one unit each.
    stream << version << qint32(text.size() * 4);
    for (const uint c : text.toUcs4()) stream << quint32(c);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    return file.write(bytes) == bytes.size() && file.flush();
}

bool unpackList(const QByteArray &list, const QString &temp) {
    QDataStream stream(list);
    // Fixes the encoding of strings and byte arrays whatever Qt the program runs with. Numbers in
    // the list are big-endian, the stream's default, unlike the little-endian size in the package
    // header.
    stream.setVersion(QDataStream::Qt_5_1);
    quint32 version = 0;
    stream >> version;
    if (stream.status() != QDataStream::Ok) {
        LOG_E(QStringLiteral("Update Error: cant read version from downloaded stream, status: %1")
                  .arg(int(stream.status())));
        return false;
    }
    // An equal version is refused too. A value above the qint32 range turns negative in the cast
    // and is refused the same way.
    if (qint32(version) <= appVersion()) {
        LOG_E(QStringLiteral("Update Error: downloaded version %1 is not greater, than mine %2")
                  .arg(version)
                  .arg(appVersion()));
        return false;
    }
    quint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok) {
        LOG_E(
            QStringLiteral("Update Error: cant read files count from downloaded stream, status: %1")
                .arg(int(stream.status())));
        return false;
    }
    if (!count) {
        LOG_E(QStringLiteral("Update Error: update is empty!"));
        return false;
    }
    // Nothing is allocated from the count: if it is larger than the list, the first read past the
    // end sets the stream's status and stops the loop.
    for (quint32 i = 0; i < count; ++i) {
        QString name;
        quint32 size = 0;
        QByteArray data;
        bool executable = false;
        stream >> name >> size >> data >> executable;
        if (stream.status() != QDataStream::Ok) {
            LOG_E(QStringLiteral("Update Error: cant read file from downloaded stream, status: %1")
                      .arg(int(stream.status())));
            return false;
        }
        // The byte array carries its own length in the stream, so the size is stored twice and
        // both must agree.
        if (size != quint32(data.size())) {
            LOG_E(QStringLiteral("Update Error: bad file size %1 not matching data size %2")
                      .arg(size)
                      .arg(data.size()));
            return false;
        }
        // A package writes only inside the update folder.
        if (!isSafeName(name)) {
            LOG_E(QStringLiteral("Update Error: bad file name '%1' in the update").arg(name));
            return false;
        }
        // The bundle's version file says which platform the package was made for: a package
        // of another platform's program is never installed over this one.
        if (name == QLatin1String(BundleVersionName)) {
            const std::optional<BundleVersion> carried = parseBundleVersion(data);
            if (!carried) {
                LOG_E(QStringLiteral("Update Error: the update's version file is not a version "
                                     "line"));
                return false;
            }
            if (carried->module != BuiltModule) {
                LOG_E(QStringLiteral("Update Error: the update is for the platform '%1', not '%2'")
                          .arg(QString::fromLatin1(carried->module), QLatin1String(BuiltModule)));
                return false;
            }
            // The list's version is the one compared with appVersion and written to zdata/version,
            // so the bundle's own file has to name the same one.
            if (quint32(carried->version) != version) {
                LOG_E(
                    QStringLiteral("Update Error: the update's version file names %1, its list %2")
                        .arg(carried->version)
                        .arg(version));
                return false;
            }
        }
        const QString path = temp + QLatin1Char('/') + name;
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            LOG_E(QStringLiteral("Update Error: cant mkpath for file '%1'").arg(path));
            return false;
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            LOG_E(QStringLiteral("Update Error: cant open file '%1' for writing").arg(path));
            return false;
        }
        // write may only fill the buffer of QFile; flush brings out an error such as a full disk
        // while it can still be reported.
        if (file.write(data) != qint64(size) || !file.flush()) {
            file.close();
            LOG_E(QStringLiteral("Update Error: cant write file '%1'").arg(path));
            return false;
        }
        file.close();
        // The execute bits are added to the permissions the file already has; the others stay as
        // they were created.
        if (executable &&
            !file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                 QFileDevice::ExeGroup | QFileDevice::ExeOther)) {
            LOG_E(QStringLiteral("Update Error: cant write file '%1'").arg(path));
            return false;
        }
    }
    // The result is not needed: without the folder, writeVersionFile cannot open its file and
    // returns false.
    QDir().mkpath(temp + QStringLiteral("/zdata"));
    const QString versionPath = temp + QStringLiteral("/zdata/version");
    if (!writeVersionFile(versionPath, version)) {
        LOG_E(QStringLiteral("Update Error: cant write version file '%1'").arg(versionPath));
        return false;
    }
    // The marker comes after the files and the version file. Written earlier, it would mark a
    // half-filled folder as ready if a later step failed.
    const QString readyPath = temp + QStringLiteral("/ready");
    QFile ready(readyPath);
    if (!ready.open(QIODevice::WriteOnly)) {
        LOG_E(QStringLiteral("Update Error: cant create ready file '%1'").arg(readyPath));
        return false;
    }
    if (ready.write("1", 1) != 1 || !ready.flush()) {
        LOG_E(QStringLiteral("Update Error: cant write ready file '%1'").arg(readyPath));
        return false;
    }
    ready.close();
    return true;
}

} // namespace

// No separator is added, so cWorkingDir must end with a slash. This path keeps its own trailing
// slash because UpdateDownloader appends the file name directly, while unpackList adds the slash
// to the temp path itself.
QString updateFolder() { return cWorkingDir() + QStringLiteral("zupdates/"); }

QString updateTempFolder() { return cWorkingDir() + QStringLiteral("zupdates/temp"); }

void clearUpdateFolder() { psDeleteDir(cWorkingDir() + QStringLiteral("zupdates")); }

QString updateVersionText(quint32 version) {
    // Three decimal digits each for minor and patch: 1002003 gives "1.2.3", and 2005000, whose
    // patch is zero, gives "2.5".
    const quint32 major = version / 1000000, minor = (version % 1000000) / 1000,
                  patch = version % 1000;
    return patch ? QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch)
                 : QStringLiteral("%1.%2").arg(major).arg(minor);
}

namespace UpdateKey {

bool check(const DeploymentFile &file, const QString &folder, QString *error, QByteArray *pem) {
    // A deployment without the entry is valid: the result is true and pem is left as it was, so
    // true alone does not mean that a key was found.
    if (!file.contains(QStringLiteral("update/publicKey"))) return true;
    const QString value = file.value(QStringLiteral("update/publicKey"));
    // A relative value is taken from the given folder, an absolute one as it stands. An empty
    // value would name the folder itself and is refused below.
    const QString path = QDir(folder).absoluteFilePath(value);
    QFile key(path);
    QByteArray text;
    if (value.isEmpty() || !key.open(QIODevice::ReadOnly) ||
        (text = key.read(64 * 1024)).isEmpty()) {
        if (error) *error = QStringLiteral("[update] publicKey: cannot read %1").arg(path);
        return false;
    }
    const Pkey parsed = readPublicKey(text);
    // A signature is as long as the key's modulus, so only a 1024-bit key fits the 128 bytes the
    // package has for it. Another size is reported here instead of failing at every update.
    if (!parsed || EVP_PKEY_get_bits(parsed.get()) != SignatureSize * 8) {
        if (error) {
            *error =
                QStringLiteral("[update] publicKey: %1 holds no 1024-bit RSA public key").arg(path);
        }
        return false;
    }
    // Written only on success. Both out parameters may be null.
    if (pem) *pem = text;
    return true;
}

void set(const QByteArray &pem) {
    QMutexLocker lock(&keyMutex);
    keyPem = pem;
}

QByteArray get() {
    QMutexLocker lock(&keyMutex);
    return keyPem;
}

} // namespace UpdateKey

bool unpackUpdatePackage(const QString &packagePath) {
    QFile input(packagePath);
    if (!input.open(QIODevice::ReadOnly)) {
        LOG_E(QStringLiteral("Update Error: cant read updates file!"));
        return false;
    }
    const QByteArray package = input.readAll();
    input.close();
    // A package of 152 bytes or fewer has no body. This check also keeps the fixed offsets used
    // below inside the buffer.
    if (package.size() - HeaderSize <= 0) {
        LOG_E(QStringLiteral("Update Error: bad compressed size: %1").arg(package.size()));
        return false;
    }

    const QString temp = updateTempFolder();
    // Done before the package is checked, so a refused package also removes an earlier unpacked
    // one. The folder is tested afterwards, because old files or an old "ready" must not mix with
    // the new update.
    psDeleteDir(temp);
    if (QFileInfo::exists(temp) || QFileInfo::exists(temp + QStringLiteral("/ready"))) {
        LOG_E(QStringLiteral("Update Error: cant clear zupdates/temp dir!"));
        return false;
    }

    char digest[DigestSize];
    // Covers the size field and the body, from byte 148 to the end.
    hashSha1(package.constData() + SignatureSize + DigestSize,
             uint32(package.size() - SignatureSize - DigestSize), digest);
    // The signature covers only the digest stored in the package; this comparison ties that digest
    // to the content. Neither check is enough without the other.
    if (memcmp(digest, package.constData() + SignatureSize, DigestSize) != 0) {
        LOG_E(QStringLiteral("Update Error: bad SHA1 hash of update file!"));
        return false;
    }
    // When no key has been set, the PEM text is empty, readPublicKey returns null and the package
    // is refused.
    const Pkey key = readPublicKey(UpdateKey::get());
    if (!key) {
        LOG_E(QStringLiteral("Update Error: cant read public rsa key!"));
        return false;
    }
    if (!verifySignature(key.get(), package.constData(), package.constData() + SignatureSize)) {
        LOG_E(QStringLiteral("Update Error: bad RSA signature of update file!"));
        return false;
    }

    qint32 unpackedSize = 0;
    // Read only now, after both checks, because it decides how much memory decompress allocates.
    // memcpy avoids reading an integer through a char pointer that may not be aligned for it.
    memcpy(&unpackedSize, package.constData() + SignatureSize + DigestSize, 4);
    unpackedSize = qFromLittleEndian(unpackedSize);
    const std::optional<QByteArray> list = decompress(
        QByteArray::fromRawData(package.constData() + HeaderSize, package.size() - HeaderSize),
        unpackedSize);
    if (!list) return false;

    if (!QDir().mkpath(temp)) {
        LOG_E(QStringLiteral("Update Error: cant mkpath for file '%1'").arg(temp));
        return false;
    }
    return unpackList(*list, temp);
}
