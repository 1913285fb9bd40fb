#pragma once

// Runs an outside program of a picture check (ImageMagick's import, convert and compare) and
// counts the pixels in which two pictures differ by ImageMagick's compare. Header-only.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestSupport {

// The program's standard output (its standard error in `errors`); empty when it did not end
// within 20 s, in which case it is killed.
inline QString runTool(const QString &program, const QStringList &args, QString *errors = nullptr) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return QString();
    }
    if (errors) *errors = QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The pixels of two pictures that differ by more than the fuzz ("12%"); -1 when compare
// could not tell.
inline qint64 magickDifferingPixels(const QString &a, const QString &b, const QString &fuzz) {
    QString errors;
    runTool(QStringLiteral("compare"),
            {QStringLiteral("-metric"), QStringLiteral("AE"), QStringLiteral("-fuzz"), fuzz, a, b,
             QStringLiteral("null:")},
            &errors);
    bool ok = false;
    const qint64 count = errors.trimmed().section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
    return ok ? count : -1;
}

} // namespace TestSupport
