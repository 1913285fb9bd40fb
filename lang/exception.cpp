#include "lang/exception.h"

#include "core/logs.h"

Exception::Exception(const QString &message, bool isFatal)
    : _fatal(isFatal), _message(message.toUtf8()) {
    LOG_W(QStringLiteral("Exception: %1").arg(message));
}

Exception::~Exception() = default;

const char *Exception::what() const noexcept { return _message.constData(); }
