#pragma once

// The short highlight of a message that the chat was opened at (a jump to a quoted or searched
// message): the main window content runs it and registers itself here at start; the message
// items only ask how long it has run and end it once their fade is over. Without one
// registered no item is highlighted.
//
// User-interface thread only.

#include <QColor>
#include <QString>
#include <QtGlobal>

class Painter;

class HistoryHighlight {
public:
    virtual ~HistoryHighlight();

    // Milliseconds the highlight of that message has run; 0 when none runs for it.
    virtual quint64 animActiveTime(const QString &uid) const = 0;
    // Ends the highlight.
    virtual void stopAnimActive() = 0;
};

// The registered one, or null. Not owned; the setter returns the one it replaces.
HistoryHighlight *historyHighlight();
HistoryHighlight *setHistoryHighlight(HistoryHighlight *highlight);

// Paints an item's part of the highlight over its row (`width` × `height` at the origin) in
// `fill`, fading in and out by the style's durations; ends the highlight once both are over.
void paintHistoryHighlight(Painter &p, const QString &uid, int width, int height,
                           const QColor &fill);
