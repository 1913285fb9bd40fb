#pragma once

// The diagonal watermark of a group's message lists (the chat screen and the attention panel)
// while the server asks for one: the own name with duty and organisation and the last four
// phone digits, repeated in rows across a tile as large as the view. The text holds the own
// name and number: it lives only in the picture, never in a log.
//
// User-interface thread only.

#include <QPixmap>
#include <QString>

// "<name with duty>  <last 4 phone digits>" while the server's group-watermark switch is on
// and the own user record exists; empty otherwise.
QString groupWaterMarkText();

// Redraws `tile` (kept at its size and pixel ratio) transparent with the text in rows, rotated
// by the style's lean angle. Nothing for a null tile or an empty text.
void paintGroupWaterMarkTile(QPixmap &tile, const QString &text);

// The cached tile for a view of `size`: rebuilt when the text or the size changes (twice the
// size in pixels on a retina display). Empty text: a null tile.
class GroupWaterMark {
public:
    const QPixmap &tileFor(const QString &text, const QSize &size);
    QString text() const { return _text; }

private:
    QString _text;
    QPixmap _tile;
};
