#pragma once

// The own user's request to another user to become a contact: a roster subscription that
// carries the comment as its text. The box closes as soon as the request is written; when it
// cannot be written (the connection is down) it shows "Internal server error." and stays
// open with the comment for another try. No answer of the other user is awaited.
//
// User-interface thread only.

#include "boxes/CommentRequestBox.h"

namespace Xmpp {
class Peer;
}

class SubscribeUserBox : public CommentRequestBox {
    Q_OBJECT

public:
    explicit SubscribeUserBox(Xmpp::Peer *user);

protected:
    void submitComment(const QString &comment) override;

private:
    QString _userName;
};
