#pragma once

// Animated GIF fixtures written by python3-PIL, for tests of what plays inline. Header-only.

#include "support/PythonScript.h"

#include <QDebug>

namespace TestSupport {

// An animated GIF of `frames` 8x8 frames at `path`; false (with the reason logged) when
// Python or PIL could not write it.
inline bool writeGif(const QString &path, int frames) {
    const QString code = QStringLiteral(
        "import sys\n"
        "from PIL import Image\n"
        "n = int(sys.argv[2])\n"
        "frames = [Image.new('RGB', (8, 8), (40 * i, 255 - 60 * i, 90)) for i in range(n)]\n"
        "frames[0].save(sys.argv[1], save_all=n > 1, append_images=frames[1:], duration=80, "
        "loop=0)\n");
    const PythonResult result = runPython(code, {path, QString::number(frames)});
    if (!result.ok) qWarning() << result.error;
    return result.ok;
}

} // namespace TestSupport
