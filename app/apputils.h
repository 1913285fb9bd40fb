#pragma once

// Small utilities the whole client shares: eliding a text to a pixel width and measuring it,
// format checks of new passwords, public identifiers and digit strings, the hexadecimal form
// of Base64, a text's UTF-8 bytes, a CSV field, the XML bytes of a DOM element, and the queue
// of sent messages that are to be filed into a category of the personal cloud once the server
// accepted them.
//
// The eliders and the width measure lay texts out with the text engine: user-interface thread
// only. The queue may be used from any thread (one lock guards it).

#include "ui/style/style_core.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class QDomElement;

namespace App {

// The width of the text laid out as rich text (its widest line), in pixels.
int stringWidthByFont(const QString &text, const style::Font &font);
// Elided with "..." (three full stops) at the start, at the end, or so that what follows
// endIndex stays readable (the characters up to endIndex are cut first). An empty text when
// nothing fits; a text that fits comes back unchanged.
QString clipsStringToWidth(QString text, int maxWidth, const style::Font &font);
QString clipsStringToWidthTail(QString text, int maxWidth, const style::Font &font);
QString clipsStringToWidthWithEndIndex(QString text, int maxWidth, const style::Font &font,
                                       int endIndex);

// Every character's code is 33..127 (an empty password passes).
bool checkPasswordValid(QString password);
// At least one ASCII digit and one ASCII Latin letter.
bool checkPasswordFormate(QString password);
// Only ASCII letters and digits (an empty identifier passes).
bool checkOrvoIDValid(QString id);
// Not empty, and every character one of 0..9 (a NUL included makes it false).
bool isNumberOnly(QString text);

// The Base64 of the text's UTF-8 bytes, each Base64 character as two lower-case hex digits.
QString toHexBase64(QString text);
std::string QStringToCString(const QString &text);
// One CSV field (RFC 4180): quoted with inner quotes doubled when it holds a comma, a quote
// or a line break; a leading "=", "+", "-" or "@" is neutralised with a "'" so that a
// spreadsheet never runs it as a formula.
QString correctCSVString(const QString &text);
// Writes the rows as a CSV file in UTF-8 without a byte-order mark: every cell through
// correctCSVString, cells joined by ",", every line (the last one too) ending "\r\n". The
// file is replaced only once everything was written: on any failure (the folder cannot be
// written, a write or the final rename fails) nothing is left at the path, an existing file
// there stays as it was, and `error` gets the reason. `cancelled`, when given, is asked before
// each line: once it answers true the writing stops the same way, with an empty reason.
[[nodiscard]] bool writeCSVFile(const QString &path, const QList<QStringList> &rows,
                                QString *error = nullptr,
                                const std::function<bool()> &cancelled = {});
// The element with its attributes and descendants as UTF-8 XML text, without indentation.
QByteArray domElementToByte(const QDomElement &element);

// The queue of messages to file into a personal-cloud category, by client unique id.
void pushUidToStoreOrvoCloud(QString uid, qint64 category);
// The category, -1 when the id is not queued; remove takes the id out of the queue.
qint64 cateogryOfUidToStoreOrvoCloud(QString uid, bool remove);
// The oldest id still queued, or empty; entries at the head that are empty or no longer
// queued are dropped on the way.
QString lastUidToStoreOrvoCloud();
void removeUidToStoreOrvoCloud(QString uid);

} // namespace App
