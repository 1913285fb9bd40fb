#pragma once

// The style records: one plain value per kind of widget bundling its colours, fonts, sprite
// cells, sizes, margins, alignments, cursors, durations and easing functions. The field lists
// are in ui/style/style_fields.h. Every record has a field constructor (all fields in order,
// then a Qt::Initialization tag), and copies field by field: colours and fonts as references
// to the same shared data, the rest by value.

#include "ui/animation/animation.h"
#include "ui/style/style_core.h"
#include "ui/style/style_fields.h"

#include <QMargins>
#include <QPoint>
#include <QSize>

namespace style {

// The C++ type of each field kind.
namespace fieldtype {
using number = double;
using fixed = double;
using color = style::Color;
using font = style::Font;
using sprite = style::sprite;
using point = QPoint;
using size = QSize;
using margins = QMargins;
using align = Qt::Alignment;
using cursor = Qt::CursorShape;
using transition = anim::transition;
} // namespace fieldtype

#define STYLE_RECORD_MEMBER(kind, name) fieldtype::kind name;
#define STYLE_RECORD_PARAM(kind, name) const fieldtype::kind &name##_,
#define STYLE_RECORD_INIT(kind, name) , name(name##_)

// The empty base only starts the member initialiser list, so that every field can follow it
// with a leading comma.
struct RecordBase {};

#define STYLE_DEFINE_RECORD(Type)                                                                  \
    struct Type : RecordBase {                                                                     \
        Type(STYLE_FIELDS_##Type(STYLE_RECORD_PARAM) Qt::Initialization)                           \
            : RecordBase() STYLE_FIELDS_##Type(STYLE_RECORD_INIT) {}                               \
        STYLE_FIELDS_##Type(STYLE_RECORD_MEMBER)                                                   \
    };

STYLE_RECORD_TYPES(STYLE_DEFINE_RECORD)

#undef STYLE_DEFINE_RECORD
#undef STYLE_RECORD_INIT
#undef STYLE_RECORD_PARAM
#undef STYLE_RECORD_MEMBER

} // namespace style
