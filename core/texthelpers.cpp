#include "core/texthelpers.h"

#include <QByteArray>
#include <QTextCodec>

namespace Orvo {

QString correctCSVString(QString text) {
    if (text.contains(QLatin1Char(','))) return QStringLiteral("\"%1\"").arg(text);
    return text;
}

} // namespace Orvo

std::optional<QString> strictUtf8(const QByteArray &bytes) {
    QTextCodec::ConverterState state;
    QString text = QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0) return std::nullopt;
    return text;
}
