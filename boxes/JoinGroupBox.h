#pragma once

// The own user's application to join a group, with an optional comment for the group's
// owner. The answer is awaited: success refreshes the join-application records and closes
// the box; a time-out shows "Orvo service unavailable, please retry", an error reply the
// server's description (possibly empty), and the box stays open with the comment. Another
// submit sends another application with a handler of its own. Once the box starts closing
// its handlers let go of it, so a late answer reaches nothing.
//
// User-interface thread only.

#include "boxes/CommentRequestBox.h"
#include "protocol/XmppResultHandler.h"

namespace Xmpp {
class Peer;
}

class JoinGroupBox : public CommentRequestBox, public Xmpp::XmppCallBack {
    Q_OBJECT

public:
    explicit JoinGroupBox(Xmpp::Peer *group);

    void startHide() override;

    void applicationResult(Xmpp::XmppResult result, JxStanza *reply);

protected:
    void submitComment(const QString &comment) override;

private:
    QString _groupName;
};
