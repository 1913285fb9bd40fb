#pragma once

#include <QString>

namespace Orvo {

// One cell of a comma-separated line: enclosed in double quotes when it holds a comma,
// otherwise unchanged.
QString correctCSVString(QString text);

} // namespace Orvo
