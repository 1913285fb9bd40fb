#include "protocol/UniqueId.h"

#include <QUuid>

namespace Xmpp {

QString uniqueStanzaId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

} // namespace Xmpp
