#include "main/dialogs/dialogshost.h"

#include <QDropEvent>

namespace {
DialogsHost *gHost = nullptr;
}

DialogsHost::~DialogsHost() = default;

bool DialogsHost::dragFromThisProgram(const QDropEvent *e) const { return e->source() != nullptr; }

DialogsHost *dialogsHost() { return gHost; }

DialogsHost *setDialogsHost(DialogsHost *host) {
    DialogsHost *before = gHost;
    gHost = host;
    return before;
}
