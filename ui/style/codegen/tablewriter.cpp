/*
 * Turns the checked table entries into the text of one C++ header and one C++ source. The header
 * declares a const reference for every entry; the source defines a hidden object behind each
 * reference, plus startManager, stopManager and two lookup tables for checks. Small helpers build
 * the C++ expressions, and writeTable walks the entries several times to put them in order. Each
 * object starts with its 100 % value, and the written startManager then picks scale indexes,
 * rebuilds what scales, fills colours and registers the font families before it fills the fonts.
 * That order matters, because rebuilding a record empties its colours and fonts.
 */
#include "ui/style/codegen/tablewriter.h"

#include <QTextStream>

namespace codegen {

namespace {

// Used for the extern reference, the object behind it and the reference's definition, so the three
// always agree on the type. Records take their own type name from the table.
QString cppType(const Entry &entry) {
    switch (entry.kind) {
    case Kind::Number: return QStringLiteral("double");
    case Kind::Point: return QStringLiteral("QPoint");
    case Kind::Size: return QStringLiteral("QSize");
    case Kind::Margins: return QStringLiteral("QMargins");
    case Kind::Transition: return QStringLiteral("anim::transition");
    case Kind::String: return QStringLiteral("QString");
    case Kind::Color: return QStringLiteral("style::Color");
    case Kind::Font: return QStringLiteral("style::Font");
    case Kind::Sprite: return QStringLiteral("style::sprite");
    case Kind::Record: return QStringLiteral("style::") + entry.recordType;
    case Kind::Align: return QStringLiteral("Qt::Alignment");
    case Kind::Cursor: return QStringLiteral("Qt::CursorShape");
    }
    return QString();
}

// The 'g' format writes no trailing zeros, so a whole number such as 12 comes out as the integer
// literal 12 and fits the int parameters of QPoint or QSize, while 0.5 stays 0.5.
QString number(double v) { return QString::number(v, 'g', 15); }

// The component at every scale: n(...) picks by the scale of numbers and fonts, c(...) by the
// scale of the sprite sheet. An unscaled value stands alone.
QString scaled(double v, bool cell) {
    // The cast drops any fraction, which relies on scalable values being integers in the table.
    // For 5 the products are 5, 6.25, 7.5 and 10, and since halves go toward zero the text is n(5,
    // 6, 7, 10).
    const long long base = (long long)(v);
    QStringList values;
    for (int s = 0; s < kScaleCount; ++s) values << QString::number(scaleValue(base, s));
    return QStringLiteral("%1(%2)").arg(cell ? QStringLiteral("c") : QStringLiteral("n"),
                                        values.join(QStringLiteral(", ")));
}

// Each component is scaled and rounded on its own. A scaled point 5,8 gives "n(5, 6, 7, 10), n(8,
// 10, 12, 16)" when atScale is set, and "5, 8" otherwise. Only sprite cells use c, since they must
// match the sheet that is loaded and not the number scale.
QString components(const Value &value, bool atScale) {
    QStringList parts;
    const bool cell = value.kind == Kind::Sprite;
    for (double v : value.numbers) parts << (atScale && value.scaled ? scaled(v, cell) : number(v));
    return parts.join(QStringLiteral(", "));
}

QString quoted(const QString &text) { return QStringLiteral("QStringLiteral(\"%1\")").arg(text); }

// The value as a C++ expression: at 100 % for the definitions, or picking its value for the
// current scale inside the start function. Colours and fonts are empty until their steps.
QString expression(const Value &value, bool atScale) {
    switch (value.kind) {
    case Kind::Number:
        return atScale && value.scaled ? scaled(value.numbers[0], false) : number(value.numbers[0]);
    case Kind::Point: return QStringLiteral("QPoint(%1)").arg(components(value, atScale));
    case Kind::Size: return QStringLiteral("QSize(%1)").arg(components(value, atScale));
    case Kind::Margins: return QStringLiteral("QMargins(%1)").arg(components(value, atScale));
    case Kind::Sprite: return QStringLiteral("style::sprite(%1)").arg(components(value, atScale));
    case Kind::Transition: return QStringLiteral("anim::") + value.texts[0];
    case Kind::String: {
        // A single text is the same at every scale. Four texts go through c, so the path follows
        // the same index as the cells; the definition takes the first one, the 100 % sheet.
        if (!atScale || value.texts.size() == 1) return quoted(value.texts[0]);
        QStringList all;
        for (const QString &t : value.texts) all << quoted(t);
        return QStringLiteral("c(%1)").arg(all.join(QStringLiteral(", ")));
    }
    case Kind::Color: return QStringLiteral("style::Color(Qt::Uninitialized)");
    case Kind::Font: return QStringLiteral("style::Font(Qt::Uninitialized)");
    case Kind::Align: return QStringLiteral("style::al_") + value.texts[0];
    case Kind::Cursor: {
        const QString &c = value.texts[0];
        // The arrow is the fallback: a name other than text or pointer ends up there.
        return c == QLatin1String("text")      ? QStringLiteral("Qt::IBeamCursor")
               : c == QLatin1String("pointer") ? QStringLiteral("Qt::PointingHandCursor")
                                               : QStringLiteral("Qt::ArrowCursor");
    }
    case Kind::Record: break;
    }
    return QString();
}

// The arguments follow the order of entry.fields, which must match the constructor of the record
// type. The closing Qt::Uninitialized is added to every record, with or without colour or font
// fields.
QString recordExpression(const Entry &entry, bool atScale) {
    QStringList args;
    for (const Field &field : entry.fields) args << expression(field.value, atScale);
    args << QStringLiteral("Qt::Uninitialized");
    return QStringLiteral("style::%1(%2)").arg(entry.recordType, args.join(QStringLiteral(", ")));
}

// The C++ name of a value's object: "_name", or "_name.field" in a record.
QString objectName(const QString &entry, const QString &field) {
    const QString object = QLatin1Char('_') + entry;
    return field.isEmpty() ? object : object + QLatin1Char('.') + field;
}

// Calls fn(entry name, field name or empty, value) with every value of the table, a plain
// entry's or a record field's.
template <typename Fn>
void forEachValue(const QVector<Entry> &entries, Fn fn) {
    // Values come in table order. A plain entry has no fields, so the inner loop does nothing for
    // it; a record's own value is skipped and only its fields are passed on.
    for (const Entry &e : entries) {
        if (e.kind != Kind::Record) fn(e.name, QString(), e.value);
        for (const Field &f : e.fields) fn(e.name, f.name, f.value);
    }
}

// Needs all four components, alpha included, even for a colour the table gives as "r,g,b".
QString colorInit(const Value &value) {
    const auto &v = value.numbers;
    return QStringLiteral(".init(%1, %2, %3, %4);")
        .arg(number(v[0]), number(v[1]), number(v[2]), number(v[3]));
}

// Only the size follows the scale; flags and family are written as they are. The size is scaled
// without looking at value.scaled: 13,1,0 gives .init(n(13, 16, 19, 26), 1, 0, nullptr);
QString fontInit(const Value &value) {
    return QStringLiteral(".init(%1, %2, %3, nullptr);")
        .arg(scaled(value.numbers[0], false), number(value.numbers[1]), number(value.numbers[2]));
}

} // namespace

// Expects entries from a table read without errors, as the helpers index components and texts
// without checking their number. The source name appears only in the banner of both texts.
TableSource writeTable(const QVector<Entry> &entries, const QString &sourceName) {
    TableSource result;
    const QString banner =
        QStringLiteral("// Written by the style table generator from %1; edit that file instead.\n")
            .arg(sourceName);

    QString h;
    QTextStream hs(&h);
    hs << banner << "#pragma once\n\n"
       << "#include \"ui/style/style_records.h\"\n\n"
       << "namespace st {\n\n";
    // Users of the header see const references, while the source can still assign to the objects
    // behind them, so a value set in startManager shows through the same name.
    for (const Entry &e : entries) hs << "extern const " << cppType(e) << " &" << e.name << ";\n";
    hs << "\n} // namespace st\n\n"
       << "namespace style {\n\n"
       << "// What the table holds, for checks: one row per entry.\n"
       << "struct TableEntryInfo {\n"
       << "    const char *name;\n"
       << "    const char *kind; // number, point, size, margins, transition, string, color, "
          "font, sprite, record\n"
       << "    const char *recordType; // records only, else empty\n"
       << "    bool scaled; // anything of it changes with the scale\n"
       << "};\n\n"
       << "// One row per value of the table, plain or a record's field, with its 100 % value.\n"
       << "struct TableValueInfo {\n"
       << "    const char *entry;\n"
       << "    const char *field; // empty for a plain entry\n"
       << "    const char *kind;  // number, point, size, margins, sprite, color or font\n"
       << "    bool scaled;\n"
       << "    const void *object; // the double, QPoint, QSize, QMargins, sprite, Color or Font\n"
       << "    int count;\n"
       << "    double base[4]; // components at 100 % (a colour's r, g, b, a; a font's size, "
          "flags, family)\n"
       << "};\n\n"
       << "const TableEntryInfo *tableEntries(int *count);\n"
       << "const TableValueInfo *tableValues(int *count);\n\n"
       << "} // namespace style\n";
    hs.flush();

    QString c;
    QTextStream cs(&c);
    const bool sheet = sheetEntry(entries) != nullptr;
    cs << banner << "#include \"ui/style/style_auto.h\"\n\n"
       << "#include \"core/rtl.h\"\n"
       << "#include \"core/settings.h\"\n\n";
    // The function is written before any namespace opens, because Q_INIT_RESOURCE can't be used
    // inside one.
    if (sheet) {
        cs << "// The sprite sheets written beside this unit (resource style_sprites).\n"
           << "static void initSpriteSheets() { Q_INIT_RESOURCE(style_sprites); }\n\n";
    }
    cs << "namespace {\n\n";
    for (const Entry &e : entries) {
        if (e.kind == Kind::Record) {
            // Cutting the expression at its first parenthesis leaves the constructor arguments, so
            // "style::Type(1, 2, Qt::Uninitialized)" becomes "style::Type _name(1, 2,
            // Qt::Uninitialized);".
            const QString expr = recordExpression(e, false);
            cs << cppType(e) << " _" << e.name << expr.mid(expr.indexOf(QLatin1Char('('))) << ";\n";
        } else {
            cs << cppType(e) << " _" << e.name << " = " << expression(e.value, false) << ";\n";
        }
    }
    // The definitions above hold plain 100 % values and call neither n nor c, so the indexes and
    // pickers can follow them. T is deduced from the arguments, which must share one type: int for
    // numbers, QString for sheet paths.
    cs << "\n// The index of the current scale (0: 100 %, 1: 125 %, 2: 150 %, 3: 200 %) for numbers"
          " and fonts,\n// and for sprite cells and the sheet (200 % on a high-density display).\n"
       << "int numberScale = 0;\n"
       << "int cellScale = 0;\n\n"
       << "template <typename T>\n"
       << "T n(T a0, T a1, T a2, T a3) {\n"
       << "    const T v[] = {a0, a1, a2, a3};\n"
       << "    return v[numberScale];\n"
       << "}\n\n"
       << "template <typename T>\n"
       << "T c(T a0, T a1, T a2, T a3) {\n"
       << "    const T v[] = {a0, a1, a2, a3};\n"
       << "    return v[cellScale];\n"
       << "}\n\n"
       << "} // namespace\n\n"
       << "namespace st {\n\n";
    for (const Entry &e : entries) {
        cs << "const " << cppType(e) << " &" << e.name << "(_" << e.name << ");\n";
    }
    cs << "\n} // namespace st\n\n"
       << "namespace style {\n\n"
       << "void startManager() {\n";
    if (sheet) cs << "    initSpriteSheets();\n";
    // The indexes are set before anything that calls n or c. On a cRetina() display numbers stay
    // at 100 % while cells come from the 200 % sheet; otherwise both share one index, so a
    // cScale() of 3 gives index 2, 150 %. qBound keeps the index inside the arrays when asserts
    // are compiled out.
    cs << "    if (cRetina()) {\n"
       << "        cSetRealScale(dbisOne);\n"
       << "        numberScale = 0;\n"
       << "        cellScale = 3;\n"
       << "    } else {\n"
       << "        const int scale = int(cScale());\n"
       << "        Q_ASSERT(scale >= 1 && scale <= 4);\n"
       << "        numberScale = cellScale = qBound(0, scale - 1, 3);\n"
       << "    }\n";
    // Written whether or not there is a sheet, so the table must have a number entry named
    // spriteWidth. The assignment stands outside the scale condition and runs at 100 % too.
    QStringList widths;
    for (int s = 0; s < kScaleCount; ++s) widths << QString::number(sheetWidth(s));
    cs << "    _spriteWidth = c(" << widths.join(QStringLiteral(", ")) << ");\n\n"
       << "    // Values that follow the scale; a record is rebuilt whole, its colours and fonts\n"
       << "    // come back in the next two steps. In a right-to-left layout the cells are built\n"
       << "    // again at 100 % too, mirrored as the sheet is.\n"
       << "    if (numberScale != 0 || cellScale != 0 || rtl()) {\n";
    for (const Entry &e : entries) {
        // An entry that doesn't scale keeps the value from its definition. Plain fonts are left to
        // the font step, which sets them at every scale.
        if (!e.scalable() || e.kind == Kind::Font) continue;
        cs << "        _" << e.name << " = "
           << (e.kind == Kind::Record ? recordExpression(e, true) : expression(e.value, true))
           << ";\n";
    }
    cs << "    }\n\n    // Colours, the same at every scale.\n";
    // Colours are filled outside the condition, since they start empty at 100 % as well.
    forEachValue(entries, [&cs](const QString &entry, const QString &field, const Value &v) {
        if (v.kind == Kind::Color) cs << "    " << objectName(entry, field) << colorInit(v) << "\n";
    });
    // The table's family numbers go straight into the init calls, so registration has to return 0
    // and 1 in this order and come before the first font.
    cs << "\n    // Fonts: family 0 and 1, then every font at the current scale.\n"
       << "    const uint regular = internal::registerFontFamily(QStringLiteral(\"Open Sans\"));\n"
       << "    const uint semibold =\n"
       << "        internal::registerFontFamily(QStringLiteral(\"Open Sans Semibold\"));\n"
       << "    Q_ASSERT(regular == 0 && semibold == 1);\n"
       << "    Q_UNUSED(regular);\n"
       << "    Q_UNUSED(semibold);\n";
    forEachValue(entries, [&cs](const QString &entry, const QString &field, const Value &v) {
        if (v.kind == Kind::Font) cs << "    " << objectName(entry, field) << fontInit(v) << "\n";
    });
    cs << "}\n\n"
       << "void stopManager() {\n"
       << "    // Nothing in the table may point at the freed data afterwards.\n";
    // The clearing calls for all colours and fonts are written ahead of destroyFontsAndColors, so
    // no object still refers to the data when it goes.
    forEachValue(entries, [&cs](const QString &entry, const QString &field, const Value &v) {
        if (v.kind == Kind::Color) cs << "    clearColor(" << objectName(entry, field) << ");\n";
        if (v.kind == Kind::Font) cs << "    clearFont(" << objectName(entry, field) << ");\n";
    });
    cs << "    internal::destroyFontsAndColors();\n"
       << "}\n\n"
       << "namespace {\n\n"
       << "const TableEntryInfo kEntries[] = {\n";
    for (const Entry &e : entries) {
        cs << "    {\"" << e.name << "\", \"" << kindName(e.kind) << "\", \"" << e.recordType
           << "\", " << (e.scalable() ? "true" : "false") << "},\n";
    }
    cs << "};\n\n"
       << "const TableValueInfo kValues[] = {\n";
    forEachValue(entries, [&cs](const QString &entry, const QString &field, const Value &v) {
        // Only kinds with numeric components get a row; transitions, strings, alignments and
        // cursors hold texts. The return leaves the lambda for this value alone, and the walk goes
        // on.
        switch (v.kind) {
        case Kind::Number:
        case Kind::Point:
        case Kind::Size:
        case Kind::Margins:
        case Kind::Sprite:
        case Kind::Color:
        case Kind::Font: break;
        default: return;
        }
        QStringList base;
        for (double x : v.numbers) base << number(x);
        // The object is stored as an untyped address, so a reader of the row must go by its kind
        // to cast it. base has room for four: a point writes count 2 and two numbers, and the
        // remaining elements are zero.
        cs << "    {\"" << entry << "\", \"" << field << "\", \"" << kindName(v.kind) << "\", "
           << (v.scaled ? "true" : "false") << ", &" << objectName(entry, field) << ", "
           << v.numbers.size() << ", {" << base.join(QStringLiteral(", ")) << "}},\n";
    });
    cs << "};\n\n"
       << "} // namespace\n\n"
       << "const TableEntryInfo *tableEntries(int *count) {\n"
       << "    *count = int(sizeof(kEntries) / sizeof(kEntries[0]));\n"
       << "    return kEntries;\n"
       << "}\n\n"
       << "const TableValueInfo *tableValues(int *count) {\n"
       << "    *count = int(sizeof(kValues) / sizeof(kValues[0]));\n"
       << "    return kValues;\n"
       << "}\n\n"
       << "} // namespace style\n";
    cs.flush();

    result.header = h.toUtf8();
    result.source = c.toUtf8();
    return result;
}

} // namespace codegen
