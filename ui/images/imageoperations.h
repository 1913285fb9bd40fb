#pragma once

// The pixel operations applied while pictures are prepared for painting: a fixed small blur,
// the rounded corners of the shared corner masks, and the cut to an inscribed ellipse through
// a mask made once per size. All work on device pixels.

#include <QImage>
#include <QPixmap>

// Blurs a copy of the picture with the tent kernel 1 2 3 4 3 2 1 in both directions, each pass
// truncated to whole 8-bit values. Pictures with alpha are first inset by 3 pixels so that the
// result fades to transparency at its edges. Pictures 7 pixels or less in either direction
// come back unblurred (converted to the working format when they were in neither of the two
// formats the blur reads).
QImage imageBlur(QImage img);

// Applies the four corner masks to the picture's corners, in place. A picture narrower or lower
// than a mask, or one prepared while no masks exist, keeps its corners.
void imageRound(QImage &img);

// Cuts the picture to its inscribed ellipse, in place; the rim is antialiased.
void imageCircle(QImage &img);

// The antialiased ellipse mask of that pixel size, made once and kept for the process.
const QPixmap &circleMask(int width, int height);
