#pragma once

// The operations a typed message passes through before it is sent: cleaning, entity
// detection, emoticons turned into emoji, trimming, and cutting into parts. Each changes the
// text in place and moves the entity ranges with the characters, keeping every range inside
// its text.

#include "ui/text/EntityInText.h"

#include <QList>
#include <QString>

// Clean, detect entities by `flags` (none when 0), replace emoticons when the user setting
// says so, trim.
QString prepareTextWithEntities(QString result, QList<EntityInText> &entities, int32_t flags);

// Tabs become two spaces, CR is removed, other control characters become spaces.
void cleanTextWithEntities(QString &result, QList<EntityInText> &entities);
// Emoticons outside entities and not glued to letters become emoji; the text unchanged when
// none is replaced.
QString replaceEmojis(const QString &text, QList<EntityInText> &entities);
void trimTextWithEntities(QString &result, QList<EntityInText> &entities);

// Cuts a part of at most `limit` code points off the front of `leftText`, at the best place
// in the second half of the window; emoji sequences and surrogate pairs are never cut. False
// only for an empty text or a limit of 0; every true answer takes at least one code point.
bool textSplit(QString &sendingText, QList<EntityInText> &sendingEntities, QString &leftText,
               QList<EntityInText> &leftEntities, int32_t limit);

// Each occurrence of `from` that touches no entity becomes `to`; with `checkSpace` only one
// with white space on at least one side.
void replaceStringWithEntities(const QLatin1String &from, QChar to, QString &result,
                               QList<EntityInText> &entities, bool checkSpace = false);

// Moves `count` characters from `from` down to `to` in place, moving the entity boundaries
// that lie on them; both positions advance by `count`.
void moveStringPart(QChar *start, int32_t &to, int32_t &from, int32_t count,
                    QList<EntityInText> &entities);
// Appends [partStart, partEnd) of the text at `start` to `result`, moving the entity
// boundaries that lie on it.
void appendPartToResult(QString &result, const QChar *start, const QChar *partStart,
                        const QChar *partEnd, QList<EntityInText> &entities);
