// libFuzzer target (built only with clang) for the language-file loader: any bytes as a
// ".strings" file a user may pick. The loader stops at the first fault with one error; the
// plain texts of a file it read (those without tags) are written back, escaped, and read again
// to the same texts.

#include "lang/lang.h"
#include "lang/langloaderplain.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir *gFolder = nullptr;

QString writeInput(const QString &name, const QByteArray &bytes) {
    const QString path = gFolder->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::abort();
    }
    return path;
}

bool plain(const QString &value) {
    for (const QChar c : value)
        if (c.unicode() < 0x20 && c != QLatin1Char('\n')) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication application(*argc, *argv);
    gFolder = new QTemporaryDir();
    if (!gFolder->isValid()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const LangLoaderPlain loader(writeInput(QStringLiteral("in.strings"), bytes),
                                 LangLoaderRequest(lngkeys_cnt));
    if (loader.errors().count(QLatin1Char('\n')) > 1) std::abort(); // the first fault only
    if (!loader.errors().isEmpty()) return 0;

    QByteArray again;
    QMap<LangKey, QString> expected;
    const QMap<LangKey, QString> found = loader.found();
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        // Tags are kept in the loader's own markers, and a value with tags may be kept under
        // its key's tagged form ("<key>__tagged"), which no file names.
        if (!plain(it.value()) || QByteArray(langKeyName(it.key())).contains("__")) continue;
        QByteArray value = it.value().toUtf8();
        value.replace('\\', "\\\\").replace('"', "\\\"").replace('{', "\\{").replace('\n', "\\n");
        again += QByteArray("\"") + langKeyName(it.key()) + "\" = \"" + value + "\";\n";
        expected.insert(it.key(), it.value());
    }
    if (again.isEmpty()) return 0;
    const LangLoaderPlain back(writeInput(QStringLiteral("again.strings"), again),
                               LangLoaderRequest(lngkeys_cnt));
    if (!back.errors().isEmpty() || back.found() != expected) std::abort();
    return 0;
}
