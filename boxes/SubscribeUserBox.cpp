#include "boxes/SubscribeUserBox.h"

#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/peer/Peer.h"
#include "session/peer/User.h"

namespace {

CommentRequestBox::Texts subscribeTexts(Xmpp::Peer *user) {
    const Xmpp::User *known = user ? user->asUser() : nullptr;
    return {lang(lng_subscribe_user_title),           lang(lng_subscribe_user_submit_application),
            lang(lng_subscribe_user_comments),        lang(lng_subscribe_user_hint),
            known ? known->displayName() : QString(), known ? known->remark() : QString()};
}

} // namespace

SubscribeUserBox::SubscribeUserBox(Xmpp::Peer *user)
    : CommentRequestBox(user, subscribeTexts(user)),
      _userName(user && user->asUser() ? user->asUser()->name() : QString()) {}

void SubscribeUserBox::submitComment(const QString &comment) {
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (manager && !_userName.isEmpty() && manager->subscribeUser(_userName, comment)) {
        onClose();
        return;
    }
    showFieldError(lang(lng_server_error));
}
