#include "main/dialogs/dialogshost.h"

namespace {
DialogsHost *gHost = nullptr;
}

DialogsHost::~DialogsHost() = default;

DialogsHost *dialogsHost() { return gHost; }

DialogsHost *setDialogsHost(DialogsHost *host) {
    DialogsHost *before = gHost;
    gHost = host;
    return before;
}
