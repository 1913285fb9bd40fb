/*
 * Prepares a text and its entities for sending, and splits long text into parts.
 * prepareTextWithEntities cleans the text, finds entities, replaces emoticons and trims, in that
 * order; textSplit takes one part off the front at each call. Code that removes or replaces
 * characters either compacts the buffer in place through moveStringPart or builds a new string
 * through appendPartToResult, and both shift the entities with moveEntities. That walk stops
 * early, so the entities have to be in offset order and the parts have to be handled from left to
 * right.
 */
#include "ui/text/textsending.h"

#include "core/settings.h"
#include "core/textchars.h"
#include "ui/text/TextParseOptions.h"
#include "ui/text/textemoji.h"
#include "ui/text/textentities.h"

#include <cstring>

namespace {

// The entities with a boundary on [from, from + count) follow those characters when they
// move back by `delta`; the walk stops at the first entity after the part.
void moveEntities(QList<EntityInText> &entities, int from, int count, int delta) {
    // Start and end are judged separately, so a range can shrink. With from 3, count 2 and delta
    // 1, a range 0 to 5 becomes 0 to 4, and a range 3 to 5 becomes 2 to 4. A negative delta moves
    // the boundaries forward.
    for (auto &entity : entities) {
        if (entity.offset >= from + count) {
            break;
        }
        const int end = entity.offset + entity.length;
        // An end exactly at `from` still moves. If unit 1 of three was removed, a range 0 to 2
        // ends where the part from 2 begins, and it becomes 0 to 1.
        if (end < from) {
            continue;
        }
        const int newOffset = (entity.offset >= from) ? entity.offset - delta : entity.offset;
        const int newEnd = (end <= from + count) ? end - delta : end;
        entity.offset = newOffset;
        entity.length = qMax(0, newEnd - newOffset);
    }
}

// Keeps every range inside a text of `length` units, for boundaries that lay on removed
// characters.
void clampEntities(QList<EntityInText> &entities, int length) {
    for (auto &entity : entities) {
        entity.offset = qBound(0, entity.offset, length);
        entity.length = qBound(0, entity.length, length - entity.offset);
    }
}

// A surrogate pair counts as one, and so does an unpaired half.
int codePoints(const QChar *from, const QChar *to) {
    int result = 0;
    for (const QChar *ch = from; ch < to; ++ch, ++result) {
        if (ch->isHighSurrogate() && ch + 1 < to && (ch + 1)->isLowSurrogate()) {
            ++ch;
        }
    }
    return result;
}

} // namespace

// One step of compacting a buffer in place: kept text is read at `from` and written at `to`, and
// both advance by count. Callers drop characters by advancing `from` alone, which keeps `to` at or
// behind it. Until the first drop the two are equal and nothing is copied.
void moveStringPart(QChar *start, int32_t &to, int32_t &from, int32_t count,
                    QList<EntityInText> &entities) {
    if (count <= 0) {
        return;
    }
    if (to < from) {
        // Source and target may overlap, which memmove allows.
        std::memmove(static_cast<void *>(start + to), start + from, size_t(count) * sizeof(QChar));
        moveEntities(entities, from, count, from - to);
    }
    to += count;
    from += count;
}

void appendPartToResult(QString &result, const QChar *start, const QChar *partStart,
                        const QChar *partEnd, QList<EntityInText> &entities) {
    if (partStart >= partEnd) {
        return;
    }
    const int from = int(partStart - start);
    const int count = int(partEnd - partStart);
    // The entities are moved before the append, while result.size() is still the place where the
    // part will land. If replacements have made the result longer than the source read so far, the
    // delta is negative and the ranges move forward.
    moveEntities(entities, from, count, from - result.size());
    result.append(partStart, count);
}

void cleanTextWithEntities(QString &result, QList<EntityInText> &entities) {
    // A tab widens to two spaces: ranges after it move on, ranges over it grow.
    for (int i = result.size(); i-- > 0;) {
        // Going backwards keeps the indexes still to be visited valid. With a tab at 1, a range 2
        // to 3 becomes 3 to 4, and a range 0 to 3 becomes 0 to 4.
        if (result.at(i).unicode() == '\t') {
            result.replace(i, 1, QStringLiteral("  "));
            for (auto &entity : entities) {
                if (entity.offset > i) {
                    ++entity.offset;
                } else if (entity.offset + entity.length > i) {
                    ++entity.length;
                }
            }
        }
    }
    // Size and pointer are taken after the tabs are widened, since that changes both.
    const int size = result.size();
    QChar *start = result.data();
    int32_t to = 0, from = 0;
    for (QChar *ch = start, *end = start + size; ch < end; ++ch) {
        if (ch->unicode() == '\r') {
            // Moves the kept text before the carriage return, then steps over it. Writing stays
            // behind ch, so the scan reads characters that have not been overwritten.
            moveStringPart(start, to, from, int32_t(ch - start) - from, entities);
            ++from;
        } else if (chReplacedBySpace(*ch)) {
            *ch = QLatin1Char(' ');
        }
    }
    moveStringPart(start, to, from, size - from, entities);
    if (to < size) {
        result.resize(to);
        clampEntities(entities, to);
    }
}

// Builds a new string once something is replaced; otherwise the source is returned and the
// entities stay as they were. Entities ahead of ch still have source positions, which is why they
// can be compared with it.
QString replaceEmojis(const QString &text, QList<EntityInText> &entities) {
    QString result;
    bool replaced = false;
    int currentEntity = 0;
    const int entitiesCount = entities.size();
    const QChar *start = text.constData(), *e = start + text.size();
    const QChar *emojiStart = start;
    bool canFindEmoji = true;
    for (const QChar *ch = start; ch < e;) {
        uint32 emojiCode = 0;
        const QChar *newEmojiEnd = nullptr;
        if (canFindEmoji) {
            emojiFind(ch, e, newEmojiEnd, emojiCode);
        }
        while (currentEntity < entitiesCount &&
               ch >= start + entities[currentEntity].offset + entities[currentEntity].length) {
            ++currentEntity;
        }
        EmojiData *emoji = emojiCode ? emojiGet(emojiCode) : nullptr;
        // A match is refused when it would cut into a word, with letters or digits on both sides
        // of its start or of its end. It is also refused when it overlaps an entity, so the text
        // of links and code stays as written.
        const bool fits =
            emoji && emoji != TwoSymbolEmoji &&
            (ch == start || !ch->isLetterOrNumber() || !(ch - 1)->isLetterOrNumber()) &&
            (newEmojiEnd == e || !newEmojiEnd->isLetterOrNumber() ||
             !(newEmojiEnd - 1)->isLetterOrNumber()) &&
            (currentEntity >= entitiesCount ||
             (ch < start + entities[currentEntity].offset &&
              newEmojiEnd <= start + entities[currentEntity].offset));
        if (!fits) {
            canFindEmoji = true; // an emoticon may start after any character
            ++ch;
            continue;
        }
        if (!replaced) {
            result.reserve(text.size());
            replaced = true;
        }
        // The text since the last replaced emoji goes over in one piece, together with its
        // entities.
        appendPartToResult(result, start, emojiStart, ch, entities);
        const EmojiFields fields = emojiFields(emoji);
        if (fields.color) {
            const auto &variants = cEmojiVariants();
            const auto i = variants.constFind(fields.code);
            // The variant stored for this code is used if it has the same code and code2;
            // otherwise the emoji found stays.
            if (i != variants.cend()) {
                EmojiData *variant = emojiFromKey(i.value());
                if (variant && variant != TwoSymbolEmoji) {
                    const EmojiFields other = emojiFields(variant);
                    if (other.code == fields.code && other.code2 == fields.code2) {
                        emoji = variant;
                    }
                }
            }
        }
        result.append(emojiString(emoji));
        ch = emojiStart = newEmojiEnd;
        canFindEmoji = true;
    }
    if (!replaced) {
        return text;
    }
    appendPartToResult(result, start, emojiStart, e, entities);
    return result;
}

// Trims the end and then the start, and fits the entities each time. Ranges that lay wholly on
// removed characters stay in the list with length 0, unless the whole text goes, which empties the
// list too.
void trimTextWithEntities(QString &result, QList<EntityInText> &entities) {
    int last = result.size() - 1;
    while (last >= 0 && chIsTrimmed(result.at(last), false)) {
        --last;
    }
    if (last < 0) {
        result.clear();
        entities.clear();
        return;
    }
    const int length = last + 1;
    if (length < result.size()) {
        // When the text is cut to 4 units, a range 3 to 5 becomes 3 to 4.
        for (auto &entity : entities) {
            if (entity.offset > length) {
                entity.offset = length;
                entity.length = 0;
            } else if (entity.offset + entity.length > length) {
                entity.length = length - entity.offset;
            }
        }
        result.resize(length);
    }
    int first = 0;
    while (first < result.size() && chIsTrimmed(result.at(first), false)) {
        ++first;
    }
    if (first > 0) {
        // With 2 units removed in front, a range 0 to 2 becomes empty, 1 to 4 becomes 0 to 2, and
        // 3 to 4 becomes 1 to 2.
        for (auto &entity : entities) {
            const int end = entity.offset + entity.length;
            if (end <= first) {
                entity.offset = entity.length = 0;
            } else if (entity.offset < first) {
                entity.offset = 0;
                entity.length = end - first;
            } else {
                entity.offset -= first;
            }
        }
        result.remove(0, first);
    }
}

// Moves the next part of at most `limit` code points from leftText to sendingText, with its
// entities; a single emoji longer than the limit still goes whole. Returns false when nothing is
// left or the limit is not positive, so it can drive a loop.
bool textSplit(QString &sendingText, QList<EntityInText> &sendingEntities, QString &leftText,
               QList<EntityInText> &leftEntities, int32_t limit) {
    if (leftText.isEmpty() || limit <= 0) {
        return false;
    }
    const int entityCount = leftEntities.size();
    const QChar *start = leftText.constData(), *end = start + leftText.size();
    // Cuts are weighed past half of the limit, so that a good break near the start does not
    // produce a tiny part.
    const int half = limit / 2;
    auto entityAt = [&](int index) -> const EntityInText & { return leftEntities.at(index); };
    auto entityEnd = [&](int index) { return entityAt(index).offset + entityAt(index).length; };

    // The cut at `position`: what goes now and what stays, entities split, dropped or moved.
    auto cutAt = [&](int position) {
        int index = 0;
        while (index < entityCount && entityEnd(index) <= position) {
            ++index;
        }
        const bool inEntity =
            index < entityCount && entityAt(index).offset < position && entityEnd(index) > position;
        // These two kinds can be cut in two and go on in the next part. An entity of another kind
        // across the cut is left out of both lists, and its text goes without it.
        const bool canBreak = inEntity && (entityAt(index).type == EntityInTextPre ||
                                           entityAt(index).type == EntityInTextCode);
        sendingText = leftText.mid(0, position);
        // Replaces the buffer that start, ch and good point into. The cut is therefore passed as a
        // number, and those pointers must not be used after this call.
        leftText = leftText.mid(position);
        sendingEntities = leftEntities.mid(0, (inEntity && canBreak) ? index + 1 : index);
        QList<EntityInText> rest = leftEntities.mid((inEntity && !canBreak) ? index + 1 : index);
        if (inEntity && canBreak) {
            auto &split = sendingEntities.last();
            split.length = position - split.offset;
        }
        // Preformatted text from 90 to 120 cut at 100 is sent as 90 to 100. Here its offset
        // becomes -10, so the length drops from 30 to 20 and the offset is set to 0.
        for (auto &entity : rest) {
            entity.offset -= position;
            if (entity.offset < 0) {
                entity.length += entity.offset;
                entity.offset = 0;
            }
        }
        leftEntities = rest;
        return true;
    };

    int currentEntity = 0, count = 0, goodLevel = 0;
    const QChar *good = nullptr;
    for (const QChar *ch = start; ch < end;) {
        int stepLength = 1, stepPoints = 1, emojiLength = 0;
        // An emoji is one step, so no cut falls inside it, but it counts with all its code points.
        if (emojiFromText(ch, end, emojiLength)) {
            stepLength = emojiLength;
            stepPoints = codePoints(ch, ch + emojiLength);
        } else if (ch->isHighSurrogate() && ch + 1 < end && (ch + 1)->isLowSurrogate()) {
            stepLength = 2;
        }
        const int position = int(ch - start);
        while (currentEntity < entityCount && entityEnd(currentEntity) <= position) {
            ++currentEntity;
        }
        if (count > half) {
            const bool inEntity = currentEntity < entityCount &&
                                  entityAt(currentEntity).offset < position &&
                                  entityEnd(currentEntity) > position;
            const bool canBreak = inEntity && (entityAt(currentEntity).type == EntityInTextPre ||
                                               entityAt(currentEntity).type == EntityInTextCode);
            // Ranks a cut just before ch. Outside an entity an empty line is best, then a line
            // break beside preformatted text, other line breaks, a space after a sentence, after
            // part of one, other spaces, and last a place between other characters. Inside an
            // entity that can be cut the same break ranks lower; inside one that cannot, the level
            // stays 0.
            int level = 0;
            if (!inEntity || canBreak) {
                const int b = inEntity ? 0 : 1;
                // count is above zero here, so at least one step has been taken and ch - 1 exists.
                const QChar c = *ch, p = *(ch - 1);
                if (chIsNewline(c)) {
                    const bool nextNewline = ch + 1 < end && chIsNewline(*(ch + 1));
                    const bool nearPre =
                        !inEntity &&
                        ((currentEntity < entityCount &&
                          entityAt(currentEntity).offset == position + 1 &&
                          entityAt(currentEntity).type == EntityInTextPre) ||
                         (currentEntity > 0 && entityEnd(currentEntity - 1) == position &&
                          entityAt(currentEntity - 1).type == EntityInTextPre));
                    level =
                        nextNewline ? (inEntity ? 12 : 15) : (nearPre ? 14 : (inEntity ? 11 : 13));
                } else if (chIsSpace(c, false)) {
                    level = (chIsSentenceEnd(p) ? 9 : chIsSentencePartEnd(p) ? 7 : 5) + b;
                } else {
                    level = (chIsWordSeparator(p) ? 3 : 1) + b;
                }
            }
            // Of equal cuts the last wins, which makes the part longer. Level 0 is accepted until
            // something better turns up, so a link that fills the whole window is cut through.
            if (level >= goodLevel) {
                good = ch;
                goodLevel = level;
            }
        }
        // For "aaaaaa aaaa" and limit 8, the space at 6 gets level 6, more than the letters around
        // it. At position 8 the limit would be passed, so the cut falls at 6 and the space begins
        // the remaining text.
        if (count + stepPoints > limit) {
            // With no candidate (one step fills the window) the text goes up to this step,
            // or, when the step is the first, the step alone: every part takes something.
            const int cut = good ? int(good - start) : (position > 0 ? position : stepLength);
            return cutAt(cut);
        }
        count += stepPoints;
        ch += stepLength;
    }
    // The remaining text fits in one part. Emptying leftText makes the next call return false.
    sendingText = leftText;
    sendingEntities = leftEntities;
    leftText.clear();
    leftEntities.clear();
    return true;
}

// Puts the single character `to` in place of matches of `from`, in the same buffer. Matches that
// overlap an entity are kept, and with checkSpace so are those with whitespace on neither side.
// Replacing "--" in "a -- b" shortens the text from 6 units to 5. An empty `from` changes nothing.
void replaceStringWithEntities(const QLatin1String &from, QChar to, QString &result,
                               QList<EntityInText> &entities, bool checkSpace) {
    const int len = from.size();
    if (!len) {
        return;
    }
    const int size = result.size();
    QChar *start = result.data();
    int32_t writePos = 0, readPos = 0;
    int entity = 0;
    while (readPos < size) {
        // The search starts at readPos, and writing stays at or behind it, so the text searched
        // has not been overwritten.
        const int next = result.indexOf(from, readPos);
        if (next < 0) {
            moveStringPart(start, writePos, readPos, size - readPos, entities);
            break;
        }
        if (checkSpace) {
            // The start and the end of the text do not count as whitespace.
            const bool spaceBefore = next > 0 && start[next - 1].isSpace();
            const bool spaceAfter = next + len < size && start[next + len].isSpace();
            if (!spaceBefore && !spaceAfter) {
                // The refused match is kept along with the character after it, if there is one,
                // and the search resumes behind them.
                moveStringPart(start, writePos, readPos, qMin(next + len + 1, size) - readPos,
                               entities);
                continue;
            }
        }
        while (entity < entities.size() &&
               entities.at(entity).offset + entities.at(entity).length <= next) {
            ++entity;
        }
        if (entity < entities.size() && entities.at(entity).offset < next + len) {
            moveStringPart(start, writePos, readPos, next + len - readPos, entities);
            continue;
        }
        moveStringPart(start, writePos, readPos, next - readPos, entities);
        start[writePos++] = to;
        readPos += len;
    }
    if (writePos < size) {
        result.resize(writePos);
        clampEntities(entities, writePos);
    }
}

// The order matters: entities are found in the cleaned text so that their offsets fit it,
// emoticons are replaced afterwards so that those inside entities are left alone, and trimming
// comes last.
QString prepareTextWithEntities(QString result, QList<EntityInText> &entities, int32_t flags) {
    cleanTextWithEntities(result, entities);
    // With flags set, the entities passed in are replaced by those found in the text; with 0 they
    // are kept.
    if (flags) {
        entities = textParseEntities(result, flags, false);
    }
    if (cReplaceEmojis()) {
        result = replaceEmojis(result, entities);
    }
    trimTextWithEntities(result, entities);
    return result;
}
