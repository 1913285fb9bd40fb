#pragma once

#include <QString>

#include <optional>

class QByteArray;

// The text of bytes that must be UTF-8 as a whole: nothing when any sequence is invalid or
// cut short (the toolkit's own decoder would replace such bytes silently).
std::optional<QString> strictUtf8(const QByteArray &bytes);

namespace Orvo {

// One cell of a comma-separated line: enclosed in double quotes when it holds a comma,
// otherwise unchanged.
QString correctCSVString(QString text);

} // namespace Orvo
