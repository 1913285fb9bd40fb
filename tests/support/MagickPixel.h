#pragma once

// Reads one pixel of a picture file with ImageMagick ("convert <file> -format
// '%[pixel:p{x,y}]' info:"), an outside check of what was painted and saved. Header-only.

#include <QColor>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

#include <optional>

namespace TestSupport {

inline bool haveMagick() {
    return !QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty();
}

// The pixel as ImageMagick reads it: "srgb(r,g,b)", "srgba(r,g,b,a)", "gray(v)", "graya(v,a)"
// (a in 0..1) or a colour name; nothing when convert fails or prints something else.
inline std::optional<QColor> magickPixel(const QString &file, int x, int y) {
    QProcess convert;
    convert.start(QStringLiteral("convert"),
                  {file, QStringLiteral("-format"),
                   QStringLiteral("%[pixel:p{%1,%2}]").arg(x).arg(y), QStringLiteral("info:")});
    if (!convert.waitForFinished(30000) || convert.exitCode() != 0) return std::nullopt;
    const QString out = QString::fromUtf8(convert.readAllStandardOutput()).trimmed();
    static const QRegularExpression rgb(QStringLiteral(
        "^s?rgba?\\((\\d+(?:\\.\\d+)?),(\\d+(?:\\.\\d+)?),(\\d+(?:\\.\\d+)?)(?:,([\\d.]+))?\\)$"));
    const QRegularExpressionMatch m = rgb.match(out);
    if (m.hasMatch()) {
        const double alpha = m.captured(4).isEmpty() ? 1. : m.captured(4).toDouble();
        return QColor(qRound(m.captured(1).toDouble()), qRound(m.captured(2).toDouble()),
                      qRound(m.captured(3).toDouble()), qRound(alpha * 255));
    }
    static const QRegularExpression gray(
        QStringLiteral("^graya?\\((\\d+(?:\\.\\d+)?)(?:,([\\d.]+))?\\)$"));
    const QRegularExpressionMatch g = gray.match(out);
    if (g.hasMatch()) {
        const int v = qRound(g.captured(1).toDouble());
        const double alpha = g.captured(2).isEmpty() ? 1. : g.captured(2).toDouble();
        return QColor(v, v, v, qRound(alpha * 255));
    }
    if (out == QLatin1String("none")) return QColor(0, 0, 0, 0);
    const QColor named(out);
    if (named.isValid()) return named;
    return std::nullopt;
}

} // namespace TestSupport
