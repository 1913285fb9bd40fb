/*
 * Looks the signed-in content up anew at each request instead of keeping a pointer, so it copes
 * with content that comes and goes.
 */
#include "program/ContentComposerHost.h"

#include "app/appaccessors.h"
#include "main/mainpages.h"
#include "main/mainwidget.h"
#include "session/peer/Peer.h"

namespace {

// Null when there is no main object or it is not a MainWidget, so callers test it.
MainWidget *content() { return qobject_cast<MainWidget *>(App::main()); }

} // namespace

ContentComposerHost::ContentComposerHost(AudioCaptureRecorder::Lookup lookup)
    : _recorder(std::move(lookup)) {}

void ContentComposerHost::activateContent() {
    if (MainWidget *main = content()) main->activate();
}

QString ContentComposerHost::openChatName() const {
    MainWidget *main = content();
    MainHistory *chat = main ? main->historyWidget() : nullptr;
    Xmpp::Peer *peer = chat ? chat->peer() : nullptr;
    return peer ? peer->name() : QString();
}
