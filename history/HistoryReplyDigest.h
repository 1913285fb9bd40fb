#pragma once

// Who wrote the message a reply quotes, as the reply block names it.

#include <QString>

// The quoted sender's user name: the part of the sender's address before the first "@" (all
// of it when there is none).
QString replyQuotedUser(const QString &src);
