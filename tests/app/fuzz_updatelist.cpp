// libFuzzer target (built only with clang) for the update package's file list and unpacking:
// any bytes as the list, compressed and signed with a key made at start as the update service
// would, so that every input passes the signature and reaches the list reader. Whatever the
// list holds, nothing is written outside the update folder; a list it accepts is unpacked file
// for file as an independent reading of the list says, with the ready marker last.

#include "app/UpdatePackage.h"
#include "core/logs.h"
#include "core/settings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <lzma.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdint>
#include <cstdlib>

namespace {

EVP_PKEY *gKey = nullptr;
QTemporaryDir *gRoot = nullptr;

QString workDir() { return gRoot->path() + QStringLiteral("/a/b/"); }

QByteArray signedPackage(const QByteArray &list) {
    QByteArray packed(int(lzma_stream_buffer_bound(size_t(list.size()))), Qt::Uninitialized);
    size_t used = 0;
    if (lzma_easy_buffer_encode(0, LZMA_CHECK_CRC32, nullptr,
                                reinterpret_cast<const uint8_t *>(list.constData()),
                                size_t(list.size()), reinterpret_cast<uint8_t *>(packed.data()),
                                &used, size_t(packed.size())) != LZMA_OK) {
        std::abort();
    }
    QByteArray body(4, '\0');
    qToLittleEndian<qint32>(qint32(list.size()), body.data());
    body += packed.left(int(used));
    const QByteArray digest = QCryptographicHash::hash(body, QCryptographicHash::Sha1);
    QByteArray signature(128, '\0');
    size_t length = 128;
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new(gKey, nullptr);
    if (!context || EVP_PKEY_sign_init(context) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_CTX_set_signature_md(context, EVP_sha1()) != 1 ||
        EVP_PKEY_sign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                      reinterpret_cast<const unsigned char *>(digest.constData()), 20) != 1) {
        std::abort();
    }
    EVP_PKEY_CTX_free(context);
    return signature + digest + body;
}

// Every entry under the root but the working folder's own: the package file and the update
// folder.
bool onlyUpdateFolder() {
    const QStringList a =
        QDir(gRoot->path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    const QStringList b =
        QDir(gRoot->path() + QStringLiteral("/a"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QStringList work = QDir(workDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                 QDir::Hidden | QDir::System);
    work.removeAll(QStringLiteral("in.pkg"));
    work.removeAll(QStringLiteral("zupdates"));
    return a == QStringList{QStringLiteral("a")} && b == QStringList{QStringLiteral("b")} &&
           work.isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication application(*argc, *argv);
    gKey = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(1024));
    BIO *bio = BIO_new(BIO_s_mem());
    if (!gKey || !bio || PEM_write_bio_PUBKEY(bio, gKey) != 1) std::abort();
    char *pem = nullptr;
    const long size = BIO_get_mem_data(bio, &pem);
    UpdateKey::set(QByteArray(pem, int(size)));
    BIO_free(bio);
    gRoot = new QTemporaryDir();
    if (!gRoot->isValid() || !QDir().mkpath(workDir())) std::abort();
    cForceWorkingDir(workDir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray list(reinterpret_cast<const char *>(data), int(size));
    const QString package = workDir() + QStringLiteral("in.pkg");
    QFile file(package);
    const QByteArray bytes = signedPackage(list);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) std::abort();
    file.close();
    const bool unpacked = unpackUpdatePackage(package);
    if (!onlyUpdateFolder()) std::abort();
    const QString temp = updateTempFolder() + QLatin1Char('/');
    if (unpacked) {
        // The list read again, independently: each file as written, the marker last.
        QDataStream stream(list);
        stream.setVersion(QDataStream::Qt_5_1);
        quint32 version = 0, count = 0;
        stream >> version >> count;
        QHash<QString, QByteArray> last; // a later record of a name replaces an earlier one
        for (quint32 i = 0; i < count; ++i) {
            QString name;
            quint32 fileSize = 0;
            QByteArray fileData;
            bool executable = false;
            stream >> name >> fileSize >> fileData >> executable;
            last.insert(name, fileData);
        }
        if (stream.status() != QDataStream::Ok) std::abort();
        // The marker and the version file are written after the list's files, over any of
        // the same name.
        last.remove(QStringLiteral("ready"));
        last.remove(QStringLiteral("zdata/version"));
        for (auto it = last.cbegin(); it != last.cend(); ++it) {
            QFile written(temp + it.key());
            if (!written.open(QIODevice::ReadOnly) || written.readAll() != it.value()) std::abort();
        }
        QFile ready(temp + QStringLiteral("ready"));
        if (!ready.open(QIODevice::ReadOnly) || ready.readAll() != "1") std::abort();
    } else if (QFile::exists(temp + QStringLiteral("ready"))) {
        std::abort(); // a refused package never leaves a ready marker
    }
    clearUpdateFolder();
    QFile::remove(package);
    return 0;
}
