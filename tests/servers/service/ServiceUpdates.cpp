// The service's update offer: a package of a built bundle's program, one version above the
// bundle's own, signed with a key made at start. The package replaces the bundle's version
// file, so the same build stands for the newer version; the deployment file names the key's
// public half ([update] publicKey).

#include "service/TessalyService.h"

#include "core/version.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtEndian>

#include <lzma.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <optional>

namespace TestServers {

namespace {

constexpr char kUpdateTop[] = "Semavra.app/";
// Must stay kUpdateTop plus the version path that updateBundleFiles() skips, or the package would
// hold two version files.
constexpr char kUpdateVersionName[] = "Semavra.app/Contents/Resources/version";

struct UpdatePkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
using UpdatePkey = std::unique_ptr<EVP_PKEY, UpdatePkeyFree>;

// One file of a package: its path from the bundle's top folder down, its contents, and whether it
// is to be executable.
struct UpdateEntry {
    QString name;
    QByteArray data;
    bool executable = false;
};

// The version that follows a version text: its last component one higher ("2.2.18" → "2.2.19").
QByteArray updateNextText(const QByteArray &text) {
    // split() gives at least one part, so last() is valid even for an empty text. There is no
    // carry: "2.9" becomes "2.10". A last part that is not a number counts as 0 and becomes 1.
    QList<QByteArray> parts = text.split('.');
    parts.last() = QByteArray::number(parts.last().toInt() + 1);
    return parts.join('.');
}

// A version text as numbers, for comparing ("2.2.19" → 2, 2, 19).
QList<int> updateTextParts(const QString &text) {
    // An empty list means "not a version": a single part that is no number, as in "2.x" or an
    // empty text, rejects the whole.
    QList<int> parts;
    for (const QString &part : text.split(QLatin1Char('.'))) {
        bool ok = false;
        parts << part.toInt(&ok);
        if (!ok) return {};
    }
    return parts;
}

// Serialises the files in a fixed order of fields that a reader must follow exactly. Integers are
// big-endian, QDataStream's default, and the pinned stream version keeps the layout the same under
// newer Qt releases. Each file's size appears twice, once written here and once as the prefix
// QDataStream gives a QByteArray: the data "x" is written as 1, 1, then the byte.
QByteArray updateFileList(quint32 version, const QList<UpdateEntry> &files) {
    QByteArray list;
    QDataStream stream(&list, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_1);
    stream << version << quint32(files.size());
    for (const UpdateEntry &file : files)
        stream << file.name << quint32(file.data.size()) << file.data << file.executable;
    return list;
}

// Packs the whole input into one xz stream in memory. Returns nothing when the encoder cannot
// start or stops before the end of the stream, so a partial result never leaves here.
std::optional<QByteArray> updateCompress(const QByteArray &input) {
    lzma_mt options{};
    options.threads = 2;
    // The fastest preset: a whole bundle is packed while the service starts, and size matters less
    // than time.
    options.preset = 0;
    options.check = LZMA_CHECK_CRC64;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_stream_encoder_mt(&stream, &options) != LZMA_OK) return std::nullopt;
    QByteArray output;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<const uint8_t *>(input.constData());
    stream.avail_in = size_t(input.size());
    // All input is handed over at once, so LZMA_FINISH applies from the first call. Each round
    // takes up to 1 MiB of output; avail_out tells how much of the chunk stayed unused. The last
    // round returns LZMA_STREAM_END, and its bytes are appended before the loop ends.
    lzma_ret result = LZMA_OK;
    do {
        stream.next_out = reinterpret_cast<uint8_t *>(chunk.data());
        stream.avail_out = size_t(chunk.size());
        result = lzma_code(&stream, LZMA_FINISH);
        output.append(chunk.constData(), chunk.size() - int(stream.avail_out));
    } while (result == LZMA_OK);
    lzma_end(&stream);
    if (result != LZMA_STREAM_END) return std::nullopt;
    return output;
}

// The signed package of a file list: signature, SHA-1 digest, unpacked size, xz body.
QByteArray updatePackage(const QByteArray &list, EVP_PKEY *key) {
    // The layout has no length fields for its head: bytes 0 to 127 are the signature, 128 to 147
    // the digest, 148 to 151 the unpacked size, and the xz stream follows. An empty result stands
    // for any failure.
    const std::optional<QByteArray> packed = updateCompress(list);
    if (!packed) return QByteArray();
    QByteArray body(4, '\0');
    // Little-endian, unlike the integers inside the list: a list of 1000 bytes gives E8 03 00 00.
    // The digest is taken afterwards and so covers this size as well as the packed data.
    qToLittleEndian<qint32>(qint32(list.size()), body.data());
    body += *packed;
    const QByteArray digest = QCryptographicHash::hash(body, QCryptographicHash::Sha1);
    QByteArray signature(EVP_PKEY_get_size(key), '\0');
    size_t length = size_t(signature.size());
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new(key, nullptr);
    // EVP_PKEY_sign() takes a finished digest and does not hash by itself; naming SHA-1 makes it
    // wrap those 20 bytes as a PKCS #1 signature of that hash. The length must be 128 bytes, which
    // only a 1024-bit RSA key gives.
    const bool ok =
        context && EVP_PKEY_sign_init(context) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1 &&
        EVP_PKEY_CTX_set_signature_md(context, EVP_sha1()) == 1 &&
        EVP_PKEY_sign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                      reinterpret_cast<const unsigned char *>(digest.constData()),
                      size_t(digest.size())) == 1 &&
        length == 128;
    EVP_PKEY_CTX_free(context);
    return ok ? signature + digest + body : QByteArray();
}

QByteArray updatePublicPem(EVP_PKEY *key) {
    BIO *bio = BIO_new(BIO_s_mem());
    if (!bio) return QByteArray();
    QByteArray pem;
    if (PEM_write_bio_PUBKEY(bio, key) == 1) {
        char *data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        pem = QByteArray(data, int(size));
    }
    BIO_free(bio);
    return pem;
}

// The bundle's files as the package names them: every regular file but the deployment file
// of the run (and what the run writes beside it) and the version file, which the package
// brings anew.
std::optional<QList<UpdateEntry>> updateBundleFiles(const QString &bundle) {
    QList<UpdateEntry> files;
    const QDir root(bundle);
    // Hidden files are included; symbolic links are left out, so the package holds only plain
    // files.
    QDirIterator walk(bundle, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QString relative = root.relativeFilePath(path);
        if (relative.startsWith(QLatin1String("Contents/Resources/deployment.ini")) ||
            relative == QLatin1String("Contents/Resources/version")) {
            continue;
        }
        QFile file(path);
        // One unreadable file fails the whole collection, since a package with a gap would install
        // an incomplete program.
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        files << UpdateEntry{QLatin1String(kUpdateTop) + relative, file.readAll(),
                             QFileInfo(path).isExecutable()};
    }
    // A missing folder also ends here: the iterator finds nothing in it and reports no error.
    if (files.isEmpty()) return std::nullopt;
    return files;
}

UpdateEntry updateVersionEntry(int version, const QByteArray &text, const QByteArray &module) {
    BundleVersion bundleVersion;
    bundleVersion.version = version;
    bundleVersion.text = text;
    bundleVersion.module = module;
    return {QLatin1String(kUpdateVersionName), bundleVersionContents(bundleVersion), false};
}

} // namespace

// These names double as path segments: offerUpdate() registers a faulty package under
// "/updates/<name>/" and puts the chosen name into the offered address. A new name needs a row
// there too.
const QStringList &TessalyService::updateFaults() {
    static const QStringList faults{QStringLiteral("signature"), QStringLiteral("truncated"),
                                    QStringLiteral("outside"), QStringLiteral("module")};
    return faults;
}

QString TessalyService::updateKeyFile() const {
    return folder() + QStringLiteral("/update-public.pem");
}

// Runs within start(), once the server folder exists and m_app listens, because it writes the key
// file and needs the port. It builds the good package and all the faulty ones at every start; the
// options only decide which address is offered.
bool TessalyService::offerUpdate(QString *error) {
    const QString bundle = QFileInfo(m_options.offerUpdate).absoluteFilePath();
    BundleVersion current;
    // The version compiled into this program stands in when the bundle has no version file or it
    // cannot be parsed.
    current.version = BuiltAppVersion;
    current.text = BuiltAppVersionStr;
    QFile versionFile(bundleVersionPath(bundle));
    if (versionFile.open(QIODevice::ReadOnly)) {
        if (const std::optional<BundleVersion> read = parseBundleVersion(versionFile.read(256)))
            current = *read;
    }
    const int version = current.version + 1;
    m_updateText = updateNextText(current.text);

    // The size is tied to updatePackage(), which accepts only 128-byte signatures; another size
    // would make every package empty. The private half stays in memory and goes when this method
    // returns, so all signing happens here.
    const UpdatePkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(1024)));
    const QByteArray pem = key ? updatePublicPem(key.get()) : QByteArray();
    if (pem.isEmpty()) {
        *error = QStringLiteral("cannot make the update signing key");
        return false;
    }
    QFile::remove(updateKeyFile()); // a kept folder's key of an earlier start
    QFile keyFile(updateKeyFile());
    if (!keyFile.open(QIODevice::WriteOnly) || keyFile.write(pem) != pem.size()) {
        *error = QStringLiteral("cannot write ") + updateKeyFile();
        return false;
    }
    // Closing flushes the buffered text, so the file is complete before its path is announced.
    keyFile.close();

    std::optional<QList<UpdateEntry>> files = updateBundleFiles(bundle);
    if (!files) {
        *error = QStringLiteral("no bundle to offer at ") + bundle;
        return false;
    }
    *files << updateVersionEntry(version, m_updateText, BuiltModule);
    const QByteArray package = updatePackage(updateFileList(quint32(version), *files), key.get());

    // The faulty packages are small ones of their own: a version file and a note.
    const UpdateEntry note{QStringLiteral("Semavra.app/Contents/Resources/update-note.txt"),
                           "A note of the update.\n", false};
    const UpdateEntry ownVersion = updateVersionEntry(version, m_updateText, BuiltModule);
    QByteArray badSignature =
        updatePackage(updateFileList(quint32(version), {ownVersion, note}), key.get());
    // Copied before the flip below, so this one keeps its valid signature and fails only by being
    // cut short. The write to badSignature detaches it from this copy.
    const QByteArray truncated = badSignature;
    // Byte 5 lies in the signature, so digest and body still agree and only the signature check
    // can tell.
    if (badSignature.size() > 5) badSignature[5] = char(badSignature[5] ^ 0x20);
    // Signed correctly; its only fault is an entry whose path climbs to the parent of the folder
    // that holds the bundle.
    const QByteArray outside = updatePackage(
        updateFileList(quint32(version),
                       {ownVersion, {QStringLiteral("Semavra.app/../../outside.txt"), "x", false}}),
        key.get());
    // Also signed correctly, but its version file names another platform's module.
    const QByteArray otherModule = updatePackage(
        updateFileList(quint32(version),
                       {updateVersionEntry(version, m_updateText,
                                           QByteArray(BuiltModule) == "mac" ? "linux" : "mac"),
                        note}),
        key.get());
    // badSignature needs no test of its own, as truncated is a copy of it.
    if (package.isEmpty() || truncated.isEmpty() || outside.isEmpty() || otherModule.isEmpty()) {
        *error = QStringLiteral("cannot sign the update packages");
        return false;
    }

    // For module "mac" and version 30 this gives "zmacupd30".
    const QByteArray name = "z" + QByteArray(BuiltModule) + "upd" + QByteArray::number(version);
    const QByteArray otherName = "z" +
                                 QByteArray(QByteArray(BuiltModule) == "mac" ? "linux" : "mac") +
                                 "upd" + QByteArray::number(version);
    const QByteArray binary = "application/octet-stream";
    m_app->setRawRow("/updates/" + name,
                     HttpTestServer::response(200, package, {{"Content-Type", binary}}));
    m_app->setRawRow("/updates/signature/" + name,
                     HttpTestServer::response(200, badSignature, {{"Content-Type", binary}}));
    // The connection ends halfway through the length it announced.
    m_app->setRawRow(
        "/updates/truncated/" + name,
        HttpTestServer::response(
            200, truncated.left(truncated.size() / 2),
            {{"Content-Type", binary}, {"Content-Length", QByteArray::number(truncated.size())}},
            false));
    m_app->setRawRow("/updates/outside/" + name,
                     HttpTestServer::response(200, outside, {{"Content-Type", binary}}));
    m_app->setRawRow("/updates/module/" + otherName,
                     HttpTestServer::response(200, otherModule, {{"Content-Type", binary}}));

    const QString base = QStringLiteral("https://127.0.0.1:%1/updates/").arg(m_app->port());
    const QString fault = m_options.offerUpdateFault;
    // Without a fault the address is base plus name; with "signature" it is base, "signature/" and
    // name. The module fault uses otherName because its row is registered under that name.
    m_updateUrl = base + (fault.isEmpty() ? QString() : fault + QLatin1Char('/')) +
                  QString::fromLatin1(fault == QLatin1String("module") ? otherName : name);
    // Capturing this is sound because the destructor resets m_app, and the handler with it, while
    // the object still exists.
    m_app->setJsonHandler("/app/firmware/upgrade", [this](const HttpTestServer::Request &request) {
        return updateCheckAnswer(request);
    });
    m_print(QStringLiteral("update %1 %2").arg(QString::fromLatin1(m_updateText), m_updateUrl));
    m_print(QStringLiteral("update-key %1").arg(updateKeyFile()));
    return true;
}

QByteArray TessalyService::updateCheckAnswer(const HttpTestServer::Request &request) const {
    // The package is for the client's platform and newer than what it runs; else the client
    // hears that it is the latest.
    const QUrlQuery query(QString::fromUtf8(request.query()));
    // Compared as numbers from left to right, so 2.2.9 is older than 2.2.19, which a text
    // comparison would reverse. A missing or malformed current_version gives an empty list and the
    // answer that there is nothing newer; so does a client that already runs the offered version.
    const QList<int> running =
        updateTextParts(query.queryItemValue(QStringLiteral("current_version")));
    const QList<int> offered = updateTextParts(QString::fromLatin1(m_updateText));
    if (query.queryItemValue(QStringLiteral("module")) != QLatin1String(BuiltModule) ||
        running.isEmpty() || !(running < offered)) {
        return QJsonDocument(QJsonObject{{QStringLiteral("result_code"), 1}})
            .toJson(QJsonDocument::Compact);
    }
    // The address may be that of a faulty package; the answer looks the same either way, so the
    // client meets the fault only when it fetches or checks the package.
    const QJsonObject info{
        {QStringLiteral("firmware_url"), m_updateUrl},
        {QStringLiteral("release_notes"),
         QStringLiteral("Version %1 of the local service.").arg(QString::fromLatin1(m_updateText))},
        {QStringLiteral("version"), QString::fromLatin1(m_updateText)}};
    return QJsonDocument(
               QJsonObject{{QStringLiteral("result_code"), 0}, {QStringLiteral("info"), info}})
        .toJson(QJsonDocument::Compact);
}

} // namespace TestServers
