/*
 * Turns the bytes of a settings file into one flat table of texts. Opening checks that the path is
 * a readable regular file of bounded size and hands its bytes to the parser, which decodes them,
 * looks for control characters and then walks the lines while remembering the current section. The
 * first fault ends the walk, so a half-filled table never reaches a caller.
 */
#include "core/deploymentfile.h"

#include "core/texthelpers.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A deployment file is a few lines; anything larger is not one.
constexpr qint64 kMaxFileSize = 64 * 1024;

// Letters and digits of other scripts pass too. A '/' does not, so the only slash in a stored key
// is the one parse puts between section and key.
bool validKey(const QString &key) {
    if (key.isEmpty()) return false;
    for (const QChar c : key) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') ||
              c == QLatin1Char('.')))
            return false;
    }
    return true;
}

} // namespace

std::optional<DeploymentFile> DeploymentFile::open(const QString &path, QString *error) {
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("deployment settings file %1: not readable").arg(path);
        return std::nullopt;
    }
    // Tested before readAll, so an oversized file is not loaded; exactly 65,536 bytes still pass.
    if (file.size() > kMaxFileSize) {
        if (error)
            *error = QStringLiteral("deployment settings file %1: larger than %2 bytes")
                         .arg(path)
                         .arg(kMaxFileSize);
        return std::nullopt;
    }
    return parse(file.readAll(), path, error);
}

std::optional<DeploymentFile> DeploymentFile::parse(const QByteArray &bytes, const QString &name,
                                                    QString *error) {
    auto fail = [&](const QString &why) {
        if (error) *error = QStringLiteral("deployment settings file %1: %2").arg(name, why);
        return std::nullopt;
    };
    const std::optional<QString> decoded = strictUtf8(bytes);
    if (!decoded) return fail(QStringLiteral("not UTF-8 text"));
    const QString &text = *decoded;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\r') &&
            c != QLatin1Char('\t'))
            return fail(QStringLiteral("holds control characters"));
    }

    DeploymentFile out;
    QString section;
    // Splitting at '\n' leaves the '\r' of a CRLF line end, which trimmed() takes off below.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        const QString where = QStringLiteral("line %1: ").arg(i + 1);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return fail(where + QStringLiteral("section not closed"));
            section = line.mid(1, line.size() - 2).trimmed();
            if (!validKey(section)) return fail(where + QStringLiteral("bad section name"));
            continue;
        }
        // The first '=' divides the line: "url = a=b" gives the key "url" and the value "a=b".
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) return fail(where + QStringLiteral("neither a section nor key = value"));
        const QString key = line.left(eq).trimmed();
        if (!validKey(key)) return fail(where + QStringLiteral("bad key name"));
        QString value = line.mid(eq + 1).trimmed();
        // One pair of quotes comes off after the trimming, which lets a quoted value keep its
        // outer spaces. The size test leaves a lone quote as it is.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
            value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // A key set twice keeps its last value.
        out._values.insert(section.isEmpty() ? key : section + QLatin1Char('/') + key, value);
    }
    return out;
}
