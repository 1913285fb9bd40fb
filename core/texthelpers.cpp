#include "core/texthelpers.h"

namespace Orvo {

QString correctCSVString(QString text) {
    if (text.contains(QLatin1Char(','))) return QStringLiteral("\"%1\"").arg(text);
    return text;
}

} // namespace Orvo
