#pragma once

// Pictures of widgets that tests save, to be looked at, in the build's test-output folder.

#include "support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QPixmap>

namespace TestSupport {

inline QString testOutputDir() {
    const QString dir = binaryDir() + QStringLiteral("/test-output");
    QDir().mkpath(dir);
    return dir;
}

// Saves the picture as <name>.png and returns it as an image in device pixels.
inline QImage saveShot(const QPixmap &pix, const QString &name) {
    const QImage image = pix.toImage().convertToFormat(QImage::Format_ARGB32);
    image.save(testOutputDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

} // namespace TestSupport
