#pragma once

// Runs the independent tools the audio tests take their fixtures and references from:
// Debian's ffmpeg, ffprobe, sox and python3.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace AudioTools {

// Runs `program` with `arguments`, feeding `input`; the standard output, or nothing when the
// program fails.
inline std::optional<QByteArray> run(const QString &program, const QStringList &arguments,
                                     const QByteArray &input = QByteArray()) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(30000)) return std::nullopt;
    if (!input.isEmpty()) process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) return std::nullopt;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// ffmpeg with its banner and chatter off.
inline bool ffmpeg(const QStringList &arguments) {
    return run(QStringLiteral("ffmpeg"),
               QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                           QStringLiteral("error"), QStringLiteral("-y")} +
                   arguments)
        .has_value();
}

// The whole decoded sound of `path` as raw PCM of the given ffmpeg format ("s16le", "u8").
inline QByteArray decodeRaw(const QString &path, const QString &format,
                            const QStringList &extra = {}) {
    return run(QStringLiteral("ffmpeg"),
               QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                           QStringLiteral("error"), QStringLiteral("-i"), path} +
                   extra + QStringList{QStringLiteral("-f"), format, QStringLiteral("-")})
        .value_or(QByteArray());
}

} // namespace AudioTools
