// libFuzzer target (built only with clang) for the deployment file's reader: any bytes, as a
// file beside the program may hold them. A file it accepts is written back as sections and
// quoted values and read again to the same keys and values; a refused file gives its reason
// and nothing else.

#include "core/deploymentfile.h"

#include <QByteArray>
#include <QMap>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QString error;
    const std::optional<DeploymentFile> file =
        DeploymentFile::parse(bytes, QStringLiteral("fuzz.ini"), &error);
    if (!file) {
        if (error.isEmpty()) std::abort(); // a refusal always says why
        return 0;
    }
    // Written back: the keys before any section first, then each section's keys.
    QMap<QString, QString> bare;
    QMap<QString, QMap<QString, QString>> sections;
    for (const QString &key : file->keys()) {
        const int slash = key.indexOf(QLatin1Char('/'));
        if (slash < 0) bare.insert(key, file->value(key));
        else sections[key.left(slash)].insert(key.mid(slash + 1), file->value(key));
    }
    QString text;
    for (auto it = bare.cbegin(); it != bare.cend(); ++it)
        text += it.key() + QStringLiteral(" = \"") + it.value() + QStringLiteral("\"\n");
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        text += QLatin1Char('[') + section.key() + QStringLiteral("]\n");
        for (auto it = section->cbegin(); it != section->cend(); ++it)
            text += it.key() + QStringLiteral(" = \"") + it.value() + QStringLiteral("\"\n");
    }
    const std::optional<DeploymentFile> again =
        DeploymentFile::parse(text.toUtf8(), QStringLiteral("again.ini"), &error);
    if (!again) std::abort();
    QStringList before = file->keys(), after = again->keys();
    before.sort();
    after.sort();
    if (before != after) std::abort();
    for (const QString &key : before)
        if (file->value(key) != again->value(key)) std::abort();
    return 0;
}
