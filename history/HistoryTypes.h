#pragma once

// The small shared types of the history model: how a message enters a history, the kinds of
// the media overview and of media elements, and the chat-list sort key.

#include <QDateTime>
#include <QtGlobal>

// How a message enters a history: new (counts as unread and may notify), the conversation's
// last message for the chat list, or an existing one (registered only).
enum NewMessageType {
    NewMessageUnread = 0,
    NewMessageLast = 1,
    NewMessageExisting = 2,
};

// The media-overview kinds; OverviewCount means none and is the number of kinds.
enum MediaOverviewType {
    OverviewPhotos = 0,
    OverviewVideos = 1,
    OverviewAudioDocuments = 2,
    OverviewDocuments = 3,
    OverviewAudios = 4,
    OverviewLinks = 5,
    OverviewCount = 6,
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
// file that is a song belongs to OverviewAudioDocuments: the caller applies that rule.
MediaOverviewType mediaToOverviewType(int mediaType);

// The chat-list key: the top order (0xFFFF the chat with oneself, 10 a pinned chat, else 0)
// in bits 63–48, the Unix seconds of the date in bits 47–16 and a process-wide sequence
// number in bits 15–0. A larger key sorts higher; among keys of one top order and second the
// later one placed sorts higher. The sequence starts at 0x8000 and is incremented before
// each use (so the first key of a run carries 0x8001), wrapping after 0xFFFF. Built in
// unsigned arithmetic; a date before 1970 counts as 0 seconds, one after 2106 as the last
// second that fits.
quint64 dialogPosFromDate(const QDateTime &date, int topOrder);
