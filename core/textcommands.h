#pragma once

// In-text commands: formatting, links, colour marks, reserved room and the tag slots of
// language strings travel inside a text's one string as short runs of UTF-16 units,
//   U+0010, code, arguments..., U+0010,
// where every argument is a number stored directly in one code unit (never as digits).
// The closing marker is found by counting arguments, never by searching, so an argument
// may itself be 0x0010. A run that breaks a rule is no command: its units stay text.
//
// Also the three preparations of a string that is about to become a rich text.

#include "core/textchars.h"

#include <QString>

enum TextCommands : ushort {
    TextCommandBoldOn = 0x01,
    TextCommandBoldOff = 0x02,
    TextCommandItalicOn = 0x03,
    TextCommandItalicOff = 0x04,
    TextCommandUnderlineOn = 0x05,
    TextCommandUnderlineOff = 0x06,
    TextCommandLinkByIndex = 0x07, // 1 argument: the 1-based link index (0 ends the link)
    TextCommandLinkByUrl = 0x08,   // 1 + n arguments: the length n, then n units of a URL
    TextCommandColorOn = 0x09,     // 4 arguments: red, green, blue, alpha, each below 0x100
    TextCommandColorOff = 0x0A,
    TextCommandSkipBlock = 0x0B, // 2 arguments: width and height in pixels
    TextCommandTagSlot = 0x20,   // 1 argument: 0x20 + the tag's index in the language table
    // Every other code takes no argument; such a command is well-formed and means nothing.
};

// Largest link index a command may carry, and the first URL length it may not.
constexpr ushort TextCommandMaxLinkIndex = 0x7FFF;
constexpr int TextCommandUrlLengthLimit = 0x1000;

// When a well-formed command starts at `from` and ends before `end`, the position just
// after its closing marker; otherwise `from` itself. Reads only inside [from, end). The
// link-by-URL command counts only when `allowUrl` is set.
const QChar *textSkipCommand(const QChar *from, const QChar *end, bool allowUrl = true);

// Builders; each returns a fresh string.
QString textcmdSkipBlock(ushort width, ushort height);
QString textcmdStartLink(ushort index);
// The empty string for a URL of TextCommandUrlLengthLimit units or more.
QString textcmdStartLink(const QString &url);
QString textcmdStopLink();
QString textcmdLink(ushort index, const QString &text);
QString textcmdLink(const QString &url, const QString &text);
QString textcmdStartColor(uchar red, uchar green, uchar blue, uchar alpha = 255);
QString textcmdStopColor();

// A copy for one-line display: with `trim`, the characters of chIsTrimmed under the
// plain-text rule (the command marker included, whatever `rich` says) cut from both ends;
// then every newline replaced by a space.
QString textOneLine(const QString &text, bool trim = true, bool rich = false);

// A copy with every command marker replaced by a space, so that a text from outside can
// never carry a command. The length does not change.
QString textClean(const QString &text);

// A copy to embed in the square-bracket markup: markers become spaces, and every
// backslash and "[" gets a backslash before it.
QString textRichPrepare(const QString &text);
