#pragma once

// What the sign-in and secret boxes draw alike: the one error line in the error colour,
// under the user-name text style, in its strip (left-aligned under a field or centred under
// a button), and the own cross in the blue title strip.

#include <QString>
#include <Qt>

class Painter;
class QRect;
class QWidget;

void paintBoxErrorLine(Painter &p, const QRect &strip, const QString &error, Qt::Alignment align);

// Right-aligned in the title strip, with equal top and right distance.
void placeTitleCross(QWidget *cross, int boxWidth);
