#pragma once

// What the sign-in and secret boxes draw alike: the one error line in the error colour,
// under the user-name text style, in its strip (left-aligned under a field or centred under
// a button), and the own cross in the blue title strip.

#include <QString>
#include <Qt>

class Painter;
class QRect;
class QWidget;

// The strip's top is where the line starts (right under the field or button); a strip lower
// than the font grows to the font's height, so the line is neither cut nor drawn over the
// field's underline. What follows the strip keeps boxErrorLineHeight() below its top.
void paintBoxErrorLine(Painter &p, const QRect &strip, const QString &error, Qt::Alignment align);
// The height an error line takes: `st::passcodeSkip`, or the font's height when that is more.
int boxErrorLineHeight();

// Right-aligned in the title strip, with equal top and right distance.
void placeTitleCross(QWidget *cross, int boxWidth);
