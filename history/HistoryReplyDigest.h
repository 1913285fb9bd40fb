#pragma once

// The two lines of a quoted-reply block, read from the reply fields of the quoting message's
// attachment: who wrote the quoted message and a one-line digest of it. Both are written by a
// peer: callers escape them before parsing them as rich text.

#include <QString>

// The quoted sender's user name: the part of the sender's address before the first "@" (all
// of it when there is none).
QString replyQuotedUser(const QString &src);

// By the quoted message's type: a fixed "… Message Received" text for audio, images, videos,
// files and cards; "[Share]" and the share's trimmed title for a share (an empty title when
// the content is not a JSON object); the quoted content as it stands for every other type.
QString replyDigestText(int quotedType, const QString &quotedContent);
