/*
 * Asks to join a group with a comment from the user and reports the outcome in the same box.
 * submitComment() sends the application with a callback to applicationResult(), which closes the
 * box on success and otherwise shows an error at the field, leaving it open. Callbacks are revoked
 * before the box goes away.
 */
#include "boxes/JoinGroupBox.h"

#include "lang/lang.h"
#include "protocol/GroupManagementIqs.h"
#include "session/login/XmppManager.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"

namespace {

// A null peer, or one that is not a group, gives an empty name and a bare "@".
CommentRequestBox::Texts joinTexts(Xmpp::Peer *group) {
    const Xmpp::Group *known = group ? group->asGroup() : nullptr;
    return {lang(lng_join_group_title),
            lang(lng_join_group_submit_application),
            lang(lng_join_group_application_comments),
            lang(lng_join_group_application_hint),
            known ? known->displayName() : QString(),
            QStringLiteral("@") + (known ? known->orvoId() : QString())};
}

} // namespace

JoinGroupBox::JoinGroupBox(Xmpp::Peer *group)
    : CommentRequestBox(group, joinTexts(group)),
      _groupName(group && group->asGroup() ? group->asGroup()->name() : QString()) {}

void JoinGroupBox::startHide() {
    // Whatever answer is still on its way finds nobody: the box is going.
    revokeCallbacks();
    CommentRequestBox::startHide();
}

void JoinGroupBox::submitComment(const QString &comment) {
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager || _groupName.isEmpty()) return;
    manager->joinGroupApplication(_groupName, comment,
                                  resultCallback(&JoinGroupBox::applicationResult));
}

void JoinGroupBox::applicationResult(Xmpp::XmppResult result, JxStanza *reply) {
    if (result == Xmpp::XmppResultSuccess) {
        if (Xmpp::XmppManager *manager = Xmpp::manager()) manager->fetchGroupApplicationRecords();
        revokeCallbacks();
        onClose();
        return;
    }
    // Handled before the reply is looked at, as a timeout has its own message.
    if (result == Xmpp::XmppResultTimeout) {
        showFieldError(lang(lng_orvo_passcode_service_unavailable));
        return;
    }
    // The cast gives null for a missing reply or one of another type; the error text is then
    // empty.
    const auto *iq = dynamic_cast<const Xmpp::GroupJoinApplicationIq *>(reply);
    showFieldError(iq ? iq->resultInfo() : QString());
}
