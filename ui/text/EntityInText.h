#pragma once

// An entity of a text: a span that becomes a link or a formatting run. Offsets and
// lengths count UTF-16 code units of the string the entity belongs to; a list of them is
// ordered by offset without overlaps.

#include <QString>

enum EntityInTextType {
    EntityInTextUrl = 0,
    EntityInTextCustomUrl = 1, // shown as the covered characters; the target is `text`
    EntityInTextEmail = 2,
    EntityInTextHashtag = 3,
    EntityInTextMention = 4,
    EntityInTextBotCommand = 5,
    EntityInTextBold = 6,
    EntityInTextItalic = 7,
    EntityInTextCode = 8,
    EntityInTextPre = 9,
};

struct EntityInText {
    EntityInText(EntityInTextType type, int offset, int length, const QString &text = QString())
        : type(type), offset(offset), length(length), text(text) {}

    EntityInTextType type;
    int offset;
    int length; // an entity of length 0 or less is skipped by the parser
    QString text;

    bool operator==(const EntityInText &other) const {
        return type == other.type && offset == other.offset && length == other.length &&
               text == other.text;
    }
    bool operator!=(const EntityInText &other) const { return !(*this == other); }
};
