#include "protocol/PushPayload.h"

#include "core/logs.h"

namespace protobuf {

void refusePushPayload(const QString &push, int length) {
    LOG_W(QStringLiteral("push %1 refused: its payload of %2 bytes does not decode completely")
              .arg(push)
              .arg(length));
}

} // namespace protobuf
