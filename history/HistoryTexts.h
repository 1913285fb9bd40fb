#pragma once

// The texts the chat screen shows of a message by uid (the reply and forward bars, with the
// bar's picture), and the shared parse options of message, name, chat-list, link-preview and
// service texts, set once at start.
//
// User-interface thread only.

#include "ui/images/images.h"
#include "ui/text/TextParseOptions.h"

#include <QString>

class History;

namespace Xmpp {
class Peer;
}

// The one-line text of the uid's message: by its kind for media, cards, polls, reviews,
// articles and shares, the text itself with its line breaks taken out; empty without the
// stored message, its chat's peer or its sender's. Never markup: callers show it as plain
// text.
QString gInReplyText(const QString &uid);
QString gFrowardText(const QString &uid);
// The message is a file, picture or video.
bool gIsMedia(const QString &uid);
// Its media record has a thumbnail to make the bar's picture from.
bool gHasReplyPreview(const QString &uid);
// The bar's picture (possibly still null while the thumbnail loads).
ImagePtr gReplyPreview(const QString &uid);

extern TextParseOptions _textNameOptions;
extern TextParseOptions _textDlgOptions;
extern TextParseOptions _historyTextOptions;
extern TextParseOptions _historyBotOptions;
extern TextParseOptions _historyTextNoMonoOptions;
extern TextParseOptions _historyBotNoMonoOptions;
extern TextParseOptions _webpageTitleOptions;
extern TextParseOptions _webpageDescriptionOptions;
extern TextParseOptions _historySrvOptions;

// Fills the options' computed limits and directions from the style table and the language;
// once at start, after the style table exists.
void historyInit();

const TextParseOptions &itemTextOptions(History *history, Xmpp::Peer *peer);
const TextParseOptions &itemTextNoMonoOptions(History *history, Xmpp::Peer *peer);
