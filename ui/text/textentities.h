#pragma once

// Entity detection: web and e-mail addresses (checked against the link sets), and on
// request mentions, hashtags, bot commands, inline code and preformatted blocks.

#include "ui/text/EntityInText.h"

#include <QList>

class QRegularExpression;
class QString;

// The entities of `text`, ordered by offset, without overlaps, each inside the text.
// `flags` are TextParseFlags; only TextParseMentions, TextParseHashtags,
// TextParseBotCommands and TextParseMono are read (addresses are always looked for).
// With TextParseMono the backtick fences are removed from `text`, preformatted blocks lose
// their blank edges and get lines of their own, and the offsets refer to the edited text.
// With `rich` the text may carry in-text commands: nothing that would begin inside a
// well-formed command is reported, and the command marker before a block is no space.
QList<EntityInText> textParseEntities(QString &text, int flags, bool rich = false);

// Expressions shared with the message input, the bot-command click, the hashtag store and
// the link confirmation box. Callers only match with them.
const QRegularExpression &reDomain();
const QRegularExpression &reMailName();
const QRegularExpression &reMailStart();
const QRegularExpression &reHashtag();
const QRegularExpression &reBotCommand();

// Where a web address that leaves its host at `from` ends: before a link end, before a run of
// trailing punctuation that ends the text or stands before a link end, and before a closing
// bracket that has no opening one of its kind (or before the opening one of another kind).
int textLinkEnd(const QString &text, int from);

// How many expression searches detection has made in this process. Detection searches an
// expression again only when its last match lies behind the walk, so this grows with the
// number of candidates, not with the text's length times their number.
quint64 textEntitySearchCount();
