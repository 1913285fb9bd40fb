#include "webhelper/lanternix/RequestKey.h"

#include <QUuid>

QString newRequestKey() { return QUuid::createUuid().toString(QUuid::Id128); }
