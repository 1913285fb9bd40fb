/*
 * Passes a left click on to the handler, if there is one.
 */
#include "webhelper/lanternix/ILink.h"

void ILink::clicked(Qt::MouseButton button, const Handler &handler, const char *action) const {
    if (button == Qt::LeftButton && handler) handler(QString::fromLatin1(action), _fileKey);
}
