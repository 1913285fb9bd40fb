#pragma once

// The small shared types of the history model: how a message enters a history, the kinds of
// the media overview and of media elements, and the chat-list sort key.

#include "core/MediaOverviewType.h"

#include <QDateTime>
#include <QtGlobal>

// How a message enters a history: new (counts as unread and may notify), the conversation's
// last message for the chat list, or an existing one (registered only).
enum NewMessageType {
    NewMessageUnread = 0,
    NewMessageLast = 1,
    NewMessageExisting = 2,
};

// The kind numbers of media elements (2, 6 and 7 are not used).
enum HistoryMediaType {
    MediaTypePhoto = 0,
    MediaTypeVideo = 1,
    MediaTypeContact = 3,
    MediaTypeAudio = 4,
    MediaTypeDocument = 5,
    MediaTypeWebPage = 8,
    MediaTypeVote = 9,
    MediaTypeReview = 10,
    MediaTypeArticles = 11,
    MediaTypeArticle = 12,
    MediaTypeShare = 13,
};

// photo, video, voice and file to their overview kinds, anything else to OverviewCount. A
// file that is a song belongs to OverviewSongs: the caller applies that rule.
MediaOverviewType mediaToOverviewType(int mediaType);

// A whole item selected (its text and its media); any other selection value is a text range,
// from in the upper 16 bits and the position after the last symbol in the lower.
constexpr quint32 FullItemSel = 0xFFFFFFFF;

// Where a message item paints its time and receipt block: inside the bubble, or over an image
// on a rounded background of its own.
enum InfoDisplayType {
    InfoDisplayInBubble = 0,
    InfoDisplayOnImage = 1,
};

// What a point of an item or media element is over: nothing special, a text, or the time and
// receipt block.
enum HistoryCursorState {
    HistoryDefaultCursorState = 0,
    HistoryInTextCursorState = 1,
    HistoryInDateCursorState = 2,
};

// The chat-list key: the top order (0xFFFF the chat with oneself, 10 a pinned chat, else 0)
// in bits 63–48, the Unix seconds of the date in bits 47–16 and a process-wide sequence
// number in bits 15–0. A larger key sorts higher; among keys of one top order and second the
// later one placed sorts higher. The sequence starts at 0x8000 and is incremented before
// each use (so the first key of a run carries 0x8001), wrapping after 0xFFFF. Built in
// unsigned arithmetic; a date before 1970 counts as 0 seconds, one after 2106 as the last
// second that fits.
quint64 dialogPosFromDate(const QDateTime &date, int topOrder);
