#pragma once

// What the command reader, the preparations, the folding and the entity detector must
// guarantee for any text, shared by the seeded loop of the tests and the libFuzzer
// targets: no read outside the text (the sanitizers watch), no command end beyond the
// given end, and entities ordered, apart and inside the (possibly rewritten) text.
// Each check returns the first broken guarantee, or an empty string.

#include "core/textchars.h"
#include "core/textcommands.h"
#include "core/textfold.h"
#include "ui/text/textentities.h"

#include <QString>

namespace TextFuzz {

inline QString checkCommands(const QString &text) {
    const QChar *begin = text.constData();
    const int size = text.size();
    for (int i = 0; i <= size; ++i) {
        // The whole rest, and a range cut a few units further on.
        for (const int end : {size, qMin(size, i + (i % 9))}) {
            for (const bool allowUrl : {true, false}) {
                const QChar *from = begin + i;
                const QChar *after = textSkipCommand(from, begin + end, allowUrl);
                if (after == from) continue;
                if (after < from + 3 || after > begin + end || from->unicode() != TextCommand ||
                    after[-1].unicode() != TextCommand) {
                    return QStringLiteral("command at %1 (end %2) read to %3")
                        .arg(i)
                        .arg(end)
                        .arg(after - begin);
                }
            }
        }
    }
    const QString cleaned = textClean(text);
    if (cleaned.size() != size || cleaned.contains(QChar(TextCommand))) {
        return QStringLiteral("textClean kept a marker or changed the length");
    }
    const QString prepared = textRichPrepare(text);
    if (prepared.size() != size + text.count(QLatin1Char('\\')) + text.count(QLatin1Char('[')) ||
        prepared.contains(QChar(TextCommand))) {
        return QStringLiteral("textRichPrepare: wrong length or a marker kept");
    }
    const QString line = textOneLine(text);
    for (const QChar ch : line) {
        if (chIsNewline(ch)) return QStringLiteral("textOneLine kept a newline");
    }
    return QString();
}

inline QString checkFolding(const QString &text) {
    int marks = 0;
    for (const QChar ch : text) marks += (ch.unicode() >= 0x80 && chIsDiac(ch)) ? 1 : 0;
    if (textAccentFold(text).size() != text.size() - marks) {
        return QStringLiteral("folding did not drop exactly the marks");
    }
    textSearchKey(text);
    return QString();
}

inline QString checkDetection(const QString &input, int flags, bool rich) {
    QString text = input;
    const QList<EntityInText> entities = textParseEntities(text, flags, rich);
    int lastEnd = 0;
    for (const EntityInText &entity : entities) {
        if (entity.offset < lastEnd || entity.length < 0 ||
            entity.offset + entity.length > text.size()) {
            return QStringLiteral("entity %1 at %2+%3 (previous end %4, text %5)")
                .arg(entity.type)
                .arg(entity.offset)
                .arg(entity.length)
                .arg(lastEnd)
                .arg(text.size());
        }
        for (const int edge : {entity.offset, entity.offset + entity.length}) {
            if (edge > 0 && edge < text.size() && text.at(edge).isLowSurrogate() &&
                text.at(edge - 1).isHighSurrogate()) {
                return QStringLiteral("entity %1 at %2+%3 splits a surrogate pair")
                    .arg(entity.type)
                    .arg(entity.offset)
                    .arg(entity.length);
            }
        }
        lastEnd = entity.offset + entity.length;
    }
    if (!(flags & 0x040) && text != input) return QStringLiteral("text changed without Mono");
    return QString();
}

} // namespace TextFuzz
