/*
 * Converts data forms between a DOM element and XML stream output. parse turns the field children
 * into Field objects in document order, and toXml walks the same structure to write them back.
 * Both directions go through two name tables indexed by the enum values, and both use the field's
 * type to choose between a bool, a string list and a single string as its value. The type
 * therefore has to be settled before the value is read or written.
 */
#include "JxDataForm.h"

#include "JxConstants.h"
#include "JxUtils.h"

#include <QDomElement>
#include <QSharedData>
#include <QXmlStreamWriter>
#include <QtDebug>

namespace {

// Indexed by JxDataForm::Type, so the order has to follow the enum: Submit is 2 and formTypes[2]
// is "submit". Entry 0 only fills the place of None.
const char *const formTypes[] = {"", "form", "submit", "cancel", "result"};
// Indexed by Field::Type, from 0 "boolean" to 9 "text-single". The bound 10 in fieldTypeText and
// in the loop of parse is the length of this table; a new type changes the enum, the table and
// both bounds.
const char *const fieldTypes[] = {"boolean",      "fixed",      "hidden",      "jid-multi",
                                  "jid-single",   "list-multi", "list-single", "text-multi",
                                  "text-private", "text-single"};

// Decides whether a value is a QStringList spread over several value elements. parse and toXml
// both ask here, which keeps the stored form and the written form in step.
bool isMultiValue(JxDataForm::Field::Type type) {
    return type == JxDataForm::Field::JidMultiField || type == JxDataForm::Field::ListMultiField ||
           type == JxDataForm::Field::TextMultiField;
}

// ListMultiField is in this group and in isMultiValue: its options are the choices offered, its
// values the ones selected.
bool hasOptions(JxDataForm::Field::Type type) {
    return type == JxDataForm::Field::ListMultiField || type == JxDataForm::Field::ListSingleField;
}

// The range check keeps a number cast to the enum from reading past the table; such a type gives a
// null string.
QString fieldTypeText(JxDataForm::Field::Type type) {
    return type >= 0 && type < 10 ? QLatin1String(fieldTypes[type]) : QString();
}

} // namespace

class JxDataFormMediaPrivate : public QSharedData {
public:
    // -1 stands for a size that was not given. toXml writes a dimension only when it is above 0.
    int height = -1;
    int width = -1;
    QList<QPair<QString, QString>> uris;
};

// QSharedData brings the reference count. A detach copies the object with its implicit copy
// constructor, so a new member has to be copyable.
class JxDataFormFieldPrivate : public QSharedData {
public:
    QString description;
    QString key;
    QString label;
    JxDataForm::Media media;
    QList<QPair<QString, QString>> options;
    bool required = false;
    JxDataForm::Field::Type type = JxDataForm::Field::TextSingleField;
    // Starts invalid, which toXml treats as "no value element" for single-value types; a boolean
    // field in that state is written as "0".
    QVariant value;
};

class JxDataFormPrivate : public QSharedData {
public:
    QString instructions;
    QList<JxDataForm::Field> fields;
    QString title;
    JxDataForm::Type type = JxDataForm::None;
};

// ---- Media ----

JxDataForm::Media::Media() : d(new JxDataFormMediaPrivate) {}
// Defaulted here and not in the header, because QSharedDataPointer needs the complete private
// class to copy or delete it. The same holds for Field and the form below.
JxDataForm::Media::Media(const Media &other) = default;
JxDataForm::Media::~Media() = default;
JxDataForm::Media &JxDataForm::Media::operator=(const Media &other) = default;
int JxDataForm::Media::height() const { return d->height; }
void JxDataForm::Media::setHeight(int height) { d->height = height; }
int JxDataForm::Media::width() const { return d->width; }
void JxDataForm::Media::setWidth(int width) { d->width = width; }
QList<QPair<QString, QString>> JxDataForm::Media::uris() const { return d->uris; }
void JxDataForm::Media::setUris(const QList<QPair<QString, QString>> &uris) { d->uris = uris; }
bool JxDataForm::Media::isNull() const { return d->uris.isEmpty(); }

// ---- Field ----

JxDataForm::Field::Field(Field::Type type) : d(new JxDataFormFieldPrivate) { d->type = type; }
JxDataForm::Field::Field(const Field &other) = default;
JxDataForm::Field::~Field() = default;
JxDataForm::Field &JxDataForm::Field::operator=(const Field &other) = default;
QString JxDataForm::Field::description() const { return d->description; }
void JxDataForm::Field::setDescription(const QString &description) { d->description = description; }
QString JxDataForm::Field::key() const { return d->key; }
void JxDataForm::Field::setKey(const QString &key) { d->key = key; }
QString JxDataForm::Field::label() const { return d->label; }
void JxDataForm::Field::setLabel(const QString &label) { d->label = label; }
// Returns a copy, so changes to it reach the field only through setMedia.
JxDataForm::Media JxDataForm::Field::media() const { return d->media; }
void JxDataForm::Field::setMedia(const Media &media) { d->media = media; }
QList<QPair<QString, QString>> JxDataForm::Field::options() const { return d->options; }
void JxDataForm::Field::setOptions(const QList<QPair<QString, QString>> &options) {
    d->options = options;
}
bool JxDataForm::Field::isRequired() const { return d->required; }
void JxDataForm::Field::setRequired(bool required) { d->required = required; }
JxDataForm::Field::Type JxDataForm::Field::type() const { return d->type; }
// Leaves the stored value as it is. A string "no" in a field switched to BooleanField would be
// written as "1", since QVariant turns a string into false only when it is empty, "0" or "false".
void JxDataForm::Field::setType(Field::Type type) { d->type = type; }
QVariant JxDataForm::Field::value() const { return d->value; }
void JxDataForm::Field::setValue(const QVariant &value) { d->value = value; }

// ---- Form ----

JxDataForm::JxDataForm(JxDataForm::Type type) : d(new JxDataFormPrivate) { d->type = type; }
JxDataForm::JxDataForm(const JxDataForm &other) = default;
JxDataForm::~JxDataForm() = default;
JxDataForm &JxDataForm::operator=(const JxDataForm &other) = default;

// Depends on the type alone: a form with a title and fields is still null while its type is None,
// and toXml then skips it.
bool JxDataForm::isNull() const { return d->type == None; }
JxDataForm::Type JxDataForm::type() const { return d->type; }
void JxDataForm::setType(JxDataForm::Type type) { d->type = type; }
QString JxDataForm::title() const { return d->title; }
void JxDataForm::setTitle(const QString &title) { d->title = title; }
QString JxDataForm::instructions() const { return d->instructions; }
void JxDataForm::setInstructions(const QString &instructions) { d->instructions = instructions; }
QList<JxDataForm::Field> JxDataForm::fields() const { return d->fields; }
// Detaches, then hands out a reference into this form's own data. Do not keep it across a copy of
// the form: the copy shares that data, and a write through the old reference would show in both. A
// non-const form picks this overload even for reading.
QList<JxDataForm::Field> &JxDataForm::fields() { return d->fields; }
void JxDataForm::setFields(const QList<Field> &fields) { d->fields = fields; }

// Title and instructions are replaced, but fields are appended to those already present. A caller
// that wants just the element's fields starts from a fresh form, as JxDiscoveryIq does.
void JxDataForm::parse(const QDomElement &element) {
    if (element.isNull()) return;

    const QString typeText = element.attribute(QStringLiteral("type"));
    // 0 is None and doubles as "not found". The text "cancel" matches at index 3 and becomes
    // Cancel; a missing attribute matches nothing.
    int type = 0;
    for (int i = Form; i <= Result; ++i) {
        if (typeText == QLatin1String(formTypes[i])) type = i;
    }
    if (type == 0) {
        qWarning("Unknown form type %s", qUtf8Printable(typeText));
        return;
    }
    d->type = Type(type);
    // A missing child gives a null element whose text is empty, so an absent title clears an
    // earlier one.
    d->title = element.firstChildElement(QStringLiteral("title")).text();
    d->instructions = element.firstChildElement(QStringLiteral("instructions")).text();

    for (QDomElement fieldElement = element.firstChildElement(QStringLiteral("field"));
         !fieldElement.isNull();
         fieldElement = fieldElement.nextSiblingElement(QStringLiteral("field"))) {
        // Starts as TextSingleField, and keeps that type when the attribute is missing or not in
        // the table.
        Field field;
        const QString fieldType = fieldElement.attribute(QStringLiteral("type"));
        for (int i = 0; i < 10; ++i) {
            if (fieldType == QLatin1String(fieldTypes[i])) {
                field.setType(Field::Type(i));
                break;
            }
        }
        field.setLabel(fieldElement.attribute(QStringLiteral("label")));
        field.setKey(fieldElement.attribute(QStringLiteral("var")));

        const QDomElement firstValue = fieldElement.firstChildElement(QStringLiteral("value"));
        if (field.type() == Field::BooleanField) {
            const QString text = firstValue.text();
            // Both XML spellings of true are accepted. Other text, or no value element, gives
            // false, so a parsed boolean field has a valid value in either case.
            field.setValue(text == QLatin1String("1") || text == QLatin1String("true"));
        } else if (isMultiValue(field.type())) {
            // Without value elements this stays an empty list, and toXml then writes none.
            QStringList values;
            for (QDomElement v = firstValue; !v.isNull();
                 v = v.nextSiblingElement(QStringLiteral("value"))) {
                values << v.text();
            }
            field.setValue(values);
        } else if (!firstValue.isNull()) {
            // An absent value element leaves the QVariant invalid, and an empty one must stay
            // distinguishable from that, because toXml leaves out a null value.
            QString text = firstValue.text();
            if (text.isNull()) text = QLatin1String(""); // present but empty: not null
            field.setValue(text);
        }

        const QDomElement mediaElement = fieldElement.firstChildElement(QStringLiteral("media"));
        if (!mediaElement.isNull()) {
            Media media;
            // A missing size becomes -1 and text that is not a number becomes 0; neither is
            // written back. "240" gives 240.
            media.setHeight(
                mediaElement.attribute(QStringLiteral("height"), QStringLiteral("-1")).toInt());
            media.setWidth(
                mediaElement.attribute(QStringLiteral("width"), QStringLiteral("-1")).toInt());
            QList<QPair<QString, QString>> uris;
            for (QDomElement u = mediaElement.firstChildElement(QStringLiteral("uri")); !u.isNull();
                 u = u.nextSiblingElement(QStringLiteral("uri"))) {
                uris.append(qMakePair(u.attribute(QStringLiteral("type")), u.text()));
            }
            media.setUris(uris);
            field.setMedia(media);
        }

        // Relies on the type set above; option elements under other field types are ignored.
        if (hasOptions(field.type())) {
            QList<QPair<QString, QString>> options;
            for (QDomElement o = fieldElement.firstChildElement(QStringLiteral("option"));
                 !o.isNull(); o = o.nextSiblingElement(QStringLiteral("option"))) {
                options.append(qMakePair(o.attribute(QStringLiteral("label")),
                                         o.firstChildElement(QStringLiteral("value")).text()));
            }
            field.setOptions(options);
        }

        field.setDescription(fieldElement.firstChildElement(QStringLiteral("description")).text());
        // The presence of the element is the flag; its content is not looked at.
        field.setRequired(!fieldElement.firstChildElement(QStringLiteral("required")).isNull());
        d->fields.append(field);
    }
}

void JxDataForm::toXml(QXmlStreamWriter *writer) const {
    if (isNull()) return;

    writer->writeStartElement(QStringLiteral("x"));
    writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_data));
    // The bounds check protects the table lookup, as in fieldTypeText; a type outside the enum is
    // written as an empty attribute.
    writer->writeAttribute(QStringLiteral("type"), d->type > None && d->type <= Result
                                                       ? QLatin1String(formTypes[d->type])
                                                       : QString());
    if (!d->title.isEmpty()) writer->writeTextElement(QStringLiteral("title"), d->title);
    if (!d->instructions.isEmpty())
        writer->writeTextElement(QStringLiteral("instructions"), d->instructions);

    for (const Field &field : qAsConst(d->fields)) {
        writer->writeStartElement(QStringLiteral("field"));
        writer->writeAttribute(QStringLiteral("type"), fieldTypeText(field.type()));
        helperToXmlAddAttribute(writer, QStringLiteral("label"), field.label());
        helperToXmlAddAttribute(writer, QStringLiteral("var"), field.key());

        const QVariant value = field.value();
        // Normalises the spelling: a field received as "true" goes out as "1".
        if (field.type() == Field::BooleanField) {
            helperToXmlAddTextElement(writer, QStringLiteral("value"),
                                      value.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (isMultiValue(field.type())) {
            // QVariant turns a plain string into a list of one, so a multi-value field given a
            // single string still writes one value. An invalid value gives an empty list.
            for (const QString &v : value.toStringList()) {
                helperToXmlAddTextElement(writer, QStringLiteral("value"), v);
            }
        } else if (!value.isNull()) {
            helperToXmlAddTextElement(writer, QStringLiteral("value"), value.toString());
        }

        const Media media = field.media();
        // A size without a URI is dropped here, because Media counts as null until it has one.
        if (!media.isNull()) {
            writer->writeStartElement(QStringLiteral("media"));
            writer->writeAttribute(QStringLiteral("xmlns"), QLatin1String(ns_media_element));
            if (media.height() > 0)
                writer->writeAttribute(QStringLiteral("height"), QString::number(media.height()));
            if (media.width() > 0)
                writer->writeAttribute(QStringLiteral("width"), QString::number(media.width()));
            // A const local copy lets the range loop iterate without detaching the shared list.
            const auto uris = media.uris();
            for (const auto &uri : uris) {
                writer->writeStartElement(QStringLiteral("uri"));
                helperToXmlAddAttribute(writer, QStringLiteral("type"), uri.first);
                // writeCharacters escapes the text, so an ampersand inside a URI stays well-formed
                // XML.
                writer->writeCharacters(uri.second);
                writer->writeEndElement();
            }
            writer->writeEndElement();
        }

        if (hasOptions(field.type())) {
            const auto options = field.options();
            for (const auto &option : options) {
                writer->writeStartElement(QStringLiteral("option"));
                helperToXmlAddAttribute(writer, QStringLiteral("label"), option.first);
                helperToXmlAddTextElement(writer, QStringLiteral("value"), option.second);
                writer->writeEndElement();
            }
        }

        if (!field.description().isEmpty()) {
            helperToXmlAddTextElement(writer, QStringLiteral("description"), field.description());
        }
        if (field.isRequired())
            helperToXmlAddTextElement(writer, QStringLiteral("required"), QString());
        writer->writeEndElement();
    }
    writer->writeEndElement();
}
