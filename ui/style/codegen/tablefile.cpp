/*
 * Parses the text of the style table into typed entries and holds the scaling arithmetic that the
 * sheets are sized and drawn with. For each line readTable has splitWords cut it into words and
 * readEntry judge them; readEntry gives a plain value to one ValueReader and a record to
 * readRecord, which uses a fresh ValueReader per field. The first fault in a line ends that line
 * only and becomes an error with its number, so one run reports every faulty line. Entries keep
 * their numbers as written; scaleValue is applied to them later, and here in the range checks of
 * sprites and fonts.
 */
#include "ui/style/codegen/tablefile.h"

#include "ui/style/style_fields.h"

#include <QHash>
#include <QMap>
#include <cmath>

namespace codegen {

namespace {

// The scales in quarters: 4, 5, 6 and 8 stand for 1, 1.25, 1.5 and 2, so scaleValue needs only
// integers. drawnSheet in main.cpp repeats them as kUnits; the two must agree, or glyphs are drawn
// at another scale than their cells.
constexpr int kScaleQuarters[kScaleCount] = {4, 5, 6, 8};
// The sheet's size at the first scale. sheetWidth and sheetHeight derive the others from it, up to
// 792 x 800 at scale 2.
constexpr int kSheetWidth100 = 396;
constexpr int kSheetHeight100 = 400;
// Exclusive limits: a scaled font size may reach 1023, the flags run from 0 to 7 and the family is
// 0 or 1.
constexpr int kFontSizeLimit = 1024;
constexpr int kFontFlagsLimit = 8;
constexpr int kFontFamilies = 2;

const QStringList &transitionNames() {
    static const QStringList names{QStringLiteral("linear"), QStringLiteral("sineInOut"),
                                   QStringLiteral("easeInCirc"), QStringLiteral("easeOutCirc")};
    return names;
}

const QStringList &alignNames() {
    static const QStringList names{QStringLiteral("topleft"), QStringLiteral("top"),
                                   QStringLiteral("bottom"),  QStringLiteral("left"),
                                   QStringLiteral("right"),   QStringLiteral("center")};
    return names;
}

const QStringList &cursorNames() {
    static const QStringList names{QStringLiteral("arrow"), QStringLiteral("text"),
                                   QStringLiteral("pointer")};
    return names;
}

// Expands STYLE_RECORD_TYPES for the types and the STYLE_FIELDS_ list of each type for its fields,
// so kinds and names arrive as the text of the macro arguments. The map is built on the first call
// and not changed afterwards, which keeps the pointers from recordFields valid. The vectors keep
// the order of the lists, and readRecord demands that order.
const QMap<QString, QVector<RecordField>> &recordTypes() {
    static const QMap<QString, QVector<RecordField>> types = [] {
        QMap<QString, QVector<RecordField>> result;
#define CODEGEN_FIELD(kind, name) fields.push_back({#kind, #name});
#define CODEGEN_RECORD(Type)                                                                       \
    {                                                                                              \
        QVector<RecordField> fields;                                                               \
        STYLE_FIELDS_##Type(CODEGEN_FIELD) result.insert(QStringLiteral(#Type), fields);           \
    }
        STYLE_RECORD_TYPES(CODEGEN_RECORD)
#undef CODEGEN_RECORD
#undef CODEGEN_FIELD
        return result;
    }();
    return types;
}

// Leaves `kind` untouched when the word is unknown. Align and Cursor have no word here, so they
// occur only as record fields.
bool entryKind(const QString &word, Kind &kind) {
    static const QHash<QString, Kind> kinds{
        {QStringLiteral("number"), Kind::Number},
        {QStringLiteral("point"), Kind::Point},
        {QStringLiteral("size"), Kind::Size},
        {QStringLiteral("margins"), Kind::Margins},
        {QStringLiteral("transition"), Kind::Transition},
        {QStringLiteral("string"), Kind::String},
        {QStringLiteral("color"), Kind::Color},
        {QStringLiteral("font"), Kind::Font},
        {QStringLiteral("sprite"), Kind::Sprite},
        {QStringLiteral("record"), Kind::Record},
    };
    const auto i = kinds.constFind(word);
    if (i == kinds.cend()) return false;
    kind = i.value();
    return true;
}

// The kind of a record field and whether it scales.
Kind fieldKind(const char *kind, bool &scaled) {
    const QByteArray k(kind);
    scaled = true;
    if (k == "number") return Kind::Number;
    if (k == "fixed") {
        scaled = false;
        return Kind::Number;
    }
    if (k == "point") return Kind::Point;
    if (k == "size") return Kind::Size;
    if (k == "margins") return Kind::Margins;
    if (k == "sprite") return Kind::Sprite;
    if (k == "font") return Kind::Font; // its pixel size
    // From here on nothing scales. A word without a line of its own, 'transition' included,
    // becomes a Transition, so a new field kind needs its own test before the last return.
    scaled = false;
    if (k == "color") return Kind::Color;
    if (k == "align") return Kind::Align;
    if (k == "cursor") return Kind::Cursor;
    return Kind::Transition;
}

// Splits a line into words; a quoted text is one word with its quotes.
bool splitWords(const QString &line, QStringList &words, QString &error) {
    int i = 0;
    const int n = line.size();
    while (i < n) {
        if (line[i].isSpace()) {
            ++i;
            continue;
        }
        int start = i;
        bool quoted = false;
        // A blank ends the word only outside quotes, and a quote may open in mid-word: x="a b"
        // stays one word.
        while (i < n && (quoted || !line[i].isSpace())) {
            if (line[i] == QLatin1Char('"')) quoted = !quoted;
            ++i;
        }
        if (quoted) {
            error = QStringLiteral("unterminated string");
            return false;
        }
        words.push_back(line.mid(start, i - start));
    }
    return true;
}

// main.cpp cuts the leading ":/" and appends the rest to the output folder, so empty parts, "."
// and ".." are refused: ":/art/a.png" passes, ":/../a.png" does not.
bool isSheetPath(const QString &path) {
    if (!path.startsWith(QLatin1String(":/")) || !path.endsWith(QLatin1String(".png")))
        return false;
    for (const QString &part : path.mid(2).split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        for (QChar c : part) {
            // isLetterOrNumber also accepts letters of other scripts; the limit of 127 leaves
            // ASCII.
            if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') ||
                  c == QLatin1Char('.')) ||
                c.unicode() > 127)
                return false;
        }
    }
    return true;
}

// The bound keeps later conversions in range: a value below 1e9 still fits a 32-bit int when the
// largest scale doubles it.
bool isInteger(double v) { return std::floor(v) == v && std::fabs(v) < 1e9; }

// Turns the words of one value into a Value of the given kind. Numbers and texts are appended to
// `_value`, so a reader serves for a single read. After a failed read the value may be half
// filled; readRecord and readEntry then return without using it.
class ValueReader {
public:
    ValueReader(Kind kind, bool scaled) { _value.kind = kind, _value.scaled = scaled; }

    // Reads the value's words; the message tells what is wrong.
    bool read(const QStringList &words, QString &error) {
        switch (_value.kind) {
        case Kind::Number: return numbers(words, 1, error);
        case Kind::Point:
        case Kind::Size: return numbers(words, 2, error);
        case Kind::Margins: return numbers(words, 4, error);
        case Kind::Sprite: return numbers(words, 4, error) && spriteInSheet(error);
        case Kind::Color: return color(words, error);
        case Kind::Font: return font(words, error);
        case Kind::String: return strings(words, error);
        case Kind::Transition: return name(words, transitionNames(), error);
        case Kind::Align: return name(words, alignNames(), error);
        case Kind::Cursor: return name(words, cursorNames(), error);
        case Kind::Record: break;
        }
        error = QStringLiteral("no value of this kind");
        return false;
    }

    const Value &value() const { return _value; }

private:
    bool single(const QStringList &words, QString &error) {
        if (words.size() != 1) {
            error = QStringLiteral("%1 takes one value").arg(kindName(_value.kind));
            return false;
        }
        return true;
    }

    bool components(const QString &word, int count, QString &error) {
        const QStringList parts = word.split(QLatin1Char(','));
        if (parts.size() != count) {
            error = QStringLiteral("%1 takes %2 comma-separated numbers, not '%3'")
                        .arg(kindName(_value.kind))
                        .arg(count)
                        .arg(word);
            return false;
        }
        for (const QString &part : parts) {
            bool ok = false;
            const double v = part.toDouble(&ok);
            if (!ok || !std::isfinite(v)) {
                error = QStringLiteral("'%1' is not a number").arg(part);
                return false;
            }
            _value.numbers.push_back(v);
        }
        return true;
    }

    bool numbers(const QStringList &words, int count, QString &error) {
        if (!single(words, error) || !components(words[0], count, error)) return false;
        // Only an unscaled single number may have a fraction, such as 0.5; points, sizes and
        // margins must be whole even when unscaled.
        const bool mustBeInteger = _value.scaled || _value.kind != Kind::Number;
        for (double v : qAsConst(_value.numbers)) {
            if (mustBeInteger && !isInteger(v)) {
                error = QStringLiteral("scalable value '%1' is not an integer").arg(words[0]);
                return false;
            }
        }
        return true;
    }

    // Position and size are rounded separately, as sheetCells and drawnSheet round them, and their
    // sum is tested at every scale. At the first scale x 390 with width 6 ends at 396 and passes,
    // while width 7 gives 397 and fails. A width or height of 0 passes; the code that draws the
    // sheets skips such cells.
    bool spriteInSheet(QString &error) {
        const auto &v = _value.numbers;
        if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0) {
            error = QStringLiteral("sprite cell with a negative component");
            return false;
        }
        for (int s = 0; s < kScaleCount; ++s) {
            const long long right = scaleValue(qint64(v[0]), s) + scaleValue(qint64(v[2]), s);
            const long long bottom = scaleValue(qint64(v[1]), s) + scaleValue(qint64(v[3]), s);
            if (right > sheetWidth(s) || bottom > sheetHeight(s)) {
                error = QStringLiteral("sprite cell outside the %1 x %2 sheet")
                            .arg(sheetWidth(s))
                            .arg(sheetHeight(s));
                return false;
            }
        }
        return true;
    }

    bool color(const QStringList &words, QString &error) {
        if (!single(words, error)) return false;
        const int count = words[0].count(QLatin1Char(',')) + 1;
        // Any count other than four is read as three, so two or five parts fail in components.
        // With three parts the fourth becomes 255: "10,20,30" is stored as 10, 20, 30, 255.
        if (!components(words[0], count == 4 ? 4 : 3, error)) return false;
        if (count == 3) _value.numbers.push_back(255);
        for (double v : qAsConst(_value.numbers)) {
            if (!isInteger(v) || v < 0 || v > 255) {
                error = QStringLiteral("colour component out of 0 to 255 in '%1'").arg(words[0]);
                return false;
            }
        }
        return true;
    }

    bool font(const QStringList &words, QString &error) {
        if (!single(words, error) || !components(words[0], 3, error)) return false;
        const auto &v = _value.numbers;
        if (!isInteger(v[0]) || !isInteger(v[1]) || !isInteger(v[2])) {
            error = QStringLiteral("font values must be integers");
            return false;
        }
        // The size is judged after scaling: 511 becomes 1022 at scale 2 and passes, 512 becomes
        // 1024 and fails. The flags and the family are not scaled.
        for (int s = 0; s < kScaleCount; ++s) {
            const long long size = scaleValue(qint64(v[0]), s);
            if (size < 1 || size >= kFontSizeLimit) {
                error =
                    QStringLiteral("font size %1 out of 1 to %2").arg(size).arg(kFontSizeLimit - 1);
                return false;
            }
        }
        if (v[1] < 0 || v[1] >= kFontFlagsLimit) {
            error =
                QStringLiteral("font flags %1 out of 0 to %2").arg(v[1]).arg(kFontFlagsLimit - 1);
            return false;
        }
        if (v[2] < 0 || v[2] >= kFontFamilies) {
            error = QStringLiteral("font family %1 is not 0 or 1").arg(v[2]);
            return false;
        }
        return true;
    }

    // A single text serves for all scales; four texts are one per scale, in the order of the scale
    // index.
    bool strings(const QStringList &words, QString &error) {
        if (words.size() != 1 && words.size() != kScaleCount) {
            error = QStringLiteral("string takes one quoted text or four");
            return false;
        }
        for (const QString &word : words) {
            // There are no escapes: a text has exactly two quotes, one at each end, and no
            // backslash. A pair of quotes with nothing between them passes as an empty text.
            if (word.size() < 2 || !word.startsWith(QLatin1Char('"')) ||
                !word.endsWith(QLatin1Char('"')) || word.count(QLatin1Char('"')) != 2 ||
                word.contains(QLatin1Char('\\'))) {
                error = QStringLiteral("'%1' is not a quoted text").arg(word);
                return false;
            }
            _value.texts.push_back(word.mid(1, word.size() - 2));
        }
        // Four texts name the sprite sheets, which the generator writes: resource paths
        // that stay inside the output folder.
        for (const QString &text : qAsConst(_value.texts)) {
            if (words.size() == kScaleCount && !isSheetPath(text)) {
                error =
                    QStringLiteral("'%1' is not a resource path (\":/folder/name.png\")").arg(text);
                return false;
            }
        }
        return true;
    }

    // The match is exact, upper and lower case included, and the word itself is stored, not its
    // index.
    bool name(const QStringList &words, const QStringList &names, QString &error) {
        if (!single(words, error)) return false;
        if (!names.contains(words[0])) {
            error = QStringLiteral("unknown %1 '%2'").arg(kindName(_value.kind), words[0]);
            return false;
        }
        _value.texts.push_back(words[0]);
        return true;
    }

    Value _value;
};

bool isIdentifier(const QString &name) {
    // Keeps digits from the front. A non-ASCII letter passes this test and is caught by the loop.
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == QLatin1Char('_'))) return false;
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 127) return false;
    }
    return true;
}

// Each declared field must be given once, in the declared order, as one word name=value. At step i
// the earlier words have matched fields 0 to i - 1, so entry.fields ends up parallel, index for
// index, to recordFields of the type.
bool readRecord(Entry &entry, const QStringList &words, QString &error) {
    if (words.isEmpty()) {
        error = QStringLiteral("record without a type");
        return false;
    }
    entry.recordType = words[0];
    const QVector<RecordField> *fields = recordFields(entry.recordType);
    if (!fields) {
        error = QStringLiteral("unknown record type '%1'").arg(entry.recordType);
        return false;
    }
    const QStringList given = words.mid(1);
    for (int i = 0; i < given.size(); ++i) {
        const int eq = given[i].indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? given[i] : given[i].left(eq);
        if (eq < 0) {
            error = QStringLiteral("field '%1' without '='").arg(name);
            return false;
        }
        int known = -1;
        for (int j = 0; j < fields->size(); ++j) {
            if (name == QLatin1String(fields->at(j).name)) known = j;
        }
        if (known < 0) {
            error = QStringLiteral("unknown field '%1' of %2").arg(name, entry.recordType);
            return false;
        }
        // With fields a and b, a leading "b=1" gives known 1 at i 0 and is out of order. Once i
        // has passed the last field every name has been used, so a known name can only be a
        // repeat.
        if (known != i) {
            error = i < fields->size() ? QStringLiteral("field '%1' out of order: '%2' expected")
                                             .arg(name, QLatin1String(fields->at(i).name))
                                       : QStringLiteral("field '%1' given twice").arg(name);
            return false;
        }
        bool scaled = false;
        const Kind kind = fieldKind(fields->at(i).kind, scaled);
        ValueReader reader(kind, scaled);
        QString why;
        // A field's value is a single word. An 'unscaled' after it would be taken for the next
        // field; the declared kind 'fixed' serves that purpose in records.
        if (!reader.read({given[i].mid(eq + 1)}, why)) {
            error = QStringLiteral("field '%1': %2").arg(name, why);
            return false;
        }
        entry.fields.push_back({name, reader.value()});
    }
    // The given fields matched in order, so the first missing one sits at index given.size().
    if (given.size() < fields->size()) {
        error =
            QStringLiteral("field '%1' missing").arg(QLatin1String(fields->at(given.size()).name));
        return false;
    }
    return true;
}

bool readEntry(Entry &entry, const QStringList &words, QString &error) {
    if (words.size() < 3) {
        error = QStringLiteral("an entry needs a name, a kind and a value");
        return false;
    }
    entry.name = words[0];
    if (!isIdentifier(entry.name)) {
        error = QStringLiteral("'%1' is not a name").arg(entry.name);
        return false;
    }
    if (!entryKind(words[1], entry.kind)) {
        error = QStringLiteral("unknown kind '%1'").arg(words[1]);
        return false;
    }
    if (entry.kind == Kind::Record) return readRecord(entry, words.mid(2), error);

    QStringList valueWords = words.mid(2);
    bool unscaled = false;
    // The mark counts only after a value: "gap number 5 unscaled" keeps 5 at every scale. Standing
    // alone, 'unscaled' is read as the value itself and fails there.
    if (valueWords.size() > 1 && valueWords.last() == QLatin1String("unscaled")) {
        unscaled = true;
        valueWords.removeLast();
        const bool allowed = entry.kind == Kind::Number || entry.kind == Kind::Point ||
                             entry.kind == Kind::Size || entry.kind == Kind::Margins;
        if (!allowed) {
            error = QStringLiteral("'unscaled' on a %1; only numbers, points, sizes and margins "
                                   "can keep their value")
                        .arg(kindName(entry.kind));
            return false;
        }
    }
    const bool scaled = !unscaled && (entry.kind == Kind::Number || entry.kind == Kind::Point ||
                                      entry.kind == Kind::Size || entry.kind == Kind::Margins ||
                                      entry.kind == Kind::Sprite || entry.kind == Kind::Font);
    ValueReader reader(entry.kind, scaled);
    if (!reader.read(valueWords, error)) return false;
    entry.value = reader.value();
    return true;
}

} // namespace

// Rounds to the nearest whole number, a half going towards zero. 3 at 1.25 is 15 quarters, and 16
// / 4 gives 4; 5 at 1.5 is 30 quarters, and 31 / 4 gives 7, not 8. Negative values mirror this, so
// -3 at 1.25 gives -4. `s` is a scale index from 0 to kScaleCount - 1.
long long scaleValue(long long v, int s) {
    const long long q = v * kScaleQuarters[s];
    return q >= 0 ? (q + 1) / 4 : -((-q + 1) / 4);
}

int sheetWidth(int s) { return int(scaleValue(kSheetWidth100, s)); }

int sheetHeight(int s) { return int(scaleValue(kSheetHeight100, s)); }

QString kindName(Kind kind) {
    switch (kind) {
    case Kind::Number: return QStringLiteral("number");
    case Kind::Point: return QStringLiteral("point");
    case Kind::Size: return QStringLiteral("size");
    case Kind::Margins: return QStringLiteral("margins");
    case Kind::Transition: return QStringLiteral("transition");
    case Kind::String: return QStringLiteral("string");
    case Kind::Color: return QStringLiteral("color");
    case Kind::Font: return QStringLiteral("font");
    case Kind::Sprite: return QStringLiteral("sprite");
    case Kind::Align: return QStringLiteral("align");
    case Kind::Cursor: return QStringLiteral("cursor");
    case Kind::Record: return QStringLiteral("record");
    }
    return QString();
}

// Tells whether the entry changes with the scale. A string does when it holds one text per scale.
// A record is judged by its fields, and one whose only scaled fields are fonts gives false.
bool Entry::scalable() const {
    if (kind != Kind::Record)
        return value.scaled || (kind == Kind::String && value.texts.size() > 1);
    // Fonts come back in their own step, after the rebuild.
    for (const Field &field : fields) {
        if (field.value.scaled && field.value.kind != Kind::Font) return true;
    }
    return false;
}

// readTable admits at most one such string, so the first match is the only one. The pointer leads
// into `entries` and holds only while that vector is unchanged; it is null when the table names no
// sheet.
const Entry *sheetEntry(const QVector<Entry> &entries) {
    for (const Entry &e : entries) {
        if (e.kind == Kind::String && e.value.texts.size() == kScaleCount) return &e;
    }
    return nullptr;
}

// Collects cells from plain sprites and from record fields, in table order. A cell shared by
// several records comes back once per use, and empty cells are kept for placeholderSheet to skip.
QVector<QRect> sheetCells(const QVector<Entry> &entries, int s) {
    QVector<QRect> cells;
    const auto add = [&](const Value &v) {
        if (v.kind != Kind::Sprite) return;
        const auto &n = v.numbers;
        cells.push_back(QRect(int(scaleValue(qint64(n[0]), s)), int(scaleValue(qint64(n[1]), s)),
                              int(scaleValue(qint64(n[2]), s)), int(scaleValue(qint64(n[3]), s))));
    };
    for (const Entry &e : entries) {
        add(e.value);
        for (const Field &f : e.fields) add(f.value);
    }
    return cells;
}

const QVector<RecordField> *recordFields(const QString &type) {
    const auto &types = recordTypes();
    const auto i = types.constFind(type);
    return i == types.cend() ? nullptr : &i.value();
}

TableFile readTable(const QString &text) {
    TableFile result;
    // Holds accepted entries only, so a name from a faulty line can appear again without counting
    // as a duplicate.
    QHash<QString, int> seen;
    // 0 means that no sheet string has been accepted yet, since line numbers start at 1.
    int sheetLine = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int line = i + 1;
        // Trimming also drops the '\r' of Windows line ends. A '#' starts a comment only at the
        // beginning of a line; further on it belongs to a word.
        const QString trimmed = lines[i].trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) continue;
        QStringList words;
        QString error;
        Entry entry;
        entry.line = line;
        if (splitWords(trimmed, words, error) && readEntry(entry, words, error)) {
            const auto first = seen.constFind(entry.name);
            if (first != seen.cend()) {
                error = QStringLiteral("duplicate name '%1' (first at line %2)")
                            .arg(entry.name)
                            .arg(first.value());
            } else if (entry.kind == Kind::String && entry.value.texts.size() > 1 && sheetLine) {
                error = QStringLiteral("a second string with one text per scale (the sprite sheet "
                                       "is named at line %1)")
                            .arg(sheetLine);
            } else {
                if (entry.kind == Kind::String && entry.value.texts.size() > 1) sheetLine = line;
                seen.insert(entry.name, line);
                result.entries.push_back(entry);
                continue;
            }
        }
        // Each way here has set `error`: splitWords or readEntry failed, or the entry clashed with
        // an earlier one. Accepted entries have left through `continue`. A single error is enough
        // for main.cpp to stop before it writes output.
        result.errors.push_back({line, error});
    }
    return result;
}

} // namespace codegen
